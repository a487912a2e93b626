#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>

namespace dm::test {

// The program folder that the build staged (executables, System/, Languages/).
QString stagedProgramFolder();
QString sourceDir();
QString testDataDir();

// A scratch copy of the staged program folder in a temporary directory, without
// terminal.ini, History.log or Data/ unless the test makes them.
class ScratchProgramFolder {
public:
    ScratchProgramFolder();
    QString root() const;
    QString path(const QString& relative) const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// Whether the tests run under CI (environment variable CI set to "true" or "1").
bool runsUnderCi();

// For a test that cannot set up what it needs (root, network namespaces, socat, a program
// of the system): outside CI it is skipped with the reason; under CI, where all of that is
// installed, it fails, so that what it covers never goes untested there. Call it as
// `return skipOrFail("...");` from SetUp or the test body.
void skipOrFail(const std::string& reason,
                std::source_location where = std::source_location::current());

bool copyTree(const QString& from, const QString& to);

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes bytes as the whole file, making its folder; a failure fails the test.
void writeFile(const QString& path, const QByteArray& data);

// Each row of each query as its cells joined by "|", the queries' rows one after another; a
// query that fails fails the test.
QStringList rowsAsText(const QSqlDatabase& db, std::initializer_list<const char*> queries);

// What a dmctl run gave: its exit status (-1 when it crashed) and both outputs.
struct DmctlRun {
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs the program folder's dmctl on the database db in English, under the locale given
// (LC_ALL), and waits for it.
DmctlRun runDmctl(const ScratchProgramFolder& folder, const QString& db, const QStringList& args,
                  const QString& locale = QStringLiteral("C.UTF-8"));

} // namespace dm::test
