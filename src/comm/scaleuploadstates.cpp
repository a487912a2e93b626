/*
 * Builds the upload marks of the scales list. It takes each distinct non-empty address of the
 * known scales in list order and reads that scale's newest upload from the transfer journal. It
 * then decides pending for all addresses in one PendingAmong call inside a temporary folder. A
 * folder that cannot be made, or a UserError from PendingAmong, leaves every pending unset and
 * puts the reason in pendingError.
 */
#include "comm/scaleuploadstates.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "comm/fleetplan.h"
#include "comm/scaleslist.h"

#include <QDir>
#include <QTemporaryDir>

namespace dm {

namespace {

// Which of the addresses are pending, into marks; pendingError when it cannot be told.
void tellPending(Database& db, const QString& scratchParent, const QStringList& addresses,
                 ScaleUploadMarks& marks) {
    // With no addresses no folder is made, and pendingError stays empty.
    if (addresses.isEmpty())
        return;
    const QString parent = scratchParent.isEmpty() ? QDir::tempPath() : scratchParent;
    QDir().mkpath(parent);
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder with its contents
    // when it goes out of scope.
    const QTemporaryDir scratch(QDir(parent).filePath(QStringLiteral("pending-XXXXXX")));
    if (!scratch.isValid()) {
        marks.pendingError = LangText(u"Text", u"CannotCreateFolder", u"Cannot create the folder") +
                             QStringLiteral(": ") + QDir::toNativeSeparators(parent);
        return;
    }
    try {
        const QStringList pending = PendingAmong(db, scratch.path(), addresses);
        for (auto it = marks.byAddress.begin(); it != marks.byAddress.end(); ++it)
            it->pending = pending.contains(it.key());
    } catch (const UserError& e) {
        marks.pendingError = e.text();
    }
}

} // namespace

ScaleUploadMarks ReadScaleUploadMarks(Database& db, const QString& scratchParent) {
    QStringList addresses;
    // Rows that share an address give one mark.
    for (const KnownScale& scale : KnownScales(db))
        if (!scale.address.isEmpty() && !addresses.contains(scale.address))
            addresses.append(scale.address);

    ScaleUploadMarks marks;
    const TransferJournal journal(db);
    for (const QString& address : addresses) {
        ScaleUploadMark mark;
        const ScaleUploadState state = journal.uploadState(address);
        if (state.lastUpload) {
            mark.lastStarted = state.lastUpload->started;
            mark.lastResult = state.lastUpload->result;
            mark.lastError = state.lastUpload->error;
        }
        marks.byAddress.insert(address, mark);
    }
    tellPending(db, scratchParent, addresses, marks);
    return marks;
}

QString LastUploadText(const ScaleUploadMark& mark, QStringView separator) {
    // A scale without a result gives an empty text, even if a start time was set.
    if (!mark.lastResult)
        return QString();
    return mark.lastStarted.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + separator.toString() +
           resultText(*mark.lastResult);
}

} // namespace dm
