#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QUrl>

#include <optional>

namespace dm::test {

// The scratch PostgreSQL server the test command starts (DM_TEST_PG_URL), or nullopt
// when none is named (the caller skips, or fails under CI, through skipOrFail).
std::optional<QUrl> scratchPgServer();
// Adds the connection `name` to `database` on the server and opens it (a test failure
// with the server's reason when it does not open).
QSqlDatabase connectToScratchPg(const QUrl& server, const QString& name, const QString& database);

// Makes a database of its own for one test process on the server (the stem and the
// process id, so tests running side by side never share one), dropping an older one of
// that name first; tries again for a while when another CREATE DATABASE holds the
// template. The name, or empty after a test failure.
QString createScratchPgDatabase(const QSqlDatabase& admin, const QString& stem);
void dropScratchPgDatabase(const QSqlDatabase& admin, const QString& name);

} // namespace dm::test
