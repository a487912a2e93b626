#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace dm {

// The text encodings a CSV price list comes in. Auto: a byte-order mark decides (UTF-8,
// UTF-16 LE or BE); without one, bytes that are valid UTF-8 are UTF-8, anything else is
// Windows-1251.
enum class TextEncoding { Auto, Utf8, Utf16, Windows1251 };
// "utf-8", "utf-16", "windows-1251" (and back; case aside; nullopt for anything else).
QString encodingName(TextEncoding encoding);
std::optional<TextEncoding> encodingFromName(const QString& name);

struct CsvOptions {
    TextEncoding encoding = TextEncoding::Auto;
    // ';', ',' or '\t'; a null QChar: the one of them that splits the first lines into the
    // most equal number of fields.
    QChar separator;
};

// The cells of a price list as read, before any column has a meaning: one list of texts
// per non-empty row (short rows are not padded), with the row's number in the file (the
// CSV record's line number from 1, the sheet's row number from 1).
struct SheetTable {
    QList<QStringList> rows;
    QList<int> rowNumbers;
    // What was used to read it.
    TextEncoding encoding = TextEncoding::Utf8; // CSV only
    QChar separator;                            // CSV only
    QString sheet;                              // XLSX only: the sheet read
    QStringList sheetNames;                     // XLSX only: every sheet, in order
};

// The limits a price list must keep; a file beyond them is refused with a message that
// names the limit, before it can take the memory.
namespace pricelistlimits {
inline constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;     // the file itself
inline constexpr qint64 MaxUnpackedBytes = 512LL * 1024 * 1024; // every XLSX part unpacked
inline constexpr int MaxRows = 1'000'000;
inline constexpr int MaxColumns = 1000;
inline constexpr int MaxCellChars = 32 * 1024;
// Every cell kept, the empty ones before a later cell of its row included: rows and
// columns alone would let a small file of sparse rows ask for a thousand million cells.
inline constexpr qint64 MaxCells = 10'000'000;
} // namespace pricelistlimits

// Reads a CSV file (RFC 4180: separators, quotes and line breaks inside quoted fields).
// Throws FileError naming the file (and the line for a malformed record).
SheetTable ReadCsvTable(const QString& path, const CsvOptions& options = {});
SheetTable ReadCsvBytes(const QByteArray& bytes, const CsvOptions& options = {},
                        const QString& nameForErrors = QString());
// Reads one sheet of an XLSX workbook (the first when sheet is empty): shared and inline
// strings, numbers (as the shortest text that gives them back; 123.0 is "123"),
// booleans ("1"/"0"), empty cells (empty texts) and sparse rows (the missing cells
// empty). Throws FileError naming the file and the part for a package that cannot be
// read, a sheet that is not there, or one beyond the limits.
SheetTable ReadXlsxTable(const QString& path, const QString& sheet = QString());
SheetTable ReadXlsxBytes(const QByteArray& bytes, const QString& sheet = QString(),
                         const QString& nameForErrors = QString());
// By the file's extension: .xlsx is a workbook, anything else CSV.
SheetTable ReadPriceListTable(const QString& path, const CsvOptions& options = {},
                              const QString& sheet = QString());

// The goods columns a price list can have.
enum class GoodsColumn { Plu = 0, Name, Type, Price, Barcode };
inline constexpr int GoodsColumnCount = 5;
QString goodsColumnKey(GoodsColumn column); // "PLU", "Name", "Type", "Price", "Barcode"

// Which cell of a row holds each goods column (from 0; -1: the list has no such column),
// and whether the first row is a header to leave out.
struct ColumnMap {
    std::array<int, GoodsColumnCount> index{-1, -1, -1, -1, -1};
    bool headerRow = true;

    bool has(GoodsColumn c) const { return index[size_t(c)] >= 0; }
    int at(GoodsColumn c) const { return index[size_t(c)]; }
};
// The columns a header row names, matched without regard to case or surrounding spaces in
// either language: PLU (PLU, ПЛУ, Код), name (Name, Наименование, Название, Товар), type
// (Type, Тип), price (Price, Цена), barcode (Barcode, Штрихкод, EAN). The first match
// of each counts.
ColumnMap ColumnsFromHeader(const QStringList& header);
// A mapping for a list without a header, "PLU=1,Name=2,Price=4" (columns from 1, keys as
// goodsColumnKey, case aside). Throws UserError naming what is wrong.
ColumnMap ParseColumnMap(const QString& mapping);
QString ColumnMapText(const ColumnMap& map); // back to "PLU=1,Name=2,Price=4"

// One data row of a price list: its number in the file and the text of each column the
// list has (nullopt for a column it has not; a short row gives empty texts).
struct PriceListRow {
    int row = 0;
    std::array<std::optional<QString>, GoodsColumnCount> cells;

    const std::optional<QString>& cell(GoodsColumn c) const { return cells[size_t(c)]; }
};
// The data rows of the table under the map (the header row left out).
QList<PriceListRow> PriceListRows(const SheetTable& table, const ColumnMap& map);

// Cell values as a price list writes them.
// A PLU: digits, or a whole number written as a number ("123", "123.0", "123,00", "1.23E2");
// nullopt for anything else.
std::optional<qint64> PluFromCell(const QString& text);
// A price in hundredths: a decimal point or comma, spaces or no-break spaces between
// thousands ("1 234,50", "1,234.50" is refused as ambiguous only when both separators
// would give different values); nullopt when unreadable.
std::optional<qint64> PriceFromCell(const QString& text);
// Weight or count from a type cell: the weight or count word of any language folder,
// "кг"/"kg" for weight, "шт"/"pcs" for count (case aside); nullopt for anything else.
enum class GoodsKind { Weight, Count };
std::optional<GoodsKind> KindFromCell(const QString& text);

} // namespace dm
