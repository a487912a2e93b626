// The database manager on the settings page, driven through the real window.
#include "app/gui/mainwindow.h"
#include "app/gui/settingspage.h"
#include "app/inifile.h"
#include "app/shellstate.h"
#include "app/startup.h"
#include "db/database.h"
#include "guisupport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dm;
using dm::gui::ManagerGroupBox;
using dm::gui::TForm1;
using dm::test::readFile;
using dm::test::writeFile;

namespace {

// Builds the real window over a scratch program folder and replaces each of the manager's dialogs
// with a lambda. The lambdas record what would be shown and answer from saveName and answer, so a
// test sets those fields before it clicks.
class ManagerGroupTest : public ::testing::Test {
protected:
    test::ScratchProgramFolder folder;
    std::unique_ptr<TForm1> form;
    ManagerGroupBox* manager = nullptr;
    // These collect in turn the reported errors, the notices, and the text of each yes/no
    // question.
    QStringList errors, notices, questions;
    // Every save dialog returns this path; an empty string stands for a cancelled dialog.
    QString saveName;
    bool answer = true;
    // Counts the calls to manager->reload; each test resets it to zero before the step it
    // measures.
    int reloads = 0;

    void SetUp() override {
        form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
        test::keepDiscoveryQuiet(*form);
        // The reporter is set before FormCreate, so errors raised during start-up are collected
        // too.
        form->setErrorReporter([this](const QString& e) { errors.append(e); });
        form->FormCreate();
        manager = form->settingsPage()->ManagerGroup;
        manager->reportError = [this](const QString& e) { errors.append(e); };
        manager->notice = [this](const QString& n) { notices.append(n); };
        manager->ask = [this](const QString&, const QString& text) {
            questions.append(text);
            return answer;
        };
        manager->askSaveName = [this](const QString&, const QString&) { return saveName; };
        // The existing reload is copied out before reload is reassigned. Capturing it by value
        // keeps the real reload running, while the new lambda would otherwise call itself.
        const auto reload = manager->reload;
        manager->reload = [this, reload] {
            ++reloads;
            reload();
        };
    }
    // Only the selection changes: setSelected leaves the current row where it was, which
    // CopyTakesTheFirstSelectedEntryNotTheCurrentOne relies on.
    void select(const QList<int>& rows) {
        manager->DatabaseListBox->clearSelection();
        for (int r : rows)
            manager->DatabaseListBox->item(r)->setSelected(true);
    }
    // Gives the Base value under Global in System/terminal.ini, which is where Open and Create
    // store the database to be used.
    QString terminalBase() const {
        return readIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                            QStringLiteral("Global"), QStringLiteral("Base"));
    }
    QStringList listed() const {
        QStringList items;
        for (int i = 0; i < manager->DatabaseListBox->count(); ++i)
            items.append(manager->DatabaseListBox->item(i)->text());
        return items;
    }
};

} // namespace

