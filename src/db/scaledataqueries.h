#pragma once

#include "db/sqlstatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

// The statements the readers of the scales' files write and match with: ticket lines,
// operators, totals and the scales' own settings. Failures throw DataError naming the
// table.
namespace dm {

// A setting column (Name, Keypad, ...) of the first scales row with the address; empty
// when no row has it.
QString scaleSettingOf(const QSqlDatabase& db, QStringView column, const QString& address);

// The text of ticket lines by their numbers, prepared once.
class TicketLineWrites {
public:
    explicit TicketLineWrites(const QSqlDatabase& db);
    void store(int line, const QString& text);

private:
    sql::Statement m_update;
};

// The password and name of operators by their keys, prepared once.
class OperatorWrites {
public:
    explicit OperatorWrites(const QSqlDatabase& db);
    // Whether an operator row with that key was there to take them.
    bool store(qint64 key, const QString& password, const QString& name);

private:
    sql::Statement m_update;
};

// A totals row in the columns by which a record read again is known.
struct TotalsMatch {
    qlonglong plu = 0;
    QString last; // the time of the last sale as stored
    double dayWeight = 0;
    qlonglong dayCount = 0;
    double monthWeight = 0;
    qlonglong monthCount = 0;
};

// Every totals row of the address, in one pass.
void forEachStoredTotals(const QSqlDatabase& db, const QString& ip,
                         const std::function<void(const TotalsMatch&)>& visit);

// A totals row to add.
struct NewTotals {
    QString scales;
    QString ip;
    QString name;
    QString type;
    TotalsMatch match;
    QVariant read; // when it was read, as stored
};

// Adds totals rows, prepared once.
class TotalsWrites {
public:
    explicit TotalsWrites(const QSqlDatabase& db);
    void insert(const NewTotals& row);

private:
    sql::Statement m_insert;
};

} // namespace dm
