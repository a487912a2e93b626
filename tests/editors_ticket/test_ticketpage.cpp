/*
 * Tests the ticket page: header and info lines, operator names and passwords loaded from SQLite,
 * warning colours and blinking, typing and paste limits, clearing, choosing the ticket operator,
 * refused writes, reloads and previews. SetUp copies System/Default.sqlite into Data/Base.sqlite
 * but does not open a window. Tests first change that file through sql(), then call start().
 * stored() reads a field back over a separate connection, so checks see the file's contents rather
 * than the edits. As the handler table shows, TicketLines rows 1–5 are the headers and rows 6–8
 * the info lines. Salesmen rows 1–8 hold the operators' names and passwords, and row 0 holds the
 * admin password.
 */
#include "app/gui/mainwindow.h"
#include "app/gui/settingspage.h"
#include "app/inifile.h"
#include "app/shellstate.h"
#include "db/database.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/ticketpage.h"
#include "editors/gui/ticketpreview.h"
#include "editors/ticketeditor.h"
#include "guisupport.h"
#include "testsupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace dm;
using dm::gui::TForm1;
using dm::gui::TicketPage;

namespace {

// In these tests red marks matching passwords and some over-long lines, and pink marks an empty
// password.
const QColor kRed(255, 0, 0);
const QColor kPink(255, 204, 255);

// The Base palette colour is the edit's background, which the page colours to flag a field.
QColor ground(const QLineEdit* e) {
    return e->palette().color(QPalette::Base);
}

// The ticket page of a real window on a scratch program folder.
class TicketPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Language"),
                                  QStringLiteral("ENG")));
        dbPath = folder.path(QStringLiteral("Data/Base.sqlite"));
        QDir().mkpath(folder.path(QStringLiteral("Data")));
        // Each test starts from a fresh copy of the default database.
        ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), dbPath));
        // The copy is made writable for its owner whatever the source file's permissions were.
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The window is destroyed before the folder. Each test checks its own errors, since some of
    // them expect errors.
    void TearDown() override { form.reset(); }

    // Changes the database file before the window opens it (or behind its back).
    void sql(const QStringList& statements) {
        // A connection name of its own keeps this connection apart from the window's.
        const QString name = QStringLiteral("ticketpage-test");
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(dbPath);
            ASSERT_TRUE(c.open());
            for (const QString& s : statements) {
                QSqlQuery q(c);
                // A failing statement ends the helper at once, and its SQL and error text are
                // printed.
                ASSERT_TRUE(q.exec(s))
                    << s.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    // One field of a row as the file holds it ("<null>" for NULL).
    QString stored(const QString& table, const QString& field, int id) {
        const QString name = QStringLiteral("ticketpage-read");
        // Stays "<no row>" when no row has this ID or the query fails.
        QString value = QStringLiteral("<no row>");
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(dbPath);
            // EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
            // functions returning void.
            EXPECT_TRUE(c.open());
            QSqlQuery q(c);
            q.prepare(
                QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"ID\" = ?").arg(field, table));
            q.addBindValue(id);
            if (q.exec() && q.next())
                value = q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

    void start() {
        form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
        test::keepDiscoveryQuiet(*form);
        // The same collector serves the window, the page and the previews, so errors from any of
        // them land in one list.
        const auto collect = [this](const QString& e) { errors.append(e); };
        form->setErrorReporter(collect);
        page = form->ticketPage();
        page->reportError = collect;
        form->previews().reportError = collect;
        // The settings page's admin password edit is handed to the ticket page before FormCreate,
        // so the first load already fills it from row 0.
        page->setAdminPasswordEdit(form->settingsPage()->AdminPassword);
        form->FormCreate();
        form->pageControl()->setCurrentIndex(TForm1::TicketPageIndex);
    }
    QLineEdit* edit(const char* name) const {
        // Looks the edit up by object name anywhere in the window; a missing name fails the test
        // and returns null.
        auto* e = form->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Focusing, selecting all, deleting and then typing key by key lets the change handlers run
    // for the emptying and for each character, as they do for a user.
    static void retype(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    QLineEdit* admin() const { return form->settingsPage()->AdminPassword; }

    test::ScratchProgramFolder folder;
    QString dbPath;
    QStringList errors;
    std::unique_ptr<TForm1> form;
    TicketPage* page = nullptr;
};

// The first statement makes header 1 twenty characters long (19 plus "!"). The triggers then log
// every update of the ticket lines, the operator names and the passwords.
TEST_F(TicketPageTest, FreshDatabaseGetsNineDistinctDefaultsAndWritesNothingElse) {
    // Record every write the loading makes.
    sql({QStringLiteral("UPDATE \"TicketLines\" SET \"Data\" = 'Twenty characters..' || '!' "
                        "WHERE \"ID\" = 1"),
         QStringLiteral("CREATE TABLE writes (what TEXT)"),
         QStringLiteral("CREATE TRIGGER w1 AFTER UPDATE ON \"TicketLines\" BEGIN "
                        "INSERT INTO writes VALUES ('line ' || NEW.\"ID\"); END"),
         QStringLiteral("CREATE TRIGGER w2 AFTER UPDATE OF \"Name\" ON \"Salesmen\" BEGIN "
                        "INSERT INTO writes VALUES ('name ' || NEW.\"ID\"); END"),
         QStringLiteral("CREATE TRIGGER w3 AFTER UPDATE OF \"Password\" ON \"Salesmen\" BEGIN "
                        "INSERT INTO writes VALUES ('password ' || NEW.\"ID\"); END")});
    start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    QStringList shown;
    for (QLineEdit* e : page->PasswordEdits)
        shown << e->text();
    // Operators 1 to 8 show passwords "1" to "8".
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("7"), QStringLiteral("8")}));
    EXPECT_EQ(admin()->text(), DefaultPassword(0));
    // The admin password must differ from every operator password.
    EXPECT_FALSE(shown.contains(admin()->text()));
    EXPECT_FALSE(page->matchErrorShown());
    EXPECT_FALSE(page->emptyErrorShown());
    EXPECT_TRUE(page->MatchError->isHidden());
    EXPECT_TRUE(page->EmptyError->isHidden());
    // Rows 0 to 8 must all hold their default password.
    for (int id = 0; id <= 8; ++id)
        EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Password"), id),
                  DefaultPassword(id));

    // A loaded text longer than the typing limit is shown whole and in the normal colour.
    QLineEdit* header1 = edit("Header1Edit");
    // The loaded 20-character line is shown uncut, although typing into header 1 stops at 16, and
    // it is not red.
    EXPECT_EQ(header1->text().size(), 20);
    EXPECT_NE(ground(header1), kRed);
    // After loading, operator 1's name is the operator printed on the ticket.
    EXPECT_EQ(shell().TicketOperatorName, edit("Oper1Edit")->text());

    QStringList writes;
    {
        const QString name = QStringLiteral("writes");
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(dbPath);
            ASSERT_TRUE(c.open());
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT what FROM writes ORDER BY rowid")));
            while (q.next())
                writes << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Loading must write one password at a time, rows 0 to 8 in order, and never a line or a name.
    QStringList expected;
    for (int id = 0; id <= 8; ++id)
        expected << QStringLiteral("password %1").arg(id);
    EXPECT_EQ(writes, expected);
}

