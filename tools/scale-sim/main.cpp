// scale-sim: simulated scales on TCP port 5001 and UDP discovery, one per address, and,
// if asked, a serial device. The options are listed by --help and in README.md.
#include "simscale.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSerialPort>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <deque>
#include <limits>
#include <memory>

using namespace dm;
using namespace dm::sim;

namespace {

// One stream shared by every log line, so lines from all scales and sessions go to standard error
// through the same buffer.
QTextStream& logStream() {
    static QTextStream s(stderr);
    return s;
}

// Writes only under --log; with several addresses the config's prefix holds the scale's address
// and a space.
void logLine(const SimConfig& c, const QString& where, const QString& text) {
    if (!c.log)
        return;
    logStream() << c.logPrefix << where << ' ' << text << Qt::endl;
}

// Summarises a SimAction for the log; the sixth byte of a reply longer than five bytes is shown as
// two hex digits.
QString replyText(const SimAction& a) {
    if (a.drop)
        return QStringLiteral("-> drop connection");
    if (a.reply.isEmpty())
        return QStringLiteral("-> no reply");
    QString t = QStringLiteral("-> reply %1 bytes").arg(a.reply.size());
    if (a.reply.size() > 5)
        t += QStringLiteral(", code 0x%1").arg(quint8(a.reply[5]), 2, 16, QLatin1Char('0'));
    if (a.delayMs > 0)
        t += QStringLiteral(" after %1 ms").arg(a.delayMs);
    return t;
}

// Feeds the bytes of one stream connection (TCP or serial) to the scale and writes
// back what it answers. Replies go out in the order of the frames they answer, as a
// scale that serves one frame at a time sends them: a late reply holds back the replies
// after it.
class StreamSession : public QObject {
public:
    // The session is parented to the device (socket or serial port), so it is deleted together
    // with that device.
    StreamSession(SimScale& scale, QIODevice* device, QString where, QObject* parent)
        : QObject(parent), m_scale(scale), m_device(device), m_where(std::move(where)) {
        m_clock.start();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &StreamSession::sendDue);
        connect(device, &QIODevice::readyRead, this, &StreamSession::onReadyRead);
    }

private:
    struct Pending {
        qint64 due; // on m_clock
        QByteArray bytes;
    };

    // Takes every complete frame now buffered. Frames are numbered from 1 per connection. A frame
    // that carries or asks for a block gets a key of the block's first value in the upper 16 bits
    // and its second in the lower, e.g. (3, 7) gives 0x00030007; seen tells handle whether that
    // block already came on this connection.
    void onReadyRead() {
        m_stream.append(m_device->readAll());
        while (auto f = m_stream.next()) {
            ++m_frames;
            bool seen = false;
            if (const auto block = SimScale::blockOf(*f)) {
                const quint32 key = (quint32(block->first) << 16) | block->second;
                seen = m_blocksSeen.contains(key);
                m_blocksSeen.insert(key);
            }
            const SimAction a = m_scale.handle(*f, m_frames, seen);
            logLine(m_scale.config(), m_where,
                    QStringLiteral("<- %1 %2").arg(describeFrame(*f), replyText(a)));
            // Dropping discards queued replies so nothing is written afterwards; only a TCP socket
            // is aborted, and the frames still buffered are not handled.
            if (a.drop) {
                m_queue.clear();
                if (auto* s = qobject_cast<QTcpSocket*>(m_device.data()))
                    s->abort();
                return;
            }
            if (a.reply.isEmpty())
                continue;
            // The second part is due splitMs after the first; send keeps the two in order.
            if (a.splitAt > 0) {
                send(a.reply.left(a.splitAt), a.delayMs);
                send(a.reply.mid(a.splitAt), a.delayMs + m_scale.config().splitMs);
            } else {
                send(a.reply, a.delayMs);
            }
        }
    }

