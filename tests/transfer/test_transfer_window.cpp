/*
 * Drives the main window TForm1 through its transfer commands with widgets clicked by QTest,
 * against simulated scales on loopback, and checks the scale choice dialog, the message panel, the
 * scales group of the settings page, its serial-ports box and the run panel of several scales.
 * TransferWindowTest starts a quiet window, sends command errors into a list that TearDown
 * requires to be empty, replaces discovery with a fixed found list through found(), and records
 * each text the panel shows into shown through a PanelWatch, which also runs the optional during
 * callback. Dialogs are answered by whenShown callbacks registered before the click that opens
 * them, so checks after a click see the command already ended.
 */
#include "app/gui/mainwindow.h"
#include "app/gui/messagepanel.h"
#include "app/gui/settingspage.h"
#include "app/inifile.h"
#include "comm/fleetplan.h"
#include "comm/gui/runpanel.h"
#include "comm/gui/scaleeditdialog.h"
#include "comm/gui/scalesform.h"
#include "comm/gui/scalesgroup.h"
#include "comm/gui/serialprobebox.h"
#include "comm/gui/transfercommands.h"
#include "comm/runtablemodel.h"
#include "comm/scaleslist.h"
#include "comm/scaleuploadcolumns.h"
#include "db/transferjournal.h"
#include "editors/gui/goodsdelegate.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/totalspage.h"
#include "scalefiles/gui/cardcommands.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/totalsfile.h"

#include "guisupport.h"
#include "transfertest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace dm;
using namespace dm::gui;
using namespace dm::test;

namespace {

// Scales of this file live on 127.0.0.70 to 127.0.0.74; nothing listens on .74.
const QString kScale = QStringLiteral("127.0.0.70");

// Clicks the centre of the row on the viewport, as a user does, so the list's own click handling
// decides the tick instead of the test setting it.
void clickItem(QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// Fixture shared by the window tests, holding a scratch program folder and the window built on it.
class TransferWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The started window and its message panel; the form is owned here.
        StartedWindow started = startQuietWindow(folder.root(), errors);
        form = std::move(started.form);
        panel = started.panel;
        commands = form->transferCommands();
        ASSERT_NE(commands, nullptr);
        commands->setMessagePanel(panel);
        // Errors go into the list instead of a message box, so a test neither blocks on one nor
        // misses one.
        commands->reportError = [this](const QString& e) { errors << e; };
        // A short wait for an answer's first byte, so an exchange that gets no answer ends sooner.
        commands->linkTimings.firstByteMs = 400;
        // Every command's pauses are watched by a new PanelWatch recording into shown and calling
        // during.
        commands->makePauses = [this] {
            return std::make_unique<PanelWatch>(*panel, shown, during);
        };
        // The transfer buttons start disabled until discovery has ended a pass, as the by-address
        // test shows, so they are turned on here.
        for (QToolButton* b : form->transferButtons())
            b->setEnabled(true);
    }
    void TearDown() override {
        // Any error a command reported fails the test.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        form.reset();
    }
    void found(const QStringList& addresses) {
        // Replaces discovery: every address given is found with code 2.
        commands->foundScales = [addresses] {
            return FoundScales{addresses, QStringList(addresses.size(), QString(QChar(2)))};
        };
    }
    QString exported(const QString& name) const {
        return folder.path(QStringLiteral("Export/") + name);
    }
    // Goods of that name in the database file, read apart from the window's connection.
    qint64 goodsNamedInFile(const QString& goodsName) {
        const QString connection = QStringLiteral("transfer-window-file");
        qint64 n = -1;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            c.setDatabaseName(form->database().path());
            EXPECT_TRUE(c.open());
            QSqlQuery q(c);
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM Products WHERE RVTName = ?"));
            q.addBindValue(goodsName);
            // n stays -1 when the query fails or returns no row.
            if (q.exec() && q.next())
                n = q.value(0).toLongLong();
        }
        // The connection objects end with the block above, before the connection is removed.
        QSqlDatabase::removeDatabase(connection);
        return n;
    }
    // Types into a goods cell as the user does; the cell's editor stays open.
    void typeIntoGoodsCell(int row, int field, const QString& text) {
        GoodsPage* goods = form->goodsPage();
        QApplication::setActiveWindow(form.get());
        goods->ProductsGrid->setFocus();
        goods->ProductsGrid->setCurrentIndex(goods->ProductsGrid->model()->index(row, field));
        QTest::keyClick(goods->ProductsGrid, text.front().toLatin1());
        auto* editor = qobject_cast<QLineEdit*>(goods->gridDelegate()->openEditor());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
    }

    ScratchProgramFolder folder;
    std::unique_ptr<TForm1> form;
    TMessagePanel* panel = nullptr;
    TransferCommands* commands = nullptr;
    QStringList errors;
    // Every text the message panel showed during a command, in order.
    QStringList shown;
    // Run by the PanelWatch while a command pauses; left empty when unset.
    std::function<void()> during;
};