// ".sqlite" is appended unless the typed name already ends in it with that exact case, so
// "shop.SQLITE" becomes "shop.SQLITE.sqlite". Each Create switches to the new file and lists the
// file it left.
TEST_F(ManagerGroupTest, CreateAppliesTheExtensionRuleAndRemembersTheFileLeft) {
    const QString first = shell().CurrentDatabasePath;
    const struct {
        const char* typed;
        const char* made;
    } cases[] = {{"shop", "shop.sqlite"}, {"shop.SQLITE", "shop.SQLITE.sqlite"}};
    for (const auto& c : cases) {
        saveName = folder.path(QString::fromUtf8(c.typed));
        manager->CreateBaseButtonClick();
        // The current path becomes the name as the extension rule made it, not the name as typed.
        EXPECT_EQ(shell().CurrentDatabasePath, folder.path(QString::fromUtf8(c.made))) << c.typed;
        EXPECT_TRUE(form->database().isOpen());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The first Create leaves the starting database and the second leaves shop.sqlite. The file
    // created last is current and is not listed.
    EXPECT_EQ(listed(), (QStringList{first, folder.path(QStringLiteral("shop.sqlite"))}));
    // History.log holds the same entries as the list, in the same order.
    EXPECT_EQ(readHistory(folder.path(QStringLiteral("System/History.log"))), listed());
}

TEST_F(ManagerGroupTest, FailedTemplateCopyIsReportedAndTheDatabaseStays) {
    const QString current = shell().CurrentDatabasePath;
    // With the template file gone, Create has nothing to copy from and must fail.
    QFile::remove(folder.path(QStringLiteral("System/Default.sqlite")));
    saveName = folder.path(QStringLiteral("new"));
    manager->CreateBaseButtonClick();
    // Exactly one error is reported, and nothing moves: the current path, terminal.ini and the
    // folder are left without a new file.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(shell().CurrentDatabasePath, current);
    EXPECT_EQ(readIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                           QStringLiteral("Global"), QStringLiteral("Base")),
              current);
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("new.sqlite"))));
}

TEST_F(ManagerGroupTest, RemovingSeveralAsksOnceAndCopyingTwiceListsTwice) {
    saveName = folder.path(QStringLiteral("copy"));
    // Row 0 is made current and nothing is selected, so Copy takes the current row as its source.
    manager->DatabaseListBox->addItem(shell().CurrentDatabasePath);
    manager->DatabaseListBox->setCurrentRow(0);
    manager->CopyBaseButtonClick();
    manager->DatabaseListBox->setCurrentRow(0);
    // Each Copy appends its target to the list even when that target is already listed, which is
    // why copy.sqlite appears twice below.
    manager->CopyBaseButtonClick(); // copy.sqlite now exists: asked, and replaced
    const QString copy = folder.path(QStringLiteral("copy.sqlite"));
    EXPECT_EQ(listed(), (QStringList{shell().CurrentDatabasePath, copy, copy}));
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(questions.size(), 1);
    questions.clear();

    // Several entries are removed after one question, and only their list entries go; History.log
    // is emptied along with the list.
    manager->DatabaseListBox->selectAll();
    manager->DeleteBaseButtonClick();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(copy)); // only the list entry goes
    EXPECT_TRUE(readHistory(folder.path(QStringLiteral("System/History.log"))).isEmpty());

    manager->DeleteBaseButtonClick(); // nothing selected
    // On an empty list Delete gives this notice rather than asking.
    EXPECT_EQ(notices, QStringList{QStringLiteral("Base is not selected")});
}

TEST_F(ManagerGroupTest, ADeletedListedFileGivesTheNoticeAndChangesNothing) {
    const QString current = shell().CurrentDatabasePath;
    const QString gone = folder.path(QStringLiteral("gone.sqlite"));
    manager->DatabaseListBox->addItem(gone);
    // Double-clicking a missing file gives a notice naming it. The current database stays, and the
    // entry stays listed.
    manager->DatabaseListBoxDblClick(manager->DatabaseListBox->item(0));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Base ") + gone + QStringLiteral(" not found")});
    EXPECT_EQ(shell().CurrentDatabasePath, current);
    EXPECT_EQ(listed(), QStringList{gone});
}

