// CSV price lists: encodings, separators and quoting as files come from accounting
// programs and spreadsheets, the line each record began on, and the refusals.
#include "app/errors.h"
#include "pricelist/pricelisttable.h"
#include "pricelist/tablelimits.h"

#include "testsupport.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dm;

namespace {

// The rows as text: cells joined by "|", rows by " / ", each behind its row number.
std::string shown(const SheetTable& table) {
    // Each row is shown behind its number from rowNumbers; value() gives 0 where rowNumbers is
    // shorter than rows. For example: "1:PLU|Name|Price / 2:1|Milk 2,5%|45,90".
    QStringList rows;
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        rows.append(QString::number(table.rowNumbers.value(i)) + u':' + table.rows[i].join(u'|'));
    return rows.join(QStringLiteral(" / ")).toStdString();
}

// Encodes in the chosen byte order; WriteBom puts a byte order mark in front, Default writes none,
// for the cases where UTF-16 must be given rather than found.
QByteArray utf16(const QString& text, bool bigEndian, bool mark) {
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           mark ? QStringConverter::Flag::WriteBom
                                : QStringConverter::Flag::Default);
    return encoder(text);
}

// The text of what reading bytes throws, or "" when it reads.
template <typename Error = FileError>
std::string refusal(const QByteArray& bytes, const TableLimits& limits = {},
                    const CsvOptions& options = {}) {
    // Reads under a fixed path so messages compare whole. Only Error is caught (FileError unless
    // another is named); any other exception escapes and fails the test.
    try {
        ReadCsvBytes(bytes, options, QStringLiteral("/tmp/prices.csv"), limits);
    } catch (const Error& e) {
        return e.text().toStdString();
    }
    return std::string();
}

// Two CR LF lines: a Russian header and one item with guillemets and a decimal comma.
const QString kRussian = QStringLiteral("PLU;Наименование;Цена\r\n1;Молоко «Домик»;45,90\r\n");
// Line ends are not part of any cell.
const std::string kRussianRows = "1:PLU|Наименование|Цена / 2:1|Молоко «Домик»|45,90";

// given is the encoding the options ask for; read is the one the table reports it used.
struct EncodingCase {
    const char* name;
    QByteArray bytes;
    TextEncoding given;
    TextEncoding read;
    std::string rows;
};

class CsvEncodings : public testing::TestWithParam<EncodingCase> {};

// Every encoding case also has to find the semicolon by itself.
TEST_P(CsvEncodings, ReadTheSameCells) {
    const EncodingCase& c = GetParam();
    CsvOptions options;
    options.encoding = c.given;
    const SheetTable table = ReadCsvBytes(c.bytes, options);
    EXPECT_EQ(shown(table), c.rows);
    EXPECT_EQ(table.encoding, c.read);
    EXPECT_EQ(table.separator, u';');
}

// Молоко, Цена, ёЁ№ in Windows-1251.
const QByteArray kCp1251 =
    QByteArray::fromHex("504c553bd6e5ede00d0a313bcceeebeeeaee20b8a8b93b34352c39300d0a");

// With Auto the reader must find UTF-8 with or without a mark, UTF-16 from its mark in either byte
// order, and Windows-1251; the Windows-1251 bytes hold other text, hence their own expected rows.
// The name field becomes each case's test name.
INSTANTIATE_TEST_SUITE_P(
    Files, CsvEncodings,
    testing::Values(
        EncodingCase{"Utf8", kRussian.toUtf8(), TextEncoding::Auto, TextEncoding::Utf8,
                     kRussianRows},
        EncodingCase{"Utf8Mark", "\xEF\xBB\xBF" + kRussian.toUtf8(), TextEncoding::Auto,
                     TextEncoding::Utf8, kRussianRows},
        EncodingCase{"Utf16LeMark", utf16(kRussian, false, true), TextEncoding::Auto,
                     TextEncoding::Utf16, kRussianRows},
        EncodingCase{"Utf16BeMark", utf16(kRussian, true, true), TextEncoding::Auto,
                     TextEncoding::Utf16, kRussianRows},
        EncodingCase{"Windows1251", kCp1251, TextEncoding::Auto, TextEncoding::Windows1251,
                     "1:PLU|Цена / 2:1|Молоко ёЁ№|45,90"},
        // Given, an encoding is used as it is: UTF-16 without a mark in either byte order,
        // a UTF-8 mark stepped over, and Windows-1251 bytes that happen to be valid UTF-8.
        EncodingCase{"GivenUtf16Le", utf16(kRussian, false, false), TextEncoding::Utf16,
                     TextEncoding::Utf16, kRussianRows},
        EncodingCase{"GivenUtf16Be", utf16(kRussian, true, false), TextEncoding::Utf16,
                     TextEncoding::Utf16, kRussianRows},
        EncodingCase{"GivenUtf8Mark", "\xEF\xBB\xBF" + kRussian.toUtf8(), TextEncoding::Utf8,
                     TextEncoding::Utf8, kRussianRows},
        EncodingCase{"GivenWindows1251", QByteArray::fromHex("41d0b0"), TextEncoding::Windows1251,
                     TextEncoding::Windows1251, "1:AР°"}),
    [](const auto& info) { return std::string(info.param.name); });

