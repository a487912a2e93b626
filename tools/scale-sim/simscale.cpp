/*
 * Plays the scale's side of a framed protocol for testing. FrameStream cuts an incoming byte
 * stream into decoded frames. SimScale::handle turns each frame into a SimAction: reply bytes, a
 * delay, a dropped connection or a split send, possibly altered by one configured fault.
 * WriteBlock frames are stored block by block into files in the configured folder, and ReadBlock
 * frames are served back from those files. Receiving the last goods block can regenerate the
 * demonstration totals file, and describeFrame gives one log line per frame.
 */
#include "simscale.h"

#include "demototals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace dm::sim {

namespace {

QString commandName(quint8 c) {
    switch (ScaleCommand(c)) {
    case ScaleCommand::Identify:
        return QStringLiteral("Identify");
    case ScaleCommand::OpenExchange:
        return QStringLiteral("OpenExchange");
    case ScaleCommand::WriteBlock:
        return QStringLiteral("WriteBlock");
    case ScaleCommand::ReadBlock:
        return QStringLiteral("ReadBlock");
    }
    // Codes outside the enum are shown as two hex digits, e.g. 7 gives "command 0x07".
    return QStringLiteral("command 0x%1").arg(c, 2, 16, QLatin1Char('0'));
}

QString kindText(quint8 kind) {
    const QByteArray name = fileNameOfKind(kind);
    return QStringLiteral("kind %1 (%2)")
        .arg(kind)
        .arg(name.isEmpty() ? QStringLiteral("unknown") : QString::fromLatin1(name));
}

QByteArray replyFrame(quint8 code, QByteArrayView payload = {}) {
    return EncodeFrame(code, payload);
}

// Bytes 3 and 4 hold the little-endian length, so Short keeps only the preamble and length field.
// Length turns 27 (1B 00) into 28 (1C 00), and 0xFFFF wraps to 0 through quint16. Crc XORs the
// last byte, so the reply keeps its size but no longer checks.
QByteArray withFault(QByteArray reply, Fault fault) {
    switch (fault) {
    case Fault::Short:
        return reply.left(5);
    case Fault::Length:
        if (reply.size() >= 5) {
            const quint16 len = quint16((quint8(reply[3]) | (quint8(reply[4]) << 8)) + 1);
            reply[3] = char(len & 0xFF);
            reply[4] = char(len >> 8);
        }
        return reply;
    case Fault::Crc:
        if (!reply.isEmpty())
            reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x5A);
        return reply;
    default:
        return reply;
    }
}

} // namespace

// Matching is exact and case-sensitive, so "CRC" gives nullopt, as does any unlisted name.
std::optional<Fault> faultFromName(const QString& name) {
    static const std::pair<const char*, Fault> names[] = {
        {"none", Fault::None}, {"short", Fault::Short}, {"silent", Fault::Silent},
        {"late", Fault::Late}, {"drop", Fault::Drop},   {"length", Fault::Length},
        {"crc", Fault::Crc},   {"split", Fault::Split},
    };
    for (const auto& [n, f] : names)
        if (name == QLatin1String(n))
            return f;
    return std::nullopt;
}

QString describeFrame(const DecodedFrame& f) {
    QString text = commandName(f.command);
    if (f.command == quint8(ScaleCommand::WriteBlock)) {
        if (const auto b = parseBlockPayload(f.payload))
            text += QStringLiteral(" %1 block %2/%3 count %4")
                        .arg(kindText(b->kind))
                        .arg(b->number)
                        .arg(b->total)
                        .arg(b->data.size());
        else
            text += QStringLiteral(" malformed block");
    } else if (f.command == quint8(ScaleCommand::ReadBlock)) {
        if (const auto r = parseReadRequest(f.payload))
            text += QStringLiteral(" %1 block %2").arg(kindText(r->kind)).arg(r->number);
        else
            text += QStringLiteral(" malformed request");
    } else if (!f.payload.isEmpty()) {
        text += QStringLiteral(" payload %1 bytes").arg(f.payload.size());
    }
    text += f.crcOk ? QStringLiteral(", crc ok") : QStringLiteral(", crc WRONG");
    return text;
}

// A nullopt result only means no whole frame is buffered yet; incomplete bytes stay for the next
// append. Bytes discarded while resynchronising are added to m_skipped.
std::optional<DecodedFrame> FrameStream::next() {
    for (;;) {
        if (m_buffer.isEmpty())
            return std::nullopt;
        if (!beginsLikeFrame(m_buffer)) {
            // Resynchronise on the next possible preamble.
            qsizetype at = m_buffer.indexOf(char(frame::Preamble[0]), 1);
            if (at < 0)
                at = m_buffer.size();
            m_skipped += at;
            m_buffer.remove(0, at);
            continue;
        }
        const auto size = announcedFrameSize(m_buffer);
        if (!size || m_buffer.size() < *size)
            return std::nullopt;
        auto f = decodeFrame(QByteArrayView(m_buffer).first(*size));
        // Dropping one byte, rather than the announced size, lets a real frame that begins inside
        // these bytes still be found.
        if (!f) { // a length field of 0: not a frame
            m_skipped += 1;
            m_buffer.remove(0, 1);
            continue;
        }
        m_buffer.remove(0, *size);
        return f;
    }
}

