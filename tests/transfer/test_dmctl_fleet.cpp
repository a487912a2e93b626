// dmctl serving several scales: --jobs 1 as one scale after another with the lines of
// old, --pending after a scale went away during an upload, --changed-only after a price
// change, and the lines of scales served at once. Scales on 127.0.4.x.
#include "db/database.h"
#include "editors/goodschecks.h"

#include "transfertest.h"

#include <QProcess>
#include <QSqlQuery>

using namespace dm;
using namespace dm::test;

namespace {

// Each scale in this file gets an address on 127.0.4.x. In the first test no simulator is started
// at at(9), so the connection to it fails.
QString at(int n) {
    return QStringLiteral("127.0.4.%1").arg(n);
}

// The result of one dmctl run: the exit code, the non-empty lines of standard output (dmctl()
// drops the empty ones), and standard error as a single text.
struct Result {
    int code;
    QStringList out;
    QString err;
};

class DmctlFleetTest : public ::testing::Test {
protected:
    // Each test works on its own copy of System/Default.sqlite, saved as Data/Base.sqlite and set
    // to owner read and write so it can be written. The copy holds one weight good, PLU 12 at
    // 3.10, so every upload has a goods block to send.
    void SetUp() override {
        QDir().mkpath(folder.path(QStringLiteral("Data")));
        base = folder.path(QStringLiteral("Data/Base.sqlite"));
        ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), base));
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner);
        sql({"INSERT INTO Products (PLU, RVTName, Type, Price) VALUES (12, 'Plums', 'weight', "
             "'3.10')"});
    }
    // Each statement runs on a connection opened for this call alone, and the connection is closed
    // before returning, so a dmctl process started afterwards sees the change. A failing statement
    // is reported with its own text, and the remaining statements still run.
    void sql(std::initializer_list<const char*> statements) {
        Database db;
        db.open(base);
        QSqlQuery q(db.connection());
        for (const char* s : statements)
            EXPECT_TRUE(q.exec(QString::fromLatin1(s))) << s;
        // The query is finished first so the connection is not closed while the query is still
        // active.
        q.finish();
        db.close();
    }
    // Runs the dmctl binary with the scratch program folder and English texts placed ahead of the
    // test's own arguments, and waits up to 60 seconds for it to finish. Standard output comes
    // back as whole lines, so a test can compare the full list or look for one line.
    Result dmctl(const QStringList& args) {
        QProcess p;
        p.start(dmctlPath(), QStringList{QStringLiteral("--program-folder"), folder.root(),
                                         QStringLiteral("--language"), QStringLiteral("ENG")} +
                                 args);
        EXPECT_TRUE(p.waitForFinished(60000));
        QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
        // The final newline would leave an empty last element. Removing every empty string also
        // means comparisons ignore blank lines.
        out.removeAll(QString());
        return {p.exitCode(), out, QString::fromUtf8(p.readAllStandardError())};
    }
    // Starts a simulated scale at the given address, with a temporary folder of its own and any
    // extra arguments appended. The fixture owns both through unique_ptr, so the returned
    // reference stays valid as the vectors grow.
    SimProcess& sim(const QString& address, const QStringList& extra = {}) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        sims.push_back(std::make_unique<SimProcess>());
        EXPECT_TRUE(
            sims.back()->start(QStringList{QStringLiteral("--address"), address,
                                           QStringLiteral("--folder"), dirs.back()->path()} +
                               extra));
        return *sims.back();
    }

    ScratchProgramFolder folder;
    QString base;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    // The two vectors grow together: the n-th simulator uses the n-th folder. Members are
    // destroyed in reverse order, so the simulators are destroyed before the folders they use.
    std::vector<std::unique_ptr<SimProcess>> sims;
};

// With --jobs 1 the scales are served in the order given, and the lines carry no address prefix.
// The failure at .9 does not stop the upload to .1, but the single failure makes the exit code 1.
TEST_F(DmctlFleetTest, JobsOneServesOneScaleAfterAnotherWithTheLinesOfOld) {
    sim(at(1));
    const Result r = dmctl({QStringLiteral("upload"), QStringLiteral("--jobs"), QStringLiteral("1"),
                            QStringLiteral("--scale"), at(9), QStringLiteral("--scale"), at(1)});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, (QStringList{
                         QStringLiteral("Goods file making..."),
                         QStringLiteral("Ticket file making..."),
                         QStringLiteral("Salesmen file making..."),
                         QStringLiteral("Connecting..."),
                         QStringLiteral("Connection failed to scales (127.0.4.9)"),
                         QStringLiteral("Connecting..."),
                         QStringLiteral("Uploading data (<127.0.4.1>)"),
                         QStringLiteral("Uploading completed (<127.0.4.1>)"),
                     }));
}

