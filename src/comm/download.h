#pragma once

#include "comm/fleetrun.h"
#include "comm/transferrun.h"

#include <QString>
#include <QStringList>

namespace dm {

// Asks the scale for a file block by block with ReadBlock and writes what comes into its
// file in the export folder. Each reply must answer its own request (kind and block
// number): replies to earlier requests are thrown away. It ends at the block that the
// scale's latest total names (or passes), at FileAbsent ("F"; for the goods and totals
// files with their message and a 2000 ms pause; the file is left empty), at a total of 0
// (an empty file) and at a first reply of 1 to 5 bytes (an empty file). Returns the
// number of data bytes written. A request that gets no answer in time, a short reply
// after some blocks but before the last, a frame that cannot be written and a link that
// has gone throw ScaleTurnError (the caller closes the link, so nothing that comes late
// is read); a reply of 6 bytes or more that is too short for its header or data throws
// LinkError. Whatever is thrown, the file keeps what it held before.
qint64 ReceiveFile(TransferSetup& setup, ScaleLink& link, FileKind kind);

// Where ReceiveFileInto writes, and what it reports to.
struct ReceiveContext {
    QString folder;
    TransferSink& sink;
    TransferPauses& pauses;
    int serialReceiveGiveUpMs = 4000;
    const std::atomic<bool>* cancel = nullptr; // set: the next request does not go
};
// A received file: where, its data bytes, and the blocks received of how many.
struct ReceivedFile {
    QString path;
    qint64 bytes = 0;
    int blocks = 0;
    int totalBlocks = 0;
};
// ReceiveFile into the context's folder; TurnCancelled when cancelled between blocks.
ReceivedFile ReceiveFileInto(const ReceiveContext& context, ScaleLink& link, FileKind kind);

// Fetches the goods, ticket, operators and keypad files from one scale and imports each
// that brought bytes: the goods replace every goods row in one transaction, so a goods
// file that cannot be read leaves the goods as they were. A ScaleTurnError ends the
// turn with "Downloading error" and its reason (the files imported before it stay);
// any other error is thrown.
void DownloadFromScale(TransferSetup& setup, const QString& address, TransferOutcome& outcome);
// One scale's turn of a totals run, in its worker thread: fetches its totals file into a
// folder of the run, has the taker import it under the scale's address (one transaction)
// and shows the completion with the taker's lines under it. A ScaleTurnError or an import
// that fails ends the turn with "Downloading error" and the reason.
void RunTotalsTurn(TurnContext& turn);

// The download once the scale is chosen: an error ends it with "Downloading error" and is
// given in the outcome. The caller hides the panel and reloads the pages afterwards.
TransferOutcome RunDownload(TransferSetup& setup, const QString& address);
// The totals run: the scales served setup.jobs at once, each file imported as it comes.
TransferOutcome RunTotals(TransferSetup& setup, const QStringList& addresses);

} // namespace dm
