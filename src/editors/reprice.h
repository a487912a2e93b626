#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace dm {

class DataSet;
class Database;

// Changing the prices of many goods at once, by a percentage or by an amount.
//
// Prices are worked on as whole hundredths (kopecks), never as floating point: a change
// by a percentage is an exact fraction of the old price, rounded half away from zero to
// the hundredth.

// The lowest and highest price a change may give, in hundredths (0.01 and 9999.99, the
// goods checks' limit).
inline constexpr int64_t kMinPriceHundredths = 1;
inline constexpr int64_t kMaxPriceHundredths = 999999;

class PriceChange {
public:
    enum class Kind { Percent, Amount };

    // Decimals a typed change may have: a percentage to a ten-thousandth of a percent,
    // an amount to the hundredth.
    static constexpr int kPercentDecimals = 4;
    static constexpr int kAmountDecimals = 2;

    // A typed change: an optional sign, digits, and a decimal part after a full stop, a
    // comma or the locale's separator; spaces are ignored. nullopt when it cannot be read,
    // has more decimals than its kind takes, or is beyond any useful change (a
    // percentage above 1000000, an amount above the highest price).
    static std::optional<PriceChange> parse(Kind kind, const QString& typed,
                                            const QLocale& locale = QLocale());
    static PriceChange percentTenThousandths(int64_t value) { return {Kind::Percent, value}; }
    static PriceChange amountHundredths(int64_t value) { return {Kind::Amount, value}; }

    Kind kind() const { return m_kind; }
    // Ten-thousandths of a percent, or hundredths of the currency.
    int64_t value() const { return m_value; }

    // The new price of an old one, both in hundredths; old must be 0 to kMaxPriceHundredths.
    // The result may lie outside the price limits: the caller decides.
    int64_t apply(int64_t oldHundredths) const;

    // The change as typed back, for reports: "+10%", "-2.5%", "+0.50" (locale separator).
    QString text(const QLocale& locale = QLocale()) const;

    bool operator==(const PriceChange&) const = default;

private:
    PriceChange(Kind kind, int64_t value) : m_kind(kind), m_value(value) {}

    Kind m_kind;
    int64_t m_value;
};

// A goods row whose price was not changed, and why.
struct RepriceRefusal {
    qint64 plu = 0; // 0 when the row is gone
    QString name;
    QString reason;
};

struct RepriceResult {
    int asked = 0;   // goods given
    int changed = 0; // goods whose new price was stored
    std::vector<RepriceRefusal> refused;

    // One report: the count line, then one line per refused row ("PLU 12 (Plums): ...").
    QStringList report() const;
};

// Changes the price of each goods row given by its ID (the key of Products), in one
// transaction. Each new price is rounded to the hundredth, must lie within 0.01 and
// 9999.99 and passes the goods checks as a save would; a row that fails is left as it
// is and reported, the others are changed. A failure of the database itself (a statement
// or the commit refused) throws DataError and leaves every price as it was. After a
// commit the goods dataset is re-read, keeping its filter, sort and current row.
RepriceResult repriceGoods(Database& db, const QList<qint64>& goodsIds, const PriceChange& change,
                           const QLocale& locale = QLocale());

// The IDs of the rows a dataset shows (after its filter, in its order).
QList<qint64> shownRowIds(const DataSet& data);
// The IDs of the given visible rows of a dataset, in the dataset's order, each once.
QList<qint64> rowIds(const DataSet& data, QList<int> rows);

} // namespace dm
