/*
 * Parses a typed price change, either a fixed amount or a percentage, and applies it to prices
 * kept as integer hundredths. repriceGoods reads each requested goods row by ID inside one
 * transaction. It refuses rows whose stored price cannot be read, whose new price would leave the
 * allowed range, or that fail the same checks as a save. For every other row it writes only the
 * price, and after the commit it refreshes the products dataset. RepriceResult gathers the counts
 * and refusals into report lines. shownRowIds and rowIds turn dataset rows into the IDs that
 * repriceGoods takes.
 */
#include "editors/reprice.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasets.h"
#include "db/dbtexts.h"
#include "db/goodsqueries.h"
#include "editors/goodschecks.h"

#include <algorithm>

namespace dm {

namespace {

// A percentage in ten-thousandths of a percent: the price's multiplier is
// (kPercentScale + value) / kPercentScale.
constexpr int64_t kPercentScale = 1000000;     // 100 % in ten-thousandths of a percent
constexpr int64_t kMaxPercent = 10000000000LL; // 1000000 %

int64_t pow10(int n) {
    int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// n / d rounded half away from zero; d > 0.
int64_t divideRounded(int64_t n, int64_t d) {
    // C++ division truncates toward zero, and the remainder keeps n's sign. For n = -15, d = 10: q
    // = -1 and r = -5; since 2 * 5 >= 10, q becomes -2. For n = 14: r = 4 and 8 < 10, so q stays
    // 1.
    int64_t q = n / d;
    const int64_t r = n % d;
    if (2 * (r < 0 ? -r : r) >= d)
        q += n < 0 ? -1 : 1;
    return q;
}

QString priceText(int64_t hundredths, const QLocale& locale) {
    return PriceTextFromHundredths(hundredths, locale);
}

QString goodsTable() {
    return QStringLiteral("Products");
}

} // namespace

// ---- the change ----------------------------------------------------------------------------

std::optional<PriceChange> PriceChange::parse(Kind kind, const QString& typed,
                                              const QLocale& locale) {
    QString s = typed;
    // Spaces and no-break spaces, which some locales use as group separators, are dropped before
    // parsing.
    s.remove(u' ');
    s.remove(QChar(0x00A0));
    if (kind == Kind::Percent && s.endsWith(u'%'))
        s.chop(1);
    bool negative = false;
    // The Unicode minus sign counts as negative like '-'. A leading '+' is simply dropped.
    if (s.startsWith(u'-') || s.startsWith(u'+') || s.startsWith(QChar(0x2212))) {
        negative = s.front() != u'+';
        s.remove(0, 1);
    }
    const QString point = locale.decimalPoint();
    QString whole, fraction;
    bool afterPoint = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            (afterPoint ? fraction : whole).append(c);
        } else if (!afterPoint &&
                   (c == u'.' || c == u',' ||
                    (!point.isEmpty() && QStringView(s).sliced(i).startsWith(point)))) {
            afterPoint = true;
            if (c != u'.' && c != u',')
                i += point.size() - 1;
        } else {
            return std::nullopt;
        }
    }
    const int decimals = kind == Kind::Percent ? kPercentDecimals : kAmountDecimals;
    // No digits at all, or more fraction digits than the kind allows, is rejected. "5." is
    // accepted as 5.
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > decimals)
        return std::nullopt;
    // Leading zeros are stripped before the 10-digit limit, so a long run of zeros alone does not
    // refuse the value.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 10)
        return std::nullopt;
    // The fraction is padded on the right. With 2 decimals, "3,5" gives 3 * 100 + 5 * 10 = 350.
    const int64_t value =
        (whole.isEmpty() ? 0 : whole.toLongLong()) * pow10(decimals) +
        (fraction.isEmpty() ? 0 : fraction.toLongLong()) * pow10(decimals - int(fraction.size()));
    // The bound is checked on the magnitude before the sign is applied, so negative changes have
    // the same limit.
    if (value > (kind == Kind::Percent ? kMaxPercent : kMaxPriceHundredths))
        return std::nullopt;
    return PriceChange(kind, negative ? -value : value);
}

int64_t PriceChange::apply(int64_t oldHundredths) const {
    if (m_kind == Kind::Amount)
        return oldHundredths + m_value;
    // At most 999999 * (10^6 + 10^10): well inside 64 bits.
    return divideRounded(oldHundredths * (kPercentScale + m_value), kPercentScale);
}

