/*
 * Drives the upload code against scale simulators, over loopback TCP addresses and, in the serial
 * fixture, over pseudo-terminal pairs. SendFileBlocks is tested alone for block splitting, the
 * frame bytes and how replies map to a result. RunUpload is tested end to end for the order of
 * notices and pauses, the file each scale stores, and how a stop, a drop, silence or a late answer
 * ends or passes over one scale's turn. The TransferTest fixture supplies the simulators, the
 * database, the export folder and the event sink the upload code reports into. Expected files are
 * rebuilt from the database by made() so that stored files are compared byte for byte.
 */
#include "comm/upload.h"
#include "scalefiles/keypadfile.h"
#include "scalefiles/scalefileio.h"

#include "transfertest.h"

#include <QSerialPort>
#include <QThread>

using namespace dm;
using namespace dm::test;

namespace {

// Scales of this file live on 127.0.0.50 to 127.0.0.59 and 127.0.0.150 to
// 127.0.0.159; nothing listens on .59.
const QString kDead = QStringLiteral("127.0.0.59");

QString at(int n) {
    return QStringLiteral("127.0.0.%1").arg(n);
}

// Test data whose 1024-byte blocks all differ. With i * 7 alone, byte i and byte i + 1024 would
// match, since 7 * 1024 = 7168 is a multiple of 256. The i / 251 term adds 4 or 5 more over every
// 1024 bytes, so a block stored at the wrong offset shows up. For example, byte 251 is (1757 + 1)
// & 0xFF = 222.
QByteArray pattern(qsizetype size) {
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

class UploadTest : public TransferTest {
protected:
    // Opens a link with the fixture's timings. A failed open is reported without ending the test,
    // and the link is returned either way.
    std::unique_ptr<ScaleLink> connect(const QString& address) {
        auto link = makeScaleLink(address, setup().timings);
        EXPECT_TRUE(link->open()) << link->errorString().toStdString();
        return link;
    }
    QString exported(const char* name) const {
        return QDir(exportDir()).filePath(QString::fromLatin1(name));
    }
    // A file as the database makes it now (the keypad file from the first keypad).
    QByteArray made(const char* name) {
        // The temporary folder lives until the return, after readFile has taken the bytes, so
        // files made for comparison stay out of the export folder.
        QTemporaryDir folder;
        ScaleFiles files(db, folder.path());
        const QString n = QString::fromLatin1(name);
        if (n == QStringLiteral("products.dat"))
            return readFile(files.WriteGoodsFile());
        if (n == QStringLiteral("RVT.dat"))
            return readFile(files.WriteTicketFile());
        if (n == QStringLiteral("Salesmen.dat"))
            return readFile(files.WriteOperatorsFile());
        // Any name other than the three above falls through to the keypad file, which is made from
        // the first keypad row while CurrentRowKeeper is held.
        CurrentRowKeeper keeper(db.keypads());
        db.keypads().first();
        return readFile(files.WriteKeypadFile());
    }
    // The notices and pauses of a run, in order, without the progress bar.
    QStringList noticesAndPauses() const {
        QStringList out;
        // Progress events are left out, so a check on notices and pauses does not depend on how
        // many blocks each file took.
        for (const QString& e : sink.events)
            if (!e.startsWith(QStringLiteral("progress")))
                out << e;
        return out;
    }
};

// Sends files of 0, 1, 2048 and 2049 bytes on one link to one simulator. Each case checks the
// block numbering, the byte count of each block, the stored file and the progress events.
TEST_F(UploadTest, FilesGoInBlocksOfAtMost1024Bytes) {
    Sim& sim = startSim(at(50), QStringLiteral("blocks"));
    struct Case {
        qsizetype size;
        QStringList blocks; // block/total count
    };
    const Case cases[] = {
        {0, {}},
        {1, {QStringLiteral("1/1 count 1")}},
        {2048, {QStringLiteral("1/2 count 1024"), QStringLiteral("2/2 count 1024")}},
        {2049,
         {QStringLiteral("1/3 count 1024"), QStringLiteral("2/3 count 1024"),
          QStringLiteral("3/3 count 1")}},
    };
    auto link = connect(at(50));
    // The simulator's frame log keeps every WriteBlock from earlier cases, so seen counts those
    // frames and mid(seen) keeps only the frames of the current case.
    int seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray data = pattern(c.size);
        writeFile(exported("products.dat"), data);
        sink.events.clear();
        EXPECT_EQ(SendFileBlocks(*link, exported("products.dat"), FileKind::Goods, sink),
                  UploadResult::Completed);
        QStringList blocks;
        // section keeps what follows " block ", for example "2/3 count 1024".
        for (const QString& f :
             sim.frames(QStringLiteral("WriteBlock"), seen + int(c.blocks.size())).mid(seen))
            blocks << f.section(QStringLiteral(" block "), 1);
        seen += int(blocks.size());
        EXPECT_EQ(blocks, c.blocks);
        // The stored file is compared only when at least one block went out.
        if (c.size > 0) {
            EXPECT_EQ(sim.file(QStringLiteral("products.dat")), data);
        }
        // One progress step per block, the bar hidden at the end.
        QStringList progress{QStringLiteral("progress shown")};
        // For 2049 bytes this expects shown, 1/3, 2/3, 3/3, hidden; for 0 bytes, only shown and
        // hidden.
        for (int i = 1; i <= c.blocks.size(); ++i)
            progress << QStringLiteral("progress %1/%2").arg(i).arg(c.blocks.size());
        progress << QStringLiteral("progress hidden");
        EXPECT_EQ(sink.events, progress);
    }
}

// 2049 bytes make three goods blocks. The simulator's reply decides both the result and how many
// blocks went out before it.
TEST_F(UploadTest, GoodsRepliesDecideTheResult) {
    struct Case {
        int address;
        QStringList simArgs;
        UploadResult result;
        int blocksSent;
    };
    const Case cases[] = {
        {51, {}, UploadResult::Completed, 3},
        {52, {QStringLiteral("--stop-at-block"), QStringLiteral("2")}, UploadResult::Stopped, 2},
        // Five bytes of the reply to block 2 over TCP: no usable reply.
        {53,
         {QStringLiteral("--fault"), QStringLiteral("short"), QStringLiteral("--fault-at"),
          QStringLiteral("2")},
         UploadResult::NoReply,
         2},
    };
    writeFile(exported("products.dat"), pattern(2049));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Each case gets its own simulator and address, so each fault applies to one case only.
        Sim& sim = startSim(at(c.address), QString::number(c.address), c.simArgs);
        auto link = connect(at(c.address));
        EXPECT_EQ(SendFileBlocks(*link, exported("products.dat"), FileKind::Goods, sink), c.result);
        // For the Stop and the short reply, two frames are expected, not three: the reply to block
        // 2 ends the file.
        EXPECT_EQ(sim.frames(QStringLiteral("WriteBlock"), c.blocksSent).size(), c.blocksSent);
    }
}

