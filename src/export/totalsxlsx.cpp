#include "export/totalsxlsx.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "export/localedatetime.h"
#include "export/xlsxworkbook.h"

#include <xlsxwriter.h>

namespace dm {

namespace {

std::optional<double> asNumber(std::optional<qint64> v) {
    return v ? std::optional<double>(double(*v)) : std::nullopt;
}

void writeWorkbook(const TotalsExportTable& table, const QString& path, const QString& tmpdir) {
    XlsxWorkbook book(path, tmpdir);
    lxw_worksheet* sheet = book.addSheet();

    for (lxw_col_t c = 0; c < kTotalsColumnWidths.size(); ++c)
        book.check(worksheet_set_column(sheet, c, c, kTotalsColumnWidths[c], nullptr));

    // On paper: across the page, the ten columns fitted to its width (as many pages down
    // as the rows need), and the title row at the top of every page.
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    book.check(worksheet_repeat_rows(sheet, 0, 0));

    lxw_format* titleFont = workbook_add_format(book.get());
    format_set_font_name(titleFont, kTotalsTitleFontName);
    format_set_font_size(titleFont, kTotalsTitleFontSize);

    XlsxSheetWriter w(book, sheet);
    for (lxw_col_t c = 0; c < kTotalsColumnWidths.size(); ++c)
        w.text(0, c, table.titles.value(c), c == 0 ? titleFont : nullptr);

    const QLocale locale;
    lxw_row_t r = 1;
    for (const TotalsExportRow& row : table.rows) {
        w.text(r, 0, row.scales);
        w.text(r, 1, row.plu ? QString::number(*row.plu) : QString());
        w.text(r, 2, row.name);
        w.text(r, 3, row.type);
        w.number(r, 4, row.dayWeight);
        w.number(r, 5, asNumber(row.dayNum));
        w.number(r, 6, row.monthWeight);
        w.number(r, 7, asNumber(row.monthNum));
        w.text(r, 8, dayMonthYearTimeText(row.last, locale));
        w.text(r, 9, dayMonthYearTimeText(row.read, locale));
        ++r;
    }
    book.close();
}

} // namespace

QByteArray buildTotalsXlsx(const TotalsExportTable& table) {
    // Cutting the export short would hand the user a sheet that silently lacks rows.
    if (qsizetype(table.rows.size()) > kTotalsMaxRows)
        throw FileError(LangText(u"Text", u"TooManyRows", u"Too many rows for one sheet") +
                        QStringLiteral(": ") + QString::number(table.rows.size()));

    return BuildXlsxBytes(
        [&](const QString& path, const QString& tmpdir) { writeWorkbook(table, path, tmpdir); });
}

} // namespace dm
