/*
 * Tests the workbook that buildTotalsXlsx makes from a TotalsExportTable: its cells, column
 * widths, the font of A1, its print setup and its defined names. It also tests the
 * locale-dependent date-time text from dayMonthYearTimeText. Each workbook is unzipped with the
 * test readers, and workbookOf checks that Sheet1 exists before reading the sheet with its shared
 * strings. The styles part is kept for font lookup. The fixture sets the C locale before and after
 * each test, because the parameterized suite changes the default locale.
 */
#include "export/totalsxlsx.h"

#include "export/localedatetime.h"

#include "officereader.h"

#include <QLocale>
#include <QXmlStreamReader>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::XlsxSheet;

// The ten column titles used as the header row in every workbook here.
const QStringList kTitles = test::totalsTitles();

// In the C locale kLast reads 27/01/2016 14:05:09 and kRead reads 01/02/2016 08:00:00.
const QDateTime kLast(QDate(2016, 1, 27), QTime(14, 5, 9));
const QDateTime kRead(QDate(2016, 2, 1), QTime(8, 0, 0));

struct Workbook {
    XlsxSheet sheet;
    QByteArray styles;
};

// Uses EXPECT rather than ASSERT so it can return a value; a zip, workbook or sheet error still
// fails the test.
Workbook workbookOf(const TotalsExportTable& table) {
    const test::ZipContents zip = test::readZip(buildTotalsXlsx(table));
    EXPECT_TRUE(zip.error.isEmpty()) << zip.error.toStdString();
    const QByteArray workbook = zip.entries.value(QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(workbook.contains("<sheet name=\"Sheet1\" sheetId=\"1\""));
    Workbook w{test::readXlsxSheet(zip.entries.value(QStringLiteral("xl/worksheets/sheet1.xml")),
                                   zip.entries.value(QStringLiteral("xl/sharedStrings.xml"))),
               zip.entries.value(QStringLiteral("xl/styles.xml"))};
    EXPECT_TRUE(w.sheet.error.isEmpty()) << w.sheet.error.toStdString();
    return w;
}

// Type "s" marks a shared-string cell; the ASSERT ends only this helper when the cell is missing.
void expectString(const XlsxSheet& s, const QString& ref, const QString& text) {
    const auto it = s.cells.find(ref);
    ASSERT_NE(it, s.cells.end()) << ref.toStdString();
    EXPECT_EQ(it->type, QStringLiteral("s")) << ref.toStdString();
    EXPECT_EQ(it->value, text) << ref.toStdString();
}

// Type "n" marks a numeric cell; its text is compared as a double.
void expectNumber(const XlsxSheet& s, const QString& ref, double value) {
    const auto it = s.cells.find(ref);
    ASSERT_NE(it, s.cells.end()) << ref.toStdString();
    EXPECT_EQ(it->type, QStringLiteral("n")) << ref.toStdString();
    EXPECT_DOUBLE_EQ(it->value.toDouble(), value) << ref.toStdString();
}

class TotalsXlsx : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(TotalsXlsx, TitleRowWidthsAndTheFontOfA1) {
    const Workbook w = workbookOf({kTitles, {}});
    // An empty table still writes the title row, so the last row is 1.
    EXPECT_EQ(w.sheet.lastRow, 1) << "no totals: the title row alone";
    for (int c = 0; c < 10; ++c)
        expectString(w.sheet, test::columnLetter(c) + u'1', kTitles[c]);
    // Exactly the ten title cells exist: no other cell is written.
    EXPECT_EQ(w.sheet.cells.size(), 10);

    // The sheet stores a character width plus the cell padding (5 pixels of 7).
    const double widths[10] = {20, 10, 30, 10, 10, 10, 10, 10, 20, 20};
    // Widths are keyed by 1-based column. For example, column 1 stores 20 + 5/7, about 20.714.
    for (int c = 0; c < 10; ++c) {
        ASSERT_TRUE(w.sheet.widths.contains(c + 1)) << "column " << c;
        EXPECT_NEAR(w.sheet.widths.value(c + 1), widths[c] + 5.0 / 7, 0.01) << "column " << c;
    }

    const auto a1 = test::xlsxCellFont(w.styles, w.sheet.cells.value(QStringLiteral("A1")).style);
    ASSERT_TRUE(a1.has_value());
    EXPECT_EQ(a1->name, QStringLiteral("Arial cur"));
    EXPECT_EQ(a1->size, 10);
    const auto b1 = test::xlsxCellFont(w.styles, w.sheet.cells.value(QStringLiteral("B1")).style);
    ASSERT_TRUE(b1.has_value());
    // Only A1's style carries that font; B1's font must differ.
    EXPECT_NE(b1->name, QStringLiteral("Arial cur")) << "only A1 takes the font";
}

// The attributes of the first element of each name in a part, and the text of each
// defined name by its name.
using Attributes = std::map<std::string, std::string>;
// elements keeps the attributes of the first element of each name, because emplace does not
// replace an existing key.
struct PartReading {
    std::map<std::string, Attributes> elements;
    std::map<std::string, std::string> definedNames;
    QString error;
};
PartReading readPart(const QByteArray& xml) {
    PartReading out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        Attributes attributes;
        for (const QXmlStreamAttribute& a : r.attributes())
            attributes[a.qualifiedName().toString().toStdString()] =
                a.value().toString().toStdString();
        const std::string name = r.name().toString().toStdString();
        out.elements.emplace(name, attributes);
        if (name == "definedName")
            out.definedNames[attributes["name"]] = r.readElementText().toStdString();
    }
    if (r.hasError())
        out.error = r.errorString();
    return out;
}

