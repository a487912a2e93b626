/*
 * Builds the main window, wires its pages and command objects together, and runs the load,
 * page-switch and close sequences. The constructor creates the widgets through buildWindow and
 * points every page's and command's error callback at reportError; the commands that replace data
 * also get ReloadAll as their refresh callback. FormCreate runs the first ReloadAll, which closes
 * the database, picks the file from terminal.ini, and loads the language before opening the
 * database. After that it attaches the datasets to the grids, binds the pages, applies the texts
 * and starts discovery. ShellState's DataLoaded stays false throughout the reload, which keeps the
 * ticket previews from drawing half-loaded data. Page changes and closing first post a pending
 * goods edit and stop when the goods checks refuse it; FormClose then compacts the database once,
 * guarded by m_closed.
 */
#include "app/gui/mainwindow.h"

#include "app/errors.h"
#include "app/fileversion.h"
#include "app/gui/icons.h"
#include "app/gui/messageboxnotifier.h"
#include "app/gui/messagepanel.h"
#include "app/gui/pagetabbar.h"
#include "app/gui/settingspage.h"
#include "app/gui/titledheaderview.h"
#include "app/inifile.h"
#include "app/langtext.h"
#include "app/qttranslations.h"
#include "app/shellstate.h"
#include "app/startup.h"
#include "app/windowplacement.h"
#include "comm/comports.h"
#include "comm/discovery.h"
#include "comm/gui/transfercommands.h"
#include "comm/scaleslist.h"
#include "db/compaction.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "editors/goodschecks.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/keyspage.h"
#include "editors/gui/ticketpage.h"
#include "editors/gui/ticketpreview.h"
#include "editors/gui/totalspage.h"
#include "export/gui/exportcommands.h"
#include "platform/desktop.h"
#include "platform/memory.h"
#include "pricelist/gui/importcommands.h"
#include "scalefiles/gui/cardcommands.h"
#include "scalefiles/scalecodepage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>

