/*
 * Drives the totals page of a real, shown main window with simulated mouse and key input, then
 * checks what the grid shows, what the database file stores and which questions the page asks. The
 * fixture builds a scratch program folder with an English language setting and a copy of the
 * default database holding six totals rows. It then creates the window, sends its error reports
 * and the page's delete questions into the fixture's own lists, runs FormCreate and opens the
 * totals tab. Helpers read PLUs from the grid's model and from a freshly opened database, and
 * click header sections or rows. TearDown fails any test that reported an error.
 */
#include "app/gui/mainwindow.h"
#include "app/gui/settingspage.h"
#include "app/inifile.h"
#include "db/database.h"
#include "editors/goodschecks.h"
#include "editors/gui/totalspage.h"
#include "guisupport.h"
#include "testsupport.h"
#include "totalsrows.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTest>
#include <gtest/gtest.h>

using namespace dm;
using dm::gui::TForm1;
using dm::gui::TotalsPage;

namespace {

// The totals page of a real window, shown, over a database with six totals rows.
class TotalsPageTest : public ::testing::Test {
protected:
    // Everything on disk is written before the window is built from the folder. The hooks are set
    // before FormCreate, so an error or question raised while the page first loads already lands
    // in the lists.
    void SetUp() override {
        // English is chosen so the question captions and texts compared below are the English
        // ones.
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Language"),
                                  QStringLiteral("ENG")));
        dbPath = folder.path(QStringLiteral("Data/Base.sqlite"));
        QDir().mkpath(folder.path(QStringLiteral("Data")));
        // Each test works on its own copy of the default database and never writes to the source
        // file.
        ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), dbPath));
        // QFile::copy keeps the source's permissions, so owner read and write are set here for the
        // deletes the tests make.
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        // Insertion order 120, 12, 5, 31, 7, 44 is the natural order kAll. Pears lies one second
        // before Apples at 08:00 to probe the period bounds, and the lower-case "apricots" probes
        // case in search and sorting.
        test::writeTotals(dbPath, {{"Shop 1", 120, "Pears", "2016-02-01 07:59:59"},
                                   {"Shop 1", 12, "Apples", "2016-02-01 08:00:00"},
                                   {"Shop 2", 5, "apricots", "2016-02-10 12:00:00"},
                                   {"Shop 2", 31, "Plums", "2016-02-29 20:00:00"},
                                   {"miniSD", 7, "Abalone", "2016-03-02 09:00:00"},
                                   {"miniSD", 44, "Cherries", "2016-03-05 09:00:00"}});

        form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
        test::keepDiscoveryQuiet(*form);
        // One collector is shared by the form and the page, so errors from both end up in errors.
        const auto collect = [this](const QString& e) { errors.append(e); };
        form->setErrorReporter(collect);
        page = form->totalsPage();
        page->reportError = collect;
        // Each question is recorded as "caption|text" and answered with the current value of
        // answer; a test sets answer to false to refuse a delete.
        page->ask = [this](const QString& caption, const QString& text) {
            questions << caption + u'|' + text;
            return answer;
        };
        form->FormCreate();
        form->pageControl()->setCurrentIndex(TForm1::TotalsPageIndex);
        form->show();
        // Clicks go to positions taken from the widgets' geometry, so the window must be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        // The collected errors are joined into the failure message, one per line.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        // The window is destroyed here, while the scratch folder and its database still exist.
        form.reset();
    }

    // Reads the grid's model row by row, so the list follows whatever search, period and sorting
    // the page has applied.
    QList<int> shownPlus() const {
        QAbstractItemModel* m = page->TotalsGrid->model();
        QList<int> plus;
        for (int r = 0; r < m->rowCount(); ++r)
            plus << m->index(r, TotalsDataSet::PLU).data().toInt();
        return plus;
    }
    QList<int> storedPlus() {
        // A separate connection on the same file sees only what was written to disk, not the
        // page's rows in memory.
        Database fresh;
        fresh.open(dbPath);
        QList<int> plus;
        for (int r = 0; r < fresh.totals().recordCount(); ++r)
            plus << fresh.totals().value(r, TotalsDataSet::PLU).toInt();
        return plus;
    }
    void clickTitle(int column) {
        QHeaderView* h = page->TotalsGrid->horizontalHeader();
        // Clicks five pixels into the section, halfway down the header, which is where a user
        // clicks a title to sort.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
    }
    void clickRow(int row, Qt::KeyboardModifiers mods = {}) {
        QTableView* g = page->TotalsGrid;
        // The centre of the Name cell of that row; passing Qt::ControlModifier toggles the row in
        // the selection.
        const QRect r = g->visualRect(g->model()->index(row, TotalsDataSet::Name));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, r.center());
    }
    void type(const QString& text) {
        // The edit gets focus first, as it would from a user; the typed keys go through the edit's
        // own input rules and length limit.
        page->TotalsSearchEdit->setFocus();
        QTest::keyClicks(page->TotalsSearchEdit, text);
    }

    test::ScratchProgramFolder folder;
    QString dbPath;
    QStringList errors;
    QStringList questions;
    // Starts true, so a delete is confirmed unless a test says otherwise.
    bool answer = true;
    std::unique_ptr<TForm1> form;
    // Owned by form; it becomes invalid once form is reset.
    TotalsPage* page = nullptr;
};