TEST_F(TicketPageTest, PasswordColoursAndBlinkingWarnings) {
    start();
    // The match warning has a red background and the empty warning a pink one.
    EXPECT_EQ(page->MatchError->palette().color(QPalette::Window), kRed);
    EXPECT_EQ(page->EmptyError->palette().color(QPalette::Window), kPink);
    EXPECT_EQ(page->MatchError->text(), QStringLiteral("Error: passwords match"));
    EXPECT_EQ(page->EmptyError->text(), QStringLiteral("Error: empty password"));

    QLineEdit* p2 = edit("Password2Edit");
    QLineEdit* p3 = edit("Password3Edit");
    QLineEdit* p5 = edit("Password5Edit");
    const QColor normal = ground(p2);

    // Emptying password 3 turns it pink and shows only the empty warning.
    retype(p3, QString());
    EXPECT_EQ(ground(p3), kPink);
    EXPECT_TRUE(page->emptyErrorShown());
    EXPECT_FALSE(page->EmptyError->isHidden());
    EXPECT_TRUE(page->MatchError->isHidden());
    // An empty password is stored as an empty string, not NULL (stored() would give "<null>").
    EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Password"), 3), QString());

    // Passwords 2 and 5 both set to "42" turn red together, while password 3 stays pink.
    retype(p2, QStringLiteral("42"));
    retype(p5, QStringLiteral("42"));
    EXPECT_EQ(ground(p2), kRed);
    EXPECT_EQ(ground(p5), kRed);
    EXPECT_EQ(ground(p3), kPink);
    EXPECT_TRUE(page->matchErrorShown());
    EXPECT_FALSE(page->MatchError->isHidden());
    // A matching password is still stored.
    EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Password"), 5),
              QStringLiteral("42"));

    // Both warnings blink while they are on.
    EXPECT_TRUE(page->ErrorBlinkTimer->isActive());
    page->BlinkErrors();
    EXPECT_TRUE(page->MatchError->isHidden());
    EXPECT_TRUE(page->EmptyError->isHidden());
    page->BlinkErrors();
    EXPECT_FALSE(page->MatchError->isHidden());
    EXPECT_FALSE(page->EmptyError->isHidden());

    // Giving password 3 a value turns its warning off, and blinking leaves it hidden.
    retype(p3, QStringLiteral("3"));
    EXPECT_EQ(ground(p3), normal);
    EXPECT_FALSE(page->emptyErrorShown());
    page->BlinkErrors();
    EXPECT_TRUE(page->EmptyError->isHidden()) << "a warning that is off stays off";

    // Once no passwords match and none is empty, both edits go back to the normal colour and the
    // timer stops.
    retype(p5, QStringLiteral("5"));
    EXPECT_EQ(ground(p2), normal);
    EXPECT_EQ(ground(p5), normal);
    EXPECT_TRUE(page->MatchError->isHidden());
    EXPECT_FALSE(page->ErrorBlinkTimer->isActive());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(TicketPageTest, PasswordsTakeOnlySixDigits) {
    start();
    const struct {
        QLineEdit* edit;
        int row;
    } fields[] = {{edit("Password1Edit"), 1}, {edit("Password8Edit"), 8}, {admin(), 0}};
    for (const auto& f : fields) {
        const QString before = f.edit->text();
        f.edit->setFocus();
        // The cursor is moved to the end so the typed characters are appended.
        f.edit->end(false);
        // Letters, a space and a minus are refused key by key.
        QTest::keyClicks(f.edit, QStringLiteral("a b-"));
        EXPECT_EQ(f.edit->text(), before) << f.row;
        f.edit->insert(QStringLiteral("7x")); // a paste of a mix is refused whole
        EXPECT_EQ(f.edit->text(), before) << f.row;
        // Only digits get through, up to six characters in all. Example: password 1 holds "1", so
        // typing "1234567" leaves "112345".
        QTest::keyClicks(f.edit, QStringLiteral("1234567"));
        EXPECT_EQ(f.edit->text(), (before + QStringLiteral("1234567")).left(6)) << f.row;
        EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Password"), f.row),
                  f.edit->text())
            << f.row;
    }
}

