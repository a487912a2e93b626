/*
 * Tests the scales list kept in the ScalesSettings table: how a discovery result refreshes it, how
 * the choice dialog's item texts are built and rows for new addresses added, how addresses typed
 * by hand are checked, added, edited and removed, and the tick rules of the choice dialog. The
 * fixture reads rows back as pipe-joined strings so each expectation compares whole rows, NULL
 * columns included. Some cases run a simulated scale on loopback, or a dmctl process against the
 * test's database file, and check what reaches the scale. Tests that compare user texts clear the
 * current language file first, so the built-in English texts are what comes back.
 */
#include "app/errors.h"
#include "comm/scaleslist.h"

#include "transfertest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <tuple>

using namespace dm;
using namespace dm::test;

namespace {

// Fixture on TransferTest, which supplies db, rows, addKeypad, addScaleRow and startSim; the
// expectations show its database starts with a keypad named Keypad 1, which new scales get.
class ScalesListTest : public TransferTest {
protected:
    // Name|IP|State|Keypad of every row, and AddedByHand after them when asked.
    QStringList scaleRows(bool withByHand = false) const {
        // Every string rows() returns is one table row with its columns joined by '|', and a NULL
        // column written as <null>.
        QStringList out;
        for (const QString& r : rows(QStringLiteral("ScalesSettings")))
            out << r.section(u'|', 1, withByHand ? 5 : 4);
        return out;
    }
};

// The same refresh runs twice with the same found list: the second pass must find the rows the
// first one added and add none, so the refresh is idempotent.
TEST_F(ScalesListTest, RefreshMarksFoundScalesOnlineAndAddsNewOnes) {
    // A second keypad gives the rows a keypad other than the first; the current keypad row is set
    // to it below and must survive each refresh.
    addKeypad(QStringLiteral("Second"), 1);
    addScaleRow(QStringLiteral("Kitchen"), QStringLiteral("10.0.0.5"), QStringLiteral("Second"));
    addScaleRow(QStringLiteral("Bakery"), QStringLiteral("10.0.0.6"), QStringLiteral("Second"));
    // A row whose name the user emptied: named again, never joined by a second row.
    addScaleRow(QString(), QStringLiteral("10.0.0.7"), QString());
    // Row 1 is the second keypad; the check after each pass shows the refresh does not move the
    // keypads' current row.
    db.keypads().setCurrentRow(1);

    for (int pass = 0; pass < 2; ++pass) {
        // The unnamed row's address is found, so that row turns New and Online in place; COM3 is
        // unknown and gets a row after the existing ones with the first keypad, while the row not
        // found turns Offline.
        const ScalesRefresh r = RefreshScalesList(
            db, {QStringLiteral("10.0.0.5"), QStringLiteral("COM3"), QStringLiteral("10.0.0.7")});
        EXPECT_EQ(scaleRows(), (QStringList{
                                   QStringLiteral("Kitchen|10.0.0.5|Online|Second"),
                                   QStringLiteral("Bakery|10.0.0.6|Offline|Second"),
                                   QStringLiteral("New|10.0.0.7|Online|Keypad 1"),
                                   QStringLiteral("New|COM3|Online|Keypad 1"),
                               }))
            << "pass " << pass;
        // Besides changing rows, the refresh returns the keypad names for the grid's pick list and
        // whether deleting is possible.
        EXPECT_EQ(r.keypadNames,
                  (QStringList{QStringLiteral("Keypad 1"), QStringLiteral("Second")}));
        // Rows exist, so the delete button may be on.
        EXPECT_TRUE(r.deleteEnabled);
        EXPECT_EQ(db.keypads().currentRow(), 1);
    }

    // Nothing found: every scale stays in the list, Offline.
    RefreshScalesList(db, {});
    for (const QString& row : scaleRows())
        EXPECT_EQ(row.section(u'|', 2, 2), QStringLiteral("Offline")) << row.toStdString();
}

TEST_F(ScalesListTest, ChoiceItemsNameKnownScalesAndAddNewOnesAtOnce) {
    // The value returned for the new keypad must exceed 1, so Main is not the first keypad and a
    // fallback to the first keypad shows in the texts.
    const int main = addKeypad(QStringLiteral("Main"), 1);
    ASSERT_GT(main, 1);
    addScaleRow(QStringLiteral("Kitchen"), QStringLiteral("192.168.1.20"), QStringLiteral("Main"));
    // Gone names no keypad in the database; the expected item shows the scale falls back to Keypad
    // 1.
    addScaleRow(QStringLiteral("Till"), QStringLiteral("192.168.1.21"), QStringLiteral("Gone"));
    // FoundScales pairs each address with a one-character code at the same index; each item's last
    // word is chosen from that code, and the last code here gives no word at all.
    const FoundScales found{
        {QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.21"), QStringLiteral("COM2"),
         QStringLiteral("192.168.1.22")},
        {QString(QChar(1)), QString(QChar(0)), QString(QChar(2)), QString(QChar(7))}};

    // Besides building the texts, PrepareScaleChoice writes rows for addresses the list lacks, so
    // the two unknown ones are in the table as soon as it returns.
    const QStringList items = PrepareScaleChoice(db, found);
    EXPECT_EQ(items, (QStringList{
                         QStringLiteral("Kitchen (IP: 192.168.1.20, Keypad: Main) ZUN"),
                         // A keypad name that no longer exists: the scale gets the first.
                         QStringLiteral("Till (IP: 192.168.1.21, Keypad: Keypad 1) VOLA"),
                         QStringLiteral("Новые (IP: COM2, Keypad: Keypad 1) QEL"),
                         QStringLiteral("Новые (IP: 192.168.1.22, Keypad: Keypad 1) "),
                     }));
    // The new scales' rows are there before anything is chosen, without a State.
    EXPECT_EQ(scaleRows().mid(2),
              (QStringList{QStringLiteral("New|COM2|<null>|Keypad 1"),
                           QStringLiteral("New|192.168.1.22|<null>|Keypad 1")}));
    // Known to the database now, they read as such the next time.
    EXPECT_EQ(PrepareScaleChoice(db, found).at(2),
              QStringLiteral("New (IP: COM2, Keypad: Keypad 1) QEL"));
}

// A scale reached twice in a pass (here: listened for on two "interfaces" that both lead
// to it, on loopback) answers twice, and the choice dialog lists it once, so it is
// ticked, and uploaded to, once.
TEST_F(ScalesListTest, AScaleThatAnswersTwiceIsOneChoice) {
    const QString address = QStringLiteral("127.0.0.46");
    // startSim runs a simulated scale on the loopback address, with extra arguments passed through
    // to it.
    startSim(address, QStringLiteral("twice"), {QStringLiteral("--mode"), QStringLiteral("1")});
    DiscoveryOptions o;
    o.listenMs = 150;
    // Discovery binds to a different loopback address from the scale's, so its requests and the
    // scale's answers travel between two distinct addresses.
    o.bindAddress = QHostAddress(QStringLiteral("127.0.0.45"));
    // The same interface twice makes one pass ask the scale twice and collect two answers from it.
    o.interfaces = [address] {
        const InterfaceAddress scale{address, QStringLiteral("255.255.255.254")};
        return QList<InterfaceAddress>{scale, scale};
    };
    ScaleDiscovery discovery(o);
    discovery.start();
    // Polls every 5 ms until the first pass ends, giving up after 10 seconds.
    QDeadlineTimer deadline(10000);
    while (discovery.passesEnded() == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    discovery.stop();
    // Fails here on a timeout, so an empty snapshot is not compared as if a pass had run.
    ASSERT_GT(discovery.passesEnded(), 0u);
    const FoundScales found = discovery.snapshot();
    // Two answers from one address give one entry with one code.
    EXPECT_EQ(found, (FoundScales{{address}, {QString(QChar(1))}}));
    EXPECT_EQ(PrepareScaleChoice(db, found),
              QStringList{QStringLiteral("Новые (IP: 127.0.0.46, Keypad: Keypad 1) ZUN")});
    EXPECT_EQ(scaleRows(), QStringList{QStringLiteral("New|127.0.0.46|<null>|Keypad 1")});
}

// CheckedScaleAddress trims spaces, writes IPv4 octets without leading zeros and COM names in
// upper case, and throws UserError on anything else; each case gives the typed text and the stored
// form, or nullptr for a refusal.
TEST(ScaleAddress, CheckedAsTheUserTypesIt) {
    // Cleared so the refusal text compared below is the built-in English one.
    currentLanguageFile().clear();
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused
    };
    const Case cases[] = {
        {"192.168.0.17", "192.168.0.17"},
        {" 10.0.0.5 ", "10.0.0.5"},
        // Written as discovery reports it, so both find the same row.
        {"192.168.000.017", "192.168.0.17"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"COM1", "COM1"},
        {"com9", "COM9"},
        {"COM0", nullptr},
        {"COM10", nullptr},
        {"COMX", nullptr},
        {"CUM3", nullptr},
        {"10.0.0", nullptr},
        {"10.0.0.5.6", nullptr},
        {"10.0.0.256", nullptr},
        {"10.0.0.-1", nullptr},
        {"10.0..5", nullptr},
        {"10.0.0.1234", nullptr},
        {"scale.local", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        // A refusal is expected: reaching ADD_FAILURE means the call returned, and the catch
        // checks the whole message, which quotes the typed text untrimmed; an exception of another
        // type escapes and fails the test.
        if (!c.stored) {
            try {
                CheckedScaleAddress(typed);
                ADD_FAILURE() << "taken: " << c.typed;
            } catch (const UserError& e) {
                EXPECT_EQ(e.text(), QStringLiteral("Not a scale address: \"") + typed +
                                        QStringLiteral("\" (an IPv4 address such as "
                                                       "192.168.0.17, or COM1 to COM9)"));
            }
            continue;
        }
        // The case's label is streamed only when the stored form differs.
        EXPECT_EQ(CheckedScaleAddress(typed), QString::fromLatin1(c.stored)) << c.typed;
    }
}

// A scale added by hand is offered after the scales found, whether found or not; one
// found is offered once, where it was found. An address is never listed twice: adding
// one the list has takes its row over.
TEST_F(ScalesListTest, ScalesAddedByHandAreOfferedBesideTheFoundOnes) {
    // The second keypad gives one added scale a keypad other than the first.
    addKeypad(QStringLiteral("Second"), 1);
    addScaleRow(QStringLiteral("Old"), QStringLiteral("10.0.0.9"), QStringLiteral("Keypad 1"));
    // A row added without the by-hand mark, as discovery adds one, does not count.
    EXPECT_FALSE(HasScaleAddedByHand(db));
    // true means a new row was written; an empty name becomes New, com2 is stored as COM2 and an
    // empty keypad becomes Keypad 1, as the rows below show.
    EXPECT_TRUE(AddScaleByHand(
        db, {QStringLiteral("Kitchen"), QStringLiteral("127.0.0.5"), QStringLiteral("Second")}));
    EXPECT_TRUE(AddScaleByHand(db, {QString(), QStringLiteral("com2"), QString()}));
    EXPECT_TRUE(HasScaleAddedByHand(db));
    // The found scale of 10.0.0.9 becomes one added by hand, with the name given.
    EXPECT_FALSE(AddScaleByHand(
        db, {QStringLiteral("Bakery"), QStringLiteral("10.0.0.9"), QStringLiteral("Keypad 1")}));
    // Added after the by-hand calls, so its AddedByHand stays NULL and it is the last row.
    addScaleRow(QStringLiteral("Found"), QStringLiteral("10.0.0.8"), QStringLiteral("Keypad 1"));
    // Bakery holds the first place because it took over the old row in place rather than appending
    // one.
    EXPECT_EQ(scaleRows(true), (QStringList{
                                   QStringLiteral("Bakery|10.0.0.9|<null>|Keypad 1|1"),
                                   QStringLiteral("Kitchen|127.0.0.5|<null>|Second|1"),
                                   QStringLiteral("New|COM2|<null>|Keypad 1|1"),
                                   QStringLiteral("Found|10.0.0.8|<null>|Keypad 1|<null>"),
                               }));

    const FoundScales found{{QStringLiteral("10.0.0.7"), QStringLiteral("127.0.0.5")},
                            {QString(QChar(2)), QString(QChar(1))}};
    // The found addresses come first in their found order, then every by-hand address not found,
    // in row order, with an empty code; the by-hand address that was also found appears once, at
    // its found place.
    const FoundScales offered = OfferedScales(db, found);
    EXPECT_EQ(offered, (FoundScales{{QStringLiteral("10.0.0.7"), QStringLiteral("127.0.0.5"),
                                     QStringLiteral("10.0.0.9"), QStringLiteral("COM2")},
                                    {QString(QChar(2)), QString(QChar(1)), QString(), QString()}}))
        << testing::PrintToString(offered);
    // mid(1) skips the first item, the address unknown to the list.
    EXPECT_EQ(PrepareScaleChoice(db, offered).mid(1),
              (QStringList{QStringLiteral("Kitchen (IP: 127.0.0.5, Keypad: Second) ZUN"),
                           QStringLiteral("Bakery (IP: 10.0.0.9, Keypad: Keypad 1) "),
                           QStringLiteral("New (IP: COM2, Keypad: Keypad 1) ")}));
    // Nothing found: the scales added by hand are still there to choose.
    EXPECT_EQ(OfferedScales(db, {}).addresses,
              (QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("127.0.0.5"),
                           QStringLiteral("COM2")}));

    // Refused: the list stays as it was.
    const QStringList before = scaleRows(true);
    EXPECT_THROW(AddScaleByHand(db, {QStringLiteral("X"), QStringLiteral("10.0.0"), QString()}),
                 UserError);
    EXPECT_THROW(AddScaleByHand(db, {QStringLiteral("X"), QStringLiteral("10.0.0.1"),
                                     QStringLiteral("No such keypad")}),
                 UserError);
    EXPECT_EQ(scaleRows(true), before);
}

// EditScale takes a row index and the same name, address and keypad triple as AddScaleByHand.
TEST_F(ScalesListTest, EditAndRemoveByHand) {
    addScaleRow(QStringLiteral("Found"), QStringLiteral("10.0.0.8"), QStringLiteral("Keypad 1"));
    addScaleRow(QStringLiteral("Other"), QStringLiteral("10.0.0.9"), QStringLiteral("Keypad 1"));
    // Name and keypad alone: still a found scale.
    EditScale(db, 0, {QStringLiteral("Front"), QStringLiteral("10.0.0.8"), QString()});
    // The keypad left empty keeps the row's keypad, and AddedByHand stays NULL.
    EXPECT_EQ(scaleRows(true).first(), QStringLiteral("Front|10.0.0.8|<null>|Keypad 1|<null>"));
    // Another row's address is refused; a new address is the user's.
    EXPECT_THROW(EditScale(db, 0, {QStringLiteral("Front"), QStringLiteral("10.0.0.9"), {}}),
                 UserError);
    // COM12 fails the address check, as COM10 does in the address cases.
    EXPECT_THROW(EditScale(db, 0, {QStringLiteral("Front"), QStringLiteral("COM12"), {}}),
                 UserError);
    EditScale(db, 0, {QStringLiteral("Front"), QStringLiteral("COM4"), {}});
    // A changed address sets the by-hand mark to 1.
    EXPECT_EQ(scaleRows(true).first(), QStringLiteral("Front|COM4|<null>|Keypad 1|1"));

    // Every row of the address goes.
    addScaleRow(QStringLiteral("Twice"), QStringLiteral("10.0.0.9"), QStringLiteral("Keypad 1"));
    // RemoveScale returns how many rows it deleted; the second call finds none and returns 0.
    EXPECT_EQ(RemoveScale(db, QStringLiteral("10.0.0.9")), 2);
    EXPECT_EQ(RemoveScale(db, QStringLiteral("10.0.0.9")), 0);
    EXPECT_EQ(scaleRows(), QStringList{QStringLiteral("Front|COM4|<null>|Keypad 1")});
}

// A database made before scales could be added by hand has no AddedByHand column: it
// opens, gets the column, keeps its scales, and takes new ones by hand.
TEST(ScalesListFile, AnOlderDatabaseOpensAndTakesScalesByHand) {
    // The staged default database is copied so the table can be rewritten without touching the
    // program folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Old.sqlite"));
    ASSERT_TRUE(
        QFile::copy(stagedProgramFolder() + QStringLiteral("/System/Default.sqlite"), path));
    // Gives the owner read and write access so the copy can be changed and opened for writing.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        // A separate named connection rewrites ScalesSettings without an AddedByHand column and
        // with one scale row.
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        c.setDatabaseName(path);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        for (const char* sql :
             {"DROP TABLE ScalesSettings",
              "CREATE TABLE ScalesSettings (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
              "IP TEXT, State TEXT, Keypad TEXT)",
              "INSERT INTO ScalesSettings (Name, IP, State, Keypad) VALUES ('Till', "
              "'10.0.0.5', 'Offline', 'Keypad 1')"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    Database db;
    // Opening the old file must add the column; the by-hand call then needs it.
    db.open(path);
    AddScaleByHand(db, {QStringLiteral("Kitchen"), QStringLiteral("127.0.0.5"), QString()});
    const QList<KnownScale> scales = KnownScales(db);
    // The old scale kept its row and reads as found, not added by hand.
    ASSERT_EQ(scales.size(), 2);
    EXPECT_EQ(scales[0].name, QStringLiteral("Till"));
    EXPECT_FALSE(scales[0].addedByHand);
    EXPECT_EQ(scales[1].address, QStringLiteral("127.0.0.5"));
    EXPECT_TRUE(scales[1].addedByHand);
    db.close();
    // Reopening reads the mark back from the file, not from the open connection.
    db.open(path);
    EXPECT_TRUE(HasScaleAddedByHand(db));
}

// dmctl keeps the same list: a scale added by its address on loopback, where discovery
// finds nothing, receives an upload under its name and with its keypad.
TEST_F(ScalesListTest, DmctlAddsListsRemovesAndUploadsToAScaleByAddress) {
    const QString address = QStringLiteral("127.0.0.47");
    Sim& sim = startSim(address, QStringLiteral("by-hand"));
    addKeypad(QStringLiteral("Deli"), 7);
    // The path is kept and the database closed so every change in the cases comes from the dmctl
    // processes; it is reopened at the end to read what they wrote.
    const QString path = db.path();
    db.close();
    // Runs dmctl on the test database with English texts and the case's arguments, waits up to 30
    // seconds, and returns exit code, standard output and standard error.
    const auto dmctl = [&](const QStringList& args) {
        QProcess p;
        p.start(dmctlPath(), QStringList{QStringLiteral("--db"), path, QStringLiteral("--language"),
                                         QStringLiteral("ENG")} +
                                 args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    struct Case {
        QStringList args;
        int code;
        const char* out; // the whole of standard output
        // An empty text is contained in any string, so a case with "" accepts any standard error.
        const char* err; // contained in standard error
    };
    // Exit codes as the cases expect them: 0 for success, 2 for a bad address or missing
    // arguments, 1 for an unknown keypad or an address with no rows; the second remove of the same
    // address shows the first one took it out.
    const Case cases[] = {
        {{QStringLiteral("scales"), QStringLiteral("add"), QStringLiteral("Deli counter"), address,
          QStringLiteral("--keypad"), QStringLiteral("Deli")},
         0,
         "Scales added: 127.0.0.47\n",
         ""},
        {{QStringLiteral("scales"), QStringLiteral("add"), QStringLiteral("Back"),
          QStringLiteral("com3")},
         0,
         "Scales added: COM3\n",
         ""},
        {{QStringLiteral("scales"), QStringLiteral("add"), QStringLiteral("Bad"),
          QStringLiteral("127.0.0")},
         2,
         "",
         "Not a scale address: \"127.0.0\""},
        {{QStringLiteral("scales"), QStringLiteral("add"), QStringLiteral("Bad"),
          QStringLiteral("10.1.1.1"), QStringLiteral("--keypad"), QStringLiteral("Nope")},
         1,
         "",
         "Keypad not found: Nope"},
        {{QStringLiteral("scales"), QStringLiteral("add"), QStringLiteral("One")}, 2, "", "usage"},
        {{QStringLiteral("scales"), QStringLiteral("remove"), QStringLiteral("COM3")}, 0, "", ""},
        {{QStringLiteral("scales"), QStringLiteral("remove"), QStringLiteral("COM3")},
         1,
         "",
         "No scales of that address in the list: COM3"},
        {{QStringLiteral("scales"), QStringLiteral("list")},
         0,
         "127.0.0.47\tDeli counter\tDeli\tby hand\n",
         ""},
    };
    for (const Case& c : cases) {
        const auto [code, out, err] = dmctl(c.args);
        // The whole standard error is printed when the code differs, to show why dmctl failed.
        EXPECT_EQ(code, c.code) << c.args.join(u' ').toStdString() << "\n" << err.toStdString();
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
    }

    // The upload is addressed by the scale's address alone; discovery finds nothing on loopback.
    const auto [code, out, err] =
        dmctl({QStringLiteral("upload"), QStringLiteral("--scale"), address});
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Uploading completed (Deli counter <127.0.0.47>)")))
        << out.toStdString();
    // The keypad file reached the simulated scale in at least one frame.
    EXPECT_FALSE(sim.frames(QStringLiteral("keyboard.dat"), 1).isEmpty());
    db.open(path);
    // The keypad given when adding is stored with the scale in the database file.
    EXPECT_EQ(KeypadOfScale(db, address), QStringLiteral("Deli"));
}

// ScaleChoiceTicks holds the ticks of a choice among three items: in single choice a tick replaces
// the last one, in multiple choice ticks add up, out-of-range indexes tick nothing, and OK is
// enabled exactly when something is ticked.
TEST(ScaleChoiceTicks, SingleAndMultipleChoiceRules) {
    struct Step {
        const char* action; // "tick N", "untick N", "all", "none"
        QList<int> ticked;
        bool ok;
    };
    struct Case {
        bool single;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {true,
         {{"tick 0", {0}, true},
          {"tick 2", {2}, true},
          {"untick 2", {}, false},
          {"tick 9", {}, false},
          {"tick -1", {}, false}}},
        {false,
         {{"tick 0", {0}, true},
          {"tick 2", {0, 2}, true},
          {"untick 0", {2}, true},
          {"untick 2", {}, false},
          {"all", {0, 1, 2}, true},
          {"none", {}, false}}},
    };
    for (const Case& c : cases) {
        // Three items; nothing is ticked at first, so OK starts off.
        ScaleChoiceTicks ticks(3, c.single);
        EXPECT_FALSE(ticks.okEnabled());
        for (const Step& s : c.steps) {
            const QString a = QString::fromLatin1(s.action);
            if (a == QStringLiteral("all"))
                ticks.selectAll();
            else if (a == QStringLiteral("none"))
                ticks.selectNone();
            else
                ticks.change(a.section(u' ', 1).toInt(), a.startsWith(QStringLiteral("tick")));
            EXPECT_EQ(ticks.ticked(), s.ticked) << (c.single ? "single " : "multiple ") << s.action;
            EXPECT_EQ(ticks.okEnabled(), s.ok) << s.action;
        }
    }
}

TEST(ScalesList, DeleteQuestionNamesTheScale) {
    currentLanguageFile().clear();
    EXPECT_EQ(DeleteScaleCaption(), QStringLiteral("Delete Scales"));
    // The question puts the name, then the address after IP:, on a line of their own.
    EXPECT_EQ(DeleteScaleQuestion(QStringLiteral("Kitchen"), QStringLiteral("COM3")),
              QStringLiteral("Delete scales\nKitchen IP: COM3\nfrom list?"));
}

TEST(ScalesList, TroubleshootingListKeepsBothDefaults) {
    currentLanguageFile().clear();
    // Both lists are built from the built-in texts, since the language file was cleared.
    const QStringList upload = TroubleshootingLines(TroubleshootingFor::Upload);
    const QStringList download = TroubleshootingLines(TroubleshootingFor::Download);
    ASSERT_EQ(upload.size(), 11);
    EXPECT_EQ(upload[0], QStringLiteral("Scales not found..."));
    EXPECT_EQ(upload[1], QString());
    EXPECT_EQ(upload[3], QStringLiteral("1. The scales is switched off"));
    EXPECT_EQ(download[3], QStringLiteral("1. The scales is swithed off"));
    EXPECT_EQ(upload[10], QStringLiteral("- data exchange is blocked by the firewall"));
    // From index 4 on the two lists are the same.
    EXPECT_EQ(upload.mid(4), download.mid(4));
}

} // namespace
