/*
 * Queries and writes on the KeyPads and Keys tables: keypad IDs found by maximum, minimum or name,
 * and storing a key's PLU by updating its row or inserting one. The lookups prepare and run a
 * statement on each call, while KeyWrites prepares both of its statements once in its constructor
 * and reuses them.
 */
#include "db/keysqueries.h"

#include "db/schema.h"

namespace dm {

namespace {

const QString& keypadsTable() {
    static const QString name = QStringLiteral("KeyPads");
    return name;
}

const QString& keysTable() {
    static const QString name = QStringLiteral("Keys");
    return name;
}

// A null result, as MIN gives over an empty table, becomes nullopt; any other value is taken as an
// int.
std::optional<int> keypadIdOf(sql::Statement& q) {
    const QVariant id = q.scalar();
    if (id.isNull())
        return std::nullopt;
    return id.toInt();
}

} // namespace

qint64 highestKeypadId(const QSqlDatabase& db) {
    sql::Statement q(db, keypadsTable(),
                     QStringLiteral("SELECT MAX(") + schema::quoted(u"ID") +
                         QStringLiteral(") FROM ") + schema::quoted(keypadsTable()),
                     sql::Failure::Bare);
    // Uses Failure::Bare, so errors carry the engine's text, unlike the two lookups below.
    const QVariant v = q.scalar(sql::Failure::Bare);
    return v.isNull() ? 0 : v.toLongLong();
}

std::optional<int> firstKeypadId(const QSqlDatabase& db) {
    sql::Statement q(db, keypadsTable(),
                     QStringLiteral("SELECT MIN(") + schema::quoted(u"ID") +
                         QStringLiteral(") FROM ") + schema::quoted(keypadsTable()));
    return keypadIdOf(q);
}

// ORDER BY ID puts the lowest ID first when several keypads share the name, and the scalar takes
// that first row.
std::optional<int> keypadIdByName(const QSqlDatabase& db, const QString& name) {
    const QString id = schema::quoted(u"ID");
    sql::Statement q(db, keypadsTable(),
                     QStringLiteral("SELECT ") + id + QStringLiteral(" FROM ") +
                         schema::quoted(keypadsTable()) + QStringLiteral(" WHERE ") +
                         schema::quoted(u"Name") + QStringLiteral(" = ? ORDER BY ") + id);
    q.bind(name);
    return keypadIdOf(q);
}

KeyWrites::KeyWrites(const QSqlDatabase& db)
    : m_update(db, keysTable(),
               QStringLiteral("UPDATE ") + schema::quoted(keysTable()) + QStringLiteral(" SET ") +
                   sql::assignments({QStringLiteral("PLU")}) + QStringLiteral(" WHERE ") +
                   schema::quoted(u"ID") + QStringLiteral(" = ?")),
      m_insert(db, keysTable(),
               QStringLiteral("INSERT INTO ") + schema::quoted(keysTable()) + QStringLiteral(" (") +
                   sql::names({u"ID", u"PLU"}) + QStringLiteral(") VALUES (?, ?)")) {}

// Tries the UPDATE first; a changed-row count of 0 means no row has that ID, so the INSERT adds
// one. The UPDATE binds PLU then ID (SET before WHERE), the INSERT binds ID then PLU in its column
// order.
void KeyWrites::store(qint64 id, qint64 plu) {
    if (m_update.bind(plu).bind(id).run() == 0)
        m_insert.bind(id).bind(plu).run();
}

} // namespace dm
