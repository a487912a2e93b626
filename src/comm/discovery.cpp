#include "comm/discovery.h"

#include "app/langtext.h"
#include "comm/seriallink.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSet>
#include <QUdpSocket>

#include <thread>

#include <sys/socket.h>

namespace dm {

namespace {

// Four decimal octets between dots, or none.
std::optional<std::array<int, 4>> parseOctets(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() || p.size() > 3)
            return std::nullopt;
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        octets[size_t(i)] = p.toInt();
        if (octets[size_t(i)] > 255)
            return std::nullopt;
    }
    return octets;
}

QString ipv4Text(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : a.toString();
}

// The computer's own addresses: an answer from one of them is our own request.
QSet<QString> ownAddresses() {
    QSet<QString> own;
    const auto all = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : all)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            own.insert(ipv4Text(a));
    return own;
}

const QString HostMask = QStringLiteral("255.255.255.255");

// One entry per address: the first answer names the scale and its mode.
void addFound(FoundScales& found, const QString& address, quint8 mode) {
    if (found.addresses.contains(address))
        return;
    found.addresses.append(address);
    found.modes.append(QString(QChar(char16_t(mode))));
}

void listenOnInterface(const InterfaceAddress& iface, const DiscoveryOptions& options,
                       const QSet<QString>& own, const std::function<bool()>& stop,
                       FoundScales& found) {
    if (iface.netmask == HostMask)
        return;
    const QString target = BroadcastAddress(iface.address, iface.netmask);
    if (target.isEmpty())
        return;
    QUdpSocket socket;
    if (!socket.bind(options.bindAddress, options.port,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return;
    // Sending to a broadcast address needs the socket's permission.
    const int on = 1;
    setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (options.onBroadcast)
        options.onBroadcast(target);
    // An interface that is down but keeps its address, or a firewall that refuses, fails
    // the send and leaves the socket unbound; nothing can answer, so there is nothing to
    // wait for on this interface this pass.
    if (socket.writeDatagram(identifyRequest(), QHostAddress(target), options.port) < 0) {
        if (options.onBroadcastFailed)
            options.onBroadcastFailed(target, socket.errorString());
        return;
    }
    QDeadlineTimer deadline(options.listenMs);
    while (!deadline.hasExpired() && !(stop && stop())) {
        // A socket that stopped being bound would return from every wait at once.
        if (socket.state() != QAbstractSocket::BoundState)
            return;
        socket.waitForReadyRead(
            int(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(50))));
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram(frame::MaxPayload + 1);
            const auto mode = identifyMode(d.data());
            const QString sender = ipv4Text(d.senderAddress());
            if (mode && !own.contains(sender))
                addFound(found, sender, *mode);
        }
    }
}

void probeSerialPort(int n, const DiscoveryOptions& options, const std::function<bool()>& stop,
                     FoundScales& found) {
    if (n < 1 || n > SerialPortMap::PortCount)
        return;
    SerialLink link(n, options.serialTimings);
    if (stop)
        link.setCancelCheck(stop);
    // A transfer holding the port has the lists to itself anyway; skip it this pass.
    if (!link.tryOpen())
        return;
    link.write(identifyRequest());
    const QByteArray reply = link.read();
    link.close();
    if (const auto mode = identifyMode(reply))
        addFound(found, QStringLiteral("COM") + QString::number(n), *mode);
}

// The serial ports of this pass: the probed ones of a freshly read map, which becomes
// the links' map, less the system console.
QList<int> serialPortsOfPass(const DiscoveryOptions& options) {
    QList<int> ports;
    if (!options.serialPortMap)
        return ports;
    const SerialPortMap map = options.serialPortMap();
    setActiveSerialPortMap(map);
    for (int n : map.probedPorts()) {
        const QString device = map.devicePath(n);
        if (options.isConsole && options.isConsole(device)) {
            if (options.onConsoleSkipped)
                options.onConsoleSkipped(n, device);
            continue;
        }
        ports.append(n);
    }
    return ports;
}

// The serial probes of a pass on a thread of their own, joined when the object goes.
class SerialProbes {
public:
    SerialProbes(const DiscoveryOptions& options, const std::function<bool()>& stop)
        : m_ports(serialPortsOfPass(options)) {
        if (m_ports.isEmpty())
            return;
        m_thread = std::thread([this, &options, stop] {
            for (int port : m_ports) {
                if (stop && stop())
                    return;
                if (options.onSerialProbe)
                    options.onSerialProbe(port, activeSerialPortMap().devicePath(port));
                probeSerialPort(port, options, stop, m_found);
            }
        });
    }
    ~SerialProbes() { join(); }
    SerialProbes(const SerialProbes&) = delete;
    SerialProbes& operator=(const SerialProbes&) = delete;

