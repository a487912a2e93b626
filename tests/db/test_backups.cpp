// The copies of the database kept before its goods are replaced.
#include "app/errors.h"
#include "app/notifier.h"
#include "commsupport.h"
#include "db/backups.h"
#include "db/dbtexts.h"
#include "dbfixture.h"
#include "scalefiles/scalefileio.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QProcess>

using namespace dm;
using namespace dm::test;

namespace {

class Backups : public DbFixture {
protected:
    QStringList goodsOf(const QString& file) {
        Database copy;
        copy.open(file);
        QStringList goods;
        for (int r = 0; r < copy.products().recordCount(); ++r)
            goods.append(copy.products().value(r, ProductsDataSet::PLU).toString() + u' ' +
                         copy.products().value(r, ProductsDataSet::RVTName).toString());
        return goods;
    }
};

} // namespace

TEST_F(Backups, NamedByTimeUniqueInOneSecondAndTheLastOnesKept) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QString folder = dir.filePath(QStringLiteral("Backups"));
    // Another database's copy and a file of the user's share the folder; they stay.
    writeFile(folder + QStringLiteral("/Shop 2020-01-01 00-00-00.sqlite"), "another database");
    writeFile(folder + QStringLiteral("/notes.txt"), "the user's");

    const QDateTime start(QDate(2024, 5, 1), QTime(14, 5, 9));
    const int made = kBackupsKept + 3;
    QStringList copies;
    for (int i = 0; i < made; ++i) {
        exec(QStringLiteral("INSERT INTO Products (PLU, RVTName) VALUES (?, ?)"),
             {i + 1, QStringLiteral("item %1").arg(i + 1)});
        // The first three in one second.
        copies.append(BackupDatabase(path, start.addSecs(i < 3 ? 0 : i)));
    }
    const QStringList names = {QStringLiteral("Base 2024-05-01 14-05-09.sqlite"),
                               QStringLiteral("Base 2024-05-01 14-05-09 (2).sqlite"),
                               QStringLiteral("Base 2024-05-01 14-05-09 (3).sqlite"),
                               QStringLiteral("Base 2024-05-01 14-05-12.sqlite")};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(copies[i], QDir(folder).filePath(names[i]));

    // The newest are kept, oldest first; nothing else in the folder is touched and no
    // part of a copy is left.
    const QStringList kept = copies.mid(made - kBackupsKept);
    EXPECT_EQ(ListBackups(path), kept);
    QStringList entries;
    for (const QString& k : kept)
        entries.append(QFileInfo(k).fileName());
    entries << QStringLiteral("Shop 2020-01-01 00-00-00.sqlite") << QStringLiteral("notes.txt");
    entries.sort();
    EXPECT_EQ(folderEntries(folder), entries);

    // Each copy is a whole database with the goods of its moment, readable by whoever may
    // read the database.
    EXPECT_EQ(goodsOf(kept.first()).size(), made - kBackupsKept + 1);
    EXPECT_EQ(goodsOf(kept.last()).size(), made);
    EXPECT_EQ(QFileInfo(kept.last()).permissions(), QFileInfo(path).permissions());
}

TEST_F(Backups, WithoutACopyTheGoodsAreNotReplaced) {
    exec(QStringLiteral("INSERT INTO Products (PLU, RVTName) VALUES (7, 'Kept')"));
    db.products().refresh();
    // A file where the folder would go: no copy can be made.
    writeFile(dir.filePath(QStringLiteral("Backups")), "not a folder");
    const QString exportDir = dir.filePath(QStringLiteral("Export"));
    writeFile(exportDir + QStringLiteral("/products.dat"),
              readFile(testDataDir() + QStringLiteral("/scalefiles/goods_plu1_ab.dat")));

    CollectingNotifier notifier;
    ScaleFiles files(db, exportDir);
    QString error;
    try {
        files.ReadGoodsFile(notifier, GoodsReplace::AllGoods);
    } catch (const DataError& e) {
        error = e.text();
    }
    const QString prefix = dbtext::backupFailed(BackupFolder(path), QString());
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_GT(error.size(), prefix.size()); // the reason follows
    EXPECT_EQ(goodsOf(path), QStringList{QStringLiteral("7 Kept")});
    EXPECT_EQ(db.products().recordCount(), 1);
}

namespace {

// The scale of this file lives on 127.0.0.231.
const QString kScale = QStringLiteral("127.0.0.231");

struct Dmctl {
    int code = -1;
    QString out, err;
};

Dmctl dmctl(const ScratchProgramFolder& folder, const QStringList& args) {
    QProcess p;
    p.start(dmctlPath(), QStringList{QStringLiteral("--program-folder"), folder.root(),
                                     QStringLiteral("--language"), QStringLiteral("ENG")} +
                             args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The goods that a download from the scale or a card load replaces are in a copy of the
// database, named on the way; where no copy can be made, the goods stay.
TEST(BackupsOfImports, ADownloadAndACardLoadKeepTheGoodsTheyReplace) {
    ScratchProgramFolder folder;
    const QString base = folder.path(QStringLiteral("Data/Base.sqlite"));
    writeFile(base, readFile(folder.path(QStringLiteral("System/Default.sqlite"))));
    {
        Database db;
        db.open(base);
        db.products().append(
            {{QStringLiteral("PLU"), 42}, {QStringLiteral("RVTName"), QStringLiteral("Old")}});
    }
    const auto goods = [](const QString& file) {
        Database db;
        db.open(file);
        QStringList plus;
        for (int r = 0; r < db.products().recordCount(); ++r)
            plus.append(db.products().value(r, ProductsDataSet::PLU).toString());
        return plus;
    };
    const QByteArray goodsFile =
        readFile(testDataDir() + QStringLiteral("/scalefiles/goods_plu1_ab.dat"));

    QTemporaryDir scaleFiles;
    writeFile(scaleFiles.filePath(QStringLiteral("products.dat")), goodsFile);
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {QStringLiteral("--address"), kScale, QStringLiteral("--folder"), scaleFiles.path()}));
    const Dmctl download =
        dmctl(folder, {QStringLiteral("download"), QStringLiteral("--scale"), kScale});
    QStringList copies = ListBackups(base);
    ASSERT_EQ(copies.size(), 1) << download.out.toStdString() << download.err.toStdString();
    EXPECT_EQ(goods(copies[0]), QStringList{QStringLiteral("42")});
    EXPECT_EQ(goods(base), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(download.out.split(u'\n').contains(dbtext::backupKept(copies[0])))
        << download.out.toStdString();

    QTemporaryDir card;
    writeFile(card.filePath(QStringLiteral("products.dat")), goodsFile);
    const Dmctl load = dmctl(folder, {QStringLiteral("card"), QStringLiteral("load"),
                                      QStringLiteral("--root"), card.path()});
    copies = ListBackups(base);
    ASSERT_EQ(copies.size(), 2) << load.out.toStdString() << load.err.toStdString();
    EXPECT_EQ(goods(copies[1]), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(load.out.split(u'\n').contains(dbtext::backupKept(copies[1])))
        << load.out.toStdString();

    // No room for a copy: the download stops with the reason and the goods stay.
    QDir(BackupFolder(base)).removeRecursively();
    writeFile(BackupFolder(base), "not a folder");
    const Dmctl refused =
        dmctl(folder, {QStringLiteral("download"), QStringLiteral("--scale"), kScale});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.out.contains(dbtext::backupFailed(BackupFolder(base), QString())))
        << refused.out.toStdString();
    EXPECT_EQ(goods(base), QStringList{QStringLiteral("1")});
}
