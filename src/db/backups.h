#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace dm {

// How many copies of one database its Backups folder keeps; older ones are removed.
inline constexpr int kBackupsKept = 10;

// The folder Backups beside the database file, under the name the file is opened by.
QString BackupFolder(const QString& databasePath);

// The copies of the database in its Backups folder, oldest first. Other files there, the
// copies of other databases among them, are not listed.
QStringList ListBackups(const QString& databasePath);

// Keeps a whole, consistent copy of the database file, which may be open, in its Backups
// folder as "<name> yyyy-MM-dd hh-mm-ss.sqlite" (" (2)", " (3)", ... for more copies in the
// same second), then removes the oldest copies of that database beyond kBackupsKept.
// Returns the path of the copy. Throws DataError, naming the folder and the reason, when
// no copy could be made; the Backups folder then holds no part of one.
QString BackupDatabase(const QString& databasePath,
                       const QDateTime& now = QDateTime::currentDateTime());

} // namespace dm