// Three scales are served in one run: one with its own keypad, one with nothing listening, and one
// naming a keypad that is gone, which falls back to the first keypad.
TEST_F(UploadTest, EachScaleGetsItsOwnKeypadAndARefusedOneIsPassedOver) {
    addGoods(1, QStringLiteral("Apples"), QStringLiteral("1.20"));
    addGoods(2, QStringLiteral("Bread"), QStringLiteral("0.95"), true);
    // Key k of this keypad is expected to hold 200 + k (see the array built below), so its file
    // differs from the first keypad's.
    addKeypad(QStringLiteral("Second"), 200);
    addScaleRow(QStringLiteral("Kitchen"), at(54), QStringLiteral("Second"));
    addScaleRow(QStringLiteral("Dead"), kDead, QString());
    // A keypad name that no keypad has any more: the first keypad.
    addScaleRow(QStringLiteral("Bakery"), at(55), QStringLiteral("Gone"));
    Sim& kitchen = startSim(at(54), QStringLiteral("kitchen"));
    Sim& bakery = startSim(at(55), QStringLiteral("bakery"));
    // The current keypad row is set before the run and checked after it, so the run must leave the
    // selection where it found it.
    db.keypads().setCurrentRow(1);

    const TransferOutcome outcome = RunUpload(setup(), {at(54), kDead, at(55)});

    EXPECT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(db.keypads().currentRow(), 1);
    // The goods, ticket and salesmen files are each made once, before any scale is served. The
    // keypad file appears in no "making" notice, since each scale gets its own. The unreachable
    // scale gets a failure line, and the run goes on to the next scale.
    const QStringList expected{
        QStringLiteral("blue: Goods file making..."),
        QStringLiteral("pause 1000"),
        QStringLiteral("blue: Ticket file making..."),
        QStringLiteral("pause 1000"),
        QStringLiteral("blue: Salesmen file making..."),
        QStringLiteral("pause 1000"),
        QStringLiteral("blue: Connecting..."),
        QStringLiteral("pause 1000"),
        QStringLiteral("blue: Uploading data (Kitchen <127.0.0.54>)"),
        QStringLiteral("pause 1000"),
        QStringLiteral("pause 1000"),
        QStringLiteral("green: Uploading completed (Kitchen <127.0.0.54>)"),
        QStringLiteral("pause 2000"),
        QStringLiteral("blue: Connecting..."),
        QStringLiteral("pause 1000"),
        QStringLiteral("pink: Connection failed to scales Dead(127.0.0.59)"),
        QStringLiteral("pause 1000"),
        QStringLiteral("blue: Connecting..."),
        QStringLiteral("pause 1000"),
        QStringLiteral("blue: Uploading data (Bakery <127.0.0.55>)"),
        QStringLiteral("pause 1000"),
        QStringLiteral("pause 1000"),
        QStringLiteral("green: Uploading completed (Bakery <127.0.0.55>)"),
        QStringLiteral("pause 2000"),
    };
    EXPECT_EQ(noticesAndPauses(), expected);
    // Outcome entries follow the order of the address list passed to RunUpload: .54, the dead one,
    // then .55.
    ASSERT_EQ(outcome.scales.size(), 3);
    EXPECT_TRUE(outcome.scales[0].completed && outcome.scales[2].completed);
    EXPECT_FALSE(outcome.scales[1].connected);

    // What arrived is what the database makes, byte for byte.
    QTemporaryDir fresh;
    // Files rebuilt in a fresh folder after the run give the bytes each simulator should hold.
    ScaleFiles files(db, fresh.path());
    const QByteArray goods = readFile(files.WriteGoodsFile());
    const QByteArray ticket = readFile(files.WriteTicketFile());
    const QByteArray operators = readFile(files.WriteOperatorsFile());
    ASSERT_FALSE(goods.isEmpty());
    std::array<int32_t, kKeypadKeyCount> second{};
    for (int k = 0; k < kKeypadKeyCount; ++k)
        second[size_t(k)] = 200 + k;
    // Bakery names a keypad that no longer exists, so it is expected to get the first keypad's
    // file, encoded from a value-initialised array.
    const std::array<int32_t, kKeypadKeyCount> first{};
    for (Sim* s : {&kitchen, &bakery}) {
        SCOPED_TRACE(s->address.toStdString());
        EXPECT_EQ(s->file(QStringLiteral("products.dat")), goods);
        EXPECT_EQ(s->file(QStringLiteral("RVT.dat")), ticket);
        EXPECT_EQ(s->file(QStringLiteral("Salesmen.dat")), operators);
    }
    EXPECT_EQ(kitchen.file(QStringLiteral("keyboard.dat")), EncodeKeypadFile(second));
    EXPECT_EQ(bakery.file(QStringLiteral("keyboard.dat")), EncodeKeypadFile(first));
}

