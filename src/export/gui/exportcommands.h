#pragma once

#include "app/programfolder.h"
#include "export/documentexport.h"

#include <QObject>
#include <QString>

#include <functional>

namespace dm {
class Database;
} // namespace dm

namespace dm::gui {

class TForm1;

// The Export buttons of the goods and totals pages: ask where to save, starting in the
// folder of the last export; write the document there whole; remember its folder; open
// it with the desktop's program for it, or say where it is when there is none.
class ExportCommands : public QObject {
    Q_OBJECT
public:
    ExportCommands(TForm1& form, Database& db, ProgramFolder folder, QObject* parent = nullptr);

    // Replaceable for tests: the save dialog (the chosen file, or an empty text when the
    // user cancels; the file dialog by default) and where errors are shown.
    std::function<QString(const ExportTarget& target, const QString& proposedPath)> askSavePath;
    std::function<void(const QString&)> reportError;

public slots:
    void ProductsToWordButtonClick();
    void ExportTotalsButtonClick();

private:
    void run(const ExportTarget& target, const std::function<void(const QString& path)>& write);
    QString showSaveDialog(const ExportTarget& target, const QString& proposedPath);
    void report(const QString& text);

    TForm1& m_form;
    Database& m_db;
    ProgramFolder m_folder;
};

} // namespace dm::gui
