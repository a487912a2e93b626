#pragma once

#include <QString>

// The price list readers' own messages, each from section PriceList of the language file.
// A "where" is the file as the user knows it, and the place in it where there is one.
namespace dm::pricelisttext {

// The file's name as messages show it (native separators; a fixed word without one).
QString shownName(const QString& name);
QString atLine(const QString& name, int line); // "<name>, line 7"
QString atCell(const QString& name, const QString& sheet, const QString& cell);

QString cannotRead(const QString& name, const QString& reason);
QString fileTooLarge(const QString& name, qint64 limitBytes);
QString tooManyRows(const QString& name, qint64 limit);
QString tooManyCells(const QString& name, qint64 limit);
QString tooManyColumns(const QString& where, int limit);
QString cellTooLong(const QString& where, int limit);
QString unclosedQuote(const QString& where);
QString misplacedQuote(const QString& where);
QString badSeparator();

QString notWorkbook(const QString& name, const QString& reason);
QString partMissing(const QString& name, const QString& part);
QString partDamaged(const QString& name, const QString& part, const QString& reason);
QString unpackedTooLarge(const QString& name, const QString& part, qint64 limitBytes);
QString noSheets(const QString& name);
QString sheetMissing(const QString& name, const QString& sheet, const QStringList& sheets);
QString relationshipMissing(const QString& id);
QString sharedStringMissing(const QString& cell, const QString& index);
QString badCellReference(const QString& reference);
QString badRowNumber(const QString& number);

QString mapEmpty();
QString mapBadItem(const QString& item);
QString mapUnknownColumn(const QString& column, const QString& known);
QString mapBadNumber(const QString& item, int limit);
QString mapTwice(const QString& column);
QString mapSameColumn(const QString& first, const QString& second, int column);
QString mapNoPlu();

} // namespace dm::pricelisttext
