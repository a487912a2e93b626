#pragma once

#include "pricelist/pricelisttable.h"

namespace dm {

// The limits a reader keeps; the readers take them as an argument so that a test can
// reach each one with a small file.
struct TableLimits {
    qint64 fileBytes = pricelistlimits::MaxFileBytes;
    qint64 unpackedBytes = pricelistlimits::MaxUnpackedBytes;
    int rows = pricelistlimits::MaxRows;
    int columns = pricelistlimits::MaxColumns;
    int cellChars = pricelistlimits::MaxCellChars;
    qint64 cells = pricelistlimits::MaxCells;
};

SheetTable ReadCsvBytes(const QByteArray& bytes, const CsvOptions& options,
                        const QString& nameForErrors, const TableLimits& limits);
SheetTable ReadXlsxBytes(const QByteArray& bytes, const QString& sheet,
                         const QString& nameForErrors, const TableLimits& limits);

// Collects the rows of a table under the limits (both readers): a row whose cells are
// all blank is left out. Throws FileError naming the limit passed.
class TableBuilder {
public:
    TableBuilder(SheetTable& table, const QString& name, const TableLimits& limits)
        : m_table(table), m_name(name), m_limits(limits) {}

    void addRow(QStringList cells, int rowNumber);

private:
    SheetTable& m_table;
    QString m_name;
    TableLimits m_limits;
    qint64 m_cells = 0;
};

} // namespace dm
