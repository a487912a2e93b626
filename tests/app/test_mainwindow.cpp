/*
 * Tests of the main window, each started in a scratch program folder. The fixture writes
 * terminal.ini and any language folder first; start() then builds the window, silences discovery,
 * collects every reported error and runs FormCreate. Each test reads back widgets, shell() state
 * and terminal.ini. Language checks are table driven: kPageTexts names where each key shows,
 * shownText reads the text at that place, and expectTextsOf compares it with the shipped Lang.dat.
 * Other tests cover the fallbacks for a missing language or database, transfer buttons held until
 * the first discovery pass ends, transfer settings written back to terminal.ini, the window's
 * size, Qt's own dialogs, the help button, and page screenshots.
 */
#include "app/gui/mainwindow.h"
#include "app/gui/settingspage.h"
#include "app/gui/titledheaderview.h"
#include "app/inifile.h"
#include "app/shellstate.h"
#include "app/windowplacement.h"
#include "comm/fleetplan.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "db/transferjournal.h"
#include "editors/goodschecks.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/keyspage.h"
#include "editors/gui/ticketpage.h"
#include "editors/gui/totalspage.h"
#include "editors/keypadeditor.h"
#include "guisupport.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>

using namespace dm;
using dm::gui::TForm1;

namespace {

// Each test gets a fresh program folder. errors gathers every message the window reports, so a
// test can require none, or exactly one, and print them all when it fails.
class MainWindowTest : public ::testing::Test {
protected:
    test::ScratchProgramFolder folder;
    QStringList errors;

    // Writes Global/Language in terminal.ini. Call it before start(), so the first load already
    // picks this language.
    void setLanguage(const QString& name) {
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Language"), name));
    }
    // Makes Languages/<name>/Lang.dat from the given bytes. Its sections and keys are all the
    // language has; every key it lacks must keep the built-in text.
    void addLanguage(const QString& name, const QByteArray& langDat) {
        const QString dir = folder.path(QStringLiteral("Languages/") + name);
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/Lang.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(langDat);
        // The flag and the ticket fonts come from the English folder.
        const QString eng = folder.path(QStringLiteral("Languages/ENG/"));
        // Only *.bmp files are copied. QFile::copy never overwrites a file that already exists, so
        // a second call for the same name keeps the first copies.
        for (const QString& file : QDir(eng).entryList({QStringLiteral("*.bmp")}, QDir::Files))
            QFile::copy(eng + file, dir + u'/' + file);
    }
    // The order matters: discovery is quietened and the error reporter set before FormCreate, so
    // errors from the first load reach errors. The Timer1 test builds its window by hand because
    // it needs its own discovery options first.
    std::unique_ptr<TForm1> start() {
        auto form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
        test::keepDiscoveryQuiet(*form);
        form->setErrorReporter([this](const QString& e) { errors.append(e); });
        form->FormCreate();
        return form;
    }
    // Reads the title from the model only. For the keys grid, which titles columns in its own
    // header view, use TitledHeaderView::sectionTitle instead.
    static QString headerOf(QAbstractItemModel* model, int column) {
        return model->headerData(column, Qt::Horizontal).toString();
    }
};

} // namespace

// The file sets only [Main] Products. Tab 0 takes "Goods", while tab 1 and the New button keep
// their built-in English texts, and no error is reported for the missing keys.
TEST_F(MainWindowTest, PartialLanguageFileShowsItsKeyAndDefaultsElsewhere) {
    addLanguage(QStringLiteral("TST"), "[Main]\r\nProducts=Goods\r\n");
    setLanguage(QStringLiteral("TST"));
    auto form = start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(form->pageControl()->tabText(0), QStringLiteral("Goods"));
    EXPECT_EQ(form->pageControl()->tabText(1), QStringLiteral("Ticket"));
    EXPECT_EQ(form->goodsPage()->AddProductButton->text(), QStringLiteral("New"));
    EXPECT_EQ(form->settingsPage()->LangCombo->currentText(), QStringLiteral("TST"));
    EXPECT_TRUE(shell().DataLoaded);
}