TEST_F(TicketPageTest, LineLimitsAndRedMarks) {
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    // Header 1 is loaded with 20 letters and operator 2's name with 37 characters.
    sql({QStringLiteral("UPDATE \"TicketLines\" SET \"Data\" = '%1' WHERE \"ID\" = 1").arg(twenty),
         QStringLiteral("UPDATE \"Salesmen\" SET \"Name\" = '%1' WHERE \"ID\" = 2")
             .arg(QString(37, u'n'))});
    start();
    QLineEdit* header1 = edit("Header1Edit");
    const QColor normal = ground(edit("Header2Edit"));
    header1->setFocus();
    header1->end(false);
    // Typing one more letter at the end of a line already over the limit is refused.
    QTest::keyClick(header1, Qt::Key_U);
    EXPECT_EQ(header1->text(), twenty) << "a text beyond the limit does not grow";
    EXPECT_EQ(ground(header1), normal);

    // Deleting one character stores the 19-character text and turns the field red. One more
    // deletion brings back the normal colour.
    QTest::keyClick(header1, Qt::Key_Backspace);
    EXPECT_EQ(header1->text(), twenty.left(19));
    EXPECT_EQ(ground(header1), kRed);
    EXPECT_EQ(stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), 1), twenty.left(19));
    QTest::keyClick(header1, Qt::Key_Backspace);
    EXPECT_EQ(ground(header1), normal);

    // Retyping 20 letters keeps only the first 16, and that is what gets stored.
    retype(header1, twenty);
    EXPECT_EQ(header1->text(), twenty.left(16));
    EXPECT_EQ(stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), 1), twenty.left(16));

    const struct {
        const char* name;
        int limit;
    } limits[] = {{"Header2Edit", 25}, {"Header5Edit", 32}, {"Info3Edit", 32}, {"Oper8Edit", 32}};
    for (const auto& l : limits) {
        retype(edit(l.name), QString(l.limit + 3, u'x'));
        EXPECT_EQ(edit(l.name)->text().size(), l.limit) << l.name;
    }

    // The loaded 37-character name is shown whole and is not red.
    QLineEdit* oper2 = edit("Oper2Edit");
    EXPECT_EQ(oper2->text().size(), 37);
    EXPECT_EQ(ground(oper2), normal);
    oper2->setFocus();
    oper2->end(false);
    QTest::keyClick(oper2, Qt::Key_Backspace);
    EXPECT_EQ(ground(oper2), normal) << "36 characters are not over the threshold";
    // Editing operator 2's name also makes it the operator printed on the ticket.
    EXPECT_EQ(shell().TicketOperatorName, QString(36, u'n'));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A paste longer than the field's limit keeps its first characters, as many as fit, as a