TEST_F(TransferWindowTest, OneUploadThroughTheWindowWithTheMessagePanel) {
    QTemporaryDir scaleFiles;
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {QStringLiteral("--address"), kScale, QStringLiteral("--folder"), scaleFiles.path()}));
    found({kScale});
    QStringList items;
    // The handler reads the items, checks the pending scale is ticked, and accepts.
    whenShown(commands->scalesForm(), [&] {
        TScalesForm* dialog = commands->scalesForm();
        for (int i = 0; i < dialog->ScalesList->count(); ++i)
            items << dialog->ScalesList->item(i)->text();
        // A scale that never took an upload is pending: ticked at first.
        EXPECT_EQ(dialog->tickedItems(), QList<int>{0});
        EXPECT_TRUE(dialog->OkButton->isEnabled());
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    // While the scale is being served: a second command does not start, and what the
    // user does to the window waits.
    int refused = 0;
    bool tried = false;
    commands->clearTotalsFilter = [&] { ++refused; };
    // Runs once, the first time the panel shows the upload text: the command is running, the goods
    // upload button is off, a totals download is tried and the fifth tab is clicked; neither may
    // take effect.
    during = [&] {
        if (tried || !panel->messageLabel()->text().startsWith(QStringLiteral("Uploading data")))
            return;
        tried = true;
        EXPECT_TRUE(TransferCommands::isRunning());
        EXPECT_FALSE(form->goodsPage()->TransmitProductsButton->isEnabled());
        commands->DownloadTotalsButtonClick();
        QTabBar* tabs = form->pageControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    };
    // The page before the upload, to show the tab click did not change it.
    const int page = form->pageControl()->currentIndex();

    QTest::mouseClick(form->goodsPage()->TransmitProductsButton, Qt::LeftButton);

    // The address, unknown to the list, is shown as a new scale in the dialog.
    EXPECT_EQ(items, QStringList{QStringLiteral("Новые (IP: 127.0.0.70, Keypad: Keypad 1) QEL")});
    EXPECT_TRUE(tried);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(form->pageControl()->currentIndex(), page);
    EXPECT_FALSE(TransferCommands::isRunning());
    EXPECT_TRUE(form->goodsPage()->TransmitProductsButton->isEnabled());
    EXPECT_FALSE(panel->isVisible());
    for (const QString& text :
         {QStringLiteral("Goods file making..."), QStringLiteral("Connecting..."),
          QStringLiteral("Uploading data (New <127.0.0.70>)"),
          QStringLiteral("Uploading completed (New <127.0.0.70>)")})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString() << "\n"
                                          << shown.join(u'\n').toStdString();
    // What arrived is what the database makes.
    QTemporaryDir made;
    // The same database writes the four upload files into a temporary folder; each must equal,
    // byte for byte, the file of that name the simulated scale stored.
    ScaleFiles files(form->database(), made.path());
    const QStringList paths{files.WriteGoodsFile(), files.WriteTicketFile(),
                            files.WriteOperatorsFile(), files.WriteKeypadFile()};
    for (const QString& path : paths)
        EXPECT_EQ(readFile(QDir(scaleFiles.path()).filePath(QFileInfo(path).fileName())),
                  readFile(path))
            << path.toStdString();
    // The dialog gave the new scale its row before the run.
    EXPECT_EQ(form->database()
                  .scales()
                  .lookup(QStringLiteral("IP"), kScale, QStringLiteral("Name"))
                  .toString(),
              QStringLiteral("New"));
}

TEST_F(TransferWindowTest, TotalsThroughTheWindowComeUnfiltered) {
    const QString address = QStringLiteral("127.0.0.72");
    QTemporaryDir scaleFiles;
    QByteArray totals;
    // One totals record appended to the bytes of a Totals.dat file.
    AppendTotalsRecord(totals, {12, false, 2500, 4, 7000, 11,
                                QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::UTC)});
    // The file is in the scale's folder before the simulator starts, so the scale serves it.
    writeFile(QDir(scaleFiles.path()).filePath(QStringLiteral("Totals.dat")), totals);
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {QStringLiteral("--address"), address, QStringLiteral("--folder"), scaleFiles.path()}));
    found({address});
    TotalsPage* page = form->totalsPage();
    // A search text and a disabled delete button, both of which the download must reset.
    page->TotalsSearchEdit->setText(QStringLiteral("zzz"));
    page->DeleteTotalsButton->setEnabled(false);
    whenShown(commands->scalesForm(), [&] {
        TScalesForm* dialog = commands->scalesForm();
        // Totals are chosen in multiple choice: the select-all button shows.
        EXPECT_TRUE(dialog->SelectAllButton->isVisible());
        QTest::mouseClick(dialog->SelectAllButton, Qt::LeftButton);
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });

    QTest::mouseClick(page->DownloadTotalsButton, Qt::LeftButton);

    // The filter was cleared, the one record read carries the scale's address, and deleting is
    // possible again.
    EXPECT_TRUE(page->TotalsSearchEdit->text().isEmpty());
    EXPECT_EQ(form->database().totals().recordCount(), 1);
    EXPECT_EQ(form->database().totals().value(0, TotalsDataSet::IP).toString(), address);
    EXPECT_TRUE(page->DeleteTotalsButton->isEnabled());
    // The totals message puts the address after the name in its own form, not the upload's.
    EXPECT_TRUE(shown.contains(QStringLiteral("Downloading completed (New(127.0.0.72)")))
        << shown.join(u'\n').toStdString();
    EXPECT_FALSE(panel->isVisible());
}

// The one dialog says what each command does: totals are read, the rest keep the
// upload's texts, also after a totals run.
TEST_F(TransferWindowTest, TheTotalsChoiceReadsTotalsAndTheOthersKeepTheirTexts) {
    found({kScale});
    QStringList seen;
    // Registers a handler for the next showing of the dialog that records its group title and OK
    // text, then cancels.
    const auto cancelAndNote = [&] {
        whenShown(commands->scalesForm(), [&] {
            TScalesForm* dialog = commands->scalesForm();
            seen << dialog->ScalesGroup->title() + u'|' + dialog->OkButton->text();
            QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
        });
    };
    // Totals come first, so the second entry shows the upload texts are back after a totals run.
    cancelAndNote();
    QTest::mouseClick(form->totalsPage()->DownloadTotalsButton, Qt::LeftButton);
    cancelAndNote();
    QTest::mouseClick(form->goodsPage()->TransmitProductsButton, Qt::LeftButton);
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("Select the scales to read totals from|Read totals"),
                           QStringLiteral("SelectScales|Upload")}));
}

