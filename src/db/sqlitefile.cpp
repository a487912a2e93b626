#include "db/sqlitefile.h"

#include "app/errors.h"
#include "db/compaction.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "db/sqldialect.h"
#include "db/transferjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

#include <functional>

namespace dm::sqlite {

namespace {

const QString driverName = QStringLiteral("QSQLITE");

} // namespace

QSqlDatabase openConnection(const QString& name, const QString& path, bool readOnly) {
    const QFileInfo fi(path);
    if (!fi.isFile())
        throw DataError(dbtext::fileNotFound(path));

    QString reason;
    QString whole; // an error that already says which file and why
    bool notDatabase = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driverName, name);
        // A URI with mode=rw (or ro) opens an existing file only: SQLite would otherwise
        // create an empty database where the file has just vanished.
        db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000");
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            reason = db.lastError().text();
        } else {
            // Opening is lazy; reading the header tells a database from any other file.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next()) {
                reason = q.lastError().text();
                notDatabase = true;
            }
        }
        if (reason.isEmpty()) {
            try {
                sqliteDialect().prepareConnection(db);
                return db;
            } catch (const DataError& e) {
                reason = e.text();
                whole = e.text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!whole.isEmpty())
        throw DataError(whole);
    throw DataError(notDatabase ? dbtext::notDatabase(path, reason)
                                : dbtext::openFailed(path, reason));
}

void removeConnection(const QString& name) {
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

namespace {

// Runs statements on a connection of their own to one file and closes it again; the
// first failed statement, or a file that cannot be opened, gives the reason.
bool runOnOwnConnection(const QString& path, bool readOnly, QString* error,
                        const std::function<bool(QSqlQuery&)>& statements) {
    const QString name = uniqueConnectionName(QStringLiteral("own"));
    QString reason;
    try {
        QSqlDatabase db = openConnection(name, path, readOnly);
        QSqlQuery q(db);
        if (!statements(q))
            reason = q.lastError().text();
    } catch (const DataError& e) {
        reason = e.text();
    }
    removeConnection(name);
    if (!reason.isEmpty() && error)
        *error = reason;
    return reason.isEmpty();
}

} // namespace

bool vacuumInto(const QString& source, const QString& target, QString* error) {
    // Read-only: a copy never writes to the original.
    return runOnOwnConnection(source, true, error, [&](QSqlQuery& q) {
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(QFileInfo(target).absoluteFilePath());
        return q.exec();
    });
}

bool vacuumInPlace(const QString& path, QString* error) {
    return runOnOwnConnection(path, false, error, [](QSqlQuery& q) {
        // The journal must reach the disk before the file is rewritten, whatever the
        // library's built-in default.
        return q.exec(QStringLiteral("PRAGMA synchronous = FULL")) &&
               q.exec(QStringLiteral("VACUUM"));
    });
}

} // namespace dm::sqlite

namespace dm {

void createTemplateDatabase(const QString& path) {
    const QFileInfo fi(path);
    QDir().mkpath(fi.absolutePath());
    // An empty file is a valid empty SQLite database, so the temporary file can be made
    // (with a unique name) before SQLite opens it.
    QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        throw DataError(dbtext::createFailed(path, tmp.errorString()));
    tmp.close();

    const QString name = uniqueConnectionName(QStringLiteral("template"));
    try {
        QSqlDatabase db = sqlite::openConnection(name, tmp.fileName());
        schema::createSchema(db);
        schema::fillTemplateRows(db);
        journal::ensureTable(db);
    } catch (const UserError& e) {
        sqlite::removeConnection(name);
        throw DataError(dbtext::createFailed(path, e.text()));
    }
    sqlite::removeConnection(name);

    // QTemporaryFile makes owner-only files; the template is read by everyone.
    QFile::setPermissions(tmp.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther);
    QString reason;
    if (!replaceFile(tmp.fileName(), path, &reason))
        throw DataError(dbtext::createFailed(path, reason));
    tmp.setAutoRemove(false);
}

} // namespace dm
