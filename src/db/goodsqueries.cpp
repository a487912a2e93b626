/*
 * Builds and runs the SQL on the Products table that sits outside its dataset: duplicate PLU and
 * barcode counts, whole-table scalars, reads of every record or one by ID, a name by PLU, and the
 * bulk inserts, updates, deletes and reprices. Every statement names the table through
 * goodsTable() and quotes identifiers with schema::quoted. Records are read by position, so the
 * select lists and recordAt must keep the same field order. GoodsDuplicates and GoodsWrites hold
 * their statements in unique_ptr members that stay empty until first use, while GoodsById and
 * GoodsNames prepare theirs in the constructor and reuse them on each call.
 */
#include "db/goodsqueries.h"

#include "db/datasets.h"
#include "db/schema.h"

#include <utility>

namespace dm {

namespace {

using F = ProductsDataSet::Column;

// Built on the first call and shared afterwards; each Statement also gets this unquoted name along
// with its SQL.
const QString& goodsTable() {
    static const QString name = QStringLiteral("Products");
    return name;
}

QString goods() {
    return schema::quoted(goodsTable());
}

// The stored columns of the fields, by field number.
QString columnOf(int field) {
    // Indexed by field number, so the order must match F's values; field must lie within the
    // array, as the numbers in m_updated do.
    static const char16_t* const names[] = {u"ID",   u"PLU",   u"RVTName",
                                            u"Type", u"Price", u"Barcode"};
    return QString::fromUtf16(names[field]);
}

QString recordColumns() {
    // Same order as columnOf's table, so column i of a select built from this list is field i of
    // the record.
    return sql::names({u"ID", u"PLU", u"RVTName", u"Type", u"Price", u"Barcode"});
}

// Copies the current row's columns F::ID through F::Barcode by position, so it relies on the
// select listing recordColumns() in that order; reserve makes room for Barcode+1 values up front.
QVariantList recordAt(const sql::Statement& q) {
    QVariantList record;
    record.reserve(F::Barcode + 1);
    for (int f = F::ID; f <= F::Barcode; ++f)
        record << q.value(f);
    return record;
}

// The ID placeholder comes last in every statement that uses this, so callers bind it after any
// SET values.
QString whereId() {
    return QStringLiteral(" WHERE ") + schema::quoted(u"ID") + QStringLiteral(" = ?");
}

// Counts rows whose column equals value and whose ID differs from exceptId; the SQL is prepared
// into kept on the first call only, so each kept pointer must always be used with the same column.
qint64 countOther(std::unique_ptr<sql::Statement>& kept, const QSqlDatabase& db,
                  const QString& column, const QVariant& value, qint64 exceptId) {
    if (!kept)
        kept = std::make_unique<sql::Statement>(
            db, goodsTable(),
            QStringLiteral("SELECT COUNT(*) FROM ") + goods() + QStringLiteral(" WHERE ") +
                schema::quoted(column) + QStringLiteral(" = ? AND ") + schema::quoted(u"ID") +
                QStringLiteral(" <> ?"),
            sql::Failure::Bare);
    // value binds the first placeholder and exceptId the second; a count above zero means another
    // row holds the value.
    return kept->bind(value).bind(exceptId).scalar(sql::Failure::Bare).toLongLong();
}

// MAX over an empty table yields SQL NULL, which is returned as 0 so callers get a number either
// way.
qint64 goodsScalar(const QSqlDatabase& db, const QString& expression) {
    sql::Statement q(db, goodsTable(),
                     QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM ") + goods(),
                     sql::Failure::Bare);
    const QVariant v = q.scalar(sql::Failure::Bare);
    return v.isNull() ? 0 : v.toLongLong();
}

} // namespace

// ---- duplicates ----------------------------------------------------------------------------

GoodsDuplicates::GoodsDuplicates(QSqlDatabase db) : m_db(std::move(db)) {}

bool GoodsDuplicates::pluTaken(qint64 plu, qint64 exceptId) {
    return countOther(m_plu, m_db, QStringLiteral("PLU"), plu, exceptId) > 0;
}

bool GoodsDuplicates::barcodeTaken(const QString& barcode, qint64 exceptId) {
    return countOther(m_barcode, m_db, QStringLiteral("Barcode"), barcode, exceptId) > 0;
}

// ---- whole-table reads ---------------------------------------------------------------------

qint64 highestStoredPlu(const QSqlDatabase& db) {
    return goodsScalar(db, QStringLiteral("MAX(") + schema::quoted(u"PLU") + u')');
}

qint64 storedGoodsCount(const QSqlDatabase& db) {
    return goodsScalar(db, QStringLiteral("COUNT(*)"));
}

QList<QVariantList> readAllGoods(const QSqlDatabase& db) {
    sql::Statement q(db, goodsTable(),
                     QStringLiteral("SELECT ") + recordColumns() + QStringLiteral(" FROM ") +
                         goods(),
                     sql::Failure::Read);
    q.select();
    QList<QVariantList> rows;
    while (q.next())
        rows.append(recordAt(q));
    return rows;
}

GoodsById::GoodsById(const QSqlDatabase& db)
    : m_read(db, goodsTable(),
             QStringLiteral("SELECT ") + recordColumns() + QStringLiteral(" FROM ") + goods() +
                 whereId(),
             sql::Failure::Read) {}

// A missing row returns nullopt straight after next(); a found row is copied out and finish() is
// called on the statement before the record is returned.
std::optional<QVariantList> GoodsById::read(qint64 id) {
    m_read.bind(id).select();
    if (!m_read.next())
        return std::nullopt;
    QVariantList record = recordAt(m_read);
    m_read.finish();
    return record;
}

GoodsNames::GoodsNames(const QSqlDatabase& db)
    : m_read(db, goodsTable(),
             QStringLiteral("SELECT ") + schema::quoted(u"RVTName") + QStringLiteral(" FROM ") +
                 goods() + QStringLiteral(" WHERE ") + schema::quoted(u"PLU") +
                 QStringLiteral(" = ? LIMIT 1")) {}

QString GoodsNames::nameOf(qint64 plu) {
    // LIMIT 1 keeps only one row's name when a PLU repeats.
    return m_read.bind(plu).scalar().toString();
}

// ---- bulk writes ---------------------------------------------------------------------------

GoodsWrites::GoodsWrites(const QSqlDatabase& db, QList<int> updatedFields)
    : m_db(db), m_updated(std::move(updatedFields)) {}
GoodsWrites::~GoodsWrites() = default;

// Prepares a statement on its first use only: the text is made once, not per row.
template <typename MakeText>
sql::Statement& GoodsWrites::statement(std::unique_ptr<sql::Statement>& kept,
                                       const MakeText& text) {
    // text() runs only while kept is empty, so each statement's SQL is built once per GoodsWrites
    // object.
    if (!kept)
        kept = std::make_unique<sql::Statement>(m_db, goodsTable(), text());
    return *kept;
}

void GoodsWrites::removeAll() {
    // Not kept: the whole-table delete is prepared anew on each call.
    sql::Statement(m_db, goodsTable(), QStringLiteral("DELETE FROM ") + goods()).run();
}

void GoodsWrites::remove(qint64 id) {
    statement(m_remove, [] { return QStringLiteral("DELETE FROM ") + goods() + whereId(); })
        .bind(id)
        .run();
}

void GoodsWrites::insert(const QVariantList& record) {
    sql::Statement& q = statement(m_insert, [] {
        return QStringLiteral("INSERT INTO ") + goods() + QStringLiteral(" (") +
               sql::names({u"PLU", u"RVTName", u"Type", u"Price", u"Barcode"}) +
               QStringLiteral(") VALUES (?, ?, ?, ?, ?)");
    });
    // Binds fields PLU through Barcode in field order to the five placeholders; ID is left out so
    // the table assigns it, and record must hold at least Barcode+1 entries.
    for (int f = F::PLU; f <= F::Barcode; ++f)
        q.bind(record[f]);
    q.run();
}

void GoodsWrites::update(const QVariantList& record) {
    // With no updated fields the SET list would be empty, so nothing is prepared or run.
    if (m_updated.isEmpty())
        return;
    // The SET list follows m_updated's order and the binds below walk it in the same order; e.g.
    // {Price, Type} sets Price then Type, binds record[Price] and record[Type], then record[ID]
    // for the WHERE.
    sql::Statement& q = statement(m_update, [this] {
        QStringList set;
        for (const int field : std::as_const(m_updated))
            set << columnOf(field);
        return QStringLiteral("UPDATE ") + goods() + QStringLiteral(" SET ") +
               sql::assignments(set) + whereId();
    });
    for (const int field : std::as_const(m_updated))
        q.bind(record[field]);
    q.bind(record[F::ID]).run();
}

void GoodsWrites::setPrice(qint64 id, const QVariant& price) {
    statement(m_price,
              [] {
                  return QStringLiteral("UPDATE ") + goods() + QStringLiteral(" SET ") +
                         sql::assignments({QStringLiteral("Price")}) + whereId();
              })
        .bind(price)
        .bind(id)
        .run();
}

} // namespace dm
