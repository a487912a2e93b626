/*
 * Tests that download a scale's goods, ticket lines, operators, keypad and totals into the
 * database. DownloadTest, built on TransferTest, fills a simulated scale's folder with files made
 * by the scalefiles encoders. It then runs RunDownload or RunTotals and checks the database rows,
 * the page datasets, the sink's notices and pauses, the transfer journal and the frames the
 * simulator received. ScriptedScale answers replies the simulator cannot make: it serves one TCP
 * connection on its own thread, records each ReadBlock request, and returns whatever bytes the
 * test gives. A final test checks how panel lines name a scale with and without a name.
 */
#include "comm/download.h"
#include "db/backups.h"
#include "db/dbtexts.h"
#include "db/transferjournal.h"
#include "scalefiles/goodsfile.h"
#include "scalefiles/keypadfile.h"
#include "scalefiles/operatorsfile.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/ticketfile.h"
#include "scalefiles/totalsfile.h"

#include "transfertest.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using namespace dm;
using namespace dm::test;

namespace {

// Scales of this file live on 127.0.0.60 to 127.0.0.69 and 127.0.0.160 to 127.0.0.169.
QString at(int n) {
    // The cases below use .60 to .69 and .160 to .169, each on its own address, so a simulator or
    // scripted scale from one case never answers another.
    return QStringLiteral("127.0.0.%1").arg(n);
}

// A scale on a real socket that answers each ReadBlock with the bytes a test gives, for
// replies the simulator does not make. It serves one connection in a thread of its own.
class ScriptedScale {
public:
    using Answer = std::function<QByteArray(quint8 kind, quint16 block)>;
    // The constructor blocks until the server thread reports whether listen succeeded. That makes
    // isListening() valid right after construction, and a test can assert on it before it starts a
    // download.
    ScriptedScale(const QString& address, Answer answer) : m_answer(std::move(answer)) {
        std::promise<bool> listening;
        auto ready = listening.get_future();
        m_thread =
            std::thread([this, address, p = std::move(listening)]() mutable { serve(address, p); });
        m_ok = ready.get();
    }
    // Sets the stop flag, then joins the thread. Every wait in serve lasts at most 50 ms before it
    // checks the flag again, so the join returns soon even if no client ever connected.
    ~ScriptedScale() {
        m_stop = true;
        m_thread.join();
    }
    bool isListening() const { return m_ok; }
    // "kind/block" of every request, in order.
    QStringList requested() const {
        // m_requested is appended on the server thread while the test reads it, so both sides take
        // this mutex.
        std::lock_guard lock(m_mutex);
        return m_requested;
    }

private:
    // The listen result is published first, so the constructor never waits forever. The method
    // then accepts a single connection and reads into a buffer. Each complete frame is removed
    // from the buffer and answered. Frames other than ReadBlock get an empty frame with the same
    // command back. ReadBlock requests are logged as "kind/number" and answered with m_answer's
    // bytes.
    void serve(const QString& address, std::promise<bool>& listening) {
        QTcpServer server;
        const bool ok = server.listen(QHostAddress(address), 5001);
        // This is set before the early return on failure, so the constructor's get() never blocks.
        listening.set_value(ok);
        if (!ok)
            return;
        while (!m_stop && !server.waitForNewConnection(50)) {
        }
        // This is null when stop came before any client connected. The loop below checks s before
        // using it.
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        QByteArray in;
        while (!m_stop && s && s->state() == QAbstractSocket::ConnectedState) {
            if (s->waitForReadyRead(50))
                in += s->readAll();
            // Consumes as many whole frames as the buffer holds. The loop stops when no size can
            // be read from the bytes yet, or when the announced frame has not fully arrived.
            for (auto size = announcedFrameSize(in); size && in.size() >= *size;
                 size = announcedFrameSize(in)) {
                const auto frame = decodeFrame(QByteArrayView(in).first(*size));
                // The frame's bytes are removed even when it fails to decode, so a bad frame is
                // skipped instead of being parsed again.
                in.remove(0, *size);
                if (!frame)
                    continue;
                QByteArray reply = EncodeFrame(frame->command);
                if (frame->command == quint8(ScaleCommand::ReadBlock)) {
                    const auto r = parseReadRequest(frame->payload);
                    std::lock_guard lock(m_mutex);
                    m_requested << QStringLiteral("%1/%2").arg(r->kind).arg(r->number);
                    reply = m_answer(r->kind, r->number);
                }
                s->write(reply);
                // Waits until the reply is sent before looking for the next request, so replies
                // leave in request order.
                s->waitForBytesWritten(1000);
            }
        }
    }

