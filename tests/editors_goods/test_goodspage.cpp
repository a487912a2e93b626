/*
 * Drives the goods page of a real main window with Qt Test clicks and keys, on a scratch program
 * folder whose terminal.ini selects ENG. Each test checks three things: what the grid shows, what
 * the products data set holds, and what reaches the database file. SetUp builds the window and
 * swaps the page's ask and error hooks for lambdas that record questions and errors. Notifier
 * messages are collected alongside them, and TearDown destroys the window and fails the test if
 * any error was reported. Helpers add goods straight into the data set, read the shown PLUs back,
 * query the file through the window's connection or a separate one, and type into cells through
 * the grid delegate's editor.
 */
#include "app/gui/mainwindow.h"
#include "app/inifile.h"
#include "app/notifier.h"
#include "app/shellstate.h"
#include "db/database.h"
#include "editors/goodschecks.h"
#include "editors/gui/goodsdelegate.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/totalspage.h"
#include "guisupport.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace dm;
using dm::gui::GoodsPage;
using dm::gui::TForm1;

namespace {

// One call of the page's ask hook, kept in call order so a test can check how many questions were
// asked and their exact caption and text.
struct Question {
    QString caption;
    QString text;
};

// The goods page of a real window on a scratch program folder and a fresh database.
class GoodsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The C locale is made the default so the window formats and reads numbers with a dot and
        // no grouping, which the expected strings such as "3.50" rely on.
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Language"),
                                  QStringLiteral("ENG")));
        form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
        test::keepDiscoveryQuiet(*form);
        // Both hooks are set before FormCreate so an error raised while the window is being
        // created still lands in errors and fails the check at the end of SetUp.
        form->setErrorReporter([this](const QString& e) { errors.append(e); });
        form->setNotifier(&notifier);
        form->FormCreate();
        page = form->goodsPage();
        // No dialog is shown: each question is recorded and answered with the answer field, which
        // a test sets to false for No and true for Yes.
        page->ask = [this](const QString& caption, const QString& text) {
            questions.append({caption, text});
            return answer;
        };
        page->reportError = [this](const QString& e) { errors.append(e); };
        form->show();
        // The path comes from the window's open database after FormCreate, so inFile reads exactly
        // the file the window writes.
        dbPath = form->database().path();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    void TearDown() override {
        // The window is destroyed before errors are checked, so anything reported while it closes
        // and saves also fails the test.
        form.reset();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    ProductsDataSet& goods() { return form->database().products(); }
    void add(qint64 plu, const QString& name, const QString& barcode = QString()) {
        // A weight goods item priced 2.00, with an empty barcode unless one is given; appended to
        // the data set directly, so the page's own enabling does not run.
        goods().append({{QStringLiteral("PLU"), plu},
                        {QStringLiteral("RVTName"), name},
                        {QStringLiteral("Type"), WeightTypeText()},
                        {QStringLiteral("Price"), QStringLiteral("2.00")},
                        {QStringLiteral("Barcode"), barcode}});
        // As after a reload with goods.
        page->ProductsGrid->setEnabled(true);
        // Without these two lines the grid and Delete stay disabled, as they start on an empty
        // database (see the first test).
        page->DeleteProductButton->setEnabled(true);
    }
    QList<qint64> shownPlus() {
        // Read through the grid's model, so the list follows the search filter and the sort order
        // as shown, not the table's full contents.
        QList<qint64> plus;
        QAbstractItemModel* m = page->ProductsGrid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            plus << m->index(r, ProductsDataSet::PLU).data().toLongLong();
        return plus;
    }
    qint64 stored(const QString& sql) {
        QSqlQuery q(form->database().connection());
        // Returns the first column of the first row, or -1 when the query fails or yields no row;
        // -1 never equals a count, so a failed query shows up as a mismatch.
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    void clickTitle(int field) {
        QHeaderView* header = page->ProductsGrid->horizontalHeader();
        // Clicks 5 pixels into the section from its left edge in viewport coordinates, so the
        // click hits that column's title wherever the header has scrolled.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(field) + 5, 5));
    }
    // A count in the database file, read apart from the window's connection (also after
    // the window has closed it).
    qint64 inFile(const QString& sql) {
        // A connection name of its own keeps this connection apart from the window's. The
        // QSqlDatabase object dies at the end of the inner block, before removeDatabase, so the
        // connection is no longer in use when it is removed.
        const QString name = QStringLiteral("goodspage-file");
        qint64 n = -1;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(dbPath);
            EXPECT_TRUE(c.open());
            QSqlQuery q(c);
            if (q.exec(sql) && q.next())
                n = q.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(name);
        return n;
    }
    // Types into a goods cell as the user does: the first key opens the cell's editor,
    // which takes the rest. The editor stays open.
    void typeIntoCell(int row, int field, const QString& text) {
        // The window must be active and the grid focused for key clicks to reach the grid. The
        // first character goes in as a Latin-1 key, so the text must begin with one; that key both
        // opens the editor and becomes its first character, which the last assert confirms.
        QApplication::setActiveWindow(form.get());
        page->ProductsGrid->setFocus();
        page->ProductsGrid->setCurrentIndex(page->ProductsGrid->model()->index(row, field));
        QTest::keyClick(page->ProductsGrid, text.front().toLatin1());
        auto* editor = qobject_cast<QLineEdit*>(page->gridDelegate()->openEditor());
        // An ASSERT inside this void helper returns only from the helper; the calling test goes
        // on, and gtest still records the failure.
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        ASSERT_EQ(editor->text(), text);
    }
    void clickTab(int index) {
        // Clicks the tab bar as a user would rather than setting the page index, because only that
        // path can be held back by a refused cell (see RefusedTypedCellKeepsThePageAndTheWindow).
        QTabBar* tabs = form->pageControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // The cell editor that a refusal opens again, with what was typed.
    QString reopenedText() {
        // Waits up to one second because the editor may be opened again only after the call that
        // triggered the refusal has returned; "<no editor>" makes a missing editor visible in the
        // failure text.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return page->gridDelegate()->openEditor() != nullptr; }, 1000));
        auto* editor = qobject_cast<QLineEdit*>(page->gridDelegate()->openEditor());
        return editor ? editor->text() : QStringLiteral("<no editor>");
    }
    QLineEdit* openEditor(int row, int field) {
        const QModelIndex index = page->ProductsGrid->model()->index(row, field);
        page->ProductsGrid->setCurrentIndex(index);
        // Opens the editor with edit() instead of a key. The cast yields null when the cell's
        // editor is not a line edit, as with the Type cell's pick list.
        page->ProductsGrid->edit(index);
        return qobject_cast<QLineEdit*>(page->gridDelegate()->openEditor());
    }

    test::ScratchProgramFolder folder;
    QString dbPath;
    std::unique_ptr<TForm1> form;
    GoodsPage* page = nullptr;
    // Collects messages meant for the user, such as "PLU exists: 1"; tests clear it between steps
    // that each expect their own messages.
    CollectingNotifier notifier;
    QStringList errors;
    QList<Question> questions;
    // Yes by default; only the delete test answers No.
    bool answer = true;
};

} // namespace

TEST_F(GoodsPageTest, NewTakesPluOneThenTheNextAfterAllGoodsEvenWhenASearchHidesThem) {
    // An empty database: the grid and Delete are off until the first New.
    EXPECT_FALSE(page->ProductsGrid->isEnabled());
    EXPECT_FALSE(page->DeleteProductButton->isEnabled());
    QTest::mouseClick(page->AddProductButton, Qt::LeftButton);
    EXPECT_EQ(shownPlus(), QList<qint64>{1});
    EXPECT_TRUE(page->ProductsGrid->isEnabled());
    EXPECT_TRUE(page->DeleteProductButton->isEnabled());

    add(5, QStringLiteral("Milk"));
    add(12, QStringLiteral("Bread"));
    // Index 0 of the search choice is the PLU column; the search "5" hides PLU 12.
    page->SearchCombo->setCurrentIndex(int(0)); // PLU
    QTest::keyClicks(page->SearchEdit, QStringLiteral("5"));
    ASSERT_EQ(shownPlus(), QList<qint64>{5});

    // New empties the search and takes one above the highest PLU among all goods, hidden ones too:
    // 12 + 1 = 13. The new row is the fourth, index 3, and is current and the only selected row.
    QTest::mouseClick(page->AddProductButton, Qt::LeftButton);
    EXPECT_EQ(page->SearchEdit->text(), QString());
    EXPECT_EQ(shownPlus(), (QList<qint64>{1, 5, 12, 13}));
    EXPECT_EQ(goods().currentRow(), 3);
    EXPECT_EQ(page->ProductsGrid->currentIndex().row(), 3);
    EXPECT_EQ(page->ProductsGrid->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(notifier.messages().isEmpty()) << notifier.messages().join(u'\n').toStdString();
}

TEST_F(GoodsPageTest, CopyIsRefusedForGoodsWithABarcodeAndKeepsTheRestOtherwise) {
    struct Case {
        QString barcode;
        QStringList messages;
        qint64 count;
    };
    add(7, QStringLiteral("Sugar"), QStringLiteral("4600000000000"));
    add(3, QStringLiteral("Salt"));
    // The cases run in order on the same goods. Copying Sugar is refused because its barcode would
    // repeat, so the count stays 2; copying Salt, the only item with no barcode, succeeds and the
    // count becomes 3.
    const Case cases[] = {
        {QStringLiteral("4600000000000"), {QStringLiteral("Barcode exists: 4600000000000")}, 2},
        {QString(), {}, 3},
    };
    for (const Case& c : cases) {
        notifier.clear();
        ASSERT_TRUE(goods().locate(QStringLiteral("Barcode"), c.barcode));
        QTest::mouseClick(page->CopyProductButton, Qt::LeftButton);
        EXPECT_EQ(notifier.messages(), c.messages);
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Products")), c.count);
    }
    // The copy keeps Salt's name and price but takes PLU 8, one above the highest PLU 7, as New
    // does, and becomes the current row.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Products WHERE PLU = 8 AND "
                                    "RVTName = 'Salt' AND Price = '2.00'")),
              1);
    EXPECT_EQ(goods().currentValue(QStringLiteral("PLU")).toLongLong(), 8);
}