namespace {

// Where the window shows a text of the language file: a widget's text (a group's title),
// a page's tab, a grid's column titles or a choice list's items. The widgets are named by
// their object names; the keys of one row fill consecutive tabs, columns or items.
enum class Place { Text, Tab, Column, Item };
// One row covers several places: key i of keys is checked at index first + i of the same widget.
struct LanguageTexts {
    Place place;
    const char* widget; // for a tab: none
    // For example, the ProductsGrid row starts at 1, so its keys PLU to Barcode are checked
    // against columns 1 to 5 and column 0 is not checked.
    int first;          // the first tab, column or item
    const char* section;
    // Split on single blanks, so two blanks in a row would make an empty key.
    const char* keys; // separated by blanks
};
// The tab row has no widget and checks tabs 0 to 4. The totals grid row starts at column 0 and
// checks ten titles.
const LanguageTexts kPageTexts[] = {
    {Place::Tab, nullptr, 0, "Main", "Products Ticket Keys Totals Settings"},
    // Goods
    {Place::Text, "AddProductButton", 0, "Products", "New"},
    {Place::Text, "DeleteProductButton", 0, "Products", "Delete"},
    {Place::Text, "CopyProductButton", 0, "Products", "Copy"},
    {Place::Text, "ProductsToWordButton", 0, "Products", "Export"},
    {Place::Text, "TransmitProductsButton", 0, "Products", "Upload"},
    {Place::Text, "ReceiveProductsButton", 0, "Products", "Download"},
    {Place::Text, "ProductsToCardButton", 0, "Products", "Save"},
    {Place::Text, "ProductsFromCardButton", 0, "Products", "Load"},
    {Place::Text, "FindLabel1", 0, "Products", "Find"},
    {Place::Text, "FindLabel2", 0, "Products", "In"},
    {Place::Column, "ProductsGrid", 1, "Products", "PLU Name Type Price Barcode"},
    {Place::Item, "SearchCombo", 0, "Products", "PLU Name Type Price Barcode"},
    // Ticket
    {Place::Text, "ClearTicketButton", 0, "Ticket", "Clear"},
    {Place::Text, "TransmitTicketButton", 0, "Ticket", "Upload"},
    {Place::Text, "ReceiveTicketButton", 0, "Ticket", "Download"},
    {Place::Text, "TicketToCardButton", 0, "Ticket", "Save"},
    {Place::Text, "TicketFromCardButton", 0, "Ticket", "Load"},
    {Place::Text, "HeaderLabel", 0, "Ticket", "Header"},
    {Place::Text, "OperLabel", 0, "Ticket", "User"},
    {Place::Text, "PasswordLabel", 0, "Ticket", "Password"},
    {Place::Text, "InfoLabel", 0, "Ticket", "Info"},
    {Place::Text, "MatchError", 0, "Text", "PasswordsMatchError"},
    {Place::Text, "EmptyError", 0, "Text", "PasswordsEmptyError"},
    // Keys
    {Place::Text, "AutoFillKeypadButton", 0, "Keys", "Auto"},
    {Place::Text, "ClearKeypadButton", 0, "Keys", "Clear"},
    {Place::Text, "TransmitKeypadButton", 0, "Keys", "Upload"},
    {Place::Text, "ReceiveKeypadButton", 0, "Keys", "Download"},
    {Place::Text, "KeypadToCardButton", 0, "Keys", "Save"},
    {Place::Text, "KeypadFromCardButton", 0, "Keys", "Load"},
    {Place::Text, "NewKeypadAction", 0, "Keys", "NewKeypad"},
    {Place::Column, "KeyProductsGrid", 1, "Keys", "PLU Name Type Price Barcode"},
    {Place::Column, "KeypadsGrid", 1, "Misc", "Keypad"},
    // Totals
    {Place::Text, "DownloadTotalsButton", 0, "Totals", "Download"},
    {Place::Text, "LoadTotalsButton", 0, "Totals", "Load"},
    {Place::Text, "ExportTotalsButton", 0, "Totals", "Export"},
    {Place::Text, "DeleteTotalsButton", 0, "Totals", "Delete"},
    {Place::Text, "TotalsRangeLabel", 0, "Totals", "Range"},
    {Place::Text, "TotalsFindLabel1", 0, "Totals", "Find"},
    {Place::Text, "TotalsFindLabel2", 0, "Totals", "In"},
    {Place::Column, "TotalsGrid", 0, "Totals",
     "Scales PLU Name Type DayWeight DayNum MonthWeight MonthNum Last Read"},
    {Place::Item, "TotalsSearchCombo", 0, "Totals", "Scales PLU Name"},
    // Settings
    {Place::Text, "ScalesGroup", 0, "Settings", "Scales"},
    {Place::Text, "RefreshScalesButton", 0, "Settings", "Refresh"},
    {Place::Text, "DeleteScalesButton", 0, "Settings", "Delete"},
    {Place::Column, "ScalesGrid", 0, "Settings", "Num Name Connection State Keypad"},
    {Place::Text, "ManagerGroup", 0, "Settings", "Manager"},
    {Place::Text, "OpenBaseButton", 0, "Settings", "Open"},
    {Place::Text, "CreateBaseButton", 0, "Settings", "Create"},
    {Place::Text, "DeleteBaseButton", 0, "Settings", "Delete"},
    {Place::Text, "CopyBaseButton", 0, "Settings", "Copy"},
    {Place::Text, "BaseLabel", 0, "Settings", "ConnectedBase"},
    {Place::Text, "BaseListLabel", 0, "Settings", "List"},
    {Place::Text, "MiscGroup", 0, "Settings", "Misc"},
    {Place::Text, "LangLabel", 0, "Settings", "Language"},
    {Place::Text, "AdminLabel", 0, "Settings", "Admin"},
    {Place::Text, "TransferGroup", 0, "Settings", "Transfers"},
    {Place::Text, "TransferJobsLabel", 0, "Settings", "TransferJobs"},
    {Place::Text, "JournalDaysLabel", 0, "Settings", "JournalDays"},
};

// What the window shows at a place, or why it cannot be read.
QString shownText(const TForm1& form, Place place, const char* widget, int index) {
    // For a tab the widget name is ignored and the index is the tab's position.
    if (place == Place::Tab)
        return form.pageControl()->tabText(index);
    // Exactly one object may carry the name. Otherwise the returned marker, with its count, shows
    // up in the failing comparison instead of a wrong text.
    const QList<QObject*> found = form.findChildren<QObject*>(QString::fromLatin1(widget));
    if (found.size() != 1)
        return QStringLiteral("<%1 widgets named so>").arg(found.size());
    QObject* o = found.first();
    switch (place) {
    case Place::Text:
        // A group box keeps its text in its title, not in a text property. Objects without a text
        // property read as an empty string.
        if (auto* group = qobject_cast<QGroupBox*>(o))
            return group->title();
        return o->property("text").toString();
    case Place::Column: {
        auto* grid = qobject_cast<QTableView*>(o);
        if (!grid || !grid->model())
            return QStringLiteral("<no grid with a model>");
        // The keys grid titles its columns in its own header, the others in the model.
        if (auto* own = qobject_cast<dm::gui::TitledHeaderView*>(grid->horizontalHeader()))
            return own->sectionTitle(index);
        // The other grids keep their titles in the model's horizontal header data.
        return grid->model()->headerData(index, Qt::Horizontal).toString();
    }
    case Place::Item: {
        auto* list = qobject_cast<QComboBox*>(o);
        // An index past the end gives a marker, not an empty string, so a short list fails
        // visibly.
        return list && index < list->count() ? list->itemText(index)
                                             : QStringLiteral("<no such item>");
    }
    // Tabs return before the lookup, so this case only makes the switch cover every enumerator.
    case Place::Tab:
        break;
    }
    // Reached only for a Place value outside the enumeration.
    return QString();
}

// Every text of the pages and the caption are those of the language file given.
void expectTextsOf(const TForm1& form, const QString& languageFile) {
    // A missing or unreadable file has no sections. Stopping here names the file once, instead of
    // failing on every key.
    const IniFile lang(languageFile);
    ASSERT_FALSE(lang.sections().isEmpty()) << languageFile.toStdString();
    for (const LanguageTexts& row : kPageTexts) {
        const QString section = QString::fromLatin1(row.section);
        const QStringList keys = QString::fromLatin1(row.keys).split(u' ');
        for (int i = 0; i < keys.size(); ++i) {
            // The failure label reads, for example, "ProductsGrid 1 [Products] PLU", or "tab 0
            // [Main] Products" for a tab.
            const std::string where = (row.widget ? row.widget : "tab") + std::string(" ") +
                                      std::to_string(row.first + i) + " [" + row.section + "] " +
                                      keys[i].toStdString();
            // A key missing from the file would let the built-in text pass unseen.
            ASSERT_TRUE(lang.contains(section, keys[i])) << where;
            // Compared as std::string, so gtest prints both texts when they differ.
            EXPECT_EQ(shownText(form, row.place, row.widget, row.first + i).toStdString(),
                      lang.value(section, keys[i]).toStdString())
                << where;
        }
    }
    // The caption must begin with the language's CaptionQEL text followed by " (v", and end with
    // the open database's path in brackets.
    EXPECT_TRUE(form.caption().startsWith(
        lang.value(QStringLiteral("Misc"), QStringLiteral("CaptionQEL")) + QStringLiteral(" (v")))
        << form.caption().toStdString();
    EXPECT_TRUE(form.caption().endsWith(u'[' + shell().CurrentDatabasePath + u']'))
        << form.caption().toStdString();
}

// The expected texts come from the source tree's data folder, not from the scratch folder's
// copies, so the check does not depend on what the window itself reads.
QString languageFileOf(const char* language) {
    return test::sourceDir() +
           QStringLiteral("/data/Languages/%1/Lang.dat").arg(QLatin1String(language));
}

} // namespace

