#pragma once

#include "app/errors.h"
#include "app/typewords.h"
#include "db/goodsqueries.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

namespace dm {

class Database;
class Notifier;

// The type words of the current language; Products.Type holds one of them.
QString WeightTypeText(); // LangText(Products, Weight, "weight")
QString CountTypeText();  // LangText(Products, Count, "count")

// Prices. A stored price is the locale's currency text of the amount without a symbol
// (CurrencyText); a typed price goes through NormalisedPrice first.

// The locale's currency text of value with an empty symbol, keeping the spacing of the
// locale's pattern (ru_RU: "1 234,50" and a no-break space).
QString CurrencyText(double value, const QLocale& locale = QLocale());
// The text to store for a typed price, or nullopt when it is refused (unreadable, or
// above 9999.99). A text already in the stored form is kept as it is.
std::optional<QString> NormalisedPrice(const QString& typed, const QLocale& locale = QLocale());
// The amount of a stored (or typed) price in hundredths, rounded half to even; nullopt
// when it cannot be read.
std::optional<int64_t> PriceHundredths(const QString& text, const QLocale& locale = QLocale());
// The price text a goods file gives: integer part, decimal separator, two digits.
QString PriceTextFromHundredths(int64_t hundredths, const QLocale& locale = QLocale());

inline constexpr int kMaxPlu = 99999999;
inline constexpr int kMaxBarcodeLength = 13;

// Where the checks find the other goods rows that hold a PLU or a barcode. By default
// they ask the database; a bulk import that keeps every row of the table in memory (as it
// stands within the import's transaction) answers from there instead.
class GoodsLookup {
public:
    virtual ~GoodsLookup() = default;
    // Whether a row other than the one of ID id (0: a row not yet stored) holds the PLU,
    // or the barcode.
    virtual bool pluTaken(qint64 plu, qint64 id) = 0;
    virtual bool barcodeTaken(const QString& barcode, qint64 id) = 0;
};

// The checks every goods row passes before it is stored, whatever stores it (grid,
// New, Copy, file import). Duplicate counts run on db with bound parameters, unless a
// lookup is given.
class GoodsChecks {
public:
    // With the type words of the current language file, or the given ones.
    explicit GoodsChecks(QSqlDatabase db, QLocale locale = QLocale());
    GoodsChecks(QSqlDatabase db, QLocale locale, TypeWords words);
    // Other rows are looked for through lookup, which must outlive the checks.
    void setLookup(GoodsLookup* lookup) { m_lookup = lookup; }

    // record holds the ProductsDataSet fields in order (ID, PLU, RVTName, Type, Price,
    // Barcode); ID is null or 0 for a row not yet stored. Stores Type as the current
    // language's word of its kind (so a word saved under another language becomes this
    // language's word once the row is saved again; an empty one becomes the weight word;
    // one that no language knows is kept as it is) and rewrites Price in its stored
    // form; returns one message per failed check, in the order of the checks (empty: the
    // row may be stored).
    QStringList check(QVariantList& record);

private:
    bool pluTaken(qint64 plu, qint64 id);
    bool barcodeTaken(const QString& barcode, qint64 id);

    QLocale m_locale;
    TypeWords m_words;
    GoodsDuplicates m_duplicates;
    GoodsLookup* m_lookup = nullptr;
};

// A goods row refused by the checks. Its messages have already gone to the notifier;
// text() joins them with line breaks for callers without one.
class GoodsRefused : public DataError {
public:
    explicit GoodsRefused(QStringList messages)
        : DataError(messages.join(u'\n')), m_messages(std::move(messages)) {}
    const QStringList& messages() const { return m_messages; }

private:
    QStringList m_messages;
};

// Barcode check digits (EAN-13 and EAN-8): a wrong one is warned about, never refused.
// The check digit that a barcode of 13 or 8 digits should end in; nullopt for any other
// barcode (another length, or not all digits), which has no such digit to judge.
std::optional<int> EanCheckDigit(const QString& barcode);
// The warning for a barcode whose EAN check digit is wrong, naming the digit expected;
// empty when it is right or when the barcode has no EAN check digit.
QString BarcodeCheckDigitWarning(const QString& barcode);

// Makes the checks the before-post hook of db.products(): every message goes to
// notifier, then GoodsRefused refuses the write. While active() is false (pages being
// loaded) rows are stored unchecked. db and notifier must outlive the hook.
void InstallGoodsChecks(Database& db, Notifier& notifier, std::function<bool()> active = {});

} // namespace dm
