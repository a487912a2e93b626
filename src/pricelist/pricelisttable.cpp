/*
 * Reads a price list file into a SheetTable. The whole file is first read into memory under the
 * file-size limit, then passed to the CSV or XLSX byte reader, chosen by the extension.
 * TableBuilder is the row collector those readers feed with one addRow call per row. It keeps row
 * and cell counts across calls, so the limits hold for the whole table.
 */
#include "pricelist/pricelisttable.h"

#include "app/errors.h"
#include "pricelist/pricelisttexts.h"
#include "pricelist/tablelimits.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dm {

void TableBuilder::addRow(QStringList cells, int rowNumber) {
    // A cell is blank when every character is white space, so an empty cell is blank too; a row
    // with no cells at all is left out the same way.
    const auto blank = [](const QString& cell) {
        return std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c.isSpace(); });
    };
    if (std::all_of(cells.cbegin(), cells.cend(), blank))
        return;
    // Checked before the row is appended, so with a limit of 3 rows the fourth non-blank row
    // throws.
    if (m_table.rows.size() >= m_limits.rows)
        throw FileError(pricelisttext::tooManyRows(m_name, m_limits.rows));
    m_cells += cells.size();
    if (m_cells > m_limits.cells)
        throw FileError(pricelisttext::tooManyCells(m_name, m_limits.cells));
    m_table.rows.append(std::move(cells));
    m_table.rowNumbers.append(rowNumber);
}

namespace {

// The whole file, refused before it is read when it is beyond the limit (and while it
// is read, for a file that grows or does not tell its size).
QByteArray readPriceListFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(pricelisttext::cannotRead(path, file.errorString()));
    // A sequential device has no known size, so no room is reserved for it and only the check
    // inside the loop bounds it.
    if (file.size() > limit)
        throw FileError(pricelisttext::fileTooLarge(path, limit));
    QByteArray data;
    if (!file.isSequential())
        data.reserve(qsizetype(file.size()));
    char chunk[64 * 1024];
    qint64 n = 0;
    while ((n = file.read(chunk, sizeof chunk)) > 0) {
        if (data.size() + n > limit)
            throw FileError(pricelisttext::fileTooLarge(path, limit));
        data.append(chunk, qsizetype(n));
    }
    if (n < 0)
        throw FileError(pricelisttext::cannotRead(path, file.errorString()));
    return data;
}

} // namespace

SheetTable ReadCsvTable(const QString& path, const CsvOptions& options) {
    return ReadCsvBytes(readPriceListFile(path, pricelistlimits::MaxFileBytes), options, path);
}

SheetTable ReadXlsxTable(const QString& path, const QString& sheet) {
    return ReadXlsxBytes(readPriceListFile(path, pricelistlimits::MaxFileBytes), sheet, path);
}

SheetTable ReadPriceListTable(const QString& path, const CsvOptions& options,
                              const QString& sheet) {
    // Only the last suffix counts: "list.XLSX" is a workbook, while "list.xlsx.csv" is read as
    // CSV.
    if (QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0)
        return ReadXlsxTable(path, sheet);
    return ReadCsvTable(path, options);
}

} // namespace dm
