/*
 * Holds the rules of the totals list: which keys and texts its search box takes, how a search text
 * and a date-time period filter records, which sort a header click gives, the delete prompts, the
 * date format, and how column widths share the room. TotalsFilter holds the search column, text
 * and period. TotalsRowFilter wraps it into the dataset's row filter, or gives none when nothing
 * is set. OrderTotalsPeriod raises an end that lies before the start to the start.
 */
#include "editors/totalsview.h"

#include "app/langtext.h"
#include "db/datasets.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <utility>

namespace dm {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool holdsText(TotalsSearchColumn column) {
    return column == TotalsSearchColumn::Scales || column == TotalsSearchColumn::Name;
}

// An empty date or time counts as zero, before any real one.
std::pair<qint64, int> periodKey(const QDate& date, const QTime& time) {
    // Julian day and milliseconds compare as a pair: an invalid date takes the lowest qint64 and
    // an invalid time takes 0.
    return {date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min(),
            time.isValid() ? time.msecsSinceStartOfDay() : 0};
}

// A bound without a valid time falls back to midnight, so an end date alone shuts out the rest of
// that day.
QDateTime bound(const QDate& date, const QTime& time) {
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

} // namespace

int TotalsSearchLimit(TotalsSearchColumn column) {
    // Only the PLU column has a typing limit; 0 stands for none.
    return column == TotalsSearchColumn::PLU ? kTotalsPluSearchLimit : 0;
}

bool TotalsSearchTakesKey(TotalsSearchColumn column, QChar key) {
    // Number columns still take backspace, so their text can be shortened.
    return holdsText(column) || isAsciiDigit(key) || key == u'\b';
}

bool TotalsSearchTakesText(TotalsSearchColumn column, const QString& text) {
    if (holdsText(column))
        return true;
    // A pasted or loaded text is held to the same digits-only rule and length limit as typed keys.
    if (text.size() > kTotalsPluSearchLimit)
        return false;
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

bool OrderTotalsPeriod(TotalsPeriod& period) {
    // An end with no valid date counts as earliest, so it is moved to the start whenever the start
    // has a date. Returns true only when it moved.
    if (periodKey(period.endDate, period.endTime) >= periodKey(period.startDate, period.startTime))
        return false;
    period.endDate = period.startDate;
    period.endTime = period.startTime;
    return true;
}

bool TotalsFilter::isActive() const {
    return !search.isEmpty() || period.startDate.isValid() || period.endDate.isValid();
}

bool TotalsFilter::accepts(const QVariantList& record) const {
    if (!search.isEmpty()) {
        const QVariant v = record.value(static_cast<int>(column));
        if (column == TotalsSearchColumn::PLU) {
            // The number exactly as typed: 12 is not 120, and not 012 either.
            if (v.isNull() || QString::number(v.toLongLong()) != search)
                return false;
        } else {
            const QString text = v.isNull() ? QString() : v.toString();
            // This is a case-insensitive prefix match. A null field reads as empty, and a
            // non-empty search never matches it.
            if (!text.toUpper().startsWith(search.toUpper()))
                return false;
        }
    }
    const bool hasStart = period.startDate.isValid();
    const bool hasEnd = period.endDate.isValid();
    if (hasStart || hasEnd) {
        const QDateTime last = record.value(TotalsDataSet::Last).toDateTime();
        // A record without a valid last date is hidden whenever any period bound is set.
        if (!last.isValid())
            return false;
        if (hasStart && last < bound(period.startDate, period.startTime))
            return false;
        if (hasEnd && last > bound(period.endDate, period.endTime))
            return false;
    }
    return true;
}

DataSet::RowFilter TotalsRowFilter(const TotalsFilter& filter) {
    if (!filter.isActive())
        return {};
    // The filter is copied into the lambda, so later changes to the caller's filter do not reach
    // it.
    return [filter](const QVariantList& record) { return filter.accepts(record); };
}

QString TotalsSortAfterClick(const QString& currentSortField, const QString& clickedField) {
    // Clicking the field already sorted on, compared case-insensitively, clears the sort (an empty
    // name); any other field becomes the sort.
    return currentSortField.compare(clickedField, Qt::CaseInsensitive) == 0 ? QString()
                                                                            : clickedField;
}

QString TotalsDeleteCaption() {
    return LangText(u"Text", u"TotalDeleting", u"Delete item");
}

QString TotalsDeleteQuestion(int selectedRows, const QVariant& plu, const QVariant& name) {
    // Two or more rows get the short question; one row, or zero, gets its PLU and name on
    // CRLF-separated lines, where a null prints empty.
    if (selectedRows >= 2)
        return LangText(u"Text", u"DeleteTotals", u"Delete items?");
    const QString crlf = QStringLiteral("\r\n");
    return LangText(u"Text", u"DeleteTotal", u"Delete item?") + crlf +
           LangText(u"Text", u"PLU", u"PLU") + QStringLiteral(": ") +
           (plu.isNull() ? QString() : plu.toString()) + crlf +
           LangText(u"Text", u"Name", u"Name") + QStringLiteral(": ") +
           (name.isNull() ? QString() : name.toString());
}

QString TotalsDateTimeText(const QDateTime& dateTime) {
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("dd/MM/yy HH:mm")) : QString();
}

QList<int> FitTotalsColumns(const QList<TotalsColumnNeed>& needs, int room) {
    QList<int> widths;
    int total = 0;
    for (const TotalsColumnNeed& n : needs) {
        widths.append(std::max(n.title, n.contents));
        total += widths.back();
    }
    if (total <= room) {
        // All spare room goes to the rightmost yielding column; with no yielding column, the room
        // stays unused.
        for (qsizetype i = needs.size() - 1; i >= 0; --i) {
            if (needs[i].yields) {
                widths[i] += room - total;
                break;
            }
        }
        return widths;
    }
    // Yielding columns, from the right, give up width down to their title width until the
    // shortfall is met; the total may stay over room. For example, widths 50, 80 and 60 (titles
    // 50, 30, 20, the last two yielding) with room 150 leave 40 missing, which the last column
    // gives alone: 50, 80, 20.
    int missing = total - room;
    for (qsizetype i = needs.size() - 1; i >= 0 && missing > 0; --i) {
        if (!needs[i].yields)
            continue;
        const int given = std::min(missing, widths[i] - needs[i].title);
        if (given > 0) {
            widths[i] -= given;
            missing -= given;
        }
    }
    return widths;
}

} // namespace dm
