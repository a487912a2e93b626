/*
 * Tests the goods checks: how a typed price is normalised or refused under several locales, how
 * prices move between text and hundredths, and how GoodsChecks reports bad PLUs, prices and
 * barcodes. PriceRules runs NormalisedPrice over a table of cases and checks that each stored form
 * reads back and stays as it is. GoodsChecksTest seeds one product, PLU 7 with a barcode, and
 * passes six-field records to a fresh GoodsChecks, which may rewrite the type and price. The gate
 * test puts the checks in front of the goods dataset through InstallGoodsChecks, and a last group
 * covers EAN check digits, which only warn.
 */
#include "app/notifier.h"
#include "editors/goodschecks.h"

#include "scalefiletestdb.h"

#include <QSqlRecord>

using namespace dm;

namespace {

// A refused case leaves hundredths at 0; it is read only when stored holds a value.
struct PriceCase {
    const char* locale;
    QString typed;
    std::optional<QString> stored; // the locale's currency text; nullopt: refused
    qint64 hundredths = 0;
};

// gtest calls this to print a case, so a failure names the locale and the typed text, for example
// "ru_RU:12.5".
void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << c.locale << ':' << c.typed.toStdString();
}

class PriceRules : public ::testing::TestWithParam<PriceCase> {};

} // namespace

// Each accepted case is checked three ways: its stored text, its value in hundredths, and that
// normalising the stored text again gives the same text.
TEST_P(PriceRules, NormaliseOrRefuse) {
    const QLocale locale(QString::fromLatin1(GetParam().locale));
    const std::optional<QString> stored = NormalisedPrice(GetParam().typed, locale);
    if (!GetParam().stored) {
        // The streamed message is evaluated only when the expectation fails, that is, when stored
        // holds a value, so the dereference has something to read.
        EXPECT_FALSE(stored.has_value()) << stored->toStdString();
        return;
    }
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, *GetParam().stored);
    // The stored form reads back to the same amount and is kept as it is.
    EXPECT_EQ(PriceHundredths(*stored, locale), GetParam().hundredths);
    EXPECT_EQ(NormalisedPrice(*stored, locale), stored);
}

// Worked cases: "12,345" under C is 1234.5 hundredths and rounds half to even to 1234, shown as
// "12.34"; "0.125" gives "0.12" and "0.135" gives "0.14". "10000" is over the 9999.99 limit and is
// refused, like "1.2.3", a lone "," and a 23-digit number. ru_RU forms end in a no-break space and
// group thousands with one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceRules,
    ::testing::Values(
        PriceCase{"ru_RU", QStringLiteral("12.5"), QStringLiteral("12,50\u00A0"), 1250},
        PriceCase{"ru_RU", QStringLiteral("12,5 abc"), QStringLiteral("12,50\u00A0"), 1250},
        PriceCase{"ru_RU", QStringLiteral("1 234,5"), QStringLiteral("1\u00A0234,50\u00A0"),
                  123450},
        PriceCase{"ru_RU", QStringLiteral("-5"), QStringLiteral("0,50\u00A0"), 50},
        PriceCase{"ru_RU", QStringLiteral("12."), QStringLiteral("12,00\u00A0"), 1200},
        PriceCase{"ru_RU", QString(), QStringLiteral("0,00\u00A0"), 0},
        PriceCase{"ru_RU", QStringLiteral("10000"), std::nullopt},
        PriceCase{"ru_RU", QStringLiteral("1.2.3"), std::nullopt},
        PriceCase{"ru_RU", QStringLiteral(","), std::nullopt},
        PriceCase{"C", QStringLiteral("9999.99"), QStringLiteral("9999.99"), 999999},
        PriceCase{"C", QStringLiteral("9999.991"), std::nullopt},
        PriceCase{"C", QStringLiteral("00009999.990"), QStringLiteral("9999.99"), 999999},
        PriceCase{"C", QStringLiteral("99999999999999999999999"), std::nullopt},
        PriceCase{"C", QStringLiteral("12,345"), QStringLiteral("12.34"), 1234}, // half to even
        PriceCase{"C", QStringLiteral("0.125"), QStringLiteral("0.12"), 12},
        PriceCase{"C", QStringLiteral("0.135"), QStringLiteral("0.14"), 14},
        // Stored forms whose thousands separator is a punctuation mark.
        PriceCase{"en_US", QStringLiteral("1,234.50"), QStringLiteral("1,234.50"), 123450},
        PriceCase{"de_DE", QStringLiteral("1.234,50"), QStringLiteral("1.234,50\u00A0"), 123450},
        PriceCase{"de_DE", QStringLiteral("1.2.3"), std::nullopt}));

