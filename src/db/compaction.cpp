#include "db/compaction.h"

#include "db/dbtexts.h"
#include "db/sqlitefile.h"
#include "platform/filesync.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace dm {

bool replaceFile(const QString& from, const QString& to, QString* error) {
    // The new file's data reaches the disk before its name does, so a power cut leaves
    // either the old file or the whole new one (SQLite does not sync what VACUUM INTO
    // writes).
    if (!platform::syncFileToDisk(from, error))
        return false;
    // QFile::rename refuses an existing target; std::filesystem::rename replaces it
    // atomically, so the target is either the old or the new file at every moment.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    if (ec) {
        if (error)
            *error = QString::fromLocal8Bit(ec.message());
        return false;
    }
    platform::syncFolderToDisk(QFileInfo(to).absolutePath());
    return true;
}

bool CompactDatabase(const QString& path, QString* error) {
    const QFileInfo fi(path);
    QString reason;
    if (!fi.isFile())
        reason = dbtext::fileNotFound(path);
    // Rewriting the file in place, rather than renaming a compacted copy over it, is what
    // keeps a link pointing at it, its other names, its owner and group; SQLite's journal
    // keeps the rewrite whole.
    else if (sqlite::vacuumInPlace(fi.absoluteFilePath(), &reason))
        return true;
    if (error)
        *error = dbtext::compactFailed(path, reason);
    return false;
}

} // namespace dm
