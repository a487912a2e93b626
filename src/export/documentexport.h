#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace dm {

// Writes bytes to path all or nothing: the old file, if any, stays until the new one is
// complete. Throws FileError with the path.
void saveDocument(const QString& path, const QByteArray& bytes);

// What an export asks the user: the save dialog's title and filters, the extension a
// typed name gets, and the file name the dialog proposes.
struct ExportTarget {
    QString title;
    // "<description> (*.<suffix>)"; an export of several formats has one for each,
    // joined by ";;", the one proposed first.
    QString filter;
    QString suffix;   // the proposed one, without the dot
    QString fileName; // the page's name and the date, e.g. "Totals 2016-01-27.xlsx"

    QStringList filters() const;
};
// Goods: a DOCX document, or a CSV or XLSX price list that the import reads back.
ExportTarget goodsExportTarget(const QDate& today);
ExportTarget totalsExportTarget(const QDate& today);
// The extension a filter names ("docx" of "Word processor documents (*.docx)").
QString filterSuffix(const QString& filter);
// The file chosen in the save dialog: as it is when its extension (case aside) is one of
// the target's, otherwise with the chosen filter's extension added.
QString exportPathWithSuffix(const QString& chosen, const QString& chosenFilter,
                             const ExportTarget& target);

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
