// The simulator playing several scales from one process, and a scale slow to write blocks.
#include "comm/upload.h"

#include "transfertest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

using namespace dm;
using namespace dm::test;

namespace {

// Scales of this file live on 127.0.2.1 to 127.0.2.9.
QString at(int n) {
    // The scale number n gives the last octet of the address.
    return QStringLiteral("127.0.2.%1").arg(n);
}

// Builds size bytes from the index and seed; the i / 251 term shifts the values once every 251
// bytes, so the data does not repeat with the 256-byte period that i * 7 alone has, and each seed
// starts the sequence elsewhere.
QByteArray pattern(qsizetype size, int seed) {
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed * 31 + i / 251) & 0xFF);
    return data;
}

// The link timings used throughout this file: 2000 ms for the first byte of an answer and 50 ms
// between bytes; one test lowers firstByteMs further.
LinkTimings shortTimings() {
    LinkTimings t;
    t.firstByteMs = 2000;
    t.gapMs = 50;
    return t;
}

// The lines of the simulator's frame log that contain what, waiting until at least
// atLeast of them have come through the pipe (or three seconds have passed).
QStringList logLines(SimProcess& sim, QString& log, const QString& what, int atLeast) {
    // Recomputed on each loop because log grows; lines are whole lines of the accumulated output.
    const auto matching = [&] {
        QStringList out;
        for (const QString& line : log.split(u'\n'))
            if (line.contains(what))
                out << line;
        return out;
    };
    // Three seconds for the pipe to deliver the lines.
    QDeadlineTimer deadline(3000);
    // The body runs at least once, so output already waiting is read even when the deadline is
    // reached; processEvents lets the process's pipe be read into sim.
    do {
        QCoreApplication::processEvents();
        QThread::msleep(20);
        // Output is appended to the caller's log, so a later call with the same log still sees
        // lines an earlier call already read.
        log += sim.output();
    } while (matching().size() < atLeast && !deadline.hasExpired());
    // Returns the matches even after a timeout, so the caller's size check shows how many came.
    return matching();
}

TEST(SimFleet, EachAddressTakesItsOwnUploadIntoItsOwnFolder) {
    QTemporaryDir root, files;
    SimProcess sim;
    // One process serves three loopback addresses, each with its own subfolder of root named by
    // the address.
    ASSERT_TRUE(sim.start({QStringLiteral("--folder"), root.path(), QStringLiteral("--log"),
                           QStringLiteral("--demo-totals"), QStringLiteral("3"),
                           QStringLiteral("--address"), at(1), QStringLiteral("--address"), at(2),
                           QStringLiteral("--address"), at(3)}));
    // The ready line lists every address with TCP port 5001 and UDP, in the order the addresses
    // were given.
    EXPECT_EQ(sim.readyLine(), QStringLiteral("scale-sim ready: tcp 127.0.2.1:5001 udp, "
                                              "tcp 127.0.2.2:5001 udp, tcp 127.0.2.3:5001 udp"));
    const auto scaleFile = [&](int n, const char* name) {
        return QDir(root.filePath(at(n))).filePath(QString::fromLatin1(name));
    };
    // Each scale its own made-up sales: the seed follows the address.
    QSet<QByteArray> totals;
    for (int n = 1; n <= 3; ++n)
        totals.insert(readFile(scaleFile(n, "Totals.dat")));
    EXPECT_EQ(totals.size(), 3);
    EXPECT_FALSE(totals.contains(QByteArray()));

    // Three connections open side by side, each sent a goods file of its own.
    RecordingSink sink;
    // All three links are opened before any file is sent, so three connections are open at the
    // same time.
    std::vector<std::unique_ptr<ScaleLink>> links;
    for (int n = 1; n <= 3; ++n) {
        links.push_back(makeScaleLink(at(n), shortTimings()));
        ASSERT_TRUE(links.back()->open()) << links.back()->errorString().toStdString();
    }
    QList<QByteArray> sent;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Scale n gets 1000 + n * 300 bytes with seed n: 1300, 1600 and 1900 bytes, each
        // different.
        sent << pattern(1000 + n * 300, n);
        const QString path = files.filePath(QStringLiteral("goods%1.dat").arg(n));
        writeFile(path, sent.back());
        // links[n - 1] is the link to scale n.
        EXPECT_EQ(SendFileBlocks(*links[size_t(n - 1)], path, FileKind::Goods, sink),
                  UploadResult::Completed);
    }
    QString log;
    // Waits for six goods WriteBlock lines, the test expecting two from each scale.
    const QStringList blocks = logLines(sim, log, QStringLiteral("<- WriteBlock kind 1 "), 6);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(readFile(scaleFile(n, "products.dat")), sent[n - 1]);
        // Every log line names the scale it is about.
        EXPECT_EQ(
            blocks.filter(QRegularExpression(QStringLiteral("^%1 \\[tcp ").arg(at(n)))).size(), 2)
            << log.toStdString();
    }
    // Nothing is written into root itself, only into the address folders.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("products.dat"))));
}

