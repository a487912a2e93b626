#pragma once

#include "db/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// What the engines under the data layer do differently: column types, keys, the insert
// that gives back the new row's ID, text comparison without regard to case, and
// notifications between programs sharing one database. Everything else is standard SQL
// with quoted names and bound parameters.
namespace dm {

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The column's type in CREATE TABLE and ALTER TABLE; an auto number is the table's key.
    virtual QString columnTypeSql(const schema::Column& column) const = 0;
    // The type of a key column whose values the program gives (ticket lines, keys, ...).
    virtual QString givenKeyTypeSql(const schema::Column& column) const = 0;

    // An INSERT of the bound values into columns of table that gives back the new row's
    // "ID" as the single column of its one result row.
    QString insertReturningId(const QString& table, const QStringList& columns) const;

    // An expression of text that compares equal, and orders alike, for texts that differ
    // only in case, Cyrillic included.
    virtual QString foldedText(const QString& expression) const = 0;

    // Readies a freshly opened connection (functions the statements above rely on).
    // Throws DataError.
    virtual void prepareConnection(QSqlDatabase& db) const = 0;

    // Whether the write failed on a unique key or index (another row has the value).
    virtual bool isUniqueViolation(const QSqlError& error) const = 0;

    // Whether table has a unique index of that name. Throws DataError when the engine
    // cannot be asked.
    virtual bool hasUniqueIndex(const QSqlDatabase& db, const QString& table,
                                const QString& index) const = 0;

    // Tells the other programs on the same database that table changed.
    virtual void notifyChanged(QSqlDatabase& db, const QString& table) const = 0;
};

// The dialect of the engine behind a connection (by its driver). Throws DataError for an
// engine the program does not speak.
const SqlDialect& dialectOf(const QSqlDatabase& db);
const SqlDialect& sqliteDialect();
const SqlDialect& postgresDialect();

} // namespace dm