// field with a maximum length does; the text is stored as shown.
TEST_F(TicketPageTest, PasteBeyondTheLimitKeepsItsFirstCharacters) {
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // Header 2 starts 30 characters long, past its limit of 25.
    sql({QStringLiteral("UPDATE \"TicketLines\" SET \"Data\" = '%1' WHERE \"ID\" = 2")
             .arg(QString(30, u'L'))});
    start();
    const struct {
        const char* field;
        const char* table;
        const char* column;
        int id;
        QString before;
        int from, to; // the selection the paste replaces
        QString pasted;
        QString after;
    } cases[] = {
        // Header 1 takes 16: at the end, in the middle, over a selection.
        {"Header1Edit", "TicketLines", "Data", 1, QStringLiteral("Shop"), 4, 4, letters,
         QStringLiteral("Shopabcdefghijkl")},
        {"Header1Edit", "TicketLines", "Data", 1, QStringLiteral("AB"), 1, 1, letters,
         QStringLiteral("Aabcdefghijklmn") + u'B'},
        {"Header1Edit", "TicketLines", "Data", 1, QStringLiteral("Hello world"), 6, 11, letters,
         QStringLiteral("Hello abcdefghij")},
        // A text loaded beyond the limit does not grow: the paste gives it one less.
        {"Header2Edit", "TicketLines", "Data", 2, QString(30, u'L'), 10, 15, letters,
         QString(10, u'L') + QStringLiteral("abcd") + QString(15, u'L')},
        {"Oper3Edit", "Salesmen", "Name", 3, QString(), 0, 0, letters + letters,
         (letters + letters).left(32)},
        // Six digits for a password; letters are still refused whole.
        {"Password4Edit", "Salesmen", "Password", 4, QStringLiteral("12"), 2, 2,
         QStringLiteral("3456789"), QStringLiteral("123456")},
        {"Password4Edit", "Salesmen", "Password", 4, QStringLiteral("12"), 2, 2,
         QStringLiteral("3x"), QStringLiteral("12")},
    };
    for (const auto& c : cases) {
        QLineEdit* e = edit(c.field);
        SCOPED_TRACE(std::string(c.field) + " " + c.before.toStdString());
        // When the field holds something else, it is first replaced through insert, which runs the
        // change handler and stores that text as well.
        if (e->text() != c.before) {
            e->selectAll();
            e->insert(c.before);
        }
        ASSERT_EQ(e->text(), c.before);
        e->setFocus();
        // setSelection takes a start and a length. When from equals to, the length is zero and
        // only the cursor is placed.
        e->setSelection(c.from, c.to - c.from);
        QGuiApplication::clipboard()->setText(c.pasted);
        // paste() inserts the clipboard text in place of the selection.
        e->paste();
        EXPECT_EQ(e->text(), c.after);
        EXPECT_EQ(stored(QString::fromLatin1(c.table), QString::fromLatin1(c.column), c.id),
                  c.after);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(TicketPageTest, ClearEmptiesTheLinesAndNamesAndRestoresDefaultPasswords) {
    sql({QStringLiteral("UPDATE \"TicketLines\" SET \"Data\" = NULL WHERE \"ID\" = 6"),
         QStringLiteral("UPDATE \"TicketLines\" SET \"Data\" = 'Shop' WHERE \"ID\" = 1"),
         QStringLiteral("UPDATE \"Salesmen\" SET \"Password\" = '77' WHERE \"ID\" = 0"),
         QStringLiteral("UPDATE \"Salesmen\" SET \"Password\" = '123' WHERE \"ID\" = 4")});
    start();
    // Password 2 set to "123" matches password 4, so the match warning is on before the clear.
    retype(edit("Password2Edit"), QStringLiteral("123"));
    ASSERT_TRUE(page->matchErrorShown());

    QTest::mouseClick(page->ClearTicketButton, Qt::LeftButton);
    // Every line is cleared to an empty string; a NULL would read "<null>".
    for (int id = 1; id <= 8; ++id)
        EXPECT_EQ(stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), id), QString())
            << "line " << id;
    for (int id = 1; id <= 8; ++id) {
        EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Name"), id), QString()) << id;
        EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Password"), id),
                  DefaultPassword(id))
            << id;
        EXPECT_EQ(page->PasswordEdits[id - 1]->text(), DefaultPassword(id));
        EXPECT_TRUE(page->OperEdits[id - 1]->text().isEmpty());
    }
    // The clear leaves row 0, the admin password, untouched.
    EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Password"), 0),
              QStringLiteral("77"));
    EXPECT_EQ(admin()->text(), QStringLiteral("77"));
    // Restoring the defaults also ends the match between passwords 2 and 4.
    EXPECT_FALSE(page->matchErrorShown());
    EXPECT_TRUE(shell().TicketOperatorName.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(TicketPageTest, OperatorFieldChoosesTheOperatorOnTheTicket) {
    start();
    // A picture taken before the click, to compare with the redrawn ticket.
    const QImage before = page->TicketDrawImage->pixmap().toImage();
    ASSERT_FALSE(before.isNull());
    QLineEdit* oper3 = edit("Oper3Edit");
    const QString name = oper3->text();
    // A click on operator 3's field, without typing, makes it the ticket operator and redraws the
    // ticket.
    QTest::mouseClick(oper3, Qt::LeftButton);
    EXPECT_EQ(shell().TicketOperatorName, name);
    EXPECT_EQ(oper3->text(), name);
    EXPECT_NE(page->TicketDrawImage->pixmap().toImage(), before) << "3# 123 is drawn";

    // Typing a name both stores it in Salesmen row 5 and makes that operator current.
    retype(edit("Oper5Edit"), QStringLiteral("Maria"));
    EXPECT_EQ(shell().TicketOperatorName, QStringLiteral("Maria"));
    EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Name"), 5),
              QStringLiteral("Maria"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(TicketPageTest, RefusedStoreIsReportedAndTheEditorsStayLive) {
    start();
    // The trigger is added after start, so loading succeeds and only later writes to TicketLines
    // are refused.
    sql({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"TicketLines\" "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    const QString before = stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), 2);
    QTest::keyClick(edit("Header2Edit"), Qt::Key_X);
    // Exactly one error, and the page still counts as loaded.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("refused"))) << errors[0].toStdString();
    EXPECT_TRUE(shell().DataLoaded);
    EXPECT_EQ(stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), 2), before);

    // Writes to Salesmen still work after the refused line write.
    retype(edit("Oper1Edit"), QStringLiteral("Ivan"));
    EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Name"), 1),
              QStringLiteral("Ivan"));

    // The clear command stores field after field; its failures are shown once.
    errors.clear();
    // Every line write in the clear is refused, yet only one error is reported and the operator
    // names are still cleared.
    QTest::mouseClick(page->ClearTicketButton, Qt::LeftButton);
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(shell().DataLoaded);
    EXPECT_EQ(stored(QStringLiteral("Salesmen"), QStringLiteral("Name"), 1), QString());
}