TEST_F(GoodsPageTest, ThreeTitleClicksSortUpThenDownThenBackAndAnotherTitleClears) {
    for (qint64 plu : {3, 1, 2})
        add(plu, QStringLiteral("Goods %1").arg(4 - plu));
    QHeaderView* header = page->ProductsGrid->horizontalHeader();
    // The first click sorts up, the second down, and the third returns to insertion order with no
    // sort indicator.
    const QList<QList<qint64>> orders = {{1, 2, 3}, {3, 2, 1}, {3, 1, 2}};
    for (const QList<qint64>& order : orders) {
        clickTitle(ProductsDataSet::PLU);
        EXPECT_EQ(shownPlus(), order);
    }
    EXPECT_EQ(header->sortIndicatorSection(), -1);

    clickTitle(ProductsDataSet::PLU);
    EXPECT_EQ(goods().sortField(), QStringLiteral("PLU"));
    EXPECT_EQ(header->sortIndicatorSection(), int(ProductsDataSet::PLU));
    // A click on another title clears the sort rather than sorting by name: the result 3, 1, 2 is
    // insertion order, not the name order 3, 2, 1.
    clickTitle(ProductsDataSet::RVTName);
    EXPECT_EQ(goods().sortField(), QString());
    EXPECT_EQ(shownPlus(), (QList<qint64>{3, 1, 2}));
}