// On paper the sheet runs across the page, all ten columns on the page's width and as
// many pages down as the rows need, the title row repeated at the top of each.
TEST_F(TotalsXlsx, PrintsLandscapeFittedToThePageWidthWithTheTitleRowOnEveryPage) {
    TotalsExportTable table{kTitles, {}};
    // 200 rows with PLUs 1 to 200; the print setup is checked with a table this long.
    for (int i = 0; i < 200; ++i)
        table.rows.push_back({QStringLiteral("S"), i + 1, {}, {}, 1, 1, 1, 1, kLast, kRead});
    const test::ZipContents zip = test::readZip(buildTotalsXlsx(table));
    ASSERT_TRUE(zip.error.isEmpty()) << zip.error.toStdString();

    PartReading sheet = readPart(zip.entries.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    Attributes& setup = sheet.elements["pageSetup"];
    EXPECT_EQ(setup["orientation"], "landscape");
    // Width 1 is the attribute's default; height 0 lets the rows take any number of pages.
    EXPECT_TRUE(!setup.contains("fitToWidth") || setup["fitToWidth"] == "1");
    EXPECT_EQ(setup["fitToHeight"], "0");
    EXPECT_EQ(sheet.elements["pageSetUpPr"]["fitToPage"], "1");

    PartReading book = readPart(zip.entries.value(QStringLiteral("xl/workbook.xml")));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    // Row 1 is the print title, repeated at the top of each page.
    EXPECT_EQ(book.definedNames["_xlnm.Print_Titles"], "Sheet1!$1:$1");
    // localSheetId 0 ties the defined name to the first sheet.
    EXPECT_EQ(book.elements["definedName"]["localSheetId"], "0");
}

TEST_F(TotalsXlsx, RowsKeepTheirOrderWithPluAsTextAndQuantitiesAsNumbers) {
    TotalsExportTable table{kTitles, {}};
    // A name with &, <, > and quotes checks that the text comes back unchanged through the XML.
    table.rows.push_back({QString::fromUtf8("Весы 1"), 123, QStringLiteral("A&B <c> \"d\""),
                          QStringLiteral("weight"), 1.5, 3, 10.25, 7, kLast, kRead});
    table.rows.push_back({QStringLiteral("miniSD"), 7, QString::fromUtf8("Хлеб"),
                          QStringLiteral("count"), 2, 2, 40, 40, kRead, kLast});
    // Nothing known but the PLU: the other cells stay empty.
    table.rows.push_back({{}, 99999999, {}, {}, {}, {}, {}, {}, {}, {}});
    const Workbook w = workbookOf(table);
    const XlsxSheet& s = w.sheet;
    EXPECT_EQ(s.lastRow, 4);

    expectString(s, QStringLiteral("A2"), QString::fromUtf8("Весы 1"));
    // The PLU is written as text, not as a number.
    expectString(s, QStringLiteral("B2"), QStringLiteral("123"));
    expectString(s, QStringLiteral("C2"), QStringLiteral("A&B <c> \"d\""));
    expectString(s, QStringLiteral("D2"), QStringLiteral("weight"));
    expectNumber(s, QStringLiteral("E2"), 1.5);
    expectNumber(s, QStringLiteral("F2"), 3);
    expectNumber(s, QStringLiteral("G2"), 10.25);
    expectNumber(s, QStringLiteral("H2"), 7);
    expectString(s, QStringLiteral("I2"), QStringLiteral("27/01/2016 14:05:09"));
    expectString(s, QStringLiteral("J2"), QStringLiteral("01/02/2016 08:00:00"));

    expectString(s, QStringLiteral("A3"), QStringLiteral("miniSD"));
    expectString(s, QStringLiteral("B3"), QStringLiteral("7"));
    expectString(s, QStringLiteral("C3"), QString::fromUtf8("Хлеб"));
    expectNumber(s, QStringLiteral("G3"), 40);
    // The second row swaps the times, so its Last column shows kRead's text.
    expectString(s, QStringLiteral("I3"), QStringLiteral("01/02/2016 08:00:00"));

    expectString(s, QStringLiteral("B4"), QStringLiteral("99999999"));
    // Empty fields write no cell at all.
    for (const char* ref : {"A4", "C4", "D4", "E4", "F4", "G4", "H4", "I4", "J4"})
        EXPECT_FALSE(s.cells.contains(QString::fromLatin1(ref))) << ref;
}

// The date and time text follows the separators of the default locale.
struct LocaleCase {
    // The locale name, the expected date and time separators, and the expected text of kLast.
    const char* locale;
    QChar date;
    QChar time;
    const char* text;
};
// gtest prints this for a failing parameter, so the failure is named by the locale.
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

class TotalsDateText : public TotalsXlsx, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(TotalsDateText, UsesTheLocaleSeparators) {
    const LocaleCase& c = GetParam();
    // The default locale drives both the separators and the text; the fixture's TearDown puts back
    // the C locale.
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(dateSeparator(), c.date);
    EXPECT_EQ(timeSeparator(), c.time);
    EXPECT_EQ(dayMonthYearTimeText(kLast), QString::fromLatin1(c.text));

    TotalsExportTable table{kTitles, {}};
    // Both times are kLast, so I2 and J2 must show the same locale text.
    table.rows.push_back({QStringLiteral("S"), 1, {}, {}, {}, {}, {}, {}, kLast, kLast});
    const Workbook w = workbookOf(table);
    expectString(w.sheet, QStringLiteral("I2"), QString::fromLatin1(c.text));
    expectString(w.sheet, QStringLiteral("J2"), QString::fromLatin1(c.text));
}

// Each case's test name is its locale name.
INSTANTIATE_TEST_SUITE_P(Locales, TotalsDateText,
                         ::testing::Values(
                             // "d MMM yyyy": no separator in the format, so the slash.
                             LocaleCase{"C", u'/', u':', "27/01/2016 14:05:09"},
                             LocaleCase{"ru_RU", u'.', u':', "27.01.2016 14:05:09"},
                             LocaleCase{"de_DE", u'.', u':', "27.01.2016 14:05:09"},
                             LocaleCase{"da_DK", u'.', u'.', "27.01.2016 14.05.09"},
                             LocaleCase{"sv_SE", u'-', u':', "27-01-2016 14:05:09"},
                             // "HH 'h' mm": the quoted h is a literal, not a separator.
                             LocaleCase{"fr_CA", u'-', u':', "27-01-2016 14:05:09"},
                             // Direction marks stand beside the slashes of "d/M/yyyy".
                             LocaleCase{"ar_EG", u'/', u':', "27/01/2016 14:05:09"}),
                         [](const auto& info) { return std::string(info.param.locale); });

TEST(LocaleDateTime, InvalidDateTimeGivesEmptyText) {
    // A default-constructed QDateTime is invalid and gives empty text.
    EXPECT_TRUE(dayMonthYearTimeText(QDateTime()).isEmpty());
}

// Day weight is infinity and month weight is NaN; neither can be a number, so E2 and G2 get no
// cell.
TEST_F(TotalsXlsx, NonFiniteQuantitiesGiveEmptyCells) {
    TotalsExportTable table{kTitles, {}};
    table.rows.push_back({QStringLiteral("S"),
                          1,
                          {},
                          {},
                          std::numeric_limits<double>::infinity(),
                          {},
                          std::numeric_limits<double>::quiet_NaN(),
                          {},
                          {},
                          {}});
    const Workbook w = workbookOf(table);
    EXPECT_FALSE(w.sheet.cells.contains(QStringLiteral("E2")));
    EXPECT_FALSE(w.sheet.cells.contains(QStringLiteral("G2")));
}

} // namespace
} // namespace dm
