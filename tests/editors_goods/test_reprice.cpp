/*
 * Tests how typed price changes are read and applied, and how repriceGoods applies one change to a
 * list of Products rows. PriceChange::parse turns typed text into a whole number: ten-thousandths
 * of a percent or hundredths of a currency unit. apply turns an old price in hundredths into a new
 * price in hundredths. repriceGoods takes row identities, changes the rows that pass, and returns
 * counts plus report lines for the refused rows. The fixture stores rows directly and reads prices
 * back with plain SQL, so the assertions see the text the file holds.
 */
#include "../db/dbfixture.h"
#include "editors/goodschecks.h"
#include "editors/reprice.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dm;

namespace {

// Parses in the C locale. If parsing fails, it records a non-fatal failure naming the text and
// returns a zero change so the test can go on.
PriceChange percent(const char* text) {
    const auto c =
        PriceChange::parse(PriceChange::Kind::Percent, QString::fromLatin1(text), QLocale::c());
    EXPECT_TRUE(c.has_value()) << text;
    return c.value_or(PriceChange::percentTenThousandths(0));
}

// The same as percent, for amounts in hundredths, so "0.5" gives 50.
PriceChange amount(const char* text) {
    const auto c =
        PriceChange::parse(PriceChange::Kind::Amount, QString::fromLatin1(text), QLocale::c());
    EXPECT_TRUE(c.has_value()) << text;
    return c.value_or(PriceChange::amountHundredths(0));
}

// A fresh database file with goods stored as given, unchecked (as a file import of an
// older version could have left them).
class RepriceTest : public test::DbFixture {
protected:
    // Returns the dataset's row identity for the new row, not its PLU. repriceGoods takes these
    // identities.
    qint64 add(qint64 plu, const QString& name, const QString& price,
               const QString& barcode = QString()) {
        const int row = db.products().append({{QStringLiteral("PLU"), plu},
                                              {QStringLiteral("RVTName"), name},
                                              {QStringLiteral("Type"), WeightTypeText()},
                                              {QStringLiteral("Price"), price},
                                              {QStringLiteral("Barcode"), barcode}});
        return db.products().rowIdentity(row);
    }
    // Gives "PLU=Price" pairs ordered by PLU, using the stored text, so the formatting of written
    // prices is checked too.
    QStringList prices() {
        QStringList out;
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT PLU, Price FROM Products ORDER BY PLU")));
        while (q.next())
            out << q.value(0).toString() + u'=' + q.value(1).toString();
        return out;
    }
};

} // namespace

