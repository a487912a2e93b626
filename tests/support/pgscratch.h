#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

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

// A test with a database of its own on the scratch server: skipped (failed under CI)
// when there is no server; `admin` is a connection to the server's first database and
// `name` the test's own database, dropped again at the end.
class ScratchPgTest : public ::testing::Test {
protected:
    explicit ScratchPgTest(QString stem) : m_stem(std::move(stem)) {}
    void SetUp() override;
    void TearDown() override;
    // A connection of the given name to the test's own database.
    QSqlDatabase connectOwn(const QString& connection) const;
    // The URL of a database on the server, as the program takes it.
    QString urlOf(const QString& database) const;

    QUrl url;
    QSqlDatabase admin;
    QString name;

private:
    QString m_stem;
    QString m_adminConnection;
};

} // namespace dm::test
