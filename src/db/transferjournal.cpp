/*
 * Keeps a journal of scale transfer turns in a table of its own. It maps the operation and result
 * enums to stored words and back, makes the table and its Address/Started index on demand, and
 * inserts, filters, summarises, lists and prunes rows. record calls ensureTable before each
 * insert. The readers return nothing when the connection is closed or the table is absent, and do
 * not create it. Rows read back with an operation or result word that is not known are dropped.
 */
#include "db/transferjournal.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "db/journalfiles.h"
#include "db/schema.h"
#include "db/sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <utility>

namespace dm {

namespace {

// Both directions of the mapping scan this array. An enumerator with no entry here maps to an
// empty word, and no word maps back to it.
constexpr std::array<std::pair<TurnOperation, const char16_t*>, 4> kOperations{{
    {TurnOperation::Upload, u"upload"},
    {TurnOperation::Totals, u"totals"},
    {TurnOperation::Download, u"download"},
    {TurnOperation::Check, u"check"},
}};

// These words are what the Result column holds and what turns() binds when it filters by result.
constexpr std::array<std::pair<TurnResult, const char16_t*>, 6> kResults{{
    {TurnResult::Completed, u"completed"},
    {TurnResult::Stopped, u"stopped"},
    {TurnResult::NoReply, u"no-reply"},
    {TurnResult::ConnectionFailed, u"connection-failed"},
    {TurnResult::Cancelled, u"cancelled"},
    {TurnResult::Failed, u"failed"},
}};

} // namespace

QString operationWord(TurnOperation operation) {
    for (const auto& [op, word] : kOperations)
        if (op == operation)
            return QString::fromUtf16(word);
    return QString();
}

std::optional<TurnOperation> operationFromWord(const QString& word) {
    for (const auto& [op, w] : kOperations)
        if (word == QStringView(w))
            return op;
    // Matching is exact and case-sensitive: "Upload" gives nullopt.
    return std::nullopt;
}

QString resultWord(TurnResult result) {
    for (const auto& [r, word] : kResults)
        if (r == result)
            return QString::fromUtf16(word);
    return QString();
}

std::optional<TurnResult> resultFromWord(const QString& word) {
    for (const auto& [r, w] : kResults)
        if (word == QStringView(w))
            return r;
    return std::nullopt;
}

// Failed shares the fallback after the switch, so any value not listed also reads as "Failed".
QString resultText(TurnResult result) {
    switch (result) {
    case TurnResult::Completed:
        return LangText(u"Fleet", u"ResultCompleted", u"Completed");
    case TurnResult::Stopped:
        return LangText(u"Fleet", u"ResultStopped", u"Stopped by the scales");
    case TurnResult::NoReply:
        return LangText(u"Fleet", u"ResultNoReply", u"No reply");
    case TurnResult::ConnectionFailed:
        return LangText(u"Fleet", u"ResultConnectionFailed", u"Connection failed");
    case TurnResult::Cancelled:
        return LangText(u"Fleet", u"ResultCancelled", u"Cancelled");
    case TurnResult::Failed:
        break;
    }
    return LangText(u"Fleet", u"ResultFailed", u"Failed");
}

// ---- The table -----------------------------------------------------------------------------

namespace {

using schema::quoted;

// Used quoted in the generated CREATE and INSERT, and bare in error texts. kSelect, addresses and
// prune spell the name out literally.
const QString kTable = QStringLiteral("TransferJournal");

// The columns in the order of the table; the ID is made as the seven tables make theirs.
QStringList columnDefinitions(const SqlDialect& dialect) {
    using T = schema::ColumnType;
    // Each column carries only a name and a type, so the dialect alone decides the SQL type text,
    // such as the auto-numbered ID.
    const auto column = [&dialect](const char16_t* name, T type) {
        schema::Column c;
        c.name = QString::fromUtf16(name);
        c.type = type;
        return quoted(c.name) + u' ' + dialect.columnTypeSql(c);
    };
    return {column(u"ID", T::AutoNumber),    column(u"Run", T::Text),
            column(u"Started", T::DateTime), column(u"Ended", T::DateTime),
            column(u"Address", T::Text),     column(u"Name", T::Text),
            column(u"Operation", T::Text),   column(u"Result", T::Text),
            column(u"Error", T::Memo),       column(u"Files", T::Memo)};
}

// The column order here fixes the positions turnOfRow reads, 0 for ID through 9 for Files, so the
// two change together.
const QString kSelect = QStringLiteral(
    "SELECT \"ID\", \"Run\", \"Started\", \"Ended\", \"Address\", \"Name\", \"Operation\", "
    "\"Result\", \"Error\", \"Files\" FROM \"TransferJournal\"");

bool hasTable(const QSqlDatabase& db) {
    // Matched case-insensitively, so a table listed as "transferjournal" counts as present.
    return db.tables().contains(kTable, Qt::CaseInsensitive);
}

// Addresses in the order a person counts them: 127.0.0.2 before 127.0.0.10, COM2 before
// COM10. Runs of digits compare by their value, the rest as text.
bool addressBefore(const QString& a, const QString& b) {
    // i walks a and j walks b separately, because digit runs of different lengths, "007" against
    // "7", are matched against each other.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype si = i, sj = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            // Without leading zeros, a longer run is the larger number.
            const auto trimmed = [](QStringView v) {
                // At least one digit is kept, so a run of zeros trims to "0".
                while (v.size() > 1 && v.front() == u'0')
                    v = v.sliced(1);
                return v;
            };
            const QStringView x = trimmed(QStringView(a).sliced(si, i - si));
            const QStringView y = trimmed(QStringView(b).sliced(sj, j - sj));
            // "COM2" against "COM10": the letters match, then the runs "2" and "10" have sizes 1
            // and 2, so COM2 comes first. Runs of equal size compare as text, which for digits is
            // numeric order.
            if (x.size() != y.size())
                return x.size() < y.size();
            // Equal values, such as "02" and "2", go on past their runs.
            if (const int c = x.compare(y); c != 0)
                return c < 0;
        } else {
            // Compares UTF-16 code units, so case counts: "B" sorts before "a".
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One is a beginning of the other (as far as values go): the shorter comes first.
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Reached when both end together after runs equal in value but with different zeros, such as
    // "07" and "7". Plain comparison then puts "07" first.
    return a < b;
}

// The turn of one row; none for a row whose operation or result this program does not
// know (written by a later version), which is left out rather than shown as another.
std::optional<JournalTurn> turnOfRow(const QSqlQuery& q) {
    // Columns are read by their position in kSelect: 6 is Operation and 7 is Result.
    const std::optional<TurnOperation> operation = operationFromWord(q.value(6).toString());
    const std::optional<TurnResult> result = resultFromWord(q.value(7).toString());
    if (!operation || !result)
        return std::nullopt;
    JournalTurn t;
    t.id = q.value(0).toLongLong();
    t.run = q.value(1).toString();
    t.started = schema::fromDbDateTime(q.value(2));
    t.ended = schema::fromDbDateTime(q.value(3));
    t.address = q.value(4).toString();
    t.name = q.value(5).toString();
    t.operation = *operation;
    t.result = *result;
    t.error = q.value(8).toString();
    // The Files column holds the JSON as text; it goes back to UTF-8 bytes for the parser.
    t.files = journalFilesFromJson(q.value(9).toString().toUtf8());
    return t;
}

// Runs a prepared read and gives its turns in the order of the query.
QList<JournalTurn> readTurns(QSqlQuery& q) {
    // The binds must already be added.
    if (!q.exec())
        throw DataError(dbtext::readFailed(kTable, q.lastError().text()));
    QList<JournalTurn> out;
    // Rows turnOfRow rejects are skipped, so a SQL LIMIT of n can yield fewer than n turns.
    while (q.next())
        if (std::optional<JournalTurn> t = turnOfRow(q))
            out.append(std::move(*t));
    return out;
}

} // namespace

namespace journal {

QString tableName() {
    return kTable;
}

// Does nothing when the table exists. Otherwise the table and its index are made under one
// transaction, which is committed only after both statements have run; a throw skips the commit.
void ensureTable(const QSqlDatabase& db) {
    if (hasTable(db))
        return;
    Transaction transaction(db);
    // The index is on Address, then Started: the column turns() filters an address by and the
    // column it orders by.
    for (const QString& sql :
         {QStringLiteral("CREATE TABLE %1 (%2)")
              .arg(quoted(kTable), columnDefinitions(dialectOf(db)).join(QStringLiteral(", "))),
          QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)")
              .arg(quoted(QStringLiteral("TransferJournal_Address_Started")), quoted(kTable),
                   quoted(u"Address"), quoted(u"Started"))}) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw DataError(dbtext::writeFailed(kTable, q.lastError().text()));
    }
    transaction.commit();
}

} // namespace journal

