/*
 * Opens a PostgreSQL server database for a location, and when the open fails it removes the
 * half-made connection and throws DataError.
 */
#include "db/serverconnection.h"

#include "app/errors.h"
#include "db/dbtexts.h"
#include "db/sqlitefile.h"

#include <QSqlError>

namespace dm::pg {

QSqlDatabase openConnection(const QString& name, const DatabaseLocation& location) {
    QString reason;
    {
        // This copy lives in its own scope so that it is gone before removeConnection below, which
        // needs every QSqlDatabase copy gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setDatabaseName(location.database);
        db.setConnectOptions(location.connectOptions());
        if (db.open())
            return db;
        // The reason is read here, while db still exists.
        reason = db.lastError().text();
    }
    sqlite::removeConnection(name);
    throw DataError(dbtext::openFailed(location.text(), reason));
}

} // namespace dm::pg