// With --jobs 4 the two scales are served at once, and every line starts with "address: ". The
// scale at .12 refuses goods block 1, so it took 0 of 1 blocks. The last line counts the
// completed, failed and cancelled scales.
TEST_F(DmctlFleetTest, SeveralAtOnceNameTheirScaleOnEachLineAndSumUp) {
    sim(at(11));
    sim(at(12), {QStringLiteral("--stop-at-block"), QStringLiteral("1")});
    const Result r = dmctl({QStringLiteral("upload"), QStringLiteral("--jobs"), QStringLiteral("4"),
                            QStringLiteral("--scale"), at(11), QStringLiteral("--scale"), at(12)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("127.0.4.11: Uploading completed (<127.0.4.11>)")))
        << r.out.join(u'\n').toStdString();
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("127.0.4.12: The scales took 0 of 1 goods blocks (<127.0.4.12>)")));
    EXPECT_EQ(r.out.last(), QStringLiteral("Completed: 1, failed: 1, cancelled: 0"));
    // Usage errors.
    for (const QStringList& bad :
         {QStringList{QStringLiteral("upload"), QStringLiteral("--jobs"), QStringLiteral("0"),
                      QStringLiteral("--scale"), at(11)},
          QStringList{QStringLiteral("upload"), QStringLiteral("--pending"),
                      QStringLiteral("--scale"), at(11)},
          QStringList{QStringLiteral("totals"), QStringLiteral("--pending")},
          QStringList{QStringLiteral("totals"), QStringLiteral("--changed-only"),
                      QStringLiteral("--scale"), at(11)}}) {
        SCOPED_TRACE(bad.join(u' ').toStdString());
        // Each of these argument combinations must be refused with exit code 2 before any scale is
        // contacted.
        EXPECT_EQ(dmctl(bad).code, 2);
    }
}

TEST_F(DmctlFleetTest, PendingServesTheScalesThatMissedTheDataAndChangedOnlyTheGoods) {
    // These two rows are the scales that --pending serves when no --scale is named.
    sql({"INSERT INTO ScalesSettings (Name, IP, Keypad) VALUES ('Kept', '127.0.4.21', '')",
         "INSERT INTO ScalesSettings (Name, IP, Keypad) VALUES ('Gone', '127.0.4.22', '')"});
    sim(at(21));
    // The second goes away in the middle of the first upload: the connection drops at the
    // ticket file.
    auto gone = std::make_unique<SimProcess>();
    // The folder is declared outside the first simulator's lifetime, so the simulator restarted at
    // the same address finds the same files.
    QTemporaryDir goneFiles;
    ASSERT_TRUE(gone->start({QStringLiteral("--address"), at(22), QStringLiteral("--folder"),
                             goneFiles.path(), QStringLiteral("--fault"), QStringLiteral("drop"),
                             QStringLiteral("--fault-at"), QStringLiteral("3")}));
    Result r = dmctl({QStringLiteral("upload"), QStringLiteral("--pending")});
    // The run exits with 1 because the upload to Gone broke off.
    EXPECT_EQ(r.code, 1);
    // Stops the dropping simulator so its address is free for the one started next.
    gone.reset();

    // Back again: only it is served.
    SimProcess back;
    ASSERT_TRUE(back.start(
        {QStringLiteral("--address"), at(22), QStringLiteral("--folder"), goneFiles.path()}));
    r = dmctl({QStringLiteral("upload"), QStringLiteral("--pending"), QStringLiteral("--jobs"),
               QStringLiteral("1")});
    // Kept already has the data from the first run, so only Gone is pending now and it completes.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Uploading completed (Gone <127.0.4.22>)")))
        << r.out.join(u'\n').toStdString();
    EXPECT_FALSE(r.out.join(u'\n').contains(QStringLiteral("127.0.4.21")));
    r = dmctl({QStringLiteral("upload"), QStringLiteral("--pending")});
    EXPECT_EQ(r.code, 0);
    // When nothing is pending, the only output line says so and the exit code is 0.
    EXPECT_EQ(r.out, QStringList{QStringLiteral("dmctl upload: no scale is pending")});

    // A price changes: with --changed-only each scale gets the goods file alone.
    sql({"UPDATE Products SET Price = '3.20' WHERE PLU = 12"});
    // The price change makes Kept pending again even though it took the earlier data.
    r = dmctl(
        {QStringLiteral("upload"), QStringLiteral("--pending"), QStringLiteral("--changed-only")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The test expects two lines in Kept's JSON log and inspects only the last one. There, the
    // files list begins with a single one-block entry that names products.dat, and RVT.dat does
    // not appear.
    r = dmctl({QStringLiteral("log"), QStringLiteral("--scale"), at(21), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(r.out.size(), 2);
    EXPECT_TRUE(r.out.last().contains(QStringLiteral("\"files\":[{\"blocks\":1,\"bytes\"")))
        << r.out.last().toStdString();
    EXPECT_TRUE(r.out.last().contains(QStringLiteral("products.dat")));
    EXPECT_FALSE(r.out.last().contains(QStringLiteral("RVT.dat")));
}

} // namespace
