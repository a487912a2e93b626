#pragma once

#include "db/schema.h"

#include <QSqlDatabase>
#include <QString>

// Everything that only SQLite has beyond its dialect (sqldialect.h): how a file is opened
// without ever creating it, VACUUM INTO and the template file. The rest of the data
// layer speaks standard SQL through Qt SQL.
namespace dm::sqlite {

// Adds the connection `name` and opens the existing file path on it, refusing a missing
// file or one that is not an SQLite database. The file is never created. On failure the
// connection is removed again and DataError is thrown.
QSqlDatabase openConnection(const QString& name, const QString& path, bool readOnly = false);

// Closes and removes the connection `name`; every QSqlDatabase copy of it must be gone.
void removeConnection(const QString& name);

// Writes a whole, consistent copy of the database source, compacted, into target, which
// must not exist or be an empty file. The source is only read, and may be open on other
// connections meanwhile. False with the reason in *error on failure.
bool vacuumInto(const QString& source, const QString& target, QString* error);

// Compacts the closed database file at path where it lies, in one transaction through
// SQLite's journal: the file keeps its inode, and with it every name it has, its owner,
// group and mode. A crash at any moment leaves the journal beside the file, with which
// the next opening restores the file as it was. False with the reason in *error.
bool vacuumInPlace(const QString& path, QString* error);

} // namespace dm::sqlite

namespace dm {

// Writes a fresh template database (the seven tables and their first rows) to path,
// replacing any file there. The file appears complete or not at all. Throws DataError.
void createTemplateDatabase(const QString& path);

} // namespace dm
