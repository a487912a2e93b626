/*
 * Statements used when data read from scales is stored or matched: a settings column looked up by
 * address, updates of ticket lines and operators by key, one pass over the stored totals of an
 * address, and inserts of new totals rows. The write classes prepare their statement once in the
 * constructor and reuse it on each call. update() builds the UPDATE text with the ID placeholder
 * last, so each store binds its SET values first and the key after.
 */
#include "db/scaledataqueries.h"

#include "db/schema.h"

namespace dm {

namespace {

QString whereId() {
    return QStringLiteral(" WHERE ") + schema::quoted(u"ID") + QStringLiteral(" = ?");
}

QString update(const QString& table, const QStringList& columns) {
    return QStringLiteral("UPDATE ") + schema::quoted(table) + QStringLiteral(" SET ") +
           sql::assignments(columns) + whereId();
}

const QString& totalsTable() {
    static const QString name = QStringLiteral("Totals");
    return name;
}

} // namespace

QString scaleSettingOf(const QSqlDatabase& db, QStringView column, const QString& address) {
    const QString table = QStringLiteral("ScalesSettings");
    sql::Statement q(db, table,
                     QStringLiteral("SELECT ") + schema::quoted(column) + QStringLiteral(" FROM ") +
                         schema::quoted(table) + QStringLiteral(" WHERE ") + schema::quoted(u"IP") +
                         QStringLiteral(" = ? ORDER BY ") + schema::quoted(u"ID"));
    // ORDER BY ID makes the lowest-ID row come first when several rows share the address; column
    // is quoted as an identifier, not bound as a value.
    return q.bind(address).scalar().toString();
}

TicketLineWrites::TicketLineWrites(const QSqlDatabase& db)
    : m_update(db, QStringLiteral("TicketLines"),
               update(QStringLiteral("TicketLines"), {QStringLiteral("Data")})) {}

void TicketLineWrites::store(int line, const QString& text) {
    m_update.bind(text).bind(line).run();
}

OperatorWrites::OperatorWrites(const QSqlDatabase& db)
    : m_update(db, QStringLiteral("Salesmen"),
               update(QStringLiteral("Salesmen"),
                      {QStringLiteral("Password"), QStringLiteral("Name")})) {}

bool OperatorWrites::store(qint64 key, const QString& password, const QString& name) {
    // run()'s changed-row count tells whether a Salesmen row had this key; binds follow SET
    // Password, Name, then the ID.
    return m_update.bind(password).bind(name).bind(key).run() > 0;
}

void forEachStoredTotals(const QSqlDatabase& db, const QString& ip,
                         const std::function<void(const TotalsMatch&)>& visit) {
    sql::Statement q(
        db, totalsTable(),
        QStringLiteral("SELECT ") +
            sql::names({u"PLU", u"Last", u"DayWeight", u"DayNum", u"MonthWeight", u"MonthNum"}) +
            QStringLiteral(" FROM ") + schema::quoted(totalsTable()) + QStringLiteral(" WHERE ") +
            schema::quoted(u"IP") + QStringLiteral(" = ?"),
        sql::Failure::Read);
    q.bind(ip).select();
    // Columns are read by position in the order of the SELECT list: PLU, Last, DayWeight, DayNum,
    // MonthWeight, MonthNum.
    while (q.next())
        visit(TotalsMatch{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDouble(),
                          q.value(3).toLongLong(), q.value(4).toDouble(), q.value(5).toLongLong()});
}

TotalsWrites::TotalsWrites(const QSqlDatabase& db)
    : m_insert(db, totalsTable(),
               QStringLiteral("INSERT INTO ") + schema::quoted(totalsTable()) +
                   QStringLiteral(" (") +
                   sql::names({u"Scales", u"IP", u"PLU", u"Name", u"Type", u"DayWeight", u"DayNum",
                               u"MonthWeight", u"MonthNum", u"Last", u"Read"}) +
                   QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) {}

// Binds follow the eleven names of the INSERT list in order; the two counts go in as int.
void TotalsWrites::insert(const NewTotals& row) {
    m_insert.bind(row.scales)
        .bind(row.ip)
        .bind(row.match.plu)
        .bind(row.name)
        .bind(row.type)
        .bind(row.match.dayWeight)
        .bind(int(row.match.dayCount))
        .bind(row.match.monthWeight)
        .bind(int(row.match.monthCount))
        .bind(row.match.last)
        .bind(row.read)
        .run();
}

} // namespace dm
