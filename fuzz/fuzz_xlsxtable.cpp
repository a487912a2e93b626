// XLSX price lists come from outside: any bytes are read or refused with FileError, and
// what is read keeps the limits and names the sheet it came from.
#include "app/errors.h"
#include "pricelist/pricelisttable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace dm;

namespace {

void check(const SheetTable& table) {
    if (table.rows.size() != table.rowNumbers.size() ||
        table.rows.size() > pricelistlimits::MaxRows || !table.sheetNames.contains(table.sheet))
        abort();
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        if (table.rowNumbers[i] < 1 || table.rows[i].size() > pricelistlimits::MaxColumns)
            abort();
        for (const QString& cell : table.rows[i])
            if (cell.size() > pricelistlimits::MaxCellChars)
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const SheetTable first = ReadXlsxBytes(bytes);
        check(first);
        // Another sheet, by its name.
        if (first.sheetNames.size() > 1 && !first.sheetNames.back().isEmpty()) {
            const SheetTable last = ReadXlsxBytes(bytes, first.sheetNames.back());
            check(last);
            if (last.sheet.compare(first.sheetNames.back(), Qt::CaseInsensitive) != 0)
                abort();
        }
    } catch (const FileError&) {
    }
    return 0;
}
