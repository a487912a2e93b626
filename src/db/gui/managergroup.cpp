/*
 * A group box that manages the database files: it opens, creates, copies and forgets databases and
 * shows the current path with a list of earlier ones. Button clicks and double-clicks in the list
 * run the slots below, which ask for names and confirmations through the askOpenName, askSaveName
 * and ask function members set in the constructor and report through reportError and notice when
 * those are set. Before switching, the slots that change databases record the current one in the
 * history (rememberCurrent), then write the choice to the terminal INI or create the file, and
 * call reload so the database is opened again. The list widget itself holds the history, and
 * history() and setHistory move it to and from a QStringList.
 */
#include "db/gui/managergroup.h"

#include "app/gui/toolbar.h"
#include "app/inifile.h"
#include "app/langtext.h"
#include "app/shellstate.h"
#include "app/startup.h"
#include "db/databasemanager.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

#include <QFontMetrics>
#include <QVBoxLayout>

namespace dm::gui {

ManagerGroupBox::ManagerGroupBox(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("ManagerGroup"));
    auto* bar = makePageToolBar(this, QStringLiteral("ManagerToolBar"));
    OpenBaseButton = addToolButton(bar, QStringLiteral("OpenBaseButton"), Picture::Open);
    CreateBaseButton = addToolButton(bar, QStringLiteral("CreateBaseButton"), Picture::Create);
    DeleteBaseButton = addToolButton(bar, QStringLiteral("DeleteBaseButton"), Picture::Delete);
    CopyBaseButton = addToolButton(bar, QStringLiteral("CopyBaseButton"), Picture::Copy);
    BaseLabel = new QLabel(this);
    BaseLabel->setObjectName(QStringLiteral("BaseLabel"));
    DatabaseLabel = new QLabel(this);
    DatabaseLabel->setObjectName(QStringLiteral("DatabaseLabel"));
    DatabaseLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Matches the 50-pixel floor that showDatabasePath elides to.
    DatabaseLabel->setMinimumWidth(50);
    BaseListLabel = new QLabel(this);
    BaseListLabel->setObjectName(QStringLiteral("BaseListLabel"));
    DatabaseListBox = new QListWidget(this);
    DatabaseListBox->setObjectName(QStringLiteral("DatabaseListBox"));
    // Extended selection lets Delete act on several rows at once; Copy takes the topmost of them.
    DatabaseListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(BaseLabel);
    layout->addWidget(DatabaseLabel);
    layout->addWidget(BaseListLabel);
    layout->addWidget(DatabaseListBox, 1);

    // The slots reach the dialogs only through these members, so replacing a member changes the
    // prompts of every slot that uses it.
    askOpenName = [this](const QString& title, const QString& folder) {
        return QFileDialog::getOpenFileName(this, title, folder, databaseFilter());
    };
    askSaveName = [this](const QString& title, const QString& proposed) {
        return QFileDialog::getSaveFileName(this, title, proposed, databaseFilter());
    };
    // True only when the user picks Yes; any other way of closing the box counts as no.
    ask = [this](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                        this);
        return box.exec() == QMessageBox::Yes;
    };
    connect(OpenBaseButton, &QToolButton::clicked, this, &ManagerGroupBox::OpenBaseButtonClick);
    connect(CreateBaseButton, &QToolButton::clicked, this, &ManagerGroupBox::CreateBaseButtonClick);
    connect(DeleteBaseButton, &QToolButton::clicked, this, &ManagerGroupBox::DeleteBaseButtonClick);
    connect(CopyBaseButton, &QToolButton::clicked, this, &ManagerGroupBox::CopyBaseButtonClick);
    connect(DatabaseListBox, &QListWidget::itemDoubleClicked, this,
            &ManagerGroupBox::DatabaseListBoxDblClick);
}

// Reads the widget's rows top to bottom; the widget is the only store of the history in this
// class.
QStringList ManagerGroupBox::history() const {
    QStringList items;
    for (int i = 0; i < DatabaseListBox->count(); ++i)
        items.append(DatabaseListBox->item(i)->text());
    return items;
}

