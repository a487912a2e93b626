#include "db/backups.h"

#include "app/errors.h"
#include "db/dbtexts.h"
#include "db/sqlitefile.h"
#include "platform/filesync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dm {

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd hh-mm-ss");

// A copy's name: the database's name, the time, the number within that second.
struct BackupName {
    QString file;
    QString stamp;
    int number = 1;
};

QString stemOf(const QString& databasePath) {
    return QFileInfo(databasePath).completeBaseName();
}

QString nameFor(const QString& stem, const QString& stamp, int number) {
    return stem + u' ' + stamp + (number > 1 ? QStringLiteral(" (%1)").arg(number) : QString()) +
           QStringLiteral(".sqlite");
}

// The copies of the database of that stem in folder, oldest first.
QList<BackupName> backupsIn(const QString& folder, const QString& stem) {
    const QRegularExpression pattern(
        QStringLiteral("^") + QRegularExpression::escape(stem) +
        QStringLiteral(R"( (\d{4}-\d\d-\d\d \d\d-\d\d-\d\d)(?: \((\d+)\))?\.sqlite$)"));
    QList<BackupName> found;
    for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = pattern.match(file);
        if (m.hasMatch())
            found.append({file, m.captured(1), m.hasCaptured(2) ? m.captured(2).toInt() : 1});
    }
    std::sort(found.begin(), found.end(), [](const BackupName& a, const BackupName& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
    return found;
}

// Removes the oldest copies beyond the number kept. A copy that cannot be removed stays:
// one copy too many loses nothing.
void removeOldBackups(const QString& folder, const QString& stem) {
    const QList<BackupName> all = backupsIn(folder, stem);
    for (qsizetype i = 0; i + kBackupsKept < all.size(); ++i)
        QFile::remove(QDir(folder).filePath(all[i].file));
}

} // namespace

QString BackupFolder(const QString& databasePath) {
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Backups"));
}

QStringList ListBackups(const QString& databasePath) {
    const QString folder = BackupFolder(databasePath);
    QStringList paths;
    for (const BackupName& b : backupsIn(folder, stemOf(databasePath)))
        paths.append(QDir(folder).filePath(b.file));
    return paths;
}

QString BackupDatabase(const QString& databasePath, const QDateTime& now) {
    const QString folder = BackupFolder(databasePath);
    const auto fail = [&](const QString& reason) {
        return DataError(dbtext::backupFailed(folder, reason));
    };
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
    if (ec)
        throw fail(QString::fromLocal8Bit(ec.message()));

    // The copy is made under a hidden name and named as a copy only once it is whole.
    const QString stem = stemOf(databasePath);
    QTemporaryFile tmp(folder + QStringLiteral("/.") + stem + QStringLiteral(".backup-XXXXXX"));
    if (!tmp.open())
        throw fail(tmp.errorString());
    tmp.close(); // VACUUM INTO accepts an empty target file
    QString reason;
    if (!sqlite::vacuumInto(databasePath, tmp.fileName(), &reason))
        throw fail(reason);
    // The copy holds what the database holds: it is for the same eyes only.
    QFile::setPermissions(tmp.fileName(), QFileInfo(databasePath).permissions());
    if (!platform::syncFileToDisk(tmp.fileName(), &reason))
        throw fail(reason);

    const QString stamp = now.toString(kStampFormat);
    for (int number = 1; number <= 1000; ++number) {
        const QString target = QDir(folder).filePath(nameFor(stem, stamp, number));
        // rename refuses a name that is taken, also one taken a moment ago by another
        // process.
        QFile copy(tmp.fileName());
        if (copy.rename(target)) {
            tmp.setAutoRemove(false);
            platform::syncFolderToDisk(folder);
            removeOldBackups(folder, stem);
            return target;
        }
        if (!QFileInfo::exists(target))
            throw fail(copy.errorString());
    }
    throw fail(QStringLiteral("no free name"));
}

} // namespace dm
