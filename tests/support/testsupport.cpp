/*
 * Shared test helpers: folder paths fixed at build time, the skip-or-fail choice under CI, a
 * scratch copy of the staged program folder, file reads and writes, query results flattened to
 * text, and dmctl run as a child process. ScratchProgramFolder copies through copyTree, and
 * runDmctl starts the dmctl inside such a folder.
 */
#include "testsupport.h"

#include <QTemporaryDir>

#include <QProcessEnvironment>

#include <QProcess>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace dm::test {

QString stagedProgramFolder() {
    return QStringLiteral(DM_PROGRAM_DIR);
}
QString sourceDir() {
    return QStringLiteral(DM_SOURCE_DIR);
}
QString testDataDir() {
    return QStringLiteral(DM_TEST_DATA_DIR);
}

bool runsUnderCi() {
    // Trimmed and lower-cased, so " TRUE " counts while "yes" does not.
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1";
}

void skipOrFail(const std::string& reason, std::source_location where) {
    // GTEST_FAIL_AT and GTEST_SKIP both return only from this function, which is why callers must
    // write `return skipOrFail(...)`.
    if (runsUnderCi())
        GTEST_FAIL_AT(where.file_name(), int(where.line()))
            << reason << " (under CI=true a test that cannot set up fails instead of skipping)";
    GTEST_SKIP() << where.file_name() << ':' << where.line() << ": " << reason;
}

bool copyTree(const QString& from, const QString& to) {
    QDir src(from);
    if (!src.exists())
        return false;
    QDir().mkpath(to);
    // Without QDir::Hidden in the filter, hidden entries are not copied.
    const auto entries = src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        const QString target = to + u'/' + fi.fileName();
        if (fi.isDir()) {
            if (!copyTree(fi.absoluteFilePath(), target))
                return false;
        } else {
            // QFile::copy never overwrites, so an existing target is removed first.
            QFile::remove(target);
            if (!QFile::copy(fi.absoluteFilePath(), target))
                return false;
        }
    }
    return true;
}

ScratchProgramFolder::ScratchProgramFolder() {
    const QString staged = stagedProgramFolder();
    // Executables are copied, not linked: the program finds its folder through its own
    // path, which a link would resolve back to the build folder.
    const auto entries =
        QDir(staged).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        const QString target = root() + u'/' + fi.fileName();
        if (fi.isDir()) {
            // Data and Export are left out so each test starts without them.
            if (fi.fileName() == QStringLiteral("Data") ||
                fi.fileName() == QStringLiteral("Export"))
                continue;
            copyTree(fi.absoluteFilePath(), target);
        } else {
            // The temporary directory is new, so nothing is removed first; copy failures are
            // ignored here.
            QFile::copy(fi.absoluteFilePath(), target);
        }
    }
    // Removed after copying, so a test starts without a terminal.ini or history of the staged
    // folder.
    QFile::remove(path(QStringLiteral("System/terminal.ini")));
    QFile::remove(path(QStringLiteral("System/History.log")));
}

QString ScratchProgramFolder::root() const {
    return m_dir.path();
}
QString ScratchProgramFolder::path(const QString& relative) const {
    return m_dir.path() + u'/' + relative;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE returns from this function on failure, so nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

QStringList rowsAsText(const QSqlDatabase& db, std::initializer_list<const char*> queries) {
    QStringList out;
    for (const char* sql : queries) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        while (q.next()) {
            QStringList cells;
            // A row (1, "a") becomes "1|a"; a NULL cell becomes an empty string.
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(u'|');
        }
    }
    return out;
}

DmctlRun runDmctl(const ScratchProgramFolder& folder, const QString& db, const QStringList& args,
                  const QString& locale) {
    // A private XDG_RUNTIME_DIR per run, deleted when the function returns.
    QTemporaryDir runtime;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    // The program folder, the database and English come before the caller's arguments.
    p.start(folder.path(QStringLiteral("dmctl")),
            QStringList{QStringLiteral("--program-folder"), folder.root(), QStringLiteral("--db"),
                        db, QStringLiteral("--language"), QStringLiteral("ENG")} +
                args);
    // Waits at most 60 s.
    EXPECT_TRUE(p.waitForFinished(60000));
    // A crash yields -1 instead of the meaningless exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace dm::test
