#include "editors/goodschecks.h"
#include "scalefiles/totalsfile.h"

#include "transfertest.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace dm;
using namespace dm::test;

namespace {

// Scales of this file live on 127.0.0.80 to 127.0.0.89; nothing listens on .89.
QString at(int n) {
    return QStringLiteral("127.0.0.%1").arg(n);
}

struct Result {
    int code;
    QString out, err;
};

// Each row a query gives, as text; the database is opened for the query alone.
QStringList queryRows(const QString& path, const char* sql) {
    Database db;
    db.open(path);
    const QStringList out = test::rowsAsText(db.connection(), {sql});
    db.close();
    return out;
}

// What a download replaces: the goods, ticket lines, operators and keys.
QStringList scaleData(const QString& path) {
    QStringList out;
    for (const char* sql : {"SELECT PLU, RVTName, Type, Price, Barcode FROM Products ORDER BY PLU",
                            "SELECT ID, Data FROM TicketLines ORDER BY ID",
                            "SELECT ID, Name, Password FROM Salesmen ORDER BY ID",
                            "SELECT ID, PLU FROM Keys ORDER BY ID"})
        out << queryRows(path, sql);
    return out;
}

TEST(DmctlTransfer, UploadDownloadAndTotals) {
    ScratchProgramFolder folder;
    QDir().mkpath(folder.path(QStringLiteral("Data")));
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")),
                            folder.path(QStringLiteral("Data/Base.sqlite"))));
    QFile::setPermissions(folder.path(QStringLiteral("Data/Base.sqlite")),
                          QFile::ReadOwner | QFile::WriteOwner);
    {
        // One goods block to send, on key 1, and operators with passwords of their own.
        Database db;
        db.open(folder.path(QStringLiteral("Data/Base.sqlite")));
        db.products().append({{QStringLiteral("PLU"), 12},
                              {QStringLiteral("RVTName"), QStringLiteral("Plums")},
                              {QStringLiteral("Type"), WeightTypeText()},
                              {QStringLiteral("Price"), QStringLiteral("3.10")}});
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("UPDATE Keys SET PLU = 12 WHERE ID = 101")));
        EXPECT_TRUE(q.exec(QStringLiteral("UPDATE Salesmen SET Password = 4000 + ID")));
        q.finish();
        db.close();
    }
    QTemporaryDir scaleFiles;
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {QStringLiteral("--address"), at(80), QStringLiteral("--folder"), scaleFiles.path()}));
    // A scale that drops the connection instead of answering the first file block.
    QTemporaryDir droppingFiles;
    SimProcess dropping;
    ASSERT_TRUE(
        dropping.start({QStringLiteral("--address"), at(82), QStringLiteral("--folder"),
                        droppingFiles.path(), QStringLiteral("--fault"), QStringLiteral("drop"),
                        QStringLiteral("--fault-at"), QStringLiteral("2")}));

    // A scale that refuses the first goods block.
    QTemporaryDir stoppingFiles;
    SimProcess stopping;
    ASSERT_TRUE(stopping.start({QStringLiteral("--address"), at(83), QStringLiteral("--folder"),
                                stoppingFiles.path(), QStringLiteral("--stop-at-block"),
                                QStringLiteral("1")}));

    const auto dmctl = [&](const QStringList& args) {
        QProcess p;
        p.start(dmctlPath(), QStringList{QStringLiteral("--program-folder"), folder.root(),
                                         QStringLiteral("--language"), QStringLiteral("ENG")} +
                                 args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return Result{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError())};
    };
    const QString scale = QStringLiteral("--scale");
    struct Step {
        QStringList args;
        int code;
        QString output; // a line expected on standard output
    };
    const auto run = [&](std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.args.join(u' ').toStdString());
            const Result r = dmctl(s.args);
            EXPECT_EQ(r.code, s.code) << r.out.toStdString() << r.err.toStdString();
            if (!s.output.isEmpty()) {
                EXPECT_TRUE(r.out.split(u'\n').contains(s.output)) << r.out.toStdString();
            }
        }
    };
    run({
        {{QStringLiteral("upload"), scale, at(80)},
         0,
         QStringLiteral("Uploading completed (<127.0.0.80>)")},
        // Several scales at once: each line behind its scale's address.
        {{QStringLiteral("upload"), scale, at(89), scale, at(80)},
         1,
         QStringLiteral("127.0.0.89: Connection failed to scales (127.0.0.89)")},
        {{QStringLiteral("upload"), scale, at(82)}, 1, QStringLiteral("Uploading error")},
    });

    // The scale now holds the four files. The database changes meanwhile; a download
    // brings back what was sent, row for row.
    const QString base = folder.path(QStringLiteral("Data/Base.sqlite"));
    const QStringList sent = scaleData(base);
    EXPECT_TRUE(sent.contains(QStringLiteral("12|Plums|weight|3.10|")))
        << sent.join(u'\n').toStdString();
    {
        Database db;
        db.open(base);
        QSqlQuery q(db.connection());
        for (const char* sql :
             {"DELETE FROM Products",
              "INSERT INTO Products (PLU, RVTName, Type, Price) "
              "VALUES (99, 'Stale', 'weight', '1.00')",
              "UPDATE TicketLines SET Data = 'Stale line'",
              "UPDATE Salesmen SET Name = 'Stale', Password = '1'", "UPDATE Keys SET PLU = 99"})
            EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        q.finish();
        db.close();
    }
    ASSERT_NE(scaleData(base), sent);
    run({
        {{QStringLiteral("download"), scale, at(80)},
         0,
         QStringLiteral("Downloading completed (127.0.0.80)")},
    });
    EXPECT_EQ(scaleData(base), sent);

    run({
        {{QStringLiteral("totals"), scale, at(80)}, 1, QStringLiteral("Totals is absent")},
        {{QStringLiteral("upload")}, 2, QString()},
        {{QStringLiteral("upload"), scale, at(80), QStringLiteral("--found")}, 2, QString()},
        {{QStringLiteral("download"), scale, at(80), scale, at(81)}, 2, QString()},
        {{QStringLiteral("totals"), scale, at(80), QStringLiteral("--bogus")}, 2, QString()},
    });
    EXPECT_TRUE(queryRows(base, "SELECT * FROM Totals").isEmpty());
    // The scale that took none of the goods is named with the count of blocks.
    run({{{QStringLiteral("upload"), scale, at(83)},
          1,
          QStringLiteral("The scales took 0 of 1 goods blocks (<127.0.0.83>)")}});
    QByteArray totals;
    AppendTotalsRecord(
        totals, {5, false, 1500, 3, 9000, 17, QDateTime(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC)});
    writeFile(QDir(scaleFiles.path()).filePath(QStringLiteral("Totals.dat")), totals);
    run({{{QStringLiteral("totals"), scale, at(80)},
          0,
          QStringLiteral("Downloading data (IP:127.0.0.80)")}});
    // Under the scale's address, without a name (it has no row in the scales list), in
    // kilograms; PLU 5 is no goods of the database, so the row has no goods name.
    EXPECT_EQ(queryRows(base, "SELECT Scales, IP, PLU, Name, Type, DayWeight, DayNum, "
                              "MonthWeight, MonthNum, Last FROM Totals"),
              QStringList{QStringLiteral("|127.0.0.80|5||weight|1.5|3|9|17|2024-01-02 09:00:00")});

    for (const char* name : {"RVT.dat", "Salesmen.dat", "keyboard.dat"}) {
        const QString file = QString::fromLatin1(name);
        EXPECT_FALSE(readFile(QDir(scaleFiles.path()).filePath(file)).isEmpty()) << name;
        EXPECT_EQ(readFile(QDir(scaleFiles.path()).filePath(file)),
                  readFile(folder.path(QStringLiteral("Export/") + file)))
            << name;
    }
}

