/*
 * Describes the program's tables in code and turns that description into SQL: CREATE statements
 * for a new file, columns added later, rebuilds of tables that lack a primary key, unique indexes
 * and the starting rows of a template. tables() builds the description once. The create, add and
 * rebuild functions take column types from the connection's SqlDialect and run changes of several
 * steps through inTransaction, which rolls back and rethrows on any failure. The file also sets
 * the stored date-time text form and reads it back, with a fast path for that fixed layout and
 * fallbacks for other forms.
 */
#include "db/schema.h"

#include "app/errors.h"
#include "db/dbtexts.h"
#include "db/sqldialect.h"

#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace dm::schema {

namespace {

using T = ColumnType;

// Bounds of a 32-bit integer column, held as qint64 like the other column limits.
constexpr qint64 IntMin = std::numeric_limits<qint32>::min();
constexpr qint64 IntMax = std::numeric_limits<qint32>::max();

// Auto-numbered ID whose allowed range starts at 1.
Column autoId() {
    return {QStringLiteral("ID"), T::AutoNumber, 0, 0, false, 1, IntMax};
}
// ID given by the writer rather than generated; columnDefinition gives it the dialect's given-key
// type.
Column givenKey() {
    Column c{QStringLiteral("ID"), T::Integer, 0, 0, false, IntMin, IntMax};
    c.givenKey = true;
    return c;
}
Column integer(const char16_t* name, bool templateOnly = false) {
    return {QString::fromUtf16(name), T::Integer, 0, 0, false, IntMin, IntMax, templateOnly};
}
Column smallInt(const char16_t* name) {
    return {QString::fromUtf16(name), T::SmallInt, 0, 0, false, -32768, 32767, true};
}
Column unsignedSmallInt(const char16_t* name) {
    return {QString::fromUtf16(name), T::UnsignedSmallInt, 0, 0, false, 0, 65535, true};
}
Column real(const char16_t* name) {
    return {QString::fromUtf16(name), T::Double};
}
Column text(const char16_t* name, int size, int fieldLimit = 0, bool templateOnly = false) {
    return {QString::fromUtf16(name), T::Text, size, fieldLimit, false, 0, 0, templateOnly};
}
Column memo(const char16_t* name) {
    return {QString::fromUtf16(name), T::Memo, 0, 0, false, 0, 0, true};
}
Column dateTime(const char16_t* name, bool templateOnly = false) {
    return {QString::fromUtf16(name), T::DateTime, 0, 0, false, 0, 0, templateOnly};
}

std::vector<Table> buildTables() {
    std::vector<Table> t;

    // Required and limited to 0..MaxPLU; being required, it gets NOT NULL in columnDefinition.
    Column plu = integer(u"PLU");
    plu.required = true;
    plu.minimum = 0;
    plu.maximum = MaxPLU;
    t.push_back({QStringLiteral("Products"),
                 {autoId(),
                  plu,
                  smallInt(u"Status"),
                  unsignedSmallInt(u"LabelNo"),
                  unsignedSmallInt(u"BarcodeNo"),
                  text(u"Prefix", 2, 0, true),
                  text(u"Price", 50, 30),
                  integer(u"Tare", true),
                  integer(u"Code", true),
                  dateTime(u"RealizeDate", true),
                  integer(u"DuringDate", true),
                  text(u"Certificate", 4, 0, true),
                  smallInt(u"Group"),
                  text(u"Name", 250, 0, true),
                  memo(u"Ingredients"),
                  memo(u"Info"),
                  text(u"FullName", 50, 0, true),
                  memo(u"FullIngredients"),
                  memo(u"FullInfo"),
                  text(u"Barcode", 50, 13),
                  text(u"RVTName", 50, 32),
                  text(u"Type", 50)},
                 // The goods checks refuse a second PLU or barcode with the user's message;
                 // the database holds the rule for every other writer as well.
                 {{QStringLiteral("Products_PLU"), QStringLiteral("PLU"), true, QString()},
                  {QStringLiteral("Products_Barcode"), QStringLiteral("Barcode"), true,
                   QStringLiteral("\"Barcode\" <> ''")}},
                 true});

    t.push_back({QStringLiteral("TicketLines"),
                 {givenKey(), text(u"Name", 50, 0, true), text(u"Data", 50)},
                 {},
                 false});

    t.push_back({QStringLiteral("Salesmen"),
                 {givenKey(), text(u"Name", 50), text(u"Password", 50)},
                 {},
                 false});

    t.push_back({QStringLiteral("KeyPads"), {givenKey(), text(u"Name", 50)}, {}, false});

    // A plain, non-unique index on ID; addUniqueIndexes skips it.
    t.push_back({QStringLiteral("Keys"),
                 {givenKey(), integer(u"PLU")},
                 {{QStringLiteral("Keys_ID"), QStringLiteral("ID"), false, QString()}},
                 false});

    // AddedByHand is 1 for a scale the user added by its address: it is offered for
    // transfers whether discovery finds it or not.
    Column byHand = integer(u"AddedByHand");
    byHand.minimum = 0;
    byHand.maximum = 1;
    // addMissingColumns adds this column with ALTER TABLE to files made before it existed.
    byHand.addedLater = true;
    t.push_back({QStringLiteral("ScalesSettings"),
                 {autoId(), text(u"Name", 255), text(u"IP", 50), text(u"State", 50),
                  text(u"Keypad", 255), byHand},
                 {},
                 true});

    t.push_back({QStringLiteral("Totals"),
                 {autoId(), text(u"Scales", 50), text(u"IP", 50), integer(u"PLU"),
                  text(u"Name", 50), text(u"Type", 50), real(u"DayWeight"), integer(u"DayNum"),
                  real(u"MonthWeight"), integer(u"MonthNum"), dateTime(u"Last"), dateTime(u"Read")},
                 {},
                 true});
    return t;
}

void exec(QSqlQuery& q, const QString& table) {
    if (!q.exec())
        throw DataError(dbtext::writeFailed(table, q.lastError().text()));
}

void execText(const QSqlDatabase& db, const QString& sql, const QString& table) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DataError(dbtext::writeFailed(table, q.lastError().text()));
}

