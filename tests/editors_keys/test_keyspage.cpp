/*
 * Tests the keypad page of a real main window: binding goods to keys by drag and drop, unbinding
 * them with a right click, autofill, clearing a keypad, switching keypads, and how each key lays
 * out and draws its caption. The fixture builds the window on a scratch program folder set to
 * English, then sends every error report and notifier message into lists that must still be empty
 * at teardown. Helpers create keypads through the page's own New Keypad command and read the Keys
 * table straight through SQL. They also fake a goods drop by sending enter and drop events to one
 * key button. As the checks show, key n of keypad k is stored in Keys row k*100+n, so key 7 of
 * keypad 2 is row 207.
 */
#include "app/gui/mainwindow.h"
#include "app/inifile.h"
#include "app/notifier.h"
#include "app/shellstate.h"
#include "db/database.h"
#include "editors/goodschecks.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/keypadkeybutton.h"
#include "editors/gui/keyspage.h"
#include "editors/keypadeditor.h"
#include "guisupport.h"
#include "testsupport.h"

#include <QAction>
#include <QDropEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace dm;
using dm::gui::KeysPage;
using dm::gui::TForm1;

namespace {

// The keys page of a real window on a scratch program folder and a fresh database.
class KeysPageTest : public ::testing::Test {
protected:
    // Setting the default locale to C makes locale-dependent text formatting the same on every
    // machine.
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        // The language is written into terminal.ini before the window exists, so captions such as
        // "Key 7: Item not set" come out in English.
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Language"),
                                  QStringLiteral("ENG")));
        form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
        test::keepDiscoveryQuiet(*form);
        // The reporter and the notifier are installed before FormCreate, so problems raised while
        // the window loads are collected too.
        form->setErrorReporter([this](const QString& e) { errors.append(e); });
        form->setNotifier(&notifier);
        form->FormCreate();
        // The page pointer is taken only after FormCreate, and its own reporter is set from it.
        page = form->keysPage();
        page->reportError = [this](const QString& e) { errors.append(e); };
        form->show();
        // The keys page is made the current tab, so the page runs as it does when a user opens it.
        form->pageControl()->setCurrentIndex(TForm1::KeysPageIndex);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    void TearDown() override {
        // The window is destroyed before the lists are checked, so errors raised while it closes
        // are also counted.
        form.reset();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(notifier.messages().isEmpty()) << notifier.messages().join(u'\n').toStdString();
    }

    Database& db() { return form->database(); }
    // Each goods row gets a PLU, a name and a fixed price of "1.00".
    void addGoods(qint64 plu, const QString& name) {
        db().products().append({{QStringLiteral("PLU"), plu},
                                {QStringLiteral("RVTName"), name},
                                {QStringLiteral("Price"), QStringLiteral("1.00")}});
    }
    // The page is bypassed here, so the test sees what the database holds for the row. A missing
    // row or a failed query gives -1, while an unbound key reads 0.
    qint64 storedKey(int id) {
        QSqlQuery q(db().connection());
        q.prepare(QStringLiteral("SELECT PLU FROM Keys WHERE ID = ?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // Makes keypads up to n with the page's own command, then shows keypad `current`.
    void keypads(int n, int current) {
        // The keypad count is only ever raised; when it already is n or more, the loop does
        // nothing.
        while (db().keypads().recordCount() < n)
            page->NewKeypadAction->trigger();
        chooseKeypad(current);
    }
    void chooseKeypad(int keypad) {
        // locate moves the keypads data set to the record with this ID, and the page must follow
        // it to that keypad.
        ASSERT_TRUE(db().keypads().locate(QStringLiteral("ID"), keypad));
        ASSERT_EQ(page->currentKeypad(), keypad);
    }
    // A drop on a key, as the goods grid's drag delivers it.
    void drop(int key, const QMimeData* data) {
        // Keys is zero-based and keys are numbered from 1, so key 7 is Keys[6].
        QPushButton* button = page->Keys[key - 1];
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        // The enter event goes to the key first, as in a real drag, so the key's enter handling
        // runs before the drop.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &enter);
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &dropped);
    }
    // Returns the texts of all keys, in key order.
    QStringList captions() {
        QStringList c;
        for (QPushButton* key : page->Keys)
            c << key->text();
        return c;
    }

    test::ScratchProgramFolder folder;
    std::unique_ptr<TForm1> form;
    // Points into the window held by form and is only valid while form lives.
    KeysPage* page = nullptr;
    CollectingNotifier notifier;
    // Collects reports from both the window and the page.
    QStringList errors;
};

} // namespace

