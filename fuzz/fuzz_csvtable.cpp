// CSV price lists come from outside: any bytes are read or refused with FileError, and
// what is read keeps the limits, leaves out blank rows and numbers its rows in order.
#include "app/errors.h"
#include "pricelist/pricelisttable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace dm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte also chooses how the list is read: found by itself or given.
    CsvOptions options;
    if (size > 0) {
        static const TextEncoding encodings[] = {TextEncoding::Auto, TextEncoding::Utf8,
                                                 TextEncoding::Utf16, TextEncoding::Windows1251};
        static const char16_t separators[] = {0, u';', u',', u'\t'};
        options.encoding = encodings[data[0] % 4];
        options.separator = QChar(separators[(data[0] / 4) % 4]);
    }
    SheetTable table;
    try {
        table = ReadCsvBytes(bytes, options);
    } catch (const FileError&) {
        return 0;
    }
    if (table.rows.size() != table.rowNumbers.size() ||
        table.rows.size() > pricelistlimits::MaxRows)
        abort();
    int previous = 0;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        if (table.rowNumbers[i] <= previous)
            abort();
        previous = table.rowNumbers[i];
        const QStringList& row = table.rows[i];
        if (row.isEmpty() || row.size() > pricelistlimits::MaxColumns)
            abort();
        bool blank = true;
        for (const QString& cell : row) {
            if (cell.size() > pricelistlimits::MaxCellChars)
                abort();
            blank = blank && cell.trimmed().isEmpty();
        }
        if (blank)
            abort();
    }
    if (!table.rows.isEmpty()) {
        const ColumnMap map = ColumnsFromHeader(table.rows.front());
        for (const PriceListRow& row : PriceListRows(table, map)) {
            if (const auto& plu = row.cell(GoodsColumn::Plu))
                (void)PluFromCell(*plu);
            if (const auto& price = row.cell(GoodsColumn::Price))
                (void)PriceFromCell(*price);
        }
    }
    return 0;
}
