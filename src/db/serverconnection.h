#pragma once

#include "db/databaselocation.h"

#include <QSqlDatabase>
#include <QString>

// What only a database on a PostgreSQL server has: how its connection is opened.
namespace dm::pg {

// Adds the connection `name` and opens the server database of the location on it
// through Qt's PostgreSQL driver. The password, when the server wants one, comes from
// ~/.pgpass or PGPASSWORD (the driver's own rules). On failure the connection is
// removed again and DataError is thrown, naming the location without a password.
QSqlDatabase openConnection(const QString& name, const DatabaseLocation& location);

} // namespace dm::pg