// Totals fetched twice from the same scale, or read twice from a card, are stored once;
// the second run says how many records were already there. Two identical records of
// one reading are both kept.
TEST(DmctlTransfer, TotalsReadTwiceLeaveOneCopy) {
    ScratchProgramFolder folder;
    QDir().mkpath(folder.path(QStringLiteral("Data")));
    const QString base = folder.path(QStringLiteral("Data/Base.sqlite"));
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), base));
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner);

    const QDateTime nine(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC);
    const TotalsFileRecord plums{5, false, 1500, 3, 9000, 17, nine};
    const TotalsFileRecord buns{6, true, 4, 2, 40, 20, nine};
    QByteArray totals;
    for (const TotalsFileRecord& r : {plums, plums, buns})
        AppendTotalsRecord(totals, r);

    QTemporaryDir first, second, card;
    writeFile(QDir(first.path()).filePath(QStringLiteral("Totals.dat")), totals);
    writeFile(QDir(second.path()).filePath(QStringLiteral("Totals.dat")), totals);
    writeFile(QDir(card.path()).filePath(QStringLiteral("summary.dat")), totals);
    SimProcess sim84, sim85;
    ASSERT_TRUE(sim84.start(
        {QStringLiteral("--address"), at(84), QStringLiteral("--folder"), first.path()}));
    ASSERT_TRUE(sim85.start(
        {QStringLiteral("--address"), at(85), QStringLiteral("--folder"), second.path()}));

    const auto dmctl = [&](const QStringList& args, const char* language = "ENG") {
        QProcess p;
        p.start(dmctlPath(),
                QStringList{QStringLiteral("--program-folder"), folder.root(),
                            QStringLiteral("--language"), QString::fromLatin1(language)} +
                    args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(u' ').toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const auto rowsPerSource = [&] {
        return queryRows(base, "SELECT IP, COUNT(*) FROM Totals GROUP BY IP ORDER BY IP");
    };
    const QString stored = QStringLiteral("Totals records already stored, not added again: %1");
    const QStringList totals84 = {QStringLiteral("totals"), QStringLiteral("--scale"), at(84)};

    // The first reading keeps both copies of the repeated record.
    QString out = dmctl(totals84);
    EXPECT_FALSE(out.contains(QStringLiteral("already stored"))) << out.toStdString();
    EXPECT_EQ(rowsPerSource(), QStringList{QStringLiteral("127.0.0.84|3")});

    // Read again: nothing added, and the line under the completion message says so.
    out = dmctl(totals84);
    const QStringList lines = out.split(u'\n');
    const qsizetype line = lines.indexOf(stored.arg(3));
    ASSERT_GT(line, 0) << out.toStdString();
    EXPECT_TRUE(lines[line - 1].startsWith(QStringLiteral("Downloading completed")))
        << out.toStdString();
    EXPECT_EQ(rowsPerSource(), QStringList{QStringLiteral("127.0.0.84|3")});

    // A new sale changes one record: that one is added. The same file from another
    // scale is that scale's own.
    QByteArray later;
    TotalsFileRecord moreBuns = buns;
    moreBuns.dayQuantity += 1;
    moreBuns.dayTransactions += 1;
    for (const TotalsFileRecord& r : {plums, plums, moreBuns})
        AppendTotalsRecord(later, r);
    writeFile(QDir(first.path()).filePath(QStringLiteral("Totals.dat")), later);
    out = dmctl({QStringLiteral("totals"), QStringLiteral("--scale"), at(84),
                 QStringLiteral("--scale"), at(85)});
    EXPECT_TRUE(out.contains(stored.arg(2))) << out.toStdString();
    EXPECT_EQ(rowsPerSource(),
              (QStringList{QStringLiteral("127.0.0.84|4"), QStringLiteral("127.0.0.85|3")}));

    // The card: read twice, stored once; the Russian text says it.
    out = dmctl(
        {QStringLiteral("card"), QStringLiteral("totals"), QStringLiteral("--root"), card.path()});
    EXPECT_FALSE(out.contains(QStringLiteral("already stored"))) << out.toStdString();
    out = dmctl(
        {QStringLiteral("card"), QStringLiteral("totals"), QStringLiteral("--root"), card.path()},
        "RUS");
    EXPECT_TRUE(
        out.contains(QStringLiteral("Записи итогов уже были в базе и повторно не добавлены: 3")))
        << out.toStdString();
    EXPECT_EQ(rowsPerSource(),
              (QStringList{QStringLiteral("127.0.0.84|4"), QStringLiteral("127.0.0.85|3"),
                           QStringLiteral("miniSD|3")}));
}

} // namespace
