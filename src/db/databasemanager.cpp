/*
 * Helpers for the database manager's file handling: naming new and copied databases, choosing
 * where dialogs start, and keeping the history list and Global/Base in terminal.ini in step with
 * what was created or copied. Each function that writes reports failure through its bool result
 * and the optional error text, and leaves any reaction to the caller.
 */
#include "db/databasemanager.h"

#include "platform/filecopy.h"

#include "app/inifile.h"
#include "app/startup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dm {

QString withDatabaseExtension(const QString& name) {
    return name.endsWith(QStringLiteral(".sqlite"), Qt::CaseSensitive)
               ? name
               : name + QStringLiteral(".sqlite");
}

bool replacesUnaskedFile(const QString& chosen) {
    const QString target = withDatabaseExtension(chosen);
    // When the chosen name already ends in .sqlite, target equals chosen. The dialog has then
    // already asked about that file, so the result is false.
    return target != chosen && QFileInfo::exists(target);
}

bool isSameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so two missing paths never count
    // as the same file.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString databaseDialogFolder(const ProgramFolder& folder, const QString& current) {
    const QFileInfo fi(current);
    if (!current.isEmpty() && fi.isFile())
        return fi.absolutePath();
    return folder.path(QStringLiteral("Data"));
}

QString newDatabaseName(const QDateTime& now) {
    return QStringLiteral("Base ") + now.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
}

QString databaseToCopy(const QStringList& selected, const QString& current) {
    return selected.isEmpty() ? current : selected.first();
}

QString copyDatabaseName(const QString& source) {
    return QStringLiteral("Copy ") + QFileInfo(source).fileName();
}

bool rememberCurrentDatabase(QStringList& history, const QString& current,
                             const QString& historyLog, QString* error) {
    // An empty current means no database is in use. Nothing is added, but the history is still
    // saved.
    if (!current.isEmpty() && !history.contains(current))
        history.append(current);
    return writeHistory(historyLog, history, error);
}

bool createDatabaseFromTemplate(const ProgramFolder& folder, const QString& target,
                                QString* error) {
    if (!platform::copyFileReplacing(folder.templateDatabase(), target, error))
        return false;
    // Owner write is added so that a copy of a read-only template can still be written to.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    // Global/Base is written only after the copy succeeded. A failed ini write leaves the copied
    // file in place and returns false.
    return writeIniValue(folder.terminalIni(), QStringLiteral("Global"), QStringLiteral("Base"),
                         target, error);
}

bool copyDatabaseFile(const QString& source, const QString& target, QStringList& history,
                      const QString& historyLog, QString* error) {
    if (!platform::copyFileReplacing(source, target, error))
        return false;
    history.append(target);
    return writeHistory(historyLog, history, error);
}

} // namespace dm
