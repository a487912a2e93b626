// The goods import of a price list of 100,000 goods, from CSV and from XLSX, in both
// modes, each beside a bare insert of the same rows (one prepared statement through the
// same Qt SQL connection, no checks) into the same kind of database in the same run.
// Counter vs_bare is the import's processor time over the bare insert's: on a machine that
// others share, wall time swings with their load; import_ms and bare_ms are wall times.
#include "app/errors.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/sqlitefile.h"
#include "export/goodspricelist.h"
#include "pricelist/goodsimport.h"
#include "pricelist/pricelisttable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

using namespace dm;

namespace {

constexpr int GoodsCount = 100000;

// The two price lists, written once from a database of 100,000 goods.
struct PriceLists {
    QTemporaryDir dir;
    QString csv;
    QString xlsx;

    PriceLists() {
        const QString source = dir.filePath(QStringLiteral("Source.sqlite"));
        createTemplateDatabase(source);
        Database db;
        db.open(source);
        {
            Transaction t(db.connection());
            QSqlQuery q(db.connection());
            q.prepare(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, "
                                     "Barcode) VALUES (?, ?, ?, ?, ?)"));
            for (int i = 0; i < GoodsCount; ++i) {
                q.addBindValue((i * 7919) % 99999989 + 1);
                q.addBindValue(QStringLiteral("Goods item %1").arg(i));
                q.addBindValue(i % 3 ? QStringLiteral("weight") : QStringLiteral("count"));
                q.addBindValue(
                    QStringLiteral("%1.%2").arg(i % 9999).arg(i % 100, 2, 10, QChar(u'0')));
                q.addBindValue(i % 2 ? QVariant(QString::number(4600000000000LL + i)) : QVariant());
                if (!q.exec())
                    throw DataError(QStringLiteral("cannot fill the source database"));
            }
            t.commit();
        }
        db.products().refresh();
        csv = dir.filePath(QStringLiteral("goods.csv"));
        xlsx = dir.filePath(QStringLiteral("goods.xlsx"));
        WriteGoodsCsv(db.products(), csv);
        WriteGoodsXlsx(db.products(), xlsx);
    }
};

PriceLists& priceLists() {
    static PriceLists lists;
    return lists;
}

// The rows inserted as they are, with one prepared statement in one transaction.
void bareInsert(Database& db, const QList<PriceListRow>& rows) {
    Transaction t(db.connection());
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) "
                             "VALUES (?, ?, ?, ?, ?)"));
    for (const PriceListRow& row : rows) {
        q.bindValue(0, row.cell(GoodsColumn::Plu)->toLongLong());
        q.bindValue(1, *row.cell(GoodsColumn::Name));
        q.bindValue(2, *row.cell(GoodsColumn::Type));
        q.bindValue(3, *row.cell(GoodsColumn::Price));
        const QString& barcode = *row.cell(GoodsColumn::Barcode);
        q.bindValue(4, barcode.isEmpty() ? QVariant() : QVariant(barcode));
        if (!q.exec())
            throw DataError(QStringLiteral("bare insert failed"));
    }
    t.commit();
}

// A fresh copy of the template, opened.
void freshDatabase(Database& db, const QString& path) {
    db.close();
    createTemplateDatabase(path);
    db.open(path);
}

// Each round: read the list and import it into a fresh template copy (timed), then the
// bare insert of the same rows into another fresh copy.
void BM_ImportPriceList(benchmark::State& state) {
    const bool xlsx = state.range(0) != 0;
    const auto mode = state.range(1) ? GoodsImportMode::Replace : GoodsImportMode::Merge;
    const QString file = xlsx ? priceLists().xlsx : priceLists().csv;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Base.sqlite"));
    Database db;
    double readMs = 0, importMs = 0, bareMs = 0;
    std::clock_t importCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase(db, path);
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const SheetTable table = ReadPriceListTable(file);
        const ColumnMap map = ColumnsFromHeader(table.rows.value(0));
        const QList<PriceListRow> rows = PriceListRows(table, map);
        readMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        GoodsImportOptions options;
        options.mode = mode;
        std::clock_t cpu = std::clock();
        const GoodsImportReport report = ImportGoods(db, rows, map, options);
        importCpu += std::clock() - cpu;
        importMs += double(timer.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        if (report.added != GoodsCount || !report.refused.isEmpty())
            state.SkipWithError("the import did not add every row");
        freshDatabase(db, path);
        timer.restart();
        cpu = std::clock();
        bareInsert(db, rows);
        bareCpu += std::clock() - cpu;
        bareMs += double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["import_ms"] = importMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["vs_bare"] = double(importCpu) / double(bareCpu);
    state.SetItemsProcessed(state.iterations() * GoodsCount);
    state.SetLabel(std::string(xlsx ? "xlsx " : "csv ") +
                   (mode == GoodsImportMode::Replace ? "replace" : "merge"));
}
BENCHMARK(BM_ImportPriceList)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The goods written out as each kind of list.
void BM_ExportPriceList(benchmark::State& state) {
    const bool xlsx = state.range(0) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Base.sqlite"));
    Database db;
    freshDatabase(db, path);
    const SheetTable table = ReadPriceListTable(priceLists().csv);
    const ColumnMap map = ColumnsFromHeader(table.rows.value(0));
    ImportGoods(db, PriceListRows(table, map), map, {});
    const QString out = dir.filePath(xlsx ? QStringLiteral("out.xlsx") : QStringLiteral("out.csv"));
    for (auto _ : state) {
        if (xlsx)
            WriteGoodsXlsx(db.products(), out);
        else
            WriteGoodsCsv(db.products(), out);
    }
    state.SetItemsProcessed(state.iterations() * GoodsCount);
    state.SetLabel(xlsx ? "xlsx" : "csv");
}
BENCHMARK(BM_ExportPriceList)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        priceLists();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const UserError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
