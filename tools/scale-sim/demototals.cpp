/*
 * Turns the goods of a goods file, or a fixed list of the simulator's own, into made-up totals
 * records. A caller takes its goods from demoGoodsOfFile or builtInDemoGoods and passes them to
 * makeDemoTotals with a seed and the current time. All randomness comes from one QRandomGenerator
 * seeded once, so equal inputs give equal bytes.
 */
#include "demototals.h"

#include "app/errors.h"
#include "scalefiles/goodsfile.h"
#include "scalefiles/totalsfile.h"

#include <QRandomGenerator>

#include <algorithm>

namespace dm::sim {

std::vector<DemoGoods> demoGoodsOfFile(const QByteArray& goodsFile, QString* error) {
    // Only the PLU and the type are wanted, so the names' code page does not matter.
    ScaleCodePage page;
    std::vector<DemoGoods> goods;
    // If decoding throws, any goods gathered so far are dropped, so the caller gets either every
    // goods item or none.
    try {
        for (const GoodsFileItem& item : DecodeGoodsFile(goodsFile, page))
            goods.push_back({item.plu, item.byCount});
    } catch (const UserError& e) {
        if (error)
            *error = e.text();
        goods.clear();
    }
    return goods;
}

std::vector<DemoGoods> builtInDemoGoods() {
    return {{1, false}, {2, true}, {3, false}, {4, true}, {5, false}, {6, false}};
}

QByteArray makeDemoTotals(const std::vector<DemoGoods>& goods, int count, quint32 seed,
                          const QDateTime& now) {
    if (goods.empty() || count <= 0)
        return {};
    // Fisher–Yates shuffle driven by the seed: each position i-1 swaps with a random one from 0 to
    // i-1.
    QRandomGenerator random(seed);
    std::vector<DemoGoods> order = goods;
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[size_t(random.bounded(quint32(i)))]);

    QByteArray out;
    out.reserve(qsizetype(count) * kTotalsRecordSize);
    for (int i = 0; i < count; ++i) {
        // Records cycle through the shuffled goods; with 3 goods and count 7 the goods used are
        // 0,1,2,0,1,2,0 of the order.
        const DemoGoods& g = order[size_t(i) % order.size()];
        TotalsFileRecord r;
        r.plu = g.plu;
        r.byCount = g.byCount;
        // Grams a sale by weight, pieces a sale by count.
        const auto oneSale = [&] {
            // The upper bound is exclusive: 1 to 4 pieces, or 150 to 2499 grams.
            return g.byCount ? int64_t(random.bounded(1, 5)) : int64_t(random.bounded(150, 2500));
        };
        // 1 to 39 sales today and 0 to 599 earlier ones, so the month total always includes the
        // day total.
        const int daySales = random.bounded(1, 40);
        const int earlierSales = random.bounded(0, 600);
        for (int s = 0; s < daySales; ++s)
            r.dayQuantity += oneSale();
        r.monthQuantity = r.dayQuantity;
        for (int s = 0; s < earlierSales; ++s)
            r.monthQuantity += oneSale();
        r.dayTransactions = uint16_t(daySales);
        r.monthTransactions = uint16_t(daySales + earlierSales);
        // A sale in a shop's hours (8:00 to 20:00) of the last seven days, not after now.
        int daysBack = random.bounded(0, 7);
        const int saleHour = random.bounded(8, 21);
        // A whole hour later than now's hour today would lie in the future, so that sale moves to
        // yesterday.
        if (daysBack == 0 && saleHour > now.time().hour())
            daysBack = 1;
        r.last = QDateTime(now.date().addDays(-daysBack), QTime(saleHour, 0), Qt::UTC);
        AppendTotalsRecord(out, r);
    }
    return out;
}

} // namespace dm::sim