// Natural order of the rows, as they were written.
const QList<int> kAll{120, 12, 5, 31, 7, 44};

TEST_F(TotalsPageTest, SearchInThePluColumn) {
    // Index 1 of the search combo is the PLU column, the start the rest of the test relies on.
    ASSERT_EQ(page->TotalsSearchCombo->currentIndex(), 1);
    EXPECT_TRUE(page->TotalsGrid->editTriggers() == QAbstractItemView::NoEditTriggers);
    // PLU 120 starts with "12" but is not shown, so the PLU search matches the whole number, not a
    // prefix.
    type(QStringLiteral("12"));
    EXPECT_EQ(shownPlus(), QList<int>{12}) << "12 is not 120";
    EXPECT_TRUE(page->DeleteTotalsButton->isEnabled());

    // Neither a letter nor a minus is accepted in the PLU column.
    type(QStringLiteral("a-"));
    EXPECT_EQ(page->TotalsSearchEdit->text(), QStringLiteral("12"));
    // "12" plus seven more digits would make nine characters; the edit keeps the first eight, and
    // 12345678 matches no row.
    type(QStringLiteral("3456789"));
    EXPECT_EQ(page->TotalsSearchEdit->text(), QStringLiteral("12345678")) << "eight at most";
    EXPECT_TRUE(shownPlus().isEmpty());
    EXPECT_FALSE(page->DeleteTotalsButton->isEnabled());

    // Another column empties the search and shows every row again.
    page->TotalsSearchCombo->setFocus();
    // One step down in the combo picks the next searchable column, and the switch also clears the
    // search text.
    QTest::keyClick(page->TotalsSearchCombo, Qt::Key_Down);
    ASSERT_EQ(page->TotalsSearchCombo->currentIndex(), 2);
    EXPECT_TRUE(page->TotalsSearchEdit->text().isEmpty());
    EXPECT_EQ(shownPlus(), kAll);
    EXPECT_TRUE(page->DeleteTotalsButton->isEnabled());

    // The mixed-case "aPr" finds the lower-case "apricots", so the name search ignores case.
    type(QStringLiteral("aPr"));
    EXPECT_EQ(shownPlus(), QList<int>{5});
    type(QStringLiteral("icots and more"));
    // "aPr" plus "icots and more" is "aPricots and more", all 17 characters kept.
    EXPECT_EQ(page->TotalsSearchEdit->text().size(), 17) << "no limit outside the PLU column";
}