QString PriceChange::text(const QLocale& locale) const {
    const int decimals = m_kind == Kind::Percent ? kPercentDecimals : kAmountDecimals;
    const int64_t scale = pow10(decimals);
    // The magnitude is taken in unsigned arithmetic, so negating the most negative value cannot
    // overflow.
    const uint64_t magnitude = m_value < 0 ? uint64_t(0) - uint64_t(m_value) : uint64_t(m_value);
    QString s = QString::number(magnitude / uint64_t(scale));
    QString fraction =
        QStringLiteral("%1").arg(magnitude % uint64_t(scale), decimals, 10, QChar(u'0'));
    if (m_kind == Kind::Percent)
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
    if (!fraction.isEmpty())
        s += locale.decimalPoint() + fraction;
    // The sign is always shown, and a zero change reads '+'.
    s.prepend(m_value < 0 ? u'-' : u'+');
    if (m_kind == Kind::Percent)
        s += u'%';
    return s;
}

// ---- the report ----------------------------------------------------------------------------

QStringList RepriceResult::report() const {
    QStringList lines;
    lines << LangText(u"Text", u"RepriceDone", u"Prices changed: %1 of %2").arg(changed).arg(asked);
    for (const RepriceRefusal& r : refused) {
        // PLU 0 marks a refusal with no row behind it, such as a row that is gone, so only its
        // reason is shown.
        if (r.plu == 0)
            lines << r.reason;
        else
            lines << LangText(u"Text", u"RepriceRefusedRow", u"PLU %1 (%2): %3")
                         .arg(QString::number(r.plu), r.name, r.reason);
    }
    return lines;
}

// ---- the change of the goods ---------------------------------------------------------------

RepriceResult repriceGoods(Database& db, const QList<qint64>& goodsIds, const PriceChange& change,
                           const QLocale& locale) {
    RepriceResult result;
    result.asked = int(goodsIds.size());
    const QSqlDatabase connection = db.connection();
    {
        // The transaction's scope closes before the refresh below, so the products dataset is read
        // only after the commit. An exception thrown inside skips the commit.
        Transaction transaction(connection);
        GoodsById read(connection);
        GoodsWrites write(connection);
        GoodsChecks checks(connection, locale);

        for (const qint64 id : goodsIds) {
            std::optional<QVariantList> found = read.read(id);
            if (!found) {
                result.refused.push_back({0, QString(), dbtext::recordGone(goodsTable())});
                continue;
            }
            QVariantList& record = *found;

            const qint64 plu = record[ProductsDataSet::PLU].toLongLong();
            const QString name = record[ProductsDataSet::RVTName].toString();
            const auto refuse = [&](const QString& reason) {
                result.refused.push_back({plu, name, reason});
            };
            const QString oldText = record[ProductsDataSet::Price].toString();
            const std::optional<int64_t> old = PriceHundredths(oldText, locale);
            // A stored price that cannot be read, or that lies above the maximum, is refused and
            // quoted as stored.
            if (!old || *old > kMaxPriceHundredths) {
                refuse(LangText(u"Text", u"IncorrectPrice", u"Incorrect price") +
                       QStringLiteral(": ") + oldText);
                continue;
            }
            // The result is range-checked only after the change is applied, so a price can be
            // refused for falling below the minimum or rising above the maximum.
            const int64_t now = change.apply(*old);
            if (now < kMinPriceHundredths) {
                refuse(LangText(u"Text", u"RepriceTooLow", u"the new price %1 would be below %2")
                           .arg(priceText(now, locale), priceText(kMinPriceHundredths, locale)));
                continue;
            }
            if (now > kMaxPriceHundredths) {
                refuse(LangText(u"Text", u"RepriceTooHigh", u"the new price %1 would be above %2")
                           .arg(priceText(now, locale), priceText(kMaxPriceHundredths, locale)));
                continue;
            }
            // The row goes through the checks as a save of it would; only its price is
            // written.
            record[ProductsDataSet::Price] = priceText(now, locale);
            const QStringList failed = checks.check(record);
            if (!failed.isEmpty()) {
                refuse(failed.join(QStringLiteral("; ")));
                continue;
            }
            // Only the price column is written; the rest of the record is used for the checks
            // alone.
            write.setPrice(id, record[ProductsDataSet::Price]);
            ++result.changed;
        }
        transaction.commit();
    }
    // The refresh runs even when no row changed.
    db.products().refresh();
    return result;
}

QList<qint64> shownRowIds(const DataSet& data) {
    QList<qint64> ids;
    ids.reserve(data.recordCount());
    // The IDs come out in the order the dataset shows its rows.
    for (int row = 0; row < data.recordCount(); ++row)
        ids.append(data.rowIdentity(row));
    return ids;
}

QList<qint64> rowIds(const DataSet& data, QList<int> rows) {
    // Rows are sorted and duplicates removed, and out-of-range rows are dropped. For example, {5,
    // 2, 5, -1} gives the IDs of rows 2 and 5, in that order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<qint64> ids;
    for (const int row : rows)
        if (row >= 0 && row < data.recordCount())
            ids.append(data.rowIdentity(row));
    return ids;
}

} // namespace dm