TEST_F(TransferWindowTest, NoScaleFoundShowsTheTroubleshootingListAndMakesNothing) {
    // An empty found list: the commands show no choice dialog.
    found({});
    struct Case {
        QToolButton* button;
        TroubleshootingFor which;
    };
    const Case cases[] = {
        {form->goodsPage()->TransmitProductsButton, TroubleshootingFor::Upload},
        {form->goodsPage()->ReceiveProductsButton, TroubleshootingFor::Download},
    };
    for (const Case& c : cases) {
        QStringList lines;
        // The panel's text is split into lines and compared whole with the troubleshooting list of
        // that command.
        whenShown(panel, [&] {
            lines = panel->messageLabel()->text().split(u'\n');
            QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(lines, TroubleshootingLines(c.which));
        EXPECT_FALSE(panel->isVisible());
        // The cancelled upload made no goods file in the export folder.
        EXPECT_FALSE(QFileInfo::exists(exported(QStringLiteral("products.dat"))));
    }
}

TEST_F(TransferWindowTest, ScaleChoiceDialogInSingleAndMultipleChoice) {
    struct Case {
        bool single;
        QList<int> clicks;
        QList<int> ticked;
    };
    // Single choice: clicking row 2 after row 0 moves the tick; clicking row 1 twice takes its
    // tick away. Multiple choice keeps both.
    const Case cases[] = {
        {true, {0, 2}, {2}},
        {true, {1, 1}, {}},
        {false, {0, 2}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.single ? "single" : "multiple");
        // A dialog built apart from the window, with default texts and no language file loaded.
        TScalesForm dialog;
        dialog.SingleScaleChoice = c.single;
        dialog.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        dialog.show();
        EXPECT_EQ(dialog.ScalesGroup->title(), QStringLiteral("SelectScales"));
        EXPECT_EQ(dialog.OkButton->text(), QStringLiteral("Upload"));
        EXPECT_EQ(dialog.SelectAllButton->isVisible(), !c.single);
        EXPECT_EQ(dialog.SelectNoneButton->text(), QStringLiteral("Unselect all"));
        EXPECT_FALSE(dialog.OkButton->isEnabled());
        for (int row : c.clicks)
            clickItem(dialog.ScalesList, row);
        EXPECT_EQ(dialog.tickedItems(), c.ticked);
        EXPECT_EQ(dialog.OkButton->isEnabled(), !c.ticked.isEmpty());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dialog.ScalesList->item(i)->checkState() == Qt::Checked,
                      c.ticked.contains(i));
        // Only multiple choice has the select buttons: select all enables OK, select none turns it
        // off.
        if (!c.single) {
            QTest::mouseClick(dialog.SelectAllButton, Qt::LeftButton);
            EXPECT_EQ(dialog.tickedItems(), (QList<int>{0, 1, 2}));
            EXPECT_TRUE(dialog.OkButton->isEnabled());
            QTest::mouseClick(dialog.SelectNoneButton, Qt::LeftButton);
            EXPECT_FALSE(dialog.OkButton->isEnabled());
        }
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
        // Cancel rejects the dialog.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

// The scales pending a turn come ticked at first, once; the user may change them. The
// offer of only the files that changed shows when the command asks for it and keeps the
// user's choice.
TEST(ScaleChoiceDialog, TicksAtFirstAndOffersTheChangedFilesOnly) {
    currentLanguageFile().clear();
    struct Case {
        bool single;
        QList<int> initial;
        QList<int> ticked;
    };
    // The initial ticks are set before the items: out-of-range indexes are dropped, and single
    // choice keeps only the last one given.
    const Case cases[] = {
        {false, {0, 2}, {0, 2}},
        {false, {2, 5, -1}, {2}},
        {false, {}, {}},
        {true, {0, 2}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.single ? "single " : "multiple ") << c.initial.size());
        TScalesForm dialog;
        dialog.SingleScaleChoice = c.single;
        dialog.setInitialTicks(c.initial);
        dialog.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        dialog.show();
        EXPECT_EQ(dialog.tickedItems(), c.ticked);
        EXPECT_EQ(dialog.OkButton->isEnabled(), !c.ticked.isEmpty());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dialog.ScalesList->item(i)->checkState() == Qt::Checked,
                      c.ticked.contains(i));
        // A click adds to the initial ticks in multiple choice and replaces them in single choice;
        // either way row 1 ends ticked.
        clickItem(dialog.ScalesList, 1);
        EXPECT_TRUE(dialog.tickedItems().contains(1));
        dialog.hide();
        dialog.show(); // the first ticks were for one showing
        EXPECT_TRUE(dialog.tickedItems().isEmpty());
    }

    // The changed-files box shows only while OfferChangedOnly is set.
    TScalesForm dialog;
    dialog.setItems({QStringLiteral("a")});
    dialog.show();
    EXPECT_FALSE(dialog.ChangedOnlyBox->isVisible());
    EXPECT_FALSE(dialog.changedOnly());
    dialog.hide();
    dialog.OfferChangedOnly = true;
    dialog.show();
    ASSERT_TRUE(dialog.ChangedOnlyBox->isVisible());
    EXPECT_EQ(dialog.ChangedOnlyBox->text(), QStringLiteral("Only the files that changed"));
    EXPECT_FALSE(dialog.changedOnly());
    // Clicks near the left edge, where the check box's indicator is, halfway down.
    QTest::mouseClick(dialog.ChangedOnlyBox, Qt::LeftButton, {},
                      QPoint(8, dialog.ChangedOnlyBox->height() / 2));
    EXPECT_TRUE(dialog.changedOnly());
    dialog.hide();
    dialog.show();
    // The user's choice survives hiding and showing while the offer stays on.
    EXPECT_TRUE(dialog.changedOnly());
    // A command that does not offer it never gets it.
    dialog.hide();
    dialog.OfferChangedOnly = false;
    dialog.show();
    EXPECT_FALSE(dialog.ChangedOnlyBox->isVisible());
    EXPECT_FALSE(dialog.changedOnly());
}

TEST_F(TransferWindowTest, ScalesGroupRefreshesAndDeletes) {
    ScalesGroupBox* group = form->settingsPage()->ScalesGroup;
    found({QStringLiteral("127.0.0.71")});
    // The settings page is shown before the refresh, so the group fills its grid from the
    // refreshed list.
    form->pageControl()->setCurrentIndex(TForm1::SettingsPageIndex);
    commands->refreshScalesList();

    QAbstractItemModel* model = group->ScalesGrid->model();
    ASSERT_EQ(model->rowCount(), 1);
    QStringList row;
    // Reads the columns from Name through Keypad of the one row.
    for (int c = ScalesDataSet::Name; c <= ScalesDataSet::Keypad; ++c)
        row << model->index(0, c).data().toString();
    EXPECT_EQ(row, (QStringList{QStringLiteral("New"), QStringLiteral("127.0.0.71"),
                                QStringLiteral("Online"), QStringLiteral("Keypad 1")}));
    EXPECT_EQ(group->keypadPickList(), QStringList{QStringLiteral("Keypad 1")});
    EXPECT_TRUE(group->ScalesGrid->isColumnHidden(ScalesDataSet::ID));
    // The address cannot be typed over in the grid; the keypad can.
    EXPECT_FALSE(model->flags(model->index(0, ScalesDataSet::IP)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, ScalesDataSet::Keypad)) & Qt::ItemIsEditable);
    EXPECT_TRUE(group->DeleteScalesButton->isEnabled());

    // Found no more: Offline, still listed.
    found({});
    commands->refreshScalesList();
    EXPECT_EQ(model->index(0, ScalesDataSet::State).data().toString(), QStringLiteral("Offline"));

    QStringList questions;
    // The delete question is answered by the ask callback: no keeps the row, yes removes it; both
    // times the question is recorded.
    for (bool yes : {false, true}) {
        group->ask = [&](const QString& caption, const QString& text) {
            questions << caption + u'|' + text;
            return yes;
        };
        QTest::mouseClick(group->DeleteScalesButton, Qt::LeftButton);
        EXPECT_EQ(model->rowCount(), yes ? 0 : 1);
    }
    EXPECT_EQ(questions.value(0),
              QStringLiteral("Delete Scales|Delete scales\nNew IP: 127.0.0.71\nfrom list?"));
    // With no row left, the delete button is off.
    EXPECT_FALSE(group->DeleteScalesButton->isEnabled());
}

