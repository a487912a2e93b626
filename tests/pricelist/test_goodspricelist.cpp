// The goods written as a price list, CSV and XLSX, and read back by the import to the
// same goods.
#include "../db/dbfixture.h"
#include "../lang/qstringprint.h"
#include "app/langtext.h"
#include "db/sqlitefile.h"
#include "editors/goodschecks.h"
#include "export/goodspricelist.h"
#include "officereader.h"
#include "pricelist/goodsimport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

using namespace dm;

namespace {

class GoodsPriceList : public test::DbFixture {
protected:
    void SetUp() override {
        // The default locale and language are reset before the base SetUp runs, so the database
        // fixture and every test start in the C locale with no language file open.
        QLocale::setDefault(QLocale::c());
        currentLanguageFile().clear();
        DbFixture::SetUp();
        // Names that need quotes, Cyrillic, a barcode with a leading zero, a price with
        // thousands, both kinds.
        exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) VALUES "
                            "(12, 'Milk; 3%', 'weight', '1.20', '0460000000017'), "
                            "(7, ?, 'count', '1234.50', NULL), "
                            "(99999999, 'Say \"cheese\"', 'count', '0.05', '12345678')"),
             {QString::fromUtf8("Хлеб «Бородинский»")});
        // The writers read db.products(), not the table, so the data set is refreshed to take in
        // the three rows just inserted by plain SQL.
        db.products().refresh();
    }
    // The default locale and the current language file are process-wide, and the round trip
    // changes both, so they are put back here or later tests would inherit Russian numbers and
    // words.
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        currentLanguageFile().clear();
    }

    // Each product of the given database as one text row ordered by PLU, so two databases compare
    // as lists; the round trip splits these rows on '|' and rewrites the type and price cells.
    QStringList goods(Database& of) {
        return test::rowsAsText(of.connection(), {"SELECT PLU, RVTName, \"Type\", Price, "
                                                  "Barcode FROM Products ORDER BY PLU"});
    }
};

} // namespace

TEST_F(GoodsPriceList, CsvIsUtf8WithSemicolonsAndTheLocalesDecimalSeparator) {
    const QString file = dir.filePath(QStringLiteral("goods.csv"));
    // Expected: a UTF-8 mark, a header, CRLF line ends, fields with a semicolon or a quote put in
    // quotes with inner quotes doubled, the Russian comma as decimal point, and an empty last
    // field for the NULL barcode of PLU 7.
    WriteGoodsCsv(db.products(), file, QLocale(QLocale::Russian, QLocale::Russia));
    const QByteArray bytes = test::readFile(file);
    // These are the three bytes of the UTF-8 byte order mark, which mid(3) then skips.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QString::fromUtf8("PLU;Name;Type;Price;Barcode\r\n"
                                "12;\"Milk; 3%\";weight;1,20;0460000000017\r\n"
                                "7;Хлеб «Бородинский»;count;1234,50;\r\n"
                                "99999999;\"Say \"\"cheese\"\"\";count;0,05;12345678\r\n"));

    // The rows the list shows, in its order.
    db.products().setSortField(QStringLiteral("Price"));
    // Sorted by price with PLU 7 filtered out, the rows come out as 0.05 then 1.20, which shows
    // that the writer follows the data set's view and not the table's order.
    db.products().setFilter(
        [](const QVariantList& record) { return record[ProductsDataSet::PLU].toLongLong() != 7; });
    WriteGoodsCsv(db.products(), file, QLocale::c());
    // mid(1) drops the header line, and the trailing CRLF leaves an empty string as the last
    // element.
    EXPECT_EQ(
        QString::fromUtf8(test::readFile(file)).split(QStringLiteral("\r\n")).mid(1),
        (QStringList{QStringLiteral("99999999;\"Say \"\"cheese\"\"\";count;0.05;12345678"),
                     QStringLiteral("12;\"Milk; 3%\";weight;1.20;0460000000017"), QString()}));
}

