// An upload of a 2,000-goods database to 1, 20 and 50 simulated scales that take 20 ms
// to store each block, served N at a time, on loopback addresses of one simulator
// process. Each case reports its time beside the one-scale time measured in the same
// run ("vs_one"): side by side, twenty scales should cost little more than one.
#include "app/notifier.h"
#include "comm/upload.h"
#include "db/database.h"
#include "db/sqlitefile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <memory>

using namespace dm;

namespace {

// Rows written to Products by Rig; every scale in a case is sent the same 2,000 goods.
constexpr int kGoods = 2000;
constexpr int kScales = 50;
// Handed to the simulator as --block-delay-ms, so each stored block costs a scale this long and a
// run is mostly waiting, which is what lets scales served side by side overlap.
constexpr int kBlockDelayMs = 20;

// Scale n listens at 127.0.5.n; n runs from 1 to kScales, so the last octet stays within 1 to 50.
QString address(int n) {
    return QStringLiteral("127.0.5.%1").arg(n);
}

// Every message, progress and pause call is ignored; upload passes one instance as both the sink
// and the pauses of TransferSetup.
class QuietSink final : public TransferSink, public TransferPauses {
public:
    void showMessage(const QStringList&, QRgb) override {}
    void showTroubleshooting(const QStringList&) override {}
    void hideMessage() override {}
    void showProgress() override {}
    void setProgressTotal(int) override {}
    void setProgressDone(int) override {}
    void hideProgress() override {}
    void pause(int) override {}
};

class QuietNotifier final : public Notifier {
public:
    void notify(const QString&) override {}
};

// The database, the export folder and one simulator playing every scale.
struct Rig {
    QTemporaryDir dir;
    Database db;
    QProcess sim;
    QString error;
    double oneScaleMs = 0;

    // Builds the rig in order: template database, goods inserted in one transaction, products
    // dataset refreshed, then the simulator started with all 50 addresses. Any failure stores its
    // text in error and stops there, and each benchmark case then skips with that text.
    Rig() {
        const QString base = dir.filePath(QStringLiteral("Base.sqlite"));
        try {
            createTemplateDatabase(base);
            db.open(base);
            QSqlDatabase c = db.connection();
            Transaction t(c);
            QSqlQuery q(c);
            q.prepare(QStringLiteral("INSERT INTO Products (PLU, RVTName, Type, Price, Barcode) "
                                     "VALUES (?, ?, ?, ?, ?)"));
            for (int i = 1; i <= kGoods; ++i) {
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("Goods item %1").arg(i));
                q.addBindValue(i % 3 ? QStringLiteral("weight") : QStringLiteral("count"));
                // Prices run from 1.25 to 900.25; for i = 901, 1 + 901 % 900 gives "2.25".
                q.addBindValue(QString::number(1 + i % 900) + QStringLiteral(".25"));
                q.addBindValue(QString());
                if (!q.exec()) {
                    error = QStringLiteral("cannot add goods");
                    return;
                }
            }
            t.commit();
            db.products().refresh();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
            return;
        }
        QStringList args{QStringLiteral("--folder"), dir.filePath(QStringLiteral("scales")),
                         QStringLiteral("--block-delay-ms"), QString::number(kBlockDelayMs)};
        for (int n = 1; n <= kScales; ++n)
            args << QStringLiteral("--address") << address(n);
        sim.start(QStringLiteral(DM_PROGRAM_DIR) + QStringLiteral("/scale-sim"), args);
        QByteArray out;
        QDeadlineTimer deadline(10000);
        // Output is gathered until it holds "ready", ten seconds pass, or a 100 ms wait brings
        // nothing; gathering lets a "ready" split over two reads still match.
        while (!out.contains("ready") && !deadline.hasExpired() && sim.waitForReadyRead(100))
            out += sim.readAllStandardOutput();
        if (!out.contains("ready"))
            error = QStringLiteral("scale-sim did not start");
    }
    ~Rig() {
        // SIGTERM to the simulator's process id, then up to three seconds for it to exit.
        if (sim.state() != QProcess::NotRunning) {
            ::kill(pid_t(sim.processId()), SIGTERM);
            sim.waitForFinished(3000);
        }
    }

    // One whole upload run; its time in milliseconds, or a negative number when a scale
    // did not complete.
    double upload(int scales, int jobs) {
        QuietSink sink;
        QuietNotifier notifier;
        TransferSetup setup(db, dir.filePath(QStringLiteral("Export")), sink, sink, notifier);
        QDir().mkpath(setup.exportFolder);
        setup.jobs = jobs;
        QStringList addresses;
        for (int n = 1; n <= scales; ++n)
            addresses << address(n);
        QElapsedTimer timer;
        timer.start();
        // Only RunUpload is timed; the setup and the address list above are not.
        const TransferOutcome outcome = RunUpload(setup, addresses);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        return outcome.allCompleted() ? ms : -1;
    }
};

// Function-local static: the rig is built on the first call and shared by every case, so the
// database and simulator are set up once per process.
Rig& rig() {
    static Rig r;
    return r;
}

void BM_UploadToScales(benchmark::State& state) {
    Rig& r = rig();
    if (!r.error.isEmpty()) {
        state.SkipWithError(r.error.toStdString().c_str());
        return;
    }
    const int scales = int(state.range(0));
    const int jobs = int(state.range(1));
    // The one-scale baseline, with one job, is measured by any case that finds no positive time
    // stored, and kept for the cases after it.
    if (r.oneScaleMs <= 0)
        r.oneScaleMs = r.upload(1, 1);
    double total = 0;
    for (auto _ : state) {
        const double ms = r.upload(scales, jobs);
        if (ms < 0) {
            state.SkipWithError("a scale did not complete");
            return;
        }
        // With UseManualTime, this upload time is what the case reports.
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    const double mean = total / double(state.iterations());
    state.counters["scales"] = scales;
    state.counters["jobs"] = jobs;
    state.counters["one_scale_ms"] = r.oneScaleMs;
    // If one scale took 400 ms and the three runs to twenty average 480 ms, vs_one is 1.2.
    state.counters["vs_one"] = mean / r.oneScaleMs;
}

// Each pair is {scales, jobs}: {20, 8} uploads to the first 20 addresses with 8 served at a time.
BENCHMARK(BM_UploadToScales)
    ->Args({1, 8})
    ->Args({20, 8})
    ->Args({20, 20})
    ->Args({50, 8})
    ->Args({50, 50})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
