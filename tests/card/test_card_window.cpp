/*
 * Drives the main window's memory-card commands from start to finish: the card dialog, the card
 * buttons of the goods and keys pages, and the load button of the totals page. The fixture starts
 * a quiet window over a scratch program folder. It replaces the dialog's drive list and the
 * commands' pauses with test hooks, and makes a folder that plays the card. Each test queues its
 * answer to the dialog with whenShown before the call that shows it, because the dialog is
 * answered from within that call. Panel texts gather in shown, and any error the window reports
 * fails the test at teardown.
 */
#include "app/gui/mainwindow.h"
#include "app/gui/messagepanel.h"
#include "app/langtext.h"
#include "comm/gui/transfercommands.h"
#include "db/backups.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/dbtexts.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/keyspage.h"
#include "editors/gui/totalspage.h"
#include "scalefiles/gui/cardcommands.h"
#include "scalefiles/gui/cardlist.h"

#include "guisupport.h"
#include "testsupport.h"

#include <QDir>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::gui;
using namespace dm::test;

namespace {

// A shown window over a scratch program folder, with a folder standing for the card.
class CardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // startQuietWindow hands back both the form and its message panel, and errors collects
        // whatever the window reports.
        StartedWindow started = startQuietWindow(folder.root(), errors);
        form = std::move(started.form);
        panel = started.panel;
        cards = form->cardCommands();
        // ASSERT_NE returns from SetUp on failure, so the hooks below are only installed when the
        // window has card commands.
        ASSERT_NE(cards, nullptr);
        // Each card command gets a PanelWatch in place of real pauses. It records the panel texts
        // into shown and calls during, which lets a test act while a command is still in progress.
        cards->makePauses = [this] { return std::make_unique<PanelWatch>(*panel, shown, during); };
        dialog = cards->cardList();
        // The dialog asks driveRoots for candidate cards. Returning the fixture's roots list lets
        // a test plug a card in just by assigning to roots, even while the dialog is open.
        dialog->driveRoots = [this] { return roots; };
        card = folder.path(QStringLiteral("card"));
        // The card folder exists from the start, but no root names it until a test sets roots.
        QDir().mkpath(card);
    }
    void TearDown() override {
        // Prints every error raised during the test, one per line.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        // The window goes first; folder is declared first, so it is destroyed last and outlives
        // form.
        form.reset();
    }
    // The next showing of the dialog picks the card (and the keypad, when given).
    void chooseOnShow(const QString& keypad = QString()) {
        // Must be registered before the call that shows the dialog. The keypad is set before Save
        // is clicked, so the returned choice carries it.
        whenShown(dialog, [this, keypad] {
            if (!keypad.isEmpty())
                dialog->CardKeypadCombo->setCurrentText(keypad);
            // Save is only enabled once a card root is known, so callers set roots first.
            QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
        });
    }
    // Runs a single-value query on the window's own connection. A failed query records a test
    // failure, and toInt of the invalid value then gives 0.
    int countOf(const char* sql) {
        QSqlQuery q(form->database().connection());
        EXPECT_TRUE(q.exec(QString::fromLatin1(sql)) && q.next());
        return q.value(0).toInt();
    }
    // Keeps the combo's order and any duplicates, so an equality check also proves each keypad
    // appears once.
    QStringList comboItems(const QComboBox* combo) const {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    ScratchProgramFolder folder;
    std::unique_ptr<TForm1> form;
    TMessagePanel* panel = nullptr;
    CardCommands* cards = nullptr;
    TCardList* dialog = nullptr;
    QString card;
    // What driveRoots returns; empty means no card is plugged in.
    QStringList roots;
    QStringList errors;
    // Panel texts in the order the running command showed them.
    QStringList shown;
    // Called by the PanelWatch while a command runs; an empty function means nothing is done.
    std::function<void()> during;
};

