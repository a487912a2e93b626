/*
 * Builds what an export asks and writes: each target pairs a dialog title and filter with a
 * proposed name made of the page name and the date in yyyy-MM-dd form. filterSuffix and
 * exportPathWithSuffix turn the dialog's answer into a path with a known extension. The dialog's
 * start folder is read from terminal.ini under Global/ExportFolder and written back after an
 * export. saveDocument writes through QSaveFile, so the path only gets the new bytes once the
 * write has committed.
 */
#include "export/documentexport.h"

#include "app/errors.h"
#include "app/inifile.h"
#include "app/langtext.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace dm {

namespace {

const QString kGlobal = QStringLiteral("Global");
const QString kExportFolder = QStringLiteral("ExportFolder");

// A page name from the language file as part of a file name: no folder separators, no
// characters that some file systems refuse.
QString fileNamePart(QString text) {
    // Each refused character and each control character below 0x20 becomes an underscore rather
    // than being dropped, so "Goods/Prices" becomes "Goods_Prices".
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : text)
        if (refused.contains(c) || c.unicode() < 0x20)
            c = u'_';
    return text.trimmed();
}

ExportTarget target(const QString& title, const QString& description, const QString& page,
                    const QString& suffix, const QDate& today) {
    // With description "Spreadsheets", page "Totals" and suffix "xlsx", the filter is
    // "Spreadsheets (*.xlsx)" and the file name is "Totals ", the date, then ".xlsx".
    return {title, description + QStringLiteral(" (*.") + suffix + u')', suffix,
            fileNamePart(page) + u' ' + today.toString(QStringLiteral("yyyy-MM-dd")) + u'.' +
                suffix};
}

} // namespace

void saveDocument(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    // The checks run in order: a failed open skips the write, and a short write skips commit, so
    // QSaveFile drops its temporary file and any earlier file at path stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path) +
                        QStringLiteral(" (") + f.errorString() + u')');
}

ExportTarget goodsExportTarget(const QDate& today) {
    ExportTarget goods =
        target(LangText(u"Misc", u"ExportGoodsDialog", u"Export goods to..."),
               LangText(u"Misc", u"DocumentFilter", u"Word processor documents"),
               LangText(u"Main", u"Products", u"Products"), QStringLiteral("docx"), today);
    // The DOCX filter stays first, as the proposed one, and the target's suffix stays "docx"; CSV
    // and XLSX follow, separated by ";;".
    goods.filter += QStringLiteral(";;") + LangText(u"Misc", u"CsvFilter", u"CSV files") +
                    QStringLiteral(" (*.csv);;") +
                    LangText(u"Misc", u"WorkbookFilter", u"Spreadsheets") +
                    QStringLiteral(" (*.xlsx)");
    return goods;
}

ExportTarget totalsExportTarget(const QDate& today) {
    return target(LangText(u"Misc", u"ExportTotalsDialog", u"Export totals to..."),
                  LangText(u"Misc", u"WorkbookFilter", u"Spreadsheets"),
                  LangText(u"Main", u"Totals", u"Totals"), QStringLiteral("xlsx"), today);
}

QStringList ExportTarget::filters() const {
    // SkipEmptyParts keeps a stray ";;" from yielding an empty filter.
    return filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
}

QString filterSuffix(const QString& filter) {
    // The last "(*." and the last ')' are used, so "Spreadsheets (Excel) (*.xlsx)" still gives
    // "xlsx".
    const qsizetype from = filter.lastIndexOf(QStringLiteral("(*."));
    const qsizetype to = filter.lastIndexOf(u')');
    // A filter without ')' after "(*." gives empty text, and "(*.)" gives an empty extension as
    // well.
    if (from < 0 || to < from + 3)
        return QString();
    return filter.mid(from + 3, to - from - 3);
}

QString exportPathWithSuffix(const QString& chosen, const QString& chosenFilter,
                             const ExportTarget& target) {
    // suffix() is the text after the last dot: "list.XLSX" is kept as chosen, while "list.v2"
    // becomes "list.v2.xlsx" under the XLSX filter.
    const QString suffix = QFileInfo(chosen).suffix();
    for (const QString& f : target.filters())
        if (suffix.compare(filterSuffix(f), Qt::CaseInsensitive) == 0)
            return chosen;
    const QString added = filterSuffix(chosenFilter);
    // A chosen filter that names no extension leaves the path as typed.
    return added.isEmpty() ? chosen : chosen + u'.' + added;
}

QString exportDialogFolder(const QString& terminalIni) {
    const QString last = readIniValue(terminalIni, kGlobal, kExportFolder);
    // The folder is checked with isDir, so a remembered folder that has since been removed falls
    // through to the documents folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // writableLocation may return empty text, hence the check before the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

bool rememberExportFolder(const QString& terminalIni, const QString& exportedFile, QString* error) {
    // Stores the folder of the written file as an absolute path; the result and error text come
    // from writeIniValue.
    return writeIniValue(terminalIni, kGlobal, kExportFolder,
                         QFileInfo(exportedFile).absolutePath(), error);
}

QString documentNotOpenedText(const QString& path) {
    return LangText(u"Text", u"DocumentNotOpened",
                    u"The file is saved, but no program was found to open it") +
           QStringLiteral(": ") + QDir::toNativeSeparators(path);
}

} // namespace dm
