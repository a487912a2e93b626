// The goods page's Prices button: its dialog, driven as the user does, and the goods it
// changes.
#include "app/gui/mainwindow.h"
#include "app/inifile.h"
#include "db/database.h"
#include "editors/goodschecks.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/repricedialog.h"
#include "guisupport.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dm;
using dm::gui::GoodsPage;
using dm::gui::RepriceDialog;
using dm::gui::TForm1;

namespace {

// Runs act on the Prices dialog as soon as it is up; a dialog that act leaves open is
// cancelled, so a failing test does not hang.
void whenDialogShown(std::function<void(RepriceDialog&)> act) {
    // Polls from the event loop every 10 ms until a RepriceDialog is the active modal widget. The
    // callback is queued before the button click, so it can run while the dialog is up.
    QTimer::singleShot(10, [act] {
        if (auto* d = qobject_cast<RepriceDialog*>(QApplication::activeModalWidget())) {
            act(*d);
            // act normally closes the dialog with Change or Cancel. If it is still visible, that
            // is a failure, and reject closes it so the click that opened it can return.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                d->reject();
            }
        } else
            whenDialogShown(act);
    });
}

// Each test builds a whole main window over a scratch program folder and drives its goods page.
class RepricePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        // Written before the form is built, so the English captions and report lines asserted
        // below are the ones in use.
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Language"),
                                  QStringLiteral("ENG")));
        form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
        test::keepDiscoveryQuiet(*form);
        // Errors are collected instead of shown. SetUp and TearDown both fail if any were
        // collected.
        form->setErrorReporter([this](const QString& e) { errors.append(e); });
        form->FormCreate();
        page = form->goodsPage();
        page->reportError = [this](const QString& e) { errors.append(e); };
        // Each report shown appends one list of lines, so reports.size() counts the runs that
        // reported.
        page->showRepriceReport = [this](const QStringList& lines) { reports.append(lines); };
        form->show();
        // The mixed-case names let the search for "mil" show that matching ignores case. Milk,
        // MILLET and "mIlD cheese" match, while semolina does not.
        add(1, QStringLiteral("Milk"), QStringLiteral("1.00"));
        add(2, QStringLiteral("semolina"), QStringLiteral("2.00"));
        add(3, QStringLiteral("MILLET"), QStringLiteral("2.00"));
        // 9999.00 is close to the highest price, so a 10 % rise is refused for this row.
        add(4, QStringLiteral("mIlD cheese"), QStringLiteral("9999.00"));
        page->ProductsGrid->setEnabled(true);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    void TearDown() override {
        // The form is destroyed before the errors check, so errors raised while shutting down are
        // caught too.
        form.reset();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    void add(qint64 plu, const QString& name, const QString& price) {
        form->database().products().append({{QStringLiteral("PLU"), plu},
                                            {QStringLiteral("RVTName"), name},
                                            {QStringLiteral("Type"), WeightTypeText()},
                                            {QStringLiteral("Price"), price}});
    }
    // storedPrices reads the file, while shownPrices reads the grid. Comparing the two separates
    // what was written from what is displayed.
    QStringList storedPrices() {
        QStringList out;
        QSqlQuery q(form->database().connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT PLU, Price FROM Products ORDER BY PLU")));
        while (q.next())
            out << q.value(0).toString() + u'=' + q.value(1).toString();
        return out;
    }
    // PLU=price of each row the grid shows.
    QStringList shownPrices() {
        QStringList out;
        // Reads the display text of the PLU and Price columns for each row in the grid's model, in
        // the grid's order.
        QAbstractItemModel* m = page->ProductsGrid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, ProductsDataSet::PLU).data().toString() + u'=' +
                       m->index(r, ProductsDataSet::Price).data().toString();
        return out;
    }

    test::ScratchProgramFolder folder;
    std::unique_ptr<TForm1> form;
    GoodsPage* page = nullptr;
    QStringList errors;
    QList<QStringList> reports;
};

} // namespace

