// The values of a price list's cells, as spreadsheets and accounting programs write them.
#include "app/langtext.h"
#include "pricelist/pricelisttable.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dm {

namespace {

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool allDigits(QStringView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Digits to a number, nullopt beyond 15 of them (more than any price or PLU).
std::optional<qint64> wholeValue(QStringView digits) {
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.sliced(1);
    if (digits.size() > 15)
        return std::nullopt;
    return digits.isEmpty() ? 0 : digits.toLongLong();
}

// The exact amount in hundredths, rounded half to even on the digits.
std::optional<qint64> hundredths(QStringView whole, QStringView fraction) {
    const std::optional<qint64> units = wholeValue(whole);
    if (!units)
        return std::nullopt;
    qint64 value = *units * 100;
    for (qsizetype i = 0; i < 2; ++i)
        value += (i < fraction.size() ? fraction[i].digitValue() : 0) * (i == 0 ? 10 : 1);
    if (fraction.size() > 2) {
        const int next = fraction[2].digitValue();
        const bool beyondHalf =
            std::any_of(fraction.begin() + 3, fraction.end(), [](QChar c) { return c != u'0'; });
        if (next > 5 || (next == 5 && (beyondHalf || value % 2 != 0)))
            ++value;
    }
    return value;
}

// A price read with one decimal separator and one thousands separator (or spaces of any
// kind between thousands); nullopt when the text is not that.
std::optional<qint64> readPrice(QStringView text, char16_t decimal, char16_t group) {
    QString whole, fraction;
    bool inFraction = false;
    QList<qsizetype> groups; // digits of each group of the whole part
    qsizetype current = 0;
    for (QChar c : text) {
        if (isDigit(c)) {
            (inFraction ? fraction : whole).append(c);
            current += !inFraction;
        } else if (c == decimal && !inFraction) {
            inFraction = true;
        } else if ((c == group || c.isSpace()) && !inFraction && current > 0) {
            groups.append(current);
            current = 0;
        } else {
            return std::nullopt;
        }
    }
    if (!groups.isEmpty()) {
        groups.append(current);
        // Thousands: one to three digits first, not a lone zero, then threes.
        if (groups.front() > 3 || whole.front() == u'0')
            return std::nullopt;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i] != 3)
                return std::nullopt;
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    return hundredths(whole, fraction);
}

} // namespace

std::optional<qint64> PluFromCell(const QString& text) {
    const QString s = text.trimmed();
    if (allDigits(s))
        return wholeValue(s);
    // A number: digits, a point or comma and digits, an exponent.
    static const QRegularExpression number(
        QStringLiteral("^([0-9]+)(?:[.,]([0-9]*))?(?:[eE]([+-]?[0-9]{1,3}))?$"));
    const QRegularExpressionMatch m = number.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    if (!m.hasCaptured(3)) {
        const QString fraction = m.captured(2);
        if (std::any_of(fraction.begin(), fraction.end(), [](QChar c) { return c != u'0'; }))
            return std::nullopt;
        return wholeValue(m.captured(1));
    }
    QString plain = s;
    plain.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || value != std::floor(value) || value >= 1e15)
        return std::nullopt;
    return qint64(value);
}

// Both readings of the separators are tried; a text that both read, to different amounts
// ("1,234": one and a quarter, or a thousand and more), is refused rather than guessed.
std::optional<qint64> PriceFromCell(const QString& text) {
    const QString s = text.trimmed();
    const std::optional<qint64> comma = readPrice(s, u',', u'.');
    const std::optional<qint64> point = readPrice(s, u'.', u',');
    if (comma && point && *comma != *point)
        return std::nullopt;
    return comma ? comma : point;
}

std::optional<GoodsKind> KindFromCell(const QString& text) {
    switch (currentTypeWords().kindOf(text)) {
    case GoodsType::Weight:
        return GoodsKind::Weight;
    case GoodsType::Count:
        return GoodsKind::Count;
    case GoodsType::Unknown:
        break;
    }
    // The units that lists give instead, with or without the abbreviation's point.
    QString unit = text.trimmed().toCaseFolded();
    if (unit.endsWith(u'.'))
        unit.chop(1);
    if (unit == u"кг" || unit == u"kg")
        return GoodsKind::Weight;
    if (unit == u"шт" || unit == u"pcs")
        return GoodsKind::Count;
    return std::nullopt;
}

} // namespace dm
