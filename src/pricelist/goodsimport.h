#pragma once

#include "pricelist/pricelisttable.h"

#include <QList>
#include <QString>

#include <functional>

namespace dm {

class Database;

// replace: the list becomes the goods. merge: goods matched by PLU take the list's values
// for the columns it has, new PLUs are added, goods not in the list stay.
enum class GoodsImportMode { Replace, Merge };

// A row of the list the goods checks (or the reading of its cells) refused: its number in
// the file, the value at fault, and why.
struct RefusedRow {
    int row = 0;
    QString value;
    QString reason;
};
// "row 12: 12,5x: Incorrect price" (dmctl's line and the report's).
QString RefusedRowText(const RefusedRow& refused);

struct GoodsImportOptions {
    GoodsImportMode mode = GoodsImportMode::Merge;
    // Write the rows that pass even when some are refused (otherwise nothing is written
    // while any row is refused).
    bool skipRefused = false;
    // Check every row and report, write nothing.
    bool dryRun = false;
    // Told of the rows checked and written so far, of how many, now and then (at least
    // every 1,000 rows); the window repaints there.
    std::function<void(int done, int total)> progress;
};

struct GoodsImportReport {
    int added = 0;
    int updated = 0;
    int removed = 0; // replace: goods not in the list
    QList<RefusedRow> refused;
    bool written = false; // the goods changed
    QString backup;       // replace: the copy of the database made before
};

// Imports the rows: every row passes the goods checks (PLU required, a duplicate PLU or
// barcode within the list refused as within the table), all in one transaction; a
// failure leaves the goods as they were (DataError thrown). A replace takes the backup of
// the database first and writes nothing when none can be made. The goods dataset is
// re-read after a write.
GoodsImportReport ImportGoods(Database& db, const QList<PriceListRow>& rows, const ColumnMap& map,
                              const GoodsImportOptions& options);

} // namespace dm
