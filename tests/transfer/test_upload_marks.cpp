// What the scales list shows of each scale's uploads: the newest upload turn and whether
// the scale lacks what an upload sends now, read from a real database after a real run
// through the simulator, and what is still shown when the files cannot be made.
#include "comm/fleetplan.h"
#include "comm/scaleuploadstates.h"
#include "comm/upload.h"
#include "db/transferjournal.h"

#include "transfertest.h"

using namespace dm;
using namespace dm::test;

namespace {

// Scales of this file live on 127.0.5.x; nothing listens on .42.
const QString kTaken = QStringLiteral("127.0.5.41");
const QString kMissed = QStringLiteral("127.0.5.42");
const QString kNever = QStringLiteral("COM7");

class UploadMarksTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        addGoods(1, QStringLiteral("Apples"), QStringLiteral("1.20"));
        addScaleRow(QStringLiteral("Taken"), kTaken, QString());
        addScaleRow(QStringLiteral("Missed"), kMissed, QString());
        addScaleRow(QStringLiteral("Never"), kNever, QString());
    }
    // Per scale in list order: "last upload text|pending" (pending "?" when untold).
    QStringList shown(const ScaleUploadMarks& marks) const {
        QStringList out;
        for (const QString& address : {kTaken, kMissed, kNever}) {
            const ScaleUploadMark mark = marks.byAddress.value(address);
            out << LastUploadText(mark) + u'|' +
                       (mark.pending
                            ? (*mark.pending ? QStringLiteral("yes") : QStringLiteral("no"))
                            : QStringLiteral("?"));
        }
        return out;
    }
    static QString at(const QDateTime& started, const char* result) {
        return started.toString(QStringLiteral("yyyy-MM-dd hh:mm  ")) + QString::fromLatin1(result);
    }
    QDateTime startedOf(const QString& address) {
        return TransferJournal(db).uploadState(address).lastUpload->started;
    }
};

TEST_F(UploadMarksTest, AnUploadThroughTheSimulatorMarksWhatEachScaleTook) {
    startSim(kTaken, QStringLiteral("taken"));
    const QTemporaryDir scratch;
    EXPECT_EQ(
        shown(ReadScaleUploadMarks(db, scratch.path())),
        (QStringList{QStringLiteral("|yes"), QStringLiteral("|yes"), QStringLiteral("|yes")}));

    RunUpload(setup(), {kTaken, kMissed});
    ScaleUploadMarks marks = ReadScaleUploadMarks(db, scratch.path());
    EXPECT_EQ(shown(marks),
              (QStringList{at(startedOf(kTaken), "Completed") + QStringLiteral("|no"),
                           at(startedOf(kMissed), "Connection failed") + QStringLiteral("|yes"),
                           QStringLiteral("|yes")}));
    EXPECT_FALSE(marks.byAddress.value(kMissed).lastError.isEmpty());
    EXPECT_TRUE(marks.pendingError.isEmpty());
    // The files were made in a folder of their own that is gone.
    EXPECT_TRUE(QDir(scratch.path()).isEmpty());

    // A totals turn is no upload: the last upload stays; a price change makes the scale
    // that took everything pending again.
    JournalTurn totals;
    totals.run = QStringLiteral("later");
    totals.started = QDateTime::currentDateTime().addSecs(60);
    totals.ended = totals.started;
    totals.address = kTaken;
    totals.operation = TurnOperation::Totals;
    TransferJournal(db).record(totals);
    exec(QStringLiteral("UPDATE Products SET Price = 2.5 WHERE PLU = 1"));
    db.products().refresh();
    EXPECT_EQ(shown(ReadScaleUploadMarks(db, scratch.path())).value(0),
              at(startedOf(kTaken), "Completed") + QStringLiteral("|yes"));
}

// Files that cannot be made leave pending untold, with the reason, and the last uploads
// still show.
TEST_F(UploadMarksTest, FilesThatCannotBeMadeLeavePendingUntold) {
    JournalTurn turn;
    turn.run = QStringLiteral("r");
    turn.started = QDateTime(QDate(2026, 12, 13), QTime(10, 2));
    turn.ended = turn.started;
    turn.address = kMissed;
    turn.result = TurnResult::Stopped;
    TransferJournal(db).record(turn);
    const QTemporaryDir dir;
    const QString aFile = dir.filePath(QStringLiteral("file"));
    writeFile(aFile, "x");
    const struct {
        const char* what;
        std::function<void()> spoil;
        QString scratchParent;
        QString reason;
    } cases[] = {
        {"the scratch folder cannot be made", [] {}, aFile,
         QStringLiteral("Cannot create the folder: ") + QDir::toNativeSeparators(aFile)},
        {"no keypad to make the keypad file",
         [this] { exec(QStringLiteral("DELETE FROM KeyPads")); }, dir.path(),
         QStringLiteral("There is no keypad in the database")},
    };
    for (const auto& c : cases) {
        c.spoil();
        db.keypads().refresh();
        const ScaleUploadMarks marks = ReadScaleUploadMarks(db, c.scratchParent);
        EXPECT_EQ(shown(marks),
                  (QStringList{QStringLiteral("|?"),
                               QStringLiteral("2026-12-13 10:02  Stopped by the scales|?"),
                               QStringLiteral("|?")}))
            << c.what;
        EXPECT_EQ(marks.pendingError, c.reason) << c.what;
    }
}

} // namespace