// The scales list shows each scale's last upload and marks those that lack what an upload
// sends now: the one that took every file whole is not pending, the one never sent
// anything is; a price change makes both pending, and a turn recorded after a run shows
// once the group reads the journal again. Editing a name in the grid still works.
TEST_F(TransferWindowTest, ScalesListShowsLastUploadsAndMarksThePending) {
    ScalesGroupBox* group = form->settingsPage()->ScalesGroup;
    Database& db = form->database();
    // One goods row written with SQL, then the model refreshed so the window's data sets see it.
    QSqlQuery(db.connection())
        .exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, Type, Price) VALUES "
                             "(1, 'Milk', 'weight', '1.00')"));
    db.products().refresh();
    AddScaleByHand(db, {QStringLiteral("Kept"), QStringLiteral("127.0.0.71"), QString()});
    AddScaleByHand(db, {QStringLiteral("Never"), QStringLiteral("127.0.0.72"), QString()});
    // Records a finished turn for the address with the files an upload would send now, each with
    // all its blocks done and its digest, ending three seconds after it started.
    const auto turn = [&](const QString& address, const QString& started, TurnResult result) {
        const QTemporaryDir made;
        JournalTurn t;
        t.run = started;
        t.started = QDateTime::fromString(started, Qt::ISODate);
        t.ended = t.started.addSecs(3);
        t.address = address;
        t.result = result;
        // PlanUpload makes the files in a temporary folder; the first target is the one address.
        const QList<FleetTarget> sent = PlanUpload(db, made.path(), {address});
        for (const PlannedFile& f : sent.first().files)
            t.files.append({f.name, f.bytes, f.blocks, f.blocks, f.digest});
        TransferJournal(db).record(t);
    };
    // Only the first scale has a turn, so it alone is not pending.
    turn(QStringLiteral("127.0.0.71"), QStringLiteral("2026-12-13T10:02:00"),
         TurnResult::Completed);

    form->show();
    form->pageControl()->setCurrentIndex(TForm1::SettingsPageIndex);
    QAbstractItemModel* model = group->ScalesGrid->model();
    ASSERT_EQ(model->rowCount(), 2);
    const auto shown = [&] {
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << QStringList{model->index(r, ScalesDataSet::Name).data().toString(),
                                model->index(r, ScaleUploadColumns::LastUpload).data().toString(),
                                model->index(r, ScaleUploadColumns::Pending).data().toString()}
                        .join(u'|');
        return rows;
    };
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Kept|2026-12-13 10:02\nCompleted|"),
                                    QStringLiteral("Never||yes")}));
    EXPECT_EQ(model->headerData(ScaleUploadColumns::Pending, Qt::Horizontal).toString(),
              QStringLiteral("Pending"));
    // The pending cell explains itself in a tooltip.
    EXPECT_EQ(model->index(1, ScaleUploadColumns::Pending).data(Qt::ToolTipRole).toString(),
              QStringLiteral("An upload would send files these scales have not taken yet"));
    // The added columns are read-only: not editable, and setData on them fails.
    EXPECT_FALSE(model->flags(model->index(0, ScaleUploadColumns::LastUpload)) &
                 Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, ScaleUploadColumns::Pending), QStringLiteral("x")));

    // The price changes on the goods page; back on the settings page both are pending.
    form->pageControl()->setCurrentIndex(0);
    ASSERT_TRUE(db.products().setData(db.products().index(0, ProductsDataSet::Price),
                                      QStringLiteral("2.50")));
    form->pageControl()->setCurrentIndex(TForm1::SettingsPageIndex);
    // The new price makes the recorded files differ from what an upload would send, so the first
    // scale is pending again.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Kept|2026-12-13 10:02\nCompleted|yes"),
                                    QStringLiteral("Never||yes")}));

    // A run took the files to the second scale; the group is told after it.
    turn(QStringLiteral("127.0.0.72"), QStringLiteral("2026-12-14T09:30:00"),
         TurnResult::Completed);
    // The group reads the journal again only when told, as after a run.
    group->refreshUploadStates();
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Kept|2026-12-13 10:02\nCompleted|yes"),
                                    QStringLiteral("Never|2026-12-14 09:30\nCompleted|")}));

    // The list's own columns pass through the grid as before.
    ASSERT_TRUE(model->setData(model->index(1, ScalesDataSet::Name), QStringLiteral("Bakery")));
    EXPECT_EQ(KnownScales(db).value(1).name, QStringLiteral("Bakery"));
    EXPECT_EQ(shown().value(1), QStringLiteral("Bakery|2026-12-14 09:30\nCompleted|"));
}

