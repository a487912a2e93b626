/*
 * Shrinks column widths to fit: from the sum of wanted widths and of each column's excess over its
 * least, it returns the wanted list when that fits, strips all excess when the overflow reaches
 * the slack, and otherwise cuts proportional shares and spreads the rounding remainder a pixel
 * each.
 */
#include "app/columnfit.h"

#include <algorithm>

namespace dm {

QList<int> FitColumnWidths(const QList<int>& wanted, const QList<int>& least, int available) {
    qint64 total = 0;
    qint64 slack = 0;
    QList<int> excess;
    for (qsizetype c = 0; c < wanted.size(); ++c) {
        total += wanted[c];
        excess.append(std::max(0, wanted[c] - least.value(c)));
        slack += excess.last();
    }
    const qint64 over = total - std::max(0, available);
    if (over <= 0)
        return wanted;
    QList<int> out = wanted;
    if (over >= slack) {
        for (qsizetype c = 0; c < out.size(); ++c)
            out[c] -= excess[c];
        return out;
    }
    qint64 cut = 0;
    for (qsizetype c = 0; c < out.size(); ++c) {
        // Over 10, excesses 5 and 10: shares 3 and 6, one pixel left.
        const int share = int(over * excess[c] / slack);
        out[c] -= share;
        excess[c] -= share;
        cut += share;
    }
    // What the rounding left, a pixel each from the columns that still have some to give.
    for (qsizetype c = 0; cut < over; c = (c + 1) % out.size())
        if (excess[c] > 0) {
            --out[c];
            --excess[c];
            ++cut;
        }
    return out;
}

} // namespace dm
