// The goods columns of a price list: found from a header in either language or given as
// a map, and the cells read as PLU, price and type.
#include "app/errors.h"
#include "app/langtext.h"
#include "pricelist/pricelisttable.h"

#include "testsupport.h"

#include <gtest/gtest.h>

using namespace dm;

namespace {

// The expected index array is in GoodsColumn order: PLU, Name, Type, Price, Barcode. Indices are
// 0-based positions in the row, and -1 means the list has no such column.
std::array<int, GoodsColumnCount> columns(int plu, int name, int type, int price, int barcode) {
    return {plu, name, type, price, barcode};
}

QStringList cells(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

// Titles are matched with surrounding spaces trimmed and case ignored, in English or Russian. A
// title that names no goods column is skipped, as with the fourth cell of the second case.
TEST(GoodsColumns, FoundFromAHeaderInEitherLanguage) {
    struct Case {
        QStringList header;
        std::array<int, GoodsColumnCount> index;
        bool headerRow;
    } cases[] = {
        {cells({"PLU", "Name", "Type", "Price", "Barcode"}), columns(0, 1, 2, 3, 4), true},
        {cells({"  цена ", "НАИМЕНОВАНИЕ", "Код", "Остаток", "Штрихкод", "Тип"}),
         columns(2, 1, 5, 0, 4), true},
        {cells({"ПЛУ", "Товар", "EAN"}), columns(0, 1, -1, -1, 2), true},
        {cells({"Название", "plu"}), columns(1, 0, -1, -1, -1), true},
        // The first of two titles of a column counts.
        {cells({"Код", "Наименование", "PLU", "Name"}), columns(0, 1, -1, -1, -1), true},
        // A first row that names no column is data, not a header.
        {cells({"1", "Milk", "45,90"}), columns(-1, -1, -1, -1, -1), false},
    };
    // headerRow says whether the first row was taken as titles, so that PriceListRows skips it.
    for (const Case& c : cases) {
        const ColumnMap map = ColumnsFromHeader(c.header);
        EXPECT_EQ(map.index, c.index) << c.header.join(u'|').toStdString();
        EXPECT_EQ(map.headerRow, c.headerRow) << c.header.join(u'|').toStdString();
    }
}

// Column numbers are written from 1 and stored from 0, so "Price=4" gives index 3. Commas and
// semicolons both separate, spaces and case are ignored, and an empty trailing part is dropped.
// ColumnMapText always writes the canonical column order, and parsing that text again gives the
// same indices.
TEST(GoodsColumns, AMapGivenAsText) {
    struct Case {
        const char* mapping;
        std::array<int, GoodsColumnCount> index;
        const char* text;
    } cases[] = {
        {"PLU=1,Name=2,Price=4", columns(0, 1, -1, 3, -1), "PLU=1,Name=2,Price=4"},
        {" price = 1 ; plu=3, BARCODE=1000,", columns(2, -1, -1, 0, 999),
         "PLU=3,Price=1,Barcode=1000"},
        {"Barcode=5,Type=4,Price=3,Name=2,PLU=1", columns(0, 1, 3, 2, 4),
         "PLU=1,Name=2,Type=4,Price=3,Barcode=5"},
    };
    for (const Case& c : cases) {
        const ColumnMap map = ParseColumnMap(QString::fromUtf8(c.mapping));
        EXPECT_EQ(map.index, c.index) << c.mapping;
        // A map given as text never marks a header row, so the list's first row is read as data.
        EXPECT_FALSE(map.headerRow);
        EXPECT_EQ(ColumnMapText(map), QString::fromUtf8(c.text));
        EXPECT_EQ(ParseColumnMap(ColumnMapText(map)).index, map.index);
    }
}

// Each case must throw UserError with exactly this text; a call that returns instead is reported
// by ADD_FAILURE. Repeats are found with case ignored, "PLU=1,plu=2", and every map needs a PLU
// column.
TEST(GoodsColumns, AWrongMapIsRefusedSayingWhatIsWrong) {
    const char* cases[][2] = {
        {"", "The column map is empty"},
        {" , ", "The column map is empty"},
        {"PLU", "Column map: \"PLU\" is not of the form Column=number (for example PLU=1)"},
        {"PLU=1,Cost=2",
         "Column map: unknown column \"Cost\" (known: PLU, Name, Type, Price, Barcode)"},
        {"PLU=0", "Column map: \"PLU=0\" is not a column number from 1 to 1000"},
        {"PLU=x", "Column map: \"PLU=x\" is not a column number from 1 to 1000"},
        {"PLU=1001", "Column map: \"PLU=1001\" is not a column number from 1 to 1000"},
        {"PLU=1,plu=2", "Column map: PLU is given twice"},
        {"PLU=1,Price=2,Name=2", "Column map: Price and Name are both column 2"},
        {"Name=1,Price=2", "Column map: the PLU column is missing"},
    };
    for (const auto& c : cases) {
        try {
            ParseColumnMap(QString::fromUtf8(c[0]));
            ADD_FAILURE() << c[0];
        } catch (const UserError& e) {
            EXPECT_EQ(e.text().toStdString(), c[1]);
        }
    }
}

// rowNumbers are the rows' numbers in the file and may have gaps. The header row is used up by the
// map, which leaves three data rows.
TEST(GoodsColumns, RowsUnderTheMap) {
    SheetTable table;
    table.rows = {cells({"Name", "PLU", "Price"}), cells({" Milk ", "1", "45,90", "extra"}),
                  cells({"Kefir"}), cells({"", "3"})};
    table.rowNumbers = {2, 3, 5, 9};
    ColumnMap map = ColumnsFromHeader(table.rows.front());
    const QList<PriceListRow> rows = PriceListRows(table, map);
    ASSERT_EQ(rows.size(), 3);
    // A row's number comes from rowNumbers, not from its position in rows.
    EXPECT_EQ(rows[0].row, 3);
    // Cells are trimmed, and a cell past the mapped columns ("extra") is ignored.
    EXPECT_EQ(rows[0].cell(GoodsColumn::Name), QStringLiteral("Milk"));
    EXPECT_EQ(rows[0].cell(GoodsColumn::Price), QStringLiteral("45,90"));
    EXPECT_EQ(rows[0].cell(GoodsColumn::Type), std::nullopt);
    EXPECT_EQ(rows[0].cell(GoodsColumn::Barcode), std::nullopt);
    // A short row gives empty texts, never null ones (those would be stored as no value).
    EXPECT_EQ(rows[1].row, 5);
    // "Kefir" has only one cell, and the PLU is mapped to index 1.
    ASSERT_TRUE(rows[1].cell(GoodsColumn::Plu));
    EXPECT_TRUE(rows[1].cell(GoodsColumn::Plu)->isEmpty());
    EXPECT_FALSE(rows[1].cell(GoodsColumn::Plu)->isNull());
    EXPECT_EQ(rows[2].cell(GoodsColumn::Plu), QStringLiteral("3"));

    // Without a header the first row is data.
    map = ParseColumnMap(QStringLiteral("PLU=2"));
    EXPECT_EQ(PriceListRows(table, map).size(), 4);
    EXPECT_EQ(PriceListRows(table, map).front().row, 2);
}

// A PLU must be a whole number that is not negative. A zero fraction after either separator is
// allowed, and so is an exponent: "1,5e1" is 15. "1,234" and "1 234" are refused rather than read
// as grouped thousands. Values too large for the expected result are refused as well.
TEST(GoodsCells, Plu) {
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"123", 123},
        {" 00042 ", 42},
        {"123.0", 123},
        {"123,00", 123},
        {"1.23E2", 123},
        {"1,5e1", 15},
        {"0", 0},
        {"99999999", 99999999},
        {"1.5", std::nullopt},
        {"1,234", std::nullopt},
        {"-5", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"1 234", std::nullopt},
        {"1e300", std::nullopt},
        {"1234567890123456", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(PluFromCell(QString::fromUtf8(text)), value) << text;
}

// Prices come out in hundredths. Spaces, including the no-break kinds, group digits in threes
// only. With both separators, the last one is the decimal point. A single separator followed by
// exactly three digits after a non-zero whole part is ambiguous and refused, as in "1,005" or
// "2,675". Longer fractions are rounded half to even: "0,125" is 12.5 hundredths, giving 12, and
// "2.6750" is 267.5, giving 268.
TEST(GoodsCells, PriceInHundredths) {
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"45,90", 4590},
        {"45.9", 4590},
        {"45", 4500},
        {" 0,5 ", 50},
        {",75", 75},
        {"1 234,50", 123450},
        {"1\u00A0234,50", 123450}, // no-break space
        {"1\u202F234.50", 123450}, // narrow no-break space
        {"1 234 567", 123456700},
        {"1,234.50", 123450},
        {"1.234,50", 123450},
        {"1,234,567", 123456700},
        {"0,500", 50},           // a leading zero groups no thousands
        {"1,005", std::nullopt}, // one and a bit, or a thousand and five
        {"1.234", std::nullopt},
        {"12,345", std::nullopt},
        {"1,2345", 123}, // rounded half to even on the digits
        {"0,125", 12},
        {"0.125", 12},
        {"0,1251", 13},
        {"2,675", std::nullopt},
        {"2.6750", 268},
        {"12 34", std::nullopt},
        {"1 234 ,5", std::nullopt},
        {"-5", std::nullopt},
        {"45,90 руб.", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(PriceFromCell(QString::fromUtf8(text)), value) << text;
}

// The language file is cleared after each test so the type words do not reach other tests.
class GoodsKinds : public testing::Test {
protected:
    // The type words of every shipped language folder come with the English one.
    void SetUp() override {
        currentLanguageFile().open(test::stagedProgramFolder() + QStringLiteral("/Languages/ENG"));
    }
    void TearDown() override { currentLanguageFile().clear(); }
};

// Type words and unit abbreviations match with case and surrounding spaces ignored, and a trailing
// dot is allowed. "weighted" shows a word is not matched by its prefix.
TEST_F(GoodsKinds, FromTypeWordsAndUnits) {
    const std::pair<const char*, std::optional<GoodsKind>> cases[] = {
        {"weight", GoodsKind::Weight},
        {" Count ", GoodsKind::Count},
        {"весовой", GoodsKind::Weight},
        {"ШТУЧНЫЙ", GoodsKind::Count},
        {"кг", GoodsKind::Weight},
        {"KG", GoodsKind::Weight},
        {"кг.", GoodsKind::Weight},
        {"шт", GoodsKind::Count},
        {"Шт.", GoodsKind::Count},
        {"pcs", GoodsKind::Count},
        {"", std::nullopt},
        {"л", std::nullopt},
        {"weighted", std::nullopt},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(KindFromCell(QString::fromUtf8(text)), kind) << text;
}

} // namespace
