/*
 * Wraps one forward-only QSqlQuery that is prepared when constructed, together with helpers that
 * build quoted column lists and "name = ?" SET clauses for its text. Values are bound by position
 * with bind, then run, scalar or select executes the statement. Every failure, a failed prepare
 * included, goes through fail, which throws DataError worded by the Failure kind and the table
 * name.
 */
#include "db/sqlstatement.h"

#include "app/errors.h"
#include "db/dbtexts.h"
#include "db/schema.h"

#include <QSqlError>

namespace dm::sql {

QString names(std::initializer_list<QStringView> identifiers) {
    QStringList out;
    for (const QStringView name : identifiers)
        out << schema::quoted(name);
    return out.join(QStringLiteral(", "));
}

QString assignments(const QStringList& identifiers) {
    QStringList out;
    for (const QString& name : identifiers)
        out << schema::quoted(name) + QStringLiteral(" = ?");
    return out.join(QStringLiteral(", "));
}

Statement::Statement(const QSqlDatabase& db, QString table, const QString& text, Failure onPrepare)
    : m_query(db), m_table(std::move(table)) {
    // QSqlQuery only honours this when it is set before the query runs. Rows can then be walked
    // once, in order, with next().
    m_query.setForwardOnly(true);
    if (!m_query.prepare(text))
        fail(onPrepare);
}

Statement& Statement::bind(const QVariant& value) {
    m_query.addBindValue(value);
    return *this;
}

int Statement::run(Failure onFailure) {
    if (!m_query.exec())
        fail(onFailure);
    return m_query.numRowsAffected();
}

QVariant Statement::scalar(Failure onFailure) {
    if (!m_query.exec())
        fail(onFailure);
    const QVariant v = m_query.next() ? m_query.value(0) : QVariant();
    // Releases the result right after the one value is taken, so the prepared query can be run
    // again.
    m_query.finish();
    return v;
}

void Statement::select(Failure onFailure) {
    if (!m_query.exec())
        fail(onFailure);
}

void Statement::fail(Failure failure) const {
    const QString reason = m_query.lastError().text();
    switch (failure) {
    case Failure::Read:
        throw DataError(dbtext::readFailed(m_table, reason));
    case Failure::Write:
        throw DataError(dbtext::writeFailed(m_table, reason));
    case Failure::Bare:
        // Bare leaves the switch and reaches the throw below, carrying the engine's text without a
        // table name.
        break;
    }
    throw DataError(reason);
}

} // namespace dm::sql