// A drop on key 7 of keypad 2 must write row 207 only. Row 107, the same key on keypad 1, stays 0.
TEST_F(KeysPageTest, DropOfGoodsOnKey7OfKeypad2WritesRow207AndRightClickUnbindsIt) {
    addGoods(5, QStringLiteral("Bread"));
    addGoods(123, QStringLiteral("Cheese"));
    // Creates keypad 2 and shows it, so the drop lands on keypad 2.
    keypads(2, 2);

    // Row 1 of the goods is Cheese, the second row appended, with PLU 123.
    std::unique_ptr<QMimeData> data(page->goodsDragData(1));
    ASSERT_NE(data, nullptr);
    drop(7, data.get());
    EXPECT_EQ(storedKey(207), 123);
    EXPECT_EQ(storedKey(107), 0);
    // A key's caption is its PLU as text.
    EXPECT_EQ(page->Keys[6]->text(), QStringLiteral("123"));
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 7: PLU 123 Cheese"));

    // Something dropped that is no goods row binds nothing.
    QMimeData text;
    text.setText(QStringLiteral("5"));
    drop(8, &text);
    EXPECT_EQ(storedKey(208), 0);
    EXPECT_EQ(page->Keys[7]->text(), QString());

    // A right click on key 7 unbinds it: its row goes back to 0 and its caption to empty.
    QTest::mouseClick(page->Keys[6], Qt::RightButton);
    EXPECT_EQ(storedKey(207), 0);
    EXPECT_EQ(page->Keys[6]->text(), QString());
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 7: Item not set"));
}

// No keypad is chosen here, so the drops bind keys of keypad 1 (rows 103 and 101).
TEST_F(KeysPageTest, KeyOfDeletedGoodsKeepsItsNumberAndSaysNotFound) {
    addGoods(55, QStringLiteral("Plums"));
    std::unique_ptr<QMimeData> data(page->goodsDragData(0));
    drop(3, data.get());
    drop(1, data.get());
    // Removes Plums, the only goods row, while keys 1 and 3 still hold its PLU.
    db().products().remove(0);
    QTest::mouseClick(page->Keys[2], Qt::LeftButton);
    // The key keeps its stored PLU as its caption even though no goods row has that PLU any more.
    EXPECT_EQ(page->Keys[2]->text(), QStringLiteral("55"));
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 3: PLU 55 (Item not found)"));
    QTest::mouseClick(page->Keys[3], Qt::LeftButton);
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 4: Item not set"));
    // The deletion did not touch the Keys table.
    EXPECT_EQ(storedKey(103), 55);

    // Showing the keypad names key 1's goods only when they exist; a click tells more.
    page->ShowKeypad(1);
    EXPECT_EQ(page->Keys[0]->text(), QStringLiteral("55"));
    // The same key reads "Item not set" after ShowKeypad but "Item not found" after a click.
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 1: Item not set"));
    QTest::mouseClick(page->Keys[0], Qt::LeftButton);
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 1: PLU 55 (Item not found)"));
}

TEST_F(KeysPageTest, DragsOverTheKeysAndTheGoodsListTakeOnlyGoodsRows) {
    // Each named handler must be a slot that the page's meta-object knows, since the checks look
    // the slots up by their signatures.
    for (const char* slot :
         {"KeyProductsGridMouseDown(const QMouseEvent*)",
          "KeyProductsGridMouseMove(const QMouseEvent*)", "KeyProductsGridMouseUp()",
          "KeyProductsGridDragOver(QDragMoveEvent*)", "Key1DragOver(int,QDragMoveEvent*)",
          "Key1DragDrop(int,const QMimeData*)", "Key1MouseDown(int,Qt::MouseButton)",
          "Key1Click(int)"})
        EXPECT_GE(page->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot)), 0)
            << slot;
    addGoods(5, QStringLiteral("Bread"));
    std::unique_ptr<QMimeData> goods(page->goodsDragData(0));
    QMimeData text;
    text.setText(QStringLiteral("5"));
    // Key 1, key 33 in the fourth row, and the goods grid's viewport must all treat drags the same
    // way.
    QWidget* targets[] = {page->Keys[0], page->Keys[32], page->KeyProductsGrid->viewport()};
    for (QWidget* target : targets) {
        for (const QMimeData* data :
             {static_cast<const QMimeData*>(goods.get()), static_cast<const QMimeData*>(&text)}) {
            // Only the goods drag data may be accepted; the text "5" must be refused.
            const bool isGoods = data == goods.get();
            const QPoint at(target->width() / 2, target->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            EXPECT_EQ(enter.isAccepted(), isGoods) << target->objectName().toStdString();
            // A move event must be refused as well, not only the enter event.
            QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            EXPECT_EQ(move.isAccepted(), isGoods) << target->objectName().toStdString();
        }
    }
    // A goods row dropped back on the list binds no key.
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, goods.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->KeyProductsGrid->viewport(), &dropped);
    // An empty string for every key means no key got bound.
    EXPECT_EQ(captions(), QStringList(kKeypadKeys, QString()));

    // A left press in the goods list arms a drag, a release or another button does not.
    const struct {
        Qt::MouseButton button;
        bool release;
        bool armed;
    } presses[] = {{Qt::LeftButton, false, true},
                   {Qt::LeftButton, true, false},
                   {Qt::RightButton, false, false}};
    QWidget* grid = page->KeyProductsGrid->viewport();
    for (const auto& p : presses) {
        QTest::mousePress(grid, p.button, {}, QPoint(10, 10));
        if (p.release)
            QTest::mouseRelease(grid, p.button, {}, QPoint(10, 10));
        EXPECT_EQ(page->goodsDragArmed(), p.armed) << int(p.button) << p.release;
        // The button is always released after the check, so no press carries over to the next row.
        QTest::mouseRelease(grid, p.button, {}, QPoint(10, 10));
    }
}

