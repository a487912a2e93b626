/*
 * Wires the goods page's import button to a flow: pending edits are posted, a file is chosen
 * starting in the export folder, opened in ImportGoodsDialog and the dialog run, and the reload
 * callback runs if goods changed.
 */
#include "pricelist/gui/importcommands.h"

#include "app/gui/mainwindow.h"
#include "db/database.h"
#include "editors/gui/goodspage.h"
#include "export/documentexport.h"
#include "pricelist/gui/importgoodsdialog.h"

#include <QToolButton>

namespace dm::gui {

ImportCommands::ImportCommands(TForm1& form, Database& db, ProgramFolder folder,
                               std::function<void()> reload, QObject* parent)
    : QObject(parent), m_form(form), m_db(db), m_folder(std::move(folder)),
      m_reload(std::move(reload)) {
    setObjectName(QStringLiteral("ImportCommands"));
    // Tests may swap runDialog and askOpenPath for the modal run and the file choice.
    runDialog = [](ImportGoodsDialog& dialog) { dialog.exec(); };
    connect(form.goodsPage()->ImportProductsButton, &QToolButton::clicked, this,
            &ImportCommands::ImportProductsButtonClick);
}

void ImportCommands::ImportProductsButtonClick() {
    // No dialog opens while the database is closed or pending edits cannot be posted.
    if (!m_db.isOpen() || !m_form.postPendingEdits())
        return;
    bool changed = false;
    {
        ImportGoodsDialog dialog(m_db, m_form.goodsPage()->columnTitles(), &m_form);
        if (askOpenPath)
            dialog.chooseFile = askOpenPath;
        // Price lists often come from where the exports go.
        const QString path = dialog.chooseFile(exportDialogFolder(m_folder.terminalIni()));
        if (path.isEmpty())
            return;
        dialog.openFile(path); // a file that cannot be read is named in the dialog
        if (runDialog)
            runDialog(dialog);
        changed = dialog.goodsChanged();
    }
    if (changed && m_reload)
        m_reload();
}

} // namespace dm::gui