// Runs body in one transaction on db, rolling back when it throws.
template <typename F> void inTransaction(QSqlDatabase db, F&& body) {
    // A failed start throws before body runs, so nothing needs rolling back.
    if (!db.transaction())
        throw DataError(dbtext::transactionFailed(db.lastError().text()));
    try {
        body();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The reason is read before rollback, which could replace lastError with its own outcome.
        const QString reason = db.lastError().text();
        db.rollback();
        throw DataError(dbtext::transactionFailed(reason));
    }
}

} // namespace

// Names match without regard to case; nullptr when no column has the name.
const Column* Table::column(QStringView n) const {
    for (const Column& c : columns)
        if (QStringView(c.name).compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Built on first use and shared by every later call.
const std::vector<Table>& tables() {
    static const std::vector<Table> all = buildTables();
    return all;
}

const Table* table(QStringView name) {
    for (const Table& t : tables())
        if (QStringView(t.name).compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList tableNames() {
    QStringList names;
    for (const Table& t : tables())
        names << t.name;
    return names;
}

// Wraps in double quotes and doubles any quote inside: a"b becomes "a""b".
QString quoted(QStringView identifier) {
    QString s = identifier.toString();
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString identityExpression(const Table&) {
    return quoted(u"ID");
}

namespace {

QString columnDefinition(const SqlDialect& dialect, const Column& c) {
    QString def = quoted(c.name) + u' ' +
                  (c.givenKey ? dialect.givenKeyTypeSql(c) : dialect.columnTypeSql(c));
    // AutoNumber and given-key columns take their constraints from the dialect's type SQL, so NOT
    // NULL is added only to other required columns.
    if (c.required && c.type != ColumnType::AutoNumber && !c.givenKey)
        def += QStringLiteral(" NOT NULL");
    return def;
}

QString createTableStatement(const SqlDialect& dialect, const Table& t, const QString& name,
                             const QStringList& extraColumns = {}) {
    QStringList cols;
    for (const Column& c : t.columns)
        cols << columnDefinition(dialect, c);
    // Columns the program does not know keep their values, untyped.
    for (const QString& extra : extraColumns)
        cols << quoted(extra);
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoted(name), cols.join(QStringLiteral(", ")));
}

QString createIndexStatement(const Table& t, const Index& i) {
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(i.name),
                           quoted(t.name), quoted(i.column));
    if (!i.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + i.where;
    return sql;
}

} // namespace

// Each table's CREATE is followed by its indexes, so no index comes before the table it is on.
QStringList createStatements(const SqlDialect& dialect) {
    QStringList out;
    for (const Table& t : tables()) {
        out << createTableStatement(dialect, t, t.name);
        for (const Index& i : t.indexes)
            out << createIndexStatement(t, i);
    }
    return out;
}

void createSchema(const QSqlDatabase& db) {
    const SqlDialect& dialect = dialectOf(db);
    // One transaction for the whole schema: a failing statement leaves no tables made.
    inTransaction(db, [&] {
        for (const QString& sql : createStatements(dialect))
            execText(db, sql, QString());
    });
}

// Only tables already in the file, and only columns marked addedLater that the file's record
// lacks, are changed; each ALTER runs on its own.
void addMissingColumns(const QSqlDatabase& db) {
    const SqlDialect& dialect = dialectOf(db);
    const QStringList present = db.tables();
    for (const Table& t : tables()) {
        if (!present.contains(t.name, Qt::CaseInsensitive))
            continue;
        const QSqlRecord record = db.record(t.name);
        for (const Column& c : t.columns)
            if (c.addedLater && record.indexOf(c.name) < 0)
                execText(db,
                         QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                             .arg(quoted(t.name), quoted(c.name), dialect.columnTypeSql(c)),
                         t.name);
    }
}

namespace {

// The tables of the file that were made without their key.
std::vector<const Table*> tablesWithoutKey(const QSqlDatabase& db) {
    // A table counts when the file has it under any case of its name and its primary index has no
    // fields.
    std::vector<const Table*> out;
    const QStringList present = db.tables();
    for (const Table& t : tables())
        if (present.contains(t.name, Qt::CaseInsensitive) && db.primaryIndex(t.name).isEmpty())
            out.push_back(&t);
    return out;
}

} // namespace

void checkKeyValues(const QSqlDatabase& db, const QString& location) {
    for (const Table* t : tablesWithoutKey(db)) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // NULL sorts first on SQLite and is looked for explicitly: a row without an ID
        // is reported before a repeated one.
        if (!q.exec(QStringLiteral("SELECT \"ID\" FROM %1 GROUP BY \"ID\" "
                                   "HAVING COUNT(*) > 1 OR \"ID\" IS NULL ORDER BY \"ID\"")
                        .arg(quoted(t->name))))
            throw DataError(dbtext::readFailed(t->name, q.lastError().text()));
        // No row means the table has neither a NULL nor a repeated ID.
        if (!q.next())
            continue;
        const QVariant id = q.value(0);
        if (id.isNull())
            throw DataError(dbtext::missingId(location, t->name));
        throw DataError(dbtext::duplicateId(location, t->name, id.toString()));
    }
}

// Rebuilds each keyless table under its program definition plus its unknown columns, e.g. a file
// table with ID, Name and Note gets the program's columns and an untyped Note. The copy names only
// the file's own columns, so program columns the file lacks start empty. One transaction per table
// means a failure leaves that table as it was.
void addMissingKeys(const QSqlDatabase& db) {
    const SqlDialect& dialect = dialectOf(db);
    for (const Table* t : tablesWithoutKey(db)) {
        const QSqlRecord record = db.record(t->name);
        QStringList copied;
        QStringList extra;
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            copied << quoted(name);
            if (!t->column(name))
                extra << name;
        }
        const QString rebuilt = QStringLiteral("dm_rebuild_") + t->name;
        const QString columns = copied.join(QStringLiteral(", "));
        inTransaction(db, [&] {
            execText(db, createTableStatement(dialect, *t, rebuilt, extra), t->name);
            execText(db,
                     QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                         .arg(quoted(rebuilt), columns, quoted(t->name)),
                     t->name);
            execText(db, QStringLiteral("DROP TABLE %1").arg(quoted(t->name)), t->name);
            execText(
                db,
                QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(rebuilt), quoted(t->name)),
                t->name);
            // The old table's indexes went with it.
            for (const Index& i : t->indexes)
                execText(db, createIndexStatement(*t, i), t->name);
        });
    }
}

// Returns the names of unique indexes that could not be made, e.g. because stored rows repeat a
// value; each index has its own transaction, so one failure does not stop the others.
QStringList addUniqueIndexes(const QSqlDatabase& db) {
    const SqlDialect& dialect = dialectOf(db);
    const QStringList present = db.tables();
    QStringList notMade;
    for (const Table& t : tables()) {
        if (!present.contains(t.name, Qt::CaseInsensitive))
            continue;
        for (const Index& i : t.indexes) {
            if (!i.unique || dialect.hasUniqueIndex(db, t.name, i.name))
                continue;
            try {
                // The older plain index of the same name gives way in the same step.
                inTransaction(db, [&] {
                    execText(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoted(i.name)),
                             t.name);
                    execText(db, createIndexStatement(t, i), t.name);
                });
            } catch (const DataError&) {
                notMade << i.name;
            }
        }
    }
    return notMade;
}