    // Sends the bytes after delayMs, and never before what was sent earlier.
    void send(const QByteArray& bytes, int delayMs) {
        // A direct write is allowed only with an empty queue, since otherwise it would overtake
        // replies still waiting.
        const qint64 now = m_clock.elapsed();
        if (delayMs <= 0 && m_queue.empty()) {
            m_device->write(bytes);
            m_lastDue = now;
            return;
        }
        // Due times never decrease: a reply due at 6000 ms queued at 0, then an immediate one at
        // 100 ms, gives the second a due of max(100, 6000) = 6000, so it goes out right after the
        // first.
        m_lastDue = qMax(now + delayMs, m_lastDue);
        m_queue.push_back({m_lastDue, bytes});
        arm();
    }
    void arm() {
        // Waits for the front entry only; an overdue entry starts the timer with 0.
        if (!m_queue.empty())
            m_timer.start(int(qMax<qint64>(0, m_queue.front().due - m_clock.elapsed())));
    }
    void sendDue() {
        // Sends everything due; when the device is gone or closed, due bytes are discarded rather
        // than kept.
        while (!m_queue.empty() && m_queue.front().due <= m_clock.elapsed()) {
            if (m_device && m_device->isOpen())
                m_device->write(m_queue.front().bytes);
            m_queue.pop_front();
        }
        arm();
    }

    SimScale& m_scale;
    // Becomes null if the device is destroyed, which sendDue checks before writing.
    QPointer<QIODevice> m_device;
    QString m_where;
    FrameStream m_stream;
    int m_frames = 0;
    // Blocks already met on this connection, as keys built in onReadyRead.
    QSet<quint32> m_blocksSeen;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Pending> m_queue;
    // Due time of the last queued or sent reply, the floor for the next one.
    qint64 m_lastDue = 0;
};

// Answers Identify datagrams: from the socket bound to the scale's own address, so the
// answer comes from that address even when several scales share a machine.
class UdpResponder : public QObject {
public:
    UdpResponder(SimScale& scale, QObject* parent) : QObject(parent), m_scale(scale) {}

    // The socket bound to the scale's address also sends every answer. Shared and reused binding
    // lets several scales and the extra broadcast sockets use one port. On failure error gets the
    // socket's reason and false is returned.
    bool listen(const QHostAddress& address, quint16 port, QString* error) {
        const auto flags = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
        const bool any = address == QHostAddress(QHostAddress::AnyIPv4);
        m_own = new QUdpSocket(this);
        if (!m_own->bind(address, port, flags)) {
            *error = m_own->errorString();
            return false;
        }
        connect(m_own, &QUdpSocket::readyRead, this, [this] { drain(m_own); });
        // Broadcasts reach only a socket bound to all addresses; loopback has none.
        if (!any && !address.isLoopback()) {
            // This socket only receives; answers still leave from m_own so they carry the scale's
            // address.
            m_broadcast = new QUdpSocket(this);
            if (!m_broadcast->bind(QHostAddress(QHostAddress::AnyIPv4), port, flags)) {
                *error = m_broadcast->errorString();
                return false;
            }
            connect(m_broadcast, &QUdpSocket::readyRead, this, [this] { drain(m_broadcast); });
        }
        return true;
    }

private:
    // Ignores datagrams that do not decode or are not Identify; the answer goes back to the
    // sender's address and port.
    void drain(QUdpSocket* socket) {
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram d = socket->receiveDatagram();
            const auto f = decodeFrame(d.data());
            if (!f || f->command != quint8(ScaleCommand::Identify))
                continue;
            const QByteArray answer = m_scale.identifyAnswer();
            const QHostAddress to = d.senderAddress();
            const quint16 port = quint16(d.senderPort());
            logLine(m_scale.config(), QStringLiteral("[udp %1:%2]").arg(to.toString()).arg(port),
                    QStringLiteral("<- %1 -> answer %2 bytes")
                        .arg(describeFrame(*f))
                        .arg(answer.size()));
            // A delayed send holds a guarded pointer, so nothing is sent if the socket is
            // destroyed first; the timer is also bound to this responder.
            QPointer<QUdpSocket> own = m_own;
            auto send = [own, answer, to, port] {
                if (own)
                    own->writeDatagram(answer, to, port);
            };
            if (m_scale.config().identifyDelayMs > 0)
                QTimer::singleShot(m_scale.config().identifyDelayMs, this, send);
            else
                send();
        }
    }

    SimScale& m_scale;
    QUdpSocket* m_own = nullptr;
    QUdpSocket* m_broadcast = nullptr;
};

// One scale of the process with what serves it on the network.
struct ServedScale {
    // The server and responder stay empty until serveNetwork fills them.
    ServedScale(SimConfig config, QHostAddress a) : scale(std::move(config)), address(a) {}
    SimScale scale;
    QHostAddress address;
    std::unique_ptr<QTcpServer> server;
    std::unique_ptr<UdpResponder> udp;
};

