// Column widths fitted to the width of a grid.
#include "app/columnfit.h"

#include <gtest/gtest.h>

using namespace dm;

namespace {

struct FitCase {
    const char* what;
    QList<int> wanted;
    QList<int> least;
    int available;
    QList<int> expected;
};

TEST(ColumnFit, ShrinksInProportionToWhatEachCanGive) {
    const FitCase cases[] = {
        {"fits as wanted", {100, 80, 60}, {40, 40, 40}, 300, {100, 80, 60}},
        {"exactly the room", {100, 80, 60}, {40, 40, 40}, 240, {100, 80, 60}},
        // Excess 60, 40, 20 of 120; 60 px too many: half of each.
        {"proportional", {100, 80, 60}, {40, 40, 40}, 180, {70, 60, 50}},
        // A column already below its least width keeps what it wants and gives nothing.
        {"narrow column kept", {100, 30, 60}, {40, 40, 40}, 150, {70, 30, 50}},
        // Rounding: 10 px of excess 30, 30, 30 cuts 3 + 3 + 3 and one more pixel.
        {"rounding", {70, 70, 70}, {40, 40, 40}, 200, {66, 67, 67}},
        {"cannot fit", {100, 80, 60}, {40, 40, 40}, 90, {40, 40, 40}},
        {"no room at all", {100, 30}, {40, 40}, -5, {40, 30}},
        {"no columns", {}, {}, 100, {}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(FitColumnWidths(c.wanted, c.least, c.available), c.expected) << c.what;
}

} // namespace