void fillTemplateRows(const QSqlDatabase& db) {
    // Texts a new shop starts from; the ticket page edits them.
    static const char16_t* const ticketLines[8] = {
        u"OUR SHOP",          u"1 Market Street", u"Tel. 000-00-00",
        u"Open 8:00-22:00",   u"Welcome!",        u"Thank you for your purchase!",
        u"Please come again", u"Have a nice day",
    };
    inTransaction(db, [&] {
        QSqlQuery q(db);
        const QString ticket = QStringLiteral("TicketLines");
        q.prepare(QStringLiteral("INSERT INTO \"TicketLines\" (\"ID\", \"Data\") VALUES (?, ?)"));
        for (int id = 1; id <= 8; ++id) {
            q.addBindValue(id);
            q.addBindValue(QString::fromUtf16(ticketLines[id - 1]));
            exec(q, ticket);
        }

        const QString salesmen = QStringLiteral("Salesmen");
        q.prepare(QStringLiteral(
            "INSERT INTO \"Salesmen\" (\"ID\", \"Name\", \"Password\") VALUES (?, ?, ?)"));
        for (int id = 0; id <= 8; ++id) {
            q.addBindValue(id);
            q.addBindValue(id == 0 ? QStringLiteral("Administrator")
                                   : QStringLiteral("Operator %1").arg(id));
            q.addBindValue(QStringLiteral(""));
            exec(q, salesmen);
        }

        q.prepare(QStringLiteral("INSERT INTO \"KeyPads\" (\"ID\", \"Name\") VALUES (?, ?)"));
        q.addBindValue(1);
        q.addBindValue(QStringLiteral("Keypad 1"));
        exec(q, QStringLiteral("KeyPads"));

        q.prepare(QStringLiteral("INSERT INTO \"Keys\" (\"ID\", \"PLU\") VALUES (?, 0)"));
        for (int key = 1; key <= 33; ++key) {
            q.addBindValue(100 + key);
            exec(q, QStringLiteral("Keys"));
        }
    });
}