// Every page is retitled from the chosen language file at once, there and back, and the
// lists refilled by a switch hold each entry once.
TEST_F(MainWindowTest, SwitchingLanguageRetitlesEveryPageWithoutDuplicates) {
    setLanguage(QStringLiteral("ENG"));
    auto form = start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QComboBox* combo = form->settingsPage()->LangCombo;
    // The number of languages before any switch. Every refill of the list must give the same
    // count, or entries were added twice.
    const int languages = combo->count();
    ASSERT_GE(languages, 2);
    expectTextsOf(*form, languageFileOf("ENG"));
    // The version with its four numbers.
    EXPECT_TRUE(form->caption().startsWith(QStringLiteral("Data Manager QEL (v1.2.0.0) - [")))
        << form->caption().toStdString();

    for (const char* language : {"RUS", "ENG"}) {
        SCOPED_TRACE(language);
        // Choosing an entry switches the language. The choice must also be written to terminal.ini
        // at once.
        combo->setCurrentIndex(combo->findText(QLatin1String(language)));
        EXPECT_EQ(combo->count(), languages);
        EXPECT_EQ(combo->currentText(), QLatin1String(language));
        EXPECT_EQ(readIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                               QStringLiteral("Global"), QStringLiteral("Language")),
                  QLatin1String(language));
        expectTextsOf(*form, languageFileOf(language));
        // The goods search list keeps its five entries and its selection at index 1 across a
        // refill.
        EXPECT_EQ(form->goodsPage()->SearchCombo->count(), 5);
        EXPECT_EQ(form->goodsPage()->SearchCombo->currentIndex(), 1);
        EXPECT_EQ(form->totalsPage()->TotalsSearchCombo->count(), 3);
    }

    // A full reload after the switches must not add entries again, nor report an error.
    form->ReloadAll();
    EXPECT_EQ(combo->count(), languages);
    EXPECT_EQ(form->goodsPage()->SearchCombo->count(), 5);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// An unknown language name is replaced by ENG in the list, in terminal.ini and in