TEST_F(GoodsPageTest, SearchTextKeepsOnlyWhatItsColumnTakes) {
    struct Case {
        int column;
        QString typed;
        QString shown;
    };
    // PLU (0) keeps digits up to 8. Barcode (4) keeps digits up to 13: the 14 digits of
    // "46x00-1234567890" lose the last 0. Price (3) turns the comma into a dot, drops letters and
    // keeps 7 characters. Name (1) keeps everything typed.
    const Case cases[] = {
        {0, QStringLiteral("1a2B3"), QStringLiteral("123")},
        {0, QStringLiteral("1234567890"), QStringLiteral("12345678")},
        {4, QStringLiteral("46x00-1234567890"), QStringLiteral("4600123456789")},
        {3, QStringLiteral("12,5kg"), QStringLiteral("12.5")},
        {3, QStringLiteral("12345678"), QStringLiteral("1234567")},
        {1, QStringLiteral("Milk 2,5%"), QStringLiteral("Milk 2,5%")},
    };
    for (const Case& c : cases) {
        page->SearchEdit->clear();
        page->SearchCombo->setCurrentIndex(c.column);
        QTest::keyClicks(page->SearchEdit, c.typed);
        EXPECT_EQ(page->SearchEdit->text(), c.shown) << c.typed.toStdString();
    }
    // Another column searches for the same text; a text longer than its limit stays, takes
    // nothing more and shrinks as the user deletes.
    add(12, QStringLiteral("Milk"));
    // The name "123456789 eggs" begins with "12" while PLU 12 doesn't show under a name search, so
    // each column's result can be told apart.
    add(3, QStringLiteral("123456789 eggs"));
    page->SearchEdit->clear();
    page->SearchCombo->setCurrentIndex(1);
    QTest::keyClicks(page->SearchEdit, QStringLiteral("12"));
    EXPECT_EQ(shownPlus(), QList<qint64>{3});
    page->SearchCombo->setCurrentIndex(0);
    // Switching the column keeps "12" and searches the PLU column for it.
    EXPECT_EQ(shownPlus(), QList<qint64>{12});
    page->SearchCombo->setCurrentIndex(1);
    QTest::keyClicks(page->SearchEdit, QStringLiteral("3456789"));
    page->SearchCombo->setCurrentIndex(0);
    QTest::keyClicks(page->SearchEdit, QStringLiteral("0"));
    // "123456789" was typed under the name column; under PLU, whose limit is 8, the nine
    // characters stay but the extra "0" is not taken.
    EXPECT_EQ(page->SearchEdit->text(), QStringLiteral("123456789"));
    QTest::keyClick(page->SearchEdit, Qt::Key_Backspace);
    QTest::keyClicks(page->SearchEdit, QStringLiteral("0"));
    // After Backspace the text is at the limit of 8, so "0" is still refused.
    EXPECT_EQ(page->SearchEdit->text(), QStringLiteral("12345678"));
}

