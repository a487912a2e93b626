// What the import dialog shows of a price list before the goods change: the file as read
// with the encoding, separator and sheet found or chosen, the columns a header names or
// the user chooses, the first rows, and the texts of the reports.
#include "app/errors.h"
#include "app/langtext.h"
#include "pricelist/importpreview.h"
#include "russianpricelist.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xlsxwriter.h>

using namespace dm;

namespace {

using C = GoodsColumn;

// Builds ColumnMapText of the chosen columns, then adds " header" or " data" by headerRow. The map
// shows each file column as its index plus one: setColumn(C::Plu, 0) reads "PLU=1". With nothing
// mapped and no header the text is " data".
std::string columnsText(const ImportPreview& p) {
    return (ColumnMapText(p.columns()) +
            (p.columns().headerRow ? QStringLiteral(" header") : QStringLiteral(" data")))
        .toStdString();
}

// Writes each preview row as its file row number, a colon and its cells joined by '|', and joins
// the rows with " / ". The cells stand one per goods column in the order PLU, Name, Type, Price,
// Barcode, so an unmapped column gives an empty slot.
std::string previewText(const ImportPreview& p) {
    QStringList rows;
    for (const ImportPreview::PreviewRow& r : p.previewRows())
        rows << QString::number(r.row) + u':' + r.cells.join(u'|');
    return rows.join(QStringLiteral(" / ")).toStdString();
}

class ImportPreviewTest : public ::testing::Test {
protected:
    // Clears the language file so the report texts compared are the built-in English ones and not
    // a translation left loaded by another test.
    void SetUp() override {
        currentLanguageFile().clear();
        ASSERT_TRUE(dir.isValid());
    }
    // Writes the bytes into the temporary directory, which QTemporaryDir removes with the fixture,
    // and returns the path that open() takes.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }
    // The shared Russian price list with its header line, the same file that
    // ARussianListInWindows1251ShowsItsEncodingSeparatorColumnsAndRows checks.
    QString russianList() {
        return write(QStringLiteral("prices.csv"),
                     test::russianPriceList(test::russianGoodsLines()));
    }

    QTemporaryDir dir;
    // gtest builds a new fixture for each test, so every test starts from an ImportPreview that
    // has opened nothing.
    ImportPreview preview;
};

// The Russian list is separated by semicolons and encoded in Windows-1251, and both are found
// without any choice from the user. Its header maps all five goods columns, so the list can be
// imported at once.
TEST_F(ImportPreviewTest, ARussianListInWindows1251ShowsItsEncodingSeparatorColumnsAndRows) {
    preview.open(russianList());
    EXPECT_FALSE(preview.isWorkbook());
    EXPECT_EQ(preview.table().encoding, TextEncoding::Windows1251);
    EXPECT_EQ(preview.table().separator, QChar(u';'));
    EXPECT_EQ(columnsText(preview), "PLU=1,Name=2,Type=3,Price=4,Barcode=5 header");
    EXPECT_TRUE(preview.canImport());
    EXPECT_EQ(preview.fileColumnNames(),
              (QStringList{QStringLiteral("1: Код"), QStringLiteral("2: Наименование"),
                           QStringLiteral("3: Тип"), QStringLiteral("4: Цена"),
                           QStringLiteral("5: Штрихкод")}));
    // Row 1 is the header, so the preview begins at file row 2. Goods without a barcode end in an
    // empty cell.
    EXPECT_EQ(previewText(preview), "2:1|Молоко 3,2%|шт|89,90|4600000000017 / "
                                    "3:2|Хлеб «Бородинский»|шт|45,50| / "
                                    "4:15|Сыр Российский|кг|612,00|");
}

// Each choice reads the file again: a header names the columns again; without one, the
// chosen columns stay where the file still has them.
TEST_F(ImportPreviewTest, ChangingTheEncodingOrSeparatorReadsTheFileAgain) {
    preview.open(russianList());
    // columns is the expected columnsText after the change, and fileColumns is how many columns
    // the file splits into after it.
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* columns;
        int fileColumns;
    };
    // The steps run in order, and each starts from the state the previous step left, so their
    // order is part of the test.
    const Step steps[] = {
        {"commas split the name and the price; the header names nothing",
         [&] { preview.setSeparator(u','); }, " header", 3},
        {"semicolons again", [&] { preview.setSeparator(u';'); },
         "PLU=1,Name=2,Type=3,Price=4,Barcode=5 header", 5},
        {"as UTF-8 the header is no longer Russian",
         [&] { preview.setEncoding(TextEncoding::Utf8); }, " header", 5},
        {"back to Windows-1251, the separator found again",
         [&] { preview.setEncoding(TextEncoding::Windows1251); },
         "PLU=1,Name=2,Type=3,Price=4,Barcode=5 header", 5},
        {"no header: the columns stay", [&] { preview.setHeaderRow(false); },
         "PLU=1,Name=2,Type=3,Price=4,Barcode=5 data", 5},
        {"tabs give one column: the columns beyond it go", [&] { preview.setSeparator(u'\t'); },
         "PLU=1 data", 1},
        {"a header again names the columns",
         [&] {
             preview.setSeparator(u';');
             preview.setHeaderRow(true);
         },
         "PLU=1,Name=2,Type=3,Price=4,Barcode=5 header", 5},
    };
    for (const Step& s : steps) {
        // Names the step in any failure message, because all steps share the same two checks.
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(columnsText(preview), s.columns);
        EXPECT_EQ(preview.fileColumnCount(), s.fileColumns);
    }
    // After the last step the separator and encoding are back to what was found on open.
    EXPECT_EQ(preview.table().separator, QChar(u';'));
    EXPECT_EQ(preview.table().encoding, TextEncoding::Windows1251);
}