// shell().LanguageFolder.
TEST_F(MainWindowTest, UnknownLanguageFallsBackToEnglish) {
    setLanguage(QStringLiteral("XXX"));
    auto form = start();
    EXPECT_EQ(form->settingsPage()->LangCombo->currentText(), QStringLiteral("ENG"));
    EXPECT_EQ(readIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                           QStringLiteral("Global"), QStringLiteral("Language")),
              QStringLiteral("ENG"));
    EXPECT_TRUE(shell().LanguageFolder.endsWith(QStringLiteral("/Languages/ENG")));
}

// With no Languages folder at all the data still loads, the tabs keep their built-in names and the
// language list is empty.
TEST_F(MainWindowTest, NoLanguageFolderAtAllStillStartsWithBuiltInTexts) {
    QDir(folder.path(QStringLiteral("Languages"))).removeRecursively();
    auto form = start();
    EXPECT_TRUE(shell().DataLoaded);
    EXPECT_EQ(form->pageControl()->tabText(4), QStringLiteral("Settings"));
    EXPECT_EQ(form->settingsPage()->LangCombo->count(), 0);
}

// A Base entry that points to a missing file gives way to Data/Base.sqlite, and that path is
// written back to terminal.ini.
TEST_F(MainWindowTest, DeletedBaseFallsBackToDefaultDatabase) {
    ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                              QStringLiteral("Global"), QStringLiteral("Base"),
                              folder.path(QStringLiteral("gone.sqlite"))));
    auto form = start();
    EXPECT_EQ(shell().CurrentDatabasePath, folder.path(QStringLiteral("Data/Base.sqlite")));
    EXPECT_EQ(readIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                           QStringLiteral("Global"), QStringLiteral("Base")),
              shell().CurrentDatabasePath);
    EXPECT_TRUE(form->database().isOpen());
}

// A file that is not SQLite is reported once and leaves DataLoaded false. Its bytes must stay
// exactly as written, so the window neither overwrites nor rebuilds it.
TEST_F(MainWindowTest, DamagedDatabaseIsReportedAndLeavesDataNotLoaded) {
    const QString bad = folder.path(QStringLiteral("bad.sqlite"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a database");
    f.close();
    ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                              QStringLiteral("Global"), QStringLiteral("Base"), bad));
    auto form = start();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(shell().DataLoaded);
    QFile again(bad);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("this is not a database"));
}

// The language is loaded before the database is opened, so that the report of a database
// that cannot be opened is in it from the first start on.
TEST_F(MainWindowTest, DamagedDatabaseIsReportedInTheChosenLanguage) {
    const QString bad = folder.path(QStringLiteral("bad.sqlite"));
    test::writeFile(bad, "this is not a database");
    ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                              QStringLiteral("Global"), QStringLiteral("Base"), bad));
    setLanguage(QStringLiteral("RUS"));
    auto form = start();
    ASSERT_EQ(errors.size(), 1);
    const IniFile rus(folder.path(QStringLiteral("Languages/RUS/Lang.dat")));
    // The Russian NotDatabase text with %1 as the native path and %2 empty. The report must start
    // with it, and the reason follows.
    const QString prefix = rus.value(QStringLiteral("Database"), QStringLiteral("NotDatabase"))
                               .arg(QDir::toNativeSeparators(bad), QString());
    // If the Russian text began like the English one, the startsWith check below could pass with
    // an English report.
    ASSERT_FALSE(prefix.startsWith(QStringLiteral("The file")));
    EXPECT_TRUE(errors[0].startsWith(prefix)) << errors[0].toStdString();
    EXPECT_EQ(form->pageControl()->tabText(0),
              rus.value(QStringLiteral("Main"), QStringLiteral("Products")));
}

// Before any discovery pass has ended, each of these seven buttons is disabled. The five page
// sheets must exist under their object names.
TEST_F(MainWindowTest, TransferButtonsStartDisabledAndPagesCarryTheirNames) {
    auto form = start();
    const QStringList names{
        QStringLiteral("TransmitProductsButton"), QStringLiteral("ReceiveProductsButton"),
        QStringLiteral("TransmitTicketButton"),   QStringLiteral("ReceiveTicketButton"),
        QStringLiteral("TransmitKeypadButton"),   QStringLiteral("ReceiveKeypadButton"),
        QStringLiteral("DownloadTotalsButton")};
    for (const QString& n : names) {
        auto* b = form->findChild<QToolButton*>(n);
        ASSERT_NE(b, nullptr) << n.toStdString();
        EXPECT_FALSE(b->isEnabled()) << n.toStdString();
    }
    for (const char* sheet :
         {"BaseSheet", "TicketSheet", "KeysSheet", "TotalsSheet", "SettingsSheet"})
        EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(sheet)), nullptr) << sheet;
}