TEST_F(TicketPageTest, ReloadShowsTheNewDatabaseEvenWhenItsDefaultsCannotBeStored) {
    start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // A second database whose passwords cannot be written, one of them empty.
    const QString second = folder.path(QStringLiteral("Data/Second.sqlite"));
    // The second database is a fresh copy too, made writable in the same way.
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), second));
    QFile::setPermissions(second, QFile::ReadOwner | QFile::WriteOwner);
    // From here on, sql() and stored() work on the second file.
    dbPath = second;
    // Lines read "Line n" and names "Clerk n", while passwords are "7" followed by the row ID, so
    // row 3 holds "73". Rows 0 and 4 are then emptied, and the trigger refuses every update of
    // Salesmen.
    sql({QStringLiteral("UPDATE \"TicketLines\" SET \"Data\" = 'Line ' || \"ID\""),
         QStringLiteral("UPDATE \"Salesmen\" SET \"Name\" = 'Clerk ' || \"ID\", "
                        "\"Password\" = '7' || \"ID\""),
         QStringLiteral("UPDATE \"Salesmen\" SET \"Password\" = '' WHERE \"ID\" IN (0, 4)"),
         QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Salesmen\" "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    // Pointing Base in terminal.ini at the second file makes ReloadAll open it.
    ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                              QStringLiteral("Global"), QStringLiteral("Base"), second));
    form->ReloadAll();

    // The refused password writes are reported as one error.
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("refused"))) << errors[0].toStdString();
    for (int n = 1; n <= 8; ++n) {
        QLineEdit* line = n <= 5 ? page->HeaderEdits[n - 1] : page->InfoEdits[n - 6];
        EXPECT_EQ(line->text(), QStringLiteral("Line %1").arg(n));
        EXPECT_EQ(page->OperEdits[n - 1]->text(), QStringLiteral("Clerk %1").arg(n));
        // The password that could not get its default shows what is stored.
        EXPECT_EQ(page->PasswordEdits[n - 1]->text(),
                  n == 4 ? QString() : QStringLiteral("7%1").arg(n));
        // A refused write does not disable the password edits.
        EXPECT_TRUE(page->PasswordEdits[n - 1]->isEnabled());
    }
    EXPECT_EQ(admin()->text(), QString());
    // Password 4 stays empty, so it is pink and the empty warning is on.
    EXPECT_EQ(ground(page->PasswordEdits[3]), kPink);
    EXPECT_TRUE(page->emptyErrorShown());
    EXPECT_EQ(shell().TicketOperatorName, QStringLiteral("Clerk 1"));
    EXPECT_TRUE(shell().DataLoaded);

    // The next edit stores into the new database and keeps its other lines.
    retype(edit("Header2Edit"), QStringLiteral("New 2"));
    // The edit goes to the second database, and the other lines keep what that file holds.
    EXPECT_EQ(stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), 2),
              QStringLiteral("New 2"));
    EXPECT_EQ(stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), 1),
              QStringLiteral("Line 1"));
    // The edit adds no error to the one from the reload.
    EXPECT_EQ(errors.size(), 1);

    // Without a database nothing of the last one stays on the page, and nothing is typed.
    form->database().close();
    page->LoadTicketPage();
    for (QLineEdit* e : page->HeaderEdits + page->OperEdits + page->PasswordEdits +
                            page->InfoEdits + QList<QLineEdit*>{admin()}) {
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    }
    EXPECT_FALSE(page->emptyErrorShown());
    EXPECT_TRUE(shell().TicketOperatorName.isEmpty());
}

