#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace dm {

class ProductsDataSet;

// The goods the list shows (its order and filter) as a price list that the import reads
// back to the same goods: a header row of the current language's column titles (PLU,
// name, type, price, barcode), then one row per goods item.
// CSV: UTF-8 with a byte-order mark, ';' between fields, quotes where RFC 4180 needs them,
// prices with the locale's decimal separator. Throws FileError; a failed write leaves no
// file behind (and an earlier file at path as it was).
void WriteGoodsCsv(const ProductsDataSet& goods, const QString& path,
                   const QLocale& locale = QLocale());
// XLSX (libxlsxwriter): PLU and price as numbers, barcode as text (kept exactly), the
// header row bold. Throws FileError as above.
void WriteGoodsXlsx(const ProductsDataSet& goods, const QString& path);

} // namespace dm
