#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace dm {

// Where a database lives: a SQLite file, or a database on a PostgreSQL server named by a
// URL, postgresql://USER@HOST[:PORT]/DBNAME[?NAME=VALUE&...]. A URL never holds a
// password: it comes from ~/.pgpass, PGPASSWORD or the user at the time of connecting,
// so neither terminal.ini nor the history ever keeps one.
struct DatabaseLocation {
    enum class Kind { File, Server };
    Kind kind = Kind::File;
    QString path; // File: the file's path as given

    // Server
    QString user;
    QString host;
    int port = 5432;
    QString database;
    QList<std::pair<QString, QString>> parameters; // in the order given (sslmode, ...)

    bool isServer() const { return kind == Kind::Server; }
    // The file's path, or the URL in its plain form (no password, default port left out).
    QString text() const;
    // The connect options Qt's PostgreSQL driver takes ("sslmode=require;...").
    QString connectOptions() const;
};

// Whether a text names a server database (begins with "postgresql://" or "postgres://",
// case aside).
bool IsServerUrl(const QString& text);

// A file path as it is, or a server URL read; throws UserError naming the text and what
// is wrong for a URL without a user, a host or a database name, with a password, with a
// port that is no number from 1 to 65535, or with a parameter without a value.
DatabaseLocation ParseDatabaseLocation(const QString& text);

} // namespace dm