// Goods, keys bound to them (one to a PLU of eight digits) and totals of two scales, in
// the words of the language shown.
void fillForPictures(TForm1& form) {
    // Raw SQL on the window's connection. The datasets only see these rows after the ReloadAll
    // below.
    QSqlQuery q(form.database().connection());
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Products")));
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Totals")));
    const struct {
        qint64 plu;
        const char* name;
        bool byCount;
        const char* price;
        const char* barcode;
        double day, month;
        int dayNum, monthNum;
        const char* scale;
    } goods[] = {
        {1, "Apples Golden", false, "1.99", "", 12.345, 310.5, 14, 402, "Shop 1"},
        {2, "Bread, rye", true, "0.89", "4601234567893", 38, 1120, 38, 1120, "Shop 1"},
        {15, "Cheese 45%", false, "12.40", "", 3.21, 96.75, 9, 287, "Shop 2"},
        {118, "Milk 3.2% 1 l", true, "1.05", "4600000000015", 57, 1684, 51, 1530, "Shop 2"},
        {2051, "Sausage, smoked", false, "15.30", "", 1.875, 48.2, 6, 171, "miniSD"},
        {99999999, "Gift card", true, "10.00", "", 2, 35, 2, 35, "miniSD"},
    };
    // The type texts come from the language in use, so the Type column reads in the words shown.
    const QString weight = WeightTypeText(), count = CountTypeText();
    for (const auto& g : goods) {
        // Prepared again on each pass because the same query alternates between the goods insert
        // and the totals insert.
        q.prepare(QStringLiteral("INSERT INTO Products (PLU, RVTName, Type, Price, Barcode) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (const QVariant& v :
             {QVariant(g.plu), QVariant(QString::fromUtf8(g.name)),
              QVariant(g.byCount ? count : weight), QVariant(QString::fromLatin1(g.price)),
              QVariant(QString::fromLatin1(g.barcode))})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
        // Every totals row gets the same IP and the same fixed sale and read times. Only the scale
        // name, PLU and quantities differ.
        q.prepare(QStringLiteral(
            "INSERT INTO Totals (Scales, IP, PLU, Name, Type, DayWeight, DayNum, "
            "MonthWeight, MonthNum, Last, Read) VALUES (?, '192.168.1.21', ?, ?, ?, ?, ?, ?, "
            "?, '2024-03-04 18:52:07', '2024-03-04 20:15:00')"));
        for (const QVariant& v :
             {QVariant(QString::fromUtf8(g.scale)), QVariant(g.plu),
              QVariant(QString::fromUtf8(g.name)), QVariant(g.byCount ? count : weight),
              QVariant(g.day), QVariant(g.dayNum), QVariant(g.month), QVariant(g.monthNum)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    // Three scales: one holds what an upload sends now, one missed the last upload and
    // one was never sent anything.
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM ScalesSettings")));
    // AddedByHand is 1 only for Kitchen, the one entry whose address is a serial port name.
    ASSERT_TRUE(q.exec(
        QStringLiteral("INSERT INTO ScalesSettings (Name, IP, State, Keypad, AddedByHand) VALUES "
                       "('Shop 1', '192.168.1.21', 'Online', 'Keypad 1', 0), "
                       "('Shop 2', '192.168.1.22', 'Offline', 'Keypad 1', 0), "
                       "('Kitchen', 'COM1', 'Offline', 'Keypad 1', 1)")));
    ASSERT_TRUE(form.ReloadAll());
    int key = 1;
    // Keys 1 to 6 of keypad 1 are bound to the goods in table order, key 6 to PLU 99999999.
    for (const auto& g : goods)
        ASSERT_TRUE(setKey(form.database().keys(), 1, key++, g.plu));
    form.keysPage()->ShowKeypad(1);
    QTemporaryDir made;
    // An upload is planned for Shop 1 alone, into a temporary folder. Its files become the
    // completed turn recorded below.
    const QList<FleetTarget> sent =
        PlanUpload(form.database(), made.path(), {QStringLiteral("192.168.1.21")});
    ASSERT_EQ(sent.size(), 1);
    // Each turn ends four seconds after it starts. Each file takes the planned name, size and
    // digest, and the planned block count fills both block fields.
    const auto turn = [](const char* address, const char* name, const char* started,
                         TurnResult result, const QList<PlannedFile>& files) {
        JournalTurn t;
        t.run = QString::fromLatin1(started);
        t.started = QDateTime::fromString(QString::fromLatin1(started), Qt::ISODate);
        t.ended = t.started.addSecs(4);
        t.address = QString::fromLatin1(address);
        t.name = QString::fromLatin1(name);
        t.result = result;
        for (const PlannedFile& f : files)
            t.files.append({f.name, f.bytes, f.blocks, f.blocks, f.digest});
        return t;
    };
    TransferJournal journal(form.database());
    // Shop 1 completed with the planned files and Shop 2 failed to connect with none. Kitchen gets
    // no turn at all.
    journal.record(turn("192.168.1.21", "Shop 1", "2024-03-04T08:15:00", TurnResult::Completed,
                        sent.first().files));
    journal.record(
        turn("192.168.1.22", "Shop 2", "2024-03-04T08:15:00", TurnResult::ConnectionFailed, {}));
}

// Keeps a picture of every page at the window's first size, in English (page0.png to
// page4.png) and in Russian (page0-rus.png to page4-rus.png); set DM_SCREENSHOT_DIR to
// choose where they go.
TEST_F(MainWindowTest, ScreenshotsOfThePages) {
    // Without DM_SCREENSHOT_DIR the pictures go to a temporary folder that is removed when the
    // test ends.
    QString dir =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("DM_SCREENSHOT_DIR"));
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);
    // Each language gets a window of its own, destroyed at the end of the pass. The language is
    // set before start() so the first load already uses it.
    for (const QString& language : {QStringLiteral("ENG"), QStringLiteral("RUS")}) {
        setLanguage(language);
        auto form = start();
        fillForPictures(*form);
        form->show();
        const QString suffix = language == u"ENG" ? QString() : QStringLiteral("-rus");
        for (int i = 0; i < form->pageControl()->count(); ++i) {
            form->pageControl()->setCurrentIndex(i);
            const QImage shot = form->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            // 894 by 562 is the window's minimum and starting size, as the size test below checks.
            EXPECT_EQ(shot.size(), QSize(894, 562));
            ASSERT_TRUE(shot.save(dir + QStringLiteral("/page%1%2.png").arg(i).arg(suffix)));
            // Every button of the page's toolbar is in sight: none went to the overflow menu.
            for (const QToolBar* bar : form->pageControl()->widget(i)->findChildren<QToolBar*>()) {
                for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
                    // qt_toolbar_ext_button is Qt's overflow button. It must be hidden while every
                    // other button is visible and lies wholly inside its bar.
                    const bool overflow = button->objectName() == u"qt_toolbar_ext_button";
                    EXPECT_EQ(button->isVisible(), !overflow)
                        << language.toStdString() << ' ' << button->objectName().toStdString();
                    if (!overflow) {
                        EXPECT_TRUE(bar->rect().contains(button->geometry()))
                            << language.toStdString() << ' ' << button->objectName().toStdString();
                    }
                }
            }
            // Only the settings page has the scales grid checked.
            if (i != TForm1::SettingsPageIndex)
                continue;
            // Every column of the scales list is in sight.
            const auto* grid = form->findChild<QTableView*>(QStringLiteral("ScalesGrid"));
            ASSERT_NE(grid, nullptr);
            // The widths of the visible columns must add up to no more than the viewport, and no
            // horizontal scroll bar may show.
            int widths = 0;
            for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
                if (!grid->isColumnHidden(c))
                    widths += grid->columnWidth(c);
            EXPECT_LE(widths, grid->viewport()->width()) << language.toStdString();
            EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << language.toStdString();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The first start finds neither a database nor the template: the report gives the reason
// of the failed copy, and the window still shows its texts in the chosen language.
TEST_F(MainWindowTest, FirstStartWithoutTemplateReportsWhyAndKeepsItsTexts) {
    // Without the template no first database can be made. Russian is chosen to check that the
    // failure report uses the chosen language.
    QFile::remove(folder.path(QStringLiteral("System/Default.sqlite")));
    setLanguage(QStringLiteral("RUS"));
    auto form = start();
    EXPECT_FALSE(shell().DataLoaded);
    EXPECT_FALSE(form->database().isOpen());
    const QString path = folder.path(QStringLiteral("Data/Base.sqlite"));
    ASSERT_EQ(errors.size(), 1);
    // The texts of the report are the chosen language's too.
    const QString prefix = dbtext::createFailed(path, QString());
    EXPECT_TRUE(errors[0].startsWith(prefix)) << errors[0].toStdString();
    EXPECT_GT(errors[0].size(), prefix.size()); // the reason follows

    const IniFile rus(folder.path(QStringLiteral("Languages/RUS/Lang.dat")));
    EXPECT_EQ(form->pageControl()->tabText(0),
              rus.value(QStringLiteral("Main"), QStringLiteral("Products")));
    EXPECT_EQ(form->settingsPage()->ManagerGroup->OpenBaseButton->text(),
              rus.value(QStringLiteral("Settings"), QStringLiteral("Open")));
    EXPECT_EQ(form->settingsPage()->LangCombo->currentText(), QStringLiteral("RUS"));
    // The caption names the intended database path even though it could not be created.
    EXPECT_TRUE(form->caption().endsWith(path + u']'));
}

// Both grids show the one goods dataset; each titles its columns from its own section.
TEST_F(MainWindowTest, KeyProductsGridTakesItsTitlesFromSectionKeys) {
    // PLU and Name differ between the two sections and Price is in neither, so both grids fall
    // back to the built-in "Price".
    addLanguage(QStringLiteral("TST"), "[Products]\r\nPLU=Goods PLU\r\nName=Goods name\r\n"
                                       "[Keys]\r\nPLU=Key PLU\r\nName=Key name\r\n");
    setLanguage(QStringLiteral("TST"));
    auto form = start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QTableView* keys = form->keysPage()->KeyProductsGrid;
    auto* header = qobject_cast<dm::gui::TitledHeaderView*>(keys->horizontalHeader());
    ASSERT_NE(header, nullptr);
    const struct {
        int column;
        const char* goods;
        const char* key;
    } cases[] = {{ProductsDataSet::PLU, "Goods PLU", "Key PLU"},
                 {ProductsDataSet::RVTName, "Goods name", "Key name"},
                 {ProductsDataSet::Price, "Price", "Price"}};
    for (const auto& c : cases) {
        EXPECT_EQ(headerOf(form->goodsPage()->ProductsGrid->model(), c.column),
                  QString::fromUtf8(c.goods));
        EXPECT_EQ(header->sectionTitle(c.column), QString::fromUtf8(c.key));
    }
    // The keys grid shows the very same products dataset object that the goods page uses.
    EXPECT_EQ(keys->model(), &form->database().products());
    EXPECT_TRUE(header->stretchLastSection());
    EXPECT_TRUE(keys->isColumnHidden(ProductsDataSet::ID));
}

// The transfer buttons wait for the end of the first discovery pass, also one that finds
// nothing, and the timer stops then. The pass is held open until the test lets it end, and
// the timer ticks every few milliseconds instead of every 300.
TEST_F(MainWindowTest, Timer1EnablesTheTransferButtonsOnceTheFirstPassEnds) {
    // Atomic because the discovery thread reads it while the test thread sets it.
    std::atomic<bool> passMayEnd{false};
    auto form = std::make_unique<TForm1>(ProgramFolder(folder.root()));
    // Lets the pass end however the test ends, before the window waits for its thread.
    const auto release = qScopeGuard([&] { passMayEnd = true; });
    form->setErrorReporter([this](const QString& e) { errors.append(e); });
    DiscoveryOptions held; // no interface and no serial port: nothing leaves the machine
    // Discovery's interface lookup blocks until released and then returns no interface, so the
    // pass ends with nothing found.
    held.interfaces = [&passMayEnd] {
        while (!passMayEnd)
            QThread::msleep(1);
        return QList<InterfaceAddress>();
    };
    form->discovery().setOptions(held);
    auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // Set before FormCreate, so the timer already ticks at this rate from its first start.
    timer->setInterval(5);
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
    form->FormCreate();

    ASSERT_TRUE(timer->isActive());
    // Three ticks while the pass goes on, or a timer that stopped too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3 || !timer->isActive(); }, 5000));
    EXPECT_FALSE(form->discovery().isDone());
    EXPECT_TRUE(timer->isActive());
    for (QToolButton* b : form->transferButtons())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // Once the pass can end, the timer stops, discovery is done with no addresses found, and every
    // transfer button becomes enabled.
    passMayEnd = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 5000));
    EXPECT_TRUE(form->discovery().isDone());
    EXPECT_TRUE(form->discovery().snapshot().addresses.isEmpty());
    for (QToolButton* b : form->transferButtons())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The transfer settings of the settings page come from terminal.ini, a value changed goes
// back into it at once (the other value and sections as they were), and a value another
// program wrote shows when the page shows again.
TEST_F(MainWindowTest, TransferSettingsLoadAndSaveThroughTheSettingsPage) {
    const QString ini = folder.path(QStringLiteral("System/terminal.ini"));
    // Two sections: Global must survive every write the settings box makes to Transfers.
    test::writeFile(ini, "[Global]\r\nLanguage=ENG\r\n[Transfers]\r\nJobs=3\r\nJournalDays=30\r\n");
    auto form = start();
    form->show();
    dm::gui::TransferSettingsBox* box = form->settingsPage()->TransferGroup;
    EXPECT_EQ(box->JobsSpin->value(), 3);
    EXPECT_EQ(box->JournalDaysSpin->value(), 30);
    // The spin boxes allow at most 64 jobs and 3650 journal days.
    EXPECT_EQ(box->JobsSpin->maximum(), 64);
    EXPECT_EQ(box->JournalDaysSpin->maximum(), 3650);

    // A value set through the spin box is written at once.
    box->JobsSpin->setValue(12);
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Transfers"), QStringLiteral("Jobs")),
              QStringLiteral("12"));
    // Typed: written once the user is done with it.
    box->JournalDaysSpin->selectAll();
    QTest::keyClicks(box->JournalDaysSpin, QStringLiteral("365"));
    // While the user is still typing, the file keeps the old 30. Return finishes the edit and
    // writes 365.
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Transfers"), QStringLiteral("JournalDays")),
              QStringLiteral("30"));
    QTest::keyClick(box->JournalDaysSpin, Qt::Key_Return);
    const IniFile saved(ini);
    EXPECT_EQ(saved.value(QStringLiteral("Transfers"), QStringLiteral("JournalDays")),
              QStringLiteral("365"));
    EXPECT_EQ(saved.value(QStringLiteral("Transfers"), QStringLiteral("Jobs")),
              QStringLiteral("12"));
    EXPECT_EQ(saved.value(QStringLiteral("Global"), QStringLiteral("Language")),
              QStringLiteral("ENG"));

    // Another program changes Jobs. Showing the settings page again reads the file anew, so 5
    // appears and JournalDays keeps 365.
    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Transfers"), QStringLiteral("Jobs"),
                              QStringLiteral("5")));
    form->pageControl()->setCurrentIndex(TForm1::SettingsPageIndex);
    EXPECT_EQ(box->JobsSpin->value(), 5);
    EXPECT_EQ(box->JournalDaysSpin->value(), 365);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A value that cannot be written is reported, naming the file, and the box shows what