void ManagerGroupBox::setHistory(const QStringList& items) {
    DatabaseListBox->clear();
    DatabaseListBox->addItems(items);
}

// Without a reportError handler the text is dropped.
void ManagerGroupBox::fail(const QString& text) {
    if (reportError)
        reportError(text);
}

// items is passed by reference and shown again whether or not the call succeeds, before any error
// is reported; the return value is that call's success.
bool ManagerGroupBox::rememberCurrent() {
    QStringList items = history();
    QString error;
    const bool ok =
        rememberCurrentDatabase(items, shell().CurrentDatabasePath, folder.historyLog(), &error);
    setHistory(items);
    if (!ok)
        fail(error);
    return ok;
}

QString ManagerGroupBox::databaseFilter() {
    return LangText(u"Misc", u"DatabaseFilter", u"Database files") + QStringLiteral(" (*.sqlite)");
}

QString ManagerGroupBox::dialogFolder() const {
    return databaseDialogFolder(folder, shell().CurrentDatabasePath);
}

// Returns true without asking when replacesUnaskedFile(chosen) is false; otherwise shows the name
// with the database extension added and returns the user's answer.
bool ManagerGroupBox::mayReplace(const QString& chosen, const QString& caption) {
    if (!replacesUnaskedFile(chosen))
        return true;
    const QString text =
        LangText(u"Text", u"ReplaceBase", u"This database already exists. Replace it?") +
        QStringLiteral("\r\n") + QDir::toNativeSeparators(withDatabaseExtension(chosen));
    return ask(caption, text);
}

// An empty name means the dialog was cancelled and nothing changes. The current database enters
// the history even when saving it fails, and reload runs only after the new path is in the
// Global/Base INI key.
void ManagerGroupBox::OpenBaseButtonClick() {
    const QString name =
        askOpenName(LangText(u"Misc", u"OpenDialog", u"Open database"), dialogFolder());
    if (name.isEmpty())
        return;
    rememberCurrent();
    QString error;
    if (!writeIniValue(folder.terminalIni(), QStringLiteral("Global"), QStringLiteral("Base"), name,
                       &error)) {
        fail(error);
        return;
    }
    if (reload)
        reload();
}

// The proposed name joins the dialog folder and a name made from the current date and time; the
// extension is added before the template is copied.
void ManagerGroupBox::CreateBaseButtonClick() {
    const QString title = LangText(u"Misc", u"SaveDialog", u"Create new database");
    const QString name =
        askSaveName(title, dialogFolder() + u'/' + newDatabaseName(QDateTime::currentDateTime()));
    if (name.isEmpty() || !mayReplace(name, title))
        return;
    rememberCurrent();
    // A failed copy of the template is reported and the current database stays open.
    QString error;
    if (!createDatabaseFromTemplate(folder, withDatabaseExtension(name), &error)) {
        fail(error);
        return;
    }
    if (reload)
        reload();
}

// A path that is no longer a file is reported and stays in the list; otherwise it is opened as
// OpenBaseButtonClick does.
void ManagerGroupBox::DatabaseListBoxDblClick(QListWidgetItem* item) {
    if (!item)
        return;
    const QString path = item->text();
    if (!QFileInfo(path).isFile()) {
        if (notice)
            notice(LangText(u"Text", u"BaseNotFound1", u"Base") + u' ' + path + u' ' +
                   LangText(u"Text", u"BaseNotFound2", u"not found"));
        return;
    }
    rememberCurrent();
    QString error;
    if (!writeIniValue(folder.terminalIni(), QStringLiteral("Global"), QStringLiteral("Base"), path,
                       &error)) {
        fail(error);
        return;
    }
    if (reload)
        reload();
}

