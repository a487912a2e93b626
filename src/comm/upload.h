#pragma once

#include "comm/fleetrun.h"
#include "comm/transferrun.h"

#include <QString>
#include <QStringList>

namespace dm {

// How sending the goods file ended. The other files have no result.
enum class UploadResult {
    Completed = 0, // every block went out (also for an empty file)
    Stopped = 1,   // the scale answered a block with Stop ("C")
    NoReply = 2,   // fewer than 6 bytes came back (serial: after four tries)
};

// How many blocks of a file the scale took, of how many. A goods block is taken when its
// answer is neither Stop nor short; the other files' answers are not looked at.
struct BlocksTaken {
    int taken = 0;
    int total = 0;
};

// Sends one file in WriteBlock frames of up to 1024 data bytes, with the sink's progress
// bar. Each block waits for its own answer: replies to earlier blocks are thrown away.
// Over a serial port a short reply makes the same frame go out again, up to four times in
// all. Only the goods file's replies are looked at; for the others the result is always
// Completed. Throws FileError when the file cannot be read or needs more than 65 535
// blocks, and ScaleTurnError when a block gets no answer at all (serial: to any of its
// four sendings), a frame cannot be written or the link has gone (a short reply from a
// closed connection is no answer, it is the end of the turn); the caller then closes the
// link, so that nothing that comes late is read. taken, when given, follows the blocks
// the scale takes, also when an error is thrown. When cancel is given and set, the next
// block does not go: TurnCancelled is thrown.
UploadResult SendFileBlocks(ScaleLink& link, const QString& path, FileKind kind, TransferSink& sink,
                            BlocksTaken* taken = nullptr,
                            const std::atomic<bool>* cancel = nullptr);

// One scale's turn of an upload, in its worker thread: the target's files in order (goods,
// ticket lines, operators, its keypad), with every notice and pause. A scale that took
// only part of the goods (Stop, or a short reply) gets a line naming it and how many goods
// blocks it took of how many, in place of its completion; the other files go all the
// same. A scale that cannot be reached gets its notice; one whose connection is lost or
// whose block goes unanswered gets "Uploading error" and the reason (and the goods line,
// when the goods came in part) instead of its completion.
void RunUploadTurn(TurnContext& turn);

// The upload once the targets are chosen: makes the goods, ticket and operators files
// from one reading of the database into a folder of the run (each with its notice and
// pause), one keypad file per keypad the scales receive, then serves the scales
// (setup.jobs at once); with setup.changedOnly each scale's turn leaves out what it
// last took whole. An error before the scales are served ends the run with "Uploading
// error" and is given in the outcome. The caller hides the panel afterwards.
TransferOutcome RunUpload(TransferSetup& setup, const QStringList& addresses);

} // namespace dm
