#include "export/goodspricelist.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/datasets.h"
#include "editors/goodschecks.h"
#include "export/documentexport.h"
#include "export/exporttables.h"
#include "export/xlsxworkbook.h"

#include <array>
#include <optional>

namespace dm {

namespace {

// One goods item in the list's columns: PLU, name, type word, price, barcode.
struct PriceListLine {
    qint64 plu = 0;
    QString name;
    QString type;
    std::optional<qint64> hundredths; // nullopt: the stored price cannot be read
    QString storedPrice;
    QString barcode;
};

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

PriceListLine lineOf(const ProductsDataSet& goods, int row, const TypeWords& words) {
    using C = ProductsDataSet::Column;
    PriceListLine line;
    line.plu = goods.value(row, C::PLU).toLongLong();
    line.name = textOf(goods.value(row, C::RVTName));
    line.type = words.shown(textOf(goods.value(row, C::Type)));
    line.storedPrice = textOf(goods.value(row, C::Price));
    // Prices are stored in the form of the locale they were typed under.
    line.hundredths = PriceHundredths(line.storedPrice);
    line.barcode = textOf(goods.value(row, C::Barcode));
    return line;
}

// A field as RFC 4180 writes it: in quotes, with its quotes doubled, where it holds the
// separator, a quote or a line break.
QString csvField(const QString& text, QChar separator) {
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

void WriteGoodsCsv(const ProductsDataSet& goods, const QString& path, const QLocale& locale) {
    constexpr QChar separator = u';';
    const auto record = [&](const QStringList& fields) {
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field, separator);
        return quoted.join(separator) + QStringLiteral("\r\n");
    };
    QString text = record(goodsColumnTitles());
    const TypeWords& words = currentTypeWords();
    for (int row = 0; row < goods.recordCount(); ++row) {
        const PriceListLine line = lineOf(goods, row, words);
        text += record(
            {QString::number(line.plu), line.name, line.type,
             line.hundredths ? PriceTextFromHundredths(*line.hundredths, locale) : line.storedPrice,
             line.barcode});
    }
    saveDocument(path, QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8());
}

void WriteGoodsXlsx(const ProductsDataSet& goods, const QString& path) {
    // A list cut short would lose goods on the way back.
    constexpr int sheetRows = 1048576 - 1; // below the title row
    if (goods.recordCount() > sheetRows)
        throw FileError(LangText(u"Text", u"TooManyRows", u"Too many rows for one sheet") +
                        QStringLiteral(": ") + QString::number(goods.recordCount()));
    // Column widths in characters: PLU, name, type, price, barcode.
    static constexpr std::array<double, 5> widths{10, 34, 10, 10, 16};
    const QByteArray bytes = BuildXlsxBytes([&](const QString& file, const QString& tmpdir) {
        XlsxWorkbook book(file, tmpdir);
        lxw_worksheet* sheet = book.addSheet();
        for (lxw_col_t c = 0; c < widths.size(); ++c)
            book.check(worksheet_set_column(sheet, c, c, widths[c], nullptr));
        lxw_format* bold = workbook_add_format(book.get());
        format_set_bold(bold);
        lxw_format* money = workbook_add_format(book.get());
        format_set_num_format(money, "0.00");

        XlsxSheetWriter w(book, sheet);
        const QStringList titles = goodsColumnTitles();
        for (lxw_col_t c = 0; c < lxw_col_t(titles.size()); ++c)
            w.text(0, c, titles[c], bold);
        const TypeWords& words = currentTypeWords();
        for (int row = 0; row < goods.recordCount(); ++row) {
            const PriceListLine line = lineOf(goods, row, words);
            const lxw_row_t r = lxw_row_t(row) + 1;
            w.number(r, 0, double(line.plu));
            w.text(r, 1, line.name);
            w.text(r, 2, line.type);
            if (line.hundredths)
                w.number(r, 3, double(*line.hundredths) / 100.0, money);
            else
                w.text(r, 3, line.storedPrice);
            w.text(r, 4, line.barcode); // as text: a number would lose leading zeros
        }
        book.close();
    });
    saveDocument(path, bytes);
}

} // namespace dm