// PriceTextFromHundredths writes no grouping, so 123456 under ru_RU is "1234,56". CurrencyText
// groups under ru_RU and adds the trailing no-break space, but writes plain "1234.50" under C.
TEST(PriceText, FromFileHundredthsAndCurrencyForm) {
    const QLocale ru(QStringLiteral("ru_RU"));
    EXPECT_EQ(PriceTextFromHundredths(123456, ru), QStringLiteral("1234,56"));
    EXPECT_EQ(PriceTextFromHundredths(5, QLocale::c()), QStringLiteral("0.05"));
    EXPECT_EQ(CurrencyText(1234.5, ru), QStringLiteral("1\u00A0234,50\u00A0"));
    EXPECT_EQ(CurrencyText(1234.5, QLocale::c()), QStringLiteral("1234.50"));
    // A price stored under another locale still reads.
    EXPECT_EQ(PriceHundredths(QStringLiteral("12.50"), ru), 1250);
    EXPECT_EQ(PriceHundredths(QStringLiteral("1\u00A0234,50\u00A0"), QLocale::c()), 123450);
    // Where the other locale's decimal separator groups thousands here, it is still read
    // as the decimal separator, never dropped (which made a hundred times the price).
    const QLocale en(QStringLiteral("en_US")), de(QStringLiteral("de_DE"));
    EXPECT_EQ(PriceHundredths(QStringLiteral("1,50\u00A0"), en), 150);
    EXPECT_EQ(PriceHundredths(QStringLiteral("12.34"), de), 1234);
    EXPECT_EQ(PriceHundredths(QStringLiteral("1,234.50"), en), 123450);
    EXPECT_EQ(PriceHundredths(QStringLiteral("1.234,50"), de), 123450);
    // Under de_DE, "1,234.50" has a decimal comma followed by a dot, and it is refused with
    // nullopt.
    EXPECT_EQ(PriceHundredths(QStringLiteral("1,234.50"), de), std::nullopt);
}

namespace {

// Every test here starts from the template database plus one stored product, PLU 7 "Seven" with
// barcode 4600000000000.
class GoodsChecksTest : public test::TemplateDbTest {
protected:
    void SetUp() override {
        TemplateDbTest::SetUp();
        exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) "
                            "VALUES (7, 'Seven', 'weight', '1.00', '4600000000000')"));
        // The refresh lets the dataset see the row inserted by SQL, so storedId() reads row 0 as
        // that product.
        db.products().refresh();
    }

    // A new row (ID 0) or the stored row 7 with changes.
    QStringList check(QVariantList record) {
        // Each call uses a fresh GoodsChecks and keeps the record as the checks left it in last,
        // because check may rewrite the type and price.
        GoodsChecks checks(db.connection());
        const QStringList messages = checks.check(record);
        last = record;
        return messages;
    }
    // Fields in dataset order: a null ID for a new row, then PLU, name, type, price and barcode.
    QVariantList fresh(QVariant plu, QString price = QStringLiteral("1"), QString barcode = {}) {
        return {QVariant(), plu, QStringLiteral("N"), QStringLiteral("weight"), price, barcode};
    }
    QVariant storedId() { return db.products().value(0, ProductsDataSet::ID); }

    QVariantList last;
};

} // namespace