TEST_F(TotalsPageTest, PeriodNarrowsTheRowsAndKeepsItsOrder) {
    // Setting only the start gives the end the same day at midnight. That period is a single
    // instant, and no row falls in it.
    page->TotalsDate1->setDate(QDate(2016, 2, 1));
    // A start without an end: the end takes the start.
    EXPECT_EQ(TotalsPage::dateOf(page->TotalsDate2), QDate(2016, 2, 1));
    EXPECT_EQ(page->TotalsTime2->time(), QTime(0, 0));
    EXPECT_TRUE(shownPlus().isEmpty());

    // The end time follows the start to 08:00. The period takes Apples at exactly 08:00 but not
    // Pears one second earlier, so the start bound is inclusive.
    page->TotalsTime1->setTime(QTime(8, 0));
    EXPECT_EQ(page->TotalsTime2->time(), QTime(8, 0));
    EXPECT_EQ(shownPlus(), QList<int>{12});

    // Plums at exactly 20:00 on the end day is shown, so the end bound is inclusive too; the three
    // rows keep their natural order.
    page->TotalsDate2->setDate(QDate(2016, 2, 29));
    page->TotalsTime2->setTime(QTime(20, 0));
    EXPECT_EQ(shownPlus(), (QList<int>{12, 5, 31}));

    // A start later than the end moves the end to it.
    page->TotalsDate1->setDate(QDate(2016, 3, 2));
    page->TotalsTime1->setTime(QTime(9, 0));
    EXPECT_EQ(TotalsPage::dateOf(page->TotalsDate2), QDate(2016, 3, 2));
    EXPECT_EQ(page->TotalsTime2->time(), QTime(9, 0));
    EXPECT_EQ(shownPlus(), QList<int>{7});

    // Search and period together; the Delete key empties a date.
    page->TotalsDate2->setDate(QDate(2016, 3, 31));
    page->TotalsDate1->setFocus();
    // With the start empty and the end at the month's last day, every row is in the period, so
    // only the search narrows them.
    QTest::keyClick(page->TotalsDate1, Qt::Key_Delete);
    EXPECT_TRUE(TotalsPage::dateOf(page->TotalsDate1).isNull());
    type(QStringLiteral("7"));
    EXPECT_EQ(shownPlus(), QList<int>{7});
    page->TotalsSearchEdit->clear();
    EXPECT_EQ(shownPlus(), kAll);

    page->TotalsDate2->setFocus();
    // With both dates empty, the period filters nothing.
    QTest::keyClick(page->TotalsDate2, Qt::Key_Delete);
    EXPECT_EQ(shownPlus(), kAll);

    // Typing into an empty date starts from today's.
    QTest::keyClick(page->TotalsDate2, Qt::Key_1);
    EXPECT_FALSE(TotalsPage::dateOf(page->TotalsDate2).isNull());
    EXPECT_GT(TotalsPage::dateOf(page->TotalsDate2).year(), 2016);
    EXPECT_EQ(shownPlus(), kAll);
}

TEST_F(TotalsPageTest, TitleClickSortsAndSecondClickRestoresNaturalOrder) {
    clickTitle(TotalsDataSet::PLU);
    // The first title click sorts the PLUs ascending as numbers, so 120 comes last and not after
    // 12.
    EXPECT_EQ(shownPlus(), (QList<int>{5, 7, 12, 31, 44, 120}));
    // The header click must not leave a range of rows selected that a following Delete would
    // remove.
    EXPECT_LE(page->TotalsGrid->selectionModel()->selectedRows().size(), 1)
        << "a title click selects no rows to delete";
    clickTitle(TotalsDataSet::Name);
    // Names sort without regard to case: apricots comes between Apples and Cherries, where a
    // case-sensitive order would put it after Plums.
    EXPECT_EQ(shownPlus(), (QList<int>{7, 12, 5, 44, 120, 31}));
    clickTitle(TotalsDataSet::PLU);
    // After the Name sort, the first PLU click sorts again; the second click on the same title
    // gives back insertion order, not a descending sort.
    clickTitle(TotalsDataSet::PLU);
    EXPECT_EQ(shownPlus(), kAll);
}

TEST_F(TotalsPageTest, DeletingThreeSelectedRowsAsksOnce) {
    // Rows 1, 3 and 4 are Apples, Plums and Abalone, so PLUs 12, 31 and 7 go.
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    clickRow(4, Qt::ControlModifier);
    QTest::mouseClick(page->DeleteTotalsButton, Qt::LeftButton);
    // Several rows get one question in the plural, without names.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Delete item|Delete items?")});
    EXPECT_EQ(shownPlus(), (QList<int>{120, 5, 44}));
    // The rows are gone from the file as well as from the grid.
    EXPECT_EQ(storedPlus(), (QList<int>{120, 5, 44}));
}

