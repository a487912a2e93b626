// dmctl reprice through the real executable on a real database file.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dm;

namespace {

using test::DmctlRun;

class DmctlReprice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QDir().mkpath(scratch.path(QStringLiteral("Data")));
        dbPath = scratch.path(QStringLiteral("Data/Shop.sqlite"));
        ASSERT_TRUE(QFile::copy(scratch.path(QStringLiteral("System/Default.sqlite")), dbPath));
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price) VALUES "
                            "(1, 'Milk', 'weight', '1.00'), (2, 'Millet', 'weight', '2.50'), "
                            "(3, 'Semolina', 'weight', '3.00'), "
                            "(4, 'milk powder', 'count', '9999.00'), "
                            "(12, 'Tea', 'count', '4.00')"));
    }

    DmctlRun dmctl(const QStringList& args) {
        // A locale that groups thousands: a price written back by dmctl is in its form.
        return test::runDmctl(scratch, dbPath, QStringList{QStringLiteral("reprice")} + args,
                              QStringLiteral("en_US.UTF-8"));
    }

    QStringList exec(const QString& sql) {
        QStringList rows;
        {
            QSqlDatabase c =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            c.setDatabaseName(dbPath);
            EXPECT_TRUE(c.open());
            QSqlQuery q(c);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            while (q.next())
                rows << q.value(0).toString() + u'=' + q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }
    QStringList prices() {
        return exec(QStringLiteral("SELECT PLU, Price FROM Products ORDER BY PLU"));
    }

    test::ScratchProgramFolder scratch;
    QString dbPath;
};

} // namespace

TEST_F(DmctlReprice, ChangesTheGoodsASearchFinds) {
    // The name search of the goods page: a prefix in any case. The third one found would
    // go above the highest price: it is refused and named, the others are changed.
    DmctlRun r =
        dmctl({QStringLiteral("--percent"), QStringLiteral("10"), QStringLiteral("--search"),
               QStringLiteral("MIL"), QStringLiteral("--in"), QStringLiteral("name")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Prices changed: 2 of 3\n"));
    EXPECT_EQ(r.err, QStringLiteral("dmctl reprice: PLU 4 (milk powder): the new price 10998.90 "
                                    "would be above 9999.99\n"));
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("1=1.10"), QStringLiteral("2=2.75"),
                                     QStringLiteral("3=3.00"), QStringLiteral("4=9999.00"),
                                     QStringLiteral("12=4.00")}));

    // A PLU search is a prefix of the number: 1 and 12.
    r = dmctl({QStringLiteral("--amount"), QStringLiteral("-0.5"), QStringLiteral("--search"),
               QStringLiteral("1"), QStringLiteral("--in"), QStringLiteral("plu")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Prices changed: 2 of 2\n"));
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("1=0.60"), QStringLiteral("2=2.75"),
                                     QStringLiteral("3=3.00"), QStringLiteral("4=9999.00"),
                                     QStringLiteral("12=3.50")}));

    // Without a search: every goods item. The highest price is stored in the locale's
    // grouped form, and read back from it by the next change.
    r = dmctl({QStringLiteral("--amount"), QStringLiteral("0.99")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Prices changed: 5 of 5\n"));
    EXPECT_EQ(prices(), (QStringList{QStringLiteral("1=1.59"), QStringLiteral("2=3.74"),
                                     QStringLiteral("3=3.99"), QStringLiteral("4=9,999.99"),
                                     QStringLiteral("12=4.49")}));
    r = dmctl({QStringLiteral("--percent"), QStringLiteral("-50"), QStringLiteral("--search"),
               QStringLiteral("milk p")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(prices().at(3), QStringLiteral("4=5,000.00")); // 4999.995 rounded up
}

TEST_F(DmctlReprice, UsageErrorsChangeNothing) {
    const QStringList before = prices();
    const QString percent = QStringLiteral("--percent");
    const QString search = QStringLiteral("--search");
    const QString in = QStringLiteral("--in");
    const QStringList cases[] = {
        {},
        {percent, QStringLiteral("5"), QStringLiteral("--amount"), QStringLiteral("1")},
        {percent, QStringLiteral("ten")},
        {QStringLiteral("--amount"), QStringLiteral("0.505")},
        {percent, QStringLiteral("5"), in, QStringLiteral("name")},
        {percent, QStringLiteral("5"), search, QStringLiteral("x"), in, QStringLiteral("colour")},
        // Letters in a PLU search are dropped as the search field drops them; nothing is left
        // to search for, and that must not mean every goods item.
        {percent, QStringLiteral("5"), search, QStringLiteral("abc"), in, QStringLiteral("plu")},
        {percent, QStringLiteral("5"), QStringLiteral("extra")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const DmctlRun r = dmctl(args);
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: dmctl reprice"))) << r.err.toStdString();
    }
    EXPECT_EQ(prices(), before);
}
