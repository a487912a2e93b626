// The goods file of 100,000 goods written and read back with every goods check, beside
// a plain insert of the same rows in one transaction; 100,000 totals records imported.
#include "app/notifier.h"
#include "db/database.h"
#include "scalefiles/goodsfile.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"
#include "scalefiles/totalsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace dm;

namespace {

// The goods rows, the totals records and the items counted per pass all use this number.
constexpr int kGoods = 100000;

// One Products row as insertAll binds it, fields in statement order.
struct Row {
    int plu;
    QString name;
    QString type;
    QString price;
    QString barcode;
};

// Built once by the lambda on the first call and shared by every benchmark. For i = 101: PLU 102,
// "weight" (101 % 3 is 2), price "101.01", barcode 2000000000101; every barcode differs.
const std::vector<Row>& rows() {
    static const std::vector<Row> all = [] {
        std::vector<Row> r;
        r.reserve(kGoods);
        for (int i = 0; i < kGoods; ++i)
            r.push_back({i + 1, QStringLiteral("Goods item %1").arg(i + 1),
                         i % 3 ? QStringLiteral("weight") : QStringLiteral("count"),
                         QStringLiteral("%1.%2").arg(i % 9999).arg(i % 100, 2, 10, QChar(u'0')),
                         QString::number(2000000000000LL + i)});
        return r;
    }();
    return all;
}

// A fresh copy of the template database in its own folder.
struct Scratch {
    // QFile::copy carries the template's permissions over, so the copy is then made readable and
    // writable by its owner.
    Scratch() {
        path = dir.filePath(QStringLiteral("Base.sqlite"));
        QFile::copy(QStringLiteral(DM_PROGRAM_DIR "/System/Default.sqlite"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Only a path; the folder is not created here.
    QString exportDir() const { return dir.filePath(QStringLiteral("Export")); }
    QTemporaryDir dir;
    QString path;
};

// All rows go through one prepared statement in one transaction; a failed insert aborts the
// process rather than timing a partial load.
void insertAll(const QSqlDatabase& db) {
    Transaction t(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) "
                             "VALUES (?, ?, ?, ?, ?)"));
    for (const Row& r : rows()) {
        q.addBindValue(r.plu);
        q.addBindValue(r.name);
        q.addBindValue(r.type);
        q.addBindValue(r.price);
        q.addBindValue(r.barcode);
        if (!q.exec())
            abort();
    }
    t.commit();
}

void BM_PlainSqliteInsert(benchmark::State& state) {
    for (auto _ : state) {
        // Only insertAll is timed: each pass gets its own fresh copy and connection outside the
        // clock.
        state.PauseTiming();
        Scratch s;
        Database db;
        db.open(s.path);
        state.ResumeTiming();
        insertAll(db.connection());
    }
    state.SetItemsProcessed(state.iterations() * kGoods);
}

void BM_WriteGoodsFile(benchmark::State& state) {
    Scratch s;
    {
        // The goods go in through a first connection that closes at the end of this block; the
        // writer below uses a second one.
        Database db;
        db.open(s.path);
        insertAll(db.connection());
    }
    Database db;
    db.open(s.path);
    ScaleFiles files(db, s.exportDir());
    // DoNotOptimize keeps each pass's result; every pass writes the same 100,000 goods.
    for (auto _ : state)
        benchmark::DoNotOptimize(files.WriteGoodsFile());
    state.SetItemsProcessed(state.iterations() * kGoods);
}

void BM_ReadGoodsFile(benchmark::State& state) {
    // The file of the goods above, read into a database that already holds them all:
    // every row is deleted, checked (two indexed counts) and inserted again.
    Scratch s;
    Database db;
    db.open(s.path);
    insertAll(db.connection());
    db.products().refresh();
    ScaleFiles files(db, s.exportDir());
    // Written once; each pass reads this same file back.
    files.WriteGoodsFile();
    CollectingNotifier notifier;
    for (auto _ : state) {
        const GoodsImportResult r = files.ReadGoodsFile(notifier, GoodsReplace::AllGoods);
        // Every pass must store all 100,000 goods, or the process aborts.
        if (r.stored != kGoods)
            abort();
    }
    state.SetItemsProcessed(state.iterations() * kGoods);
}

void BM_ImportTotalsFile(benchmark::State& state) {
    Scratch s;
    Database db;
    db.open(s.path);
    insertAll(db.connection());
    db.products().refresh();
    QByteArray file;
    // Record i carries i + 1 first, a flag set on every third record and values that grow with i,
    // all at one fixed UTC time.
    for (int i = 0; i < kGoods; ++i)
        AppendTotalsRecord(file, {i + 1, i % 3 == 0, 1500 + i, 3, 45000 + i, 90,
                                  QDateTime(QDate(2015, 6, 30), QTime(13, 0), Qt::UTC)});
    const QString path = s.dir.filePath(QStringLiteral("Totals.dat"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    f.close();
    // The scratch folder itself serves as the export folder here.
    ScaleFiles files(db, s.dir.path());
    for (auto _ : state) {
        // Each pass appends to an empty table, so the re-read after the import (part of
        // the cost) stays at 100,000 rows.
        state.PauseTiming();
        // Done with timing paused: the table is emptied and its dataset re-read before each
        // import.
        QSqlQuery(db.connection()).exec(QStringLiteral("DELETE FROM Totals"));
        db.totals().refresh();
        state.ResumeTiming();
        if (files.ImportTotalsFile(MemoryCardSource(), path).added != kGoods)
            abort();
    }
    state.SetItemsProcessed(state.iterations() * kGoods);
}

// The share of the totals import that is the totals dataset re-reading its rows.
void BM_TotalsDataSetRefresh(benchmark::State& state) {
    // No goods are inserted here; the import below runs once outside the loop, so only the refresh
    // is timed.
    Scratch s;
    Database db;
    db.open(s.path);
    QByteArray file;
    for (int i = 0; i < kGoods; ++i)
        AppendTotalsRecord(file, {i + 1, false, 1500, 3, 45000, 90,
                                  QDateTime(QDate(2015, 6, 30), QTime(13, 0), Qt::UTC)});
    const QString path = s.dir.filePath(QStringLiteral("Totals.dat"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    f.close();
    ScaleFiles(db, s.dir.path()).ImportTotalsFile(MemoryCardSource(), path);
    for (auto _ : state)
        db.totals().refresh();
    state.SetItemsProcessed(state.iterations() * kGoods);
}

} // namespace

// Three iterations each, reported in milliseconds.
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteGoodsFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadGoodsFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportTotalsFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TotalsDataSetRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Anything formatting through a default-constructed QLocale gets C formatting, whatever the
    // machine's locale.
    QLocale::setDefault(QLocale::c());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
