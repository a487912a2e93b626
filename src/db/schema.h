#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <vector>

// The seven tables of a database file: every column with its type, size and the rules
// that the datasets enforce. Table creation, the template rows and the datasets all read
// their facts from here, so a column is described once.
namespace dm {
class SqlDialect;
}

namespace dm::schema {

enum class ColumnType {
    AutoNumber,       // row identity given by the database, read-only
    Integer,          // 32-bit integer
    SmallInt,         // 16-bit integer
    UnsignedSmallInt, // 16-bit unsigned integer
    Double,
    Text,     // at most `size` characters
    Memo,     // unbounded text
    DateTime, // stored as text "YYYY-MM-DD HH:MM:SS"
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;       // characters a Text column holds
    int fieldLimit = 0; // characters a dataset field accepts (0: size)
    bool required = false;
    qint64 minimum = 0; // accepted range of integer columns
    qint64 maximum = 0;
    bool templateOnly = false; // in the file, never read or written by the program
    // Came after the first files were made: a file without it gets it, empty, when
    // opened.
    bool addedLater = false;
    // The table's key, with values the program gives (not an auto number).
    bool givenKey = false;

    bool isInteger() const {
        return type == ColumnType::AutoNumber || type == ColumnType::Integer ||
               type == ColumnType::SmallInt || type == ColumnType::UnsignedSmallInt;
    }
    bool isText() const { return type == ColumnType::Text || type == ColumnType::Memo; }
    // Characters a dataset field accepts; 0 means no limit.
    int textLimit() const { return fieldLimit > 0 ? fieldLimit : size; }
};

struct Index {
    QString name;
    QString column;
    bool unique = false;
    QString where; // a partial index: the condition its rows meet, in SQL
};

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    // Every table has the key ID, the row identity of the datasets: an auto number, or
    // the number the program gives (ticket line, operator, keypad, key).
    bool hasAutoId = false;

    const Column* column(QStringView name) const; // case-insensitive; nullptr when unknown
};

// The tables in the order the datasets open them.
const std::vector<Table>& tables();
const Table* table(QStringView name); // case-insensitive; nullptr when unknown
QStringList tableNames();

// The bounds of Products.PLU, also used by the goods editor for the next free PLU.
inline constexpr qint64 MaxPLU = 99999999;

// A quoted identifier ("Group", "Name", ...) for use in SQL text.
QString quoted(QStringView identifier);

// The expression that selects a row's identity: its key, ID.
QString identityExpression(const Table& table);

// CREATE TABLE and CREATE INDEX statements for every table.
QStringList createStatements(const SqlDialect& dialect);

// Creates the seven tables and their indexes on an open connection, in one transaction.
// Throws DataError.
void createSchema(const QSqlDatabase& db);

// Adds to the tables of an older file the columns that came later, empty, so that the
// file opens as a new one does. Tables the file lacks are left to the caller's checks.
// Throws DataError when a column cannot be added (a file that cannot be written).
void addMissingColumns(const QSqlDatabase& db);

// Refuses (DataError naming the file at location, the table and the ID) an older file in which a
// table made without its key has rows the key cannot tell apart: each change finds its
// row by ID, and the scales know keys and operators by the same number, so renumbering
// is not ours to do.
void checkKeyValues(const QSqlDatabase& db, const QString& location);

// Gives the tables of an older file that lack their key the key, each rebuilt in one
// transaction with every row kept. Throws DataError when a table cannot be rebuilt (a
// file that cannot be written), leaving that table as it was.
void addMissingKeys(const QSqlDatabase& db);

// Makes the unique indexes an older file lacks, each in one transaction. One that the
// rows do not allow (two goods with one PLU) or a file that cannot be written leaves the
// index as it was; the names of the indexes not made are returned.
QStringList addUniqueIndexes(const QSqlDatabase& db);

// Fills the rows every new database starts with: ticket lines 1 to 8, operators 0 to 8
// and keypad 1 with its 33 keys. Throws DataError.
void fillTemplateRows(const QSqlDatabase& db);

// Date and time values as the files store them, "YYYY-MM-DD HH:MM:SS" in local time, so
// that text comparison orders them. A null or invalid QDateTime is stored as NULL.
QString dateTimeFormat();
QVariant toDbDateTime(const QDateTime& value);
QDateTime fromDbDateTime(const QVariant& value); // invalid QDateTime for NULL or bad text

} // namespace dm::schema
