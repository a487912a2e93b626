/*
 * Tests MemoryCard without a window: saving the four scale files to a card folder, loading them
 * back, loading totals, the copy step on its own, and the check that tells removable volumes from
 * fixed ones. RecordingSink serves as both the message sink and the pauses. It logs each notice
 * with a colour tag and each pause into one list, so the exact order of messages and waits can be
 * compared. The fixture builds each MemoryCard afresh over the template database, an Export folder
 * for the made files and a card folder.
 */
#include "app/messagepanelsize.h"
#include "app/notifier.h"
#include "comm/transfersink.h"
#include "db/backups.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/dbtexts.h"
#include "editors/goodschecks.h"
#include "platform/removabledrives.h"
#include "scalefiles/memorycard.h"
#include "scalefiles/scalecodepage.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"

#include "scalefiletestdb.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace dm;

namespace {

// Records every notice with its colour and every pause.
class RecordingSink final : public TransferSink, public TransferPauses {
public:
    // The tag comes from comparing the colour with the panel colours: Pink gives pink, MoneyGreen
    // gives green, and any other colour gives blue.
    void showMessage(const QStringList& lines, QRgb colour) override {
        log << lines.join(u' ') + (colour == panelcolour::Pink         ? QStringLiteral(" [pink]")
                                   : colour == panelcolour::MoneyGreen ? QStringLiteral(" [green]")
                                                                       : QStringLiteral(" [blue]"));
    }
    void showTroubleshooting(const QStringList&) override {}
    // Hiding is logged so tests can see that the panel closes at the end.
    void hideMessage() override { log << QStringLiteral("hide"); }
    void showProgress() override {}
    void setProgressTotal(int) override {}
    void setProgressDone(int) override {}
    void hideProgress() override {}
    // Pauses are logged with their length and not waited, so the tests do not sleep.
    void pause(int ms) override { log << QStringLiteral("pause %1").arg(ms); }

    QStringList log;
};

class MemoryCardTest : public test::TemplateDbTest {
protected:
    void SetUp() override {
        TemplateDbTest::SetUp();
        // The code page the language load selects; without one every text is zero bytes.
        SelectScaleCodePage(1049);
        exportDir = filePath(QStringLiteral("Export"));
        card = filePath(QStringLiteral("card"));
        QDir().mkpath(card);
        // Goods checks report into notes; the goods-only load expects no note at all.
        InstallGoodsChecks(db, notes);
    }
    // The same sink is passed twice, once as the message sink and once as the pauses.
    MemoryCard memoryCard() { return MemoryCard(db, exportDir, sink, sink, notes); }
    QStringList cardFiles() const {
        auto names = QDir(card).entryList(QDir::Files);
        // Sorting ignores case so that names of any spelling compare in a fixed order.
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    // What the four card files carry: goods, ticket lines, operators and keys.
    QStringList cardData() const {
        // Each row becomes its fields joined by pipes, table name first, as the Products check
        // below shows.
        return test::rowsAsText(
            db.connection(),
            {"SELECT 'Products', PLU, RVTName, Type, Price, Barcode FROM Products ORDER BY PLU",
             "SELECT 'TicketLines', ID, Data FROM TicketLines ORDER BY ID",
             "SELECT 'Salesmen', ID, Name, Password FROM Salesmen ORDER BY ID",
             "SELECT 'Keys', ID, PLU FROM Keys ORDER BY ID"});
    }
    int count(const char* sql) {
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QString::fromLatin1(sql)) && q.next());
        return q.value(0).toInt();
    }

    QString exportDir, card;
    RecordingSink sink;
    CollectingNotifier notes;
};

