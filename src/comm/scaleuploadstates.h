#pragma once

#include "db/transferjournal.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace dm {

class Database;

// What the scales list shows of one scale's uploads: its newest upload turn (when it
// started, how it ended and why, when it did not complete) and whether it is pending.
struct ScaleUploadMark {
    QDateTime lastStarted;                // invalid: never uploaded
    std::optional<TurnResult> lastResult; // none: never uploaded
    QString lastError;
    std::optional<bool> pending; // none: it could not be told (see pendingError)
};

// The marks of every scale of the list, by address, and why pending could not be told
// when the files of an upload could not be made (empty when it could).
struct ScaleUploadMarks {
    QHash<QString, ScaleUploadMark> byAddress;
    QString pendingError;
};

// Reads the marks of the scales list's addresses: the newest upload turn of each from
// the transfer journal, and which are pending, with the files an upload would send made
// once for all of them into a folder of their own inside scratchParent (the system's
// temporary folder when empty), removed after. Files that cannot be made leave pending
// untold (pendingError says why) and the last uploads still read. Throws DataError when
// the journal cannot be read.
ScaleUploadMarks ReadScaleUploadMarks(Database& db, const QString& scratchParent = QString());

// "2026-12-13 10:02  Completed": when the last upload started and how it ended, in the
// chosen language, with the separator given between the two; empty for a scale never
// uploaded.
QString LastUploadText(const ScaleUploadMark& mark, QStringView separator = u"  ");

} // namespace dm