// Auto has to settle on Windows-1251 for these bytes, and a byte with no character in that code
// page is read as U+FFFD (written in UTF-8 in the expected text) rather than refused.
TEST(CsvEncodings, UnassignedByteOfWindows1251BecomesAReplacementCharacter) {
    const SheetTable table = ReadCsvBytes(QByteArray::fromHex("41983b42ff"));
    EXPECT_EQ(table.encoding, TextEncoding::Windows1251);
    EXPECT_EQ(shown(table), "1:A\xEF\xBF\xBD|B\xD1\x8F");
}

// Each name reads back to its value even in capitals; a name the reader does not know gives
// nullopt.
TEST(CsvEncodings, NamesGoBothWays) {
    for (TextEncoding e :
         {TextEncoding::Auto, TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Windows1251})
        EXPECT_EQ(encodingFromName(encodingName(e).toUpper()), e);
    EXPECT_EQ(encodingName(TextEncoding::Windows1251), QStringLiteral("windows-1251"));
    EXPECT_EQ(encodingFromName(QStringLiteral("koi8-r")), std::nullopt);
}

struct SplitCase {
    const char* name;
    QByteArray bytes;
    char16_t given; // 0: found by itself
    char16_t separator;
    std::string rows;
};

class CsvSplitting : public testing::TestWithParam<SplitCase> {};

// QChar(0) when given is 0, so the reader picks the separator itself.
TEST_P(CsvSplitting, Rows) {
    const SplitCase& c = GetParam();
    CsvOptions options;
    options.separator = QChar(c.given);
    const SheetTable table = ReadCsvBytes(c.bytes, options);
    EXPECT_EQ(shown(table), c.rows);
    EXPECT_EQ(table.separator, QChar(c.separator));
}