TEST_F(MemoryCardTest, SaveWritesTheFourFilesWithItsMessagesAndPauses) {
    // Type is copied from the first existing product, so the new row uses a type the database
    // already holds. Barcode is left out, which gives the trailing pipe in the check below.
    db.products().append({{QStringLiteral("PLU"), 7},
                          {QStringLiteral("RVTName"), QStringLiteral("Tea")},
                          {QStringLiteral("Type"), db.products().value(0, 3)},
                          {QStringLiteral("Price"), QStringLiteral("1.50")}});
    // Key 101 is pointed at the new PLU so the keypad file carries it.
    exec(QStringLiteral("UPDATE Keys SET PLU = 7 WHERE ID = 101"));
    // Gives each operator a password derived from its ID; for example, ID 3 gets 4003.
    exec(QStringLiteral("UPDATE Salesmen SET Password = 4000 + ID"));
    db.keys().refresh();
    db.salesmen().refresh();
    ASSERT_TRUE(memoryCard().SaveFilesToCard(card));
    EXPECT_EQ(cardFiles(),
              (QStringList{QStringLiteral("keyboard.dat"), QStringLiteral("products.dat"),
                           QStringLiteral("RVT.dat"), QStringLiteral("salesmen.dat")}));
    // Each of the three making steps is followed by a one-second pause. Success is shown in green,
    // held for 1500 ms, then hidden.
    EXPECT_EQ(
        sink.log,
        (QStringList{QStringLiteral("Goods file making... [blue]"), QStringLiteral("pause 1000"),
                     QStringLiteral("Ticket file making... [blue]"), QStringLiteral("pause 1000"),
                     QStringLiteral("Keypad file making... [blue]"), QStringLiteral("pause 1000"),
                     QStringLiteral("Saving in progress... [blue]"),
                     QStringLiteral("Saving completed successfully [green]"),
                     QStringLiteral("pause 1500"), QStringLiteral("hide")}));

    // What was saved loads back over whatever the database held meanwhile, row for row.
    const QStringList saved = cardData();
    EXPECT_TRUE(saved.contains(QStringLiteral("Products|7|Tea|") +
                               db.products().value(0, 3).toString() + QStringLiteral("|1.50|")))
        << saved.join(u'\n').toStdString();
    exec(QStringLiteral("DELETE FROM Products"));
    exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, Type, Price) "
                        "VALUES (99, 'Stale', 'weight', '1.00')"));
    exec(QStringLiteral("UPDATE TicketLines SET Data = 'Stale line'"));
    exec(QStringLiteral("UPDATE Salesmen SET Name = 'Stale', Password = '1'"));
    exec(QStringLiteral("UPDATE Keys SET PLU = 99"));
    // Confirms that the edits changed something, so the reload has something to undo.
    ASSERT_NE(cardData(), saved);
    sink.log.clear();
    // An empty list means that no card file failed to load.
    EXPECT_EQ(memoryCard().LoadFilesFromCard(card), QStringList());
    EXPECT_EQ(cardData(), saved);
    // No pink notice means no step reported a failure.
    EXPECT_FALSE(sink.log.join(u'\n').contains(QStringLiteral("[pink]")));
}