TEST_F(GoodsPageTest, NameSearchShowsGoodsBeginningWithTheTextInAnyCase) {
    add(1, QStringLiteral("Milk"));
    add(2, QStringLiteral("semolina"));
    add(3, QStringLiteral("MILLET"));
    add(4, QStringLiteral("mIlD cheese"));
    page->SearchCombo->setCurrentIndex(1);
    QTest::keyClicks(page->SearchEdit, QStringLiteral("mil"));
    // A prefix match in any case: "mil" finds Milk, MILLET and "mIlD cheese" but not semolina,
    // which holds "mil" only inside the word.
    EXPECT_EQ(shownPlus(), (QList<qint64>{1, 3, 4}));
    // A reload fills the search choice again, passing the PLU entry, and keeps the search.
    ASSERT_TRUE(form->ReloadAll());
    // The reload refilled the search choice, yet the column and text survive: the same goods are
    // still shown.
    EXPECT_EQ(page->SearchEdit->text(), QStringLiteral("mil"));
    EXPECT_EQ(shownPlus(), (QList<qint64>{1, 3, 4}));
    QTest::keyClicks(page->SearchEdit, QStringLiteral("l"));
    EXPECT_EQ(shownPlus(), QList<qint64>{3});
    page->SearchEdit->clear();
    // An empty search removes the filter entirely rather than matching every row through an empty
    // prefix.
    EXPECT_FALSE(goods().isFiltered());
    EXPECT_EQ(shownPlus(), (QList<qint64>{1, 2, 3, 4}));
}