TEST(PriceChange, ReadsTypedChanges) {
    struct Case {
        PriceChange::Kind kind;
        const char16_t* typed;
        // A value of 10 percent is stored as 100000, and an amount of 0.5 as 50. nullopt means the
        // text must be refused.
        std::optional<int64_t> value; // ten-thousandths of a percent, or hundredths
        QLocale::Language language = QLocale::C;
    };
    using K = PriceChange::Kind;
    // Worked limits: "1000000" percent is 10^6 × 10^4 = 10000000000, the largest percent accepted,
    // and one more ten-thousandth is refused. "9999.99" is the largest amount accepted, while
    // "10000" is refused.
    const Case cases[] = {
        {K::Percent, u"10", 100000},
        {K::Percent, u"+10%", 100000},
        {K::Percent, u"-2.5", -25000},
        {K::Percent, u"-2,5", -25000},
        {K::Percent, u" 0.0001 ", 1},
        {K::Percent, u".5", 5000},
        {K::Percent, u"12.", 120000},
        {K::Percent, u"-2,5", -25000, QLocale::Russian},
        {K::Percent, u"1000000", 10000000000LL},
        {K::Percent, u"1000000.0001", std::nullopt}, // beyond any useful change
        {K::Percent, u"0.00001", std::nullopt},      // finer than a ten-thousandth
        {K::Percent, u"", std::nullopt},
        {K::Percent, u"-", std::nullopt},
        {K::Percent, u".", std::nullopt},
        {K::Percent, u"1.2.3", std::nullopt},
        {K::Percent, u"10a", std::nullopt},
        {K::Percent, u"--1", std::nullopt},
        {K::Amount, u"0.5", 50},
        {K::Amount, u"-1", -100},
        {K::Amount, u"1 000,25", 100025, QLocale::Russian},
        {K::Amount, u"9999.99", 999999},
        {K::Amount, u"0.505", std::nullopt}, // an amount is whole kopecks
        {K::Amount, u"10000", std::nullopt},
        {K::Amount, u"5%", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        const auto change = PriceChange::parse(c.kind, typed, QLocale(c.language));
        // ASSERT ends the test on a mismatch, so *c.value below is read only when both sides hold
        // a value.
        ASSERT_EQ(change.has_value(), c.value.has_value());
        if (change) {
            EXPECT_EQ(change->kind(), c.kind);
            EXPECT_EQ(change->value(), *c.value);
        }
    }
    // Percent text keeps its sign and adds "%". Amount text gets an explicit sign and two decimals
    // in the locale's separator, so 50 hundredths prints as "+0,50" in Russian.
    EXPECT_EQ(percent("-2.5").text(QLocale::c()), QStringLiteral("-2.5%"));
    EXPECT_EQ(amount("0.5").text(QLocale(QLocale::Russian)), QStringLiteral("+0,50"));
}

TEST(PriceChange, RoundsHalfAwayFromZeroOnWholeHundredths) {
    struct Case {
        int64_t old;
        PriceChange change;
        int64_t expected;
    };
    // Each percent case works out old × (1 + p): for example, 105 × 1.10 = 115.5 becomes 116. The
    // 115 and 35 rows only give the expected result if the product is not rounded through binary
    // floating point. apply does not clamp: it returns 1000000 and -51 as they are, and the limits
    // are checked only in repriceGoods.
    const Case cases[] = {
        {100, percent("10"), 110},
        {105, percent("10"), 116},             // 115.5
        {105, percent("-10"), 95},             // 94.5
        {250, percent("0.5"), 251},            // 251.25
        {250, percent("0.7"), 252},            // 251.75
        {1, percent("-50"), 1},                // 0.5
        {1, percent("-50.0001"), 0},           // 0.499999
        {333, percent("33.3333"), 444},        // 443.999889
        {115, percent("10"), 127},             // 1.265; in floating point 1.2649999... and 1.26
        {35, percent("50"), 53},               // 0.525; in floating point 0.5249999...
        {900000, percent("11.111"), 999999},   // exactly the highest price
        {900000, percent("11.1111"), 1000000}, // 999999.9
        {999999, percent("0.0001"), 1000000},  // 999999.999999
        {100, percent("-100"), 0},
        {101, percent("-150"), -51}, // -50.5, away from zero
        {100, amount("0.5"), 150},
        {100, amount("-1"), 0},
        {1, amount("-0.02"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(c.old).arg(c.change.text(QLocale::c())).toStdString());
        // Amount cases add hundredths: 100 + 50 = 150, and 1 − 2 = −1.
        EXPECT_EQ(c.change.apply(c.old), c.expected);
    }
}

// One pass over rows that pass and rows that are refused for each reason: the refused
// ones keep their prices, the others are changed, and one report names the refused.
TEST_F(RepriceTest, ChangesThePassingRowsAndReportsTheRefused) {
    // Fixes the default locale so that anything formatted with it matches the point-decimal texts
    // expected below.
    QLocale::setDefault(QLocale::c());
    // 1.05 × 1.10 = 1.155, which rounds to 1.16.
    const qint64 milk = add(1, QStringLiteral("Milk"), QStringLiteral("1.05"));
    // 9500.00 × 1.10 = 10450.00, which is above 9999.99, so the row is refused and keeps its
    // price.
    const qint64 caviar = add(2, QStringLiteral("Caviar"), QStringLiteral("9500.00"));
    // 0.04 × 1.10 = 0.044, which rounds back to 0.04. The row still counts as changed: 7 asked
    // minus 4 refused gives 3.
    const qint64 salt = add(3, QStringLiteral("Salt"), QStringLiteral("0.04"));
    // The barcode "12A" fails the goods check, so the row is refused before any new price is
    // computed.
    const qint64 tea = add(4, QStringLiteral("Tea"), QStringLiteral("2.00"), QStringLiteral("12A"));
    // 9090.90 × 1.10 = 9999.99, exactly the highest price, so it is accepted.
    const qint64 honey = add(5, QStringLiteral("Honey"), QStringLiteral("9090.90"));
    // The stored price is already out of range, so the report names "Incorrect price" rather than
    // the new price.
    const qint64 oil = add(6, QStringLiteral("Oil"), QStringLiteral("20000.00"));
    // This row is not in the list, so it must keep 3.00.
    add(7, QStringLiteral("Not asked"), QStringLiteral("3.00"));
    // This identity matches none of the seven rows added, so its report line has no PLU.
    const qint64 gone = 999;

    const RepriceResult r =
        repriceGoods(db, {milk, caviar, salt, tea, honey, oil, gone}, percent("10"), QLocale::c());
    // asked counts every identity passed in, including the missing one.
    EXPECT_EQ(r.asked, 7);
    EXPECT_EQ(r.changed, 3);
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("1=1.16"), QStringLiteral("2=9500.00"),
                                     QStringLiteral("3=0.04"), QStringLiteral("4=2.00"),
                                     QStringLiteral("5=9999.99"), QStringLiteral("6=20000.00"),
                                     QStringLiteral("7=3.00")}));
    // The summary line comes first, then one line per refused row in the order the identities were
    // given.
    EXPECT_EQ(r.report(),
              (QStringList{
                  QStringLiteral("Prices changed: 3 of 7"),
                  QStringLiteral("PLU 2 (Caviar): the new price 10450.00 would be above 9999.99"),
                  QStringLiteral("PLU 4 (Tea): Incorrect barcode: 12A"),
                  QStringLiteral("PLU 6 (Oil): Incorrect price: 20000.00"),
                  QStringLiteral("The record no longer exists in table Products."),
              }));
    // The dataset shows what was stored.
    EXPECT_EQ(db.products().lookup(QStringLiteral("PLU"), 1, QStringLiteral("Price")).toString(),
              QStringLiteral("1.16"));

    // Milk goes from 1.16 − 1.15 to 0.01, the lowest accepted price. Salt would go from 0.04 −
    // 1.15 to −1.11, so it is refused.
    const RepriceResult down = repriceGoods(db, {milk, salt}, amount("-1.15"), QLocale::c());
    EXPECT_EQ(down.changed, 1);
    EXPECT_EQ(
        down.report(),
        (QStringList{QStringLiteral("Prices changed: 1 of 2"),
                     QStringLiteral("PLU 3 (Salt): the new price -1.11 would be below 0.01")}));
    EXPECT_EQ(prices().mid(0, 3),
              (QStringList{QStringLiteral("1=0.01"), QStringLiteral("2=9500.00"),
                           QStringLiteral("3=0.04")}));
}

