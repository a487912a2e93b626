/*
 * Holds the read table of a price list file and the column map. It reads the file again on each
 * change of encoding, separator or sheet, and turns the table and map into rows for the preview,
 * the check and the import; it also builds the report texts the dialog shows. open and read both
 * call ReadPriceListTable before assigning anything, so a thrown error leaves the state as it was.
 * The map's headerRow decides whether the first row is left out and whether a new read takes the
 * columns from it again. check and import differ only in the options they give ImportGoods.
 */
#include "pricelist/importpreview.h"

#include "app/langtext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace dm {

namespace {

// The columns a header row names; none when the row names none of them (then it is
// taken for data).
ColumnMap columnsOfFirstRow(const SheetTable& table) {
    ColumnMap none;
    none.headerRow = false;
    if (table.rows.isEmpty())
        return none;
    ColumnMap map = ColumnsFromHeader(table.rows.first());
    map.headerRow = true;
    // The first row counts as a header only when ColumnsFromHeader recognises at least one column;
    // otherwise all of its cells are data.
    const bool namesAny =
        std::any_of(map.index.begin(), map.index.end(), [](int i) { return i >= 0; });
    return namesAny ? map : none;
}

bool anyColumn(const ColumnMap& map) {
    return std::any_of(map.index.begin(), map.index.end(), [](int i) { return i >= 0; });
}

// A cell's text as the name of a column choice: one line, not too long.
QString shortCellText(QString text) {
    // Example: simplified first folds line breaks and runs of spaces into single spaces; a
    // 30-character text then becomes its first 23 characters plus an ellipsis, 24 in all.
    constexpr qsizetype kLongest = 24;
    text = text.simplified();
    if (text.size() > kLongest)
        text = text.left(kLongest - 1) + QChar(0x2026);
    return text;
}

} // namespace

