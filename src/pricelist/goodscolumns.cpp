// Which cells of a price list's rows are which goods columns.
#include "app/errors.h"
#include "app/langtext.h"
#include "pricelist/pricelisttable.h"
#include "pricelist/pricelisttexts.h"

#include <QRegularExpression>

namespace dm {

namespace {

// The order every loop here walks: header titles are matched, mapping keys checked, mapping text
// written and row cells read in this order, so when a header cell carries titles of two columns,
// the one listed earlier takes it.
constexpr GoodsColumn kColumns[] = {GoodsColumn::Plu, GoodsColumn::Name, GoodsColumn::Type,
                                    GoodsColumn::Price, GoodsColumn::Barcode};

// Trims, brings composed and decomposed letters to one form and folds case, so a header cell "
// PRICE " matches the title "Price".
QString folded(const QString& text) {
    return text.trimmed().normalized(QString::NormalizationForm_C).toCaseFolded();
}

// The titles a header may give a column: those of both shipped languages, and the
// current language's own (the goods export writes those).
QStringList headerTitles(GoodsColumn column) {
    switch (column) {
    case GoodsColumn::Plu:
        return {QStringLiteral("PLU"), QStringLiteral("ПЛУ"), QStringLiteral("Код"),
                LangText(u"Products", u"PLU", u"PLU")};
    case GoodsColumn::Name:
        return {QStringLiteral("Name"), QStringLiteral("Наименование"), QStringLiteral("Название"),
                QStringLiteral("Товар"), LangText(u"Products", u"Name", u"Name")};
    case GoodsColumn::Type:
        return {QStringLiteral("Type"), QStringLiteral("Тип"),
                LangText(u"Products", u"Type", u"Type")};
    case GoodsColumn::Price:
        return {QStringLiteral("Price"), QStringLiteral("Цена"),
                LangText(u"Products", u"Price", u"Price")};
    case GoodsColumn::Barcode:
        return {QStringLiteral("Barcode"), QStringLiteral("Штрихкод"), QStringLiteral("EAN"),
                LangText(u"Products", u"Barcode", u"Barcode")};
    }
    // Reached only by a value outside the enum; such a column gets no titles and so matches no
    // header cell.
    return {};
}

// The keys in kColumns order joined by ", ", for the message that lists what a mapping may name:
// "PLU, Name, Type, Price, Barcode".
QString knownKeys() {
    QStringList keys;
    for (GoodsColumn c : kColumns)
        keys.append(goodsColumnKey(c));
    return keys.join(QStringLiteral(", "));
}

} // namespace

// The key a mapping names a column by; ParseColumnMap matches it without regard to case, and
// ColumnMapText writes it back.
QString goodsColumnKey(GoodsColumn column) {
    switch (column) {
    case GoodsColumn::Plu:
        return QStringLiteral("PLU");
    case GoodsColumn::Name:
        return QStringLiteral("Name");
    case GoodsColumn::Type:
        return QStringLiteral("Type");
    case GoodsColumn::Price:
        return QStringLiteral("Price");
    case GoodsColumn::Barcode:
        return QStringLiteral("Barcode");
    }
    return QString();
}

// A first row that names none of the columns is not taken for a header.
ColumnMap ColumnsFromHeader(const QStringList& header) {
    ColumnMap map;
    bool any = false;
    for (GoodsColumn c : kColumns) {
        QStringList titles;
        for (const QString& title : headerTitles(c))
            titles.append(folded(title));
        // The loop ends once the column is mapped, so a column titled in several cells takes the
        // leftmost one not already taken.
        for (qsizetype i = 0; i < header.size() && !map.has(c); ++i) {
            if (!titles.contains(folded(header[i])))
                continue;
            // A cell names one column: the first column to claim it keeps it.
            bool taken = false;
            // A cell already given to an earlier column is skipped, and the search goes on to this
            // column's next matching cell.
            for (int index : map.index)
                taken = taken || index == int(i);
            if (!taken) {
                map.index[size_t(c)] = int(i);
                any = true;
            }
        }
    }
    // PriceListRows skips row 0 only when this is set, so a headerless list keeps its first row as
    // goods.
    map.headerRow = any;
    return map;
}

// Reads text such as "PLU=1; Name=2, Price=4": items split at commas or semicolons, blank items
// skipped, each a key and a column number counted from 1 and stored from 0; any malformed item
// throws UserError naming it.
ColumnMap ParseColumnMap(const QString& mapping) {
    ColumnMap map;
    map.headerRow = false;
    static const QRegularExpression itemSeparator(QStringLiteral("[,;]"));
    for (const QString& rawItem : mapping.split(itemSeparator)) {
        const QString item = rawItem.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            throw UserError(pricelisttext::mapBadItem(item));
        const QString key = item.left(eq).trimmed();
        std::optional<GoodsColumn> column;
        for (GoodsColumn c : kColumns)
            if (key.compare(goodsColumnKey(c), Qt::CaseInsensitive) == 0)
                column = c;
        if (!column)
            throw UserError(pricelisttext::mapUnknownColumn(key, knownKeys()));
        bool ok = false;
        const int number = item.mid(eq + 1).trimmed().toInt(&ok);
        // "Price=0", "Price=x" or a number above MaxColumns are refused; "Price=4" stores index 3.
        if (!ok || number < 1 || number > pricelistlimits::MaxColumns)
            throw UserError(pricelisttext::mapBadNumber(item, pricelistlimits::MaxColumns));
        if (map.has(*column))
            throw UserError(pricelisttext::mapTwice(goodsColumnKey(*column)));
        // Unmapped columns hold a negative index, so only a column already given this number
        // matches here.
        for (GoodsColumn other : kColumns)
            if (map.at(other) == number - 1)
                throw UserError(pricelisttext::mapSameColumn(goodsColumnKey(other),
                                                             goodsColumnKey(*column), number));
        map.index[size_t(*column)] = number - 1;
    }
    // Checked before the PLU rule, so an empty mapping gets its own message rather than the
    // missing-PLU one.
    if (std::all_of(map.index.cbegin(), map.index.cend(), [](int i) { return i < 0; }))
        throw UserError(pricelisttext::mapEmpty());
    if (!map.has(GoodsColumn::Plu))
        throw UserError(pricelisttext::mapNoPlu());
    return map;
}

// PLU at index 0 and Price at 3 give "PLU=1,Price=4", which ParseColumnMap reads back to the same
// columns; headerRow is not written.
QString ColumnMapText(const ColumnMap& map) {
    QStringList items;
    for (GoodsColumn c : kColumns)
        if (map.has(c))
            items.append(goodsColumnKey(c) + u'=' + QString::number(map.at(c) + 1));
    return items.join(u',');
}

QList<PriceListRow> PriceListRows(const SheetTable& table, const ColumnMap& map) {
    QList<PriceListRow> rows;
    const qsizetype first = map.headerRow ? 1 : 0;
    rows.reserve(std::max<qsizetype>(0, table.rows.size() - first));
    for (qsizetype i = first; i < table.rows.size(); ++i) {
        const QStringList& cells = table.rows[i];
        PriceListRow row;
        // Without a row number from the table, rows count from 1 by position, so with a header the
        // first goods row is row 2.
        row.row = i < table.rowNumbers.size() ? table.rowNumbers[i] : int(i + 1);
        for (GoodsColumn c : kColumns) {
            if (!map.has(c))
                continue;
            const int index = map.at(c);
            // Empty, never null: a null text would be stored as no value at all.
            QString text = index < cells.size() ? cells[index].trimmed() : QString();
            row.cells[size_t(c)] = text.isNull() ? QStringLiteral("") : text;
        }
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace dm