    // Waits for the probes to end; what they found.
    const FoundScales& found() {
        join();
        return m_found;
    }

private:
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }

    QList<int> m_ports;
    FoundScales m_found;
    std::thread m_thread;
};

} // namespace

QList<InterfaceAddress> ListInterfaces() {
    QList<InterfaceAddress> list;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::CanBroadcast) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = i.addressEntries();
        for (const QNetworkAddressEntry& e : entries) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.netmask().isNull())
                continue;
            list.append({ipv4Text(e.ip()), ipv4Text(e.netmask())});
        }
    }
    return list;
}

QString BroadcastAddress(const QString& address, const QString& mask) {
    const auto a = parseOctets(address);
    const auto m = parseOctets(mask);
    if (!a || !m)
        return {};
    QStringList out;
    for (size_t i = 0; i < 4; ++i)
        out.append(QString::number((*m)[i] == 0 ? 255 : (*a)[i]));
    return out.join(u'.');
}

QString scaleModeWord(QChar mode) {
    switch (mode.unicode()) {
    case 0:
    case u'0':
        return LangText(u"Misc", u"ModeVola", u"VOLA");
    case 1:
    case u'1':
        return LangText(u"Misc", u"ModeZun", u"ZUN");
    case 2:
    case u'2':
        return LangText(u"Misc", u"ModeQEL", u"QEL");
    default:
        return {};
    }
}

FoundScales runDiscoveryPass(const DiscoveryOptions& options, const std::function<bool()>& stop) {
    FoundScales found;
    auto stopped = [&] { return stop && stop(); };
    // A silent port keeps its probe waiting for seconds; that wait runs beside the
    // listening on the network instead of after it.
    SerialProbes serial(options, stop);
    const QSet<QString> own = ownAddresses();
    const QList<InterfaceAddress> interfaces =
        options.interfaces ? options.interfaces() : QList<InterfaceAddress>();
    for (const InterfaceAddress& iface : interfaces) {
        if (stopped())
            break;
        listenOnInterface(iface, options, own, stop, found);
    }
    const FoundScales& onPorts = serial.found();
    for (qsizetype i = 0; i < onPorts.addresses.size(); ++i)
        addFound(found, onPorts.addresses[i], quint8(onPorts.modes[i].at(0).unicode()));
    return found;
}

void TScalesThread::run() {
    m_owner.execute();
}

ScaleDiscovery::ScaleDiscovery(DiscoveryOptions options) : m_options(std::move(options)) {}

ScaleDiscovery::~ScaleDiscovery() {
    stop();
}

void ScaleDiscovery::setOptions(const DiscoveryOptions& options) {
    std::lock_guard lock(m_mutex);
    m_options = options;
}

DiscoveryOptions ScaleDiscovery::options() const {
    std::lock_guard lock(m_mutex);
    return m_options;
}

void ScaleDiscovery::start() {
    if (m_thread && m_thread->isRunning())
        return;
    m_stop = false;
    m_thread = std::make_unique<TScalesThread>(*this);
    m_thread->start();
}

void ScaleDiscovery::stop() {
    if (!m_thread)
        return;
    m_stop = true;
    m_thread->wait();
    m_thread.reset();
}

bool ScaleDiscovery::isRunning() const {
    return m_thread && m_thread->isRunning();
}

FoundScales ScaleDiscovery::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_found;
}

void ScaleDiscovery::execute() {
    const auto stop = [this] { return stopRequested(); };
    while (!stopRequested()) {
        QThread::msleep(1);
        if (!m_enabled)
            continue;
        ++m_started;
        const DiscoveryOptions o = options();
        QDeadlineTimer least(o.listenMs);
        FoundScales pass = runDiscoveryPass(o, stop);
        if (stopRequested())
            return;
        if (m_enabled) {
            std::lock_guard lock(m_mutex);
            m_found = std::move(pass);
        }
        m_done = true;
        ++m_ended;
        // A pass with nothing to listen on or probe takes no time; without a pause the
        // thread would spin through passes as fast as it can.
        while (!least.hasExpired() && !stopRequested())
            QThread::msleep(quint32(qBound<qint64>(qint64(1), least.remainingTime(), qint64(20))));
    }
}

ScaleDiscovery& scaleDiscovery() {
    static ScaleDiscovery instance;
    return instance;
}

void StartDiscovery() {
    scaleDiscovery().start();
}
void StopDiscovery() {
    scaleDiscovery().stop();
}
bool DiscoveryDone() {
    return scaleDiscovery().isDone();
}
bool DiscoveryEnabled() {
    return scaleDiscovery().isEnabled();
}
void SetDiscoveryEnabled(bool enabled) {
    scaleDiscovery().setEnabled(enabled);
}
FoundScales FoundScalesSnapshot() {
    return scaleDiscovery().snapshot();
}

} // namespace dm