bool ImportPreview::isWorkbook() const {
    // Decided by the extension alone: .xlsx in any case is a workbook, and anything else is read
    // as text.
    return QFileInfo(m_path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
}

void ImportPreview::open(const QString& path) {
    // Read into a local first, so a throw leaves m_path, m_table and m_map as they were.
    SheetTable table = ReadPriceListTable(path);
    m_path = path;
    m_table = std::move(table);
    m_map = columnsOfFirstRow(m_table);
}

void ImportPreview::read(const CsvOptions& csv, const QString& sheet) {
    m_table = ReadPriceListTable(m_path, csv, sheet);
    // Columns chosen by hand without a header keep their positions, and those past the new width
    // become none. Example: PLU on column 4 and a new read giving 3 columns sets PLU to -1.
    if (!m_map.headerRow && anyColumn(m_map)) {
        keepColumnsWithin(fileColumnCount());
        return;
    }
    const ColumnMap named = columnsOfFirstRow(m_table);
    // With a header row, the choices are replaced by whatever the new first row names, and
    // headerRow stays set.
    if (m_map.headerRow)
        m_map.index = named.index;
    else
        m_map = named; // nothing chosen yet: a header the file now shows counts
}

void ImportPreview::setEncoding(TextEncoding encoding) {
    if (!isOpen() || isWorkbook())
        return;
    // The separator is found again in the text read the new way.
    read({encoding, QChar()}, QString());
}

void ImportPreview::setSeparator(QChar separator) {
    if (!isOpen() || isWorkbook())
        return;
    // Keeps the encoding of the table already read and changes only the separator.
    read({m_table.encoding, separator}, QString());
}

void ImportPreview::setSheet(const QString& sheet) {
    if (!isOpen() || !isWorkbook())
        return;
    // Default CsvOptions, because a workbook has no encoding or separator to choose.
    read({}, sheet);
}

void ImportPreview::setColumn(GoodsColumn column, int fileColumn) {
    // A column outside 0 to fileColumnCount - 1 is stored as none.
    m_map.index[size_t(column)] =
        fileColumn >= 0 && fileColumn < fileColumnCount() ? fileColumn : -1;
}

void ImportPreview::setHeaderRow(bool header) {
    // Only switching the header on takes names from the first row. Switching it off keeps the
    // indices, and a first row that names nothing leaves the choices as they were.
    if (header && !m_map.headerRow) {
        // A row taken for a header names the columns when it can.
        const ColumnMap named = columnsOfFirstRow(m_table);
        if (anyColumn(named))
            m_map.index = named.index;
    }
    m_map.headerRow = header;
}

void ImportPreview::keepColumnsWithin(int count) {
    for (int& i : m_map.index)
        if (i >= count)
            i = -1;
}

int ImportPreview::fileColumnCount() const {
    qsizetype widest = 0;
    // Rows may differ in length; the widest row sets the count so that every cell can be chosen.
    for (const QStringList& row : m_table.rows)
        widest = std::max(widest, row.size());
    return int(widest);
}

QStringList ImportPreview::fileColumnNames() const {
    // Names come from row 0 whether or not it is a header: a cell "Plu" in column 1 gives "1:
    // Plu", and an empty cell gives "1".
    const QStringList first = m_table.rows.value(0);
    QStringList names;
    for (int c = 0; c < fileColumnCount(); ++c) {
        const QString text = shortCellText(first.value(c));
        names << (text.isEmpty() ? QString::number(c + 1)
                                 : QString::number(c + 1) + QStringLiteral(": ") + text);
    }
    return names;
}

QList<PriceListRow> ImportPreview::rows() const {
    return PriceListRows(m_table, m_map);
}

int ImportPreview::rowCount() const {
    const int all = int(m_table.rows.size());
    // Example: 101 rows with a header give 100; an empty table gives 0 either way.
    return m_map.headerRow && all > 0 ? all - 1 : all;
}

QList<ImportPreview::PreviewRow> ImportPreview::previewRows() const {
    // Only the first rows: a header-less copy of the table's start gives the same rows.
    SheetTable start = m_table;
    // Only the start of the table is converted, so a long file is not passed to PriceListRows in
    // full; one more row is taken when a header will be dropped.
    const int taken = PreviewRowCount + (m_map.headerRow ? 1 : 0);
    start.rows = m_table.rows.mid(0, taken);
    // rowNumbers is cut the same way, so each row keeps its number in the file.
    start.rowNumbers = m_table.rowNumbers.mid(0, taken);
    QList<PreviewRow> out;
    for (const PriceListRow& row : PriceListRows(start, m_map)) {
        PreviewRow shown{row.row, {}};
        // A goods column with no file column arrives as nullopt and shows as an empty text.
        for (const std::optional<QString>& cell : row.cells)
            shown.cells << cell.value_or(QString());
        out << shown;
        if (out.size() == PreviewRowCount)
            break;
    }
    return out;
}

GoodsImportReport ImportPreview::check(Database& db, GoodsImportMode mode) const {
    GoodsImportOptions options;
    options.mode = mode;
    options.dryRun = true;
    return ImportGoods(db, rows(), m_map, options);
}

GoodsImportReport ImportPreview::import(Database& db, GoodsImportMode mode, bool skipRefused,
                                        const std::function<void(int, int)>& progress) const {
    GoodsImportOptions options;
    options.mode = mode;
    options.skipRefused = skipRefused;
    options.progress = progress;
    // Unlike check, dryRun is not set, so ImportGoods writes; the progress callback is passed on
    // as given.
    return ImportGoods(db, rows(), m_map, options);
}

namespace {

QStringList refusedLines(const GoodsImportReport& report) {
    QStringList lines;
    lines.reserve(report.refused.size());
    for (const RefusedRow& r : report.refused)
        lines << RefusedRowText(r);
    return lines;
}

QString changesText(const GoodsImportReport& report) {
    return LangText(u"PriceList", u"ImportSummary", u"Goods added: %1, changed: %2, removed: %3")
        .arg(report.added)
        .arg(report.updated)
        .arg(report.removed);
}

// Rows with a fault each: a row may have several.
int refusedRowCount(const GoodsImportReport& report) {
    // Counted by distinct row number: two faults in one row count as one refused row.
    QList<int> rows;
    for (const RefusedRow& r : report.refused)
        if (!rows.contains(r.row))
            rows << r.row;
    return int(rows.size());
}

} // namespace

ImportReportText CheckReportText(const GoodsImportReport& report, int rowCount) {
    ImportReportText text;
    const int refused = refusedRowCount(report);
    text.summary =
        LangText(u"PriceList", u"CheckResult", u"Rows: %1, refused: %2. An import would give: %3")
            .arg(rowCount)
            .arg(refused)
            .arg(changesText(report));
    text.refused = refusedLines(report);
    return text;
}

ImportReportText ImportResultText(const GoodsImportReport& report, bool skipRefused) {
    ImportReportText text;
    const int refused = refusedRowCount(report);
    // Without skipRefused, any refused row stops the whole write, so the summary says nothing was
    // written instead of giving the counts.
    if (refused > 0 && !skipRefused) {
        text.summary =
            LangText(u"PriceList", u"NothingWritten", u"Nothing was written: rows refused: %1")
                .arg(refused);
    } else {
        text.summary = changesText(report);
        if (refused > 0)
            text.summary +=
                QStringLiteral(". ") +
                LangText(u"PriceList", u"RowsLeftOut", u"Rows left out: %1").arg(refused);
        // A non-empty backup path goes on a line of its own, in the platform's separators.
        if (!report.backup.isEmpty())
            text.summary += u'\n' + LangText(u"PriceList", u"BackupMade",
                                             u"The goods as they were are kept in %1")
                                        .arg(QDir::toNativeSeparators(report.backup));
    }
    text.refused = refusedLines(report);
    return text;
}

QString EncodingTitle(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16:
        return QStringLiteral("UTF-16");
    case TextEncoding::Windows1251:
        return QStringLiteral("Windows-1251");
    case TextEncoding::Auto:
        // Auto has no title and falls through to an empty text.
        break;
    }
    return QString();
}

QString SeparatorTitle(QChar separator) {
    if (separator == u'\t')
        return LangText(u"PriceList", u"SeparatorTab", u"Tab");
    // Any other separator shows as the character itself.
    return QString(separator);
}

} // namespace dm
