#pragma once

#include "db/transferjournal.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

// The files of a journal turn as the Files column keeps them, as dmctl prints them and
// as the journal view shows them.
namespace dm {

// [{"name", "bytes", "blocks", "total_blocks", "digest"}, ...] in the order of the list.
QJsonArray journalFilesJsonArray(const QList<JournalFile>& files);
QByteArray journalFilesToJson(const QList<JournalFile>& files);
// The files of a stored value; none for a value that is not such a list (empty, cut
// short, edited by hand). Entries that are not objects are left out.
QList<JournalFile> journalFilesFromJson(const QByteArray& json);

// "products.dat 2/2, RVT.dat 1/1": each file with its blocks done of its blocks.
QString journalFilesText(const QList<JournalFile>& files);

} // namespace dm