// The texts are gathered before the items are deleted, since deleting a QListWidgetItem removes it
// from the widget; the shortened list is then written to the history log.
void ManagerGroupBox::DeleteBaseButtonClick() {
    const QList<QListWidgetItem*> selected = DatabaseListBox->selectedItems();
    if (selected.isEmpty()) {
        if (notice)
            notice(LangText(u"Text", u"BaseNotSelected", u"Base is not selected"));
        return;
    }
    QStringList names;
    for (QListWidgetItem* i : selected)
        names.append(i->text());
    const QString caption = LangText(u"Text", u"DeleteBase1", u"Delete selected base");
    const QString text = caption + QStringLiteral("\r\n") + names.join(QStringLiteral("\r\n")) +
                         QStringLiteral("\r\n") +
                         LangText(u"Text", u"DeleteBase2", u"from the list?");
    if (!ask(caption, text))
        return;
    // The files themselves stay where they are.
    for (QListWidgetItem* i : selected)
        delete i;
    QString error;
    if (!writeHistory(folder.historyLog(), history(), &error))
        fail(error);
}

void ManagerGroupBox::CopyBaseButtonClick() {
    // The current item need not be selected; with several selected, the first in the list
    // is copied, and with none the database in use (a first day's list is empty).
    QList<QListWidgetItem*> selected = DatabaseListBox->selectedItems();
    // Sorted by row so the first path passed on is the topmost selected one, whatever the order of
    // selection.
    std::sort(selected.begin(), selected.end(), [this](QListWidgetItem* a, QListWidgetItem* b) {
        return DatabaseListBox->row(a) < DatabaseListBox->row(b);
    });
    QStringList selectedPaths;
    for (QListWidgetItem* i : selected)
        selectedPaths.append(i->text());
    const QString source = databaseToCopy(selectedPaths, shell().CurrentDatabasePath);
    if (source.isEmpty()) {
        if (notice)
            notice(LangText(u"Text", u"BaseNotSelected", u"Base is not selected"));
        return;
    }
    const QString title = LangText(u"Misc", u"CopyDialog", u"Copy database to...");
    const QString name = askSaveName(title, dialogFolder() + u'/' + copyDatabaseName(source));
    if (name.isEmpty() || !mayReplace(name, title))
        return;
    const QString target = withDatabaseExtension(name);
    // The copy replaces the file under the open connection, which would go on reading the
    // old file and refuse every write; the window then reopens the database.
    const bool ontoCurrent = isSameFile(target, shell().CurrentDatabasePath);
    QStringList items = history();
    // The list grows only when the copy entered it, so comparing sizes tells whether a copy
    // happened even when ok is false because saving the list failed; e.g. 3 entries before and 4
    // after means copied.
    const qsizetype listed = items.size();
    QString error;
    // Only a copy that succeeded enters the list (also when saving the list then fails).
    const bool ok = copyDatabaseFile(source, target, items, folder.historyLog(), &error);
    const bool copied = items.size() > listed;
    setHistory(items);
    if (!ok)
        fail(error);
    // Reload only after a copy that overwrote the open file.
    if (copied && ontoCurrent && reload)
        reload();
}

void ManagerGroupBox::applyLanguage() {
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Settings", key, def);
    };
    setTitle(t(u"Manager", u"Bases manager"));
    OpenBaseButton->setText(t(u"Open", u"Open"));
    CreateBaseButton->setText(t(u"Create", u"Create"));
    DeleteBaseButton->setText(t(u"Delete", u"Delete"));
    CopyBaseButton->setText(t(u"Copy", u"Copy"));
    BaseLabel->setText(t(u"ConnectedBase", u"Current database"));
    BaseListLabel->setText(t(u"List", u"Previously used database"));
}

// The full path stays in m_path and the tooltip; the label shows it cut in the middle to its
// width, at least 50 pixels, so the start and end of a long path both stay visible.
void ManagerGroupBox::showDatabasePath(const QString& path) {
    m_path = path;
    DatabaseLabel->setToolTip(path);
    const int width = qMax(50, DatabaseLabel->width());
    DatabaseLabel->setText(DatabaseLabel->fontMetrics().elidedText(path, Qt::ElideMiddle, width));
}

// Elides again after each resize so the text fits the new width; nothing is done before a first
// path has been shown.
void ManagerGroupBox::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    if (!m_path.isEmpty())
        showDatabasePath(m_path);
}

} // namespace dm::gui