TEST_F(KeysPageTest, AutofillWithFiveGoodsSortedByNameBindsKeysOneToFive) {
    // Names in mixed case, with PLUs 10 to 14 in the order listed.
    const QStringList names = {QStringLiteral("Pears"), QStringLiteral("apples"),
                               QStringLiteral("Figs"), QStringLiteral("Cherries"),
                               QStringLiteral("bananas")};
    for (int i = 0; i < names.size(); ++i)
        addGoods(10 + i, names[i]);
    // Sorted by name on the goods page, as the user would.
    form->pageControl()->setCurrentIndex(TForm1::GoodsPageIndex);
    // The grid is enabled by hand because a disabled widget gets no mouse clicks, and the header
    // click below would then do nothing.
    form->goodsPage()->ProductsGrid->setEnabled(true);
    QHeaderView* header = form->goodsPage()->ProductsGrid->horizontalHeader();
    // The click lands 5 pixels into the name column's header section, which sorts the goods grid
    // by name.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(ProductsDataSet::RVTName) + 5, 5));
    form->pageControl()->setCurrentIndex(TForm1::KeysPageIndex);
    keypads(2, 2);

    QTest::mouseClick(page->AutoFillKeypadButton, Qt::LeftButton);
    // The expected order ignores case, so "apples" and "bananas" come before "Cherries".
    const QList<int> byName = {11, 14, 13, 12, 10}; // apples, bananas, Cherries, Figs, Pears
    for (int n = 1; n <= kKeypadKeys; ++n) {
        // Example: n = 3 expects byName[2] = 13 (Cherries); keys 6 and up expect 0.
        const qint64 plu = n <= 5 ? byName[n - 1] : 0;
        EXPECT_EQ(storedKey(200 + n), plu) << n;
        // keyCaption(plu) gives the caption the page is expected to show, including the one for an
        // unbound key.
        EXPECT_EQ(page->Keys[n - 1]->text(), keyCaption(plu)) << n;
    }
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 1: PLU 11 apples"));
    // Autofill bound keypad 2 only; every row of keypad 1 stays 0.
    for (int n = 1; n <= kKeypadKeys; ++n)
        EXPECT_EQ(storedKey(100 + n), 0) << n;
}

TEST_F(KeysPageTest, ClearingKeypad3WritesZeroIntoItsRowsOnly) {
    addGoods(1, QStringLiteral("Salt"));
    keypads(3, 3);
    // Keypads 2 and 3 are filled the same way, so a clear that reached into keypad 2 would show
    // up.
    for (int keypad : {2, 3})
        for (int n = 1; n <= kKeypadKeys; ++n)
            setKey(db().keys(), keypad, n, 1);
    // setKey writes straight into the keys data set, so the page is redrawn by hand before the
    // checks.
    page->ShowKeypad(3);
    // Key 33 showing "1" proves that keypad 3 was loaded before the clear.
    ASSERT_EQ(page->Keys[32]->text(), QStringLiteral("1"));

    QTest::mouseClick(page->ClearKeypadButton, Qt::LeftButton);
    for (int n = 1; n <= kKeypadKeys; ++n) {
        EXPECT_EQ(storedKey(300 + n), 0) << n;
        EXPECT_EQ(storedKey(200 + n), 1) << n;
    }
    EXPECT_EQ(captions(), QStringList(kKeypadKeys, QString()));
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 1: Item not set"));
}

