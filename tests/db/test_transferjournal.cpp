// The transfer journal on real database files: what is recorded comes back, old and
// read-only files, the filters, what a scale took last and the pruning.
#include "db/journalfiles.h"
#include "db/transferjournal.h"
#include "dbfixture.h"
#include "journalturns.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

#include <fcntl.h>
#include <unistd.h>

using namespace dm;
using namespace dm::test;

namespace {

// Builds on DbFixture, whose open database db lives at path in the folder dir. The helpers below
// either reach that file past db or read it back through a fresh TransferJournal each time.
class Journal : public DbFixture {
protected:
    // Runs statements on a connection of the test's own, with the database closed.
    void rawExec(const QStringList& statements) {
        // The fixture's connection is closed first, so it holds nothing open on the file while the
        // raw statements change it. The method does not reopen db; each caller does that itself
        // with db.open(path).
        db.close();
        // A name of its own keeps this connection from taking the place of db's connection in Qt's
        // connection registry.
        const QString name = uniqueConnectionName(QStringLiteral("test"));
        {
            QSqlDatabase c = sqlite::openConnection(name, path);
            for (const QString& sql : statements) {
                QSqlQuery q(c);
                // EXPECT rather than ASSERT lets every statement run. Each failure reports its own
                // SQL and the driver's error text.
                EXPECT_TRUE(q.exec(sql))
                    << sql.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        // This runs only after the inner block has ended, so no QSqlDatabase or QSqlQuery still
        // refers to the connection when it is removed; Qt warns about a connection that is removed
        // while in use.
        sqlite::removeConnection(name);
    }
    // Reads the table list of db's open connection, so db must be open when this is called.
    bool hasJournal() { return db.connection().tables().contains(journal::tableName()); }

    // Gives the run names in the order turns() returns them, which the filter test shows is newest
    // start first. This makes the run name a test's handle on which turns came back.
    QStringList runs(const JournalFilter& filter = {}) {
        QStringList out;
        for (const JournalTurn& t : TransferJournal(db).turns(filter))
            out << t.run;
        return out;
    }
};

// A filter written as it reads: Filter().scale("127.0.0.2").limit(2).
struct Filter {
    // Each setter fills one field of f and returns *this, so the calls chain; fields left unset
    // keep JournalFilter's defaults.
    JournalFilter f;
    Filter& scale(const char* address) {
        f.address = QString::fromLatin1(address);
        return *this;
    }
    Filter& result(TurnResult r) {
        f.result = r;
        return *this;
    }
    Filter& operation(TurnOperation o) {
        f.operation = o;
        return *this;
    }
    // The text is parsed by dbTime, so the limit is compared in the same time form the recorded
    // turns were given.
    Filter& since(const char* time) {
        f.since = dbTime(time);
        return *this;
    }
    Filter& limit(int n) {
        f.limit = n;
        return *this;
    }
    // The implicit conversion lets a chain stand wherever a JournalFilter is taken, as in the case
    // table below and in runs().
    operator JournalFilter() const { return f; }
};

// The last string is the digest that uploadState reports for a file taken whole, e.g. aa01 for
// products.dat. The two counts show in journalFilesText as taken/total, so products reads 2/2.
const JournalFile products{QStringLiteral("products.dat"), 2048, 2, 2, QStringLiteral("aa01")};
const JournalFile ticket{QStringLiteral("RVT.dat"), 300, 1, 1, QStringLiteral("bb01")};

} // namespace

TEST_F(Journal, KeepsWhatIsRecordedInTheFile) {
    EXPECT_TRUE(hasJournal()) << "a new database has the journal from the template";
    // The stopped turn carries a partial file, a whole file, an error text and a name with
    // non-Latin letters and quotes, so that every kind of column is read back.
    const JournalTurn stopped = turnAt(
        "run-1", "127.0.0.2", TurnOperation::Upload, TurnResult::Stopped, "2026-12-13 10:00:01",
        {blocks(products, 1, 3), ticket}, QStringLiteral("The scales took 1 of 3 goods blocks"),
        QString::fromUtf8("Кухня \"1\""));
    JournalTurn check = turnAt("run-2", "COM3", TurnOperation::Check, TurnResult::ConnectionFailed,
                               "2026-12-13 10:00:05", {});
    // A null end time must be stored and read back as null, not turned into some time.
    check.ended = QDateTime(); // a turn may end without a time
    TransferJournal journal(db);
    const qint64 first = journal.record(stopped);
    const qint64 second = journal.record(check);
    // record() returns the new row's ID, and a later record gets a larger one.
    EXPECT_GT(second, first);

    // Through the file, not through anything the connection keeps.
    db.close();
    // Reopening makes the comparison read from the file itself.
    db.open(path);
    JournalTurn stoppedWithId = stopped;
    stoppedWithId.id = first;
    JournalTurn checkWithId = check;
    checkWithId.id = second;
    // The expected list starts with the check turn because turns() puts the newest start first and
    // the check started four seconds later. The IDs are set on copies because the turns handed to
    // record() carry none.
    EXPECT_EQ(turnTexts(TransferJournal(db).turns()), turnTexts({checkWithId, stoppedWithId}));
}

TEST_F(Journal, RefusesATurnWithoutStartOrAddress) {
    JournalTurn noStart = turnAt("r", "127.0.0.2", TurnOperation::Upload, TurnResult::Completed,
                                 "2026-12-13 10:00:00", {});
    noStart.started = QDateTime();
    JournalTurn noAddress = noStart;
    // Giving noAddress a valid start means that its DataError can only come from the empty
    // address.
    noAddress.started = QDateTime::currentDateTime();
    noAddress.address.clear();
    TransferJournal journal(db);
    // Each refusal throws DataError before anything is written; the empty turns() afterwards
    // proves that no row went in.
    EXPECT_THROW(journal.record(noStart), DataError);
    EXPECT_THROW(journal.record(noAddress), DataError);
    EXPECT_TRUE(journal.turns().isEmpty());
}

// A database made before the journal came gets it when it is opened, and keeps the rest.
TEST_F(Journal, AnOlderDatabaseGetsTheTableOnOpening) {
    // A product row is added first, so the test can show that opening leaves the other tables'
    // data in place.
    db.products().append({{QStringLiteral("PLU"), 7}});
    // Dropping the table through rawExec makes the file look like one made before the journal;
    // rawExec also closes db.
    rawExec({QStringLiteral("DROP TABLE \"TransferJournal\"")});
    db.open(path);
    ASSERT_TRUE(hasJournal());
    EXPECT_EQ(db.products().recordCount(), 1);
    const QSqlRecord columns = db.connection().record(journal::tableName());
    QStringList names;
    for (int i = 0; i < columns.count(); ++i)
        names << columns.fieldName(i);
    // The columns must come back in this order, since the test compares them as one joined string.
    EXPECT_EQ(names.join(u' '),
              QStringLiteral("ID Run Started Ended Address Name Operation Result Error Files"));
    // Opening must create exactly one index on the journal table, counted through sqlite_master.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                    "AND tbl_name = 'TransferJournal'"))
                  .toInt(),
              1);
    // A turn recorded into the newly made table is read back, so the table is usable, not merely
    // present.
    TransferJournal(db).record(turnAt("r", "127.0.0.2", TurnOperation::Upload,
                                      TurnResult::Completed, "2026-12-13 10:00:00", {ticket}));
    EXPECT_EQ(runs(), QStringList{QStringLiteral("r")});
}

// A file that cannot be written still opens, as it did before the journal: its journal
// reads empty, and recording a turn says why it cannot.
TEST_F(Journal, AReadOnlyOlderDatabaseOpensAndRefusesTheRecord) {
    // The table is dropped while the file can still be written; the read-only file then lacks it.
    rawExec({QStringLiteral("DROP TABLE \"TransferJournal\"")});
    // The hash and the folder listing taken now prove afterwards that neither the file's bytes nor
    // the folder changed, so no side file was left behind.
    const QByteArray before = fileHash(path);
    const QStringList entries = folderEntries(dir.path());
    {
        ReadOnlyFile readOnly(path);
        // Where the file cannot be made read-only, the test is skipped or failed through
        // skipOrFail rather than run without its premise.
        if (!readOnly.holds())
            return skipOrFail("the database file cannot be made read-only here");
        ASSERT_NO_THROW(db.open(path));
        // The template's nine salesmen read normally; only the journal is missing.
        EXPECT_EQ(db.salesmen().recordCount(), 9);
        TransferJournal journal(db);
        EXPECT_TRUE(journal.turns().isEmpty());
        EXPECT_TRUE(journal.addresses().isEmpty());
        // With no table, lastUpload is empty rather than an error.
        EXPECT_FALSE(journal.uploadState(QStringLiteral("127.0.0.2")).lastUpload);
        try {
            journal.record(turnAt("r", "127.0.0.2", TurnOperation::Upload, TurnResult::Completed,
                                  "2026-12-13 10:00:00", {ticket}));
            ADD_FAILURE() << "recorded into a read-only file";
        } catch (const DataError& e) {
            // The error text names the journal table, so whoever reads it learns what could not be
            // written.
            EXPECT_TRUE(e.text().contains(journal::tableName())) << e.text().toStdString();
        }
        // db is closed inside the block, so the file is released before ReadOnlyFile's destructor
        // runs and before the file is hashed.
        db.close();
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(folderEntries(dir.path()), entries);
}

// The expected order is newest start first. Where two turns start in the same second, the one
// recorded later comes first, so d precedes c. The address list at the end sorts numerically,
// placing the address ending in .2 before the one ending in .10, which plain text order would
// reverse.
TEST_F(Journal, FiltersNewestFirstAndListsTheAddresses) {
    TransferJournal journal(db);
    // Recorded out of order; c and d started in the same second, d was recorded later.
    for (const JournalTurn& t : {turnAt("b", "127.0.0.10", TurnOperation::Upload,
                                        TurnResult::Stopped, "2026-12-11 09:00:00", {}),
                                 turnAt("a", "127.0.0.2", TurnOperation::Upload,
                                        TurnResult::Completed, "2026-12-10 09:00:00", {}),
                                 turnAt("c", "127.0.0.2", TurnOperation::Totals,
                                        TurnResult::NoReply, "2026-12-12 09:00:00", {}),
                                 turnAt("d", "127.0.0.2", TurnOperation::Upload,
                                        TurnResult::Completed, "2026-12-12 09:00:00", {}),
                                 turnAt("e", "COM1", TurnOperation::Download, TurnResult::Failed,
                                        "2026-12-13 00:00:00", {})})
        journal.record(t);

    struct Case {
        const char* name;
        JournalFilter filter;
        const char* expected;
    };
    // since is inclusive: the first since case keeps c and d, which started at exactly that time,
    // and one second later drops them. In "all together", the scale excludes b and e, the result
    // excludes c, and since excludes a, which leaves d.
    const Case cases[] = {
        {"everything", {}, "e d c b a"},
        {"one scale", Filter().scale("127.0.0.2"), "d c a"},
        {"a scale with no turns", Filter().scale("127.0.0.9"), ""},
        {"one result", Filter().result(TurnResult::Completed), "d a"},
        {"one operation", Filter().operation(TurnOperation::Upload), "d b a"},
        {"since, at the edge", Filter().since("2026-12-12 09:00:00"), "e d c"},
        {"since, past the edge", Filter().since("2026-12-12 09:00:01"), "e"},
        {"limit", Filter().limit(2), "e d"},
        {"all together",
         Filter()
             .scale("127.0.0.2")
             .result(TurnResult::Completed)
             .operation(TurnOperation::Upload)
             .since("2026-12-10 09:00:01")
             .limit(5),
         "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter goes through runs(), so each case reads a fresh TransferJournal over the same
        // db.
        EXPECT_EQ(runs(c.filter).join(u' '), QString::fromUtf8(c.expected));
    }
    // The addresses as a person counts them, not as text sorts them.
    EXPECT_EQ(journal.addresses(),
              QStringList({QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.10"),
                           QStringLiteral("COM1")}));
}

// What a scale holds: each file as it last arrived whole, whatever became of the turn
// it came in, and whatever came after it only in part.
TEST_F(Journal, UploadStateKeepsTheLastWholeCopyOfEachFile) {
    TransferJournal journal(db);
    // Zero blocks of zero still count as a whole file: keyboard.dat's digest ee00 shows up among
    // the taken digests below.
    const JournalFile keypad{QStringLiteral("keyboard.dat"), 0, 0, 0, QStringLiteral("ee00")};
    journal.record(turnAt("1", "127.0.0.2", TurnOperation::Upload, TurnResult::Completed,
                          "2026-12-10 09:00:00", {products, ticket}));
    // Turn 2 stopped part way, but within it RVT.dat arrived whole under the new digest bb02.
    // products.dat arrived only as 1 of 3 blocks under aa02.
    const JournalTurn partial =
        turnAt("2", "127.0.0.2", TurnOperation::Upload, TurnResult::Stopped, "2026-12-11 09:00:00",
               {digest(ticket, "bb02"), keypad, blocks(digest(products, "aa02"), 1, 3)});
    const qint64 partialId = journal.record(partial);
    // Neither a later turn of another kind nor another scale's upload counts.
    journal.record(turnAt("3", "127.0.0.2", TurnOperation::Totals, TurnResult::Completed,
                          "2026-12-12 09:00:00", {}));
    journal.record(turnAt("4", "127.0.0.3", TurnOperation::Upload, TurnResult::Completed,
                          "2026-12-12 09:00:00", {digest(products, "aa09")}));

    const ScaleUploadState state = journal.uploadState(QStringLiteral("127.0.0.2"));
    // lastUpload is the scale's latest Upload turn whatever its result, here the stopped turn 2,
    // not the completed turn 1.
    ASSERT_TRUE(state.lastUpload);
    EXPECT_EQ(state.lastUpload->id, partialId);
    EXPECT_EQ(state.lastUpload->files, partial.files);
    // products.dat keeps aa01 from turn 1, because aa02 came only in part. RVT.dat takes bb02 from
    // turn 2. The other scale's aa09 in turn 4 does not count.
    const QHash<QString, QString> expected{
        {QStringLiteral("products.dat"), QStringLiteral("aa01")},
        {QStringLiteral("RVT.dat"), QStringLiteral("bb02")},
        {QStringLiteral("keyboard.dat"), QStringLiteral("ee00")}};
    EXPECT_EQ(state.takenDigests, expected);

    // A scale with no turns gets an empty state, not an error.
    const ScaleUploadState none = journal.uploadState(QStringLiteral("127.0.0.9"));
    EXPECT_FALSE(none.lastUpload);
    EXPECT_TRUE(none.takenDigests.isEmpty());
}

TEST_F(Journal, PrunesTheTurnsStartedBeforeTheKeptDays) {
    TransferJournal journal(db);
    // Each run is named by its start text, so runs() shows which turns are still there after
    // pruning.
    for (const char* started : {"2026-11-01 08:00:00", "2026-12-13 11:59:59", "2026-12-13 12:00:00",
                                "2026-12-19 23:00:00"})
        journal.record(turnAt(started, "127.0.0.2", TurnOperation::Upload, TurnResult::Completed,
                              started, {}));
    const QDateTime now = dbTime("2026-12-20 12:00:00");
    // Keeping zero days prunes nothing and returns 0.
    EXPECT_EQ(journal.prune(0, now), 0);
    EXPECT_EQ(runs().size(), 4);
    // With seven days kept, the cutoff lies seven days before now. The turn one second before the
    // cutoff and the older one go, and the turn exactly at the cutoff stays, so 2 are returned and
    // two remain, newest first.
    EXPECT_EQ(journal.prune(7, now), 2);
    EXPECT_EQ(runs(), QStringList({QStringLiteral("2026-12-19 23:00:00"),
                                   QStringLiteral("2026-12-13 12:00:00")}));
}

// A Files value that is not a list of files gives a turn without files; the turn itself
// stays readable.
TEST_F(Journal, AnUnreadableFilesValueGivesNoFiles) {
    struct Case {
        const char* name;
        QVariant stored;
        int files;
    };
    // In the last case, the elements that are not objects are dropped and the one object is kept,
    // giving one file.
    const Case cases[] = {
        {"not JSON", QStringLiteral("products.dat 2/2"), 0},
        {"cut short", QStringLiteral("[{\"name\":\"products.dat\",\"bl"), 0},
        {"an object", QStringLiteral("{\"name\":\"products.dat\"}"), 0},
        {"empty", QStringLiteral(""), 0},
        {"null", QVariant(), 0},
        {"not objects among them", QStringLiteral("[1, \"x\", {\"name\":\"RVT.dat\"}]"), 1},
    };
    TransferJournal journal(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id =
            journal.record(turnAt(c.name, "127.0.0.2", TurnOperation::Upload, TurnResult::Completed,
                                  "2026-12-13 10:00:00", {products}));
        // The Files column is overwritten directly, past TransferJournal, with the stored value,
        // which may be a null QVariant.
        exec(QStringLiteral("UPDATE \"TransferJournal\" SET \"Files\" = ? WHERE \"ID\" = ?"),
             {c.stored, id});
        // All turns here start in the same second, so limit(1) gives the one recorded last. The
        // check of the run name below makes sure this is the turn just overwritten.
        const QList<JournalTurn> turns = journal.turns(Filter().limit(1));
        ASSERT_EQ(turns.size(), 1);
        EXPECT_EQ(turns[0].run, QString::fromUtf8(c.name));
        EXPECT_EQ(turns[0].files.size(), c.files);
        // uploadState parses Files too, and must not throw on the same damaged value.
        EXPECT_NO_THROW(journal.uploadState(QStringLiteral("127.0.0.2")));
    }
}

// Files survive a round trip through JSON unchanged. The text form joins "name taken/total" with
// ", ", and an empty list gives a null QString.
TEST(JournalFiles, ReadBackAsWritten) {
    const QList<JournalFile> files{products, blocks(ticket, 0, 1)};
    EXPECT_EQ(journalFilesFromJson(journalFilesToJson(files)), files);
    EXPECT_EQ(journalFilesText(files), QStringLiteral("products.dat 2/2, RVT.dat 0/1"));
    EXPECT_EQ(journalFilesText({}), QString());
}