TEST_F(TicketPageTest, EachFieldHasItsNamedChangeHandler) {
    start();
    using Handler = void (TicketPage::*)();
    const struct {
        const char* edit;
        const char* slot;
        Handler handler;
        const char* table;
        const char* field;
        int id;
    } fields[] = {
        {"Header1Edit", "Header1EditChange", &TicketPage::Header1EditChange, "TicketLines", "Data",
         1},
        {"Header2Edit", "Header2EditChange", &TicketPage::Header2EditChange, "TicketLines", "Data",
         2},
        {"Header3Edit", "Header3EditChange", &TicketPage::Header3EditChange, "TicketLines", "Data",
         3},
        {"Header4Edit", "Header4EditChange", &TicketPage::Header4EditChange, "TicketLines", "Data",
         4},
        {"Header5Edit", "Header5EditChange", &TicketPage::Header5EditChange, "TicketLines", "Data",
         5},
        {"Info1Edit", "Info1EditChange", &TicketPage::Info1EditChange, "TicketLines", "Data", 6},
        {"Info2Edit", "Info2EditChange", &TicketPage::Info2EditChange, "TicketLines", "Data", 7},
        {"Info3Edit", "Info3EditChange", &TicketPage::Info3EditChange, "TicketLines", "Data", 8},
        {"Oper1Edit", "Oper1EditChange", &TicketPage::Oper1EditChange, "Salesmen", "Name", 1},
        {"Oper2Edit", "Oper2EditChange", &TicketPage::Oper2EditChange, "Salesmen", "Name", 2},
        {"Oper3Edit", "Oper3EditChange", &TicketPage::Oper3EditChange, "Salesmen", "Name", 3},
        {"Oper4Edit", "Oper4EditChange", &TicketPage::Oper4EditChange, "Salesmen", "Name", 4},
        {"Oper5Edit", "Oper5EditChange", &TicketPage::Oper5EditChange, "Salesmen", "Name", 5},
        {"Oper6Edit", "Oper6EditChange", &TicketPage::Oper6EditChange, "Salesmen", "Name", 6},
        {"Oper7Edit", "Oper7EditChange", &TicketPage::Oper7EditChange, "Salesmen", "Name", 7},
        {"Oper8Edit", "Oper8EditChange", &TicketPage::Oper8EditChange, "Salesmen", "Name", 8},
        {"Password1Edit", "Password1EditChange", &TicketPage::Password1EditChange, "Salesmen",
         "Password", 1},
        {"Password2Edit", "Password2EditChange", &TicketPage::Password2EditChange, "Salesmen",
         "Password", 2},
        {"Password3Edit", "Password3EditChange", &TicketPage::Password3EditChange, "Salesmen",
         "Password", 3},
        {"Password4Edit", "Password4EditChange", &TicketPage::Password4EditChange, "Salesmen",
         "Password", 4},
        {"Password5Edit", "Password5EditChange", &TicketPage::Password5EditChange, "Salesmen",
         "Password", 5},
        {"Password6Edit", "Password6EditChange", &TicketPage::Password6EditChange, "Salesmen",
         "Password", 6},
        {"Password7Edit", "Password7EditChange", &TicketPage::Password7EditChange, "Salesmen",
         "Password", 7},
        {"Password8Edit", "Password8EditChange", &TicketPage::Password8EditChange, "Salesmen",
         "Password", 8},
    };
    for (const auto& f : fields) {
        QLineEdit* e = edit(f.edit);
        // Called by its name, the handler stores its own field into its own row.
        const QString text = QStringLiteral("9%1").arg(f.id);
        {
            // With the edit's signals blocked, setText runs no handler, so only the slot called by
            // name stores the text.
            const QSignalBlocker quiet(e);
            e->setText(text);
        }
        ASSERT_TRUE(QMetaObject::invokeMethod(page, f.slot)) << f.slot;
        EXPECT_EQ(stored(QString::fromLatin1(f.table), QString::fromLatin1(f.field), f.id), text)
            << f.slot;
        // And the edit's changes reach that very handler.
        EXPECT_TRUE(QObject::disconnect(e, &QLineEdit::textChanged, page, f.handler)) << f.slot;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(TicketPageTest, PreviewsShowBothTicketsAndFollowTheActivePage) {
    start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The template ticket is a 216-pixel-wide picture taller than the window's minimum size hint.
    const QImage sample = page->TemplateTicket->pixmap().toImage();
    ASSERT_FALSE(sample.isNull());
    EXPECT_EQ(sample.width(), 216);
    EXPECT_LT(form->minimumSizeHint().height(), sample.height())
        << "the tall picture does not stretch the window";

    const QImage ticket = page->TicketDrawImage->pixmap().toImage();
    ASSERT_FALSE(ticket.isNull());
    // Typing into header 3 must redraw the ticket preview.
    QTest::keyClicks(edit("Header3Edit"), QStringLiteral("ABC"));
    EXPECT_NE(page->TicketDrawImage->pixmap().toImage(), ticket);

    form->pageControl()->setCurrentIndex(TForm1::GoodsPageIndex);
    // On the goods page the ticket picture equals the ticket page's picture, and the template
    // stays as it was.
    EXPECT_EQ(form->goodsPage()->TicketImage->pixmap().toImage(),
              page->TicketDrawImage->pixmap().toImage());
    EXPECT_EQ(page->TemplateTicket->pixmap().toImage(), sample);
}

TEST_F(TicketPageTest, MissingFontIsReportedOnceNamingTheFile) {
    // The font bitmap is removed before the window opens, so the first load meets the missing
    // file.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("Languages/ENG/fonts12x24.bmp"))));
    start();
    // The missing font is reported once, naming the file, and the page still counts as loaded.
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("fonts12x24.bmp"))) << errors[0].toStdString();
    EXPECT_TRUE(shell().DataLoaded);

    // Typing afterwards adds no further error, and the text is still stored. right(2) looks only
    // at the two letters appended to whatever header 3 already held.
    QTest::keyClicks(edit("Header3Edit"), QStringLiteral("AB"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(stored(QStringLiteral("TicketLines"), QStringLiteral("Data"), 3).right(2),
              QStringLiteral("AB"));
}

} // namespace