// The dialog asked about "shop" only; shop.sqlite, with the shop's data, is asked about
// before Create or Copy replaces it, and No leaves everything as it was.
TEST_F(ManagerGroupTest, ANameTheExtensionRuleMadeIsAskedAboutBeforeItIsReplaced) {
    const QString current = shell().CurrentDatabasePath;
    const QString shop = folder.path(QStringLiteral("shop.sqlite"));
    const QString source = folder.path(QStringLiteral("source.sqlite"));
    // The source is a real database from the template. Write for the owner is added so that it can
    // be written whatever permissions the copy came with.
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), source));
    QFile::setPermissions(source, QFile::permissions(source) | QFileDevice::WriteOwner);
    const struct {
        const char* name;
        bool copy;
        const char* typed;
        bool answer;
        bool asked;
        bool replaced;
    } cases[] = {
        {"create, No", false, "shop", false, true, false},
        {"copy, No", true, "shop", false, true, false},
        {"create, Yes", false, "shop", true, true, true},
        {"copy, Yes", true, "shop", true, true, true},
        // The dialog itself asks about a name it was given in full.
        {"copy, full name", true, "shop.sqlite", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state: shop.sqlite holding plain text and source as the
        // only selected entry.
        writeFile(shop, "the shop's data");
        manager->DatabaseListBox->clear();
        manager->DatabaseListBox->addItem(source);
        select({0});
        questions.clear();
        answer = c.answer;
        saveName = folder.path(QString::fromUtf8(c.typed));
        if (c.copy)
            manager->CopyBaseButtonClick();
        else
            manager->CreateBaseButtonClick();
        ASSERT_EQ(questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            // The question names the file in native separators, i.e. the name after the extension
            // rule, not the name typed.
            EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(shop)));
        }
        // Replaced means that the text written at the start of the case is gone. A Copy then
        // leaves the source's exact bytes.
        EXPECT_EQ(readFile(shop) != QByteArray("the shop's data"), c.replaced);
        if (c.replaced && c.copy) {
            EXPECT_EQ(readFile(shop), readFile(source));
        }
        // Answering No leaves the list, the current database and terminal.ini as they were.
        if (!c.replaced) {
            EXPECT_EQ(listed(), QStringList{source});
            EXPECT_EQ(shell().CurrentDatabasePath, current);
            EXPECT_EQ(terminalBase(), current);
        }
        // Create switches to the new file; go back for the next case.
        if (shell().CurrentDatabasePath != current) {
            // Create switched the window to shop.sqlite, so Base is set back and ReloadAll reopens
            // the first database for the next case.
            ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                      QStringLiteral("Global"), QStringLiteral("Base"), current));
            form->ReloadAll();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A copy onto the open database replaces the file under the connection; the window then
// works on the file as it now is, and its writes reach it.
TEST_F(ManagerGroupTest, CopyOntoTheCurrentDatabaseReopensIt) {
    const QString current = shell().CurrentDatabasePath;
    const QString other = folder.path(QStringLiteral("other.sqlite"));
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), other));
    QFile::setPermissions(other, QFile::permissions(other) | QFileDevice::WriteOwner);
    {
        // The other file gets one product through its own Database, which is closed when the block
        // ends, before the copy.
        Database db;
        db.open(other);
        db.products().append({{QStringLiteral("PLU"), 7},
                              {QStringLiteral("RVTName"), QStringLiteral("Apples")},
                              {QStringLiteral("Type"), QStringLiteral("weight")},
                              {QStringLiteral("Price"), QStringLiteral("2.00")}});
    }
    manager->DatabaseListBox->addItem(other);
    select({0});
    reloads = 0;
    // Data/Base, made Data/Base.sqlite by the extension rule: the current file.
    saveName = current.chopped(QStringLiteral(".sqlite").size());
    // The target is the current file, so it exists: there is one question and then one reload, so
    // that the window reopens the replaced file.
    manager->CopyBaseButtonClick();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(reloads, 1);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(shell().CurrentDatabasePath, current);
    ASSERT_TRUE(form->database().isOpen());
    ProductsDataSet& goods = form->database().products();
    // The reopened connection sees other's content, one product named Apples, not what the current
    // file held before.
    ASSERT_EQ(goods.recordCount(), 1);
    EXPECT_EQ(goods.value(0, ProductsDataSet::RVTName).toString(), QStringLiteral("Apples"));

    // The write after the reload must reach the file on disk. A fresh Database opened on the same
    // path reads Pears back once the window's connection is closed.
    goods.post(0, {{QStringLiteral("RVTName"), QStringLiteral("Pears")}});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    form->database().close();
    Database check;
    check.open(current);
    ASSERT_EQ(check.products().recordCount(), 1);
    EXPECT_EQ(check.products().value(0, ProductsDataSet::RVTName).toString(),
              QStringLiteral("Pears"));

    // Copying from the current file leaves the connection alone.
    check.close();
    // The window's database was closed just above, so ReloadAll opens it again before the second
    // copy.
    form->ReloadAll();
    manager->DatabaseListBox->clear();
    manager->DatabaseListBox->addItem(current);
    select({0});
    reloads = 0;
    saveName = folder.path(QStringLiteral("backup"));
    manager->CopyBaseButtonClick();
    // Copying from the file that is open needs no reload, since the connection's file is not
    // replaced.
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(QFileInfo::exists(folder.path(QStringLiteral("backup.sqlite"))));
}