TEST_F(GoodsPageTest, DeleteAsksOnceForOneRowOrForAllSelectedRows) {
    for (qint64 plu : {1, 2, 3, 4})
        add(plu, QStringLiteral("Goods %1").arg(plu));
    QItemSelectionModel* selection = page->ProductsGrid->selectionModel();
    QAbstractItemModel* model = page->ProductsGrid->model();

    // One row: the question names it; No keeps it.
    page->ProductsGrid->selectRow(1);
    // No keeps the row; the question names the selected row's PLU and name.
    answer = false;
    QTest::mouseClick(page->DeleteProductButton, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].caption, QStringLiteral("Delete item"));
    EXPECT_EQ(questions[0].text, QStringLiteral("Delete item?\nPLU: 2\nName: Goods 2"));
    EXPECT_EQ(shownPlus(), (QList<qint64>{1, 2, 3, 4}));

    // Three rows and the Delete key: one question for all.
    questions.clear();
    // Yes from here on: the three selected rows (PLUs 1, 3 and 4) are deleted after a single
    // question, leaving PLU 2.
    answer = true;
    selection->clearSelection();
    for (int r : {0, 2, 3})
        selection->select(model->index(r, ProductsDataSet::PLU),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(page->ProductsGrid, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].text, QStringLiteral("Delete selected items?"));
    EXPECT_EQ(shownPlus(), QList<qint64>{2});

    // The last goods: the grid and the button go off.
    QTest::mouseClick(page->DeleteProductButton, Qt::LeftButton);
    // The button deletes the remaining current row; with no goods left, the grid and Delete go off
    // again, as on an empty database.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Products")), 0);
    EXPECT_FALSE(page->ProductsGrid->isEnabled());
    EXPECT_FALSE(page->DeleteProductButton->isEnabled());
}

TEST_F(GoodsPageTest, RefusedCellStaysBeingEditedWithWhatWasTyped) {
    add(1, QStringLiteral("Milk"));
    add(2, QStringLiteral("Bread"));
    QLineEdit* editor = openEditor(1, ProductsDataSet::PLU);
    ASSERT_NE(editor, nullptr);
    // PLU 1 already belongs to the first row, so storing this edit is refused.
    editor->setText(QStringLiteral("1"));
    page->postPendingEdit();
    // The refusal's message and the reopened editor are handled through the event loop, so events
    // are processed before checking.
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.messages(), QStringList{QStringLiteral("PLU exists: 1")});
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Products WHERE PLU = 2")), 1);
    editor = qobject_cast<QLineEdit*>(page->gridDelegate()->openEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("1"));

    // Escape gives the edit up; a valid value is stored on leaving the page.
    QTest::keyClick(editor, Qt::Key_Escape);
    // Escape discards the typed value; after the event loop runs, no editor is open.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->gridDelegate()->openEditor(), nullptr);
    editor = openEditor(1, ProductsDataSet::Price);
    ASSERT_NE(editor, nullptr);
    // A price typed with a comma; switching the page stores it as "3.50", and no new message
    // appears, so the count stays at the earlier one.
    editor->setText(QStringLiteral("3,5"));
    form->pageControl()->setCurrentIndex(TForm1::KeysPageIndex);
    EXPECT_EQ(goods().value(1, ProductsDataSet::Price), QVariant(QStringLiteral("3.50")));
    EXPECT_EQ(notifier.messages().size(), 1);
}

TEST_F(GoodsPageTest, TypeCellOffersTheTwoWords) {
    add(1, QStringLiteral("Milk"));
    const QModelIndex index = page->ProductsGrid->model()->index(0, ProductsDataSet::Type);
    page->ProductsGrid->setCurrentIndex(index);
    page->ProductsGrid->edit(index);
    auto* combo = qobject_cast<QComboBox*>(page->gridDelegate()->openEditor());
    ASSERT_NE(combo, nullptr);
    // Exactly two entries, weight then count, in that order; picking index 1 stores the word
    // "count".
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("weight"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("count"));
    combo->setCurrentIndex(1);
    page->postPendingEdit();
    EXPECT_EQ(goods().value(0, ProductsDataSet::Type), QVariant(QStringLiteral("count")));
}

