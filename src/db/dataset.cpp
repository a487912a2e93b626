/*
 * DataSet is a Qt table model over chosen columns of one schema table. open reads every row into
 * memory with its identity, and all reading, sorting, filtering and locating work on that copy.
 * m_rows and m_ids hold rows in natural order (the natural field, then identity). m_view lists, in
 * sort order, the natural indexes of the rows that pass the filter, and every model row number is
 * a position in m_view. post, append and removeRows write to the database first and update the
 * copy only after success; they then emit the narrowest model signals that fit and keep the
 * current record by identity.
 */
#include "db/dataset.h"

#include "app/errors.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "db/schema.h"
#include "db/sqldialect.h"

#include <QCollatorSortKey>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dm {

using schema::ColumnType;

// What readAll returns: the rows and their identities in the same order, index for index.
struct DataSet::Loaded {
    std::vector<QVariantList> rows;
    std::vector<qint64> ids;
};

namespace {

// Same value, with NULL distinct from every value (an empty text is not NULL).
bool sameValue(const QVariant& a, const QVariant& b) {
    // An invalid QVariant stands for NULL, so NULL equals only NULL.
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a == b;
}

bool isNullInput(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return true;
    // A null QString also counts as NULL input, while an empty but non-null text stays a text.
    return v.metaType().id() == QMetaType::QString && v.toString().isNull();
}

// Types whose QVariant value turns directly into a number, Bool included, as opposed to texts that
// must be parsed.
bool isNumberType(int type) {
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Gives -1, 0 or 1 using only operator<, so it works for types that define nothing else.
template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// An unknown table or column is a programming error and ends the program. If several fields are
// AutoNumber or given keys, the last of each kind is the one remembered.
DataSet::DataSet(QString table, QStringList fields, QObject* parent)
    : QAbstractTableModel(parent), m_table(std::move(table)), m_fields(std::move(fields)) {
    m_schema = schema::table(m_table);
    if (!m_schema)
        qFatal("DataSet over unknown table %s", qPrintable(m_table));
    for (int i = 0; i < m_fields.size(); ++i) {
        const schema::Column* c = m_schema->column(m_fields[i]);
        if (!c)
            qFatal("DataSet field %s is not a column of %s", qPrintable(m_fields[i]),
                   qPrintable(m_table));
        m_columns.push_back(c);
        if (c->type == ColumnType::AutoNumber)
            m_autoField = i;
        if (c->givenKey)
            m_keyField = i;
    }
}

DataSet::~DataSet() = default;

int DataSet::fieldIndex(const QString& field) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataSet::setNaturalOrderField(const QString& field) {
    // An unknown field gives -1, and the natural order then falls back to identity alone.
    m_naturalField = fieldIndex(field);
}

DataError DataSet::writeError(const QSqlError& error) const {
    // A unique violation gets its own message with the engine's text. Any other failure becomes a
    // generic write error.
    if (m_dialect && m_dialect->isUniqueViolation(error))
        return DataError(dbtext::notUnique(m_table, error.databaseText()));
    return DataError(dbtext::writeFailed(m_table, error.text()));
}

void DataSet::requireOpen() const {
    if (!m_open)
        throw DataError(dbtext::notOpen(m_table));
}

void DataSet::requireRow(int row) const {
    if (row < 0 || row >= recordCount())
        throw DataError(dbtext::noRecord(m_table, row));
}

// ---- reading ----------------------------------------------------------------------------

QVariant DataSet::fromDb(int field, const QVariant& v) const {
    // NULL from the driver becomes an invalid QVariant, which is the dataset's NULL.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const schema::Column& c = *m_columns[field];
    const int type = v.metaType().id();
    // Integer columns always hold qlonglong. A value the driver delivers as text or real is
    // converted, and one that cannot become a finite number reads as NULL.
    if (c.isInteger()) {
        if (type == QMetaType::LongLong)
            return v;
        bool ok = false;
        const qlonglong x = v.toLongLong(&ok);
        if (ok)
            return x;
        const double d = v.toDouble(&ok);
        return ok && std::isfinite(d) ? QVariant(qlonglong(d)) : QVariant();
    }
    switch (c.type) {
    case ColumnType::Double:
        return type == QMetaType::Double ? v : QVariant(v.toDouble());
    case ColumnType::DateTime: {
        const QDateTime dt = schema::fromDbDateTime(v);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    default:
        return type == QMetaType::QString ? v : QVariant(v.toString());
    }
}

QVariant DataSet::toDb(int field, const QVariant& v) const {
    if (!v.isValid())
        return QVariant();
    // Date-times are converted to their stored form by schema::toDbDateTime. Every other value is
    // bound as held.
    if (m_columns[field]->type == ColumnType::DateTime)
        return schema::toDbDateTime(v.toDateTime());
    return v;
}

DataSet::Loaded DataSet::readAll() const {
    // The identity expression is selected first, so result column i+1 is field i.
    const QString identity = schema::identityExpression(*m_schema);
    QString sql = QStringLiteral("SELECT ") + identity;
    for (const QString& f : m_fields)
        sql += QStringLiteral(", ") + schema::quoted(f);
    sql += QStringLiteral(" FROM ") + schema::quoted(m_table) + QStringLiteral(" ORDER BY ");
    // Rows come back in natural order: the natural field if set, then identity. naturalLess keeps
    // this same order later.
    if (m_naturalField >= 0)
        sql += schema::quoted(m_fields[m_naturalField]) + QStringLiteral(", ");
    sql += identity;

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DataError(dbtext::readFailed(m_table, q.lastError().text()));
    Loaded l;
    const int n = int(m_fields.size());
    while (q.next()) {
        l.ids.push_back(q.value(0).toLongLong());
        QVariantList rec;
        rec.reserve(n);
        for (int i = 0; i < n; ++i)
            rec.append(fromDb(i, q.value(i + 1)));
        l.rows.push_back(std::move(rec));
    }
    // next() returning false can also mean an error, so lastError is checked after the loop.
    if (q.lastError().type() != QSqlError::NoError)
        throw DataError(dbtext::readFailed(m_table, q.lastError().text()));
    return l;
}

void DataSet::open(const QSqlDatabase& db) {
    if (m_open)
        close();
    m_db = db;
    Loaded l;
    // On failure the dataset stays closed with no connection held, and the exception is passed on.
    try {
        m_dialect = &dialectOf(m_db);
        l = readAll();
    } catch (...) {
        m_db = QSqlDatabase();
        m_dialect = nullptr;
        throw;
    }
    // The model state changes only after a complete read, and inside a single reset.
    beginResetModel();
    m_rows = std::move(l.rows);
    m_ids = std::move(l.ids);
    m_open = true;
    rebuildView();
    endResetModel();
    // Clearing both values makes updateCurrent emit currentRowChanged when the new table has a
    // first row.
    m_current = -1;
    m_currentId = -1;
    updateCurrent(m_view.empty() ? -1 : 0);
}

void DataSet::close() {
    beginResetModel();
    m_rows.clear();
    m_ids.clear();
    m_view.clear();
    m_open = false;
    m_db = QSqlDatabase();
    endResetModel();
    updateCurrent(-1);
}

void DataSet::refresh() {
    requireOpen();
    Loaded l = readAll(); // a failed read changes nothing
    // Identity and position are taken before the reload. The same record then stays current, or
    // the same position if the record is gone.
    const qint64 id = m_currentId;
    const int old = m_current;
    beginResetModel();
    m_rows = std::move(l.rows);
    m_ids = std::move(l.ids);
    rebuildView();
    endResetModel();
    restoreCurrent(id, old);
}

// ---- the view ----------------------------------------------------------------------------

bool DataSet::passes(int nat) const {
    // An empty filter passes every row. The filter sees the full record.
    return !m_filter || m_filter(m_rows[nat]);
}

int DataSet::compareField(int field, const QVariant& a, const QVariant& b) const {
    // NULL sorts before any value, since threeWay(false, true) is -1.
    if (!a.isValid() || !b.isValid())
        return threeWay(a.isValid(), b.isValid()); // NULL first
    const schema::Column& c = *m_columns[field];
    if (c.isInteger())
        return threeWay(a.toLongLong(), b.toLongLong());
    switch (c.type) {
    case ColumnType::Double:
        return threeWay(a.toDouble(), b.toDouble());
    case ColumnType::DateTime:
        return threeWay(a.toDateTime(), b.toDateTime());
    default: {
        // Texts use the collator when a text sort has set one, and a case-insensitive comparison
        // otherwise. r is then reduced to -1, 0 or 1.
        const int r = m_collator ? m_collator->compare(a.toString(), b.toString())
                                 : a.toString().compare(b.toString(), Qt::CaseInsensitive);
        return threeWay(r, 0);
    }
    }
}

bool DataSet::viewLess(int natA, int natB) const {
    if (m_sortColumn >= 0) {
        int c = compareField(m_sortColumn, m_rows[natA][m_sortColumn], m_rows[natB][m_sortColumn]);
        if (m_sortOrder == Qt::DescendingOrder)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    return natA < natB; // ties keep natural order
}

bool DataSet::naturalLess(const QVariantList& a, qint64 idA, const QVariantList& b,
                          qint64 idB) const {
    if (m_naturalField >= 0) {
        const int c = compareField(m_naturalField, a[m_naturalField], b[m_naturalField]);
        if (c != 0)
            return c < 0;
    }
    // Equal natural fields fall back to identity, so no two rows compare equal.
    return idA < idB;
}

void DataSet::sortView() {
    if (m_sortColumn < 0)
        return; // the view is built in natural order
    const int col = m_sortColumn;
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    const schema::Column& c = *m_columns[col];

    // NULLs come first ascending and last descending, in natural order among themselves.
    std::vector<int> nulls;
    // Rebuilds m_view from nulls and the sorted non-NULL rows. It must run after the keying loop
    // has filled nulls.
    auto finish = [&](std::vector<int>& sorted) {
        m_view.clear();
        if (!desc)
            m_view.insert(m_view.end(), nulls.begin(), nulls.end());
        m_view.insert(m_view.end(), sorted.begin(), sorted.end());
        if (desc)
            m_view.insert(m_view.end(), nulls.begin(), nulls.end());
    };
    // Splits the view into NULLs and (key, natural index) pairs, then stable-sorts by key. The
    // view is in natural order on entry, so equal keys keep natural order, matching viewLess.
    auto sortByKey = [&](auto keyOf) {
        using Key = decltype(keyOf(QVariant()));
        std::vector<std::pair<Key, int>> keyed;
        keyed.reserve(m_view.size());
        for (int nat : m_view) {
            const QVariant& v = m_rows[nat][col];
            if (!v.isValid())
                nulls.push_back(nat);
            else
                keyed.emplace_back(keyOf(v), nat);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [desc](const auto& a, const auto& b) {
            // Descending swaps the operands instead of negating the result, so equal keys still
            // keep natural order under stable_sort.
            return desc ? b.first < a.first : a.first < b.first;
        });
        std::vector<int> sorted;
        sorted.reserve(keyed.size());
        for (const auto& k : keyed)
            sorted.push_back(k.second);
        finish(sorted);
    };

    if (c.isInteger()) {
        sortByKey([](const QVariant& v) { return v.toLongLong(); });
    } else if (c.type == ColumnType::Double) {
        sortByKey([](const QVariant& v) { return v.toDouble(); });
    } else if (c.type == ColumnType::DateTime) {
        // Date-times sort by milliseconds since the epoch, a plain integer key.
        sortByKey([](const QVariant& v) { return v.toDateTime().toMSecsSinceEpoch(); });
    } else {
        // Collation keys once per row: comparing through the collator at every step of
        // the sort would cost several times as much on large tables.
        struct Keyed {
            QCollatorSortKey key;
            int nat;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(m_view.size());
        for (int nat : m_view) {
            const QVariant& v = m_rows[nat][col];
            if (!v.isValid())
                nulls.push_back(nat);
            else
                keyed.push_back({m_collator->sortKey(v.toString()), nat});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [desc](const Keyed& a, const Keyed& b) {
            const int r = a.key.compare(b.key);
            return desc ? r > 0 : r < 0;
        });
        std::vector<int> sorted;
        sorted.reserve(keyed.size());
        for (const Keyed& k : keyed)
            sorted.push_back(k.nat);
        finish(sorted);
    }
}

void DataSet::rebuildView() {
    m_view.clear();
    m_view.reserve(m_rows.size());
    // The filter is applied first, in natural order, and then the sort. sortView relies on the
    // view starting in natural order.
    for (int nat = 0; nat < int(m_rows.size()); ++nat)
        if (passes(nat))
            m_view.push_back(nat);
    sortView();
}

int DataSet::viewInsertPosition(int nat) const {
    // The binary search is valid because m_view is already sorted by viewLess; with no sort
    // column, that is natural order.
    auto it = std::lower_bound(m_view.begin(), m_view.end(), nat,
                               [this](int a, int b) { return viewLess(a, b); });
    return int(it - m_view.begin());
}

void DataSet::insertNatural(int nat) {
    // Once a row is inserted at natural index nat, every view entry at or after it shifts up by
    // one.
    for (int& v : m_view)
        if (v >= nat)
            ++v;
}

void DataSet::eraseNatural(int nat) {
    // Once the row at nat is dropped, entries above it move down by one. An entry equal to nat
    // must already be gone from the view.
    for (int& v : m_view)
        if (v > nat)
            --v;
}

void DataSet::updateCurrent(int row) {
    const int oldRow = m_current;
    const qint64 oldId = m_currentId;
    m_current = row;
    // m_currentId follows the row's identity, so the current record can be found again after the
    // view changes.
    m_currentId = row >= 0 ? m_ids[m_view[row]] : -1;
    // The signal fires when either the position or the record changes, for example when row 3
    // stays row 3 but now holds another record.
    if (m_current != oldRow || m_currentId != oldId)
        emit currentRowChanged(m_current);
}

void DataSet::restoreCurrent(qint64 identity, int fallbackRow) {
    if (m_view.empty()) {
        updateCurrent(-1);
        return;
    }
    // A negative identity means no record was current, so only the position is kept.
    if (identity >= 0) {
        for (int i = 0; i < int(m_view.size()); ++i) {
            if (m_ids[m_view[i]] == identity) {
                updateCurrent(i);
                return;
            }
        }
    }
    // The fallback is clamped into the view: 7 in a view of 5 rows gives row 4, and -1 gives row
    // 0.
    updateCurrent(std::clamp(fallbackRow, 0, int(m_view.size()) - 1));
}

// A posted row takes its place under the filter and the sort.
void DataSet::placeAfterChange(int viewRow, bool naturalMoved) {
    const int last = int(m_fields.size()) - 1;
    if (naturalMoved) {
        // Rare (renumbering keys): re-sort the rows and rebuild the view.
        const qint64 id = m_currentId;
        const int old = m_current;
        // Sorts natural indexes by naturalLess, then moves rows and identities together into that
        // order. A full reset follows because any natural index may have changed.
        std::vector<int> order(m_rows.size());
        for (int i = 0; i < int(order.size()); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return naturalLess(m_rows[a], m_ids[a], m_rows[b], m_ids[b]);
        });
        std::vector<QVariantList> rows;
        std::vector<qint64> ids;
        rows.reserve(order.size());
        ids.reserve(order.size());
        for (int i : order) {
            rows.push_back(std::move(m_rows[i]));
            ids.push_back(m_ids[i]);
        }
        beginResetModel();
        m_rows = std::move(rows);
        m_ids = std::move(ids);
        rebuildView();
        endResetModel();
        restoreCurrent(id, old);
        return;
    }

    const int nat = m_view[viewRow];
    // A changed row that no longer passes the filter leaves the view. The current row moves up
    // with the rows below it; if it was the removed row, it keeps its position, clamped to the new
    // last row, or -1 when the view is empty.
    if (!passes(nat)) {
        beginRemoveRows(QModelIndex(), viewRow, viewRow);
        m_view.erase(m_view.begin() + viewRow);
        endRemoveRows();
        if (m_current > viewRow)
            updateCurrent(m_current - 1);
        else if (m_current == viewRow)
            updateCurrent(std::min(viewRow, int(m_view.size()) - 1));
        return;
    }

    if (m_sortColumn >= 0) {
        const int size = int(m_view.size());
        // The row is still in place if it sorts after its upper neighbour and before its lower
        // one.
        const bool okBefore = viewRow == 0 || viewLess(m_view[viewRow - 1], nat);
        const bool okAfter = viewRow + 1 == size || viewLess(nat, m_view[viewRow + 1]);
        auto less = [this](int a, int b) { return viewLess(a, b); };
        if (!okBefore) {
            // lower_bound over the rows above finds the first row that is not less than the
            // changed one, and the row moves there. Moving row 5 to 2 shifts rows 2 to 4 down by
            // one, which the current-row update mirrors.
            const int to =
                int(std::lower_bound(m_view.begin(), m_view.begin() + viewRow, nat, less) -
                    m_view.begin());
            beginMoveRows(QModelIndex(), viewRow, viewRow, QModelIndex(), to);
            std::rotate(m_view.begin() + to, m_view.begin() + viewRow,
                        m_view.begin() + viewRow + 1);
            endMoveRows();
            if (m_current == viewRow)
                updateCurrent(to);
            else if (m_current >= to && m_current < viewRow)
                updateCurrent(m_current + 1);
            viewRow = to;
        } else if (!okAfter) {
            // For a downward move, Qt wants the position before which the row goes, in the old
            // numbering. For example, row 2 going below rows 3 and 4 gives before = 5, and the row
            // ends at 4.
            const int before =
                int(std::lower_bound(m_view.begin() + viewRow + 1, m_view.end(), nat, less) -
                    m_view.begin());
            beginMoveRows(QModelIndex(), viewRow, viewRow, QModelIndex(), before);
            std::rotate(m_view.begin() + viewRow, m_view.begin() + viewRow + 1,
                        m_view.begin() + before);
            endMoveRows();
            if (m_current == viewRow)
                updateCurrent(before - 1);
            else if (m_current > viewRow && m_current < before)
                updateCurrent(m_current - 1);
            viewRow = before - 1;
        }
    }
    // All columns of the row are reported changed, because the beforePost hook may have changed
    // fields other than those posted.
    emit dataChanged(index(viewRow, 0), index(viewRow, last));
}

// ---- values --------------------------------------------------------------------------------

int DataSet::recordCount() const {
    return int(m_view.size());
}

QVariant DataSet::value(int row, int field) const {
    // An out-of-range row or field reads as NULL instead of throwing.
    if (row < 0 || row >= recordCount() || field < 0 || field >= m_fields.size())
        return QVariant();
    return m_rows[m_view[row]][field];
}

QVariant DataSet::value(int row, const QString& field) const {
    return value(row, fieldIndex(field));
}

QVariantList DataSet::record(int row) const {
    if (row < 0 || row >= recordCount())
        return QVariantList();
    return m_rows[m_view[row]];
}

qint64 DataSet::rowIdentity(int row) const {
    if (row < 0 || row >= recordCount())
        return -1;
    return m_ids[m_view[row]];
}

int DataSet::rowOfIdentity(qint64 identity) const {
    // A linear search over the view. It gives -1 when the record is filtered out or absent.
    for (int i = 0; i < recordCount(); ++i)
        if (m_ids[m_view[i]] == identity)
            return i;
    return -1;
}

void DataSet::setCurrentRow(int row) {
    if (m_view.empty()) {
        updateCurrent(-1);
        return;
    }
    // The row is clamped, so a row past the end makes the last row current.
    updateCurrent(std::clamp(row, 0, recordCount() - 1));
}

void DataSet::first() {
    setCurrentRow(0);
}

bool DataSet::next() {
    // At the last row next does nothing and returns false. With no current row (-1) it moves to
    // row 0 when there is one.
    if (m_current + 1 >= recordCount())
        return false;
    updateCurrent(m_current + 1);
    return true;
}

QVariant DataSet::currentValue(const QString& field) const {
    return value(m_current, field);
}

bool DataSet::locate(const QString& field, const QVariant& value) {
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    QVariant key;
    try {
        // The search value goes through the field's own rules, so that the text "12" finds the
        // integer 12.
        key = convertInput(f, value);
    } catch (const UserError&) {
        return false; // no row can hold a value the field refuses
    }
    for (int i = 0; i < recordCount(); ++i) {
        if (sameValue(m_rows[m_view[i]][f], key)) {
            updateCurrent(i);
            return true;
        }
    }
    return false;
}

QVariant DataSet::lookup(const QString& keyField, const QVariant& keyValue,
                         const QString& resultField) const {
    const int f = fieldIndex(keyField);
    const int r = fieldIndex(resultField);
    if (f < 0 || r < 0)
        return QVariant();
    QVariant key;
    try {
        key = convertInput(f, keyValue);
    } catch (const UserError&) {
        return QVariant();
    }
    // lookup searches every loaded row, filtered out or not, in natural order, and leaves the
    // current row alone.
    for (const QVariantList& rec : m_rows)
        if (sameValue(rec[f], key))
            return rec[r];
    return QVariant();
}

// ---- field rules -------------------------------------------------------------------------

QVariant DataSet::convertInput(int field, const QVariant& v) const {
    // NULL input stays NULL for any column. Required fields are checked later, in checkRecord.
    if (isNullInput(v))
        return QVariant();
    const schema::Column& c = *m_columns[field];
    const QString& name = m_fields[field];
    const int type = v.metaType().id();

    if (c.isInteger()) {
        qlonglong x = 0;
        if (type == QMetaType::LongLong) {
            x = v.toLongLong();
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            const double d = v.toDouble();
            // 3.0 passes as 3. 3.5, infinity and NaN are not whole numbers.
            if (!std::isfinite(d) || d != std::floor(d))
                throw DataError(dbtext::fieldNotNumber(name, v.toString()));
            // The range is checked on the double before the cast, because casting a double beyond
            // the 64-bit range is undefined behaviour.
            if (d < double(c.minimum) || d > double(c.maximum))
                throw DataError(
                    dbtext::fieldRange(name, QString::number(d, 'f', 0), c.minimum, c.maximum));
            x = qlonglong(d);
        } else if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
            const qulonglong u = v.toULongLong();
            // Only the upper bound can fail here. The check at the end covers the minimum.
            if (u > qulonglong(c.maximum))
                throw DataError(dbtext::fieldRange(name, QString::number(u), c.minimum, c.maximum));
            x = qlonglong(u);
        } else if (isNumberType(type)) {
            x = v.toLongLong();
        } else {
            const QString s = v.toString().trimmed();
            // A blank text clears the field to NULL instead of failing.
            if (s.isEmpty())
                return QVariant();
            bool ok = false;
            x = s.toLongLong(&ok);
            if (!ok)
                x = QLocale().toLongLong(s, &ok);
            if (!ok) {
                // A number too large for 64 bits is still a number, just out of range.
                const bool digits = std::all_of(s.begin(), s.end(), [](QChar ch) {
                    return ch.isDigit() || ch == u'-' || ch == u'+';
                });
                // Example: "99999999999999999999" fails to parse but contains only digits and
                // signs, so it is reported as out of range rather than as not a number.
                if (digits)
                    throw DataError(dbtext::fieldRange(name, s, c.minimum, c.maximum));
                throw DataError(dbtext::fieldNotNumber(name, s));
            }
        }
        if (x < c.minimum || x > c.maximum)
            throw DataError(dbtext::fieldRange(name, QString::number(x), c.minimum, c.maximum));
        return x;
    }

    switch (c.type) {
    case ColumnType::Double: {
        double d = 0;
        if (isNumberType(type)) {
            d = v.toDouble();
        } else {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            bool ok = false;
            // C format is tried first and then the user's locale, so "2.5" always parses.
            d = s.toDouble(&ok);
            if (!ok)
                d = QLocale().toDouble(s, &ok);
            if (!ok)
                throw DataError(dbtext::fieldNotNumber(name, s));
        }
        // Values from number types are checked too, so an infinite or NaN double is refused.
        if (!std::isfinite(d))
            throw DataError(dbtext::fieldNotNumber(name, v.toString()));
        return d;
    }
    case ColumnType::DateTime: {
        QDateTime dt;
        if (type == QMetaType::QDateTime) {
            dt = v.toDateTime();
        } else if (type == QMetaType::QDate) {
            dt = v.toDate().startOfDay();
        } else {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            // A text is tried as the stored form, then as day/month/year with time, then in the
            // locale's short format.
            dt = schema::fromDbDateTime(s);
            if (!dt.isValid())
                dt = QDateTime::fromString(s, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (!dt.isValid())
                dt = QLocale().toDateTime(s, QLocale::ShortFormat);
        }
        if (!dt.isValid())
            throw DataError(dbtext::fieldNotDate(name, v.toString()));
        // The file keeps whole seconds; so does the dataset, so that both agree.
        dt = dt.toLocalTime();
        // Milliseconds are dropped, so 10:15:30.750 becomes 10:15:30.
        dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
        return dt;
    }
    default: {
        const QString s = v.toString();
        // A limit of 0 or less means no length limit. The length is counted in UTF-16 code units.
        const int limit = c.textLimit();
        if (limit > 0 && s.size() > limit)
            throw DataError(dbtext::fieldTooLong(name, limit));
        return s;
    }
    }
}

// A required field must not be NULL. An empty text is not NULL and passes.
void DataSet::checkRecord(const QVariantList& record) const {
    for (int i = 0; i < record.size(); ++i)
        if (m_columns[i]->required && !record[i].isValid())
            throw DataError(dbtext::fieldRequired(m_fields[i]));
}

// ---- writing -----------------------------------------------------------------------------

void DataSet::post(int row, const QVariantMap& changes) {
    requireOpen();
    requireRow(row);
    const int nat = m_view[row];
    // old still refers to the stored record, which stays untouched until the UPDATE succeeds.
    const QVariantList& old = m_rows[nat];
    QVariantList rec = old;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const int f = fieldIndex(it.key());
        if (f < 0)
            throw DataError(dbtext::unknownField(m_table, it.key()));
        QVariant v = convertInput(f, it.value());
        if (f == m_autoField) {
            // The auto number may be named only with its present value, for example when the row's
            // own ID is posted back unchanged.
            if (!sameValue(v, old[f]))
                throw DataError(dbtext::fieldReadOnly(m_fields[f]));
            continue;
        }
        rec[f] = std::move(v);
    }
    // The hook gets the whole record and the view row, and may change any field.
    if (m_beforePost)
        m_beforePost(rec, row);
    // The hook may have put in values of any type; they pass the same rules.
    for (int i = 0; i < rec.size(); ++i)
        rec[i] = convertInput(i, rec[i]);
    // The auto number is checked again because the hook could have changed it.
    if (m_autoField >= 0 && !sameValue(rec[m_autoField], old[m_autoField]))
        throw DataError(dbtext::fieldReadOnly(m_fields[m_autoField]));
    checkRecord(rec);

    QList<int> changed;
    // Only fields that differ from the stored record are written. A post with no differences
    // touches neither the database nor the view.
    for (int i = 0; i < rec.size(); ++i)
        if (!sameValue(rec[i], old[i]))
            changed << i;
    if (changed.isEmpty())
        return;

    QStringList sets;
    for (int i : changed)
        sets << schema::quoted(m_fields[i]) + QStringLiteral(" = ?");
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                  .arg(schema::quoted(m_table), sets.join(QStringLiteral(", ")),
                       schema::identityExpression(*m_schema)));
    for (int i : changed)
        q.addBindValue(toDb(i, rec[i]));
    // The row is addressed by its identity from before the change, which matters when the given
    // key itself changes.
    q.addBindValue(m_ids[nat]);
    if (!q.exec())
        throw writeError(q.lastError());
    // If no row with this identity was updated, the record is reported as gone and the loaded copy
    // is left as it was.
    if (q.numRowsAffected() == 0)
        throw DataError(dbtext::recordGone(m_table));

    // A given key may change; the row is then known by its new one.
    if (m_keyField >= 0 && changed.contains(m_keyField)) {
        // With a given key, the key's value is the row's identity. The new value becomes the
        // identity, and m_currentId follows it if this was the current record.
        const qint64 newId = rec[m_keyField].toLongLong();
        if (m_currentId == m_ids[nat])
            m_currentId = newId;
        m_ids[nat] = newId;
    }
    m_rows[nat] = std::move(rec);
    // naturalMoved asks for a full re-sort when the natural field changed.
    placeAfterChange(row, m_naturalField >= 0 && changed.contains(m_naturalField));
}

int DataSet::append(const QVariantMap& values) {
    requireOpen();
    const int n = int(m_fields.size());
    QVariantList rec;
    rec.reserve(n);
    // Every field starts as NULL. Fields that are not named stay NULL unless the hook fills them.
    for (int i = 0; i < n; ++i)
        rec.append(QVariant());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int f = fieldIndex(it.key());
        if (f < 0)
            throw DataError(dbtext::unknownField(m_table, it.key()));
        if (f == m_autoField)
            continue; // the database numbers new rows
        rec[f] = convertInput(f, it.value());
    }
    if (m_beforePost)
        m_beforePost(rec, -1);
    for (int i = 0; i < n; ++i)
        rec[i] = i == m_autoField ? QVariant() : convertInput(i, rec[i]);
    checkRecord(rec);

    QStringList cols;
    for (int i = 0; i < n; ++i)
        if (i != m_autoField)
            cols << m_fields[i];
    QSqlQuery q(m_db);
    // The statement covers every field but the auto number, and the first row of its result
    // carries the new identity.
    q.prepare(m_dialect->insertReturningId(m_table, cols));
    for (int i = 0; i < n; ++i)
        if (i != m_autoField)
            q.addBindValue(toDb(i, rec[i]));
    if (!q.exec())
        throw writeError(q.lastError());
    // A failure to step to the returned row is also treated as a write error.
    if (!q.next())
        throw writeError(q.lastError());
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    // The returned identity goes into the auto number field if there is one, otherwise into the
    // given key field.
    if (m_autoField >= 0)
        rec[m_autoField] = qlonglong(id);
    else if (m_keyField >= 0)
        rec[m_keyField] = qlonglong(id); // the number the engine gave a key left empty

    // New rows normally come last in natural order; keys go to their ID's place.
    int nat = int(m_rows.size());
    // A binary search is needed only when the new row sorts before the last one. It finds the
    // first row the new one is less than. Example: natural values 1, 3, 7 and a new 5 give nat 2.
    if (!m_rows.empty() && naturalLess(rec, id, m_rows.back(), m_ids.back())) {
        nat = 0;
        int hi = int(m_rows.size());
        while (nat < hi) {
            const int mid = (nat + hi) / 2;
            if (naturalLess(rec, id, m_rows[mid], m_ids[mid]))
                hi = mid;
            else
                nat = mid + 1;
        }
        // View entries are shifted before the row is inserted, so they still name the same rows.
        insertNatural(nat);
    }
    m_rows.insert(m_rows.begin() + nat, std::move(rec));
    m_ids.insert(m_ids.begin() + nat, id);
    // A new row the filter hides is stored but not shown. -1 tells the caller so, and the current
    // row stays where it was.
    if (!passes(nat))
        return -1;
    const int pos = viewInsertPosition(nat);
    beginInsertRows(QModelIndex(), pos, pos);
    m_view.insert(m_view.begin() + pos, nat);
    endInsertRows();
    if (m_current >= pos)
        ++m_current; // same row, one further down
    // The new row becomes current.
    updateCurrent(pos);
    return pos;
}

void DataSet::remove(int row) {
    removeRows({row});
}

void DataSet::removeRows(QList<int> rows) {
    requireOpen();
    // Rows are sorted and duplicates dropped, so [4, 2, 4] deletes rows 2 and 4 once each. Every
    // row must exist before anything is deleted.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    for (int r : rows)
        requireRow(r);

    {
        // All deletes run in one transaction. A failing delete throws before commit, and the
        // loaded rows are left unchanged.
        Transaction t(m_db);
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(schema::quoted(m_table), schema::identityExpression(*m_schema)));
        for (int r : rows) {
            q.addBindValue(m_ids[m_view[r]]);
            if (!q.exec())
                throw writeError(q.lastError());
        }
        t.commit();
    }

