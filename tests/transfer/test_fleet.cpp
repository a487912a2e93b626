// Runs of several scales side by side, through real simulators on loopback addresses
// (127.0.3.x) and a pseudo-terminal: each scale's own files, the turns that fail beside
// those that complete, a cancel, the journal, and the pending scales.
#include "comm/download.h"
#include "comm/fleetplan.h"
#include "comm/fleetrun.h"
#include "comm/upload.h"
#include "db/transferjournal.h"
#include "scalefiles/keypadfile.h"
#include "scalefiles/scalefileio.h"

#include "transfertest.h"

using namespace dm;
using namespace dm::test;

namespace {

QString at(int n) {
    return QStringLiteral("127.0.3.%1").arg(n);
}

// Builds the key table a keypad file is expected to hold: key k gets firstPlu + k, so
// keysFrom(200) gives 200, 201, 202 and so on, while a firstPlu of zero or less leaves every key
// 0, the table expected for a scale with no keypad named.
std::array<int32_t, kKeypadKeyCount> keysFrom(int firstPlu) {
    std::array<int32_t, kKeypadKeyCount> keys{};
    for (int k = 0; k < kKeypadKeyCount; ++k)
        keys[size_t(k)] = firstPlu > 0 ? firstPlu + k : 0;
    return keys;
}

// Each test adds rows to db, starts simulators and runs a transfer through setup(); the callbacks
// set here feed every TurnEvent into rows and keep the running FleetRun in current.
class FleetTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        setup().jobs = 8;
        // The rows as the window keeps them, from every event of the run.
        setup().present = [this](const TurnEvent& e) {
            // Events that come before watch() has made the rows are dropped, and they are not kept
            // in events either.
            if (!rows)
                return;
            rows->apply(e);
            events.append(e);
        };
        // Keeps the run pointer so that a test's own present callback can call cancel() on it
        // while the run is going.
        setup().runStarted = [this](FleetRun* run) { current = run; };
    }
    // Makes one empty row per address, in the order given, so rows()[i] belongs to the i-th chosen
    // address. It also clears events, so later checks see only this run's events unless another
    // run follows without a new watch().
    void watch(TurnOperation operation, const QStringList& addresses) {
        QList<FleetRow> list;
        for (const QString& a : addresses) {
            FleetRow row;
            row.address = a;
            list.append(row);
        }
        rows.emplace(operation, list);
        events.clear();
    }
    // The journal's turns of one run, oldest first, as "address result files".
    QStringList journal() {
        QStringList out;
        QList<JournalTurn> turns = TransferJournal(db).turns();
        // Reverses the turns to oldest first, although the sort below puts the list in text order
        // anyway. Because scales run side by side and can end in any order, that sort is what
        // keeps the expected lists fixed.
        std::reverse(turns.begin(), turns.end());
        for (const JournalTurn& t : turns) {
            QStringList files;
            for (const JournalFile& f : t.files)
                files << QStringLiteral("%1 %2/%3").arg(f.name).arg(f.blocks).arg(f.totalBlocks);
            out << QStringLiteral("%1 %2 %3 [%4]")
                       .arg(t.address, operationWord(t.operation), resultWord(t.result),
                            files.join(QStringLiteral(", ")));
        }
        out.sort();
        return out;
    }
    // Writes the goods file from the current database into a throwaway folder and returns its
    // bytes. It is made again on each call, so after a price change it gives the new file.
    QByteArray madeGoods() {
        QTemporaryDir folder;
        return readFile(ScaleFiles(db, folder.path()).WriteGoodsFile());
    }

    // Stays empty until watch() is called.
    std::optional<FleetRows> rows;
    QList<TurnEvent> events;
    FleetRun* current = nullptr;
};

