// Starts the real program in a scratch program folder, as a shop would, and closes it as a
// logout would.
#include "app/fileversion.h"
#include "app/inifile.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

using namespace dm;

namespace {

int count(QSqlDatabase& db, const QString& table) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)) || !q.next())
        return -1;
    return q.value(0).toInt();
}

QVariant single(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

// Every field of every goods row, in ID order.
QList<QStringList> goodsRows(QSqlDatabase& db) {
    QList<QStringList> rows;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM Products ORDER BY ID")))
        return rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

// A connection of its own to a database file, removed again however the test ends.
class Connection {
public:
    explicit Connection(const QString& path) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.open();
    }
    ~Connection() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase& db() { return m_db; }

private:
    const QString m_name = QStringLiteral("check");
    QSqlDatabase m_db;
};

// The network namespace a process runs in, as its link names it ("net:[4026531840]").
std::string netNamespaceOf(const QString& pid) {
    char target[128] = {};
    const QByteArray link = QStringLiteral("/proc/%1/ns/net").arg(pid).toLocal8Bit();
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

class DataManagerProcess : public ::testing::Test {
protected:
    test::ScratchProgramFolder folder;
    const QString ini = folder.path(QStringLiteral("System/terminal.ini"));
    QStringList prefix; // the command the program is started through

    void SetUp() override {
        ASSERT_TRUE(QFileInfo::exists(folder.path(QStringLiteral("datamanager"))));
        // No serial ports, so the machine's own stay untouched.
        ASSERT_TRUE(
            writeIniValue(ini, QStringLiteral("Serial"), QStringLiteral("COM1"), QString()));
        // As root the program gets a network namespace of its own, with nothing but a
        // loopback that is down: its discovery finds no interface to broadcast on, so
        // nothing reaches the machine's network. Otherwise it starts as a user would.
        if (::geteuid() == 0) {
            if (QProcess::execute(QStringLiteral("unshare"),
                                  {QStringLiteral("-n"), QStringLiteral("true")}) != 0)
                return test::skipOrFail("unshare -n cannot make a network namespace here");
            prefix = QStringList{QStringLiteral("unshare"), QStringLiteral("-n")};
        }
    }

    // Starts the program, waits until it has loaded everything, then asks it to end as a
    // logout does, and checks that it ended cleanly.
    void runUntilLoadedThenTerminate() {
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        const QStringList command =
            prefix + QStringList{folder.path(QStringLiteral("datamanager"))};
        proc.start(command.first(), command.mid(1));
        ASSERT_TRUE(proc.waitForStarted(10000));

        // The language is written late in the reload sequence; the termination request is
        // handled by the event loop, which only runs once the reload has finished.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && proc.state() == QProcess::Running &&
               readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Language")).isEmpty())
            QThread::msleep(20);
        ASSERT_EQ(proc.state(), QProcess::Running);
        if (!prefix.isEmpty()) {
            const std::string own = netNamespaceOf(QStringLiteral("self"));
            const std::string its = netNamespaceOf(QString::number(proc.processId()));
            EXPECT_FALSE(its.empty());
            EXPECT_NE(its, own);
        }
        proc.terminate();
        ASSERT_TRUE(proc.waitForFinished(30000));
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0);
    }
};

} // namespace