// A Stop inside the goods file ends that file only. The ticket, salesmen and keypad files still go
// out whole, but the scale's turn is not counted as completed.
TEST_F(UploadTest, StopInTheGoodsFileStillSendsTheOtherFiles) {
    addGoodsBeyond(2100);
    Sim& sim = startSim(at(56), QStringLiteral("stop"),
                        {QStringLiteral("--stop-at-block"), QStringLiteral("2")});

    const TransferOutcome outcome = RunUpload(setup(), {at(56)});

    EXPECT_FALSE(outcome.failed);
    ASSERT_EQ(outcome.scales.size(), 1);
    EXPECT_FALSE(outcome.scales[0].completed);
    for (const QString& n : sink.notices())
        EXPECT_FALSE(n.contains(QStringLiteral("completed"))) << n.toStdString();
    const QStringList frames = sim.frames(QStringLiteral("WriteBlock"), 5);
    QStringList goodsBlocks;
    // Only frames marked "kind 1 " are goods blocks. The part after " block ", up to the first
    // space, is the block number, for example "2/3".
    for (const QString& f : frames)
        if (f.contains(QStringLiteral("kind 1 ")))
            goodsBlocks << f.section(QStringLiteral(" block "), 1).section(u' ', 0, 0);
    EXPECT_EQ(goodsBlocks, (QStringList{QStringLiteral("1/3"), QStringLiteral("2/3")}));
    for (const char* name : {"RVT.dat", "Salesmen.dat", "keyboard.dat"})
        EXPECT_EQ(sim.file(QString::fromLatin1(name)), made(name)) << name;
}