TEST_F(KeysPageTest, ChoosingAKeypadShowsItsKeysOnlyOnceLoaded) {
    addGoods(4, QStringLiteral("Rice"));
    addGoods(8, QStringLiteral("Oats"));
    // Two keypads, with keypad 1 shown when the keys are set.
    keypads(2, 1);
    setKey(db().keys(), 1, 1, 4);
    setKey(db().keys(), 2, 1, 8);
    // Key 33 is bound only on keypad 2, so going back to keypad 1 must empty it.
    setKey(db().keys(), 2, 33, 4);

    QAbstractItemModel* model = page->KeypadsGrid->model();
    // Choosing row 1 of the keypads grid selects keypad 2 and must redraw the keys with that
    // keypad's PLUs.
    page->KeypadsGrid->setCurrentIndex(model->index(1, KeypadsDataSet::Name));
    EXPECT_EQ(page->currentKeypad(), 2);
    EXPECT_EQ(page->Keys[0]->text(), QStringLiteral("8"));
    EXPECT_EQ(page->Keys[32]->text(), QStringLiteral("4"));
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 1: PLU 8 Oats"));

    // While the pages are being loaded a change of keypad redraws nothing.
    shell().DataLoaded = false;
    page->KeypadsGrid->setCurrentIndex(model->index(0, KeypadsDataSet::Name));
    EXPECT_EQ(page->currentKeypad(), 1);
    EXPECT_EQ(page->Keys[0]->text(), QStringLiteral("8"));
    shell().DataLoaded = true;
    // Row 0 is already current, so the selection goes to row 1 and back; only a real change of row
    // makes the page redraw keypad 1.
    page->KeypadsGrid->setCurrentIndex(model->index(1, KeypadsDataSet::Name));
    page->KeypadsGrid->setCurrentIndex(model->index(0, KeypadsDataSet::Name));
    EXPECT_EQ(page->Keys[0]->text(), QStringLiteral("4"));
    EXPECT_EQ(page->Keys[32]->text(), QString());
}

TEST_F(KeysPageTest, KeysSitInFourRowsOfTheirSize) {
    // Keys are laid out in rows of nine: key i shares its y with the first key of its row (i/9)*9
    // and its x with key i%9 of the first row.
    for (int i = 0; i < kKeypadKeys; ++i) {
        QPushButton* key = page->Keys[i];
        EXPECT_EQ(key->objectName(), QStringLiteral("Key%1").arg(i + 1));
        // Each key carries its number in a "Tag" property.
        EXPECT_EQ(key->property("Tag").toInt(), i + 1);
        EXPECT_EQ(key->size(), QSize(45, 38));
        EXPECT_EQ(key->y(), page->Keys[(i / 9) * 9]->y()) << i;
        EXPECT_EQ(key->x(), page->Keys[i % 9]->x()) << i;
    }
    // The row breaks fall after key 9 and after key 27.
    EXPECT_LT(page->Keys[8]->y(), page->Keys[9]->y());
    EXPECT_LT(page->Keys[26]->y(), page->Keys[27]->y());
}

// Every key shows its whole PLU, up to eight digits, inside the key: a long one in a
// smaller font rather than cut to a plausible wrong number.
TEST_F(KeysPageTest, KeyCaptionsShowTheWholePlu) {
    // PLUs of 1, 6, 7 and 8 digits, on keys 1 to 4 of keypad 1.
    const qint64 plus[] = {7, 123456, 1234567, 99999999};
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(setKey(db().keys(), 1, k + 1, plus[k]));
    page->ShowKeypad(1);
    // Key 1's own font is the reference for the keys' normal font.
    const QFont own = page->Keys[0]->font();
    for (int k = 0; k < 4; ++k) {
        auto* key = qobject_cast<dm::gui::KeypadKeyButton*>(page->Keys[k]);
        ASSERT_NE(key, nullptr);
        const QString caption = QString::number(plus[k]);
        SCOPED_TRACE(caption.toStdString());
        EXPECT_EQ(key->text(), caption);
        // The area the caption is drawn in must lie inside the button.
        const QRect room = key->captionRect();
        EXPECT_TRUE(key->rect().contains(room));
        const QFont font = key->captionFont();
        // The whole PLU, measured in the font the key draws it with, must fit the caption's width.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(caption), room.width());
        EXPECT_GE(QFontInfo(font).pixelSize(), 7) << "still readable";
        // The two shorter PLUs must keep the normal font. The longer ones may shrink, but only
        // down to 7 pixels.
        if (k < 2) {
            EXPECT_EQ(font, own) << "a short PLU keeps the keys' font";
        }
    }
}