// ---- The journal ---------------------------------------------------------------------------

TransferJournal::TransferJournal(Database& db) : m_db(db) {}

qint64 TransferJournal::record(const JournalTurn& turn) {
    // Only Started and Address are required. Run, Ended, Name, Error and Files are stored as
    // given.
    if (!turn.started.isValid())
        throw DataError(dbtext::fieldRequired(QStringLiteral("Started")));
    if (turn.address.isEmpty())
        throw DataError(dbtext::fieldRequired(QStringLiteral("Address")));
    const QSqlDatabase db = m_db.connection();
    if (!db.isOpen())
        throw DataError(dbtext::notOpen(kTable));
    // A database that could not take the table when it was opened (a file that cannot be
    // written) gets a second try here, and the reason why not.
    journal::ensureTable(db);
    QSqlQuery q(db);
    // The bind values that follow must keep the order of this column list. The statement yields a
    // row holding the new ID, which next() reads below.
    q.prepare(dialectOf(db).insertReturningId(
        kTable, {QStringLiteral("Run"), QStringLiteral("Started"), QStringLiteral("Ended"),
                 QStringLiteral("Address"), QStringLiteral("Name"), QStringLiteral("Operation"),
                 QStringLiteral("Result"), QStringLiteral("Error"), QStringLiteral("Files")}));
    q.addBindValue(turn.run);
    q.addBindValue(schema::toDbDateTime(turn.started));
    q.addBindValue(schema::toDbDateTime(turn.ended));
    q.addBindValue(turn.address);
    q.addBindValue(turn.name);
    q.addBindValue(operationWord(turn.operation));
    q.addBindValue(resultWord(turn.result));
    q.addBindValue(turn.error);
    q.addBindValue(QString::fromUtf8(journalFilesToJson(turn.files)));
    // Also throws when the insert returns no row, so the ID is always read from a row.
    if (!q.exec() || !q.next())
        throw DataError(dbtext::writeFailed(kTable, q.lastError().text()));
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    return id;
}