TEST_F(FleetTest, ScalesSideBySideEachGetTheirOwnKeypadWhileOthersFail) {
    addGoodsBeyond(2100); // three goods blocks
    addKeypad(QStringLiteral("Second"), 200);
    addKeypad(QStringLiteral("Third"), 300);
    addScaleRow(QStringLiteral("Kitchen"), at(1), QStringLiteral("Second"));
    addScaleRow(QStringLiteral("Bakery"), at(2), QStringLiteral("Third"));
    addScaleRow(QStringLiteral("Deli"), at(3), QString());
    addScaleRow(QStringLiteral("Stopping"), at(4), QString());
    addScaleRow(QStringLiteral("Dead"), at(9), QString()); // nothing listens there
    Sim& kitchen = startSim(at(1), QStringLiteral("kitchen"));
    Sim& bakery = startSim(at(2), QStringLiteral("bakery"));
    Sim& deli = startSim(at(3), QStringLiteral("deli"));
    startSim(at(4), QStringLiteral("stopping"),
             {QStringLiteral("--stop-at-block"), QStringLiteral("2")});
    // The checks below index outcome.scales and the rows in this same order: index 3 is the
    // stopping simulator and index 4 the dead address.
    const QStringList chosen{at(1), at(2), at(3), at(4), at(9)};
    watch(TurnOperation::Upload, chosen);

    const TransferOutcome outcome = RunUpload(setup(), chosen);

    // Two scales fail here, yet the run as a whole must not be marked failed; per-scale results
    // are read from outcome.scales.
    EXPECT_FALSE(outcome.failed) << outcome.error.toStdString();
    ASSERT_EQ(outcome.scales.size(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(outcome.scales[i].completed) << i;
    EXPECT_FALSE(outcome.scales[3].completed);
    EXPECT_FALSE(outcome.scales[4].connected);
    // Each scale its own keypad, and the same goods.
    EXPECT_EQ(kitchen.file(QStringLiteral("keyboard.dat")), EncodeKeypadFile(keysFrom(200)));
    EXPECT_EQ(bakery.file(QStringLiteral("keyboard.dat")), EncodeKeypadFile(keysFrom(300)));
    // Deli names no keypad, so it gets the all-zero key table.
    EXPECT_EQ(deli.file(QStringLiteral("keyboard.dat")), EncodeKeypadFile(keysFrom(0)));
    for (Sim* s : {&kitchen, &bakery, &deli})
        EXPECT_EQ(s->file(QStringLiteral("products.dat")), madeGoods()) << s->address.toStdString();

    // The rows and the summary the window shows.
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rows()[0].result, TurnResult::Completed);
    EXPECT_EQ(rows->rows()[3].result, TurnResult::Stopped);
    EXPECT_EQ(rows->rows()[4].result, TurnResult::ConnectionFailed);
    EXPECT_EQ(rows->rows()[4].colour, panelcolour::Pink);
    EXPECT_EQ(rows->rows()[0].colour, panelcolour::MoneyGreen);
    // Both the stopped and the unreachable scale count as failed, which gives 3 completed and 2
    // failed.
    EXPECT_EQ(rows->summary().text(), QStringLiteral("Completed: 3, failed: 2, cancelled: 0"));

    // The journal: every turn with its files, the stopped goods at the block it took.
    const QString whole =
        QStringLiteral("products.dat 3/3, RVT.dat 1/1, Salesmen.dat 1/1, keyboard.dat 1/1");
    // The unreachable address still has a journal turn, with an empty file list. The stopped scale
    // lists all four files, with goods at 1 of 3 blocks.
    EXPECT_EQ(journal(),
              (QStringList{
                  at(1) + QStringLiteral(" upload completed [") + whole + u']',
                  at(2) + QStringLiteral(" upload completed [") + whole + u']',
                  at(3) + QStringLiteral(" upload completed [") + whole + u']',
                  at(4) + QStringLiteral(" upload stopped [products.dat 1/3, RVT.dat 1/1, "
                                         "Salesmen.dat 1/1, keyboard.dat 1/1]"),
                  at(9) + QStringLiteral(" upload connection-failed []"),
              }));
    // value() throws if at(1) has no recorded upload. The first file's digest must equal the
    // digest of a goods file made now, and the turn keeps the scale row's name.
    const JournalTurn last = TransferJournal(db).uploadState(at(1)).lastUpload.value();
    EXPECT_EQ(last.files.value(0).digest, FileDigest(madeGoods()));
    EXPECT_EQ(last.name, QStringLiteral("Kitchen"));
    EXPECT_LE(last.started, last.ended);
}

TEST_F(FleetTest, CancelEndsEveryTurnAfterItsBlock) {
    addGoodsBeyond(4100); // five goods blocks
    // A 150 ms pause per block keeps the goods upload of five blocks going long enough for the
    // cancel to arrive partway through.
    const QStringList delay{QStringLiteral("--block-delay-ms"), QStringLiteral("150")};
    QList<Sim*> sims;
    QStringList chosen;
    for (int n = 11; n <= 14; ++n) {
        sims.append(&startSim(at(n), QString::number(n), delay));
        chosen.append(at(n));
    }
    // With two jobs and four scales, two scales have not begun when the cancel comes.
    setup().jobs = 2;
    watch(TurnOperation::Upload, chosen);
    // Cancel as the first block of any scale is answered.
    setup().present = [this](const TurnEvent& e) {
        rows->apply(e);
        if (e.type == TurnEvent::Type::Progress && e.progress == TurnEvent::ProgressStep::Done &&
            current)
            current->cancel();
    };

    const TransferOutcome outcome = RunUpload(setup(), chosen);

    ASSERT_EQ(outcome.scales.size(), 4);
    for (const ScaleOutcome& s : outcome.scales)
        EXPECT_FALSE(s.completed) << s.address.toStdString();
    for (const FleetRow& r : rows->rows())
        EXPECT_EQ(r.result, TurnResult::Cancelled) << r.address.toStdString();
    EXPECT_EQ(rows->summary().cancelled, 4);
    // The two that had begun stopped within their goods; the two waiting never connected.
    for (int i = 0; i < 2; ++i) {
        // Counts the goods-block frames each of the first two simulators logged: at least one and
        // fewer than all five.
        const qsizetype goods = sims[i]->frames(QStringLiteral("WriteBlock kind 1 ")).size();
        EXPECT_GE(goods, 1);
        EXPECT_LT(goods, 5);
    }
    for (int i = 2; i < 4; ++i)
        EXPECT_TRUE(sims[i]->frames(QStringLiteral("<- ")).isEmpty());
    const QStringList turns = journal();
    ASSERT_EQ(turns.size(), 4);
    for (const QString& t : turns)
        EXPECT_TRUE(t.contains(QStringLiteral(" upload cancelled "))) << t.toStdString();
}

TEST_F(FleetTest, PendingScalesAndOnlyTheFilesThatChanged) {
    addGoods(1, QStringLiteral("Apples"), QStringLiteral("1.20"));
    addScaleRow(QStringLiteral("Kept"), at(21), QString());
    addScaleRow(QStringLiteral("Late"), at(22), QString());
    Sim& kept = startSim(at(21), QStringLiteral("kept"));
    QTemporaryDir scratch;
    // Nothing was ever sent: both pending.
    EXPECT_EQ(PendingScales(db, scratch.path()), (QStringList{at(21), at(22)}));

    // The second is switched off during the first upload.
    RunUpload(setup(), {at(21), at(22)});
    EXPECT_EQ(PendingScales(db, scratch.path()), QStringList{at(22)});
    Sim& late = startSim(at(22), QStringLiteral("late"));
    // Sends exactly the pending list; afterwards nothing is pending.
    EXPECT_TRUE(RunUpload(setup(), PendingScales(db, scratch.path())).allCompleted());
    EXPECT_TRUE(PendingScales(db, scratch.path()).isEmpty());
    EXPECT_EQ(late.file(QStringLiteral("products.dat")), madeGoods());

    // A price changes: both pending; only the goods file goes when asked.
    exec(QStringLiteral("UPDATE Products SET Price = 2.5 WHERE PLU = 1"));
    // The products are refreshed after the direct SQL update so that the goods file made next
    // carries the new price, which puts both scales back on the pending list.
    db.products().refresh();
    EXPECT_EQ(PendingScales(db, scratch.path()), (QStringList{at(21), at(22)}));
    // before holds the WriteBlock frames already logged by the two earlier uploads to this
    // simulator.
    const qsizetype before = kept.frames(QStringLiteral("WriteBlock"), 4).size();
    setup().changedOnly = true;
    EXPECT_TRUE(RunUpload(setup(), {at(21)}).allCompleted());
    // Asks for one frame beyond before and drops the earlier ones, leaving only this run's frames.
    // Exactly one goods block must be sent and no other file.
    const QStringList sent = kept.frames(QStringLiteral("WriteBlock"), int(before) + 1).mid(before);
    ASSERT_EQ(sent.size(), 1) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(sent[0].contains(QStringLiteral("kind 1 "))) << sent[0].toStdString();
    EXPECT_EQ(kept.file(QStringLiteral("products.dat")), madeGoods());
    // at(22) was not part of this run, so it alone stays pending.
    EXPECT_EQ(PendingScales(db, scratch.path()), QStringList{at(22)});
}

TEST_F(FleetTest, TotalsOfSeveralScalesAreImportedAsEachArrives) {
    QStringList chosen;
    for (int n = 31; n <= 33; ++n) {
        // The number passed is n - 28, i.e. 3, 4 and 5 for scales 31 to 33, which the Totals row
        // counts below match.
        startSim(at(n), QString::number(n),
                 {QStringLiteral("--demo-totals"), QString::number(n - 28)});
        chosen.append(at(n));
    }
    chosen.append(at(39)); // nothing listens there
    watch(TurnOperation::Totals, chosen);

    const TransferOutcome outcome = RunTotals(setup(), chosen);

    ASSERT_EQ(outcome.scales.size(), 4);
    // The unreachable at(39) keeps the run from being all completed.
    EXPECT_FALSE(outcome.allCompleted());
    const QStringList counts = test::rowsAsText(
        db.connection(), {"SELECT IP, COUNT(*) FROM Totals GROUP BY IP ORDER BY IP"});
    EXPECT_EQ(counts, (QStringList{at(31) + QStringLiteral("|3"), at(32) + QStringLiteral("|4"),
                                   at(33) + QStringLiteral("|5")}));
    const QStringList turns = journal();
    ASSERT_EQ(turns.size(), 4);
    EXPECT_EQ(turns[0], at(31) + QStringLiteral(" totals completed [Totals.dat 1/1]"));
    EXPECT_EQ(turns[3], at(39) + QStringLiteral(" totals connection-failed []"));
    // A second reading adds nothing, and says so under each completion.
    RunTotals(setup(), chosen);
    EXPECT_EQ(test::rowsAsText(db.connection(),
                               {"SELECT IP, COUNT(*) FROM Totals GROUP BY IP ORDER BY IP"}),
              counts);
    bool said = false;
    for (const TurnEvent& e : events)
        said = said || e.lines.contains(
                           QStringLiteral("Totals records already stored, not added again: 3"));
    EXPECT_TRUE(said);
}

TEST_F(FleetTest, AScaleNamedTwiceIsServedTwiceOneTurnAfterTheOther) {
    addGoods(1, QStringLiteral("Apples"), QStringLiteral("1.20"));
    Sim& sim = startSim(at(51), QStringLiteral("twice"),
                        {QStringLiteral("--block-delay-ms"), QStringLiteral("30")});

    const TransferOutcome outcome = RunUpload(setup(), {at(51), at(51)});

    EXPECT_TRUE(outcome.allCompleted());
    ASSERT_EQ(outcome.scales.size(), 2);
    // The second connection came only after the first had sent its last frame.
    sim.frames(QStringLiteral("WriteBlock"), 8);
    QStringList peers;
    // Log lines opening with "[tcp " mark a connection. The text up to the first ']' tags each
    // one, and after removing duplicates exactly two tags must remain, in the order they first
    // appear.
    for (const QString& line : sim.log.split(u'\n'))
        if (line.startsWith(QStringLiteral("[tcp ")))
            peers << line.section(u']', 0, 0);
    peers.removeDuplicates();
    ASSERT_EQ(peers.size(), 2);
    const QStringList lines = sim.log.split(u'\n');
    // Both stay -1 if a tag never matches. The last line of the first connection must come before
    // the first line of the second.
    qsizetype lastOfFirst = -1, firstOfSecond = -1;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (lines[k].startsWith(peers[0]))
            lastOfFirst = k;
        if (firstOfSecond < 0 && lines[k].startsWith(peers[1]))
            firstOfSecond = k;
    }
    EXPECT_LT(lastOfFirst, firstOfSecond) << sim.log.toStdString();
}