    Answer m_answer;
    std::thread m_thread;
    // The destructor writes this on the test thread while serve reads it, so it is atomic.
    std::atomic<bool> m_stop{false};
    bool m_ok = false;
    mutable std::mutex m_mutex;
    QStringList m_requested;
};

// A ReadBlock reply as the scale sends it: file kind, total block count, this block's number and
// its data.
QByteArray blockReply(quint8 kind, quint16 total, quint16 number, QByteArrayView data) {
    return EncodeFrame(ScaleCommand::ReadBlock, blockPayload(kind, total, number, data));
}

// A frame holding only the FileAbsent reply code.
QByteArray absent() {
    return EncodeFrame(quint8(ReplyCode::FileAbsent));
}

class DownloadTest : public TransferTest {
protected:
    // The four files of a scale, made from goods, ticket lines and a keypad of its own.
    void stockScale(const Sim& sim, bool goods, bool keypad) {
        // All texts are encoded with the active code page, so the import decodes them back to the
        // exact strings scaleDataRows() expects.
        const ScaleCodePage& page = activeScaleCodePage();
        if (goods) {
            QByteArray file;
            // Makes goodsCount weight records: PLU 500+i, price 100*i, and the name zero-padded to
            // eight digits. For example, i=3 gives PLU 503, price 300 (expected as 3.00 after
            // import), and the name "Scale goods 00000003".
            for (int i = 1; i <= goodsCount; ++i)
                AppendGoodsRecord(file,
                                  {500 + i, false, 100 * i,
                                   QStringLiteral("Scale goods %1").arg(i, 8, 10, QLatin1Char('0')),
                                   QString(), true},
                                  page);
            writeFile(QDir(sim.folder).filePath(QStringLiteral("Products.dat")), file);
        }
        QStringList lines;
        for (int i = 1; i <= 8; ++i)
            lines << QStringLiteral("Line %1 from the scale").arg(i);
        writeFile(QDir(sim.folder).filePath(QStringLiteral("RVT.dat")),
                  EncodeTicketFile(lines, page));
        std::vector<OperatorFileItem> operators;
        // Operators 0 to 8, each with a password made of its id twice. For example, id 4 gets
        // "44".
        for (uint32_t id = 0; id <= 8; ++id)
            operators.push_back(
                {id, QStringLiteral("%1%1").arg(id), QStringLiteral("Scale operator %1").arg(id)});
        writeFile(QDir(sim.folder).filePath(QStringLiteral("Salesmen.dat")),
                  EncodeOperatorsFile(operators, page));
        if (keypad) {
            // Only two keys hold a PLU: index 0 holds 501 and index 32 holds 502. After import
            // these become Keys rows 101 and 133.
            std::array<int32_t, kKeypadKeyCount> plus{};
            plus[0] = 501;
            plus[32] = 502;
            writeFile(QDir(sim.folder).filePath(QStringLiteral("keyboard.dat")),
                      EncodeKeypadFile(plus));
        }
    }
    // The goods, ticket lines, operators and keys, one text per row, without the goods'
    // row IDs (an import numbers them anew).
    QStringList dataRows() {
        // Products are selected without their row IDs because the import numbers them anew. The
        // other tables are compared whole.
        return test::rowsAsText(db.connection(),
                                {"SELECT PLU, Type, Price, RVTName FROM Products ORDER BY PLU",
                                 "SELECT * FROM TicketLines ORDER BY ID",
                                 "SELECT * FROM Salesmen ORDER BY ID",
                                 "SELECT * FROM Keys ORDER BY ID"});
    }
    // What dataRows() holds once stockScale's files are imported (into keypad 1).
    QStringList scaleDataRows() const {
        QStringList out;
        // These goods lines mirror stockScale: PLU, weight, price 100*i read as i.00, and the
        // padded name.
        for (int i = 1; i <= goodsCount; ++i)
            out << QStringLiteral("%1|weight|%2.00|Scale goods %3")
                       .arg(500 + i)
                       .arg(i)
                       .arg(i, 8, 10, QLatin1Char('0'));
        for (int i = 1; i <= 8; ++i)
            out << QStringLiteral("%1||Line %1 from the scale").arg(i);
        for (int id = 0; id <= 8; ++id)
            out << QStringLiteral("%1|Scale operator %1|%1%1").arg(id);
        // Keypad 1 occupies Keys rows 101 to 133. Key 1 becomes 501, key 33 becomes 502, and all
        // the others become 0.
        for (int key = 1; key <= 33; ++key)
            out << QStringLiteral("%1|%2").arg(100 + key).arg(key == 1 ? 501 : key == 33 ? 502 : 0);
        return out;
    }
    // Data of the program's own, different from every scale's.
    void ownData() {
        exec(QStringLiteral("DELETE FROM Products"));
        // The datasets are refreshed after the raw SQL so the lists the pages show match the
        // tables before and after a download.
        db.products().refresh();
        addGoods(9, QStringLiteral("Ours"), QStringLiteral("2.00"));
        exec(QStringLiteral("UPDATE TicketLines SET Data = 'Our line ' || ID"));
        exec(QStringLiteral("UPDATE Salesmen SET Name = 'Our operator ' || ID"));
        exec(QStringLiteral("UPDATE Keys SET PLU = 0"));
        db.ticket().refresh();
        db.salesmen().refresh();
        db.keys().refresh();
    }
    // Reads through the ticket dataset, not the table, so it checks what the page shows.
    QString ticketLine(int id) {
        return db.ticket().lookup(QStringLiteral("ID"), id, QStringLiteral("Data")).toString();
    }
    // Three goods by default. Tests that need a goods file of three blocks set this to 40.
    int goodsCount = 3;
};

TEST_F(DownloadTest, ThreeBlocksOfGoodsAreAskedForAndImported) {
    goodsCount = 40; // about 2.8 KB: three blocks
    // This good exists only to be replaced when the download brings the scale's goods.
    addGoods(1, QStringLiteral("Kept until the download"), QStringLiteral("1.00"));
    addScaleRow(QStringLiteral("Kitchen"), at(60), QStringLiteral("Keypad 1"));
    Sim& sim = startSim(at(60), QStringLiteral("kitchen"));
    stockScale(sim, true, true);

    const TransferOutcome outcome = RunDownload(setup(), at(60));

    EXPECT_TRUE(outcome.allCompleted()) << outcome.error.toStdString();
    QStringList goodsRequests;
    // Takes the three goods ReadBlock frames the simulator logged and keeps the block number after
    // " block ". Blocks 1, 2 and 3 must be asked for in order.
    for (const QString& f : sim.frames(QStringLiteral("ReadBlock kind 1 "), 3))
        goodsRequests << f.section(QStringLiteral(" block "), 1);
    EXPECT_EQ(goodsRequests,
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    const QByteArray served = sim.file(QStringLiteral("Products.dat"));
    // These bounds keep the served file at the size the test relies on for three blocks, which
    // matches the journal's count below.
    ASSERT_GT(served.size(), 2048);
    ASSERT_LE(served.size(), 3072);
    // The downloaded goods file is also left in the export folder, byte for byte.
    EXPECT_EQ(readFile(QDir(exportDir()).filePath(QStringLiteral("products.dat"))), served);
    // The turn is in the transfer journal with the files it brought.
    const QList<JournalTurn> turns = TransferJournal(db).turns();
    ASSERT_EQ(turns.size(), 1);
    EXPECT_EQ(turns[0].operation, TurnOperation::Download);
    EXPECT_EQ(turns[0].result, TurnResult::Completed);
    EXPECT_EQ(turns[0].name, QStringLiteral("Kitchen"));
    // The journal records all four files, with the goods file first, and all 3 of its 3 blocks
    // came.
    ASSERT_EQ(turns[0].files.size(), 4);
    EXPECT_EQ(turns[0].files[0].name, QStringLiteral("products.dat"));
    EXPECT_EQ(turns[0].files[0].blocks, 3);
    EXPECT_EQ(turns[0].files[0].totalBlocks, 3);

    // The goods are the scale's now, and so are the ticket lines, operators and keypad 1,
    // in the database and in the lists the pages show.
    EXPECT_EQ(dataRows(), scaleDataRows());
    ASSERT_EQ(db.products().recordCount(), goodsCount);
    EXPECT_EQ(db.products().value(0, ProductsDataSet::PLU).toInt(), 501);
    EXPECT_EQ(ticketLine(8), QStringLiteral("Line 8 from the scale"));
    EXPECT_EQ(db.keys().lookup(QStringLiteral("ID"), 133, QStringLiteral("PLU")).toInt(), 502);

    // The goods as they were are kept in a copy that the panel names.
    const QStringList copies = ListBackups(db.path());
    ASSERT_EQ(copies.size(), 1);
    // The backup notice comes between "Downloading data" and the completion line, and it names the
    // only backup the download made.
    EXPECT_EQ(sink.notices(),
              (QStringList{QStringLiteral("blue: Connecting..."),
                           QStringLiteral("blue: Downloading data (Kitchen, IP:127.0.0.60)"),
                           QStringLiteral("blue: ") + dbtext::backupKept(copies[0]),
                           QStringLiteral("green: Downloading completed (Kitchen(127.0.0.60)")}));
    // sink.events also holds pause entries. Only these are collected, and exactly three 1000 ms
    // pauses are expected.
    QStringList pauses;
    for (const QString& e : sink.events)
        if (e.startsWith(QStringLiteral("pause")))
            pauses << e;
    EXPECT_EQ(pauses, QStringList(3, QStringLiteral("pause 1000")));
}

TEST_F(DownloadTest, AFileTheScaleLacks) {
    struct Case {
        int address;
        bool goods, keypad;
        QStringList notices;
    };
    const QString connecting = QStringLiteral("blue: Connecting...");
    // Case 61 has no goods file: a pink notice reports it, and the download still completes. Case
    // 62 has no keypad file, so no completion line follows.
    const Case cases[] = {
        {61,
         false,
         true,
         {connecting, QStringLiteral("blue: Downloading data (Till, IP:127.0.0.61)"),
          QStringLiteral("pink: Base file is absent"),
          QStringLiteral("green: Downloading completed (Till(127.0.0.61)")}},
        // Without the keypad file there is no completion, though three files came.
        {62,
         true,
         false,
         {connecting, QStringLiteral("blue: Downloading data (Till, IP:127.0.0.62)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Every case starts from the single own good, so a goods import is visible as a change.
        exec(QStringLiteral("DELETE FROM Products"));
        db.products().refresh();
        addGoods(9, QStringLiteral("Ours"), QStringLiteral("2.00"));
        addScaleRow(QStringLiteral("Till"), at(c.address), QString());
        Sim& sim = startSim(at(c.address), QString::number(c.address));
        stockScale(sim, c.goods, c.keypad);
        const QStringList goodsBefore = rows(QStringLiteral("Products"));
        // Clears the previous case's events so the notices and pauses checked belong to this case
        // only.
        sink.events.clear();

        const TransferOutcome outcome = RunDownload(setup(), at(c.address));

        // A missing file does not make the run fail in either case.
        EXPECT_FALSE(outcome.failed);
        QStringList notices = c.notices;
        if (c.goods)
            notices.insert(2, QStringLiteral("blue: ") +
                                  dbtext::backupKept(ListBackups(db.path()).value(0)));
        EXPECT_EQ(sink.notices(), notices);
        if (!c.goods) {
            EXPECT_EQ(rows(QStringLiteral("Products")), goodsBefore);
            const qsizetype absent =
                sink.events.indexOf(QStringLiteral("pink: Base file is absent"));
            // The event right after the absent-file notice is a 2000 ms pause.
            EXPECT_EQ(sink.events.value(absent + 1), QStringLiteral("pause 2000"));
        } else {
            EXPECT_EQ(db.products().recordCount(), goodsCount);
        }
        EXPECT_EQ(ticketLine(1), QStringLiteral("Line 1 from the scale"));
        // The run went on to the next kinds: all four were asked for.
        EXPECT_EQ(sim.frames(QStringLiteral("ReadBlock"), 4).size(), 4);
    }
}

TEST_F(DownloadTest, AGoodsFileThatCannotBeReadLeavesTheGoods) {
    addGoods(1, QStringLiteral("Apples"), QStringLiteral("1.20"));
    addGoods(2, QStringLiteral("Pears"), QStringLiteral("1.40"));
    Sim& sim = startSim(at(63), QStringLiteral("broken"));
    stockScale(sim, true, true);
    const QString path = QDir(sim.folder).filePath(QStringLiteral("Products.dat"));
    writeFile(path, readFile(path).chopped(3)); // ends inside its last record
    // Taken after the file is cut, so the comparison shows the unreadable file changed nothing in
    // the table.
    const QStringList before = rows(QStringLiteral("Products"));

    const TransferOutcome outcome = RunDownload(setup(), at(63));

    // The run is marked failed, and the last notice begins with the download error prefix.
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(rows(QStringLiteral("Products")), before);
    EXPECT_EQ(db.products().recordCount(), 2);
    ASSERT_FALSE(sink.notices().isEmpty());
    EXPECT_TRUE(sink.notices().last().startsWith(QStringLiteral("pink: Downloading error / ")))
        << sink.notices().last().toStdString();
}

TEST_F(DownloadTest, RepliesOfTheScaleEndTheFileOrTheRun) {
    std::array<int32_t, kKeypadKeyCount> plus{};
    plus[4] = 77;
    const QByteArray keypad = EncodeKeypadFile(plus);
    // The keypad kind as a number. Each case compares requests against it as "kind/block" strings.
    const quint8 keys = quint8(FileKind::Keypad);
    // Block 1 of each kind in the order the download asks for them, with the keypad last.
    const QStringList firstOfEach{QStringLiteral("1/1"), QStringLiteral("10/1"),
                                  QStringLiteral("11/1"), QStringLiteral("6/1")};
    struct Case {
        int address;
        ScriptedScale::Answer answer;
        QStringList requested;
        bool runFailed;    // an error ended the run
        QString turnError; // the reason under "Downloading error" when only the turn ended
        bool completed;
    };
    const Case cases[] = {
        // A first reply with total 1 ends the file after one block, whatever its count.
        {64,
         [&](quint8 kind, quint16 n) {
             // Case 64: the keypad's first reply says total 1, so no block 2 is asked for, even
             // though only 200 bytes came. Every other kind is absent.
             return kind == keys ? blockReply(kind, 1, n, keypad.left(200)) : absent();
         },
         firstOfEach,
         true, // 200 bytes are no keypad file
         QString(), false},
        // Fewer than six bytes after block 1 of 3: the file came in part and is refused.
        {65,
         [&](quint8 kind, quint16 n) {
             if (kind != keys)
                 return absent();
             // Case 65: block 1 says total 3, and the request for block 2 gets a two-byte answer.
             // The turn ends with the file reported as 1 of 3, and the run itself does not fail.
             return n == 1 ? blockReply(kind, 3, n, keypad) : QByteArray("\xF8\x55", 2);
         },
         firstOfEach + QStringList{QStringLiteral("6/2")}, false,
         QStringLiteral("The scales sent only part of the file: keyboard.dat (1/3)"), false},
        // Ten bytes that are not FileAbsent: too short for a block, the end of the run.
        {66,
         [&](quint8 kind, quint16 n) { return blockReply(kind, 2, n, keypad).left(10); },
         {QStringLiteral("1/1")},
         true,
         QString(),
         false},
        // A total of 0 is a file without blocks: one request each, nothing imported.
        {160, [&](quint8 kind, quint16 n) { return blockReply(kind, 0, n, keypad); }, firstOfEach,
         false, QString(), false},
        // The latest total counts: 3 in block 1, then 1 in block 2 ends the file there.
        {161,
         [&](quint8 kind, quint16 n) {
             if (kind != keys)
                 return absent();
             // Case 161: block 1 carries the first half and says total 3. Block 2 carries the rest
             // and says total 1, which ends the file after two blocks. The keypad arrives whole,
             // so key 105 (index 4, holding 77) is imported.
             const qsizetype half = keypad.size() / 2;
             return n == 1 ? blockReply(kind, 3, n, keypad.left(half))
                           : blockReply(kind, 1, n, keypad.mid(half));
         },
         firstOfEach + QStringList{QStringLiteral("6/2")}, false, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        sink.events.clear();
        // Key 105 is reset before each case, so a 77 can only come from this case's import.
        exec(QStringLiteral("UPDATE Keys SET PLU = 0 WHERE ID = 105"));
        db.keys().refresh();
        // One scripted scale per case. Its destructor at the end of the iteration stops its thread
        // before the next case starts.
        ScriptedScale scale(at(c.address), c.answer);
        ASSERT_TRUE(scale.isListening());

        const TransferOutcome outcome = RunDownload(setup(), at(c.address));

        EXPECT_EQ(outcome.failed, c.runFailed) << outcome.error.toStdString();
        EXPECT_EQ(scale.requested(), c.requested);
        EXPECT_EQ(outcome.allCompleted(), c.completed);
        ASSERT_EQ(outcome.scales.size(), 1);
        EXPECT_EQ(outcome.scales[0].error, c.turnError);
        // When the run or the turn ended with an error, the last notice carries the error prefix.
        // A turn error must follow the prefix exactly.
        if (c.runFailed || !c.turnError.isEmpty()) {
            const QString line = QStringLiteral("pink: Downloading error / ");
            EXPECT_TRUE(sink.notices().last().startsWith(line));
            if (!c.turnError.isEmpty()) {
                EXPECT_EQ(sink.notices().last(), line + c.turnError);
            }
        }
        // The keypad is imported only from a whole file.
        EXPECT_EQ(db.keys().lookup(QStringLiteral("ID"), 105, QStringLiteral("PLU")).toInt(),
                  c.completed ? 77 : 0);
    }
}

TEST_F(DownloadTest, AFileThatEndsBeforeItsLastBlockIsRefused) {
    struct Case {
        int address;
        FileKind kind;
        const char* fault;
        const char* reason; // after "Downloading error / "
    };
    // The goods file has three blocks, the totals file two; frame 1 is OpenExchange.
    const Case cases[] = {
        {162, FileKind::Goods, "silent",
         "The scales sent only part of the file: products.dat (2/3)"},
        {163, FileKind::Goods, "drop", "The connection to the scales was lost: products.dat"},
        {164, FileKind::Totals, "silent",
         "The scales sent only part of the file: Totals.dat (1/2)"},
    };
    goodsCount = 40;
    addGoods(1, QStringLiteral("Ours"), QStringLiteral("1.00"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        sink.events.clear();
        const bool goods = c.kind == FileKind::Goods;
        const QString local =
            QDir(exportDir())
                .filePath(goods ? QStringLiteral("products.dat") : QStringLiteral("Totals.dat"));
        // Marker content that a refused file must not overwrite. It is checked unchanged after the
        // run.
        writeFile(local, "what an earlier download left");
        const QStringList before =
            rows(goods ? QStringLiteral("Products") : QStringLiteral("Totals"));
        // The fault is placed at frame 1+lastBlock because frame 1 is OpenExchange. For goods that
        // is frame 4, the request for block 3, which gives "2/3". For totals it is frame 3, block
        // 2, which gives "1/2".
        const int lastBlock = goods ? 3 : 2;
        Sim& sim = startSim(at(c.address), QString::number(c.address),
                            {QStringLiteral("--fault"), QString::fromLatin1(c.fault),
                             QStringLiteral("--fault-at"), QString::number(1 + lastBlock)});
        if (goods) {
            stockScale(sim, true, true);
            ASSERT_GT(sim.file(QStringLiteral("Products.dat")).size(), 2048);
        } else {
            QByteArray totals;
            // 40 records of 28 bytes each, 1120 bytes in all, which the case list counts as two
            // blocks.
            for (int plu = 1; plu <= 40; ++plu) // 1120 bytes
                AppendTotalsRecord(totals, {plu, true, 3, 2, 30, 20,
                                            QDateTime(QDate(2024, 5, 6), QTime(14, 0), Qt::UTC)});
            writeFile(QDir(sim.folder).filePath(QStringLiteral("Totals.dat")), totals);
        }

        // Totals go through RunTotals. The other files go through RunDownload.
        const TransferOutcome outcome =
            goods ? RunDownload(setup(), at(c.address)) : RunTotals(setup(), {at(c.address)});

        // Only the turn fails; the run does not.
        EXPECT_FALSE(outcome.failed) << outcome.error.toStdString();
        ASSERT_EQ(outcome.scales.size(), 1);
        EXPECT_FALSE(outcome.scales[0].completed);
        EXPECT_EQ(sink.notices().last(),
                  QStringLiteral("pink: Downloading error / ") + QString::fromLatin1(c.reason));
        EXPECT_EQ(rows(goods ? QStringLiteral("Products") : QStringLiteral("Totals")), before);
        EXPECT_EQ(readFile(local), "what an earlier download left");
        // The turn ended there: no further file was asked for.
        EXPECT_EQ(sim.frames(QStringLiteral("ReadBlock")).size(), lastBlock);
    }
}

// A scale answers in order, so a late answer comes just before the answers to the
// requests after it. Nothing late is ever imported or taken for another file's reply: a
// late reply to an earlier request is thrown away, and a request left unanswered ends the
// turn with the link closed. Frame 1 is OpenExchange; 1:1 is goods block 1.
TEST_F(DownloadTest, ALateReplyIsNeverTakenForTheAnswerToAnotherRequest) {
    const QString noAnswer = QStringLiteral("The scales did not answer in time: products.dat, 1");
    const QStringList late{QStringLiteral("--fault"), QStringLiteral("late"),
                           QStringLiteral("--late-ms")};
    const QStringList goods1{QStringLiteral("--fault-block"), QStringLiteral("1:1")};
    struct Case {
        const char* name;
        int address; // 0: on a serial port
        QStringList fault;
        // Copied into setup().serialReceiveGiveUpMs before each case. Only the case that asks
        // again sets it, to 1500.
        int serialGiveUpMs;
        QString turnError; // empty: the scale's data comes in whole
    };
    const Case cases[] = {
        {"OnTime", 165, {}, 0, QString()},
        {"TcpGoodsBlock1", 166, late + QStringList{QStringLiteral("700")} + goods1, 0, noAnswer},
        // The late answer to the opening comes just before the answer to goods block 1.
        {"TcpOpening", 167,
         late +
             QStringList{QStringLiteral("550"), QStringLiteral("--fault-at"), QStringLiteral("1")},
         0, QString()},
        {"SerialGoodsBlock1", 0, late + QStringList{QStringLiteral("700")} + goods1, 0, noAnswer},
        // Asked again while nothing comes: the late answer is the answer to the same request.
        {"SerialGoodsBlock1WhileAskingAgain", 0, late + QStringList{QStringLiteral("700")} + goods1,
         1500, QString()},
    };
    goodsCount = 40; // three blocks
    // Each serial case adds a pseudo-terminal pair here, so the pair stays open until the test
    // ends.
    std::vector<std::unique_ptr<PtyPair>> pairs;
    QTemporaryDir iniDir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the program's own data, so a refused turn must leave exactly the
        // rows in before.
        ownData();
        const QStringList before = dataRows();
        sink.events.clear();
        QString address = at(c.address);
        QStringList args = c.fault;
        if (c.address == 0) {
            const auto& pair = pairs.emplace_back(std::make_unique<PtyPair>());
            if (!pair->isValid()) {
                // The failure is recorded and only this case is skipped.
                ADD_FAILURE() << "socat could not make a pseudo-terminal pair";
                continue;
            }
            // COM3 is mapped to one end of the pair. The simulator listens on the other end with
            // networking off.
            useSerialPorts(iniDir.filePath(QStringLiteral("terminal.ini")), {{3, pair->first()}});
            address = QStringLiteral("COM3");
            args << QStringLiteral("--no-network") << QStringLiteral("--serial") << pair->second();
        }
        setup().serialReceiveGiveUpMs = c.serialGiveUpMs;
        Sim& sim = startSim(address, QString::fromLatin1(c.name), args);
        stockScale(sim, true, true);

        const TransferOutcome outcome = RunDownload(setup(), address);

        EXPECT_FALSE(outcome.failed) << outcome.error.toStdString();
        ASSERT_EQ(outcome.scales.size(), 1);
        EXPECT_EQ(outcome.scales[0].error, c.turnError);
        EXPECT_EQ(outcome.scales[0].completed, c.turnError.isEmpty());
        if (!c.turnError.isEmpty()) {
            EXPECT_EQ(sink.notices().last(),
                      QStringLiteral("pink: Downloading error / ") + c.turnError);
            // A turn that ended unanswered imported nothing, not even files that were complete.
            EXPECT_EQ(dataRows(), before);
            // The turn ended at the unanswered request.
            EXPECT_EQ(sim.frames(QStringLiteral("ReadBlock")).size(), 1);
            continue;
        }
        EXPECT_EQ(dataRows(), scaleDataRows());
        EXPECT_EQ(db.products().recordCount(), goodsCount);
        EXPECT_EQ(ticketLine(8), QStringLiteral("Line 8 from the scale"));
    }
}

TEST_F(DownloadTest, TotalsOfSeveralScalesEachUnderItsOwnAddress) {
    addScaleRow(QStringLiteral("Left"), at(67), QString());
    addScaleRow(QStringLiteral("Right"), at(68), QString());
    addScaleRow(QStringLiteral("Empty"), at(69), QString());
    for (int n : {67, 68}) {
        Sim& sim = startSim(at(n), QString::number(n));
        QByteArray totals;
        // Two totals records per scale, with PLUs n*10 and n*10+1. For example, .67 gets 670 and
        // 671.
        for (int plu : {n * 10, n * 10 + 1})
            AppendTotalsRecord(totals, {plu, true, 3, 2, 30, 20,
                                        QDateTime(QDate(2024, 5, 6), QTime(14, 0), Qt::UTC)});
        writeFile(QDir(sim.folder).filePath(QStringLiteral("Totals.dat")), totals);
    }
    // This simulator has no Totals.dat, so its turn gives "Totals is absent".
    startSim(at(69), QStringLiteral("69"));

    const TransferOutcome outcome = RunTotals(setup(), {at(67), at(68), at(69)});

    QStringList got;
    for (const QString& r : rows(QStringLiteral("Totals")))
        got << r.section(u'|', 1, 3); // Scales|IP|PLU
    EXPECT_EQ(got, (QStringList{QStringLiteral("Left|127.0.0.67|670"),
                                QStringLiteral("Left|127.0.0.67|671"),
                                QStringLiteral("Right|127.0.0.68|680"),
                                QStringLiteral("Right|127.0.0.68|681")}));
    QStringList ends;
    for (const QString& n : sink.notices())
        if (!n.startsWith(QStringLiteral("blue")))
            ends << n;
    EXPECT_EQ(ends, (QStringList{QStringLiteral("green: Downloading completed (Left(127.0.0.67)"),
                                 QStringLiteral("green: Downloading completed (Right(127.0.0.68)"),
                                 QStringLiteral("pink: Totals is absent")}));
    ASSERT_EQ(outcome.scales.size(), 3);
    // The third scale, which had no totals, is the one not completed.
    EXPECT_FALSE(outcome.scales[2].completed);
}

TEST_F(DownloadTest, DownloadFromTheSimulatorOnAPort) {
    PtyPair pair;
    if (!pair.isValid())
        return skipOrFail("socat could not make a pseudo-terminal pair");
    QTemporaryDir iniDir;
    useSerialPorts(iniDir.filePath(QStringLiteral("terminal.ini")), {{2, pair.first()}});
    addScaleRow(QStringLiteral("Counter"), QStringLiteral("COM2"), QString());
    Sim& sim =
        startSim(QStringLiteral("COM2"), QStringLiteral("serial"),
                 {QStringLiteral("--no-network"), QStringLiteral("--serial"), pair.second()});
    stockScale(sim, true, true);

    const TransferOutcome outcome = RunDownload(setup(), QStringLiteral("COM2"));

    EXPECT_TRUE(outcome.allCompleted()) << outcome.error.toStdString();
    EXPECT_EQ(dataRows(), scaleDataRows());
    EXPECT_EQ(db.products().recordCount(), goodsCount);
    EXPECT_EQ(sink.notices().last(), QStringLiteral("green: Downloading completed (Counter(COM2)"));
}

// The panel lines that name a scale: by name and address, and by its address alone when
// it has no name (no row in the scales list), without an empty name and its separator.
TEST(TransferTexts, AScaleWithoutANameIsNamedByItsAddressAlone) {
    // The language file is cleared before any text is built, so every case compares the same
    // texts.
    currentLanguageFile().clear();
    const QString a = QStringLiteral("10.0.0.5");
    const QString k = QStringLiteral("Kitchen");
    const struct {
        QString named;
        QString nameless;
        const char* namedText;
        const char* namelessText;
    } cases[] = {
        {transfertext::downloadingData(k, a), transfertext::downloadingData({}, a),
         "Downloading data (Kitchen, IP:10.0.0.5)", "Downloading data (IP:10.0.0.5)"},
        {transfertext::downloadingCompleted(k, a), transfertext::downloadingCompleted({}, a),
         "Downloading completed (Kitchen(10.0.0.5)", "Downloading completed (10.0.0.5)"},
        {transfertext::uploadingData(k, a), transfertext::uploadingData({}, a),
         "Uploading data (Kitchen <10.0.0.5>)", "Uploading data (<10.0.0.5>)"},
        {transfertext::uploadingCompleted(k, a), transfertext::uploadingCompleted({}, a),
         "Uploading completed (Kitchen <10.0.0.5>)", "Uploading completed (<10.0.0.5>)"},
        {transfertext::goodsPartial(k, a, 1, 3), transfertext::goodsPartial({}, a, 1, 3),
         "The scales took 1 of 3 goods blocks (Kitchen <10.0.0.5>)",
         "The scales took 1 of 3 goods blocks (<10.0.0.5>)"},
    };
    // Each text is checked both with a name and without one. The nameless form must drop the name
    // and its separator.
    for (const auto& c : cases) {
        EXPECT_EQ(c.named.toStdString(), c.namedText);
        EXPECT_EQ(c.nameless.toStdString(), c.namelessText);
    }
}

} // namespace