// A scale that takes 400 ms to write a block: a read that waits 100 ms for the answer
// gets nothing, a later one gets it; a ReadBlock is answered at once.
TEST(SimFleet, BlockDelayHoldsBackTheWriteBlockAnswersOnly) {
    QTemporaryDir root;
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--address"), at(4), QStringLiteral("--folder"),
                           root.path(), QStringLiteral("--log"), QStringLiteral("--block-delay-ms"),
                           QStringLiteral("400")}));
    LinkTimings t = shortTimings();
    // Lower than the 400 ms delay, so the first plain read times out with nothing.
    t.firstByteMs = 100;
    auto link = makeScaleLink(at(4), t);
    ASSERT_TRUE(link->open()) << link->errorString().toStdString();

    // A single goods block, number 1 of 1, holding five bytes.
    ASSERT_TRUE(link->sendFrame(ScaleCommand::WriteBlock,
                                blockPayload(quint8(FileKind::Goods), 1, 1, "plums")));
    EXPECT_TRUE(link->read().isEmpty());
    // Waits up to 5 seconds, longer than the delay, so the held answer arrives.
    const QByteArray ack = link->readAnswer(5000);
    EXPECT_FALSE(ack.isEmpty());
    // replyAnswers checks the answer belongs to the frame last sent.
    EXPECT_TRUE(replyAnswers(link->lastFrame(), ack)) << ack.toHex().toStdString();

    // Reading block 1 back returns the bytes the delayed write stored.
    ASSERT_TRUE(
        link->sendFrame(ScaleCommand::ReadBlock, readRequestPayload(quint8(FileKind::Goods), 1)));
    const QByteArray reply = link->readAnswer(5000);
    const auto block = parseBlockReply(reply);
    ASSERT_TRUE(block) << reply.toHex().toStdString();
    EXPECT_EQ(block->data.toByteArray(), QByteArray("plums"));

    QString log;
    // Both calls share log: the second finds the ReadBlock line in what the first already read.
    const QStringList writes = logLines(sim, log, QStringLiteral("<- WriteBlock"), 1);
    const QStringList reads = logLines(sim, log, QStringLiteral("<- ReadBlock"), 1);
    ASSERT_EQ(writes.size(), 1) << log.toStdString();
    ASSERT_EQ(reads.size(), 1) << log.toStdString();
    // The delayed answer is logged with the delay; the read's answer carries none.
    EXPECT_TRUE(writes[0].endsWith(QStringLiteral(" after 400 ms"))) << writes[0].toStdString();
    EXPECT_FALSE(reads[0].contains(QStringLiteral(" after "))) << reads[0].toStdString();
}

// With several addresses the serial device is served by the first address's scale.
TEST(SimFleet, SerialDeviceIsTheFirstAddresssScale) {
    PtyPair pair;
    // Needs socat for a pseudo-terminal pair; without it the test is skipped or failed as
    // skipOrFail decides.
    if (!pair.isValid())
        return skipOrFail("socat could not make a pseudo-terminal pair");
    QTemporaryDir root, files;
    SimProcess sim;
    ASSERT_TRUE(
        sim.start({QStringLiteral("--folder"), root.path(), QStringLiteral("--address"), at(5),
                   QStringLiteral("--address"), at(6), QStringLiteral("--serial"), pair.second()}));
    // The serial device is listed last in the ready line, after the second address.
    EXPECT_TRUE(
        sim.readyLine().endsWith(QStringLiteral("tcp 127.0.2.6:5001 udp, serial ") + pair.second()))
        << sim.readyLine().toStdString();
    // COM1 of terminal.ini is pointed at the other end of the pair, so a COM1 link reaches the
    // simulator's serial device.
    useSerialPorts(files.filePath(QStringLiteral("terminal.ini")), {{1, pair.first()}});
    auto link = makeScaleLink(QStringLiteral("COM1"), shortTimings());
    ASSERT_TRUE(link->open()) << link->errorString().toStdString();
    const QString path = files.filePath(QStringLiteral("keyboard.dat"));
    writeFile(path, pattern(300, 9));
    RecordingSink sink;
    EXPECT_EQ(SendFileBlocks(*link, path, FileKind::Keypad, sink), UploadResult::Completed);
    // The keypad file lands in the first address's folder and not the second's.
    EXPECT_EQ(readFile(QDir(root.filePath(at(5))).filePath(QStringLiteral("keyboard.dat"))),
              pattern(300, 9));
    EXPECT_FALSE(
        QFileInfo::exists(QDir(root.filePath(at(6))).filePath(QStringLiteral("keyboard.dat"))));
}

// Address lists that cannot be served are usage errors, before anything listens.
TEST(SimFleet, AddressListsThatCannotBeServedAreRefused) {
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{QStringLiteral("--address"), at(7), QStringLiteral("--address"), at(7)}, "given twice"},
        {{QStringLiteral("--address"), QStringLiteral("0.0.0.0"), QStringLiteral("--address"),
          at(7)},
         "cannot be given with other addresses"},
        {{QStringLiteral("--no-network"), QStringLiteral("--serial"), QStringLiteral("/dev/null"),
          QStringLiteral("--address"), at(7), QStringLiteral("--address"), at(8)},
         "--no-network serves no address"},
        {{QStringLiteral("--address"), at(7), QStringLiteral("--block-delay-ms"),
          QStringLiteral("600001")},
         "--block-delay-ms needs a number from 0 to 600000"},
    };
    // Each case starts the simulator with its own folder and expects it to exit by itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QTemporaryDir root;
        QProcess p;
        p.start(scaleSimPath(), QStringList{QStringLiteral("--folder"), root.path()} + c.args);
        // A simulator still running after 5 seconds is killed and counted as a failure; continue
        // skips the checks on its exit.
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(3000);
            ADD_FAILURE() << "scale-sim kept running";
            continue;
        }
        // Exit code 2 and an empty standard output for every refused list.
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String(c.says))) << err.toStdString();
    }
}

} // namespace