// Maps COM1, through an ini file in a temporary folder, to one end of a pseudo-terminal pair,
// while the serial simulator takes the other end.
class SerialFleetTest : public FleetTest {
protected:
    void SetUp() override {
        FleetTest::SetUp();
        // Without a pair the test is skipped or failed before any serial port is set up.
        if (!pair.isValid())
            return skipOrFail("socat could not make a pseudo-terminal pair");
        useSerialPorts(iniDir.filePath(QStringLiteral("terminal.ini")), {{1, pair.first()}});
    }
    QTemporaryDir iniDir;
    PtyPair pair;
};

TEST_F(SerialFleetTest, SerialAndNetworkScalesInOneRun) {
    addGoods(7, QStringLiteral("Cheese"), QStringLiteral("8.40"));
    addKeypad(QStringLiteral("Second"), 200);
    addScaleRow(QStringLiteral("Counter"), QStringLiteral("COM1"), QStringLiteral("Second"));
    // --no-network keeps this simulator on the pseudo-terminal only, so COM1 can only be reached
    // over serial.
    Sim& serial =
        startSim(QStringLiteral("COM1"), QStringLiteral("serial"),
                 {QStringLiteral("--no-network"), QStringLiteral("--serial"), pair.second()});
    Sim& tcp = startSim(at(41), QStringLiteral("tcp"));
    const QStringList chosen{QStringLiteral("COM1"), at(41)};
    watch(TurnOperation::Upload, chosen);

    const TransferOutcome outcome = RunUpload(setup(), chosen);

    EXPECT_TRUE(outcome.allCompleted()) << outcome.error.toStdString();
    EXPECT_EQ(serial.file(QStringLiteral("keyboard.dat")), EncodeKeypadFile(keysFrom(200)));
    // No scale row is added for at(41), and it still receives the all-zero keypad and the same
    // goods as the serial scale.
    EXPECT_EQ(tcp.file(QStringLiteral("keyboard.dat")), EncodeKeypadFile(keysFrom(0)));
    EXPECT_EQ(serial.file(QStringLiteral("products.dat")), madeGoods());
    EXPECT_EQ(tcp.file(QStringLiteral("products.dat")), madeGoods());
}

} // namespace
