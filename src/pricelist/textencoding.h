#pragma once

#include "pricelist/pricelisttable.h"

#include <QByteArray>
#include <QString>

namespace dm {

// How the bytes of a text file are to be read: the encoding, for UTF-16 its byte order,
// and the length of the byte-order mark to step over.
struct TextLayout {
    TextEncoding encoding = TextEncoding::Utf8;
    bool bigEndian = false; // UTF-16 only
    qsizetype markBytes = 0;
};

// Auto: the byte-order mark, else UTF-8 for valid UTF-8, else Windows-1251. A given
// encoding is taken as it is, stepping over its own mark; UTF-16 without a mark is big
// endian when more of the zero bytes of its first characters come first in their pair.
TextLayout textLayout(const QByteArray& bytes, TextEncoding requested);

// One character per byte, by the Windows-1251 code page (its one unassigned byte gives
// U+FFFD).
QString fromWindows1251(const char* bytes, qsizetype count);

} // namespace dm