// the file holds.
TEST_F(MainWindowTest, TransferSettingsThatCannotBeWrittenAreReported) {
    // A box on its own, pointed at an ini file in a folder that does not exist. It shows the
    // default 8 jobs.
    dm::gui::TransferSettingsBox box;
    QStringList reported;
    box.reportError = [&](const QString& e) { reported << e; };
    const QString nowhere = folder.path(QStringLiteral("NoFolder/terminal.ini"));
    box.setTerminalIni(nowhere);
    EXPECT_EQ(box.JobsSpin->value(), 8);
    // The failed write is reported once, with the file's path. The box goes back to 8, and no file
    // or folder is made.
    box.JobsSpin->setValue(20);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(nowhere)) << reported[0].toStdString();
    EXPECT_EQ(box.JobsSpin->value(), 8);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(MainWindowTest, StartsAtItsSmallestSizeCentredOnTheScreen) {
    // Built without FormCreate: size and position are already set in the constructor, centred on
    // the primary screen's available area.
    TForm1 form{ProgramFolder(folder.root())};
    EXPECT_EQ(form.size(), QSize(894, 562));
    EXPECT_EQ(form.minimumSize(), QSize(894, 562));
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(form.pos(), centredTopLeft(form.size(), screen->availableGeometry()));
}