// Goods saved under RUS, shown under ENG: the cells and the pick list give the ENG word;
// the stored word stays until the user picks another type.
TEST_F(GoodsPageTest, TypeWordOfAnotherLanguageShowsInTheCurrentOne) {
    add(1, QStringLiteral("Milk"));
    add(2, QStringLiteral("Eggs"));
    // As saved while the program ran in RUS.
    QSqlQuery q(form->database().connection());
    // Written through the window's connection behind the data set's back, so refresh is needed
    // before the data set shows the RUS words.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE Products SET \"Type\" = CASE PLU WHEN 1 THEN "
                                      "'весовой' ELSE 'штучный' END")));
    goods().refresh();
    ASSERT_EQ(goods().value(0, ProductsDataSet::Type), QVariant(QStringLiteral("весовой")));
    QAbstractItemModel* model = page->ProductsGrid->model();
    // The cells show the ENG word while the stored value remains the RUS one.
    EXPECT_EQ(model->index(0, ProductsDataSet::Type).data().toString(), QStringLiteral("weight"));
    EXPECT_EQ(model->index(1, ProductsDataSet::Type).data().toString(), QStringLiteral("count"));

    const auto openPickList = [&](int row) {
        const QModelIndex index = model->index(row, ProductsDataSet::Type);
        page->ProductsGrid->setCurrentIndex(index);
        page->ProductsGrid->edit(index);
        return qobject_cast<QComboBox*>(page->gridDelegate()->openEditor());
    };
    QComboBox* combo = openPickList(0);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("weight"));
    page->postPendingEdit();
    // Committing the pick list unchanged keeps the stored RUS word instead of rewriting it in ENG.
    EXPECT_EQ(goods().value(0, ProductsDataSet::Type), QVariant(QStringLiteral("весовой")));

    combo = openPickList(1);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("count"));
    combo->setCurrentIndex(0);
    page->postPendingEdit();
    // Picking a type stores the current language's word.
    EXPECT_EQ(goods().value(1, ProductsDataSet::Type), QVariant(QStringLiteral("weight")));
    EXPECT_TRUE(notifier.messages().isEmpty());
}

// Leaving the goods page: the keys page shows every goods item with the search emptied,
// and the totals page without totals keeps its Delete button disabled.
TEST_F(GoodsPageTest, OtherPagesSeeAllGoodsAndNoStaleDelete) {
    add(5, QStringLiteral("Milk"));
    add(12, QStringLiteral("Bread"));
    page->SearchCombo->setCurrentIndex(0); // PLU
    QTest::keyClicks(page->SearchEdit, QStringLiteral("5"));
    ASSERT_EQ(shownPlus(), QList<qint64>{5});

    // Leaving the goods page empties the search, so the keys page sees both goods.
    form->pageControl()->setCurrentIndex(TForm1::KeysPageIndex);
    EXPECT_EQ(page->SearchEdit->text(), QString());
    EXPECT_EQ(shownPlus(), (QList<qint64>{5, 12}));

    // Enabled by hand first, so the next check proves that opening the totals page with no totals
    // turns it off.
    form->totalsPage()->DeleteTotalsButton->setEnabled(true);
    form->pageControl()->setCurrentIndex(TForm1::TotalsPageIndex);
    EXPECT_FALSE(form->totalsPage()->DeleteTotalsButton->isEnabled());
}

