#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace dm::sim {

// Sales totals for trying the totals page without a scale that has sold anything.

struct DemoGoods {
    int32_t plu = 0;
    bool byCount = false;
};

// The goods of a goods file's bytes; empty when it holds none or cannot be read
// (error then says why).
std::vector<DemoGoods> demoGoodsOfFile(const QByteArray& goodsFile, QString* error = nullptr);
// A few goods of the simulator's own, for a scale that holds none.
std::vector<DemoGoods> builtInDemoGoods();

// count totals records of plausible sales of the goods (taken in an order the seed
// shuffles, again from the first when there are more records than goods): positive day
// and month quantities and transactions, the month at least the day, the last sale on
// a whole hour from 8:00 to 20:00 of the last seven days (now's local date and time) and
// never after now. The same goods, count, seed and hour of now give the same bytes.
QByteArray makeDemoTotals(const std::vector<DemoGoods>& goods, int count, quint32 seed,
                          const QDateTime& now);

} // namespace dm::sim