TEST_F(ImportPreviewTest, AListWithoutAHeaderWaitsForItsColumns) {
    preview.open(write(QStringLiteral("plain.csv"), "7;Milk;1,20\r\n8;Bread;0,80\r\n"));
    EXPECT_EQ(columnsText(preview), " data");
    EXPECT_FALSE(preview.canImport());
    // No goods column is chosen yet, so each row shows five empty slots and row 1 is still data.
    EXPECT_EQ(previewText(preview), "1:|||| / 2:||||");
    preview.setColumn(C::Plu, 0);
    preview.setColumn(C::Price, 2);
    // Index 3 lies beyond the file's three columns, so the map drops it: the text below has no
    // Name.
    preview.setColumn(C::Name, 3); // the file has no fourth column
    EXPECT_TRUE(preview.canImport());
    EXPECT_EQ(columnsText(preview), "PLU=1,Price=3 data");
    EXPECT_EQ(previewText(preview), "1:7|||1,20| / 2:8|||0,80|");
    // Taken for a header, a first row that names nothing leaves the columns as they are.
    preview.setHeaderRow(true);
    EXPECT_EQ(columnsText(preview), "PLU=1,Price=3 header");
    EXPECT_EQ(previewText(preview), "2:8|||0,80|");
}

TEST_F(ImportPreviewTest, ThePreviewShowsTheFirstTwentyRowsAndTheImportReadsThemAll) {
    QStringList lines{QStringLiteral("PLU;Name")};
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("%1;Goods %1").arg(i);
    preview.open(write(QStringLiteral("long.csv"), lines.join(u'\n').toUtf8()));
    const QList<ImportPreview::PreviewRow> rows = preview.previewRows();
    // PreviewRowCount caps the preview: the rows shown run from file row 2 to row 21, which is 20
    // rows.
    ASSERT_EQ(rows.size(), ImportPreview::PreviewRowCount);
    EXPECT_EQ(rows.first().row, 2);
    EXPECT_EQ(rows.last().row, 21);
    EXPECT_EQ(rows.last().cells.value(1), QStringLiteral("Goods 20"));
    // rows() holds all 30 data lines without the header. Turning the header off makes the header
    // line a data row, so the count is 31.
    EXPECT_EQ(preview.rows().size(), 30);
    EXPECT_EQ(preview.rowCount(), 30);
    preview.setHeaderRow(false);
    EXPECT_EQ(preview.rowCount(), 31);
}