// Under its PLU each key shows the start of its goods' name, cut to the key's width; the
// line above the keys names the key and the PLU apart.
TEST_F(KeysPageTest, KeysShowTheStartOfTheirGoodsNameUnderThePlu) {
    // The second goods row has the largest PLU checked above and a name too long for a key.
    addGoods(6, QStringLiteral("Beef"));
    addGoods(99999999, QStringLiteral("Sausage, smoked, premium"));
    ASSERT_TRUE(setKey(db().keys(), 1, 1, 6));
    ASSERT_TRUE(setKey(db().keys(), 1, 2, 99999999));
    // Key 3 has a PLU but no goods name, and key 4 is left unbound.
    ASSERT_TRUE(setKey(db().keys(), 1, 3, 55)); // no goods have it
    page->ShowKeypad(1);

    const auto key = [&](int n) {
        return qobject_cast<dm::gui::KeypadKeyButton*>(page->Keys[n - 1]);
    };
    // Returns true at the first pixel in r whose gray value is under 96, which counts as dark ink.
    const auto inkIn = [](const QImage& img, const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 96)
                    return true;
        return false;
    };
    struct Case {
        int key;
        QString plu, name;
        bool whole; // the name fits the key
    };
    // Key 2's name is expected to be cut; the other keys show their name whole, or an empty name.
    const Case cases[] = {
        {1, QStringLiteral("6"), QStringLiteral("Beef"), true},
        {2, QStringLiteral("99999999"), QStringLiteral("Sausage, smoked, premium"), false},
        {3, QStringLiteral("55"), QString(), true},
        {4, QString(), QString(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dm::gui::KeypadKeyButton* k = key(c.key);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->text(), c.plu);
        EXPECT_EQ(k->goodsName(), c.name);
        // The name line must lie inside the caption area.
        const QRect line = k->nameRect();
        EXPECT_TRUE(k->captionRect().contains(line));
        // Whatever the key shows of the name must fit the name line's width, measured in the key's
        // font.
        EXPECT_LE(QFontMetrics(k->font()).horizontalAdvance(k->shownName()), line.width());
        if (c.whole) {
            EXPECT_EQ(k->shownName(), c.name);
        } else {
            // A cut name ends in an ellipsis (U+2026), what comes before it is the start of the
            // real name, and at least 4 characters are shown in all.
            EXPECT_TRUE(k->shownName().endsWith(QChar(0x2026))) << k->shownName().toStdString();
            EXPECT_TRUE(c.name.startsWith(k->shownName().chopped(1)));
            EXPECT_GE(k->shownName().size(), 4);
        }
        // Drawn: the name on its line, the PLU above it, nothing on a key not set.
        const QImage shot = k->grab().toImage();
        // The band from the top of the caption area down to the name line, as wide as the name
        // line, is where the PLU must appear.
        const QRect above(line.left(), k->captionRect().top(), line.width(),
                          line.top() - k->captionRect().top());
        // There must be ink on the name line exactly when the key has a name, and ink above it
        // exactly when the key has a PLU.
        EXPECT_EQ(inkIn(shot, line), !c.name.isEmpty());
        EXPECT_EQ(inkIn(shot, above), !c.plu.isEmpty());
    }
    QTest::mouseClick(page->Keys[0], Qt::LeftButton);
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 1: PLU 6 Beef"));

    // A goods row dropped on a key brings its name; a right click takes it away.
    std::unique_ptr<QMimeData> data(page->goodsDragData(0));
    drop(9, data.get());
    EXPECT_EQ(key(9)->goodsName(), QStringLiteral("Beef"));
    EXPECT_EQ(page->ProductNameDisplay->text(), QStringLiteral("Key 9: PLU 6 Beef"));
    QTest::mouseClick(page->Keys[8], Qt::RightButton);
    EXPECT_EQ(key(9)->goodsName(), QString());

    // Goods renamed on the goods page: the key shows the new name when the page is back.
    form->pageControl()->setCurrentIndex(TForm1::GoodsPageIndex);
    db().products().post(0, {{QStringLiteral("RVTName"), QStringLiteral("Veal")}});
    form->pageControl()->setCurrentIndex(TForm1::KeysPageIndex);
    EXPECT_EQ(key(1)->goodsName(), QStringLiteral("Veal"));
}
