// XLSX price lists: a workbook that libxlsxwriter writes, parts written by hand for what
// it does not write, and packages that are damaged, not there, or unpack beyond the limit.
#include "app/errors.h"
#include "export/ziparchive.h"
#include "pricelist/pricelisttable.h"
#include "pricelist/tablelimits.h"

#include "testsupport.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <xlsxwriter.h>

using namespace dm;

namespace {

// Pairs each kept row with rowNumbers at the same index, which is the sheet's 1-based row number.
// It joins the cells with '|' and the rows with " / ", so rows with no values are seen as gaps in
// the numbers.
std::string shown(const SheetTable& table) {
    QStringList rows;
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        rows.append(QString::number(table.rowNumbers.value(i)) + u':' + table.rows[i].join(u'|'));
    return rows.join(QStringLiteral(" / ")).toStdString();
}

// The name ReadXlsxBytes puts into its messages. Nothing at this path is read, and every refusal
// text from those calls starts with it.
const QString kName = QStringLiteral("/tmp/prices.xlsx");

// Runs read and returns the text of the FileError it throws, or an empty string if it throws none.
// Any other exception is not caught.
template <typename F> std::string refusal(F&& read) {
    try {
        read();
    } catch (const FileError& e) {
        return e.text().toStdString();
    }
    return std::string();
}

// A workbook of two sheets as an office program writes it: the price list is the second.
void writeWorkbook(const QString& path) {
    // Uses ASSERT in a void function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop a test
    // when writing fails.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet* info = workbook_add_worksheet(book, "Info");
    worksheet_write_string(info, 0, 0, "not this one", nullptr);
    lxw_worksheet* prices = workbook_add_worksheet(book, "Цены");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const char* header[] = {"PLU", "Наименование", "Тип", "Цена", "Штрихкод"};
    for (lxw_col_t col = 0; col < 5; ++col)
        worksheet_write_string(prices, 0, col, header[col], bold);
    worksheet_write_number(prices, 1, 0, 1, nullptr);
    worksheet_write_string(prices, 1, 1, "Молоко", nullptr);
    worksheet_write_string(prices, 1, 2, "шт", nullptr);
    worksheet_write_number(prices, 1, 3, 45.9, nullptr);
    worksheet_write_string(prices, 1, 4, "4600000000001", nullptr);
    worksheet_write_number(prices, 2, 0, 123.0, nullptr);
    lxw_rich_string_tuple plain = {nullptr, const_cast<char*>("Сыр ")};
    lxw_rich_string_tuple strong = {bold, const_cast<char*>("Гауда")};
    lxw_rich_string_tuple* runs[] = {&plain, &strong, nullptr};
    // A rich string of two runs, one of them bold; the reader joins the runs into "Сыр Гауда".
    worksheet_write_rich_string(prices, 2, 1, runs, nullptr);
    worksheet_write_string(prices, 2, 2, "кг", nullptr);
    worksheet_write_number(prices, 2, 3, 1234.5, nullptr);
    // Booleans come back as 1 and 0, as kPriceRows shows for rows 3 and 5.
    worksheet_write_boolean(prices, 2, 4, 1, nullptr);
    // A formatted blank cell: row index 3 (sheet row 4) has no value, so kPriceRows skips from 3
    // to 5.
    worksheet_write_blank(prices, 3, 1, bold); // formatted, but empty: no row
    worksheet_write_number(prices, 4, 0, 7, nullptr);
    worksheet_write_number(prices, 4, 3, 0.1, nullptr);
    worksheet_write_boolean(prices, 4, 4, 0, nullptr);
    // A formula string cell is read by its stored result "ab", not by the formula.
    worksheet_write_formula_str(prices, 5, 0, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_number(prices, 5, 1, 1e20, nullptr);
    worksheet_write_number(prices, 5, 2, -2.5, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// libxlsxwriter counts rows from 0 and the reader counts from 1, so index 2 shows as row 3. 1e20
// shows as "1e+20", and row 5 has its Name and Type empty between PLU and Price.
const std::string kPriceRows =
    "1:PLU|Наименование|Тип|Цена|Штрихкод / 2:1|Молоко|шт|45.9|4600000000001"
    " / 3:123|Сыр Гауда|кг|1234.5|1 / 5:7|||0.1|0 / 6:ab|1e+20|-2.5";

// The parts of a one-sheet workbook around the given sheetData content.
QMap<QString, QByteArray> handParts(const QByteArray& rows, const QByteArray& sharedStrings = {}) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray docRels =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QMap<QString, QByteArray> parts;
    // The package root points to xl/workbook.xml, where the reader starts.
    parts[QStringLiteral("_rels/.rels")] =
        "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + docRels +
        "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    parts[QStringLiteral("xl/workbook.xml")] =
        "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + docRels +
        "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    QByteArray workbookRels = "<Relationships xmlns=\"" + rels +
                              "\"><Relationship Id=\"rId1\" Type=\"" + docRels +
                              "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // The shared strings part is added only when strings are given. Its target is absolute while
    // the sheet's is relative, so the reader must resolve both forms.
    if (!sharedStrings.isEmpty()) {
        workbookRels += "<Relationship Id=\"rId2\" Type=\"" + docRels +
                        "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
        parts[QStringLiteral("xl/sharedStrings.xml")] =
            "<sst xmlns=\"" + main + "\">" + sharedStrings + "</sst>";
    }
    parts[QStringLiteral("xl/_rels/workbook.xml.rels")] = workbookRels + "</Relationships>";
    // sheet1.xml is the only sheet, and its sheetData is the caller's rows verbatim.
    parts[QStringLiteral("xl/worksheets/sheet1.xml")] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main + "\"><sheetData>" +
        rows + "</sheetData></worksheet>";
    return parts;
}

// Adds the parts in QMap key order, and finish() returns the whole archive as bytes.
QByteArray zipOf(const QMap<QString, QByteArray>& parts) {
    ZipWriter zip;
    for (auto p = parts.cbegin(); p != parts.cend(); ++p)
        zip.add(p.key(), p.value());
    return zip.finish();
}

SheetTable readHand(const QByteArray& rows, const QByteArray& sharedStrings = {},
                    const TableLimits& limits = {}) {
    // An empty sheet name reads the first sheet, the only one here, under the given limits.
    return ReadXlsxBytes(zipOf(handParts(rows, sharedStrings)), QString(), kName, limits);
}

class XlsxFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(writeWorkbook(path));
    }
    QTemporaryDir dir;
    // Uses dir, which is declared above it and so is built first; swapping the two members would
    // take the path from a directory not yet made.
    QString path = dir.filePath(QStringLiteral("prices.xlsx"));
};

TEST_F(XlsxFiles, ASheetChosenByName) {
    // Names match whatever their case: "ЦЕНЫ" finds the sheet, and table.sheet gives back the
    // stored "Цены".
    for (const QString& name : {QStringLiteral("Цены"), QStringLiteral("ЦЕНЫ")}) {
        const SheetTable table = ReadXlsxTable(path, name);
        EXPECT_EQ(shown(table), kPriceRows);
        EXPECT_EQ(table.sheet, QStringLiteral("Цены"));
        EXPECT_EQ(table.sheetNames, QStringList({QStringLiteral("Info"), QStringLiteral("Цены")}));
    }
    // The first sheet when none is named; by the extension, whatever its case.
    QFile::rename(path, path + QStringLiteral(".XLSX"));
    // ReadPriceListTable picks the XLSX reader from the ".XLSX" extension, and with no sheet named
    // it reads the first sheet, "Info".
    const SheetTable first = ReadPriceListTable(path + QStringLiteral(".XLSX"));
    EXPECT_EQ(shown(first), "1:not this one");
    EXPECT_EQ(first.sheet, QStringLiteral("Info"));
}

TEST_F(XlsxFiles, DamagedOrAbsentIsRefusedNamingTheFile) {
    const QByteArray whole = test::readFile(path);
    const std::string notWorkbook =
        kName.toStdString() + " is not an Excel workbook (.xlsx) or it is damaged: ";
    // The inputs are cut short by 10 bytes, cut in half, CSV text and empty. Only the message
    // prefix is compared, because the detail after the colon differs by case.
    for (const QByteArray& bytes : {whole.left(whole.size() - 10), whole.left(whole.size() / 2),
                                    QByteArray("PLU;Name\n1;a\n"), QByteArray()}) {
        EXPECT_EQ(
            refusal([&] { ReadXlsxBytes(bytes, QString(), kName); }).substr(0, notWorkbook.size()),
            notWorkbook);
    }
    // A missing sheet is named with the file's real path and a list of the sheets there are.
    EXPECT_EQ(refusal([&] { ReadXlsxTable(path, QStringLiteral("Prices")); }),
              path.toStdString() + ": there is no sheet \"Prices\" (the sheets: Info, Цены)");
}

TEST(XlsxCells, InlineStringsRichTextAndCellsWithoutReferences) {
    const SheetTable table = readHand(
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Hello</t></is></c>"
        "<c r=\"C2\" t=\"inlineStr\"><is><r><t>Mo</t></r><r><rPr><b/></rPr>"
        "<t xml:space=\"preserve\">loko </t></r><rPh sb=\"0\" "
        "eb=\"1\"><t>ignored</t></rPh></is></c>"
        "</row>"
        // Neither row nor cells give their place: the next ones.
        "<row><c t=\"inlineStr\"><is><t>two_x000D_lines</t></is></c><c t=\"str\"><f>A1</f>"
        "<v>text</v></c><c t=\"e\"><v>#N/A</v></c><c t=\"s\"><v>1</v></c><c t=\"b\"><v>1</v></c>"
        "</row>"
        "<row r=\"9\" spans=\"1:3\"><c r=\"A9\" s=\"3\"/><c r=\"B9\" "
        "t=\"inlineStr\"><is/></c></row>"
        "<row r=\"10\"><c r=\"b10\"><v>5</v></c><c><v>6</v></c></row>",
        "<si><t>first</t></si><si><r><t>sec</t></r><r><t>ond</t></r></si>");
    // Row 2 gives Hello, an empty B, and "Moloko " with its runs joined, its space kept and the
    // phonetic text dropped. A row with no r follows as 3. There _x000D_ turns into \r, the
    // formula gives its cached text, the #N/A error gives an empty cell, shared string 1 joins
    // into "second" and the boolean gives 1. Row 9 has no values and is dropped. In row 10 the
    // lowercase "b10" is column B and the next cell without a reference goes to C.
    EXPECT_EQ(shown(table), "2:Hello||Moloko  / 3:two\rlines|text||second|1 / 10:|5|6");
}

TEST(XlsxCells, NumbersAsTheShortestTextThatGivesThemBack) {
    // A plain decimal such as "45.90" is kept as written. Exponent forms become the shortest text
    // of the double: 1E-3 turns into "0.001" but 2.5E-7 into "2.5e-07". Twenty digits lose
    // precision past a double, and text that is no number stays as it is.
    const char* cases[][2] = {
        {"123.0", "123"},
        {"1.23E2", "123"},
        {"-0", "0"},
        {"-12", "-12"},
        {"45.90", "45.90"}, // a plain decimal stays as the file has it
        {"0.30000000000000004", "0.30000000000000004"},
        {"3.0000000000000004E-1", "0.30000000000000004"},
        {"1E-3", "0.001"},
        {"2.5E-7", "2.5e-07"},
        {"12345678901234567890", "12345678901234567000"},
        {"1E+20", "1e+20"},
        {"not a number", "not a number"},
    };
    QByteArray rows;
    for (const auto& c : cases)
        rows += QByteArray("<row><c><v>") + c[0] + "</v></c></row>";
    const SheetTable table = readHand(rows);
    // Each row holds one cell, so there is one row per case in the same order.
    ASSERT_EQ(table.rows.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(table.rows[qsizetype(i)].join(u'|'), QString::fromUtf8(cases[i][1]))
            << cases[i][0];
}

TEST(XlsxCells, ElementsWithANamespacePrefix) {
    // Empty rows; the sheet part is then replaced by one that uses the prefix x:, so elements must
    // be matched by namespace and not by prefix.
    QMap<QString, QByteArray> parts = handParts({});
    parts[QStringLiteral("xl/worksheets/sheet1.xml")] =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:sheetData><x:row><x:c t=\"inlineStr\"><x:is><x:t>p</x:t></x:is></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    EXPECT_EQ(shown(ReadXlsxBytes(zipOf(parts), QString(), kName)), "1:p");
}

TEST(XlsxRefusals, DamagedPartsAreNamed) {
    const std::string sheet = kName.toStdString() + ": the workbook part xl/worksheets/sheet1.xml";
    // There is one shared string, index 0, so index 5 is refused and the cell is named.
    EXPECT_EQ(refusal([] {
                  readHand("<row><c r=\"B1\" t=\"s\"><v>5</v></c></row>", "<si><t>a</t></si>");
              }),
              sheet + " is damaged: cell B1 refers to shared string 5, which is not there");
    EXPECT_EQ(refusal([] { readHand("<row><c r=\"1B\"><v>5</v></c></row>"); }),
              sheet + " is damaged: cell reference \"1B\" cannot be read");
    EXPECT_EQ(refusal([] { readHand("<row r=\"x\"><c><v>5</v></c></row>"); }),
              sheet + " is damaged: row number \"x\" cannot be read");
    // The row lacks its closing </c>, so the XML cannot be parsed. Only the prefix is compared,
    // because the parser's detail follows it.
    EXPECT_EQ(refusal([] { readHand("<row><c><v>5</v></row>"); }).substr(0, sheet.size() + 12),
              sheet + " is damaged:");

    QMap<QString, QByteArray> parts = handParts("<row><c><v>1</v></c></row>");
    parts.remove(QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(refusal([&] { ReadXlsxBytes(zipOf(parts), QString(), kName); }),
              sheet + " is missing");
    // The workbook is checked for sheets before any sheet part is looked for, so this message wins
    // even though the sheet part is still gone.
    parts[QStringLiteral("xl/workbook.xml")] = "<workbook><sheets/></workbook>";
    EXPECT_EQ(refusal([&] { ReadXlsxBytes(zipOf(parts), QString(), kName); }),
              kName.toStdString() + ": the workbook has no sheets");
}

// Tiny limits so each case passes just one of them: 2 rows, 3 columns, 5 characters in a cell, 5
// cells.
TEST(XlsxRefusals, ALimitPassedIsNamed) {
    TableLimits limits;
    limits.rows = 2;
    limits.columns = 3;
    limits.cellChars = 5;
    limits.cells = 5;
    const std::string at = kName.toStdString() + ", sheet \"Sheet1\", cell ";
    struct Case {
        QByteArray rows;
        std::string expected;
    } cases[] = {
        {"<row><c><v>1</v></c></row><row/><row><c><v>2</v></c></row><row><c><v>3</v></c></row>",
         kName.toStdString() + ": more than 2 rows"},
        {"<row r=\"4\"><c r=\"D4\"><v>1</v></c></row>", at + "D4: more than 3 columns"},
        {"<row r=\"4\"><c/><c/><c/><c><v>1</v></c></row>", at + "D4: more than 3 columns"},
        {"<row><c t=\"inlineStr\"><is><t>123456</t></is></c></row>",
         at + "A1: a cell is longer than 5 characters"},
        {"<row><c t=\"s\"><v>0</v></c></row>", at + "A1: a cell is longer than 5 characters"},
        // The empty cells before a later one count.
        {"<row><c r=\"C1\"><v>1</v></c></row><row><c r=\"C2\"><v>1</v></c></row>",
         kName.toStdString() + ": more than 5 cells"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { readHand(c.rows, "<si><t>abcdef</t></si>", limits); }), c.expected)
            << c.rows.data();
    // Within them: a cell far to the right with no value, five cells in all.
    EXPECT_EQ(shown(readHand("<row><c r=\"C1\"><v>1</v></c><c r=\"XFD1\" s=\"1\"/></row>"
                             "<row><c r=\"B2\"><v>2</v></c></row>",
                             {}, limits)),
              "1:||1 / 2:|2");
}

// A sheet part of about 2 MB that deflates to a few kilobytes.
QMap<QString, QByteArray> bulkyParts() {
    // 40000 equal rows make the sheet part large, while deflate packs them small.
    QByteArray rows;
    for (int i = 0; i < 40000; ++i)
        rows += "<row><c t=\"inlineStr\"><is><t>same text</t></is></c></row>";
    return handParts(rows);
}

// Sets the unpacked size that the zip's local header and directory give for an entry.
void declareSize(QByteArray& zip, const QByteArray& name, quint32 size) {
    // Writes size as four little-endian bytes at the given offset.
    const auto put = [&](qsizetype at) { qToLittleEndian(size, zip.data() + at); };
    int patched = 0;
    // In each local header (PK\3\4) the name length sits at offset 26 and the name at 30; the
    // unpacked size at 22 is overwritten for the matching name.
    for (qsizetype at = 0; (at = zip.indexOf("PK\x03\x04", at)) >= 0; at += 4)
        if (zip.mid(at + 30, qFromLittleEndian<quint16>(zip.constData() + at + 26)) == name)
            put(at + 22), ++patched;
    // In each central directory header (PK\1\2) the name length sits at 28 and the name at 46; the
    // unpacked size is at 24.
    for (qsizetype at = 0; (at = zip.indexOf("PK\x01\x02", at)) >= 0; at += 4)
        if (zip.mid(at + 46, qFromLittleEndian<quint16>(zip.constData() + at + 28)) == name)
            put(at + 24), ++patched;
    // One local header and one directory entry must match, or the test's premise does not hold.
    ASSERT_EQ(patched, 2);
}

TEST(XlsxRefusals, APartUnpackingBeyondTheLimit) {
    TableLimits limits;
    limits.unpackedBytes = 1024 * 1024;
    const std::string expected = kName.toStdString() +
                                 ": the workbook unpacks to more than 1 MB (part "
                                 "xl/worksheets/sheet1.xml)";
    QByteArray zip = zipOf(bulkyParts());
    // The packed archive is under 64 KB while the sheet unpacks to about 2 MB, so only the
    // unpacked count can refuse it.
    ASSERT_LT(zip.size(), 64 * 1024);
    EXPECT_EQ(refusal([&] { ReadXlsxBytes(zip, QString(), kName, limits); }), expected);
    // A directory that understates the size does not get the part through: the bytes
    // are counted as they come.
    ASSERT_NO_FATAL_FAILURE(declareSize(zip, "xl/worksheets/sheet1.xml", 1000));
    EXPECT_EQ(refusal([&] { ReadXlsxBytes(zip, QString(), kName, limits); }), expected);
    // Within the limit it reads.
    limits.unpackedBytes = 4 * 1024 * 1024;
    // A fresh archive, not the patched one, reads all 40000 rows under a 4 MB limit.
    EXPECT_EQ(ReadXlsxBytes(zipOf(bulkyParts()), QString(), kName, limits).rows.size(), 40000);
}

} // namespace