    const qint64 currentId = m_currentId;
    // The fallback is the current position minus the removed rows above it: current 5 with rows 1
    // and 3 removed gives 3.
    int fallback = m_current;
    for (int r : rows)
        if (r < m_current)
            --fallback;
    std::vector<char> gone(m_rows.size(), 0);
    for (int r : rows)
        gone[m_view[r]] = 1;

    // Contiguous runs from the bottom up, so the rows above keep their numbers.
    for (int i = int(rows.size()) - 1; i >= 0;) {
        int j = i;
        // Example: rows 2, 3, 4 and 7 give two removals, row 7 first and then rows 2 to 4.
        while (j > 0 && rows[j - 1] == rows[j] - 1)
            --j;
        beginRemoveRows(QModelIndex(), rows[j], rows[i]);
        m_view.erase(m_view.begin() + rows[j], m_view.begin() + rows[i] + 1);
        endRemoveRows();
        i = j - 1;
    }

    // Drop the rows and renumber the view's references to the ones that stay.
    std::vector<int> newIndex(m_rows.size(), -1);
    int kept = 0;
    for (int nat = 0; nat < int(m_rows.size()); ++nat) {
        if (gone[nat])
            continue;
        newIndex[nat] = kept;
        if (kept != nat) {
            m_rows[kept] = std::move(m_rows[nat]);
            m_ids[kept] = m_ids[nat];
        }
        ++kept;
    }
    m_rows.resize(kept);
    m_ids.resize(kept);
    for (int& v : m_view)
        v = newIndex[v];