TEST_F(TotalsPageTest, DeletingOneRowNamesItAndNoKeepsIt) {
    // Row 2 is apricots, PLU 5, which the question names.
    clickRow(2);
    answer = false;
    page->TotalsGrid->setFocus();
    QTest::keyClick(page->TotalsGrid, Qt::Key_Delete);
    // The question lists the PLU and name on lines joined by CR LF.
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Delete item|Delete item?\r\nPLU: 5\r\nName: apricots")});
    // A "no" answer removes nothing from the file.
    EXPECT_EQ(storedPlus(), kAll);

    answer = true;
    // The same row is still current, so a second Delete answered "yes" removes PLU 5.
    QTest::keyClick(page->TotalsGrid, Qt::Key_Delete);
    EXPECT_EQ(storedPlus(), (QList<int>{120, 12, 31, 7, 44}));
}

TEST_F(TotalsPageTest, DeletingOneRowDeletesTheRowTheQuestionNames) {
    // Apples selected, Plums current: the ctrl-click that takes Plums out of the
    // selection leaves it the current row.
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    clickRow(3, Qt::ControlModifier);
    QList<int> selected;
    for (const QModelIndex& i : page->TotalsGrid->selectionModel()->selectedRows())
        selected << i.row();
    ASSERT_EQ(selected, QList<int>{1});
    ASSERT_EQ(page->TotalsGrid->currentIndex().row(), 3);

    QTest::mouseClick(page->DeleteTotalsButton, Qt::LeftButton);
    // The question names the current row, Plums, not the selected Apples, and the delete removes
    // Plums.
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Delete item|Delete item?\r\nPLU: 31\r\nName: Plums")});
    EXPECT_EQ(storedPlus(), (QList<int>{120, 12, 5, 7, 44}));
}

TEST_F(TotalsPageTest, OnlyKeysThatTypeOrStepPutADateIntoAnEmptyOne) {
    // The keys as a keyboard delivers them, with the text they type.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } idle[] = {{Qt::Key_Shift, Qt::ShiftModifier, ""},
                {Qt::Key_Control, Qt::ControlModifier, ""},
                {Qt::Key_Alt, Qt::AltModifier, ""},
                {Qt::Key_Meta, Qt::MetaModifier, ""},
                {Qt::Key_AltGr, {}, ""},
                {Qt::Key_CapsLock, {}, ""},
                {Qt::Key_Left, {}, ""},
                {Qt::Key_Right, {}, ""},
                {Qt::Key_Home, {}, ""},
                {Qt::Key_End, {}, ""},
                {Qt::Key_F5, {}, ""},
                {Qt::Key_Insert, {}, ""},
                {Qt::Key_Backspace, {}, "\b"},
                {Qt::Key_Escape, {}, "\x1b"},
                {Qt::Key_Return, {}, "\r"},
                {Qt::Key_C, Qt::ControlModifier, "\x03"},
                {Qt::Key_1, Qt::AltModifier, "1"}};
    QDateEdit* date = page->TotalsDate1;
    // Each key is sent straight to the widget as a press and a release carrying exactly the listed
    // modifiers and text. None of them may put a date into the empty start.
    for (const auto& k : idle) {
        date->setFocus();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, k.key, k.modifiers, QString::fromLatin1(k.text));
            QCoreApplication::sendEvent(date, &event);
        }
        // The failing key's code is named in the message.
        EXPECT_TRUE(TotalsPage::dateOf(date).isNull()) << k.key;
    }
    // Shift+Tab moves on from the empty date and leaves it empty.
    date->setFocus();
    // Leaving the empty date by Shift+Tab keeps the period unset, so every row stays shown.
    QTest::keyClick(date, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(TotalsPage::dateOf(date).isNull());
    EXPECT_EQ(shownPlus(), kAll);

    // A digit, which types, and Up, which steps, both fill an emptied date with today's date.
    for (Qt::Key key : {Qt::Key_3, Qt::Key_Up}) {
        TotalsPage::setDateOf(date, QDate());
        date->setFocus();
        QTest::keyClick(date, key);
        EXPECT_FALSE(TotalsPage::dateOf(date).isNull()) << key;
        EXPECT_GT(TotalsPage::dateOf(date).year(), 2016) << key;
    }
}