// Messages come in a fixed order, price then PLU then barcode, one for each failed check. A row's
// own PLU and barcode never count against it. The test accepts PLUs 8 and 70 and refuses 0, null,
// 100000000 and -3. A barcode is refused for 14 digits, a letter, a minus sign or a leading space.
TEST_F(GoodsChecksTest, MessagesInOrderOnePerFailedCheck) {
    struct Case {
        QVariantList record;
        QStringList messages;
    };
    const QVariantList existing{storedId(),
                                7,
                                QStringLiteral("Seven"),
                                QStringLiteral("weight"),
                                QStringLiteral("2"),
                                QStringLiteral("4600000000000")};
    QVariantList renumbered = existing;
    renumbered[ProductsDataSet::PLU] = 70;
    const Case cases[] = {
        {fresh(8), {}},
        {existing, {}},   // its own PLU and barcode do not count
        {renumbered, {}}, // nor its own barcode under a new PLU
        {fresh(7), {QStringLiteral("PLU exists: 7")}},
        {fresh(0), {QStringLiteral("Incorrect PLU: 0")}},
        {fresh(QVariant()), {QStringLiteral("Incorrect PLU: 0")}},
        {fresh(100000000), {QStringLiteral("Incorrect PLU: 100000000")}},
        {fresh(-3), {QStringLiteral("Incorrect PLU: -3")}},
        {fresh(8, QStringLiteral("10000")),
         {QStringLiteral("Incorrect price: 10000 (at most 9999.99)")}},
        {fresh(8, QStringLiteral("1"), QStringLiteral("4600000000000")),
         {QStringLiteral("Barcode exists: 4600000000000")}},
        {fresh(8, QStringLiteral("1"), QStringLiteral("46000000000001")),
         {QStringLiteral("Incorrect barcode: 46000000000001")}},
        {fresh(8, QStringLiteral("1"), QStringLiteral("12A")),
         {QStringLiteral("Incorrect barcode: 12A")}},
        {fresh(8, QStringLiteral("1"), QStringLiteral("-1")),
         {QStringLiteral("Incorrect barcode: -1")}},
        {fresh(8, QStringLiteral("1"), QStringLiteral(" 12")),
         {QStringLiteral("Incorrect barcode:  12")}},
        {fresh(8, QStringLiteral("1"), QStringLiteral("4600000000001")), {}},
        // A new row shares the stored row's barcode whatever PLU it gives.
        {fresh(7, QStringLiteral("1.2.3"), QStringLiteral("4600000000000")),
         {QStringLiteral("Incorrect price: 1.2.3 (at most 9999.99)"),
          QStringLiteral("PLU exists: 7"), QStringLiteral("Barcode exists: 4600000000000")}},
        {fresh(0, QStringLiteral("x1.2.3"), QStringLiteral("12345678901234")),
         {QStringLiteral("Incorrect price: x1.2.3 (at most 9999.99)"),
          QStringLiteral("Incorrect PLU: 0"), QStringLiteral("Incorrect barcode: 12345678901234")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.record), c.messages) << c.record[1].toString().toStdString();
}

// An empty type becomes "weight" and the typed "12." is stored as "12.00".
TEST_F(GoodsChecksTest, NormalisesTypeAndPrice) {
    EXPECT_TRUE(
        check({QVariant(), 9, QString(), QString(), QStringLiteral("12."), QVariant()}).isEmpty());
    EXPECT_EQ(last[ProductsDataSet::Type].toString(), QStringLiteral("weight"));
    EXPECT_EQ(last[ProductsDataSet::Price].toString(), QStringLiteral("12.00"));

    // Under another language the empty type takes that language's weight word, and the
    // messages come in the language too.
    currentLanguageFile().open(test::stagedProgramFolder() + QStringLiteral("/Languages/RUS"));
    // Sets the default locale to Russian; the price is then stored in that locale's own form and
    // the messages come in Russian.
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    GoodsChecks checks(db.connection());
    QVariantList rec{QVariant(), 0, QString(), QString(), QStringLiteral("1 234,5"), QVariant()};
    EXPECT_EQ(checks.check(rec), QStringList{QStringLiteral("Неверный номер PLU: 0")});
    EXPECT_EQ(rec[ProductsDataSet::Type].toString(), QStringLiteral("весовой"));
    EXPECT_EQ(rec[ProductsDataSet::Price].toString(), QStringLiteral("1\u00A0234,50\u00A0"));
    // The limit of a refused price in the locale's own form.
    QVariantList dear{QVariant(), 9, QString(), QString(), QStringLiteral("12500"), QVariant()};
    // The limit in the message is written in the locale's own form, with a no-break space grouping
    // the thousands.
    EXPECT_EQ(checks.check(dear),
              QStringList{QStringLiteral("Неверная цена: 12500 (не более 9\u00A0999,99)")});
}

TEST_F(GoodsChecksTest, GateOfTheGoodsDataset) {
    CollectingNotifier notifier;
    bool active = true;
    // The lambda lets the test turn the checks off later by setting active to false.
    InstallGoodsChecks(db, notifier, [&active] { return active; });
    ProductsDataSet& goods = db.products();
    const QStringList before = dump();

    // Appending PLU 7 with a bad price throws GoodsRefused, sends both messages to the notifier,
    // and leaves the table as dump() showed it before.
    EXPECT_THROW(goods.append({{QStringLiteral("PLU"), 7},
                               {QStringLiteral("Price"), QStringLiteral("1.2.3")}}),
                 GoodsRefused);
    EXPECT_EQ(notifier.messages(),
              (QStringList{QStringLiteral("Incorrect price: 1.2.3 (at most 9999.99)"),
                           QStringLiteral("PLU exists: 7")}));
    EXPECT_EQ(dump(), before);

    // An edit that keeps the PLU passes and stores the normalised price.
    notifier.clear();
    // "3,5" passes under the default locale and is stored as "3.50".
    goods.post(0, {{QStringLiteral("Price"), QStringLiteral("3,5")}});
    EXPECT_TRUE(notifier.messages().isEmpty());
    EXPECT_EQ(goods.value(0, ProductsDataSet::Price).toString(), QStringLiteral("3.50"));
    // A goods item with a barcode can take another PLU.
    goods.post(0, {{QStringLiteral("PLU"), 70}});
    EXPECT_TRUE(notifier.messages().isEmpty()) << notifier.messages().join(u'\n').toStdString();
    EXPECT_EQ(goods.value(0, ProductsDataSet::PLU).toInt(), 70);
    // Changing the barcode to one that another row has is refused.
    goods.append({{QStringLiteral("PLU"), 8}, {QStringLiteral("Barcode"), QStringLiteral("1")}});
    EXPECT_THROW(goods.post(goods.currentRow(),
                            {{QStringLiteral("Barcode"), QStringLiteral("4600000000000")}}),
                 GoodsRefused);
    EXPECT_EQ(notifier.messages(), QStringList{QStringLiteral("Barcode exists: 4600000000000")});

    // While the pages load, rows are stored as they are.
    active = false;
    // With the predicate false nothing is checked, so the invalid price "abc" is stored as typed.
    goods.append({{QStringLiteral("PLU"), 9}, {QStringLiteral("Price"), QStringLiteral("abc")}});
    EXPECT_EQ(goods.value(goods.currentRow(), ProductsDataSet::Price).toString(),
              QStringLiteral("abc"));
}

// EAN-13 and EAN-8 check digits; other barcodes have none to judge and get no warning.
TEST(BarcodeCheckDigit, WrongOnesAreWarnedAbout) {
    struct Case {
        const char* barcode;
        std::optional<int> expected; // the check digit; nullopt: none to judge
        bool warned;
    };
    const Case cases[] = {
        {"4006381333931", 1, false},
        {"5901234123457", 7, false},
        {"0000000000000", 0, false},
        {"4600000000008", 8, false},
        {"4600000000000", 8, true},
        {"5901234123458", 7, true},
        {"96385074", 4, false},
        {"73513537", 7, false},
        {"96385070", 4, true},
        {"", std::nullopt, false},
        {"123", std::nullopt, false},
        {"590123412345", std::nullopt, false},   // 12 digits
        {"59012341234570", std::nullopt, false}, // 14 digits
        {"-1234567", std::nullopt, false},
        {"9638507A", std::nullopt, false},
        {" 6385074", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const QString barcode = QString::fromLatin1(c.barcode);
        EXPECT_EQ(EanCheckDigit(barcode), c.expected) << c.barcode;
        const QString warning = BarcodeCheckDigitWarning(barcode);
        EXPECT_EQ(!warning.isEmpty(), c.warned) << c.barcode;
        if (c.warned) {
            EXPECT_TRUE(warning.contains(barcode)) << warning.toStdString();
            EXPECT_TRUE(
                warning.endsWith(QString::number(*c.expected) + QStringLiteral(" expected")))
                << warning.toStdString();
        }
    }
}

// A wrong check digit is a warning only: the row is stored.
TEST_F(GoodsChecksTest, WrongCheckDigitIsNoRefusal) {
    // 5901234123458 ends in 8 where 7 is expected, yet the checks return no message, so the row
    // would be stored.
    EXPECT_EQ(check(fresh(5, QStringLiteral("1"), QStringLiteral("5901234123458"))), QStringList());
}