TEST_F(GoodsPriceList, XlsxHasNumbersForPluAndPriceAndTextForBarcodes) {
    const QString file = dir.filePath(QStringLiteral("goods.xlsx"));
    WriteGoodsXlsx(db.products(), file);
    const test::ZipContents zip = test::readZip(test::readFile(file));
    ASSERT_TRUE(zip.error.isEmpty()) << zip.error.toStdString();
    const test::XlsxSheet sheet =
        test::readXlsxSheet(zip.entries.value(QStringLiteral("xl/worksheets/sheet1.xml")),
                            zip.entries.value(QStringLiteral("xl/sharedStrings.xml")));
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    struct Cell {
        const char* ref;
        const char* type;
        const char* value;
    };
    // Type "n" is a number cell and "s" a shared string. The barcode 0460000000017 stays text, so
    // its leading zero is kept, and the price 1234.50 is stored as the number 1234.5.
    const Cell cells[] = {
        {"A1", "s", "PLU"},  {"B1", "s", "Name"},     {"E1", "s", "Barcode"},
        {"A2", "n", "12"},   {"B2", "s", "Milk; 3%"}, {"E2", "s", "0460000000017"},
        {"A3", "n", "7"},    {"C3", "s", "count"},    {"D3", "n", "1234.5"},
        {"D4", "n", "0.05"}, {"A4", "n", "99999999"},
    };
    for (const Cell& c : cells) {
        const QString ref = QString::fromLatin1(c.ref);
        SCOPED_TRACE(c.ref);
        ASSERT_TRUE(sheet.cells.contains(ref));
        EXPECT_EQ(sheet.cells[ref].type, QString::fromLatin1(c.type));
        EXPECT_EQ(sheet.cells[ref].value, QString::fromLatin1(c.value));
    }
    // PLU 7 has a NULL barcode, so no cell is written at E3.
    EXPECT_FALSE(sheet.cells.contains(QStringLiteral("E3"))); // no barcode
    // The header plus three goods gives four rows.
    EXPECT_EQ(sheet.lastRow, 4);
    // The title row is bold, the prices show two decimals.
    const QByteArray styles = zip.entries.value(QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("<b/>"));
    EXPECT_TRUE(styles.contains("formatCode=\"0.00\""));
}

// A write that cannot be made leaves no file, and no part of one, behind.
TEST_F(GoodsPriceList, FailedWriteLeavesNoFile) {
    // The folder "missing" is never created, so neither writer can open its file there.
    const QString folder = dir.filePath(QStringLiteral("missing"));
    for (const QString& name : {QStringLiteral("goods.csv"), QStringLiteral("goods.xlsx")}) {
        const QString file = QDir(folder).filePath(name);
        try {
            if (name.endsWith(QStringLiteral(".csv")))
                WriteGoodsCsv(db.products(), file);
            else
                WriteGoodsXlsx(db.products(), file);
            // This is reached only when the writer returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(file))) << e.what();
        }
    }
    // After both failures the folder is still absent and the temporary directory holds only the
    // database file, with no partial or temporary files left.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("Base.sqlite")});
}

// Exported, read back and imported into an empty copy of the database: the same goods, in
// either language and number format.
TEST_F(GoodsPriceList, RoundTripGivesTheSameGoods) {
    struct Case {
        const char* language;
        const char* locale;
        const char* file;
    };
    const Case cases[] = {{"ENG", "C", "goods.csv"},
                          {"ENG", "C", "goods.xlsx"},
                          {"RUS", "ru_RU", "goods.csv"},
                          {"RUS", "ru_RU", "goods.xlsx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ' ' + c.file);
        // The language file decides the header words and the type words; the locale set next
        // decides the decimal separator the writers use.
        currentLanguageFile().open(test::stagedProgramFolder() + QStringLiteral("/Languages/") +
                                   QString::fromLatin1(c.language));
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        if (file.endsWith(QStringLiteral(".csv")))
            WriteGoodsCsv(db.products(), file);
        else
            WriteGoodsXlsx(db.products(), file);

        const QString copyPath = dir.filePath(QStringLiteral("Copy.sqlite"));
        // A fresh empty database for each case; it is closed and deleted at the end of the loop so
        // the next case starts empty again.
        createTemplateDatabase(copyPath);
        Database copy;
        copy.open(copyPath);
        const SheetTable table = ReadPriceListTable(file);
        // Row 0 is the header, and its words, written in this case's language, are what map the
        // columns.
        const ColumnMap map = ColumnsFromHeader(table.rows.value(0));
        GoodsImportOptions options;
        options.mode = GoodsImportMode::Replace;
        const GoodsImportReport r = ImportGoods(copy, PriceListRows(table, map), map, options);
        EXPECT_TRUE(r.refused.isEmpty()) << RefusedRowText(r.refused.value(0)).toStdString();
        EXPECT_EQ(r.added, 3);
        // The type as this language's word, the price in this locale's stored form.
        QStringList expected = goods(db);
        for (QString& row : expected) {
            QStringList cells = row.split(u'|');
            cells[2] = currentTypeWords().shown(cells[2]);
            cells[3] = CurrencyText(PriceHundredths(cells[3], QLocale::c()).value_or(-1) / 100.0);
            row = cells.join(u'|');
        }
        EXPECT_EQ(goods(copy), expected);
        // The copy is closed before its file is removed, so the deletion is not blocked by an open
        // connection.
        copy.close();
        QFile::remove(copyPath);
    }
}
