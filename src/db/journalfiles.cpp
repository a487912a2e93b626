/*
 * Converts lists of JournalFile to and from a compact JSON array of objects keyed by the constants
 * below, and to a short readable line of names with block counts. Writing and reading share these
 * keys, so renaming one makes values stored earlier read back with that field at its default.
 */
#include "db/journalfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace dm {

namespace {

const QString kName = QStringLiteral("name");
const QString kBytes = QStringLiteral("bytes");
const QString kBlocks = QStringLiteral("blocks");
const QString kTotalBlocks = QStringLiteral("total_blocks");
const QString kDigest = QStringLiteral("digest");

} // namespace

QJsonArray journalFilesJsonArray(const QList<JournalFile>& files) {
    QJsonArray list;
    for (const JournalFile& f : files)
        list.append(QJsonObject{{kName, f.name},
                                {kBytes, f.bytes},
                                {kBlocks, f.blocks},
                                {kTotalBlocks, f.totalBlocks},
                                {kDigest, f.digest}});
    return list;
}

QByteArray journalFilesToJson(const QList<JournalFile>& files) {
    return QJsonDocument(journalFilesJsonArray(files)).toJson(QJsonDocument::Compact);
}

QList<JournalFile> journalFilesFromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A parse error or any top-level value other than an array gives an empty list, never a
    // partial one.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<JournalFile> files;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        JournalFile f;
        f.name = o.value(kName).toString();
        // Missing or wrongly typed members read as 0 or an empty string through QJsonValue's
        // defaults.
        f.bytes = o.value(kBytes).toInteger();
        f.blocks = o.value(kBlocks).toInt();
        f.totalBlocks = o.value(kTotalBlocks).toInt();
        f.digest = o.value(kDigest).toString();
        files.append(f);
    }
    return files;
}

QString journalFilesText(const QList<JournalFile>& files) {
    QStringList parts;
    for (const JournalFile& f : files)
        parts << QStringLiteral("%1 %2/%3").arg(f.name).arg(f.blocks).arg(f.totalBlocks);
    return parts.join(QStringLiteral(", "));
}

} // namespace dm