// The payload index is the frame offset minus the 6 header bytes (3 preamble, 2 length, 1
// command).
QByteArray SimScale::identifyAnswer() const {
    // A frame of 34 bytes: F8 55 CE, length 27, command 0, and a payload that carries
    // the mode at frame offset 16.
    QByteArray payload("SCALE-SIM\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 26);
    payload[int(frame::IdentifyModeOffset - 6)] = char(m_config.mode);
    QByteArray a = EncodeFrame(ScaleCommand::Identify, payload);
    // A non-negative identifySize truncates the frame or pads it with zeros; a negative one keeps
    // the encoded size.
    if (m_config.identifySize >= 0)
        a.resize(m_config.identifySize, '\0');
    return a;
}

// An unknown kind gives an empty path, which both block handlers treat as no file. Without a
// case-insensitive match, or when the folder does not exist, the standard name in the folder is
// returned even though no such file exists yet.
QString SimScale::filePath(quint8 kind) const {
    const QString name = QString::fromLatin1(fileNameOfKind(kind));
    if (name.isEmpty())
        return {};
    // Files the operator put there by hand may differ in case.
    const QDir dir(m_config.folder);
    const auto entries = dir.entryList(QDir::Files);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return dir.filePath(name);
}

// A malformed payload gets a bare WriteBlock reply without acknowledgement bytes. A goods block
// whose number is stopAtBlock or more gets Stop and is not stored.
QByteArray SimScale::writeBlock(const QByteArray& payload) {
    const auto b = parseBlockPayload(payload);
    if (!b)
        return replyFrame(quint8(ScaleCommand::WriteBlock));
    if (b->kind == quint8(FileKind::Goods) && m_config.stopAtBlock > 0 &&
        b->number >= m_config.stopAtBlock)
        return replyFrame(quint8(ReplyCode::Stop));
    // The acknowledgement names the block it takes: kind, total and number, where a
    // block carries them.
    QByteArray ack(5, '\0');
    ack[0] = char(b->kind);
    ack[1] = char(b->total & 0xFF);
    ack[2] = char(b->total >> 8);
    ack[3] = char(b->number & 0xFF);
    ack[4] = char(b->number >> 8);
    const QString path = filePath(b->kind);
    // Block 0 and unknown kinds are acknowledged but not stored. The acknowledgement is the same
    // whether or not the write succeeds.
    if (!path.isEmpty() && b->number >= 1) {
        // The folder is created first so that opening a file in a missing folder still works.
        QDir().mkpath(m_config.folder);
        QFile f(path);
        // Block 1 starts the file anew; each block lands at its own place.
        const auto mode =
            b->number == 1 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite;
        // Block n lands at (n-1)*MaxBlockData, so blocks may arrive in any order after block 1 has
        // truncated the file.
        if (f.open(mode) && f.seek(qint64(b->number - 1) * frame::MaxBlockData)) {
            f.write(b->data);
            // Cutting the file at the end of the last block removes any tail left by a longer
            // earlier file.
            if (b->number == b->total)
                f.resize(f.pos());
        }
        f.close();
        // New goods: the demonstration sales follow them.
        if (b->kind == quint8(FileKind::Goods) && b->number == b->total &&
            m_config.demoTotals > 0) {
            QString line;
            writeDemoTotals(&line);
            if (m_config.log)
                QTextStream(stderr) << m_config.logPrefix << line << Qt::endl;
        }
    }
    return replyFrame(quint8(ScaleCommand::WriteBlock), ack);
}

// When the goods file is missing, unreadable or yields no goods, the built-in goods are used and
// "from" records that, with the parse error if there was one. QSaveFile commits only after a full
// write, so a failure leaves any earlier Totals file in place.
bool SimScale::writeDemoTotals(QString* line) {
    const QString goodsPath = filePath(quint8(FileKind::Goods));
    QFile goodsFile(goodsPath);
    std::vector<DemoGoods> goods;
    QString from = QStringLiteral("goods of its own");
    if (goodsFile.open(QIODevice::ReadOnly)) {
        QString error;
        goods = demoGoodsOfFile(goodsFile.readAll(), &error);
        if (!goods.empty())
            from = QFileInfo(goodsPath).fileName();
        else if (!error.isEmpty())
            from += QStringLiteral(" (%1)").arg(error);
    }
    if (goods.empty())
        goods = builtInDemoGoods();
    const QByteArray totals =
        makeDemoTotals(goods, m_config.demoTotals, m_config.demoSeed, QDateTime::currentDateTime());
    const QString path = filePath(quint8(FileKind::Totals));
    QDir().mkpath(m_config.folder);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(totals) != totals.size() || !out.commit()) {
        *line = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    *line = QStringLiteral("%1: %2 sales of %3 goods from %4")
                .arg(QDir::toNativeSeparators(path))
                .arg(m_config.demoTotals)
                .arg(goods.size())
                .arg(from);
    return true;
}

// A malformed request, an unknown kind or a file that cannot be opened all give FileAbsent.
QByteArray SimScale::readBlock(const QByteArray& payload) {
    const auto r = parseReadRequest(payload);
    const QString path = r ? filePath(r->kind) : QString();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return replyFrame(quint8(ReplyCode::FileAbsent));
    const qint64 size = f.size();
    // Blocks are counted in 1024 bytes and clamped to 1..65535. For example, 2500 bytes give 3
    // blocks, and an empty file still gives 1 block with no data.
    const qint64 total = qMin<qint64>(qMax<qint64>(1, (size + 1023) / 1024), 65535);
    if (r->number < 1 || r->number > total)
        return replyFrame(quint8(ReplyCode::FileAbsent));
    f.seek(qint64(r->number - 1) * frame::MaxBlockData);
    const QByteArray data = f.read(frame::MaxBlockData);
    // The reply header is kind, total, number and data length, each 16-bit little-endian except
    // the kind byte, followed by the data; the last block may be shorter.
    QByteArray p(7, '\0');
    p[0] = char(r->kind);
    p[1] = char(total & 0xFF);
    p[2] = char(total >> 8);
    p[3] = char(r->number & 0xFF);
    p[4] = char(r->number >> 8);
    p[5] = char(data.size() & 0xFF);
    p[6] = char(data.size() >> 8);
    p.append(data);
    return replyFrame(quint8(ScaleCommand::ReadBlock), p);
}

// Any other command is answered with its own code and no payload.
QByteArray SimScale::answer(const DecodedFrame& f) {
    switch (ScaleCommand(f.command)) {
    case ScaleCommand::Identify:
        return identifyAnswer();
    case ScaleCommand::OpenExchange:
        return replyFrame(quint8(ScaleCommand::OpenExchange));
    case ScaleCommand::WriteBlock:
        return writeBlock(f.payload);
    case ScaleCommand::ReadBlock:
        return readBlock(f.payload);
    }
    return replyFrame(f.command);
}

std::optional<std::pair<quint8, quint16>> SimScale::blockOf(const DecodedFrame& f) {
    if (f.command == quint8(ScaleCommand::WriteBlock)) {
        if (const auto b = parseBlockPayload(f.payload))
            return std::pair{b->kind, b->number};
    } else if (f.command == quint8(ScaleCommand::ReadBlock)) {
        if (const auto r = parseReadRequest(f.payload))
            return std::pair{r->kind, r->number};
    }
    return std::nullopt;
}

// answer runs before any fault is chosen, so a WriteBlock is stored even when its reply is then
// silenced, dropped or damaged.
SimAction SimScale::handle(const DecodedFrame& f, int frameNumber, bool blockSeen) {
    SimAction a;
    a.reply = answer(f);
    if (ScaleCommand(f.command) == ScaleCommand::Identify)
        a.delayMs = m_config.identifyDelayMs;
    else if (ScaleCommand(f.command) == ScaleCommand::WriteBlock)
        a.delayMs = m_config.blockDelayMs;
    // faultAt 0 makes every frame a candidate; otherwise only the frame with that per-connection
    // number is.
    bool faulty = m_config.faultAt == 0 || m_config.faultAt == frameNumber;
    // A fault aimed at a block also needs a frame about that exact kind and number that the
    // connection has not seen before, so retries of that block go through unharmed.
    if (m_config.faultKind != 0) {
        const auto block = blockOf(f);
        faulty = faulty && !blockSeen && block &&
                 *block == std::pair{m_config.faultKind, m_config.faultBlock};
    }
    if (!faulty || m_config.fault == Fault::None)
        return a;
    switch (m_config.fault) {
    case Fault::Silent:
        a.reply.clear();
        break;
    case Fault::Late:
        a.delayMs = qMax(a.delayMs, m_config.lateMs);
        break;
    case Fault::Drop:
        a.reply.clear();
        a.drop = true;
        break;
    case Fault::Split:
        // For example, a 34-byte reply gets splitAt 17, and the last 17 bytes go out splitMs
        // later.
        a.splitAt = a.reply.size() / 2;
        break;
    default:
        a.reply = withFault(a.reply, m_config.fault);
    }
    return a;
}

} // namespace dm::sim
