#pragma once

#include <QList>

namespace dm {

// Column widths that fit the width a grid has for them. The wanted widths when their sum
// fits; otherwise each column gives up a share of what it wants beyond its least width,
// in proportion to that excess, until the sum fits, and when even that is not enough
// every column gets its least width (or what it wants, when less). Both lists are of the
// same length.
QList<int> FitColumnWidths(const QList<int>& wanted, const QList<int>& least, int available);

} // namespace dm
