// Starts the real program in a scratch program folder, as a shop would on first start.
#include "app/fileversion.h"
#include "app/inifile.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

using namespace dm;

namespace {
int count(QSqlDatabase& db, const QString& table) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)) || !q.next())
        return -1;
    return q.value(0).toInt();
}
} // namespace

TEST(DataManagerProcess, FirstStartMakesSettingsAndDatabaseAndShutsDownClean) {
    test::ScratchProgramFolder folder;
    ASSERT_TRUE(QFileInfo::exists(folder.path(QStringLiteral("datamanager"))));
    // A first start, but for the serial ports: none, so the machine's own stay untouched.
    const QString ini = folder.path(QStringLiteral("System/terminal.ini"));
    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Serial"), QStringLiteral("COM1"), QString()));

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.start(folder.path(QStringLiteral("datamanager")), {});
    ASSERT_TRUE(proc.waitForStarted(10000));

    // The language is written late in the reload sequence; the termination request is
    // handled by the event loop, which only runs once the reload has finished.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() &&
           readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Language")).isEmpty())
        QThread::msleep(50);
    proc.terminate();
    ASSERT_TRUE(proc.waitForFinished(30000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);

    const QString base = readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Base"));
    EXPECT_EQ(QFileInfo(base).canonicalFilePath(),
              QFileInfo(folder.path(QStringLiteral("Data/Base.sqlite"))).canonicalFilePath());
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Language")),
              QStringLiteral("ENG"));

    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(base);
        ASSERT_TRUE(db.open());
        EXPECT_EQ(count(db, QStringLiteral("TicketLines")), 8);
        EXPECT_EQ(count(db, QStringLiteral("Salesmen")), 9);
        const int keypads = count(db, QStringLiteral("KeyPads"));
        EXPECT_GE(keypads, 1);
        EXPECT_EQ(count(db, QStringLiteral("Keys")), 33 * keypads);
        EXPECT_EQ(count(db, QStringLiteral("Products")), 0);
        EXPECT_EQ(count(db, QStringLiteral("ScalesSettings")), 0);
        EXPECT_EQ(count(db, QStringLiteral("Totals")), 0);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    // Compaction leaves nothing behind but the database itself.
    EXPECT_EQ(QDir(folder.path(QStringLiteral("Data"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Base.sqlite")});
}

// --help and --version answer in the terminal and end before Qt looks for a display: run
// where no window can be made (no display, a platform that does not exist), they still
// print and end well, and the program folder is left as it was.
TEST(DataManagerProcess, HelpAndVersionPrintAndEndWithoutAWindow) {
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