TEST_F(UploadTest, AnErrorDuringTheRunEndsItWithUploadingError) {
    Sim& sim = startSim(at(57), QStringLiteral("error"));
    addScaleRow(QStringLiteral("Till"), at(57), QString());
    // No keypad at all: the keypad file cannot be made for the scale. Every file is made
    // before any scale is served, so the run ends before it sends anything.
    exec(QStringLiteral("DELETE FROM KeyPads"));
    db.keypads().refresh();

    // The address is listed twice, yet no scale turn is recorded: file making fails before the
    // first turn.
    const TransferOutcome outcome = RunUpload(setup(), {at(57), at(57)});

    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.scales.isEmpty());
    ASSERT_FALSE(sink.notices().isEmpty());
    EXPECT_EQ(sink.notices().last(),
              QStringLiteral("pink: Uploading error / There is no keypad in the database"));
    EXPECT_EQ(sink.events.last(), QStringLiteral("pause 1000"));
    // There is no "Connecting..." notice, because the failure comes before any scale is contacted.
    EXPECT_FALSE(sink.notices().contains(QStringLiteral("blue: Connecting...")));
    EXPECT_TRUE(sim.frames(QStringLiteral("<- ")).isEmpty());
}

// A drop in the goods file or in the ticket file ends only the dropping scale's turn. The reason
// names the file being sent, and the goods count is added only when the goods arrived in part.
TEST_F(UploadTest, ALostConnectionEndsThatScalesTurnWithAnError) {
    addGoods(1, QStringLiteral("Apples"), QStringLiteral("1.20")); // one goods block
    addScaleRow(QStringLiteral("Next"), at(150), QString());
    Sim& next = startSim(at(150), QStringLiteral("next"));
    struct Case {
        int address;
        int dropAt; // frame 1 is OpenExchange, 2 the goods block, 3 the first ticket block
        const char* lostIn;
        const char* goodsLine; // under the reason when the goods came in part
    };
    // There is one goods block, so a drop at frame 2 loses it (0 of 1). A drop at frame 3 comes
    // after the goods are whole, so no goods line follows the reason.
    const Case cases[] = {
        {151, 2, "products.dat", " / The scales took 0 of 1 goods blocks (Dropping <127.0.0.151>)"},
        {152, 3, "RVT.dat", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        sink.events.clear();
        // Each case adds its own "Dropping" row at a new address, and the "Next" scale at .150 is
        // listed after it in every run.
        addScaleRow(QStringLiteral("Dropping"), at(c.address), QString());
        Sim& dropping = startSim(at(c.address), QString::number(c.address),
                                 {QStringLiteral("--fault"), QStringLiteral("drop"),
                                  QStringLiteral("--fault-at"), QString::number(c.dropAt)});

        const TransferOutcome outcome = RunUpload(setup(), {at(c.address), at(150)});

        // The dropped scale gets its error line; the next one is still served.
        EXPECT_FALSE(outcome.failed);
        EXPECT_FALSE(outcome.allCompleted());
        ASSERT_EQ(outcome.scales.size(), 2);
        EXPECT_FALSE(outcome.scales[0].completed);
        const QString reason = QStringLiteral("The connection to the scales was lost: ") +
                               QString::fromLatin1(c.lostIn);
        EXPECT_EQ(outcome.scales[0].error, reason);
        EXPECT_TRUE(outcome.scales[1].completed);
        const QStringList notices = sink.notices();
        const qsizetype error = notices.indexOf(QStringLiteral("pink: Uploading error / ") +
                                                reason + QString::fromLatin1(c.goodsLine));
        ASSERT_GE(error, 0) << notices.join(u'\n').toStdString();
        // The error line is directly followed by the next scale's "Connecting...", so the dropped
        // scale's turn ends without further notices.
        EXPECT_EQ(notices.value(error + 1), QStringLiteral("blue: Connecting..."));
        EXPECT_EQ(notices.last(),
                  QStringLiteral("green: Uploading completed (Next <127.0.0.150>)"));
        // Nothing went out after the drop.
        EXPECT_EQ(dropping.frames(QStringLiteral("<- "), c.dropAt).size(), c.dropAt);
    }
    // The last run served Next in full; its keypad file equals the first keypad's.
    EXPECT_EQ(next.file(QStringLiteral("keyboard.dat")), made("keyboard.dat"));
}

// A scale that took only part of the goods is named with how many goods blocks it took,
// where its completion would have been: alone after a Stop, under the error when a block
// went unanswered. A block unanswered in time ends the turn: nothing more is sent, so
// nothing the scale says late is taken for another block's answer.
TEST_F(UploadTest, AScaleThatTookPartOfTheGoodsIsNamedWithHowManyBlocks) {
    addGoodsBeyond(2100); // three goods blocks
    const QString fault = QStringLiteral("--fault");
    // Fault arguments aimed at goods block 2, shared by the silent case and the late case.
    const QStringList block2{QStringLiteral("--fault-block"), QStringLiteral("1:2")};
    // %1 takes the last number of the address, so the line names the scale of its own case.
    const QString unanswered2 =
        QStringLiteral("pink: Uploading error / The scales did not answer in time: products.dat, "
                       "2 / The scales took 1 of 3 goods blocks (Part <127.0.0.%1>)");
    struct Case {
        const char* name;
        int address;
        QStringList simArgs;
        QString line; // where the completion would have been
        qsizetype goodsStored;
        bool otherFilesSent;
    };
    // A Stop at block 2 refuses that block: 1 of 3 taken and 1024 bytes stored, and the other
    // files still go out. Silent or 700 ms late at block 2: the simulator stored block 2 (2048
    // bytes), but no answer counted, so 1 of 3 was taken and nothing more was sent. A silent scale
    // stores block 1 and answers nothing: 0 of 3.
    const Case cases[] = {
        {"Stop",
         153,
         {QStringLiteral("--stop-at-block"), QStringLiteral("2")},
         QStringLiteral("pink: The scales took 1 of 3 goods blocks (Part <127.0.0.153>)"),
         1024,
         true},
        {"SilentAtBlock2", 154, QStringList{fault, QStringLiteral("silent")} + block2,
         unanswered2.arg(154), 2048, false},
        {"LateAtBlock2", 155,
         QStringList{fault, QStringLiteral("late"), QStringLiteral("--late-ms"),
                     QStringLiteral("700")} +
             block2,
         unanswered2.arg(155), 2048, false},
        {"SilentScale",
         156,
         {fault, QStringLiteral("silent")},
         QStringLiteral("pink: Uploading error / The scales did not answer in time: products.dat, "
                        "1 / The scales took 0 of 3 goods blocks (Part <127.0.0.156>)"),
         1024,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        // Each case adds a "Part" row at its own address and runs only that scale, so the last
        // three events belong to it.
        addScaleRow(QStringLiteral("Part"), at(c.address), QString());
        Sim& sim = startSim(at(c.address), QString::fromLatin1(c.name), c.simArgs);

        const TransferOutcome outcome = RunUpload(setup(), {at(c.address)});

        EXPECT_FALSE(outcome.failed) << outcome.error.toStdString();
        ASSERT_EQ(outcome.scales.size(), 1);
        EXPECT_FALSE(outcome.scales[0].completed);
        const QStringList events = noticesAndPauses();
        ASSERT_GE(events.size(), 3);
        // The completion line's place: after the final pause of 1000 and before the closing pause
        // of 2000.
        EXPECT_EQ(events.mid(events.size() - 3), (QStringList{QStringLiteral("pause 1000"), c.line,
                                                              QStringLiteral("pause 2000")}));
        // What the scale stored: the goods blocks it was sent, and the other files only
        // when the turn went on.
        EXPECT_EQ(sim.file(QStringLiteral("products.dat")),
                  made("products.dat").left(c.goodsStored));
        // The ticket, salesmen and keypad files are stored only in the Stop case; after an
        // unanswered block the simulator holds none of them.
        for (const char* name : {"RVT.dat", "Salesmen.dat", "keyboard.dat"}) {
            EXPECT_EQ(sim.file(QString::fromLatin1(name)),
                      c.otherFilesSent ? made(name) : QByteArray())
                << name;
        }
    }
}

// Over a serial line the scale that says nothing gets each frame four times, unchanged;
// a block that none of them brings an answer to ends the scale's turn.
class SerialUploadTest : public UploadTest {
protected:
    // Runs after the base fixture's setup; without a pseudo-terminal pair the test is skipped or
    // failed. Port 1 is mapped in terminal.ini to the pair's first end, which the tests address as
    // COM1, and the other end is left to the test or a simulator.
    void SetUp() override {
        UploadTest::SetUp();
        if (!pair.isValid())
            return skipOrFail("socat could not make a pseudo-terminal pair");
        useSerialPorts(iniDir.filePath(QStringLiteral("terminal.ini")), {{1, pair.first()}});
    }
    // iniDir holds the terminal.ini that useSerialPorts writes. pair is built with the fixture,
    // before SetUp checks it.
    QTemporaryDir iniDir;
    PtyPair pair;
};

// The test holds the far end of the pair itself and never answers, so every sending of the single
// block times out.
TEST_F(SerialUploadTest, AnUnansweredBlockIsSentFourTimesByteForByte) {
    QSerialPort scale(pair.second());
    ASSERT_TRUE(scale.open(QIODevice::ReadWrite));
    // A short wait for the first byte keeps the four timeouts quick.
    setup().timings.firstByteMs = 50; // nothing ever answers here
    writeFile(exported("file.dat"), QByteArrayLiteral("ABC"));
    // The frames as the protocol lays them out: preamble, length 11, WriteBlock, kind,
    // total 1, block 1, count 3, the data, and the CRC of command and payload.
    struct Case {
        FileKind kind;
        QByteArray frame;
    };
    // The length 11 counts command 1 + kind 1 + total 2 + block 2 + count 2 + data 3 bytes.
    // Two-byte fields are little-endian, so 0100 is 1 and 0300 is 3. The two cases differ only in
    // the kind byte, and so in the CRC.
    const Case cases[] = {
        {FileKind::Goods, QByteArray::fromHex("f855ce0b00 82 01 0100 0100 0300 414243 c06f")},
        {FileKind::Operators, QByteArray::fromHex("f855ce0b00 82 0b 0100 0100 0300 414243 bcfe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        auto link = connect(QStringLiteral("COM1"));
        // SendFileBlocks fills taken with how many blocks the scale took out of how many, and it
        // is read here after the throw.
        BlocksTaken taken;
        try {
            SendFileBlocks(*link, exported("file.dat"), c.kind, sink, &taken);
            // Reached only if SendFileBlocks returns instead of throwing.
            ADD_FAILURE() << "an unanswered block did not end the turn";
        } catch (const ScaleTurnError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("The scales did not answer in time: file.dat, 1"));
        }
        EXPECT_EQ(taken.taken, 0);
        EXPECT_EQ(taken.total, 1);
        link->close();

        // Every byte has gone out once the link is closed.
        QByteArray arrived;
        // Reads until 100 ms pass with nothing new, then reads once more for whatever arrived
        // last.
        while (scale.waitForReadyRead(100))
            arrived += scale.readAll();
        arrived += scale.readAll();
        // Compared as spaced hex strings, so a mismatch shows the differing byte.
        EXPECT_EQ(arrived.toHex(' ').toStdString(), c.frame.repeated(4).toHex(' ').toStdString());
    }
}

// A late answer to a block's first sending is that block's answer, and the retries go on
// working; a block that none of the four sendings brings an answer to in time ends the turn.
TEST_F(SerialUploadTest, ALateAnswerCountsOnlyForItsOwnBlock) {
    // A single goods item makes a single goods block, the one the late answer is aimed at.
    addGoods(7, QStringLiteral("Cheese"), QStringLiteral("8.40"));
    struct Case {
        const char* name;
        int port;
        const char* lateMs; // the answer to goods block 1, first sending
        QString line;       // where the completion would have been
    };
    // At 600 ms late, the answer arrives while the block is being resent and is taken as that
    // block's answer, so the run completes. At 3000 ms late, all four sendings go unanswered in
    // time, so 0 of 1 goods blocks are taken and the turn ends.
    const Case cases[] = {
        {"WithinTheResending", 2, "600",
         QStringLiteral("green: Uploading completed (Counter <COM2>)")},
        {"AfterTheFourthSending", 3, "3000",
         QStringLiteral("pink: Uploading error / The scales did not answer in time: products.dat, "
                        "1 / The scales took 0 of 1 goods blocks (Counter <COM3>)")},
    };
    // Each case needs its own pair, kept alive to the end of the test; unique_ptr keeps each
    // PtyPair at one address while the vector grows.
    std::vector<std::unique_ptr<PtyPair>> pairs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        const auto& port = pairs.emplace_back(std::make_unique<PtyPair>());
        ASSERT_TRUE(port->isValid());
        const QString address = QStringLiteral("COM%1").arg(c.port);
        // terminal.ini is rewritten to map this case's port number to the new pair; the simulator
        // is given the pair's other end.
        useSerialPorts(iniDir.filePath(QStringLiteral("terminal.ini")), {{c.port, port->first()}});
        addScaleRow(QStringLiteral("Counter"), address, QString());
        Sim& sim = startSim(address, QString::fromLatin1(c.name),
                            {QStringLiteral("--no-network"), QStringLiteral("--serial"),
                             port->second(), QStringLiteral("--fault"), QStringLiteral("late"),
                             QStringLiteral("--late-ms"), QString::fromLatin1(c.lateMs),
                             QStringLiteral("--fault-block"), QStringLiteral("1:1")});

        const TransferOutcome outcome = RunUpload(setup(), {address});

        const bool whole = c.line.startsWith(QStringLiteral("green"));
        EXPECT_EQ(outcome.allCompleted(), whole) << outcome.error.toStdString();
        EXPECT_EQ(sink.notices().last(), c.line);
        // The simulator stored the goods block in both cases; only whether the turn went on
        // differs.
        EXPECT_EQ(sim.file(QStringLiteral("products.dat")), made("products.dat"));
        for (const char* name : {"RVT.dat", "Salesmen.dat", "keyboard.dat"})
            EXPECT_EQ(sim.file(QString::fromLatin1(name)), whole ? made(name) : QByteArray())
                << name;
        // Goods block 1 went out again while its answer was late.
        const qsizetype sendings =
            sim.frames(QStringLiteral("WriteBlock kind 1 "), whole ? 2 : 4).size();
        // A completed run may have resent the block more than once before the late answer was
        // taken, so only a lower bound is checked.
        if (whole) {
            EXPECT_GE(sendings, 2);
        } else {
            EXPECT_EQ(sendings, 4);
        }
    }
}

// A plain upload over the serial pair from SetUp: every file the simulator stores must match what
// the database makes.
TEST_F(SerialUploadTest, UploadToTheSimulatorOnAPort) {
    addGoods(7, QStringLiteral("Cheese"), QStringLiteral("8.40"));
    addScaleRow(QStringLiteral("Counter"), QStringLiteral("COM1"), QString());
    Sim& sim =
        startSim(QStringLiteral("COM1"), QStringLiteral("serial"),
                 {QStringLiteral("--no-network"), QStringLiteral("--serial"), pair.second()});

    const TransferOutcome outcome = RunUpload(setup(), {QStringLiteral("COM1")});

    EXPECT_TRUE(outcome.allCompleted()) << outcome.error.toStdString();
    EXPECT_TRUE(
        sink.notices().contains(QStringLiteral("green: Uploading completed (Counter <COM1>)")));
    for (const char* name : {"products.dat", "RVT.dat", "Salesmen.dat", "keyboard.dat"})
        EXPECT_EQ(sim.file(QString::fromLatin1(name)), made(name)) << name;
}

} // namespace