// Adds a second keypad and reads the names the dataset holds. The dialog must list exactly those:
// first for saving with the keypad choice shown, then for totals with it hidden.
TEST_F(CardWindowTest, DialogFollowsTheDrivesAndListsEachKeypadOnce) {
    QSqlQuery(form->database().connection())
        .exec(QStringLiteral("INSERT INTO KeyPads (ID, Name) VALUES (2, 'Second')"));
    form->database().keypads().refresh();
    const QStringList keypads = [&] {
        QStringList names;
        for (int r = 0; r < form->database().keypads().recordCount(); ++r)
            names << form->database().keypads().value(r, KeypadsDataSet::Name).toString();
        return names;
    }();
    ASSERT_TRUE(keypads.contains(QStringLiteral("Second")));

    // No card at first: only Cancel. A card reader plugged in shows within half a second.
    whenShown(dialog, [&] {
        // With no card the dialog opens at its fixed size, with Save disabled and the drive timer
        // polling.
        EXPECT_EQ(dialog->size(), QSize(292, 126));
        EXPECT_EQ(dialog->CardGroup->title(), QStringLiteral("Save database to memory card"));
        EXPECT_FALSE(dialog->SaveButton->isEnabled());
        EXPECT_TRUE(dialog->Timer1->isActive());
        EXPECT_EQ(comboItems(dialog->CardKeypadCombo), keypads);
        // A card mounted where the list does not look can be typed in.
        dialog->CardCombo->setEditText(card);
        EXPECT_TRUE(dialog->SaveButton->isEnabled());
        dialog->CardCombo->setEditText(QString());
        EXPECT_FALSE(dialog->SaveButton->isEnabled());
        roots = {card};
        // The timer picks up the new root. QTRY keeps the event loop running while it polls for up
        // to 1500 ms, which leaves margin above the half-second poll.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->SaveButton->isEnabled(), 1500);
        EXPECT_EQ(dialog->CardCombo->currentText(), card);
        dialog->CardKeypadCombo->setCurrentText(QStringLiteral("Second"));
        // DM_SCREENSHOT_DIR keeps a picture of the dialog.
        const QString shots = qEnvironmentVariable("DM_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            EXPECT_TRUE(dialog->grab().save(shots + QStringLiteral("/carddialog.png")));
        }
        QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
    });
    // true asks for the saving form with the keypad choice. The callback above answers the dialog
    // before this call returns.
    std::optional<CardChoice> choice = cards->chooseCard(true);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->root, card);
    EXPECT_EQ(choice->keypad, QStringLiteral("Second"));
    // Closing the dialog stops the drive polling.
    EXPECT_FALSE(dialog->Timer1->isActive());
    KeypadsDataSet& k = form->database().keypads();
    // Picking a keypad in the dialog also moves the keypads dataset's current row to it.
    EXPECT_EQ(k.value(k.currentRow(), KeypadsDataSet::Name).toString(), QStringLiteral("Second"));

    // Shown again, for totals: each keypad once, the keypad choice hidden, then back.
    whenShown(dialog, [&] {
        EXPECT_EQ(comboItems(dialog->CardKeypadCombo), keypads);
        EXPECT_TRUE(dialog->CardKeypadCombo->isHidden());
        EXPECT_TRUE(dialog->KeypadLabel->isHidden());
        QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
    });
    // false is the totals form, and Cancel yields no choice.
    EXPECT_FALSE(cards->chooseCard(false));
    // The keypad combo is visible again after the totals dialog, so the next save shows it.
    EXPECT_FALSE(dialog->CardKeypadCombo->isHidden());
}