    // The current record stays current if it survived. Otherwise the row at the fallback position,
    // clamped into the view, becomes current.
    restoreCurrent(currentId, fallback);
}

void DataSet::removeAll() {
    requireOpen();
    QSqlQuery q(m_db);
    // Every row of the table is deleted, not only those that pass the filter.
    if (!q.exec(QStringLiteral("DELETE FROM %1").arg(schema::quoted(m_table))))
        throw DataError(dbtext::writeFailed(m_table, q.lastError().text()));
    beginResetModel();
    m_rows.clear();
    m_ids.clear();
    m_view.clear();
    endResetModel();
    updateCurrent(-1);
}

// ---- sort and filter ---------------------------------------------------------------------

void DataSet::setSortField(const QString& field, Qt::SortOrder order) {
    // An empty field clears the sort, and the order becomes ascending. An unknown field throws and
    // changes nothing.
    const int col = field.isEmpty() ? -1 : fieldIndex(field);
    if (!field.isEmpty() && col < 0)
        throw DataError(dbtext::unknownField(m_table, field));
    if (col < 0)
        order = Qt::AscendingOrder;
    // If nothing changes, no work is done and no signals are sent.
    if (col == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = col;
    m_sortField = col >= 0 ? m_fields[col] : QString();
    m_sortOrder = order;
    m_collator.reset();
    if (col >= 0 && m_columns[col]->isText()) {
        // The C locale collates by code point (capitals before all small letters), which
        // no shop wants for names; English rules order letters as people expect.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        m_collator = std::make_unique<QCollator>(locale);
        m_collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    // When the dataset is closed, only the setting is kept; open builds the view with it later.
    if (!m_open)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by natural index, so they follow their records to their
    // new rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> beforeNat;
    beforeNat.reserve(before.size());
    for (const QModelIndex& i : before)
        beforeNat.push_back(m_view[i.row()]);

    std::sort(m_view.begin(), m_view.end()); // back to natural order, filter kept
    sortView();

    if (!before.isEmpty()) {
        std::vector<int> rowOf(m_rows.size(), -1);
        for (int i = 0; i < int(m_view.size()); ++i)
            rowOf[m_view[i]] = i;
        QModelIndexList after;
        after.reserve(before.size());
        for (int k = 0; k < before.size(); ++k)
            after << index(rowOf[beforeNat[k]], before[k].column());
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The current record is kept, and its old row number serves only as the fallback.
    restoreCurrent(m_currentId, m_current);
}

void DataSet::setFilter(RowFilter filter) {
    m_filter = std::move(filter);
    if (!m_open)
        return;
    const qint64 id = m_currentId;
    beginResetModel();
    rebuildView();
    endResetModel();
    // When the current record no longer passes the filter, the first row becomes current.
    restoreCurrent(id, 0);
}

void DataSet::clearFilter() {
    setFilter(RowFilter());
}

// ---- table model -------------------------------------------------------------------------

void DataSet::setColumnTitles(const QStringList& titles) {
    m_titles = titles;
    if (!m_fields.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_fields.size()) - 1);
}

void DataSet::setReadOnlyFields(const QStringList& fields) {
    m_readOnly.clear();
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        // Names that are not fields are ignored.
        if (i >= 0)
            m_readOnly << i;
    }
}

int DataSet::rowCount(const QModelIndex& parent) const {
    // The model is a flat table: no row has children.
    return parent.isValid() ? 0 : recordCount();
}

int DataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DataSet::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    // Display and edit roles both give the value as held, with NULL as an invalid QVariant.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return value(index.row(), index.column());
}

bool DataSet::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    try {
        // An edit posts one field. A UserError from the post is emitted as postFailed with its
        // text, and the edit is refused.
        post(index.row(), {{m_fields[index.column()], value}});
    } catch (const UserError& e) {
        emit postFailed(e.text());
        return false;
    }
    return true;
}

QVariant DataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    // Vertical headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_fields.size())
        return QVariant();
    // An empty or missing title falls back to the field name.
    if (section < m_titles.size() && !m_titles[section].isEmpty())
        return m_titles[section];
    return m_fields[section];
}

Qt::ItemFlags DataSet::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    f |= Qt::ItemNeverHasChildren;
    // The auto number and read-only fields are not editable in views. post itself refuses changes
    // to the auto number only.
    if (index.column() != m_autoField && !m_readOnly.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void DataSet::sort(int column, Qt::SortOrder order) {
    // A column out of range clears the sort instead of throwing.
    setSortField(column >= 0 && column < m_fields.size() ? m_fields[column] : QString(), order);
}

} // namespace dm