QList<JournalTurn> TransferJournal::turns(const JournalFilter& filter) const {
    const QSqlDatabase db = m_db.connection();
    // A journal the database could not take yet has no turns.
    if (!db.isOpen() || !hasTable(db))
        return {};
    QStringList where;
    QVariantList binds;
    // Each filter adds one condition and one bind in step, keeping placeholders and values paired.
    // An address and a since give WHERE "Address" = ? AND "Started" >= ?, with those two values in
    // that order.
    if (!filter.address.isEmpty()) {
        where << QStringLiteral("\"Address\" = ?");
        binds << filter.address;
    }
    if (filter.result) {
        where << QStringLiteral("\"Result\" = ?");
        binds << resultWord(*filter.result);
    }
    if (filter.operation) {
        where << QStringLiteral("\"Operation\" = ?");
        binds << operationWord(*filter.operation);
    }
    if (filter.since.isValid()) {
        where << QStringLiteral("\"Started\" >= ?");
        binds << schema::toDbDateTime(filter.since);
    }
    QString sql = kSelect;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // ID DESC orders turns that started at the same moment, the larger ID first.
    sql += QStringLiteral(" ORDER BY \"Started\" DESC, \"ID\" DESC");
    // The LIMIT placeholder comes last in the text, so its value is bound after every WHERE value.
    // A limit of 0 or below adds no LIMIT.
    if (filter.limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        binds << filter.limit;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    return readTurns(q);
}

ScaleUploadState TransferJournal::uploadState(const QString& address) const {
    // No limit is set, so every upload turn of the address is scanned.
    JournalFilter filter;
    filter.address = address;
    filter.operation = TurnOperation::Upload;
    ScaleUploadState state;
    // Newest first: the first whole copy of a file met is the one the scale holds.
    for (const JournalTurn& turn : turns(filter)) {
        // The first turn of the newest-first list becomes lastUpload, whatever its result.
        if (!state.lastUpload)
            state.lastUpload = turn;
        // A partly sent file leaves an older whole copy standing. If the newest turn sent 3 of 5
        // blocks of products.dat and an older turn sent it whole with digest X, X is kept.
        for (const JournalFile& file : turn.files)
            if (file.whole() && !state.takenDigests.contains(file.name))
                state.takenDigests.insert(file.name, file.digest);
    }
    return state;
}

QStringList TransferJournal::addresses() const {
    const QSqlDatabase db = m_db.connection();
    if (!db.isOpen() || !hasTable(db))
        return {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT DISTINCT \"Address\" FROM \"TransferJournal\"")))
        throw DataError(dbtext::readFailed(kTable, q.lastError().text()));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    // Sorted here rather than in SQL, where text order would put COM10 before COM2.
    std::sort(out.begin(), out.end(), addressBefore);
    return out;
}

int TransferJournal::prune(int keepDays, const QDateTime& now) {
    // keepDays of 0 or below returns at once, deleting nothing.
    if (keepDays < 1)
        return 0;
    const QSqlDatabase db = m_db.connection();
    if (!db.isOpen() || !hasTable(db))
        return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM \"TransferJournal\" WHERE \"Started\" < ?"));
    // The cutoff is the same clock time keepDays days before now. The comparison is strict, so a
    // turn started exactly at the cutoff stays.
    q.addBindValue(schema::toDbDateTime(now.addDays(-keepDays)));
    if (!q.exec())
        throw DataError(dbtext::writeFailed(kTable, q.lastError().text()));
    return q.numRowsAffected();
}

} // namespace dm