// Saves through the goods page button while checking that a second card command is refused
// mid-run. It then loads only the goods back through the keys page button.
TEST_F(CardWindowTest, SaveAndLoadThroughThePageButtons) {
    form->database().products().append({{QStringLiteral("PLU"), 7},
                                        {QStringLiteral("RVTName"), QStringLiteral("Tea")},
                                        {QStringLiteral("Price"), QStringLiteral("1.50")}});
    roots = {card};
    chooseOnShow();
    // While a card command runs no other command starts, of either kind.
    int finished = 0;
    QObject::connect(cards, &CardCommands::commandFinished, [&] { ++finished; });
    bool tried = false;
    // tried makes the checks run on the first panel update only; every later call returns at once.
    during = [&] {
        if (tried)
            return;
        tried = true;
        EXPECT_TRUE(TransferCommands::isRunning());
        EXPECT_FALSE(form->keysPage()->KeypadToCardButton->isEnabled());
        // A totals load started during the save finishes immediately. This raises finished to 1
        // before the save itself ends.
        cards->LoadTotalsButtonClick();
        EXPECT_EQ(finished, 1); // refused at once, without a dialog
    };
    QTest::mouseClick(form->goodsPage()->ProductsToCardButton, Qt::LeftButton);
    // Both the refused command and the save emitted commandFinished.
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(form->keysPage()->KeypadToCardButton->isEnabled());
    // QDir::Name sorts case-sensitively, so the upper-case RVT.dat comes before the lower-case
    // names.
    EXPECT_EQ(QDir(card).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("RVT.dat"), QStringLiteral("keyboard.dat"),
                           QStringLiteral("products.dat"), QStringLiteral("salesmen.dat")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Goods file making..."),
                                  QStringLiteral("Ticket file making..."),
                                  QStringLiteral("Keypad file making..."),
                                  QStringLiteral("Saving completed successfully")}));
    // The panel is hidden once the save has ended.
    EXPECT_FALSE(panel->isVisible());

    // Only the goods file left on the card: the goods come back and the page shows them.
    for (const char* name : {"RVT.dat", "keyboard.dat", "salesmen.dat"})
        QFile::remove(QDir(card).filePath(QString::fromLatin1(name)));
    // Products are emptied so that the count below can only come from the card.
    QSqlQuery(form->database().connection()).exec(QStringLiteral("DELETE FROM Products"));
    form->database().products().refresh();
    shown.clear();
    // Clearing during lets the load run without the mid-command checks.
    during = nullptr;
    chooseOnShow();
    QTest::mouseClick(form->keysPage()->KeypadFromCardButton, Qt::LeftButton);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM Products WHERE PLU = 7"), 1);
    // The goods grid reflects the imported row without further action.
    EXPECT_EQ(form->goodsPage()->ProductsGrid->model()->rowCount(), 1);
    // The panel names the copy of the database that holds the goods replaced.
    const QStringList backups = ListBackups(form->database().path());
    ASSERT_EQ(backups.size(), 1);
    // The first text joins the progress note with the backup's path. Each of the three removed
    // files then gives its own failure line.
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("Reading in progress...\n") + dbtext::backupKept(backups[0]),
                     QStringLiteral("Reading failed"), QStringLiteral("Reading failed"),
                     QStringLiteral("Reading failed")}));
    EXPECT_FALSE(panel->isVisible());
}

// Loading totals clears the search text, fills the grid with the two rows of the sample file, and
// enables Delete.
TEST_F(CardWindowTest, TotalsLoadClearsThePeriodAndEnablesDelete) {
    ASSERT_TRUE(QFile::copy(testDataDir() + QStringLiteral("/scalefiles/totals_examples.dat"),
                            QDir(card).filePath(QStringLiteral("summary.dat"))));
    TotalsPage* page = form->totalsPage();
    // A search text is set first so the test can see the load clear it.
    page->TotalsSearchEdit->setText(QStringLiteral("999"));
    EXPECT_FALSE(page->DeleteTotalsButton->isEnabled());
    roots = {card};
    chooseOnShow();
    QTest::mouseClick(page->LoadTotalsButton, Qt::LeftButton);
    EXPECT_TRUE(page->TotalsSearchEdit->text().isEmpty());
    EXPECT_EQ(page->TotalsGrid->model()->rowCount(), 2);
    // Rows loaded from a card carry miniSD in both Scales and IP.
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM Totals WHERE Scales = 'miniSD' AND IP = 'miniSD'"), 2);
    EXPECT_TRUE(page->DeleteTotalsButton->isEnabled());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Reading completed successfully")});
}

} // namespace