TEST_F(RepricePageTest, ChangesTheGoodsTheSearchShowsOrTheSelectedOnes) {
    // With the combo at index 1, the typed text filters the grid by name.
    page->SearchCombo->setCurrentIndex(1);
    QTest::keyClicks(page->SearchEdit, QStringLiteral("mil"));
    ASSERT_EQ(shownPrices(), (QStringList{QStringLiteral("1=1.00"), QStringLiteral("3=2.00"),
                                          QStringLiteral("4=9999.00")}));

    // The rows shown, by 10 %: the one that would go above the highest price is refused.
    QString shownChoice;
    // With nothing selected, the "shown" choice is preselected. Change stays disabled until a
    // valid value is typed.
    whenDialogShown([&](RepriceDialog& d) {
        shownChoice = d.ShownButton->text();
        EXPECT_TRUE(d.ShownButton->isChecked());
        EXPECT_FALSE(d.ChangeButton->isEnabled());
        QTest::keyClicks(d.ValueEdit, QStringLiteral("10"));
        EXPECT_TRUE(d.ChangeButton->isEnabled());
        QTest::mouseClick(d.ChangeButton, Qt::LeftButton);
    });
    // The click opens the dialog, and the queued callback drives it.
    QTest::mouseClick(page->RepriceButton, Qt::LeftButton);
    // The caption's count equals the three rows the search shows.
    EXPECT_EQ(shownChoice, QStringLiteral("All goods the list shows (3)"));
    ASSERT_EQ(reports.size(), 1);
    // 9999.00 × 1.10 = 10998.90, which is refused. 1.00 becomes 1.10 and 2.00 becomes 2.20, and
    // semolina, not shown, stays at 2.00.
    EXPECT_EQ(reports[0],
              (QStringList{QStringLiteral("Prices changed: 2 of 3"),
                           QStringLiteral("PLU 4 (mIlD cheese): the new price 10998.90 would be "
                                          "above 9999.99")}));
    EXPECT_EQ(storedPrices(), (QStringList{QStringLiteral("1=1.10"), QStringLiteral("2=2.00"),
                                           QStringLiteral("3=2.20"), QStringLiteral("4=9999.00")}));
    // The grid keeps the search and shows the new prices.
    EXPECT_EQ(shownPrices(), (QStringList{QStringLiteral("1=1.10"), QStringLiteral("3=2.20"),
                                          QStringLiteral("4=9999.00")}));

    // Two selected rows, by an amount: the selected goods are offered first.
    QItemSelectionModel* selection = page->ProductsGrid->selectionModel();
    // Rows 0 and 1 of the filtered grid are PLU 1 and PLU 3.
    selection->clearSelection();
    for (int r : {0, 1})
        selection->select(page->ProductsGrid->model()->index(r, ProductsDataSet::PLU),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    whenDialogShown([&](RepriceDialog& d) {
        EXPECT_TRUE(d.SelectedButton->isChecked());
        EXPECT_EQ(d.SelectedButton->text(), QStringLiteral("The selected goods (2)"));
        // On the circle: a radio button takes clicks on its circle and caption only.
        QTest::mouseClick(d.AmountButton, Qt::LeftButton, {},
                          QPoint(8, d.AmountButton->height() / 2));
        EXPECT_TRUE(d.AmountButton->isChecked());
        // Backspace then leaves "-0.10", which is −10 hundredths: 1.10 becomes 1.00 and 2.20
        // becomes 2.10.
        QTest::keyClicks(d.ValueEdit, QStringLiteral("-0.105")); // three decimals: no amount
        EXPECT_FALSE(d.ChangeButton->isEnabled());
        QTest::keyClick(d.ValueEdit, Qt::Key_Backspace);
        QTest::mouseClick(d.ChangeButton, Qt::LeftButton);
    });
    QTest::mouseClick(page->RepriceButton, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 2);
    // Both rows pass, so the report has only the summary line.
    EXPECT_EQ(reports[1], QStringList{QStringLiteral("Prices changed: 2 of 2")});
    EXPECT_EQ(storedPrices(), (QStringList{QStringLiteral("1=1.00"), QStringLiteral("2=2.00"),
                                           QStringLiteral("3=2.10"), QStringLiteral("4=9999.00")}));

    // Cancel changes nothing and reports nothing.
    whenDialogShown([&](RepriceDialog& d) {
        // A value is typed before Cancel, so the test shows that even a valid pending change is
        // dropped.
        QTest::keyClicks(d.ValueEdit, QStringLiteral("50"));
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(page->RepriceButton, Qt::LeftButton);
    // The size is still 2: Cancel adds no report.
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(storedPrices(), (QStringList{QStringLiteral("1=1.00"), QStringLiteral("2=2.00"),
                                           QStringLiteral("3=2.10"), QStringLiteral("4=9999.00")}));
}