TEST_F(DataManagerProcess, FirstStartMakesSettingsAndDatabaseAndShutsDownClean) {
    runUntilLoadedThenTerminate();

    const QString base = readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Base"));
    EXPECT_EQ(QFileInfo(base).canonicalFilePath(),
              QFileInfo(folder.path(QStringLiteral("Data/Base.sqlite"))).canonicalFilePath());
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Language")),
              QStringLiteral("ENG"));
    {
        Connection c(base);
        QSqlDatabase& db = c.db();
        ASSERT_TRUE(db.isOpen());
        EXPECT_EQ(count(db, QStringLiteral("TicketLines")), 8);
        EXPECT_EQ(count(db, QStringLiteral("Salesmen")), 9);
        const int keypads = count(db, QStringLiteral("KeyPads"));
        EXPECT_GE(keypads, 1);
        EXPECT_EQ(count(db, QStringLiteral("Keys")), 33 * keypads);
        EXPECT_EQ(count(db, QStringLiteral("Products")), 0);
        EXPECT_EQ(count(db, QStringLiteral("ScalesSettings")), 0);
        EXPECT_EQ(count(db, QStringLiteral("Totals")), 0);
    }
    // Compaction leaves nothing behind but the database itself.
    EXPECT_EQ(QDir(folder.path(QStringLiteral("Data"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Base.sqlite")});
}

// A database from which most goods were deleted holds their pages as free pages; closing
// the program gives them back, and the file is whole and keeps every row left.
TEST_F(DataManagerProcess, ClosingCompactsTheDatabaseAndKeepsItWhole) {
    const QString base = folder.path(QStringLiteral("Data/Base.sqlite"));
    ASSERT_TRUE(QDir().mkpath(folder.path(QStringLiteral("Data"))));
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), base));
    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Global"), QStringLiteral("Base"), base));
    QList<QStringList> kept;
    {
        Connection c(base);
        QSqlDatabase& db = c.db();
        ASSERT_TRUE(db.isOpen());
        ASSERT_EQ(single(db, QStringLiteral("PRAGMA auto_vacuum")).toInt(), 0);
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Products (PLU, RVTName, Name, Type, "
                                             "Price, Ingredients) VALUES (?, ?, ?, ?, ?, ?)")));
        for (int plu = 1; plu <= 2000; ++plu) {
            const QString name = QStringLiteral("Goods %1").arg(plu);
            for (const QVariant& v :
                 {QVariant(plu), QVariant(name), QVariant(name), QVariant(QStringLiteral("weight")),
                  QVariant(QStringLiteral("%1.25").arg(plu % 97)),
                  QVariant(QString(400, QChar(u'a' + plu % 26)))})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(db.commit());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Products WHERE PLU % 100 <> 7")));
        kept = goodsRows(db);
        ASSERT_EQ(kept.size(), 20);
        ASSERT_GT(single(db, QStringLiteral("PRAGMA freelist_count")).toInt(), 100);
    }
    const qint64 before = QFileInfo(base).size();

    runUntilLoadedThenTerminate();

    EXPECT_LT(QFileInfo(base).size(), before / 4);
    {
        Connection c(base);
        QSqlDatabase& db = c.db();
        ASSERT_TRUE(db.isOpen());
        EXPECT_EQ(single(db, QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(single(db, QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
        EXPECT_EQ(goodsRows(db), kept);
    }
    EXPECT_EQ(QDir(folder.path(QStringLiteral("Data"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Base.sqlite")});
}

// --help and --version answer in the terminal and end before Qt looks for a display: run
// where no window can be made (no display, a platform that does not exist), they still
// print and end well, and the program folder is left as it was.
TEST(DataManagerOptions, HelpAndVersionPrintAndEndWithoutAWindow) {
    test::ScratchProgramFolder folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    struct Run {
        bool normalExit = false;
        int code = -1;
        QString out;
        QString err;
    };
    const auto run = [&](const QStringList& args) {
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.start(folder.path(QStringLiteral("datamanager")), args);
        Run r;
        if (!proc.waitForFinished(30000)) {
            proc.kill();
            proc.waitForFinished();
            return r;
        }
        r.normalExit = proc.exitStatus() == QProcess::NormalExit;
        r.code = proc.exitCode();
        r.out = QString::fromLocal8Bit(proc.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(proc.readAllStandardError());
        return r;
    };

    // Where a window is asked for, this environment cannot give one.
    const Run window = run({});
    EXPECT_FALSE(window.normalExit && window.code == 0) << window.err.toStdString();

    const QString version = QStringLiteral("datamanager ") + ReadFileVersion() + u'\n';
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^datamanager \\d+\\.\\d+\\.\\d+\\.\\d+\\n$"))
                    .match(version)
                    .hasMatch())
        << version.toStdString();
    const struct {
        QStringList args;
        bool help;
    } cases[] = {{{QStringLiteral("--version")}, false},
                 {{QStringLiteral("-v")}, false},
                 {{QStringLiteral("--help")}, true},
                 {{QStringLiteral("-h")}, true},
                 // The first of them decides; Qt's own options around it do not matter.
                 {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--help"),
                   QStringLiteral("--version")},
                  true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Run r = run(c.args);
        EXPECT_TRUE(r.normalExit);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        if (c.help) {
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: datamanager")))
                << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("--version"))) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.out, version);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("System/terminal.ini"))));
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("Data"))));
}