// A scale added by hand that discovery did not find is offered with what a quick look
// at it tells: Online when it takes a connection, Offline when refused, and a serial one
// not tested.
TEST_F(TransferWindowTest, ScalesAddedByHandAreOfferedWithAQuickLook) {
    SimProcess sim;
    // A simulated scale answers on one of the two by-hand addresses; nothing listens on the other.
    ASSERT_TRUE(sim.start({QStringLiteral("--address"), QStringLiteral("127.0.0.73")}));
    Database& db = form->database();
    AddScaleByHand(db, {QStringLiteral("Near"), QStringLiteral("127.0.0.73"), QString()});
    AddScaleByHand(db, {QStringLiteral("Far"), QStringLiteral("127.0.0.74"), QString()});
    AddScaleByHand(db, {QStringLiteral("Back"), QStringLiteral("COM5"), QString()});
    // Discovery finds only the scale of the fixture's address, so the by-hand ones are offered
    // after it.
    found({kScale});
    QStringList settled;
    whenShown(commands->scalesForm(), [&] {
        QListWidget* list = commands->scalesForm()->ScalesList;
        const auto texts = [list] {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
            return out;
        };
        // Each by-hand item reads checking until its look ends; waits up to 5 seconds for every
        // one to settle.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !texts().join(u'|').contains(QStringLiteral("checking")); }, 5000));
        settled = texts();
        QTest::mouseClick(commands->scalesForm()->CancelButton, Qt::LeftButton);
    });
    // A goods download opens the choice dialog, which is cancelled after the texts are read.
    QTest::mouseClick(form->goodsPage()->ReceiveProductsButton, Qt::LeftButton);
    EXPECT_EQ(settled, (QStringList{
                           QStringLiteral("Новые (IP: 127.0.0.70, Keypad: Keypad 1) QEL"),
                           QStringLiteral("Near (IP: 127.0.0.73, Keypad: Keypad 1) Online"),
                           QStringLiteral("Far (IP: 127.0.0.74, Keypad: Keypad 1) Offline"),
                           QStringLiteral("Back (IP: COM5, Keypad: Keypad 1) not tested"),
                       }));
}

// The serial ports choice of the scales group goes into section Serial of terminal.ini;
// a list it cannot read is refused with the file as it was and the typing kept.
TEST_F(TransferWindowTest, SerialPortsChoiceIsWrittenToTerminalIni) {
    SerialProbeBox* box = form->settingsPage()->ScalesGroup->SerialProbeGroup;
    // The system's ports and the consoles are given by the test, not read from the machine.
    box->systemPorts = [] { return QStringList{QStringLiteral("/dev/ttyUSB0")}; };
    box->consoles = [] { return QStringList{QStringLiteral("/dev/ttyS0")}; };
    const QString ini = folder.path(QStringLiteral("System/terminal.ini"));
    // With no Serial section in terminal.ini, all ports are probed and the edit is off; a console
    // is listed as never probed.
    box->load();
    EXPECT_TRUE(box->AllPortsRadio->isChecked());
    EXPECT_FALSE(box->PortsEdit->isEnabled());
    EXPECT_EQ(box->ProbeInfoLabel->text(),
              QStringLiteral("Probed: COM1 /dev/ttyUSB0\nNever probed, the system console: "
                             "/dev/ttyS0"));

    // Choosing none writes Probe=none at once.
    QTest::mouseClick(box->NoPortsRadio, Qt::LeftButton);
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Serial"), QStringLiteral("Probe")),
              QStringLiteral("none"));
    EXPECT_TRUE(
        box->ProbeInfoLabel->text().startsWith(QStringLiteral("No serial port is probed.")));

    QTest::mouseClick(box->ListedPortsRadio, Qt::LeftButton);
    EXPECT_TRUE(box->PortsEdit->isEnabled());
    // PortsEditDone stores the typed list: Probe=list and one key for each COM name.
    box->PortsEdit->setText(QStringLiteral("COM2=/tmp/ttyA"));
    box->PortsEditDone();
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Serial"), QStringLiteral("Probe")),
              QStringLiteral("list"));
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Serial"), QStringLiteral("COM2")),
              QStringLiteral("/tmp/ttyA"));
    EXPECT_TRUE(box->ProbeInfoLabel->text().startsWith(QStringLiteral("Probed: COM2 /tmp/ttyA")));

    const QByteArray before = readFile(ini);
    // COM2 given twice cannot be read; the error is reported, terminal.ini keeps its bytes and the
    // edit keeps the typing.
    box->PortsEdit->setText(QStringLiteral("COM2=/tmp/a, COM2=/tmp/b"));
    box->PortsEditDone();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.value(0).startsWith(QStringLiteral("Serial ports not changed: ")))
        << errors.value(0).toStdString();
    errors.clear();
    EXPECT_EQ(readFile(ini), before);
    EXPECT_EQ(box->PortsEdit->text(), QStringLiteral("COM2=/tmp/a, COM2=/tmp/b"));
}

} // namespace