// Prices stored in a locale that groups thousands and writes a decimal comma are read and
// written back in that form.
TEST_F(RepriceTest, KeepsTheLocalesStoredForm) {
    // In this locale CurrencyText groups thousands and uses a decimal comma. The expected text is
    // built with CurrencyText too, so the exact separators need not be spelled out.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const qint64 id = add(1, QStringLiteral("Sturgeon"), CurrencyText(1234.50, ru));
    // 1234.50 × 1.10 = 1357.95.
    const RepriceResult r = repriceGoods(db, {id}, percent("10"), ru);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(prices(), QStringList{QStringLiteral("1=") + CurrencyText(1357.95, ru)});
}

// A statement that fails halfway through leaves every price as it was, those changed
// before the failure too.
TEST_F(RepriceTest, DatabaseFailureMidwayLeavesEveryPrice) {
    QLocale::setDefault(QLocale::c());
    QList<qint64> ids;
    for (int plu = 1; plu <= 4; ++plu)
        ids << add(plu, QStringLiteral("Item %1").arg(plu), QStringLiteral("%1.00").arg(plu));
    const QStringList before = prices();
    // PLUs 1 and 2 are updated before the trigger aborts on PLU 3. Expecting them unchanged
    // afterwards requires the whole run to be undone together.
    exec(QStringLiteral("CREATE TRIGGER fail_at_3 BEFORE UPDATE OF Price ON Products "
                        "WHEN NEW.PLU = 3 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    try {
        repriceGoods(db, ids, percent("10"), QLocale::c());
        // This is reached only if repriceGoods returns instead of throwing DataError.
        ADD_FAILURE() << "the failure was not reported";
    } catch (const DataError& e) {
        // The trigger's message must reach the DataError's text.
        EXPECT_TRUE(e.text().contains(QStringLiteral("the disk is full"))) << e.what();
    }
    EXPECT_EQ(prices(), before);
    EXPECT_EQ(db.products().lookup(QStringLiteral("PLU"), 1, QStringLiteral("Price")).toString(),
              QStringLiteral("1.00"));

    // No transaction was left open: with the fault gone the same change goes through.
    exec(QStringLiteral("DROP TRIGGER fail_at_3"));
    EXPECT_EQ(repriceGoods(db, ids, percent("10"), QLocale::c()).changed, 4);
    // 1.00 → 1.10, 2.00 → 2.20, 3.00 → 3.30 and 4.00 → 4.40, so every row is applied once the
    // trigger is gone.
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("1=1.10"), QStringLiteral("2=2.20"),
                                     QStringLiteral("3=3.30"), QStringLiteral("4=4.40")}));
}
