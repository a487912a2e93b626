/*
 * Names the CSV text encodings and decides how the bytes of a CSV file are to be decoded.
 * textLayout picks the encoding, the UTF-16 byte order and the length of the byte-order mark to
 * skip. fromWindows1251 decodes the single-byte case through a code page table.
 */
#include "pricelist/textencoding.h"

#include "scalefiles/codepagetables.h"

#include <algorithm>

namespace dm {

QString encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Auto:
        return QStringLiteral("auto");
    case TextEncoding::Utf8:
        return QStringLiteral("utf-8");
    case TextEncoding::Utf16:
        return QStringLiteral("utf-16");
    case TextEncoding::Windows1251:
        return QStringLiteral("windows-1251");
    }
    // Reached only for a value outside the enum.
    return QString();
}

std::optional<TextEncoding> encodingFromName(const QString& name) {
    // Surrounding spaces and case are ignored, so " UTF-8 " gives Utf8, and "auto" is accepted as
    // well. The names come from encodingName, so the two stay in step.
    const QString key = name.trimmed();
    for (TextEncoding e :
         {TextEncoding::Auto, TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Windows1251})
        if (key.compare(encodingName(e), Qt::CaseInsensitive) == 0)
            return e;
    return std::nullopt;
}

namespace {

bool startsWith(const QByteArray& bytes, const char* mark) {
    return bytes.startsWith(QByteArrayView(mark));
}

// Text in UTF-16 has a zero byte in every character below U+0100; which half of the pair
// holds it tells the byte order.
bool looksBigEndian(const QByteArray& bytes) {
    // An even count, at most 4096 bytes, so bytes[i + 1] stays in range; a single byte gives no
    // pairs at all.
    const qsizetype n = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 4096);
    int zeroFirst = 0, zeroSecond = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        zeroFirst += bytes[i] == '\0';
        zeroSecond += bytes[i + 1] == '\0';
    }
    // A tie, as for text with no zero bytes, means little endian. "A" written as 00 41 counts for
    // big endian, and written as 41 00 for little endian.
    return zeroFirst > zeroSecond;
}

} // namespace

TextLayout textLayout(const QByteArray& bytes, TextEncoding requested) {
    const bool utf8Mark = startsWith(bytes, "\xEF\xBB\xBF");
    const bool leMark = startsWith(bytes, "\xFF\xFE");
    const bool beMark = startsWith(bytes, "\xFE\xFF");
    switch (requested) {
    case TextEncoding::Auto:
        // The UTF-8 mark is tested first; its first byte differs from that of both UTF-16 marks.
        if (utf8Mark)
            return {TextEncoding::Utf8, false, 3};
        if (leMark || beMark)
            return {TextEncoding::Utf16, beMark, 2};
        // Pure ASCII is valid UTF-8, so it is read as UTF-8.
        if (bytes.isValidUtf8())
            return {TextEncoding::Utf8, false, 0};
        return {TextEncoding::Windows1251, false, 0};
    case TextEncoding::Utf8:
        return {TextEncoding::Utf8, false, utf8Mark ? 3 : 0};
    case TextEncoding::Utf16:
        if (leMark || beMark)
            return {TextEncoding::Utf16, beMark, 2};
        return {TextEncoding::Utf16, looksBigEndian(bytes), 0};
    case TextEncoding::Windows1251:
        return {TextEncoding::Windows1251, false, 0};
    }
    return {};
}

QString fromWindows1251(const char* bytes, qsizetype count) {
    QString out(count, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b < 0x80 ? char16_t(b) : codepage_tables::kWin1251[b - 0x80];
        // A zero table entry marks an upper-half byte with no character, and that byte becomes
        // U+FFFD; byte 0 itself stays U+0000.
        d[i] = QChar(c == 0 && b >= 0x80 ? char16_t(0xFFFD) : c);
    }
    return out;
}

} // namespace dm