// Listens on the scale's address: TCP connections and Identify datagrams. False with the
// reason in error.
bool serveNetwork(ServedScale& s, quint16 port, QString* error) {
    // Each accepted socket gets a StreamSession as its child and is deleted later on disconnect,
    // which deletes the session too.
    s.server = std::make_unique<QTcpServer>();
    if (!s.server->listen(s.address, port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(s.address.toString())
                     .arg(port)
                     .arg(s.server->errorString());
        return false;
    }
    QTcpServer* server = s.server.get();
    SimScale* scale = &s.scale;
    // Drains all pending connections, since one signal can stand for several.
    QObject::connect(server, &QTcpServer::newConnection, server, [server, scale] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            const QString where = QStringLiteral("[tcp %1:%2]")
                                      .arg(socket->peerAddress().toString())
                                      .arg(socket->peerPort());
            logLine(scale->config(), where, QStringLiteral("connected"));
            new StreamSession(*scale, socket, where, socket);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Not parented to a QObject; the unique_ptr owns the responder.
    s.udp = std::make_unique<UdpResponder>(s.scale, nullptr);
    QString reason;
    if (!s.udp->listen(s.address, port, &reason)) {
        *error = QStringLiteral("cannot bind UDP %1:%2: %3")
                     .arg(s.address.toString())
                     .arg(port)
                     .arg(reason);
        return false;
    }
    return true;
}

// The seed of the made-up sales when none is given: the same sales all day, and other
// sales on another address.
quint32 daySeed(const QHostAddress& address, quint16 port) {
    const quint32 day = quint32(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt());
    return day * 65599u + address.toIPv4Address() * 31u + port;
}

// Exits with status 2, like the other command-line errors.
[[noreturn]] void usageError(const QString& text) {
    QTextStream(stderr) << "scale-sim: " << text << "\n";
    std::exit(2);
}

// The addresses given, each once; 0.0.0.0 (every address) when none is.
QList<QHostAddress> addressesOf(const QCommandLineParser& p) {
    // Only IPv4 addresses are accepted, and duplicates are compared as parsed addresses.
    const QStringList given = p.values(QStringLiteral("address"));
    if (given.isEmpty())
        return {QHostAddress(QHostAddress::AnyIPv4)};
    QList<QHostAddress> out;
    for (const QString& text : given) {
        QHostAddress a;
        if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv4Protocol)
            usageError(QStringLiteral("bad address ") + text);
        if (out.contains(a))
            usageError(QStringLiteral("--address %1 is given twice").arg(a.toString()));
        out.append(a);
    }
    if (out.size() > 1) {
        if (out.contains(QHostAddress(QHostAddress::AnyIPv4)))
            usageError(QStringLiteral("--address 0.0.0.0 (every address) cannot be given with "
                                      "other addresses"));
        if (p.isSet(QStringLiteral("no-network")))
            usageError(QStringLiteral("--no-network serves no address: give at most one "
                                      "--address"));
    }
    return out;
}

// The default is returned unchecked when the option is absent, so it may lie outside lo..hi:
// --demo-totals defaults to 0 (off) while a given 0 is rejected.
int intOption(const QCommandLineParser& p, const QString& name, int def, int lo, int hi) {
    if (!p.isSet(name))
        return def;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < lo || v > hi) {
        QTextStream(stderr) << "scale-sim: --" << name << " needs a number from " << lo << " to "
                            << hi << "\n";
        std::exit(2);
    }
    return v;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scale-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Plays scales for the data manager: one per --address, all in this "
                       "process."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("address"),
         QStringLiteral("IPv4 address to serve TCP and UDP on (default 0.0.0.0). Given more "
                        "than once: one scale per address, each with its own folder "
                        "<folder>/<address>, the options applying to every one."),
         QStringLiteral("ip")},
        {QStringLiteral("port"), QStringLiteral("Port (default 5001)."), QStringLiteral("n")},
        {QStringLiteral("no-network"), QStringLiteral("Serve the serial device only.")},
        {QStringLiteral("serial"),
         QStringLiteral("Also serve this serial device (with several addresses: as the scale "
                        "of the first one)."),
         QStringLiteral("path")},
        {QStringLiteral("mode"),
         QStringLiteral("Mode code, byte 16 of the Identify answer "
                        "(0..255, default 2)."),
         QStringLiteral("n")},
        {QStringLiteral("folder"),
         QStringLiteral("Folder of the scale's files (default: current folder); with several "
                        "addresses, the folder of their folders."),
         QStringLiteral("dir")},
        {QStringLiteral("identify-size"),
         QStringLiteral("Length of the Identify answer (default 34)."), QStringLiteral("n")},
        {QStringLiteral("identify-delay"), QStringLiteral("Wait before answering Identify (ms)."),
         QStringLiteral("ms")},
        {QStringLiteral("stop-at-block"),
         QStringLiteral("Answer \"C\" (stop) to goods block N and after."), QStringLiteral("n")},
        {QStringLiteral("fault"),
         QStringLiteral("Misbehave: short, silent, late, drop, length, crc or split."),
         QStringLiteral("kind")},
        {QStringLiteral("fault-at"),
         QStringLiteral("Only the Nth frame of a connection gets the fault (default: all)."),
         QStringLiteral("n")},
        {QStringLiteral("fault-block"),
         QStringLiteral("Only the first frame of a connection that carries or asks for block N "
                        "of file kind KIND gets the fault (its repeats do not)."),
         QStringLiteral("kind:n")},
        {QStringLiteral("late-ms"), QStringLiteral("Delay of a late reply (default 6000)."),
         QStringLiteral("ms")},
        {QStringLiteral("split-ms"),
         QStringLiteral("Pause between the two parts of a split reply (default 50)."),
         QStringLiteral("ms")},
        {QStringLiteral("block-delay-ms"),
         QStringLiteral("Wait before answering each WriteBlock, as a scale that writes the "
                        "block to its memory (default 0; ReadBlock answers at once)."),
         QStringLiteral("ms")},
        {QStringLiteral("log"),
         QStringLiteral("Log every received frame to standard error (with several addresses, "
                        "each line starting with the scale's address).")},
        {QStringLiteral("demo-totals"),
         QStringLiteral("Hold a Totals.dat of N made-up sales of the goods in the folder (or of "
                        "goods of its own), written at start and after every goods upload."),
         QStringLiteral("n")},
        {QStringLiteral("demo-seed"),
         QStringLiteral("Seed of the made-up sales (default: from today's date, the address "
                        "and the port)."),
         QStringLiteral("n")},
    });
    p.process(app);

    // Settings common to all scales; each scale takes a copy and changes its folder, prefix and
    // seed.
    SimConfig c;
    c.mode = quint8(intOption(p, QStringLiteral("mode"), 2, 0, 255));
    c.folder = QDir(p.isSet(QStringLiteral("folder")) ? p.value(QStringLiteral("folder"))
                                                      : QDir::currentPath())
                   .absolutePath();
    c.identifySize = intOption(p, QStringLiteral("identify-size"), 34, 0, 16384);
    c.identifyDelayMs = intOption(p, QStringLiteral("identify-delay"), 0, 0, 600000);
    c.stopAtBlock = intOption(p, QStringLiteral("stop-at-block"), 0, 0, 65535);
    // 0 leaves the fault on every frame.
    c.faultAt = intOption(p, QStringLiteral("fault-at"), 0, 0, 1 << 30);
    c.lateMs = intOption(p, QStringLiteral("late-ms"), 6000, 0, 600000);
    c.splitMs = intOption(p, QStringLiteral("split-ms"), 50, 0, 600000);
    c.blockDelayMs = intOption(p, QStringLiteral("block-delay-ms"), 0, 0, 600000);
    c.log = p.isSet(QStringLiteral("log"));
    c.demoTotals = intOption(p, QStringLiteral("demo-totals"), 0, 1, 100000);
    if (p.isSet(QStringLiteral("fault"))) {
        const auto f = faultFromName(p.value(QStringLiteral("fault")));
        if (!f) {
            QTextStream(stderr) << "scale-sim: unknown fault " << p.value(QStringLiteral("fault"))
                                << "\n";
            return 2;
        }
        c.fault = *f;
    }
    if (p.isSet(QStringLiteral("fault-block"))) {
        // "3:12" gives kind 3, block 12; "3" fails the size check, and value(1) yields an empty
        // string instead of failing.
        const QStringList parts = p.value(QStringLiteral("fault-block")).split(u':');
        bool kindOk = false, blockOk = false;
        const int kind = parts.value(0).toInt(&kindOk);
        const int block = parts.value(1).toInt(&blockOk);
        if (parts.size() != 2 || !kindOk || !blockOk || kind < 1 || kind > 255 || block < 1 ||
            block > 65535) {
            QTextStream(stderr) << "scale-sim: --fault-block needs KIND:N, a file kind 1..255 "
                                   "and a block 1..65535\n";
            return 2;
        }
        c.faultKind = quint8(kind);
        c.faultBlock = quint16(block);
    }
    const quint16 port = quint16(intOption(p, QStringLiteral("port"), 5001, 1, 65535));
    const QList<QHostAddress> addresses = addressesOf(p);
    const bool several = addresses.size() > 1;
    const bool seedGiven = p.isSet(QStringLiteral("demo-seed"));
    // Read through intOption to range-check it, then used unsigned.
    const quint32 seed = seedGiven ? quint32(intOption(p, QStringLiteral("demo-seed"), 0, 0,
                                                       std::numeric_limits<int>::max()))
                                   : 0;

    // Each address its own scale; with several, each its own folder inside the one given.
    std::vector<std::unique_ptr<ServedScale>> scales;
    for (const QHostAddress& address : addresses) {
        SimConfig own = c;
        // With one address the given folder is used directly and log lines have no prefix.
        if (several) {
            own.folder = QDir(c.folder).filePath(address.toString());
            own.logPrefix = address.toString() + u' ';
            if (!QDir().mkpath(own.folder)) {
                QTextStream(stderr) << "scale-sim: cannot make the folder " << own.folder << "\n";
                return 1;
            }
        }
        // A given seed is the same for every scale; otherwise each address gets its own daySeed.
        own.demoSeed = seedGiven ? seed : daySeed(address, port);
        // Held through unique_ptr so each SimScale keeps its address while the vector grows;
        // sessions and responders refer to it.
        scales.push_back(std::make_unique<ServedScale>(own, address));
    }
    // Demo totals are written before anything is served; the loop stops at once when they are off,
    // and any scale that fails ends the process with status 1 after its line is printed.
    for (auto& s : scales) {
        if (c.demoTotals == 0)
            break;
        QString line;
        const bool written = s->scale.writeDemoTotals(&line);
        QTextStream(stderr) << "scale-sim: " << line << Qt::endl;
        if (!written)
            return 1;
    }
    QStringList ready;
    if (!p.isSet(QStringLiteral("no-network"))) {
        for (auto& s : scales) {
            QString error;
            // The first scale that cannot bind ends the process; those already listening are not
            // served.
            if (!serveNetwork(*s, port, &error)) {
                QTextStream(stderr) << "scale-sim: " << error << "\n";
                return 1;
            }
            ready << QStringLiteral("tcp %1:%2 udp").arg(s->address.toString()).arg(port);
        }
    }
    std::unique_ptr<QSerialPort> serial;
    if (p.isSet(QStringLiteral("serial"))) {
        // Owned by main so it lives until the event loop returns; port settings are applied after
        // opening.
        serial = std::make_unique<QSerialPort>();
        serial->setPortName(p.value(QStringLiteral("serial")));
        if (!serial->open(QIODevice::ReadWrite)) {
            QTextStream(stderr) << "scale-sim: cannot open " << serial->portName() << ": "
                                << serial->errorString() << "\n";
            return 1;
        }
        serial->setBaudRate(57600);
        serial->setDataBits(QSerialPort::Data8);
        serial->setParity(QSerialPort::NoParity);
        serial->setStopBits(QSerialPort::OneStop);
        serial->setFlowControl(QSerialPort::NoFlowControl);
        // With several addresses the first one's scale answers on the serial device.
        new StreamSession(scales.front()->scale, serial.get(),
                          QStringLiteral("[serial %1]").arg(serial->portName()), serial.get());
        ready << QStringLiteral("serial %1").arg(serial->portName());
    }
    // Only --no-network without --serial leaves nothing served.
    if (ready.isEmpty()) {
        QTextStream(stderr) << "scale-sim: nothing to serve (--no-network without --serial)\n";
        return 2;
    }
    // The tests (and scripts) wait for this line before they talk to the scale.
    QTextStream(stdout) << "scale-sim ready: " << ready.join(QStringLiteral(", ")) << Qt::endl;
    // Everything from here on runs from the event loop: connections, datagrams and timed replies.
    return app.exec();
}
