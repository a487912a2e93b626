/*
 * Holds the goods page's logic that needs no widgets: it maps grid columns to ProductsDataSet
 * fields, filters typed search text, runs the prefix search and the title-click sort cycle, and
 * handles New, Copy and Delete. GoodsSearch upper-cases its text once in the constructor.
 * matches() turns a row's field value into text, and matchesText() compares it one character at a
 * time, using the locale's full conversion only where a character or the locale needs it. filter()
 * wraps a copy of the search as a DataSet row filter. The sort helpers translate between a
 * column-based cycle state and the dataset's sort by field name. addGoods and copyGoods take the
 * next PLU from the highest stored PLU.
 */
#include "editors/goodseditor.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/goodsqueries.h"
#include "editors/goodschecks.h"

#include <array>

namespace dm {

// Grid columns 0 to 4 map to fields 1 to 5. For example, column 3 (Price) gives field 4, while -1
// or 5 give -1, which callers treat as no field.
int goodsFieldOfColumn(int column) {
    return column >= 0 && column < kGoodsColumns ? column + 1 : -1;
}

// Any column that is not PLU, Price or Barcode falls to default and gets 0, meaning no limit; this
// includes Name, Type and out-of-range values.
int goodsSearchLimit(int column) {
    switch (GoodsColumn(column)) {
    case GoodsColumn::PLU:
        return 8;
    case GoodsColumn::Price:
        return 7;
    case GoodsColumn::Barcode:
        return kMaxBarcodeLength;
    default:
        return 0;
    }
}

// Works on the whole text each time, so pasted text is filtered the same way as typed text. For
// example, with a comma separator, the price input "1.5x" becomes "1,5" and the PLU input "12a3"
// becomes "123".
QString goodsSearchInput(int column, const QString& typed, const QLocale& locale) {
    // Only ASCII '0' to '9' count as digits, not the digits of other scripts.
    const auto isDigit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    switch (GoodsColumn(column)) {
    case GoodsColumn::PLU:
    case GoodsColumn::Barcode: {
        QString kept;
        for (QChar c : typed)
            if (isDigit(c))
                kept.append(c);
        return kept;
    }
    case GoodsColumn::Price: {
        // The separator is a string and may be more than one character long; the third branch
        // below handles that case.
        const QString separator = locale.decimalPoint();
        QString kept;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QChar c = typed[i];
            if (isDigit(c)) {
                kept.append(c);
            } else if (c == u'.' || c == u',') {
                kept.append(separator);
            } else if (QStringView(typed).sliced(i).startsWith(separator)) {
                kept.append(separator); // a separator that is neither '.' nor ','
                // Skips the rest of a multi-character separator; the loop's ++i then steps past
                // its last character.
                i += separator.size() - 1;
            }
        }
        return kept;
    }
    default:
        // Name and Type take the text unchanged.
        return typed;
    }
}

// ---- search --------------------------------------------------------------------------------

bool goodsUpperCaseExpands(char16_t c) {
    // Code units below this value return false at once, so most ASCII text never reaches the
    // comparisons below.
    if (c < 0xDF)
        return false;
    // A UTF-16 half cannot be upper-cased on its own. Returning true makes upperOf give 0, which
    // sends the whole comparison to the locale.
    if (c >= 0xD800 && c <= 0xDFFF)
        return true; // outside the basic plane: left to the locale
    // Letters whose upper case is two or three characters (and a margin around the Greek
    // blocks, where most of them are); matching them through the locale is merely slower.
    return c == 0x00DF || c == 0x0149 || c == 0x01F0 || c == 0x0390 || c == 0x03B0 || c == 0x0587 ||
           (c >= 0x1E96 && c <= 0x1E9A) || (c >= 0x1F50 && c <= 0x1F57) ||
           (c >= 0x1F80 && c <= 0x1FFF) || (c >= 0xFB00 && c <= 0xFB17);
}

namespace {

// One character's upper case where it is one character; 0 where it is not.
char16_t upperOf(char16_t c) {
    // ASCII needs no lookup: 'a' to 'z' shift by the fixed distance to 'A' to 'Z', so 'q' becomes
    // 'Q', and all other ASCII stays as it is.
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
    // A result of 0 tells callers that this character needs the locale's full conversion.
    if (goodsUpperCaseExpands(c))
        return 0;
    const char32_t u = QChar::toUpper(char32_t(c));
    // A simple upper case above the basic plane cannot fit in a char16_t, so it also gives 0.
    return u > 0xFFFF ? 0 : char16_t(u);
}

// For these languages, a search never uses the one-character path: m_fast starts false and
// matchesText always goes to matchesSlowly.
bool hasOwnCaseRules(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
    case QLocale::Lithuanian:
    case QLocale::Greek:
        return true;
    default:
        return false;
    }
}

