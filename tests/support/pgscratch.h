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

} // namespace dm::test
