// The scratch PostgreSQL server the test command starts (DM_TEST_PG_URL) is reachable
// through Qt's PostgreSQL driver, and a database made on it for a test can be dropped
// again: what the tests of server databases stand on.
#include "pgscratch.h"
#include "testsupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(PgServer, TheScratchServerTakesADatabaseOfItsOwn) {
    const std::optional<QUrl> url = dm::test::scratchPgServer();
    if (!url)
        return dm::test::skipOrFail("DM_TEST_PG_URL names no PostgreSQL server "
                                    "(scripts/test.sh starts one)");
    ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")));
    const auto connect = [&](const QString& name, const QString& database) {
        return dm::test::connectToScratchPg(*url, name, database);
    };
    {
        QSqlDatabase admin = connect(QStringLiteral("pg-admin"), url->path().mid(1));
        const QString name = dm::test::createScratchPgDatabase(admin, QStringLiteral("dm_smoke"));
        ASSERT_FALSE(name.isEmpty());
        {
            QSqlDatabase own = connect(QStringLiteral("pg-own"), name);
            QSqlQuery t(own);
            ASSERT_TRUE(t.exec(QStringLiteral("CREATE TABLE \"Goods\" (\"Name\" TEXT)")));
            ASSERT_TRUE(t.exec(QStringLiteral("INSERT INTO \"Goods\" VALUES ('Сыр')")));
            ASSERT_TRUE(t.exec(QStringLiteral(
                "SELECT \"Name\" FROM \"Goods\" WHERE lower(\"Name\") = lower('СЫР')")));
            ASSERT_TRUE(t.next());
            EXPECT_EQ(t.value(0).toString(), QStringLiteral("Сыр"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pg-own"));
        QSqlQuery q(admin);
        EXPECT_TRUE(q.exec(QStringLiteral("DROP DATABASE ") + name))
            << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg-admin"));
}

} // namespace
