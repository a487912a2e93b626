/*
 * Gives each test its own PostgreSQL database on the server named by DM_TEST_PG_URL. SetUp reads
 * that URL, opens an admin connection to the database named in the URL's path, and creates a
 * database named from the stem and the process id; TearDown drops it and then releases the admin
 * connection. connectOwn and urlOf reach the test's database only after SetUp has set `url` and
 * `name`.
 */
#include "pgscratch.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

namespace dm::test {

std::optional<QUrl> scratchPgServer() {
    const QUrl url(qEnvironmentVariable("DM_TEST_PG_URL"));
    // Any URL without the postgresql scheme, an unset variable included, counts as no server.
    if (!url.isValid() || url.scheme() != QStringLiteral("postgresql"))
        return std::nullopt;
    return url;
}

QSqlDatabase connectToScratchPg(const QUrl& server, const QString& name, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(server.host());
    // Without a port in the URL, PostgreSQL's default 5432 is used.
    db.setPort(server.port(5432));
    db.setUserName(server.userName());
    db.setDatabaseName(database);
    // EXPECT rather than ASSERT, so the handle is returned even when it did not open;
    // dropScratchPgDatabase checks isOpen before using it.
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

QString createScratchPgDatabase(const QSqlDatabase& admin, const QString& stem) {
    // For example, stem "orders" in process 4242 gives "orders_4242".
    const QString name = stem + u'_' + QString::number(QCoreApplication::applicationPid());
    QSqlQuery q(admin);
    // A database left by an earlier process with the same id would otherwise make CREATE fail at
    // once.
    dropScratchPgDatabase(admin, name);
    // Retries every 100 ms for up to 10 s, roughly a hundred tries, before giving up with the
    // server's last error.
    QDeadlineTimer deadline(10000);
    while (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(name))) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << q.lastError().text().toStdString();
            return QString();
        }
        QThread::msleep(100);
    }
    return name;
}

void dropScratchPgDatabase(const QSqlDatabase& admin, const QString& name) {
    if (admin.isOpen() && !name.isEmpty())
        QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
}

void ScratchPgTest::SetUp() {
    const std::optional<QUrl> server = scratchPgServer();
    if (!server)
        return skipOrFail("DM_TEST_PG_URL names no PostgreSQL server (scripts/test.sh starts one)");
    url = *server;
    m_adminConnection = m_stem + QStringLiteral("-admin");
    // mid(1) drops the path's leading slash: "/postgres" becomes "postgres".
    admin = connectToScratchPg(url, m_adminConnection, url.path().mid(1));
    name = createScratchPgDatabase(admin, m_stem);
    ASSERT_FALSE(name.isEmpty());
}

void ScratchPgTest::TearDown() {
    // The drop needs the admin connection, so it comes before `admin` is reset.
    dropScratchPgDatabase(admin, name);
    // No handle may still use the connection when Qt removes it.
    admin = QSqlDatabase();
    // Empty when SetUp skipped before adding the connection.
    if (!m_adminConnection.isEmpty())
        QSqlDatabase::removeDatabase(m_adminConnection);
}

QSqlDatabase ScratchPgTest::connectOwn(const QString& connection) const {
    return connectToScratchPg(url, connection, name);
}

QString ScratchPgTest::urlOf(const QString& database) const {
    // Only the user, host and port are carried over, no password.
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(url.userName(), url.host())
        .arg(url.port(5432))
        .arg(database);
}

} // namespace dm::test
