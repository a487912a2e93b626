/*
 * Builds and reads the byte frames exchanged with scales, and the file-block payloads carried
 * inside them. Outgoing frames are assembled by EncodeFrame from a command and a payload, and the
 * payload helpers lay out WriteBlock and ReadBlock requests. Replies are read through
 * bounds-checked accessors: replyCode, replyAnswers, parseBlockReply and identifyMode.
 * announcedFrameSize and beginsLikeFrame tell a reader when a frame is whole, and decodeFrame,
 * parseBlockPayload and parseReadRequest parse frames from the scale's side. Every multi-byte
 * field is little-endian and read through le16, which does not check bounds itself, so each caller
 * checks the length first.
 */
#include "comm/scaleframe.h"

#include <stdexcept>

namespace dm {

namespace {

// The bytes are cast to quint8 before shifting so that a byte of 0x80 or more is not sign-extended
// into the high bits.
quint16 le16(QByteArrayView b, qsizetype at) {
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

void putLe16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Remainder of h * x^16 by the polynomial, bit by bit.
quint16 crcTableEntry(quint8 h) {
    quint16 c = quint16(h << 8);
    quint16 r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((c ^ r) & 0x8000)
            r = quint16((r << 1) ^ 0x1021);
        else
            r = quint16(r << 1);
        c = quint16(c << 1);
    }
    return r;
}

// Built once, on the first ComputeScaleCrc call, as a function-local static. Entry h is the
// register change caused by a top register byte of h.
struct CrcTable {
    quint16 entry[256];
    CrcTable() {
        for (int h = 0; h < 256; ++h)
            entry[h] = crcTableEntry(quint8(h));
    }
};

} // namespace

// The byte is cast to the enum unchecked; a value that matches no case falls out of the switch and
// gives the empty array.
QByteArray fileNameOfKind(quint8 kind) {
    switch (FileKind(kind)) {
    case FileKind::Goods:
        return QByteArrayLiteral("products.dat");
    case FileKind::Keypad:
        return QByteArrayLiteral("keyboard.dat");
    case FileKind::Totals:
        return QByteArrayLiteral("Totals.dat");
    case FileKind::Ticket:
        return QByteArrayLiteral("RVT.dat");
    case FileKind::Operators:
        return QByteArrayLiteral("Salesmen.dat");
    }
    return {};
}

quint16 ComputeScaleCrc(const quint8* data, qsizetype count, quint16 initial) {
    static const CrcTable table;
    quint16 crc = initial;
    // Each step shifts the register left by one byte, XORs in the table entry for the byte shifted
    // out, and lets the data byte enter the low end.
    for (qsizetype i = 0; i < count; ++i)
        crc = quint16(table.entry[crc >> 8] ^ quint16(crc << 8) ^ data[i]);
    return crc;
}

quint16 ComputeScaleCrc(QByteArrayView data, quint16 initial) {
    return ComputeScaleCrc(reinterpret_cast<const quint8*>(data.data()), data.size(), initial);
}

QByteArray EncodeFrame(int command, QByteArrayView payload) {
    if (command < 0 || command > 255)
        throw std::invalid_argument("frame command out of range");
    if (payload.size() > frame::MaxPayload)
        throw std::invalid_argument("frame payload longer than 16384 bytes");
    // Worked case: a 4-byte payload gives a 12-byte frame, with length field 5, the command at
    // byte 5, the payload at 6..9 and the CRC at 10..11.
    const qsizetype n = payload.size();
    QByteArray f(n + frame::Overhead, '\0');
    f[0] = char(frame::Preamble[0]);
    f[1] = char(frame::Preamble[1]);
    f[2] = char(frame::Preamble[2]);
    putLe16(f, 3, quint16(n + 1));
    f[5] = char(command);
    if (n > 0)
        memcpy(f.data() + 6, payload.data(), size_t(n));
    // The CRC covers the command byte and the payload only, not the preamble or the length field.
    putLe16(f, n + 6, ComputeScaleCrc(QByteArrayView(f).sliced(5, n + 1)));
    return f;
}

QByteArray identifyRequest() {
    return EncodeFrame(ScaleCommand::Identify);
}

QByteArray blockPayload(quint8 kind, quint16 total, quint16 number, QByteArrayView data) {
    if (data.isEmpty() || data.size() > frame::MaxBlockData)
        throw std::invalid_argument("file block needs 1 to 1024 data bytes");
    QByteArray p(frame::BlockHeaderSize, '\0');
    p[0] = char(kind);
    putLe16(p, 1, total);
    putLe16(p, 3, number);
    putLe16(p, 5, quint16(data.size()));
    p.append(data);
    return p;
}

QByteArray readRequestPayload(quint8 kind, quint16 number) {
    // Bytes 1 and 2 stay zero, so the block number sits at 3..4, the place parseReadRequest reads
    // it from.
    QByteArray p(5, '\0');
    p[0] = char(kind);
    putLe16(p, 3, number);
    return p;
}

std::optional<quint8> replyCode(QByteArrayView reply) {
    if (reply.size() <= frame::ReplyCodeOffset)
        return std::nullopt;
    return quint8(reply[frame::ReplyCodeOffset]);
}

bool replyAnswers(QByteArrayView request, QByteArrayView reply) {
    const std::optional<quint8> code = replyCode(reply);
    // A reply too short to carry a code, or a request too short to carry a command, cannot be
    // checked, so it is taken as the answer.
    if (!code || request.size() <= frame::ReplyCodeOffset)
        return true;
    const auto command = ScaleCommand(quint8(request[frame::ReplyCodeOffset]));
    ReplyCode answer;
    switch (command) {
    case ScaleCommand::ReadBlock:
        answer = ReplyCode::FileAbsent;
        break;
    case ScaleCommand::WriteBlock:
        answer = ReplyCode::Stop;
        break;
    default:
        return true;
    }
    if (*code != quint8(command) && *code != quint8(answer))
        return false;
    // Kind and block number sit at the same places in the request and in the reply.
    constexpr qsizetype kindAt = 6, numberAt = 9;
    if (reply.size() < numberAt + 2 || request.size() < numberAt + 2)
        return true;
    return reply[kindAt] == request[kindAt] && le16(reply, numberAt) == le16(request, numberAt);
}

std::optional<BlockReply> parseBlockReply(QByteArrayView reply, BlockReplyError* error) {
    auto fail = [&](BlockReplyError e) -> std::optional<BlockReply> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    if (reply.size() < frame::BlockDataOffset)
        return fail(BlockReplyError::TooShortForHeader);
    BlockReply r;
    r.total = le16(reply, 7);
    // The count is checked against the bytes actually present before slicing. r.data views the
    // reply's bytes, so those bytes must outlive the result.
    r.count = le16(reply, 11);
    if (reply.size() - frame::BlockDataOffset < r.count)
        return fail(BlockReplyError::TooShortForData);
    r.data = reply.sliced(frame::BlockDataOffset, r.count);
    if (error)
        *error = BlockReplyError::None;
    return r;
}

std::optional<quint8> identifyMode(QByteArrayView answer) {
    if (answer.size() != frame::IdentifyReplySize)
        return std::nullopt;
    return quint8(answer[frame::IdentifyModeOffset]);
}

bool beginsLikeFrame(QByteArrayView bytes) {
    // Only the bytes present are compared, so an empty or partial preamble still counts as a
    // possible frame.
    const qsizetype n = qMin<qsizetype>(bytes.size(), 3);
    for (qsizetype i = 0; i < n; ++i)
        if (quint8(bytes[i]) != frame::Preamble[i])
            return false;
    return true;
}

std::optional<qsizetype> announcedFrameSize(QByteArrayView bytes) {
    if (bytes.size() < frame::HeaderSize || !beginsLikeFrame(bytes))
        return std::nullopt;
    // The length counts command and payload; a zero length still has its CRC.
    return qsizetype(le16(bytes, 3)) + 7;
}

std::optional<DecodedFrame> decodeFrame(QByteArrayView bytes) {
    const auto size = announcedFrameSize(bytes);
    // A zero length field is refused because it leaves no command byte. n would then be -1.
    if (!size || *size != bytes.size() || le16(bytes, 3) == 0)
        return std::nullopt;
    // Worked case: a length field of 5 means a command and 4 payload bytes, with the CRC read from
    // bytes 10..11 of a 12-byte frame.
    const qsizetype n = le16(bytes, 3) - 1;
    DecodedFrame f;
    f.command = quint8(bytes[5]);
    f.payload = bytes.sliced(6, n).toByteArray();
    f.crcOk = ComputeScaleCrc(bytes.sliced(5, n + 1)) == le16(bytes, n + 6);
    return f;
}

std::optional<FileBlock> parseBlockPayload(QByteArrayView payload) {
    if (payload.size() < frame::BlockHeaderSize)
        return std::nullopt;
    FileBlock b;
    b.kind = quint8(payload[0]);
    b.total = le16(payload, 1);
    b.number = le16(payload, 3);
    const quint16 count = le16(payload, 5);
    // Extra bytes after the counted data are ignored, not refused.
    if (payload.size() - frame::BlockHeaderSize < count)
        return std::nullopt;
    b.data = payload.sliced(frame::BlockHeaderSize, count).toByteArray();
    return b;
}

std::optional<ReadRequest> parseReadRequest(QByteArrayView payload) {
    if (payload.size() < 5)
        return std::nullopt;
    return ReadRequest{quint8(payload[0]), le16(payload, 3)};
}

} // namespace dm
