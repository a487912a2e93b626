#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace dm {

// Writes bytes to path all or nothing: the old file, if any, stays until the new one is
// complete. Throws FileError with the path.
void saveDocument(const QString& path, const QByteArray& bytes);

// What an export asks the user: the save dialog's title and filter, the extension a
// typed name gets, and the file name the dialog proposes.
struct ExportTarget {
    QString title;
    QString filter;   // "<description> (*.<suffix>)"
    QString suffix;   // without the dot
    QString fileName; // the page's name and the date, e.g. "Totals 2016-01-27.xlsx"
};
ExportTarget goodsExportTarget(const QDate& today);
ExportTarget totalsExportTarget(const QDate& today);

// Where the save dialog of an export starts: the folder the last export went to
// (Global/ExportFolder of terminal.ini) while it exists, else the user's documents
// folder, else the home folder.
QString exportDialogFolder(const QString& terminalIni);
// Remembers the folder of a written export for the next one.
bool rememberExportFolder(const QString& terminalIni, const QString& exportedFile,
                          QString* error = nullptr);

// "The file is saved, but no program was found to open it: <path>".
QString documentNotOpenedText(const QString& path);

} // namespace dm