namespace dm::gui {

namespace {
// Section of terminal.ini that holds the Language key, written both by selectLanguage with the
// resolved name and by LangComboChange with the user's choice.
const QString kGlobal = QStringLiteral("Global");

// QTabWidget keeps its tab bar setter protected.
class PageControlWidget : public QTabWidget {
public:
    explicit PageControlWidget(QWidget* parent) : QTabWidget(parent) {
        // The custom tab bar must be set before any tab is added, which buildWindow does only
        // after this widget is constructed.
        setTabBar(new PageTabBar(this));
    }
};
} // namespace

// Order matters here: buildWindow must create the pages before TicketPreviews and the command
// objects take references to them. No database is opened yet; FormCreate does that through
// ReloadAll.
TForm1::TForm1(const ProgramFolder& folder, QWidget* parent)
    : QMainWindow(parent), m_folder(folder), m_db(std::make_unique<Database>()),
      m_discovery(std::make_unique<ScaleDiscovery>()),
      m_qtTranslations(std::make_unique<QtTranslations>()), m_openFile(platform::openWithDesktop) {
    setObjectName(QStringLiteral("Form1"));
    // Every pass reads the serial ports again: an adapter is often plugged in while the
    // program runs.
    DiscoveryOptions discovery;
    discovery.serialPortMap = serialPortMapReader(m_folder.terminalIni());
    m_discovery->setOptions(discovery);
    m_ownNotifier = std::make_unique<MessageBoxNotifier>(this);
    // m_notifier starts as the window's own message-box notifier; setNotifier can replace it and
    // falls back to this one when given null.
    m_notifier = m_ownNotifier.get();
    buildWindow();
    m_previews = new TicketPreviews(m_goods, m_ticket, PageControl, this);
    // Redraws are skipped while DataLoaded is false, that is during ReloadAll before the datasets
    // are bound. The goods and ticket pages share this one callback.
    m_goods->redrawTicket = [this] {
        if (shell().DataLoaded)
            m_previews->DrawTicket();
    };
    m_ticket->redrawTicket = m_goods->redrawTicket;
    m_ticket->setAdminPasswordEdit(m_settings->AdminPassword);
    // Every component reports through reportError, which reads m_reportError at call time, so a
    // later setErrorReporter redirects all of them at once.
    const auto report = [this](const QString& text) { reportError(text); };
    m_ticket->reportError = report;
    m_totals->reportError = report;
    m_goods->reportError = report;
    m_keys->reportError = report;
    // Transfers, card loading and importing can change the database, so each gets ReloadAll to
    // refresh the window afterwards; exporting gets no such callback.
    m_transfers = new TransferCommands(
        *this, *m_db, *m_discovery, m_panel, m_folder, [this] { ReloadAll(); }, this);
    m_transfers->reportError = report;
    m_cards = new CardCommands(
        *this, *m_db, m_folder, [this] { ReloadAll(); }, this);
    m_cards->reportError = report;
    m_exports = new ExportCommands(*this, *m_db, m_folder, this);
    m_exports->reportError = report;
    m_imports = new ImportCommands(
        *this, *m_db, m_folder, [this] { ReloadAll(); }, this);
    ManagerGroupBox* manager = m_settings->ManagerGroup;
    manager->folder = m_folder;
    manager->reportError = report;
    manager->notice = [this](const QString& text) { showShortNotice(text); };
    manager->reload = [this] { ReloadAll(); };
    m_previews->reportError = report;
    m_settings->TransferGroup->reportError = report;
    m_settings->setTerminalIni(m_folder.terminalIni());
    m_settings->ScalesGroup->setScratchFolder(m_folder.exportFolder());
}

TForm1::~TForm1() {
    // A window destroyed without being closed (tests) still stops its thread.
    StopDiscovery();
}

// Only creates and arranges the widgets. No page receives a database here, and the tab texts stay
// empty until applyLanguage fills them.
void TForm1::buildWindow() {
    PageControl = new PageControlWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setTabPosition(QTabWidget::West);
    PageControl->setIconSize(QSize(50, 50));
    m_goods = new GoodsPage(PageControl);
    m_ticket = new TicketPage(PageControl);
    m_keys = new KeysPage(PageControl);
    // The keys page shares the goods dataset with the goods page but titles its columns
    // from section Keys; the titles live in the grid's header, not in the model.
    m_keyTitles = new TitledHeaderView(Qt::Horizontal, m_keys->KeyProductsGrid);
    m_keyTitles->setObjectName(QStringLiteral("KeyProductsGridHeader"));
    // The new header takes the settings of the grid's current header before setHorizontalHeader
    // replaces it.
    m_keyTitles->copySettingsOf(m_keys->KeyProductsGrid->horizontalHeader());
    m_keys->KeyProductsGrid->setHorizontalHeader(m_keyTitles);
    m_totals = new TotalsPage(PageControl);
    m_settings = new SettingsPage(PageControl);
    // Tabs are added in the order of the Page enum, so GoodsPageIndex through SettingsPageIndex
    // match the tab positions that applyLanguage and PageControlPageChange rely on.
    PageControl->addTab(m_goods, pictureIcon(Picture::GoodsPage, 50), QString());
    PageControl->addTab(m_ticket, pictureIcon(Picture::TicketPage, 50), QString());
    PageControl->addTab(m_keys, pictureIcon(Picture::KeysPage, 50), QString());
    PageControl->addTab(m_totals, pictureIcon(Picture::TotalsPage, 50), QString());
    PageControl->addTab(m_settings, pictureIcon(Picture::SettingsPage, 50), QString());
    setCentralWidget(PageControl);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
    bar->setFixedHeight(19);
    RzStatusPane1 = new QLabel(bar);
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzStatusPane2 = new QLabel(bar);
    RzStatusPane2->setObjectName(QStringLiteral("RzStatusPane2"));
    bar->addWidget(RzStatusPane1, 1);
    bar->addWidget(RzStatusPane2, 1);
    setStatusBar(bar);

    // The help button sits in the lower left corner, under the page tabs.
    HelpPanel = new QWidget(this);
    HelpPanel->setObjectName(QStringLiteral("HelpPanel"));
    HelpButton = new QToolButton(HelpPanel);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->setFixedSize(55, 53);
    HelpButton->setIcon(pictureIcon(Picture::Help, 44));
    HelpButton->setIconSize(QSize(44, 44));
    HelpButton->setAutoRaise(true);
    HelpButton->setCursor(Qt::PointingHandCursor);
    auto* hl = new QHBoxLayout(HelpPanel);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(HelpButton);
    // The panel is kept out of any layout; resizeEvent positions it from this fixed height.
    HelpPanel->setFixedSize(55, 53);

    // A client area of 894 by 562 is what a 910 by 600 window leaves inside its frame:
    // the window starts at its smallest size, centred on the screen.
    resize(894, 562);
    // The minimum equals the starting size, so the window can only grow from it.
    setMinimumSize(894, 562);
    // Without a primary screen, the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(centredTopLeft(size(), screen->availableGeometry()));

    // The transfer buttons start disabled; only Timer1Timer enables them.
    for (QToolButton* b : transferButtons())
        b->setEnabled(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1Timer polls discovery every 300 ms until it enables the buttons.
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    connect(PageControl, &QTabWidget::currentChanged, this, &TForm1::PageControlPageChange);
    // The combo also changes when the program fills or selects it; LangComboChange ignores those
    // changes through m_fillingLanguages.
    connect(m_settings->LangCombo, &QComboBox::currentIndexChanged, this, &TForm1::LangComboChange);
    connect(HelpButton, &QToolButton::clicked, this, &TForm1::HelpButtonClick);
}

// The list is built anew on each call from the pages' buttons. It is the same seven-button set
// that buildWindow disables and Timer1Timer enables.
QList<QToolButton*> TForm1::transferButtons() const {
    return {m_goods->TransmitProductsButton, m_goods->ReceiveProductsButton,
            m_ticket->TransmitTicketButton,  m_ticket->ReceiveTicketButton,
            m_keys->TransmitKeypadButton,    m_keys->ReceiveKeypadButton,
            m_totals->DownloadTotalsButton};
}

// Runs after the window exists. It drops messages queued before, loads everything, shows the goods
// page and starts polling discovery.
void TForm1::FormCreate() {
    ShellState& s = shell();
    s.MessageLines.clear();
    ReloadAll();
    PageControl->setCurrentIndex(GoodsPageIndex);
    Timer1->start();
    platform::trimWorkingSet();
}

bool TForm1::ReloadAll() {
    ShellState& s = shell();
    // Cleared first, so the redraw callbacks and page changes do not draw from datasets while they
    // are being replaced.
    s.DataLoaded = false;
    IniFile ini(m_folder.terminalIni());
    // Closed before the file is chosen, so the previous database is not left open when
    // terminal.ini now names another one.
    m_db->close();

    // Database file: Base of terminal.ini, or the default one made from the template.
    const DatabaseChoice choice = chooseDatabaseFile(m_folder, ini);
    s.CurrentDatabasePath = choice.path;
    QDir().mkpath(m_folder.systemDir());
    QString iniError;
    // A failed save is reported but does not stop the reload.
    if (!ini.save(&iniError))
        reportError(m_folder.terminalIni() + QStringLiteral(": ") + iniError);

    // The list of databases used before stays the user's whatever becomes of the database
    // below: the manager saves the list as it shows it.
    bool historyExists = false;
    const QStringList history = readHistory(m_folder.historyLog(), &historyExists);
    // When the history log does not exist, the list box keeps the items it already shows.
    if (historyExists) {
        m_settings->ManagerGroup->DatabaseListBox->clear();
        m_settings->ManagerGroup->DatabaseListBox->addItems(history);
    }
    // Shown before opening, so the manager names the file even when the open fails.
    m_settings->ManagerGroup->showDatabasePath(s.CurrentDatabasePath);

    // The language comes before the database, so that a database that cannot be opened is
    // reported in it.
    fillLanguageChoice();
    selectLanguage();
    LoadLanguage();

    // Only UserError is caught here; any other exception leaves ReloadAll to its caller.
    try {
        m_db->open(s.CurrentDatabasePath);
    } catch (const UserError& e) {
        // Grids are attached again so that none keeps a dataset from before. bindPages is skipped,
        // and DataLoaded stays false.
        attachModels();
        // The window still gets its texts, so that the report and the database manager
        // can be read.
        applyLanguage();
        // No texts of the database left before stay on the ticket page: without a
        // database its fields are empty and disabled.
        m_ticket->LoadTicketPage();
        // A template that could not be copied is why the default database is missing.
        reportError(choice.copyError.isEmpty()
                        ? e.text()
                        : dbtext::createFailed(choice.path, choice.copyError));
        return false;
    }
    // Models come before bindPages and applyLanguage, because applyColumnTitles sets titles on the
    // open datasets.
    attachModels();
    bindPages();
    applyLanguage();

    // The ticket page sets TicketOperatorName to operator 1 and stores missing passwords.
    m_ticket->LoadTicketPage();

    // With no goods, the grid and delete button stay disabled. Otherwise they are enabled at the
    // end, which also undoes a disable left by an earlier reload of an empty database.
    const bool noGoods = m_db->products().isEmpty();
    if (noGoods) {
        m_goods->DeleteProductButton->setEnabled(false);
        m_goods->ProductsGrid->setEnabled(false);
    }
    m_keys->ShowKeypad(1);
    fillSearchChoices();
    m_settings->ManagerGroup->showDatabasePath(s.CurrentDatabasePath);
    m_previews->DrawSampleTicket();
    m_previews->DrawTicket();
    if (!noGoods) {
        m_goods->ProductsGrid->setEnabled(true);
        m_goods->DeleteProductButton->setEnabled(true);
    }
    // Set only on this path, after all drawing, so a failed open leaves DataLoaded false and
    // discovery unstarted.
    s.DataLoaded = true;
    StartDiscovery();
    return true;
}

void TForm1::StartDiscovery() {
    m_discovery->start();
}

void TForm1::StopDiscovery() {
    if (m_discovery)
        m_discovery->stop();
}

// Each grid gets its dataset when the database is open, and no model otherwise. The goods grid and
// the keys page's product grid share the same products dataset, so a filter on one shows in the
// other.
void TForm1::attachModels() {
    const bool open = m_db->isOpen();
    m_goods->ProductsGrid->setModel(open ? &m_db->products() : nullptr);
    m_keys->KeyProductsGrid->setModel(open ? &m_db->products() : nullptr);
    m_keys->KeypadsGrid->setModel(open ? &m_db->keypads() : nullptr);
    m_settings->ScalesGroup->setScalesModel(open ? &m_db->scales() : nullptr);
    m_totals->TotalsGrid->setModel(open ? &m_db->totals() : nullptr);
    if (!open)
        return;
    // Fields that the grids keep out of sight: the goods and scales row IDs, the keypad
    // ID and the totals' source address.
    m_goods->ProductsGrid->setColumnHidden(ProductsDataSet::ID, true);
    m_keys->KeyProductsGrid->setColumnHidden(ProductsDataSet::ID, true);
    m_keys->KeypadsGrid->setColumnHidden(KeypadsDataSet::ID, true);
    m_settings->ScalesGroup->ScalesGrid->setColumnHidden(ScalesDataSet::ID, true);
    m_totals->TotalsGrid->setColumnHidden(TotalsDataSet::IP, true);
}

void TForm1::bindPages() {
    // Called only after a successful open, since every page binds to the open Database. The checks
    // report through the current notifier.
    InstallGoodsChecks(*m_db, *m_notifier);
    m_goods->bind(m_db.get());
    m_ticket->bind(m_db.get());
    m_keys->bind(m_db.get());
    m_totals->bind(m_db.get());
    m_previews->bind(m_db.get());
}

// The panel opens files through this window's openFile, which reads m_openFile at call time, so
// setFileOpener also governs the panel's help button. A null panel is still passed on to the
// transfer commands.
void TForm1::setMessagePanel(TMessagePanel* panel) {
    m_panel = panel;
    if (panel)
        panel->openFile = [this](const QString& path) { return openFile(path); };
    m_transfers->setMessagePanel(panel);
}

// Falls back to a panel the window creates once and owns as its child. showShortNotice and
// FormClose use only m_panel and show nothing without one.
TMessagePanel& TForm1::messagePanel() {
    if (m_panel)
        return *m_panel;
    if (!m_ownPanel) {
        m_ownPanel = new TMessagePanel(this);
        m_ownPanel->openFile = [this](const QString& path) { return openFile(path); };
    }
    return *m_ownPanel;
}

void TForm1::setNotifier(Notifier* notifier) {
    // Null restores the window's own notifier. The checks are reinstalled only with a database
    // open; otherwise bindPages installs them at the next successful reload.
    m_notifier = notifier ? notifier : m_ownNotifier.get();
    if (m_db->isOpen())
        InstallGoodsChecks(*m_db, *m_notifier);
}

void TForm1::setFileOpener(FileOpener opener) {
    // An empty function restores the desktop opener, so m_openFile is never empty.
    m_openFile = opener ? std::move(opener) : FileOpener(platform::openWithDesktop);
}

bool TForm1::openFile(const QString& path) const {
    return m_openFile(path);
}

// Icons are stored in LangImageList by position, and the list grows when there are more folders
// than before. Entries past the current folder count keep whatever they held.
void TForm1::fillLanguageChoice() {
    // Filling the combo must not count as the user choosing a language.
    m_fillingLanguages = true;
    QComboBox* combo = m_settings->LangCombo;
    combo->clear();
    const QStringList names = listLanguageFolders(m_folder);
    for (int i = 0; i < names.size(); ++i) {
        // For example, a folder named English gives languagesDir followed by "/English/Flag.bmp".
        const QString flag =
            m_folder.languagesDir() + u'/' + names[i] + QStringLiteral("/Flag.bmp");
        const QPixmap pm(flag);
        // A folder without a readable flag is still offered, without a picture.
        const QIcon icon = pm.isNull() ? QIcon() : QIcon(pm);
        if (i < LangImageList.size())
            LangImageList[i] = icon;
        else
            LangImageList.append(icon);
        combo->addItem(LangImageList[i], names[i]);
    }
    m_fillingLanguages = false;
}

// Matches the name configured in terminal.ini against the combo's entries and writes the resolved
// name back. A name not found gives index -1, which leaves the combo with no selection. An empty
// result clears LanguageFolder and writes nothing.
void TForm1::selectLanguage() {
    ShellState& s = shell();
    IniFile ini(m_folder.terminalIni());
    const QString wanted = configuredLanguageName(ini);
    QStringList available;
    for (int i = 0; i < m_settings->LangCombo->count(); ++i)
        available.append(m_settings->LangCombo->itemText(i));
    const QString name = resolveLanguageName(wanted, available);
    // Without this flag, the index change would reach LangComboChange, which writes terminal.ini
    // and calls ReloadAll again from inside ReloadAll.
    m_fillingLanguages = true;
    m_settings->LangCombo->setCurrentIndex(available.indexOf(name));
    m_fillingLanguages = false;
    s.LanguageName = name;
    if (!name.isEmpty()) {
        ini.setValue(kGlobal, QStringLiteral("Language"), name);
        QString error;
        if (!ini.save(&error))
            reportError(m_folder.terminalIni() + QStringLiteral(": ") + error);
        s.LanguageFolder = m_folder.languagesDir() + u'/' + name;
    } else {
        s.LanguageFolder.clear();
    }
}

// The scale code page and Qt's own translations follow the language file even when it has just
// been cleared for lack of a language folder.
void TForm1::LoadLanguage() {
    const ShellState& s = shell();
    if (s.LanguageFolder.isEmpty())
        currentLanguageFile().clear();
    else
        currentLanguageFile().open(s.LanguageFolder);
    SelectScaleCodePage(currentLanguageFile().languageId());
    // Qt's own texts (standard buttons, file dialog) follow the language file.
    m_qtTranslations->switchTo(LocaleNameOfLanguageFile(currentLanguageFile()));
}

// The caption is the translated program name, then the file version after "(v", then the database
// path in square brackets.
void TForm1::applyLanguage() {
    const ShellState& s = shell();

    PageControl->setTabText(GoodsPageIndex, LangText(u"Main", u"Products", u"Products"));
    PageControl->setTabText(TicketPageIndex, LangText(u"Main", u"Ticket", u"Ticket"));
    PageControl->setTabText(KeysPageIndex, LangText(u"Main", u"Keys", u"Keys"));
    PageControl->setTabText(TotalsPageIndex, LangText(u"Main", u"Totals", u"Totals"));
    PageControl->setTabText(SettingsPageIndex, LangText(u"Main", u"Settings", u"Settings"));
    m_goods->applyLanguage();
    m_ticket->applyLanguage();
    m_keys->applyLanguage();
    m_totals->applyLanguage();
    m_settings->applyLanguage();
    applyColumnTitles();

    setWindowTitle(LangText(u"Misc", u"CaptionQEL", u"Data Manager QEL") + QStringLiteral(" (v") +
                   ReadFileVersion() + QStringLiteral(") - [") + s.CurrentDatabasePath + u']');
}

// The key titles live in the header, so they are set even without a database. The products and
// keypads lists get an empty first title, and the totals list an empty last one.
void TForm1::applyColumnTitles() {
    m_keyTitles->setTitles(QStringList{QString()} + m_keys->columnTitles());
    if (!m_db->isOpen())
        return;
    m_db->products().setColumnTitles(QStringList{QString()} + m_goods->columnTitles());
    m_db->keypads().setColumnTitles({QString(), LangText(u"Misc", u"Keypad", u"Keypad")});
    m_db->scales().setColumnTitles(m_settings->ScalesGroup->columnTitles());
    m_db->totals().setColumnTitles(m_totals->columnTitles() + QStringList{QString()});
}

// Refilled after applyLanguage, so both combos offer titles in the current language. The totals
// combo offers only its first three titles, and each combo starts on its second entry.
void TForm1::fillSearchChoices() {
    QComboBox* search = m_goods->SearchCombo;
    search->clear();
    search->addItems(m_goods->columnTitles());
    search->setCurrentIndex(1);
    QComboBox* totals = m_totals->TotalsSearchCombo;
    totals->clear();
    totals->addItems(m_totals->columnTitles().mid(0, 3));
    totals->setCurrentIndex(1);
}

// With no open database there is nothing to post, so the call succeeds. On refusal, switching to
// the goods page runs PageControlPageChange for that page, which does not post again.
bool TForm1::postPendingEdits() {
    if (!m_db->isOpen() || m_goods->postPendingEdit())
        return true;
    PageControl->setCurrentIndex(GoodsPageIndex);
    return false;
}

void TForm1::PageControlPageChange(int index) {
    // A refused goods cell brings the goods page back (which runs this again for it).
    if (index != GoodsPageIndex && !postPendingEdits())
        return;
    // Previews are drawn only after a reload has finished.
    if ((index == GoodsPageIndex || index == TicketPageIndex) && shell().DataLoaded)
        m_previews->DrawTicket();
    // The scales list needs the scales dataset, hence the open check.
    if (index == SettingsPageIndex && m_db->isOpen())
        m_transfers->refreshScalesList();
    if (index == TotalsPageIndex && m_db->isOpen() && m_db->totals().isEmpty())
        m_totals->DeleteTotalsButton->setEnabled(false);
    if (index == KeysPageIndex && m_db->isOpen()) {
        // The keypad page shows all goods.
        m_db->products().clearFilter();
        m_goods->SearchEdit->clear();
    }
}

// Index -1 comes from a cleared combo. The choice is written before reloading because ReloadAll
// reads the language from terminal.ini; if the write fails, nothing is reloaded.
void TForm1::LangComboChange(int index) {
    if (m_fillingLanguages || index < 0)
        return;
    QString error;
    if (!writeIniValue(m_folder.terminalIni(), kGlobal, QStringLiteral("Language"),
                       m_settings->LangCombo->itemText(index), &error)) {
        reportError(m_folder.terminalIni() + QStringLiteral(": ") + error);
        return;
    }
    ReloadAll();
}

void TForm1::HelpButtonClick() {
    static const char16_t* const keys[] = {u"Goods", u"Ticket", u"Keys", u"Totals", u"Settings"};
    static const char16_t* const defaults[] = {u"Description\\Goods", u"Description\\Ticket",
                                               u"Description\\Keys", u"Description\\Totals",
                                               u"Description\\Settings"};
    // The key arrays follow the Page enum. qBound maps -1, the index of a tab widget with no
    // current page, to 0, so the arrays are never read out of range. openHelpPage returns an empty
    // string on success.
    const int page = qBound(0, PageControl->currentIndex(), 4);
    const QString failed = openHelpPage(shell().LanguageFolder,
                                        LangText(u"Help", keys[page], defaults[page]), m_openFile);
    if (!failed.isEmpty())
        reportError(failed);
}

void TForm1::Timer1Timer() {
    // The transfer buttons wait for the end of the first discovery pass, unless a scale
    // added by hand is there to be served.
    if (!m_discovery->isDone() && !HasScaleAddedByHand(*m_db))
        return;
    for (QToolButton* b : transferButtons())
        b->setEnabled(true);
    // Stopped here, so the buttons are enabled only once; FormCreate is the only place that starts
    // the timer.
    Timer1->stop();
}

bool TForm1::FormClose() {
    // A second call returns true at once, so a closeEvent after an explicit FormClose does not
    // compact twice.
    if (m_closed)
        return true;
    // A refused goods edit cancels the close before anything is touched.
    if (!postPendingEdits())
        return false;
    m_closed = true;
    Timer1->stop();
    if (m_panel) {
        shell().MessageLines.append(LangText(u"Text", u"Closing", u"Saving database..."));
        m_panel->ShowMessagePanel(100, 50, QColor(panelcolour::MoneyGreen),
                                  QColor(panelcolour::Text), PanelAlignment::Centre, false,
                                  shell().MessageLines);
    }
    // Read before close, since the path comes from the open database.
    const QString path = m_db->isOpen() ? m_db->path() : QString();
    m_db->close();
    StopDiscovery();
    // Compaction runs on the closed file, and only when a database was open. Meanwhile the "Saving
    // database" panel stays up.
    if (!path.isEmpty()) {
        QString error;
        if (!CompactDatabase(path, &error))
            reportError(error);
    }
    if (m_panel)
        m_panel->hidePanel();
    platform::trimWorkingSet();
    return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

// The help panel sits outside any layout: 4 px from the left and 4 px above the status bar. For
// example, with height 600 and a 19 px bar, y = 600 − 19 − 53 − 4 = 524. raise keeps it above the
// tab widget.
void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    HelpPanel->move(4, height() - statusBar()->height() - HelpPanel->height() - 4);
    HelpPanel->raise();
}

// Shows the text on a pink non-modal panel for one second, then hides it. Without a panel the text
// is neither shown nor queued. processEvents lets the panel paint first. The wait loop holds back
// user input, so clicks and keys are handled only after the second has passed.
void TForm1::showShortNotice(const QString& text) {
    if (!m_panel)
        return;
    shell().MessageLines.append(text);
    m_panel->ShowMessagePanel(100, 50, QColor(panelcolour::Pink), QColor(panelcolour::Text),
                              PanelAlignment::Centre, false, shell().MessageLines);
    QCoreApplication::processEvents();
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    m_panel->hidePanel();
}

void TForm1::reportError(const QString& text) {
    // Falls back to a critical message box titled with the window caption, which includes the
    // database path once applyLanguage has run.
    if (m_reportError)
        m_reportError(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

} // namespace dm::gui