QString dateTimeFormat() {
    return QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

// An invalid time becomes a null QVariant; a valid one is converted to local time before
// formatting, so the text is always a local wall-clock reading.
QVariant toDbDateTime(const QDateTime& value) {
    if (!value.isValid())
        return QVariant();
    return value.toLocalTime().toString(dateTimeFormat());
}

namespace {
// A stored time is a wall-clock reading (a scale's clock has no zone). An hour that the
// local clock skips in spring has no local time, and QDateTime would make it invalid,
// so the reading would vanish; it is kept with the same date and time, zone-free.
QDateTime wallClock(const QDate& d, const QTime& t) {
    QDateTime local(d, t);
    if (local.isValid() && local.time() == t)
        return local;
    return QDateTime(d, t, Qt::UTC);
}
} // namespace

// Tries in order: a QDateTime value as it is, the fixed 19-character layout, the format parser,
// ISO date-time, then an ISO date taken at the start of that day; anything else returns an invalid
// QDateTime.
QDateTime fromDbDateTime(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QDateTime();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString s = value.toString().trimmed();
    // The stored form has fixed positions; reading them directly is many times faster
    // than the format parser, which matters for 100,000 totals rows.
    if (s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' ' && s[13] == u':' &&
        s[16] == u':') {
        // e.g. the digits "07" give 0*10+7 = 7; any other character returns -1, which makes the
        // QDate or QTime invalid so the parsers below get the text.
        const auto num = [&s](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i) {
                const char16_t c = s[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const QTime t(num(11, 2), num(14, 2), num(17, 2));
        if (d.isValid() && t.isValid())
            return wallClock(d, t);
    }
    QDateTime dt = QDateTime::fromString(s, dateTimeFormat());
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

} // namespace dm::schema