// What is typed into a goods cell is stored, with the checks, before the page changes and
// before the window closes ("Saving database...").
TEST_F(GoodsPageTest, TypedCellIsStoredBeforeThePageChangesAndBeforeClosing) {
    add(1, QStringLiteral("Milk"));
    // The editor is left open with "Butter" uncommitted; the tab click must store it before the
    // page changes.
    typeIntoCell(0, ProductsDataSet::RVTName, QStringLiteral("Butter"));
    clickTab(TForm1::KeysPageIndex);
    EXPECT_EQ(form->pageControl()->currentIndex(), int(TForm1::KeysPageIndex));
    // Read through a separate connection, so this proves the name reached the file, not just the
    // data set.
    EXPECT_EQ(inFile(QStringLiteral("SELECT COUNT(*) FROM Products WHERE RVTName = 'Butter'")), 1);

    clickTab(TForm1::GoodsPageIndex);
    typeIntoCell(0, ProductsDataSet::Price, QStringLiteral("12,5"));
    // The comma price is stored as "12.50" while the window closes; inFile still works afterwards
    // because it opens its own connection.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(inFile(QStringLiteral("SELECT COUNT(*) FROM Products WHERE RVTName = 'Butter' "
                                    "AND Price = '12.50'")),
              1);
    EXPECT_TRUE(notifier.messages().isEmpty()) << notifier.messages().join(u'\n').toStdString();
}

// A typed cell that the checks refuse keeps the user on the goods page, and the window
// open, with the message and the text still in the cell.
TEST_F(GoodsPageTest, RefusedTypedCellKeepsThePageAndTheWindow) {
    add(1, QStringLiteral("Milk"));
    add(2, QStringLiteral("Bread"));
    typeIntoCell(1, ProductsDataSet::PLU, QStringLiteral("1"));
    // The refused PLU keeps the goods page: the tab click does not change the page.
    clickTab(TForm1::TotalsPageIndex);
    EXPECT_EQ(form->pageControl()->currentIndex(), int(TForm1::GoodsPageIndex));
    EXPECT_EQ(notifier.messages(), QStringList{QStringLiteral("PLU exists: 1")});
    EXPECT_EQ(reopenedText(), QStringLiteral("1"));

    notifier.clear();
    // Closing is refused too, the database stays open, the same message is given again, and row 2
    // keeps PLU 2 in the file.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->database().isOpen());
    EXPECT_EQ(notifier.messages(), QStringList{QStringLiteral("PLU exists: 1")});
    EXPECT_EQ(reopenedText(), QStringLiteral("1"));
    EXPECT_EQ(inFile(QStringLiteral("SELECT COUNT(*) FROM Products WHERE PLU = 2")), 1);

    // Given up with Escape, the window closes.
    QTest::keyClick(page->gridDelegate()->openEditor(), Qt::Key_Escape);
    // Once Escape has given up the edit, nothing blocks closing.
    EXPECT_TRUE(form->close());
}

// The grid inserts rows in place: the Insert key, or Down on the last row, adds a goods
// row as New does, stored at once, with the cursor on it in the same column. A cell being
// typed into is stored first; one the checks refuse adds nothing.
TEST_F(GoodsPageTest, InsertKeyAndDownOnTheLastRowAddAStoredRow) {
    add(5, QStringLiteral("Milk"));
    add(12, QStringLiteral("Bread"));
    QTableView* grid = page->ProductsGrid;
    const auto count = [this] { return inFile(QStringLiteral("SELECT COUNT(*) FROM Products")); };
    QApplication::setActiveWindow(form.get());
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, ProductsDataSet::RVTName));

    // Insert adds a row as New does (PLU 13, one above 12), stored at once, with the cursor in the
    // same RVTName column on the new row.
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(shownPlus(), (QList<qint64>{5, 12, 13}));
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(2, ProductsDataSet::RVTName));

    grid->setCurrentIndex(grid->model()->index(0, ProductsDataSet::Price));
    QTest::keyClick(grid, Qt::Key_Down); // not the last row: only moves
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // Typed into the last row, then Down: the cell is stored, then the new row added.
    typeIntoCell(2, ProductsDataSet::RVTName, QStringLiteral("Rye"));
    // The key goes to the open editor, which has the focus; Down on the last row stores "Rye" on
    // PLU 13 first, then adds PLU 14.
    QTest::keyClick(page->gridDelegate()->openEditor(), Qt::Key_Down);
    EXPECT_EQ(shownPlus(), (QList<qint64>{5, 12, 13, 14}));
    EXPECT_EQ(inFile(QStringLiteral("SELECT COUNT(*) FROM Products WHERE PLU = 13 AND "
                                    "RVTName = 'Rye'")),
              1);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(3, ProductsDataSet::RVTName));
    // A row added this way gets the weight type and a price of 0.00.
    EXPECT_EQ(inFile(QStringLiteral("SELECT COUNT(*) FROM Products WHERE PLU = 14 AND "
                                    "Type = 'weight' AND Price = '0.00'")),
              1);

    // A refused cell: its message, no new row, the text still in the cell.
    typeIntoCell(3, ProductsDataSet::PLU, QStringLiteral("5"));
    // PLU 5 is taken, so the pending cell is refused and Insert adds no row: the count stays 4 and
    // the editor reopens with "5".
    QTest::keyClick(page->gridDelegate()->openEditor(), Qt::Key_Insert);
    EXPECT_EQ(notifier.messages(), QStringList{QStringLiteral("PLU exists: 5")});
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(reopenedText(), QStringLiteral("5"));
}