// Qt's own dialogs speak the language chosen, and switch with it.
TEST_F(MainWindowTest, StandardDialogsFollowTheLanguage) {
    setLanguage(QStringLiteral("ENG"));
    auto form = start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // A new message box and file dialog on each call, so their texts come from the translation
    // installed at that moment. The & of keyboard shortcuts is removed before comparing.
    const auto buttonTexts = [] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        QStringList texts;
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
            texts << box.button(b)->text().remove(u'&');
        // The file dialog's own labels.
        QFileDialog files;
        // The non-native dialog is Qt's own widget dialog, whose look-in label can be found by
        // name.
        files.setOption(QFileDialog::DontUseNativeDialog);
        texts << files.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text().remove(u'&');
        return texts;
    };
    const QStringList english{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("OK"),
                              QStringLiteral("Cancel"), QStringLiteral("Look in:")};
    EXPECT_EQ(buttonTexts(), english);

    QComboBox* combo = form->settingsPage()->LangCombo;
    combo->setCurrentIndex(combo->findText(QStringLiteral("RUS")));
    // In Russian, OK stays OK while the other four texts change. Switching back restores the
    // English texts.
    EXPECT_EQ(buttonTexts(),
              (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("OK"),
                           QStringLiteral("Отмена"), QStringLiteral("Перейти к:")}));

    combo->setCurrentIndex(combo->findText(QStringLiteral("ENG")));
    EXPECT_EQ(buttonTexts(), english);
}

