// scale-sim --demo-totals: the totals file it holds, read with the program's reader and
// fetched by dmctl.
#include "db/database.h"
#include "editors/goodschecks.h"
#include "scalefiles/goodsfile.h"
#include "scalefiles/totalsfile.h"

#include "transfertest.h"

#include <QProcess>
#include <QSet>
#include <QSqlQuery>

using namespace dm;
using namespace dm::test;

namespace {

// Scales of this file live on 127.0.0.240 to 127.0.0.243.
QString at(int n) {
    return QStringLiteral("127.0.0.%1").arg(n);
}

struct Goods {
    int32_t plu;
    bool byCount;
};

QByteArray goodsFile(std::initializer_list<Goods> goods) {
    ScaleCodePage page;
    page.select(1033);
    QByteArray out;
    for (const Goods& g : goods) {
        GoodsFileItem item;
        item.plu = g.plu;
        item.byCount = g.byCount;
        item.priceHundredths = 100;
        item.name = QStringLiteral("Item %1").arg(g.plu);
        AppendGoodsRecord(out, item, page);
    }
    return out;
}

// The totals file a simulator started with args holds once it is ready.
QByteArray demoTotals(const QString& folder, const QStringList& args) {
    SimProcess sim;
    EXPECT_TRUE(sim.start(
        QStringList{QStringLiteral("--address"), at(243), QStringLiteral("--folder"), folder} +
        args));
    return readFile(folder + QStringLiteral("/Totals.dat"));
}

// Checks every record as sales of the goods could have left it: a PLU of the goods with
// its type, positive quantities and transactions (the month's at least the day's), and
// the last sale on a whole hour of a shop's day in the last week, not after now.
void expectPlausible(const QByteArray& file, int count, const QList<Goods>& goods) {
    const std::vector<TotalsFileRecord> records = DecodeTotalsFile(file);
    ASSERT_EQ(int(records.size()), count);
    const QDateTime now = QDateTime::currentDateTime();
    QSet<int32_t> seen;
    for (const TotalsFileRecord& r : records) {
        SCOPED_TRACE(r.plu);
        const auto g = std::find_if(goods.begin(), goods.end(),
                                    [&](const Goods& x) { return x.plu == r.plu; });
        ASSERT_NE(g, goods.end());
        EXPECT_EQ(r.byCount, g->byCount);
        EXPECT_GT(r.dayQuantity, 0);
        EXPECT_GE(r.monthQuantity, r.dayQuantity);
        EXPECT_GE(r.dayTransactions, 1);
        EXPECT_GE(r.monthTransactions, r.dayTransactions);
        // The record holds the scale's wall-clock time.
        const QDateTime last(r.last.date(), r.last.time());
        EXPECT_LE(last, now);
        EXPECT_GE(last.date(), now.date().addDays(-7));
        EXPECT_GE(last.time().hour(), 8);
        EXPECT_LE(last.time().hour(), 20);
        EXPECT_EQ(last.time().minute(), 0);
        seen.insert(r.plu);
    }
    // Each goods item before any comes twice.
    EXPECT_EQ(int(seen.size()), std::min(count, int(goods.size())));
}

} // namespace

TEST(DemoTotals, SalesOfTheGoodsTheScaleHoldsOrOfItsOwn) {
    QTemporaryDir dir;
    const QString withGoods = dir.filePath(QStringLiteral("goods"));
    writeFile(withGoods + QStringLiteral("/products.dat"),
              goodsFile({{12, false}, {40, true}, {7, false}}));
    const QByteArray seeded =
        demoTotals(withGoods, {QStringLiteral("--demo-totals"), QStringLiteral("7"),
                               QStringLiteral("--demo-seed"), QStringLiteral("42")});
    expectPlausible(seeded, 7, {{12, false}, {40, true}, {7, false}});

    // The same seed gives the same sales (within the hour), another seed others.
    const int hour = QTime::currentTime().hour();
    const QByteArray again =
        demoTotals(withGoods, {QStringLiteral("--demo-totals"), QStringLiteral("7"),
                               QStringLiteral("--demo-seed"), QStringLiteral("42")});
    if (QTime::currentTime().hour() == hour) {
        EXPECT_EQ(again, seeded);
    }
    EXPECT_NE(demoTotals(withGoods, {QStringLiteral("--demo-totals"), QStringLiteral("7"),
                                     QStringLiteral("--demo-seed"), QStringLiteral("43")}),
              seeded);

    // No goods file, or one that cannot be read: goods of its own.
    const QList<Goods> own = {{1, false}, {2, true}, {3, false}, {4, true}, {5, false}, {6, false}};
    const QString empty = dir.filePath(QStringLiteral("empty"));
    expectPlausible(demoTotals(empty, {QStringLiteral("--demo-totals"), QStringLiteral("20")}), 20,
                    own);
    const QString broken = dir.filePath(QStringLiteral("broken"));
    writeFile(broken + QStringLiteral("/PRODUCTS.DAT"), QByteArray("\x01\x02\x03", 3));
    expectPlausible(demoTotals(broken, {QStringLiteral("--demo-totals"), QStringLiteral("3")}), 3,
                    own);
}

// What the README's section on trying the program does with dmctl: goods uploaded to the
// scale become the goods of its sales, and the totals fetched land in the database.
TEST(DemoTotals, FollowTheUploadedGoodsAndAreFetchedByDmctl) {
    ScratchProgramFolder folder;
    QDir().mkpath(folder.path(QStringLiteral("Data")));
    const QString base = folder.path(QStringLiteral("Data/Base.sqlite"));
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), base));
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner);
    {
        Database db;
        db.open(base);
        for (const auto& [plu, name, type] :
             {std::tuple{12, "Plums", WeightTypeText()}, std::tuple{30, "Buns", CountTypeText()}})
            db.products().append({{QStringLiteral("PLU"), plu},
                                  {QStringLiteral("RVTName"), QString::fromLatin1(name)},
                                  {QStringLiteral("Type"), type},
                                  {QStringLiteral("Price"), QStringLiteral("3.10")}});
        db.close();
    }
    QTemporaryDir scaleFiles;
    SimProcess sim;
    ASSERT_TRUE(
        sim.start({QStringLiteral("--address"), at(240), QStringLiteral("--folder"),
                   scaleFiles.path(), QStringLiteral("--demo-totals"), QStringLiteral("5")}));
    const auto dmctl = [&](const QStringList& args) {
        QProcess p;
        p.start(dmctlPath(), QStringList{QStringLiteral("--program-folder"), folder.root(),
                                         QStringLiteral("--language"), QStringLiteral("ENG")} +
                                 args + QStringList{QStringLiteral("--serial-ports"), QString()});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0)
            << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
    };
    dmctl({QStringLiteral("upload"), QStringLiteral("--scale"), at(240)});
    expectPlausible(readFile(scaleFiles.filePath(QStringLiteral("Totals.dat"))), 5,
                    {{12, false}, {30, true}});
    dmctl({QStringLiteral("totals"), QStringLiteral("--scale"), at(240)});

    Database db;
    db.open(base);
    QSqlQuery q(db.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT PLU, Name, \"Type\", IP FROM Totals ORDER BY ID")));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const bool plums = q.value(0).toInt() == 12;
        EXPECT_EQ(q.value(1).toString(), plums ? QStringLiteral("Plums") : QStringLiteral("Buns"));
        EXPECT_EQ(q.value(2).toString(), plums ? WeightTypeText() : CountTypeText());
        EXPECT_EQ(q.value(3).toString(), at(240));
    }
    EXPECT_EQ(rows, 5);
}