// A barcode whose EAN check digit is wrong: stored, shown in the warning colour with the
// warning as the cell's tip. A right one, or one without a check digit, is shown plain.
TEST_F(GoodsPageTest, BarcodeWithAWrongCheckDigitIsStoredAndShownAsAWarning) {
    add(1, QStringLiteral("Milk"), QStringLiteral("4006381333931"));
    add(2, QStringLiteral("Bread"), QStringLiteral("123"));
    add(3, QStringLiteral("Tea"));
    QTableView* grid = page->ProductsGrid;
    typeIntoCell(0, ProductsDataSet::Barcode, QStringLiteral("4006381333932"));
    // A wrong check digit brings no message: the barcode is still stored.
    page->postPendingEdit();
    EXPECT_TRUE(notifier.messages().isEmpty()) << notifier.messages().join(u'\n').toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Products WHERE PLU = 1 AND "
                                    "Barcode = '4006381333932'")),
              1);
    // The current cell and the selection are moved off the barcode cells so their highlight does
    // not cover the colour being checked.
    grid->setCurrentIndex(grid->model()->index(2, ProductsDataSet::PLU));
    grid->clearSelection();

    const auto cellColour = [&](int row) {
        // Samples the painted viewport at a pixel near the cell's left edge, on its vertical
        // centre.
        const QImage shown = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, ProductsDataSet::Barcode));
        return shown.pixelColor(cell.left() + 3, cell.center().y()).rgb();
    };
    // The tip shown when the mouse rests on the cell; a tip still up is let go first.
    const auto tip = [&](int row) {
        // A tip from an earlier cell is hidden and waited out for up to a second, or isVisible
        // below would report it for a cell that has none.
        QToolTip::hideText();
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
            QTest::qWait(10);
        const QRect cell = grid->visualRect(grid->model()->index(row, ProductsDataSet::Barcode));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        grid->viewport()->mapToGlobal(cell.center()));
        // The help event is delivered at once to the viewport, as when the mouse rests on the cell
        // centre.
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(cellColour(0), gui::GoodsItemDelegate::kWarningColour);
    EXPECT_EQ(tip(0), QStringLiteral(
                          "The check digit of the EAN barcode 4006381333932 is wrong: 1 expected"));
    // Row 1's "123" has no check digit and row 2 has no barcode; both are drawn plain, with no
    // tip.
    for (int row : {1, 2}) {
        EXPECT_NE(cellColour(row), gui::GoodsItemDelegate::kWarningColour) << row;
        EXPECT_EQ(tip(row), QString()) << row;
    }

    // Mended, the cell is plain again.
    typeIntoCell(0, ProductsDataSet::Barcode, QStringLiteral("4006381333931"));
    // Once the barcode is corrected and stored, the warning colour and the tip are gone.
    page->postPendingEdit();
    grid->setCurrentIndex(grid->model()->index(2, ProductsDataSet::PLU));
    grid->clearSelection();
    EXPECT_NE(cellColour(0), gui::GoodsItemDelegate::kWarningColour);
    EXPECT_EQ(tip(0), QString());
}
