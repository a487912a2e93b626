#include "pgscratch.h"

#include <QSqlError>

#include <gtest/gtest.h>

namespace dm::test {

std::optional<QUrl> scratchPgServer() {
    const QUrl url(qEnvironmentVariable("DM_TEST_PG_URL"));
    if (!url.isValid() || url.scheme() != QStringLiteral("postgresql"))
        return std::nullopt;
    return url;
}

QSqlDatabase connectToScratchPg(const QUrl& server, const QString& name, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(server.host());
    db.setPort(server.port(5432));
    db.setUserName(server.userName());
    db.setDatabaseName(database);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

} // namespace dm::test