// On a first day the list is empty: Copy with nothing selected copies the database in
// use, whole, while the window keeps it open. The copy is a database of its own: the real
// command-line tool, another process, makes the same scale files from it as from the
// database in use.
TEST_F(ManagerGroupTest, CopyWithNothingSelectedCopiesTheDatabaseInUse) {
    const QString current = shell().CurrentDatabasePath;
    ASSERT_EQ(manager->DatabaseListBox->count(), 0);
    // The product goes into the open database just before the copy, so the copy must include data
    // the window is still holding open.
    form->database().products().append({{QStringLiteral("PLU"), 7},
                                        {QStringLiteral("RVTName"), QStringLiteral("Apples")},
                                        {QStringLiteral("Type"), QStringLiteral("weight")},
                                        {QStringLiteral("Price"), QStringLiteral("2.00")}});
    QString proposed;
    manager->askSaveName = [&](const QString&, const QString& name) {
        proposed = name;
        return folder.path(QStringLiteral("backup"));
    };
    reloads = 0;
    manager->CopyBaseButtonClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
    // The proposed name is "Copy " plus the current file's name, in the current file's folder.
    EXPECT_EQ(proposed, QFileInfo(current).absolutePath() + QStringLiteral("/Copy Base.sqlite"));
    const QString copy = folder.path(QStringLiteral("backup.sqlite"));
    EXPECT_EQ(listed(), QStringList{copy});
    EXPECT_EQ(readHistory(folder.path(QStringLiteral("System/History.log"))), listed());
    EXPECT_EQ(shell().CurrentDatabasePath, current);
    // The list gains the copy while the current database stays open and is not reloaded.
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(form->database().isOpen());

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // This runs the command-line tool from the program folder as a separate process, making scale
    // files from one database into one folder. It allows up to 60 seconds and reports stderr on a
    // nonzero exit.
    const auto makeFiles = [&](const QString& db, const QString& dir) {
        QProcess p;
        p.start(folder.path(QStringLiteral("dmctl")),
                {QStringLiteral("--program-folder"), folder.root(), QStringLiteral("--db"), db,
                 QStringLiteral("make-files"), QStringLiteral("--out"), dir});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    const QString fromCopy = out.filePath(QStringLiteral("copy"));
    const QString fromCurrent = out.filePath(QStringLiteral("current"));
    makeFiles(copy, fromCopy);
    makeFiles(current, fromCurrent);
    const QStringList files = QDir(fromCurrent).entryList(QDir::Files);
    // The folder from the current database holds four files, and the copy's folder must match it
    // by name and by bytes.
    EXPECT_EQ(files.size(), 4) << files.join(u' ').toStdString();
    EXPECT_EQ(QDir(fromCopy).entryList(QDir::Files), files);
    for (const QString& f : files)
        EXPECT_EQ(readFile(fromCopy + u'/' + f), readFile(fromCurrent + u'/' + f))
            << f.toStdString();
    // The product added before the copy reached the copy's products file.
    EXPECT_TRUE(readFile(fromCopy + QStringLiteral("/products.dat")).contains("Apples"));
}

// With several entries selected, and the current entry not among them, the first selected
// entry in list order is copied.
TEST_F(ManagerGroupTest, CopyTakesTheFirstSelectedEntryNotTheCurrentOne) {
    QStringList files;
    for (const char* n : {"a", "b", "c"}) {
        files << folder.path(QString::fromUtf8(n) + QStringLiteral(".sqlite"));
        // Each file holds a short text of its own, so the copy's bytes show which entry was taken.
        writeFile(files.last(), QByteArray("file ") + n);
        manager->DatabaseListBox->addItem(files.last());
    }
    QListWidget* list = manager->DatabaseListBox;
    // Row 0 becomes current without being selected, since NoUpdate leaves the selection alone.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                            QItemSelectionModel::NoUpdate);
    // Rows 2 and 1 are selected in that order. The first in list order is row 1, b, so neither the
    // current row a nor the first row selected, c, is the one expected.
    select({2, 1});
    ASSERT_EQ(list->currentRow(), 0);
    saveName = folder.path(QStringLiteral("copy"));
    manager->CopyBaseButtonClick();
    EXPECT_EQ(readFile(folder.path(QStringLiteral("copy.sqlite"))), QByteArray("file b"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The dialogs start beside the current database, not in the working folder, and offer
// the database files by name.
TEST_F(ManagerGroupTest, DialogsStartInTheFolderOfTheCurrentDatabase) {
    const QString data = folder.path(QStringLiteral("Data"));
    ASSERT_EQ(QFileInfo(shell().CurrentDatabasePath).absolutePath(), data);
    QString openFolder = QStringLiteral("none");
    // Each dialog lambda records what it was offered and returns an empty string, so every action
    // is cancelled after its dialog.
    manager->askOpenName = [&](const QString&, const QString& start) {
        openFolder = start;
        return QString();
    };
    QStringList proposed;
    manager->askSaveName = [&](const QString&, const QString& name) {
        proposed << name;
        return QString();
    };
    manager->OpenBaseButtonClick();
    manager->CreateBaseButtonClick();
    manager->DatabaseListBox->addItem(folder.path(QStringLiteral("elsewhere/shop.sqlite")));
    select({0});
    manager->CopyBaseButtonClick();
    EXPECT_EQ(openFolder, data);
    ASSERT_EQ(proposed.size(), 2);
    // Create proposes a name in Data beginning with "Base 20". Copy proposes "Copy " plus the
    // source's file name, in Data rather than in the source's own folder.
    EXPECT_TRUE(proposed[0].startsWith(data + QStringLiteral("/Base 20")))
        << proposed[0].toStdString();
    EXPECT_EQ(proposed[1], data + QStringLiteral("/Copy shop.sqlite"));
    EXPECT_EQ(ManagerGroupBox::databaseFilter(), QStringLiteral("Database files (*.sqlite)"));
}

// Open switches to the chosen file through terminal.ini and the reload, and the file left
// enters the history; opening the current file lists it and reloads; a cancelled dialog
// changes nothing.
TEST_F(ManagerGroupTest, OpenSwitchesToTheChosenFileAndListsTheOneLeft) {
    const QString first = shell().CurrentDatabasePath;
    const QString other = folder.path(QStringLiteral("Data/other.sqlite"));
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("System/Default.sqlite")), other));
    // The copy is given read and write for the owner only, so the window can open it for writing.
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    QString chosen;
    manager->askOpenName = [&](const QString&, const QString&) { return chosen; };

    // An empty chosen name is a cancelled dialog: no reload, and no change to the current
    // database.
    manager->OpenBaseButtonClick();
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(shell().CurrentDatabasePath, first);

    chosen = other;
    // Opening another file writes it to terminal.ini, reloads once, and lists the file left.
    manager->OpenBaseButtonClick();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(terminalBase(), other);
    EXPECT_EQ(shell().CurrentDatabasePath, other);
    EXPECT_TRUE(form->database().isOpen());
    EXPECT_TRUE(listed().contains(first));

    // Opening the file that is already current still reloads, and lists that file as well.
    manager->OpenBaseButtonClick();
    EXPECT_EQ(reloads, 2);
    EXPECT_TRUE(listed().contains(other));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A start on a Base that cannot be opened still shows the list of databases used before,
// and whichever way the user then leaves the damaged file, History.log keeps every entry
// and gains the file left.
TEST(ManagerGroupHistory, AStartOnADamagedFileKeepsTheListForWhatComesNext) {
    const struct {
        const char* action;
        // Each case takes the manager and the program folder's root and performs one way of
        // leaving the damaged file; opened is where the window must end up.
        std::function<void(ManagerGroupBox&, const QString& folder)> run;
        const char* opened; // under the program folder
    } cases[] = {
        {"open",
         [](ManagerGroupBox& m, const QString& root) {
             m.askOpenName = [root](const QString&, const QString&) {
                 return root + QStringLiteral("/Data/b.sqlite");
             };
             m.OpenBaseButtonClick();
         },
         "Data/b.sqlite"},
        {"create",
         [](ManagerGroupBox& m, const QString& root) {
             m.askSaveName = [root](const QString&, const QString&) {
                 return root + QStringLiteral("/Data/new");
             };
             m.CreateBaseButtonClick();
         },
         "Data/new.sqlite"},
        {"double click",
         [](ManagerGroupBox& m, const QString&) {
             // Row 0 is a.sqlite, the first history entry.
             m.DatabaseListBoxDblClick(m.DatabaseListBox->item(0));
         },
         "Data/a.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Each case gets a folder of its own, so no case sees another's History.log or
        // terminal.ini.
        test::ScratchProgramFolder folder;
        QStringList used;
        for (const char* name : {"Data/a.sqlite", "Data/b.sqlite"}) {
            used.append(folder.path(QString::fromLatin1(name)));
            // a and b are real databases made from the template's bytes. The damaged file holds
            // plain text, and terminal.ini points at it.
            writeFile(used.last(), readFile(folder.path(QStringLiteral("System/Default.sqlite"))));
        }
        const QString damaged = folder.path(QStringLiteral("Data/damaged.sqlite"));
        writeFile(damaged, "this is not a database");
        const QString historyLog = folder.path(QStringLiteral("System/History.log"));
        ASSERT_TRUE(writeHistory(historyLog, used));
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Base"), damaged));

        TForm1 form{ProgramFolder(folder.root())};
        test::keepDiscoveryQuiet(form);
        QStringList errors;
        form.setErrorReporter([&](const QString& e) { errors.append(e); });
        // Start-up reports exactly one error, for the damaged Base, and leaves the database
        // closed.
        form.FormCreate();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_FALSE(form.database().isOpen());
        ManagerGroupBox& manager = *form.settingsPage()->ManagerGroup;
        manager.reportError = [&](const QString& e) { errors.append(e); };
        manager.ask = [](const QString&, const QString&) { return true; };
        // The list still shows both entries from History.log even though the start failed.
        EXPECT_EQ(manager.DatabaseListBox->count(), used.size());

        c.run(manager, folder.root());
        // The action adds no second error.
        EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        // History.log keeps both earlier entries and appends the damaged file at the end. Even in
        // the double-click case a.sqlite stays listed, so the count grows by one.
        EXPECT_EQ(readHistory(historyLog), used + QStringList{damaged});
        EXPECT_EQ(manager.DatabaseListBox->count(), used.size() + 1);
        EXPECT_EQ(shell().CurrentDatabasePath, folder.path(QString::fromLatin1(c.opened)));
        EXPECT_TRUE(form.database().isOpen());
    }
}
