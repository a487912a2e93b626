#pragma once

#include "db/sqlstatement.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The statements on the keypads and their keys that run outside their datasets.
namespace dm {

// The highest keypad number stored, 0 when there is none; failures throw DataError with
// the engine's text.
qint64 highestKeypadId(const QSqlDatabase& db);
// The lowest keypad number stored; none when there is no keypad.
std::optional<int> firstKeypadId(const QSqlDatabase& db);
// The lowest number of the keypads with this name; none when no keypad has it.
std::optional<int> keypadIdByName(const QSqlDatabase& db, const QString& name);

// Writes the PLUs of keys by their IDs, prepared once. Failures throw DataError naming
// the table.
class KeyWrites {
public:
    explicit KeyWrites(const QSqlDatabase& db);
    // The key's row gets the PLU; a key without a row gets one.
    void store(qint64 id, qint64 plu);

private:
    sql::Statement m_update;
    sql::Statement m_insert;
};

} // namespace dm