// GivenComma shows a given separator is used as it is, even where the semicolon would split the
// line better.
INSTANTIATE_TEST_SUITE_P(
    Separators, CsvSplitting,
    testing::Values(SplitCase{"Semicolon", "PLU;Name;Price\n1;Milk 2,5%;45,90\n", 0, u';',
                              "1:PLU|Name|Price / 2:1|Milk 2,5%|45,90"},
                    SplitCase{"Comma", "PLU,Name,Price\n1,\"Milk; fresh\",45.90\n", 0, u',',
                              "1:PLU|Name|Price / 2:1|Milk; fresh|45.90"},
                    SplitCase{"Tab", "PLU\tName\tPrice\n1\tMilk, 1 l\t45,90\n", 0, u'\t',
                              "1:PLU|Name|Price / 2:1|Milk, 1 l|45,90"},
                    // Both split every line in three: the semicolon goes first.
                    SplitCase{"TieGoesToSemicolon", "1;Milk, 1 l;45,90\n2;Kefir, 1 l;50,10\n", 0,
                              u';', "1:1|Milk, 1 l|45,90 / 2:2|Kefir, 1 l|50,10"},
                    // The most lines split alike win over a header that one separator splits more.
                    SplitCase{"MostLinesAlike", "a,b,c;d\n1;x\n2;y\n3;z\n", 0, u';',
                              "1:a,b,c|d / 2:1|x / 3:2|y / 4:3|z"},
                    SplitCase{"OneColumn", "Milk\nKefir\n", 0, u';', "1:Milk / 2:Kefir"},
                    SplitCase{"GivenComma", "1;Milk, 1 l;45\n", u',', u',', "1:1;Milk|1 l;45"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Quoting, CsvSplitting,
    testing::Values(
        SplitCase{"SeparatorInQuotes", "1;\"a;b\";\"\"\n", u';', u';', "1:1|a;b|"},
        SplitCase{"DoubledQuotes", "1;\"Milk \"\"Domik\"\"\";2\n", u';', u';',
                  "1:1|Milk \"Domik\"|2"},
        // A record over several lines is numbered by its first; the next by its own.
        SplitCase{"LineBreaksInQuotes", "1;\"two\r\nlines\";x\r\n2;\"a\nb\nc\";y\r\n3;z;w", u';',
                  u';', "1:1|two\r\nlines|x / 3:2|a\nb\nc|y / 6:3|z|w"},
        SplitCase{"SpacesAroundQuotes", "1; \"a\" ;b \n", u';', u';', "1:1|a|b"},
        SplitCase{"EmptyLinesSkipped", "\n\r\n1;a\r\n   \r\n;;\r\n\t\n2;b\n\n", u';', u';',
                  "3:1|a / 7:2|b"},
        SplitCase{"LoneCarriageReturns", "1;a\r2;b\r\r3;c\r \n4;d", u';', u';',
                  "1:1|a / 2:2|b / 4:3|c / 6:4|d"},
        SplitCase{"ShortRowsKeptShort", "1;a;b\n2\n3;c;\n", u';', u';', "1:1|a|b / 2:2 / 3:3|c|"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvRefusals, MalformedRecordsNameTheFileAndLine) {
    struct Case {
        QByteArray bytes;
        std::string expected;
    } cases[] = {
        // The line where the unclosed field's record began.
        {"1;a\n2;\"b\nc;d\n", "/tmp/prices.csv, line 2: a quoted field is not closed"},
        {"1;a\n2;b\"c\n", "/tmp/prices.csv, line 2: a quote out of place"},
        {"1;a\n\n\"x\"y;b\n", "/tmp/prices.csv, line 3: a quote out of place"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.bytes).substr(0, c.expected.size()), c.expected) << c.bytes.data();
}

TEST(CsvRefusals, ALimitPassedIsNamed) {
    // Three rows, four columns, ten characters per cell and ten cells in all.
    TableLimits limits;
    limits.rows = 3;
    limits.columns = 4;
    limits.cellChars = 10;
    limits.cells = 10;
    struct Case {
        QByteArray bytes;
        std::string expected;
    } cases[] = {
        {"1\n2\n\n3\n4\n", "/tmp/prices.csv: more than 3 rows"},
        {"1;2;3;4\n1;2;3;4;5\n", "/tmp/prices.csv, line 2: more than 4 columns"},
        // Characters, not bytes, are counted: ten Cyrillic letters take twenty.
        {"1;ЖЖЖЖЖЖЖЖЖЖ\n2;\"12345\n67890\"\n",
         "/tmp/prices.csv, line 2: a cell is longer than 10 characters"},
        {"1;2;3;4\n1;2;3;4\n1;2;3\n", "/tmp/prices.csv: more than 10 cells"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.bytes, limits), c.expected) << c.bytes.data();
    // At the limits, all is read.
    EXPECT_EQ(refusal("1;ЖЖЖЖЖЖЖЖЖЖ;3;4\n2\n3;4;5;6\n", limits), "");
    // A field far beyond the limit is refused while it is read, before its end.
    EXPECT_EQ(refusal("1;\"" + QByteArray(1 << 20, 'x'), limits),
              "/tmp/prices.csv, line 1: a cell is longer than 10 characters");
}

// Any other separator is the user's error, not the file's, and is refused with a UserError.
TEST(CsvRefusals, OnlyTheThreeSeparatorsCanBeGiven) {
    CsvOptions options;
    options.separator = u'|';
    EXPECT_EQ(refusal<UserError>("a|b\n", {}, options),
              "The field separator must be a semicolon, a comma or a tab");
}

class CsvFiles : public testing::Test {
protected:
    // Each test gets its own temporary folder, which QTemporaryDir removes when the test ends.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// A .txt file is read as CSV too, here as UTF-16 found from its mark.
TEST_F(CsvFiles, ReadFromDiskByTheirExtension) {
    test::writeFile(path("list.csv"), kRussian.toUtf8());
    test::writeFile(path("list.txt"), utf16(kRussian, false, true));
    EXPECT_EQ(shown(ReadCsvTable(path("list.csv"))), kRussianRows);
    EXPECT_EQ(shown(ReadPriceListTable(path("list.txt"))), kRussianRows);
}

TEST_F(CsvFiles, TooLargeOrMissingIsRefusedBeforeReading) {
    // A sparse file: its size is refused without a byte of it being read.
    for (const char* name : {"huge.csv", "huge.XLSX"}) {
        QFile huge(path(name));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // resize sets the size without writing data; both the .csv and the upper-case .XLSX name
        // must be refused for their size alone.
        ASSERT_TRUE(huge.resize(pricelistlimits::MaxFileBytes + 1));
        huge.close();
        try {
            ReadPriceListTable(huge.fileName());
            ADD_FAILURE() << name;
        } catch (const FileError& e) {
            EXPECT_EQ(e.text(),
                      huge.fileName() + QStringLiteral(": the file is larger than 256 MB"));
        }
    }
    // Only the start of the message is fixed: the text, the path, then a colon before the reason.
    try {
        ReadCsvTable(path("absent.csv"));
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot read the price list ") +
                                        path("absent.csv") + u':'))
            << e.text().toStdString();
    }
}

} // namespace