// Makes the third copy fail and checks that copying stops there. The files copied before it stay,
// and the old upper-case goods file is overwritten in place.
TEST_F(MemoryCardTest, FailedCopyToTheCardLeavesItsOldFileAndReportsTheFailure) {
    // The card's salesmen.dat is a folder here, so the third copy fails.
    ASSERT_TRUE(QDir(card).mkdir(QStringLiteral("salesmen.dat")));
    QFile old(QDir(card).filePath(QStringLiteral("PRODUCTS.DAT")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Writes all four files into Export, which is the folder CopyFilesToCard reads from.
    ScaleFiles files(db, exportDir);
    files.WriteGoodsFile();
    files.WriteTicketFile();
    files.WriteOperatorsFile();
    files.WriteKeypadFile();
    // 3 is the position of the failing copy: the goods and ticket files went over, and
    // salesmen.dat failed.
    EXPECT_EQ(CopyFilesToCard(exportDir, card), 3);
    // keyboard.dat is absent, so nothing was tried after the failure. cardFiles lists files only,
    // so the salesmen.dat folder is not among the names compared below.
    EXPECT_FALSE(QFileInfo::exists(QDir(card).filePath(QStringLiteral("keyboard.dat"))));
    // The differently spelt file was replaced, not duplicated.
    EXPECT_EQ(cardFiles(),
              (QStringList{QStringLiteral("PRODUCTS.DAT"), QStringLiteral("RVT.dat")}));

    // The same folder also blocks a full save, which reports the failure in pink.
    EXPECT_FALSE(memoryCard().SaveFilesToCard(card));
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Saving failed [pink]")));
}

// Loads a card holding only a goods file under a mixed-case name. The goods are replaced, the
// other tables are untouched, a backup is kept, and each missing file is reported.
TEST_F(MemoryCardTest, LoadOfACardWithOnlyGoodsImportsThemAndReportsTheOtherThree) {
    ASSERT_TRUE(QFile::copy(test::testDataDir() + QStringLiteral("/scalefiles/goods_plu1_ab.dat"),
                            QDir(card).filePath(QStringLiteral("Products.DAT"))));
    exec(QStringLiteral("DELETE FROM Products"));
    exec(QStringLiteral("INSERT INTO Products (ID, PLU, RVTName, Type, Price, Barcode) "
                        "VALUES (1, 99, 'Before', 'kg', '1.00', '')"));
    db.products().refresh();
    // A search that hides the goods held does not keep them.
    db.products().setFilter([](const QVariantList&) { return false; });
    // Dumps the database and keeps the lines not starting with Products, so the other tables can
    // be compared after the load.
    const QStringList before = dump().filter(QRegularExpression(QStringLiteral("^(?!Products)")));

    // The missing files come back in the order of the loading steps.
    EXPECT_EQ(memoryCard().LoadFilesFromCard(card),
              (QStringList{QStringLiteral("RVT.dat"), QStringLiteral("salesmen.dat"),
                           QStringLiteral("keyboard.dat")}));
    QSqlQuery q(db.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT PLU FROM Products")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_FALSE(q.next());
    // No goods check raised a note on the imported goods.
    EXPECT_TRUE(notes.messages().isEmpty()) << notes.messages().join(u'\n').toStdString();
    EXPECT_EQ(dump().filter(QRegularExpression(QStringLiteral("^(?!Products)"))), before);
    // The goods replaced are in a copy of the database, which the panel names.
    const QStringList backups = ListBackups(db.path());
    ASSERT_EQ(backups.size(), 1);
    {
        // The scope ends the copy's Database object before the test goes on.
        Database copy;
        copy.open(backups[0]);
        ASSERT_EQ(copy.products().recordCount(), 1);
        EXPECT_EQ(copy.products().value(0, ProductsDataSet::RVTName).toString(),
                  QStringLiteral("Before"));
    }
    // The progress line is shown a second time with the backup path added. Each failure is
    // followed by a one-second pause, and the panel is hidden at the end.
    EXPECT_EQ(sink.log,
              (QStringList{QStringLiteral("Reading in progress... [blue]"),
                           QStringLiteral("Reading in progress... ") +
                               dbtext::backupKept(backups[0]) + QStringLiteral(" [blue]"),
                           QStringLiteral("pause 1000"), QStringLiteral("Reading failed [pink]"),
                           QStringLiteral("pause 1000"), QStringLiteral("Reading failed [pink]"),
                           QStringLiteral("pause 1000"), QStringLiteral("Reading failed [pink]"),
                           QStringLiteral("pause 1000"), QStringLiteral("hide")}));
}

// Loading totals fails on a card without them. It succeeds once SUMMARY.dat is present, with every
// row marked miniSD.
TEST_F(MemoryCardTest, TotalsFromACardCarryTheCardMarker) {
    // A card without totals reports the failure and adds nothing.
    EXPECT_FALSE(memoryCard().LoadTotalsFromCard(card));
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Reading failed [pink]")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Totals"), 0);

    QFile golden(test::testDataDir() + QStringLiteral("/scalefiles/totals_examples.dat"));
    // The upper-case name is still found by the load.
    ASSERT_TRUE(golden.copy(QDir(card).filePath(QStringLiteral("SUMMARY.dat"))));
    sink.log.clear();
    ASSERT_TRUE(memoryCard().LoadTotalsFromCard(card));
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Reading completed successfully [green]")));
    EXPECT_GT(count("SELECT COUNT(*) FROM Totals"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Totals WHERE Scales <> 'miniSD' OR IP <> 'miniSD'"), 0);
}

// Checks IsRemovableVolume against a fake sysfs block folder. A disk counts as removable when its
// removable file holds 1. Roots under /media or /run/media count too, even on a fixed or unknown
// disk, while floppies and tmpfs do not.
TEST(RemovableDrives, RemovableFlagMediaFoldersAndFloppies) {
    QTemporaryDir sys;
    ASSERT_TRUE(QDir(sys.path()).mkpath(QStringLiteral("sdb")));
    ASSERT_TRUE(QDir(sys.path()).mkpath(QStringLiteral("sda")));
    // Writes a disk's removable flag; the trailing newline is how sysfs presents the value.
    const auto flag = [&](const char* disk, const char* value) {
        QFile f(sys.path() + u'/' + QString::fromLatin1(disk) + QStringLiteral("/removable"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(value);
    };
    // mmcblk0 has no sd prefix, so the partition mmcblk0p1 must still map back to this folder.
    ASSERT_TRUE(QDir(sys.path()).mkpath(QStringLiteral("mmcblk0")));
    flag("sdb", "1\n");
    flag("mmcblk0", "1\n");
    flag("sda", "0\n");
    struct Case {
        const char* device;
        const char* root;
        bool card;
    } cases[] = {
        {"/dev/sdb1", "/mnt/x", true},       // partition of a removable disk
        {"/dev/mmcblk0p1", "/mnt/sd", true}, // a card in a built-in reader
        {"/dev/sda2", "/home", false},       // fixed disk
        {"/dev/sda2", "/media/u/USB", true}, // mounted by the desktop
        {"/dev/sdc1", "/run/media/u/SD", true},
        {"/dev/fd0", "/media/floppy", false},
        {"tmpfs", "/tmp", false},
    };
    // A failure names the device and root of the case that broke.
    for (const Case& c : cases)
        EXPECT_EQ(IsRemovableVolume(QString::fromLatin1(c.device), QString::fromLatin1(c.root),
                                    sys.path()),
                  c.card)
            << c.device << " " << c.root;
}

} // namespace