TEST_F(TotalsPageTest, DeletingTheLastShownRowDisablesDelete) {
    type(QStringLiteral("31"));
    ASSERT_EQ(shownPlus(), QList<int>{31});
    // answer is still true, so the question is confirmed and Plums is deleted.
    QTest::mouseClick(page->DeleteTotalsButton, Qt::LeftButton);
    EXPECT_TRUE(shownPlus().isEmpty());
    EXPECT_FALSE(page->DeleteTotalsButton->isEnabled());
    // Only Plums, PLU 31, left the file.
    EXPECT_EQ(storedPlus(), (QList<int>{120, 12, 5, 7, 44}));

    // With nothing shown, Delete asks nothing.
    questions.clear();
    page->TotalsGrid->setFocus();
    // The key reaches the grid but finds no row to ask about.
    QTest::keyClick(page->TotalsGrid, Qt::Key_Delete);
    EXPECT_TRUE(questions.isEmpty());
}

} // namespace

// At the window's first size the grid shows every column: each as wide as its title (on
// two lines where that is narrower) and the values shown, in both languages, with the
// room left to the goods name; a name too long for the room is what gives way.
TEST_F(TotalsPageTest, ColumnsFitTitlesAndValuesAtTheFirstWindowSize) {
    // Every width check below holds for this first window size only.
    ASSERT_EQ(form->size(), QSize(894, 562));
    QTableView* grid = page->TotalsGrid;
    const QAbstractItemView* cells = grid;
    QHeaderView* header = grid->horizontalHeader();
    // Replaces all totals with two rows holding the widest values, an eight-digit PLU and large
    // weights and counts. The first has the given name and the count type; rebinding the type and
    // name parameters makes the second a weight row named Pears.
    const auto fill = [&](const QString& name) {
        QSqlQuery q(form->database().connection());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Totals")));
        q.prepare(QStringLiteral(
            "INSERT INTO Totals (Scales, IP, PLU, Name, Type, DayWeight, DayNum, MonthWeight, "
            "MonthNum, Last, Read) VALUES (?, '192.168.100.200', ?, ?, ?, ?, ?, ?, ?, "
            "'2024-12-31 23:59:59', '2025-01-01 08:00:00')"));
        for (const QVariant& v : {QVariant(QStringLiteral("Shop 12")), QVariant(99999999),
                                  QVariant(name), QVariant(CountTypeText()), QVariant(12345.678),
                                  QVariant(99999), QVariant(123456.789), QVariant(999999)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
        q.bindValue(3, WeightTypeText());
        q.bindValue(2, QStringLiteral("Pears"));
        ASSERT_TRUE(q.exec());
        // The model reloads, so the grid sizes its columns to the new rows.
        form->database().totals().refresh();
    };
    // Each visible column must be at least as wide as its title's size hint. It must also fit its
    // values, except the name column when nameFits is false. The sum must stay within the
    // viewport, with no horizontal scroll bar.
    const auto check = [&](bool nameFits) {
        int total = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const int width = grid->columnWidth(c);
            total += width;
            SCOPED_TRACE(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString());
            EXPECT_GE(width, header->sectionSizeHint(c)) << "the title fits";
            if (c != TotalsDataSet::Name || nameFits) {
                EXPECT_GE(width, cells->sizeHintForColumn(c)) << "the values fit";
            }
        }
        EXPECT_LE(total, grid->viewport()->width()) << "no column off screen";
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    };
    QComboBox* language = form->settingsPage()->LangCombo;
    // The language is switched through the settings page; the titles change with it, so both sets
    // are checked.
    for (const char* name : {"ENG", "RUS"}) {
        SCOPED_TRACE(name);
        language->setCurrentIndex(language->findText(QString::fromLatin1(name)));
        fill(QStringLiteral("Sausage, smoked"));
        check(true);
        // Dates short enough for one line.
        auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        // The last-sale time shows day, month and a two-digit year with hours and minutes, short
        // enough for one line, and word wrap stays off.
        EXPECT_EQ(
            delegate->displayText(grid->model()->index(0, TotalsDataSet::Last).data(), QLocale()),
            QStringLiteral("31/12/24 23:59"));
        EXPECT_FALSE(grid->wordWrap());
        // Thirty-two of a wide letter cannot fit, so only the name column is excused from fitting
        // its value, and the window still must not scroll.
        fill(QString(32, u'W'));
        check(false);
    }
}