TEST_F(ImportPreviewTest, AWorkbookReadsTheSheetChosen) {
    const QString path = dir.filePath(QStringLiteral("prices.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(book, nullptr);
    // The first sheet holds only a text that names no column, so opening the book maps nothing.
    worksheet_write_string(workbook_add_worksheet(book, "Info"), 0, 0, "Prices of May", nullptr);
    lxw_worksheet* prices = workbook_add_worksheet(book, "Цены");
    worksheet_write_string(prices, 0, 0, "Цена", nullptr);
    worksheet_write_string(prices, 0, 1, "Код", nullptr);
    worksheet_write_number(prices, 1, 0, 45.9, nullptr);
    worksheet_write_number(prices, 1, 1, 12, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    preview.open(path);
    EXPECT_TRUE(preview.isWorkbook());
    EXPECT_EQ(preview.table().sheetNames,
              (QStringList{QStringLiteral("Info"), QStringLiteral("Цены")}));
    EXPECT_EQ(preview.table().sheet, QStringLiteral("Info"));
    EXPECT_EQ(columnsText(preview), " data");

    preview.setSheet(QStringLiteral("Цены"));
    // The header "Цена", "Код" maps Price to the first column and PLU to the second, whatever
    // order they appear in.
    EXPECT_EQ(columnsText(preview), "PLU=2,Price=1 header");
    // The numbers 12 and 45.9 come through as text, written the short way with a point.
    EXPECT_EQ(previewText(preview), "2:12|||45.9|");
    preview.setSeparator(u','); // a workbook has no separator: nothing is read again
    EXPECT_EQ(preview.table().sheet, QStringLiteral("Цены"));

    // A sheet that is not in the book throws, and the table and columns read before are kept.
    EXPECT_THROW(preview.setSheet(QStringLiteral("Missing")), FileError);
    EXPECT_EQ(preview.table().sheet, QStringLiteral("Цены")) << "the table read before stays";
    EXPECT_EQ(columnsText(preview), "PLU=2,Price=1 header");
}

TEST_F(ImportPreviewTest, AFileThatCannotBeReadKeepsTheOneOpenBefore) {
    const QString good = russianList();
    preview.open(good);
    // A failed open leaves the path and the three preview rows of the earlier file in place.
    EXPECT_THROW(preview.open(dir.filePath(QStringLiteral("missing.csv"))), FileError);
    EXPECT_EQ(preview.path(), good);
    EXPECT_EQ(preview.previewRows().size(), 3);
    // The .xlsx name makes the file be read as a workbook, and its bytes are not one, so open
    // throws.
    const QString broken = write(QStringLiteral("broken.xlsx"), "PK not a workbook");
    EXPECT_THROW(preview.open(broken), FileError);
    EXPECT_EQ(preview.path(), good);
}

TEST(ImportReportTexts, SumUpTheImportAndListEveryRefusedRow) {
    currentLanguageFile().clear();
    // badPrice and badType share row 3, so the refused rows count 2 while the list has three
    // entries.
    const RefusedRow badPrice{3, QStringLiteral("12,5x"), QStringLiteral("Incorrect price")};
    const RefusedRow badType{3, QStringLiteral("box"), QStringLiteral("Incorrect type")};
    const RefusedRow noPlu{7, QString(), QStringLiteral("no PLU")};
    // The report is given by position: added, changed and removed counts, the refused rows, a flag
    // and a backup path, as the summaries bear out.
    struct Case {
        const char* what;
        GoodsImportReport report;
        bool skipRefused;
        const char* summary;
    };
    const Case cases[] = {
        {"all rows in", {2, 1, 0, {}, true, {}}, false, "Goods added: 2, changed: 1, removed: 0"},
        {"refused rows hold everything back (a row with two faults counts once)",
         {2, 1, 0, {badPrice, badType, noPlu}, false, {}},
         false,
         "Nothing was written: rows refused: 2"},
        {"refused rows left out",
         {2, 1, 0, {badPrice, badType, noPlu}, true, {}},
         true,
         "Goods added: 2, changed: 1, removed: 0. Rows left out: 2"},
        {"a replace names its copy",
         {1, 0, 4, {}, true, QStringLiteral("/data/Backups/b.sqlite")},
         false,
         "Goods added: 1, changed: 0, removed: 4\nThe goods as they were are kept in "
         "/data/Backups/b.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // skipRefused picks between the summary that holds everything back and the one that names
        // the rows left out.
        const ImportReportText text = ImportResultText(c.report, c.skipRefused);
        EXPECT_EQ(text.summary.toStdString(), c.summary);
        // The refused texts keep one line per RefusedRow, even when two of them share a row.
        EXPECT_EQ(text.refused.size(), c.report.refused.size());
    }
    const ImportReportText check =
        CheckReportText({5, 0, 0, {badPrice, badType, noPlu}, false, {}}, 9);
    EXPECT_EQ(check.summary,
              QStringLiteral("Rows: 9, refused: 2. An import would give: Goods added: 5, changed: "
                             "0, removed: 0"));
    // Each refused line reads "row N: value: reason", and the value part is left out when the
    // value is empty.
    EXPECT_EQ(check.refused, (QStringList{QStringLiteral("row 3: 12,5x: Incorrect price"),
                                          QStringLiteral("row 3: box: Incorrect type"),
                                          QStringLiteral("row 7: no PLU")}));
}

} // namespace
