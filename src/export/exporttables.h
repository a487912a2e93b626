#pragma once

#include "export/goodsdocx.h"
#include "export/totalsxlsx.h"

#include <QStringList>

namespace dm {

class ProductsDataSet;
class TotalsDataSet;

// The column titles of the goods grid and of the totals grid from the current language
// file, for callers without a grid (the command-line tool).
QStringList goodsColumnTitles();
QStringList totalsColumnTitles();

// The visible rows of a dataset (after its filter, in its sort order) as export tables,
// the type as the grids show it (in the current language's word).
GoodsExportTable goodsExportTable(const ProductsDataSet& goods, const QStringList& titles);
TotalsExportTable totalsExportTable(const TotalsDataSet& totals, const QStringList& titles);

// The export buttons: exactly the rows shown, with the grid's titles, written to path
// (all or nothing; FileError with the path). After the totals export the view's current
// row is its last row (filter and sort unchanged); the goods list keeps its current row.
// The goods go in the format of the file's extension (case aside): .csv and .xlsx a price
// list the import reads back, any other the DOCX document.
enum class GoodsExportFormat { Docx, Csv, Xlsx };
GoodsExportFormat goodsExportFormat(const QString& path);
void exportGoodsView(const ProductsDataSet& goods, const QStringList& titles, const QString& path);
void exportTotalsView(TotalsDataSet& totals, const QStringList& titles, const QString& path);

} // namespace dm
