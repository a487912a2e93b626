#pragma once

#include "app/programfolder.h"

#include <QObject>
#include <QString>

#include <functional>

namespace dm {
class Database;
} // namespace dm

namespace dm::gui {

class TForm1;
class ImportGoodsDialog;

// The goods page's Import button: asks for a price list, shows it in the import dialog,
// and after an import that changed the goods brings the window in line with the database
// again (as after a download).
class ImportCommands : public QObject {
    Q_OBJECT
public:
    ImportCommands(TForm1& form, Database& db, ProgramFolder folder, std::function<void()> reload,
                   QObject* parent = nullptr);

    // Replaceable for tests: the open dialog (the chosen file, or an empty text when the
    // user cancels; the file dialog by default, in the folder given) and the running of
    // the import dialog (modal by default).
    std::function<QString(const QString& folder)> askOpenPath;
    std::function<void(ImportGoodsDialog& dialog)> runDialog;

public slots:
    void ImportProductsButtonClick();

private:
    TForm1& m_form;
    Database& m_db;
    ProgramFolder m_folder;
    std::function<void()> m_reload;
};

} // namespace dm::gui
