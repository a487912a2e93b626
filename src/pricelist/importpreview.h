#pragma once

#include "pricelist/goodsimport.h"
#include "pricelist/pricelisttable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace dm {

class Database;

// A price list as the import dialog shows it before the goods change: the file read with
// the choices the user can change (encoding and separator of a CSV file, the sheet of a
// workbook), which column of the file gives each goods column, and the rows that gives.
// Every choice that changes how the file is read reads it again.
class ImportPreview {
public:
    // The number of rows the preview shows.
    static constexpr int PreviewRowCount = 20;

    // Reads the file, finding the encoding and separator of a CSV file by themselves and
    // taking the first sheet of a workbook; the columns come from the header row when it
    // names any, otherwise no column is chosen and the first row is data. Throws
    // FileError and keeps what was open before.
    void open(const QString& path);
    bool isOpen() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }
    bool isWorkbook() const;

    // Read the file again with another encoding, separator or sheet. A header row names
    // the columns again (the columns of the file may have moved); without one the chosen
    // columns stay where the file still has them, and while none is chosen a first row
    // that now names columns is taken for the header. Throws FileError and keeps the
    // table read before.
    void setEncoding(TextEncoding encoding);
    void setSeparator(QChar separator);
    void setSheet(const QString& sheet);

    // The column of the file (from 0; -1: none) that gives a goods column.
    void setColumn(GoodsColumn column, int fileColumn);
    // Whether the first row is a header, left out of the goods.
    void setHeaderRow(bool header);

    const SheetTable& table() const { return m_table; }
    const ColumnMap& columns() const { return m_map; }
    // The columns of the file: as many as its widest row has.
    int fileColumnCount() const;
    // A name for each column of the file: its number from 1 and the text of its first row
    // ("2: Name"; a long text shortened).
    QStringList fileColumnNames() const;

    // The rows the import reads, and the first of them as the goods columns' texts (an
    // empty text for a goods column no column of the file gives).
    QList<PriceListRow> rows() const;
    int rowCount() const; // of them
    struct PreviewRow {
        int row = 0; // its number in the file
        QStringList cells;
    };
    QList<PreviewRow> previewRows() const;

    // Whether the goods can be read: a PLU column is chosen.
    bool canImport() const { return m_map.has(GoodsColumn::Plu); }

    // Checks every row and writes nothing.
    GoodsImportReport check(Database& db, GoodsImportMode mode) const;
    // Imports the rows (those that pass, with skipRefused); progress as ImportGoods gives it.
    GoodsImportReport import(Database& db, GoodsImportMode mode, bool skipRefused,
                             const std::function<void(int done, int total)>& progress) const;

private:
    void read(const CsvOptions& csv, const QString& sheet);
    void keepColumnsWithin(int count);

    QString m_path;
    SheetTable m_table;
    ColumnMap m_map;
};

// The report of an import as the dialog shows it: a first line that sums it up, then one
// line per refused row (RefusedRowText).
struct ImportReportText {
    QString summary;
    QStringList refused;
};
// Of a check: how many rows pass and what an import would do.
ImportReportText CheckReportText(const GoodsImportReport& report, int rowCount);
// Of an import: "Goods added: N, changed: M, removed: K" and the rows left out, or that
// nothing was written because rows were refused (without skipRefused); where the copy of
// the database is that a replace made.
ImportReportText ImportResultText(const GoodsImportReport& report, bool skipRefused);

// The names the encoding and separator choices show.
QString EncodingTitle(TextEncoding encoding);
QString SeparatorTitle(QChar separator);

} // namespace dm
