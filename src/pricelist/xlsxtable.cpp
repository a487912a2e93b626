// XLSX price lists: the package through libzip, its parts through QXmlStreamReader. The
// way to a sheet: the package's relationships name the workbook part, the workbook names
// its sheets and their relationship ids, the workbook's relationships give their parts.
#include "app/errors.h"
#include "pricelist/pricelisttexts.h"
#include "pricelist/tablelimits.h"
#include "pricelist/xlsxpackage.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace dm {

namespace {

// A relationship stored under its Id by readRelationships. The type is the full type URI and is
// matched only by its last segment, through typeIs.
struct Relationship {
    QString type;
    QString target; // the part's name within the package
};

// A sheet as the workbook lists it. relationshipId is looked up in the workbook's relationships to
// find the sheet's part. It stays empty when the sheet element has no namespaced id attribute.
struct SheetEntry {
    QString name;
    QString relationshipId;
};

// Only the segment after a slash is compared, so ".../relationships/officeDocument" matches
// "officeDocument" whatever comes before it; a type with no slash never matches.
bool typeIs(const QString& type, QStringView last) {
    return type.endsWith(u'/' + last.toString());
}

// A relationship's target, relative to the folder of the part that has it unless it
// begins with "/".
QString resolveTarget(const QString& sourcePart, const QString& target) {
    // An absolute target is taken from the package root: "/xl/workbook.xml" becomes
    // "xl/workbook.xml".
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    // A relative target joins the source part's folder: source "xl/workbook.xml" with target
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". cleanPath folds "..", so
    // "../media/a.png" gives "media/a.png". A source with no slash, such as the package root's
    // empty name, adds no folder.
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

// The relationships part of a part: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
QString relationshipsPart(const QString& part) {
    // With no slash, lastIndexOf gives -1 and both halves start at 0, so the package root's empty
    // name gives "_rels/.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// Maps each relationship Id to its type and resolved target. A part with no relationships part
// gives an empty map, external targets are left out, and a repeated Id keeps the last one read.
QHash<QString, Relationship> readRelationships(XlsxPackage& package, const QString& part) {
    QHash<QString, Relationship> out;
    const QString relsPart = relationshipsPart(part);
    if (package.find(relsPart) < 0)
        return out;
    PartXml xml(package, relsPart);
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        if (token != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        if (xml.attribute(u"TargetMode").compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        out.insert(xml.attribute(u"Id").toString(),
                   {xml.attribute(u"Type").toString(),
                    resolveTarget(part, xml.attribute(u"Target").toString())});
    }
    return out;
}

// The first officeDocument relationship of the package root, in the hash's iteration order. A
// package without one falls back to the usual workbook name.
QString workbookPart(XlsxPackage& package) {
    for (const Relationship& r : readRelationships(package, QString()))
        if (typeIs(r.type, u"officeDocument"))
            return r.target;
    return QStringLiteral("xl/workbook.xml");
}

// Sheets come in document order. That order decides the default sheet (the first) and the order of
// the names handed back to the caller.
QList<SheetEntry> readSheets(XlsxPackage& package, const QString& part) {
    QList<SheetEntry> sheets;
    PartXml xml(package, part);
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        if (token != QXmlStreamReader::StartElement || xml.name() != u"sheet")
            continue;
        SheetEntry sheet{xml.attribute(u"name").toString(), QString()};
        // r:id, in whichever namespace the writer's schema version uses.
        for (const QXmlStreamAttribute& a : xml.attributes())
            if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                sheet.relationshipId = a.value().toString();
        sheets.append(sheet);
    }
    return sheets;
}

// Each string is kept to one character beyond a cell's limit (a cell that uses it is
// refused then); a sheet cannot use more strings than it may have cells.
QStringList readSharedStrings(XlsxPackage& package, const QString& part,
                              const TableLimits& limits) {
    QStringList strings;
    PartXml xml(package, part);
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        if (token != QXmlStreamReader::StartElement || xml.name() != u"si")
            continue;
        // The check comes before the append, so at most limits.cells strings are kept and the next
        // si element throws.
        if (strings.size() >= limits.cells)
            throw FileError(pricelisttext::tooManyCells(package.name(), limits.cells));
        strings.append(xml.richText(qsizetype(limits.cellChars) + 1));
    }
    return strings;
}

// Turns a column index counted from 0 into letters, in bijective base 26: 0 gives "A", 25 "Z", 26
// "AA". For 27, n=28 gives B, then n=1 gives A, so "AB".
QString columnLetters(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// A number cell as the shortest text that gives it back: a whole number without a
// fraction, a plain decimal as the file stores it.
QString numberText(const QString& stored) {
    // The C locale reads the stored text, which uses a dot whatever the user's locale. Text that
    // does not parse, or that parses to infinity or NaN, is kept as stored.
    bool ok = false;
    const double value = QLocale::c().toDouble(stored, &ok);
    if (!ok || !std::isfinite(value))
        return stored;
    // Whole values below 2^53 in magnitude are exact in a double and print as integers: "3.0"
    // gives "3" and "1E3" gives "1000".
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
        return QString::number(qint64(value));
    // A plain decimal such as "0.10" keeps its stored digits, trailing zero included. Other forms,
    // like "1.5E-3", print as the shortest text that reads back to the same double, here "0.0015".
    static const QRegularExpression plainDecimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (plainDecimal.match(stored).hasMatch())
        return stored;
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// Streams one worksheet part, collects the cells of each row element and hands each finished row,
// with its number, to the TableBuilder. m_sharedStrings is held by reference, so the list passed
// in must outlive read().
class SheetReader {
public:
    SheetReader(XlsxPackage& package, const QString& part, const QString& sheet,
                const QStringList& sharedStrings, const TableLimits& limits, SheetTable& table)
        : m_xml(package, part), m_name(package.name()), m_sheet(sheet),
          m_sharedStrings(sharedStrings), m_limits(limits),
          m_builder(table, package.name(), limits) {}

    // Cells are read only between a row's start and end; a c element outside a row is ignored.
    // Nothing that follows the end of sheetData is parsed.
    void read() {
        for (auto token = m_xml.next(); token != QXmlStreamReader::EndDocument;
             token = m_xml.next()) {
            if (token == QXmlStreamReader::StartElement) {
                if (m_xml.name() == u"row")
                    beginRow();
                else if (m_xml.name() == u"c" && m_inRow)
                    readCell();
            } else if (token == QXmlStreamReader::EndElement) {
                if (m_xml.name() == u"row" && m_inRow)
                    endRow();
                else if (m_xml.name() == u"sheetData")
                    return; // nothing after the cells is wanted
            }
        }
    }

private:
    void beginRow() {
        const QStringView r = m_xml.attribute(u"r");
        // A row without r follows the previous one. m_row starts at 0, so a first unnumbered row
        // is row 1, and the check before the increment keeps the int from overflowing.
        if (r.isEmpty()) {
            if (m_row == std::numeric_limits<int>::max())
                m_xml.failDamaged(pricelisttext::badRowNumber(QString::number(qint64(m_row) + 1)));
            ++m_row;
        } else {
            // An explicit r replaces the running number. Zero, negative or non-numeric values are
            // reported as damaged.
            bool ok = false;
            m_row = r.toInt(&ok);
            if (!ok || m_row < 1)
                m_xml.failDamaged(pricelisttext::badRowNumber(r.toString()));
        }
        m_inRow = true;
        m_cells.clear();
        // Resetting here makes cells without r start from column A in each row.
        m_nextColumn = 0;
    }

    void endRow() {
        m_inRow = false;
        // std::exchange hands the cells over and leaves m_cells empty for the next row. A row with
        // no non-empty cell still reaches the builder, as an empty list.
        m_builder.addRow(std::exchange(m_cells, {}), m_row);
    }

    // "B7": the column from 0; the row part is not needed, the row element gives it.
    int columnOf(QStringView reference) {
        // Column letters are read in base 26: "AB3" gives A → 1, then B → 1*26+2 = 28, so 27. The
        // clamp at 2^40 keeps a long run of letters from overflowing, and the result is then cut
        // to int max.
        qint64 column = 0;
        qsizetype i = 0;
        for (; i < reference.size() && reference[i].isLetter(); ++i) {
            const char16_t c = reference[i].toUpper().unicode();
            if (c < u'A' || c > u'Z')
                break;
            column = std::min<qint64>(column * 26 + (c - u'A' + 1), qint64(1) << 40);
        }
        // At least one character must follow the letters, and all of them must be digits. So "B"
        // and "B7x" are reported as damaged, as is "7B", which leaves column at 0.
        bool digits = i < reference.size();
        for (qsizetype k = i; k < reference.size(); ++k)
            digits = digits && reference[k].unicode() >= u'0' && reference[k].unicode() <= u'9';
        if (column == 0 || !digits)
            m_xml.failDamaged(pricelisttext::badCellReference(reference.toString()));
        return int(std::min<qint64>(column - 1, std::numeric_limits<int>::max()));
    }

    void readCell() {
        const QString reference = m_xml.attribute(u"r").toString();
        const QString type = m_xml.attribute(u"t").toString();
        // A cell without r takes the column after the previous cell in the row. m_nextColumn stops
        // at int max rather than wrapping.
        const int column = reference.isEmpty() ? m_nextColumn : columnOf(reference);
        m_nextColumn = column < std::numeric_limits<int>::max() ? column + 1 : column;

        // One character more than a cell may hold tells that it holds too many.
        const qsizetype cap = qsizetype(m_limits.cellChars) + 1;
        QString stored;
        std::optional<QString> inlineText;
        // Only v and is are read. Any other child is skipped whole, so its content is never taken
        // for the value.
        for (auto token = m_xml.next(); token != QXmlStreamReader::EndElement;
             token = m_xml.next()) {
            // A document that ends inside a cell drops that cell.
            if (token == QXmlStreamReader::EndDocument)
                return;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (m_xml.name() == u"v")
                stored = m_xml.text(cap);
            else if (m_xml.name() == u"is")
                inlineText = m_xml.richText(cap);
            else
                m_xml.skipElement();
        }

        // The cell as messages name it (made only for one).
        const auto where = [&] {
            // A cell without r is named from its derived column and the row number. The column is
            // capped at 2^20 for the name only.
            return reference.isEmpty()
                       ? columnLetters(std::min(column, 1 << 20)) + QString::number(m_row)
                       : reference;
        };
        QString value;
        // Inline text wins over both the t attribute and any v.
        if (inlineText) {
            value = *inlineText;
        } else if (type == u"s") {
            bool ok = false;
            // A shared-string cell holds an index into the list read from sharedStrings, so "3"
            // takes the fourth string. A negative, out-of-range or non-numeric index is reported
            // as damaged, with the cell named.
            const qint64 index = stored.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= m_sharedStrings.size())
                m_xml.failDamaged(pricelisttext::sharedStringMissing(where(), stored.trimmed()));
            value = m_sharedStrings[qsizetype(index)];
        } else if (type == u"b") {
            // Booleans become "1" or "0"; any other text is kept, trimmed.
            const QString b = stored.trimmed();
            value = b == u"1" || b == u"true"    ? QStringLiteral("1")
                    : b == u"0" || b == u"false" ? QStringLiteral("0")
                                                 : b;
        } else if (type == u"e") {
            value.clear(); // #N/A and the like: no value
        } else if (type.isEmpty() || type == u"n") {
            value = stored.isEmpty() ? stored : numberText(stored.trimmed());
        } else {
            value = stored; // str (a formula's text), d (a date as text)
        }
        // Empty values are dropped before the limit checks. A blank cell far to the right, or an
        // error cell, therefore never fails the column limit.
        if (value.isEmpty())
            return;
        if (column >= m_limits.columns)
            throw FileError(pricelisttext::tooManyColumns(
                pricelisttext::atCell(m_name, m_sheet, where()), m_limits.columns));
        if (value.size() > m_limits.cellChars)
            throw FileError(pricelisttext::cellTooLong(
                pricelisttext::atCell(m_name, m_sheet, where()), m_limits.cellChars));
        // Missing columns before this one are filled with empty strings, so a cell's list index is
        // its column.
        while (m_cells.size() <= column)
            m_cells.append(QString());
        m_cells[column] = value;
    }

    PartXml m_xml;
    QString m_name;
    QString m_sheet;
    const QStringList& m_sharedStrings;
    TableLimits m_limits;
    TableBuilder m_builder;
    // True between a row's start and end tags; cells and row ends seen outside a row are ignored.
    bool m_inRow = false;
    // The current row number, counted from 1; it is 0 before the first row.
    int m_row = 0;
    int m_nextColumn = 0;
    QStringList m_cells;
};

} // namespace

SheetTable ReadXlsxBytes(const QByteArray& bytes, const QString& sheet,
                         const QString& nameForErrors, const TableLimits& limits) {
    // The raw size is checked before any unpacking; unpackedBytes is handed to the package.
    if (bytes.size() > limits.fileBytes)
        throw FileError(pricelisttext::fileTooLarge(nameForErrors, limits.fileBytes));
    XlsxPackage package(bytes, nameForErrors, limits.unpackedBytes);

    const QString workbook = workbookPart(package);
    const QList<SheetEntry> sheets = readSheets(package, workbook);
    SheetTable table;
    // The names are collected before a sheet is chosen, so that a sheetMissing message can list
    // them, and the caller receives them whichever sheet is read.
    for (const SheetEntry& s : sheets)
        table.sheetNames.append(s.name);
    if (sheets.isEmpty())
        throw FileError(pricelisttext::noSheets(nameForErrors));

    // The name as given, else the same name in other letter case.
    const SheetEntry* chosen = sheet.isEmpty() ? &sheets.front() : nullptr;
    for (const SheetEntry& s : sheets)
        if (!chosen && s.name == sheet)
            chosen = &s;
    for (const SheetEntry& s : sheets)
        if (!chosen && s.name.compare(sheet, Qt::CaseInsensitive) == 0)
            chosen = &s;
    if (!chosen)
        throw FileError(pricelisttext::sheetMissing(nameForErrors, sheet, table.sheetNames));
    table.sheet = chosen->name;

    // The sheet's relationship id must name one of the workbook's relationships; otherwise the
    // workbook's relationships part is reported as damaged.
    const QHash<QString, Relationship> relationships = readRelationships(package, workbook);
    const auto sheetRelationship = relationships.constFind(chosen->relationshipId);
    if (sheetRelationship == relationships.cend())
        throw FileError(
            pricelisttext::partDamaged(nameForErrors, relationshipsPart(workbook),
                                       pricelisttext::relationshipMissing(chosen->relationshipId)));

    // Without a sharedStrings relationship the list stays empty, and any s cell then fails as
    // missing. If there are several, the last one read in hash order is kept.
    QStringList sharedStrings;
    for (const Relationship& r : relationships)
        if (typeIs(r.type, u"sharedStrings"))
            sharedStrings = readSharedStrings(package, r.target, limits);

    // The reader is a temporary that fills table through its builder; sharedStrings outlives it.
    SheetReader(package, sheetRelationship->target, chosen->name, sharedStrings, limits, table)
        .read();
    return table;
}

SheetTable ReadXlsxBytes(const QByteArray& bytes, const QString& sheet,
                         const QString& nameForErrors) {
    // The same read with default TableLimits.
    return ReadXlsxBytes(bytes, sheet, nameForErrors, TableLimits());
}

} // namespace dm
