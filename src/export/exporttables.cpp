/*
 * Turns the visible rows of the goods and totals datasets into export tables and sends each export
 * to its writer. Goods go by the file's extension either to the price-list writers, which read the
 * dataset themselves, or to the DOCX builder; totals always go to the XLSX builder. Small helpers
 * convert cell values so that a null or unreadable value stays apart from zero or empty text.
 */
#include "export/exporttables.h"

#include "app/langtext.h"
#include "db/datasets.h"
#include "export/documentexport.h"
#include "export/goodspricelist.h"

#include <QFileInfo>

namespace dm {

namespace {

QString textOf(const QVariant& v) {
    // A null value gives empty text rather than whatever toString would make of it.
    return v.isNull() ? QString() : v.toString();
}

std::optional<qint64> integerOf(const QVariant& v) {
    // ok stays false for a null value, so both null and unreadable text such as "abc" give
    // nullopt; only a readable value such as "12" gives a number.
    bool ok = false;
    const qint64 x = v.isNull() ? 0 : v.toLongLong(&ok);
    return ok ? std::optional<qint64>(x) : std::nullopt;
}

std::optional<double> numberOf(const QVariant& v) {
    bool ok = false;
    // Works like integerOf for doubles: a null value or unreadable text gives nullopt.
    const double x = v.isNull() ? 0 : v.toDouble(&ok);
    return ok ? std::optional<double>(x) : std::nullopt;
}

QDateTime dateTimeOf(const QVariant& v) {
    // A null value gives an invalid QDateTime.
    return v.isNull() ? QDateTime() : v.toDateTime();
}

} // namespace

QStringList goodsColumnTitles() {
    // The order matches the cells of a goods export row: PLU, name, type, price and barcode; the
    // last argument is the text used when the language file has none.
    return {LangText(u"Products", u"PLU", u"PLU"), LangText(u"Products", u"Name", u"Name"),
            LangText(u"Products", u"Type", u"Type"), LangText(u"Products", u"Price", u"Price"),
            LangText(u"Products", u"Barcode", u"Barcode")};
}

QStringList totalsColumnTitles() {
    // Ten titles in the order of the totals fields and of the cells of TotalsExportRow.
    return {LangText(u"Totals", u"Scales", u"Scales"),
            LangText(u"Totals", u"PLU", u"PLU"),
            LangText(u"Totals", u"Name", u"Name"),
            LangText(u"Totals", u"Type", u"Type"),
            LangText(u"Totals", u"DayWeight", u"Day qty."),
            LangText(u"Totals", u"DayNum", u"Day transactions"),
            LangText(u"Totals", u"MonthWeight", u"Month qty."),
            LangText(u"Totals", u"MonthNum", u"Month transactions"),
            LangText(u"Totals", u"Last", u"Last transaction"),
            LangText(u"Totals", u"Read", u"Read at")};
}

GoodsExportTable goodsExportTable(const ProductsDataSet& goods, const QStringList& titles) {
    GoodsExportTable table{titles, {}};
    const TypeWords& words = currentTypeWords(); // the type as the grid shows it
    const int n = goods.recordCount();
    // The record count is not negative, so the size_t cast is exact, and reserving up front saves
    // growing the vector per row.
    table.rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        using C = ProductsDataSet::Column;
        // The price keeps its stored text, and the type is turned into the word the grid shows.
        table.rows.push_back({integerOf(goods.value(r, C::PLU)), textOf(goods.value(r, C::RVTName)),
                              words.shown(textOf(goods.value(r, C::Type))),
                              textOf(goods.value(r, C::Price)),
                              textOf(goods.value(r, C::Barcode))});
    }
    return table;
}

TotalsExportTable totalsExportTable(const TotalsDataSet& totals, const QStringList& titles) {
    TotalsExportTable table{titles, {}};
    const TypeWords& words = currentTypeWords();
    const int n = totals.recordCount();
    table.rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        using C = TotalsDataSet::Column;
        // The braced values fill TotalsExportRow in member order, so they must follow the
        // dataset's column order: weights as numbers, counts as integers, Last and Read as
        // date-times.
        table.rows.push_back(
            {textOf(totals.value(r, C::Scales)), integerOf(totals.value(r, C::PLU)),
             textOf(totals.value(r, C::Name)), words.shown(textOf(totals.value(r, C::Type))),
             numberOf(totals.value(r, C::DayWeight)), integerOf(totals.value(r, C::DayNum)),
             numberOf(totals.value(r, C::MonthWeight)), integerOf(totals.value(r, C::MonthNum)),
             dateTimeOf(totals.value(r, C::Last)), dateTimeOf(totals.value(r, C::Read))});
    }
    return table;
}

GoodsExportFormat goodsExportFormat(const QString& path) {
    // The suffix is lowercased, so "LIST.CSV" gives CSV; no extension, ".docx" or any other gives
    // Docx.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv")
        return GoodsExportFormat::Csv;
    if (suffix == u"xlsx")
        return GoodsExportFormat::Xlsx;
    return GoodsExportFormat::Docx;
}

void exportGoodsView(const ProductsDataSet& goods, const QStringList& titles, const QString& path) {
    // The CSV and XLSX writers take their header from goodsColumnTitles, so the titles passed in
    // reach only the DOCX document.
    switch (goodsExportFormat(path)) {
    case GoodsExportFormat::Csv:
        WriteGoodsCsv(goods, path);
        return;
    case GoodsExportFormat::Xlsx:
        WriteGoodsXlsx(goods, path);
        return;
    case GoodsExportFormat::Docx:
        break;
    }
    // The whole document is built before saveDocument runs, so a failed build writes nothing.
    saveDocument(path, buildGoodsDocx(goodsExportTable(goods, titles)));
}

void exportTotalsView(TotalsDataSet& totals, const QStringList& titles, const QString& path) {
    // When building or saving throws, the current row is never moved, since it is set only
    // afterwards.
    saveDocument(path, buildTotalsXlsx(totalsExportTable(totals, titles)));
    // The export walks the view to its end and leaves it there.
    if (totals.recordCount() > 0)
        totals.setCurrentRow(totals.recordCount() - 1);
}

} // namespace dm
