#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <initializer_list>

// The prepared statements of the query files in this folder: written once with quoted
// names and bound values, so that they read the same on every engine.
namespace dm::sql {

// Names quoted and joined with ", " (a column list).
QString names(std::initializer_list<QStringView> identifiers);
// The same names as "name = ?" pairs joined with ", " (the SET of an UPDATE).
QString assignments(const QStringList& identifiers);

// What a failure is reported as: the table's read or write fault, or the engine's own
// text alone.
enum class Failure { Read, Write, Bare };

// One prepared statement; its failures throw DataError naming the table.
class Statement {
public:
    // Failure says how a statement that cannot be prepared is reported.
    Statement(const QSqlDatabase& db, QString table, const QString& text,
              Failure onPrepare = Failure::Write);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The next value, in the order of the placeholders; a run starts again at the first.
    Statement& bind(const QVariant& value);
    // Runs a write; the rows it changed.
    int run(Failure onFailure = Failure::Write);
    // Runs a query; the first column of its first row, null when there is none.
    QVariant scalar(Failure onFailure = Failure::Read);
    // Runs a query whose rows are then read with next() and value().
    void select(Failure onFailure = Failure::Read);
    bool next() { return m_query.next(); }
    QVariant value(int column) const { return m_query.value(column); }
    void finish() { m_query.finish(); }

private:
    [[noreturn]] void fail(Failure failure) const;

    QSqlQuery m_query;
    QString m_table;
};

} // namespace dm::sql
