/*
 * Builds every message the price list readers show, each looked up by key in section PriceList of
 * the language file, with its English wording as written here. Each function fills its
 * placeholders in a single arg call. Messages about a whole file pass its name through shownName.
 * Those about a place in the file take a "where" already built by atLine or atCell.
 */
#include "pricelist/pricelisttexts.h"

#include "app/langtext.h"

#include <QDir>
#include <QStringList>

// Each text stays one literal, so the language file check finds it.
// clang-format off
namespace dm::pricelisttext {

namespace {

// Bytes as mebibytes with up to four significant digits: a limit of 268435456 bytes gives "256
// MB", and 1572864 gives "1.5 MB".
QString megabytes(qint64 bytes) {
    return LangText(u"PriceList", u"Megabytes", u"%1 MB").arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4));
}

} // namespace

// An empty name gives the fixed word instead of leaving an empty gap in the message. Any other
// name has its separators turned to the platform's own, backslashes on Windows.
QString shownName(const QString& name) {
    if (name.isEmpty())
        return LangText(u"PriceList", u"Unnamed", u"price list");
    return QDir::toNativeSeparators(name);
}

QString atLine(const QString& name, int line) {
    // All placeholders are filled in one call, so a file name that itself holds "%2" is not taken
    // for the line number, as it would be with chained arg calls.
    return LangText(u"PriceList", u"AtLine", u"%1, line %2").arg(shownName(name), QString::number(line));
}

QString atCell(const QString& name, const QString& sheet, const QString& cell) {
    // The sheet and cell are put in as given: atCell("a.xlsx", "Goods", "B7") gives a.xlsx, sheet
    // "Goods", cell B7.
    return LangText(u"PriceList", u"AtCell", u"%1, sheet \"%2\", cell %3").arg(shownName(name), sheet, cell);
}

QString cannotRead(const QString& name, const QString& reason) {
    return LangText(u"PriceList", u"CannotRead", u"Cannot read the price list %1: %2").arg(shownName(name), reason);
}

QString fileTooLarge(const QString& name, qint64 limitBytes) {
    // The limit is shown in megabytes rather than bytes, through the same wording for every size
    // message.
    return LangText(u"PriceList", u"FileTooLarge", u"%1: the file is larger than %2").arg(shownName(name), megabytes(limitBytes));
}

QString tooManyRows(const QString& name, qint64 limit) {
    return LangText(u"PriceList", u"TooManyRows", u"%1: more than %2 rows").arg(shownName(name), QString::number(limit));
}

QString tooManyCells(const QString& name, qint64 limit) {
    return LangText(u"PriceList", u"TooManyCells", u"%1: more than %2 cells").arg(shownName(name), QString::number(limit));
}

QString tooManyColumns(const QString& where, int limit) {
    // A "where" already holds the shown name and the place, so it is not passed through shownName
    // again.
    return LangText(u"PriceList", u"TooManyColumns", u"%1: more than %2 columns").arg(where, QString::number(limit));
}

QString cellTooLong(const QString& where, int limit) {
    return LangText(u"PriceList", u"CellTooLong", u"%1: a cell is longer than %2 characters").arg(where, QString::number(limit));
}

QString unclosedQuote(const QString& where) {
    return LangText(u"PriceList", u"UnclosedQuote", u"%1: a quoted field is not closed").arg(where);
}

QString misplacedQuote(const QString& where) {
    // The wording spells out the quoting rule the reader expects, so the user can correct the
    // field by hand.
    return LangText(u"PriceList", u"MisplacedQuote", u"%1: a quote out of place (a field that holds quotes is put in quotes, and its own quotes doubled)").arg(where);
}

QString badSeparator() {
    return LangText(u"PriceList", u"BadSeparator", u"The field separator must be a semicolon, a comma or a tab");
}

QString notWorkbook(const QString& name, const QString& reason) {
    return LangText(u"PriceList", u"NotWorkbook", u"%1 is not an Excel workbook (.xlsx) or it is damaged: %2").arg(shownName(name), reason);
}

QString partMissing(const QString& name, const QString& part) {
    return LangText(u"PriceList", u"PartMissing", u"%1: the workbook part %2 is missing").arg(shownName(name), part);
}

QString partDamaged(const QString& name, const QString& part, const QString& reason) {
    return LangText(u"PriceList", u"PartDamaged", u"%1: the workbook part %2 is damaged: %3").arg(shownName(name), part, reason);
}

QString unpackedTooLarge(const QString& name, const QString& part, qint64 limitBytes) {
    // The wording puts the size (%3) before the part (%2). arg fills placeholders by number, not
    // by their order in the text, so the name goes to %1, the part to %2 and the size to %3.
    return LangText(u"PriceList", u"UnpackedTooLarge", u"%1: the workbook unpacks to more than %3 (part %2)").arg(shownName(name), part, megabytes(limitBytes));
}

QString noSheets(const QString& name) {
    return LangText(u"PriceList", u"NoSheets", u"%1: the workbook has no sheets").arg(shownName(name));
}

QString sheetMissing(const QString& name, const QString& sheet, const QStringList& sheets) {
    // Every sheet name is listed, joined by ", " (for example Goods, Prices), so the user can
    // choose one that exists.
    return LangText(u"PriceList", u"SheetMissing", u"%1: there is no sheet \"%2\" (the sheets: %3)").arg(shownName(name), sheet, sheets.join(QStringLiteral(", ")));
}

QString relationshipMissing(const QString& id) {
    return LangText(u"PriceList", u"RelationshipMissing", u"relationship %1 is missing").arg(id);
}

QString sharedStringMissing(const QString& cell, const QString& index) {
    // The index comes as text, so it is shown exactly as it was passed.
    return LangText(u"PriceList", u"SharedStringMissing", u"cell %1 refers to shared string %2, which is not there").arg(cell, index);
}

QString badCellReference(const QString& reference) {
    return LangText(u"PriceList", u"BadCellReference", u"cell reference \"%1\" cannot be read").arg(reference);
}

QString badRowNumber(const QString& number) {
    return LangText(u"PriceList", u"BadRowNumber", u"row number \"%1\" cannot be read").arg(number);
}

QString mapEmpty() {
    return LangText(u"PriceList", u"MapEmpty", u"The column map is empty");
}

QString mapBadItem(const QString& item) {
    return LangText(u"PriceList", u"MapBadItem", u"Column map: \"%1\" is not of the form Column=number (for example PLU=1)").arg(item);
}

QString mapUnknownColumn(const QString& column, const QString& known) {
    return LangText(u"PriceList", u"MapUnknownColumn", u"Column map: unknown column \"%1\" (known: %2)").arg(column, known);
}

QString mapBadNumber(const QString& item, int limit) {
    // The limit is the highest column number allowed, shown as the top of the range that starts at
    // 1.
    return LangText(u"PriceList", u"MapBadNumber", u"Column map: \"%1\" is not a column number from 1 to %2").arg(item, QString::number(limit));
}

QString mapTwice(const QString& column) {
    return LangText(u"PriceList", u"MapTwice", u"Column map: %1 is given twice").arg(column);
}

QString mapSameColumn(const QString& first, const QString& second, int column) {
    // Names the two keys that share one column, and that column's number as passed.
    return LangText(u"PriceList", u"MapSameColumn", u"Column map: %1 and %2 are both column %3").arg(first, second, QString::number(column));
}

QString mapNoPlu() {
    return LangText(u"PriceList", u"MapNoPlu", u"Column map: the PLU column is missing");
}

} // namespace dm::pricelisttext