// A download whose scale choice is cancelled still brings every page back in line with
// the database (the window reloads after every download command).
TEST_F(TransferWindowTest, CancelledDownloadStillReloadsThePages) {
    found({kScale});
    // A goods row written with SQL behind the window's back; only a reload of the pages shows it.
    QSqlQuery(form->database().connection())
        .exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, Price) VALUES (77, 'Fig', "
                             "'1.00')"));
    const int shown = form->goodsPage()->ProductsGrid->model()->rowCount();
    whenShown(commands->scalesForm(),
              [&] { QTest::mouseClick(commands->scalesForm()->CancelButton, Qt::LeftButton); });
    // Called directly; the dialog is cancelled and the grid must still show one more row.
    commands->ReceiveProductsButtonClick();
    EXPECT_EQ(form->goodsPage()->ProductsGrid->model()->rowCount(), shown + 1);
    EXPECT_FALSE(TransferCommands::isRunning());
}

// A goods cell being typed into is stored, with the checks, before a transfer or card
// command starts; one the checks refuse starts no command and stays being edited.
TEST_F(TransferWindowTest, TypedGoodsCellIsStoredBeforeACommandStarts) {
    // Collects messages the window gives instead of showing them.
    CollectingNotifier notifier;
    form->setNotifier(&notifier);
    QSqlQuery(form->database().connection())
        .exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, Type, Price) VALUES "
                             "(1, 'Milk', 'weight', '1.00'), (2, 'Bread', 'weight', '1.00')"));
    form->database().products().refresh();
    form->goodsPage()->ProductsGrid->setEnabled(true);
    // Nothing found: the transfer commands go straight to the troubleshooting panel.
    found({});
    CardCommands* cards = form->cardCommands();
    qint64 storedAtStart = -1;
    QString name;
    // The card commands' first step; it counts the typed name in the file, then cancels.
    cards->chooseCard = [&](bool) -> std::optional<CardChoice> {
        storedAtStart = goodsNamedInFile(name);
        return std::nullopt;
    };
    // For the transfer commands the count is taken when the troubleshooting panel shows, which
    // then is closed.
    const auto closeTroubleshooting = [&] {
        whenShown(panel, [&] {
            storedAtStart = goodsNamedInFile(name);
            QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                              Qt::LeftButton);
        });
    };
    // Each case types a different name, so a count of 1 can only come from this case's typing
    // being stored before the command's first step.
    const struct {
        const char* name;
        QToolButton* button;
        bool panel;
    } cases[] = {
        {"Butter", form->goodsPage()->TransmitProductsButton, true},
        {"Cream", form->goodsPage()->ReceiveProductsButton, true},
        {"Kefir", form->goodsPage()->ProductsToCardButton, false},
        {"Cheese", form->goodsPage()->ProductsFromCardButton, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        name = QString::fromLatin1(c.name);
        // Reset so a command that never reached its first step leaves -1 and fails the check.
        storedAtStart = -1;
        c.button->setEnabled(true);
        typeIntoGoodsCell(0, ProductsDataSet::RVTName, name);
        if (c.panel)
            closeTroubleshooting();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(storedAtStart, 1);
        EXPECT_FALSE(TransferCommands::isRunning());
    }

    // Refused: the message, no command, the text still in the cell.
    bool started = false;
    cards->chooseCard = [&](bool) -> std::optional<CardChoice> {
        started = true;
        return std::nullopt;
    };
    for (QToolButton* button :
         {form->goodsPage()->TransmitProductsButton, form->goodsPage()->ProductsToCardButton}) {
        notifier.clear();
        whenShown(panel, [&] {
            started = true;
            QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                              Qt::LeftButton);
        });
        // Typing PLU 1 into the second row repeats the first row's PLU, which the checks refuse.
        typeIntoGoodsCell(1, ProductsDataSet::PLU, QStringLiteral("1"));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(notifier.messages(), QStringList{QStringLiteral("PLU exists: 1")});
        EXPECT_FALSE(started);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(button->isEnabled());
        // The editor is open again with the typed text; Escape drops it so the next button starts
        // from an unedited grid.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->goodsPage()->gridDelegate()->openEditor() != nullptr; }, 1000));
        auto* editor = qobject_cast<QLineEdit*>(form->goodsPage()->gridDelegate()->openEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QStringLiteral("1"));
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// A scale added by its address on loopback, where discovery finds nothing, in a window
// whose first discovery pass has not ended: the transfer buttons come on as soon as the
// scale is added, and the upload reaches it. The add dialog refuses a mistyped address
// and keeps what was typed.
TEST(TransferWindowByAddress, AScaleAddedByAddressReceivesAnUpload) {
    // A separate window, not the fixture's, so discovery runs with its own options from the start.
    const QString address = QStringLiteral("127.0.0.73");
    QTemporaryDir scaleFiles;
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {QStringLiteral("--address"), address, QStringLiteral("--folder"), scaleFiles.path()}));
    ScratchProgramFolder folder;
    // Shown in the picture; this window's discovery probes no serial port at all.
    writeFile(folder.path(QStringLiteral("System/terminal.ini")),
              "[Serial]\r\nProbe=list\r\nCOM1=/dev/ttyUSB0\r\n");
    QStringList errors;
    currentLanguageFile().clear();
    auto form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
    form->setErrorReporter([&errors](const QString& e) { errors << e; });
    // A first pass that listens for a minute, on loopback where nothing answers.
    DiscoveryOptions waiting;
    waiting.listenMs = 60000;
    waiting.bindAddress = QHostAddress(QStringLiteral("127.0.0.74"));
    waiting.interfaces = [] {
        return QList<InterfaceAddress>{
            {QStringLiteral("127.0.0.74"), QStringLiteral("255.255.255.254")}};
    };
    // The options are set before FormCreate, so the first pass uses them.
    form->discovery().setOptions(waiting);
    form->FormCreate();
    auto* panel = new TMessagePanel(form.get());
    form->setMessagePanel(panel);
    TransferCommands* commands = form->transferCommands();
    commands->setMessagePanel(panel);
    commands->reportError = [&errors](const QString& e) { errors << e; };
    QStringList shown;
    commands->makePauses = [&] { return std::make_unique<PanelWatch>(*panel, shown, nullptr); };
    ScalesGroupBox* group = form->settingsPage()->ScalesGroup;
    group->SerialProbeGroup->consoles = [] { return QStringList{QStringLiteral("/dev/ttyS0")}; };
    form->show();
    // 700 ms in, no pass has ended, so every transfer button is still off.
    QTest::qWait(700);
    EXPECT_FALSE(form->discovery().isDone());
    for (QToolButton* b : form->transferButtons())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    form->pageControl()->setCurrentIndex(TForm1::SettingsPageIndex);
    QString refused;
    bool stayedOpen = false;
    // First an address with three parts: the dialog shows the refusal and stays open with the
    // name; then the right address, and OK closes it.
    whenShown(group->editDialog(), [&] {
        ScaleEditDialog* dialog = group->editDialog();
        dialog->NameEdit->setText(QStringLiteral("Kitchen"));
        dialog->AddressEdit->setText(QStringLiteral("127.0.0"));
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        refused = dialog->ErrorLabel->isVisible() ? dialog->ErrorLabel->text() : QString();
        stayedOpen = dialog->isVisible() && dialog->NameEdit->text() == QStringLiteral("Kitchen");
        dialog->AddressEdit->setText(address);
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    QTest::mouseClick(group->AddScalesButton, Qt::LeftButton);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Not a scale address: \"127.0.0\"")))
        << refused.toStdString();
    EXPECT_TRUE(stayedOpen);

    QAbstractItemModel* model = group->ScalesGrid->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, ScalesDataSet::IP).data().toString(), address);
    // The grid row carries the by-hand mark.
    EXPECT_EQ(model->index(0, ScalesDataSet::AddedByHand).data().toInt(), 1);
    // Its state is what a look at it found.
    commands->refreshScalesList();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return model->index(0, ScalesDataSet::State).data().toString() ==
                   QStringLiteral("Online");
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->goodsPage()->TransmitProductsButton->isEnabled(); }, 2000));
    EXPECT_FALSE(form->discovery().isDone());

    // The picture of the scales group with the scale.
    const QString dir =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("DM_SCREENSHOT_DIR"));
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        ASSERT_TRUE(group->grab().toImage().save(dir + QStringLiteral("/scalesgroup.png")));
    }

    QStringList items;
    whenShown(commands->scalesForm(), [&] {
        TScalesForm* dialog = commands->scalesForm();
        // The item's last word turns Online once the look at the scale ends.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return dialog->ScalesList->item(0)->text().endsWith(QStringLiteral("Online")); },
            5000));
        items << dialog->ScalesList->item(0)->text();
        EXPECT_EQ(dialog->tickedItems(), QList<int>{0}); // pending: ticked at first
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    QTest::mouseClick(form->goodsPage()->TransmitProductsButton, Qt::LeftButton);
    EXPECT_EQ(items,
              QStringList{QStringLiteral("Kitchen (IP: 127.0.0.73, Keypad: Keypad 1) Online")});
    EXPECT_TRUE(shown.contains(QStringLiteral("Uploading completed (Kitchen <127.0.0.73>)")))
        << shown.join(u'\n').toStdString();
    // No goods: an empty goods file, which makes no file on the scale.
    for (const char* name : {"RVT.dat", "Salesmen.dat", "keyboard.dat"})
        EXPECT_TRUE(QFileInfo::exists(QDir(scaleFiles.path()).filePath(QString::fromLatin1(name))))
            << name;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    form.reset();
}

