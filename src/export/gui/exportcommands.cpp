/*
 * Connects the two export buttons to one flow in run: propose a file in the remembered folder, ask
 * for a path, write under a busy cursor, remember the folder, then open the file. A UserError from
 * the write ends the export with a message; failing to remember the folder or to open the file is
 * only reported. askSavePath and reportError are hooks; the constructor points askSavePath at the
 * file dialog, and an unset reportError falls back to a message box.
 */
#include "export/gui/exportcommands.h"

#include "app/errors.h"
#include "app/gui/mainwindow.h"
#include "db/database.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/totalspage.h"
#include "export/exporttables.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QToolButton>

namespace dm::gui {

namespace {

// The hourglass while a document is made; the normal cursor comes back however the
// export ends.
class BusyCursor {
public:
    // The destructor also runs when the write throws, so the override cursor set here is always
    // restored.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Copying is deleted so that one set cursor is never restored twice.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

ExportCommands::ExportCommands(TForm1& form, Database& db, ProgramFolder folder, QObject* parent)
    : QObject(parent), m_form(form), m_db(db), m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("ExportCommands"));
    // The default hook is set before the buttons are connected; tests replace it after
    // construction.
    askSavePath = [this](const ExportTarget& target, const QString& proposed) {
        return showSaveDialog(target, proposed);
    };
    connect(form.goodsPage()->ProductsToWordButton, &QToolButton::clicked, this,
            &ExportCommands::ProductsToWordButtonClick);
    connect(form.totalsPage()->ExportTotalsButton, &QToolButton::clicked, this,
            &ExportCommands::ExportTotalsButtonClick);
}

void ExportCommands::ProductsToWordButtonClick() {
    // Pending grid edits are posted first so the export includes them; if posting fails, nothing
    // is asked or written.
    if (!m_db.isOpen() || !m_form.postPendingEdits())
        return;
    run(goodsExportTarget(QDate::currentDate()), [this](const QString& path) {
        // Exactly the goods shown: the list's filter and order.
        exportGoodsView(m_db.products(), m_form.goodsPage()->columnTitles(), path);
    });
}

void ExportCommands::ExportTotalsButtonClick() {
    if (!m_db.isOpen())
        return;
    run(totalsExportTarget(QDate::currentDate()), [this](const QString& path) {
        exportTotalsView(m_db.totals(), m_form.totalsPage()->columnTitles(), path);
    });
}

void ExportCommands::run(const ExportTarget& target,
                         const std::function<void(const QString& path)>& write) {
    const QString terminalIni = m_folder.terminalIni();
    // For example, the remembered folder joined with "Totals ", the date and ".xlsx".
    const QString proposed = QDir(exportDialogFolder(terminalIni)).filePath(target.fileName);
    // Without a hook the path is empty and the export stops as if cancelled.
    const QString path = askSavePath ? askSavePath(target, proposed) : QString();
    if (path.isEmpty())
        return;
    try {
        // The cursor lives inside the try block, so it is restored before any error message
        // appears.
        const BusyCursor busy;
        write(path);
    } catch (const UserError& e) {
        report(e.text());
        return;
    }
    QString error;
    // The folder is remembered only after a successful write; a failure here does not keep the
    // file from opening.
    if (!rememberExportFolder(terminalIni, path, &error))
        report(terminalIni + QStringLiteral(": ") + error);
    if (!m_form.openFile(path))
        report(documentNotOpenedText(path));
}

QString ExportCommands::showSaveDialog(const ExportTarget& target, const QString& proposedPath) {
    // The dialog starts in the proposed file's folder, and the proposed name is preselected below.
    QFileDialog dialog(&m_form, target.title, QFileInfo(proposedPath).absolutePath(),
                       target.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without the extension gets it before the dialog asks about replacing.
    dialog.setDefaultSuffix(target.suffix);
    dialog.selectFile(QFileInfo(proposedPath).fileName());
    // Another type chosen: a name typed without an extension gets that type's.
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
    // A rejected dialog or an empty selection gives empty text, which run treats as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return exportPathWithSuffix(dialog.selectedFiles().first(), dialog.selectedNameFilter(),
                                target);
}

void ExportCommands::report(const QString& text) {
    // The reportError hook, when set, takes the place of the message box.
    if (reportError)
        reportError(text);
    else
        QMessageBox::critical(&m_form, m_form.windowTitle(), text);
}

} // namespace dm::gui