// The ? button opens the page of the page shown; without a browser on the desktop the
// window says so and names the page, so it can still be opened by hand.
TEST_F(MainWindowTest, HelpThatNoBrowserTakesIsNamedInTheWindow) {
    auto form = start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QStringList asked;
    bool browser = true;
    // Stands in for the desktop's file opener. It records each path asked for and answers with
    // browser, so both outcomes can be tested.
    form->setFileOpener([&](const QString& path) {
        asked << path;
        return browser;
    });
    auto* help = form->findChild<QToolButton*>(QStringLiteral("HelpButton"));
    ASSERT_NE(help, nullptr);
    const QString eng = QDir(folder.path(QStringLiteral("Languages/ENG"))).absolutePath();

    // The help page is chosen from the page shown: the Totals page opens
    // help/Description/Totals.html under the language folder, and a successful open reports
    // nothing.
    form->pageControl()->setCurrentIndex(TForm1::TotalsPageIndex);
    help->click();
    EXPECT_EQ(asked, QStringList{eng + QStringLiteral("/help/Description/Totals.html")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // When no browser takes the page, exactly one message is reported, naming the page by its
    // native path.
    browser = false;
    form->pageControl()->setCurrentIndex(TForm1::GoodsPageIndex);
    help->click();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], eng + QStringLiteral("/help/Description/Goods.html"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("No browser was found to open the help page: ") +
                                  QDir::toNativeSeparators(asked[1])});
}