namespace {

// A run of several scales through the window: the run panel's rows and summary, and its
// Cancel. Scales on 127.0.6.x.
class FleetWindowTest : public TransferWindowTest {
protected:
    // The run panel is a child the window makes for a run of several scales; nullptr before the
    // first one.
    RunPanel* runPanel() { return form->findChild<RunPanel*>(); }
    QString cell(int row, int column) {
        const RunTableModel* model = runPanel()->model();
        return model->data(model->index(row, column)).toString();
    }
    // Appends count goods through the products model, PLU 1 to count, all of one type and price.
    void addGoods(int count) {
        Database& db = form->database();
        for (int plu = 1; plu <= count; ++plu)
            db.products().append({{QStringLiteral("PLU"), plu},
                                  {QStringLiteral("RVTName"), QStringLiteral("Goods %1").arg(plu)},
                                  {QStringLiteral("Type"), QStringLiteral("weight")},
                                  {QStringLiteral("Price"), QStringLiteral("1.50")}});
    }
    // All three scales are pending and come ticked; OK is accepted as is.
    void acceptTheTickedScales() {
        whenShown(commands->scalesForm(), [this] {
            TScalesForm* dialog = commands->scalesForm();
            EXPECT_EQ(dialog->tickedItems(), (QList<int>{0, 1, 2})); // all pending
            QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        });
    }
};

TEST_F(FleetWindowTest, ThreeScalesShowTheirRowsAndTheSummary) {
    QTemporaryDir files, stoppingFiles;
    SimProcess twoScales, stopping;
    // One simulator serves two scales with one folder; a second, on the third address, stops the
    // upload at block 1.
    ASSERT_TRUE(twoScales.start({QStringLiteral("--address"), QStringLiteral("127.0.6.1"),
                                 QStringLiteral("--address"), QStringLiteral("127.0.6.2"),
                                 QStringLiteral("--folder"), files.path()}));
    ASSERT_TRUE(stopping.start({QStringLiteral("--address"), QStringLiteral("127.0.6.3"),
                                QStringLiteral("--folder"), stoppingFiles.path(),
                                QStringLiteral("--stop-at-block"), QStringLiteral("1")}));
    addGoods(3);
    found({QStringLiteral("127.0.6.1"), QStringLiteral("127.0.6.2"), QStringLiteral("127.0.6.3")});
    acceptTheTickedScales();

    QTest::mouseClick(form->goodsPage()->TransmitProductsButton, Qt::LeftButton);

    // A run of several scales shows the run panel instead of the message panel.
    ASSERT_NE(runPanel(), nullptr);
    EXPECT_TRUE(runPanel()->isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(runPanel()->model()->rowCount(), 3);
    EXPECT_EQ(cell(0, RunTableModel::Address), QStringLiteral("127.0.6.1"));
    EXPECT_EQ(cell(0, RunTableModel::State), QStringLiteral("Completed"));
    EXPECT_EQ(cell(1, RunTableModel::State), QStringLiteral("Completed"));
    // The scale that stopped the upload is the one failure in the summary.
    EXPECT_EQ(cell(2, RunTableModel::State), QStringLiteral("Stopped by the scales"));
    EXPECT_EQ(cell(0, RunTableModel::Message),
              QStringLiteral("Uploading completed (New <127.0.6.1>)"));
    EXPECT_EQ(runPanel()->SummaryLabel->text(),
              QStringLiteral("Completed: 2, failed: 1, cancelled: 0"));
    // The run is over: the window takes commands again, the panel waits to be closed.
    EXPECT_FALSE(TransferCommands::isRunning());
    // The run has ended but the panel stays; its Cancel closes it.
    EXPECT_TRUE(runPanel()->CancelButton->isEnabled());
    QTest::mouseClick(runPanel()->CancelButton, Qt::LeftButton);
    EXPECT_FALSE(runPanel()->isVisible());
    // Each scale's turn is in the journal.
    EXPECT_EQ(TransferJournal(form->database()).turns().size(), 3);
}

TEST_F(FleetWindowTest, CancelInTheRunPanelEndsEveryTurn) {
    QTemporaryDir files;
    SimProcess slow;
    // Three scales that each wait 200 ms before answering a written block, so the run is still
    // going when Cancel is clicked.
    ASSERT_TRUE(slow.start({QStringLiteral("--address"), QStringLiteral("127.0.6.11"),
                            QStringLiteral("--address"), QStringLiteral("127.0.6.12"),
                            QStringLiteral("--address"), QStringLiteral("127.0.6.13"),
                            QStringLiteral("--folder"), files.path(),
                            QStringLiteral("--block-delay-ms"), QStringLiteral("200")}));
    addGoods(200); // several goods blocks
    found(
        {QStringLiteral("127.0.6.11"), QStringLiteral("127.0.6.12"), QStringLiteral("127.0.6.13")});
    acceptTheTickedScales();
    // Cancel as soon as a block has gone.
    QTimer poll;
    poll.setInterval(10);
    // Every 10 ms, once the panel shows, looks for a row with at least one block done; then stops
    // polling, so Cancel is clicked once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        RunPanel* p = runPanel();
        if (!p || !p->isVisible())
            return;
        for (int r = 0; r < p->model()->rowCount(); ++r)
            if (p->model()
                    ->data(p->model()->index(r, RunTableModel::Progress), RunTableModel::DoneRole)
                    .toInt() > 0) {
                poll.stop();
                QTest::mouseClick(p->CancelButton, Qt::LeftButton);
                return;
            }
    });
    poll.start();

    QTest::mouseClick(form->goodsPage()->TransmitProductsButton, Qt::LeftButton);

    ASSERT_NE(runPanel(), nullptr);
    // Each row, the ones not yet started included, ends Cancelled.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(cell(r, RunTableModel::State), QStringLiteral("Cancelled")) << r;
    EXPECT_EQ(runPanel()->SummaryLabel->text(),
              QStringLiteral("Completed: 0, failed: 0, cancelled: 3"));
    // Every turn in the journal was recorded as cancelled.
    for (const JournalTurn& t : TransferJournal(form->database()).turns())
        EXPECT_EQ(t.result, TurnResult::Cancelled);
    runPanel()->close();
}

} // namespace