// These are the integer meta types that matches() writes into a stack buffer itself; all other
// types go through QVariant::toString.
bool isIntegerType(int type) {
    switch (type) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

// Takes its type words from currentTypeWords(), so the Type column is matched on the words the
// grid shows now.
GoodsSearch::GoodsSearch(int column, const QString& text, const QLocale& locale)
    : GoodsSearch(column, text, locale, currentTypeWords()) {}

GoodsSearch::GoodsSearch(int column, const QString& text, const QLocale& locale, TypeWords words)
    : m_column(column), m_field(goodsFieldOfColumn(column)), m_text(text), m_locale(locale),
      m_words(std::move(words)) {
    // matchesSlowly compares this against a row's cut, upper-cased the same way.
    m_localeUpper = m_locale.toUpper(m_text);
    // A character in the text with no single-character upper case clears m_fast and stops the
    // loop. m_upper is then left incomplete, but it is never read, because matchesText checks
    // m_fast first.
    m_fast = !hasOwnCaseRules(m_locale);
    m_upper.reserve(m_text.size());
    for (QChar c : m_text) {
        const char16_t u = upperOf(c.unicode());
        if (u == 0) {
            m_fast = false;
            break;
        }
        m_upper.append(QChar(u));
    }
}

// Allocates two strings per row, so it is used only where the character loop cannot decide.
bool GoodsSearch::matchesSlowly(QStringView cut) const {
    return m_locale.toUpper(cut.toString()) == m_localeUpper;
}

bool GoodsSearch::matchesText(QStringView value) const {
    const qsizetype n = m_text.size();
    // The value is cut to the search text's UTF-16 length, which makes this a prefix match. For
    // example, search "AB" against "abc" gives the cut "ab", whose upper cases 'A' and 'B' equal
    // m_upper.
    const QStringView cut = value.left(n);
    if (!m_fast)
        return matchesSlowly(cut);
    if (cut.size() != n) {
        // Shorter than the search text: only a character that upper-cases to more than
        // one could make up the difference.
        for (QChar c : cut)
            if (upperOf(c.unicode()) == 0)
                return matchesSlowly(cut);
        // For example, search "ABC" against "ab": every character maps to exactly one, so the cut
        // can never reach three upper-case characters.
        return false;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = upperOf(cut[i].unicode());
        // An expanding character makes the cut's upper case longer than its own length, so the
        // comparison must be done on whole strings.
        if (u == 0)
            return matchesSlowly(cut);
        if (u != m_upper[i].unicode())
            return false;
    }
    return true;
}

bool GoodsSearch::matches(const QVariantList& record) const {
    // A record without the chosen field, because of an unknown column or a short record, passes
    // only an empty search.
    if (m_field < 0 || m_field >= record.size())
        return m_text.isEmpty();
    const QVariant& v = record[m_field];
    // A missing value counts as empty text: it passes an empty search and fails any other.
    if (!v.isValid() || v.isNull())
        return matchesText(QStringView());
    const int type = v.metaType().id();
    // Checked by field before type, so a stored type word is compared using the word shown now,
    // not the stored text.
    if (m_field == ProductsDataSet::Type)
        return matchesText(m_words.shown(v.toString()));
    // Views the QString held inside the variant without copying it.
    if (type == QMetaType::QString)
        return matchesText(*static_cast<const QString*>(v.constData()));
    if (isIntegerType(type)) {
        // Decimal digits on the stack: PLU searches touch every row.
        std::array<char16_t, 24> buffer{};
        qlonglong x = v.toLongLong();
        const bool negative = x < 0;
        // Negating in unsigned arithmetic avoids overflow for the smallest qlonglong, whose
        // magnitude 2^63 fits in a qulonglong.
        qulonglong magnitude = negative ? qulonglong(0) - qulonglong(x) : qulonglong(x);
        qsizetype pos = qsizetype(buffer.size());
        // Digits are written from the end backwards. For example, -305 fills the last four slots
        // with '-','3','0','5'. The do-while makes 0 give "0".
        do {
            buffer[--pos] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            buffer[--pos] = u'-';
        return matchesText(QStringView(buffer.data() + pos, qsizetype(buffer.size()) - pos));
    }
    // Any other type, such as a double, uses QVariant's own text form.
    return matchesText(v.toString());
}

DataSet::RowFilter GoodsSearch::filter() const {
    // Captures a copy, so the filter stays valid after this GoodsSearch is gone.
    return [search = *this](const QVariantList& record) { return search.matches(record); };
}

// ---- sort ----------------------------------------------------------------------------------

GoodsSort nextGoodsSort(const GoodsSort& current, int clickedColumn) {
    // A click outside the five columns leaves the state unchanged.
    if (clickedColumn < 0 || clickedColumn >= kGoodsColumns)
        return current;
    // Example: from none, clicking Price gives {Price, ascending}; clicking Price again gives
    // descending, and a third click gives none. Clicking Name while Price is sorted gives none.
    if (current.column < 0)
        return {clickedColumn, Qt::AscendingOrder};
    if (current.column != clickedColumn)
        return {};
    if (current.order == Qt::AscendingOrder)
        return {clickedColumn, Qt::DescendingOrder};
    return {};
}

GoodsSort goodsSortOf(const DataSet& goods) {
    const int field = goods.sortField().isEmpty() ? -1 : goods.fieldIndex(goods.sortField());
    // Turns a field index into a grid column. Field 0 gives column -1, and therefore natural
    // order.
    const int column = field - 1;
    if (column < 0 || column >= kGoodsColumns)
        return {};
    return {column, goods.sortOrder()};
}

void applyGoodsSort(DataSet& goods, const GoodsSort& sort) {
    const int field = goodsFieldOfColumn(sort.column);
    // A non-column gives an empty field name, which is passed as the sort field for natural order.
    // Otherwise the field's name is looked up by its index 1 to 5.
    goods.setSortField(field < 0 ? QString() : goods.fields()[field], sort.order);
}

// ---- New, Copy, Delete ---------------------------------------------------------------------

qint64 highestPlu(const QSqlDatabase& db) {
    return highestStoredPlu(db);
}

qint64 goodsCount(const QSqlDatabase& db) {
    return storedGoodsCount(db);
}

int addGoods(ProductsDataSet& goods, const QSqlDatabase& db, const QLocale& locale) {
    // The next PLU is one above the highest stored PLU across all goods, including rows a filter
    // hides, so with no goods it is 1.
    const qint64 plu = highestPlu(db) + 1;
    // The price text is built from the locale's separator, for example "0,00" where that separator
    // is a comma.
    return goods.append({{QStringLiteral("PLU"), plu},
                         {QStringLiteral("RVTName"), QStringLiteral("")},
                         {QStringLiteral("Type"), WeightTypeText()},
                         {QStringLiteral("Price"),
                          QStringLiteral("0") + locale.decimalPoint() + QStringLiteral("00")},
                         {QStringLiteral("Barcode"), QStringLiteral("")}});
}

int copyGoods(ProductsDataSet& goods, const QSqlDatabase& db, int row) {
    const QVariantList source = goods.record(row);
    // When the row's record is empty, nothing is appended and -1 is returned.
    if (source.isEmpty())
        return -1;
    const qint64 plu = highestPlu(db) + 1;
    // Name, type, price and barcode are copied as stored values, read by ProductsDataSet field
    // index.
    return goods.append({{QStringLiteral("PLU"), plu},
                         {QStringLiteral("RVTName"), source[ProductsDataSet::RVTName]},
                         {QStringLiteral("Type"), source[ProductsDataSet::Type]},
                         {QStringLiteral("Price"), source[ProductsDataSet::Price]},
                         {QStringLiteral("Barcode"), source[ProductsDataSet::Barcode]}});
}

QString goodsDeleteCaption() {
    return LangText(u"Text", u"ItemDeleting", u"Delete item");
}

QString goodsDeleteQuestion(int selectedRows, const QVariant& plu, const QVariant& name) {
    // Two or more selected rows get a general question. Otherwise the given PLU and name are
    // listed, each on its own line.
    if (selectedRows >= 2)
        return LangText(u"Text", u"DeleteItems", u"Delete selected items?");
    return LangText(u"Text", u"DeleteItem", u"Delete item?") + u'\n' +
           LangText(u"Text", u"PLU", u"PLU") + QStringLiteral(": ") + plu.toString() + u'\n' +
           LangText(u"Text", u"Name", u"Name") + QStringLiteral(": ") + name.toString();
}

void deleteGoods(ProductsDataSet& goods, const QList<int>& selectedRows) {
    if (goods.isEmpty())
        return;
    // With fewer than two selected rows, the selection is ignored and the current row is deleted,
    // which matches the question goodsDeleteQuestion asks in that case.
    if (selectedRows.size() < 2) {
        // With no current row, there is nothing to delete.
        if (goods.currentRow() >= 0)
            goods.remove(goods.currentRow());
        return;
    }
    goods.removeRows(selectedRows);
}

} // namespace dm
