#include "comm/upload.h"

#include "comm/fleettaker.h"
#include "comm/scaleslist.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace dm {

namespace {

constexpr int SerialAttempts = 4;
constexpr qsizetype UsableReply = 6; // a reply must reach its command byte

QByteArray readWholeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(LangText(u"Text", u"CannotOpenFile", u"Cannot open the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));
    if (f.size() > qint64(0xFFFF) * frame::MaxBlockData)
        throw FileError(LangText(u"Text", u"TooManyBlocks", u"More than 65535 blocks") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw FileError(LangText(u"Text", u"CannotReadFile", u"Cannot read the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));
    return data;
}

[[noreturn]] void connectionLost(const QString& path) {
    throw ScaleTurnError(transfertext::connectionLost(QFileInfo(path).fileName()));
}

// A serial line may lose a frame; the scale then says nothing, and the same frame is
// worth sending again (a late answer to an earlier sending of it is its answer all the
// same). Over TCP nothing is lost, so one wait is all there is. A frame that cannot be
// written, or a short reply from a link that has gone, ends the turn; so does a block that
// got no answer at all, since what it still brings could be taken for the answer to the
// next block.
QByteArray readBlockReply(ScaleLink& link, const QString& path, quint16 block) {
    QByteArray reply = link.readAnswer();
    if (link.address().isSerial()) {
        for (int attempt = 1; attempt < SerialAttempts && reply.size() < UsableReply; ++attempt) {
            if (!link.resendFrame())
                connectionLost(path);
            reply = link.readAnswer();
        }
    }
    if (reply.size() < UsableReply && !link.isOpen())
        connectionLost(path);
    if (reply.isEmpty())
        throw ScaleTurnError(transfertext::noAnswer(QFileInfo(path).fileName(), block));
    return reply;
}

} // namespace

void RunUploadTurn(TurnContext& turn) {
    const FleetTarget& scale = turn.target();
    TransferSink& sink = turn.sink();
    TransferPauses& pauses = turn.pauses();
    std::unique_ptr<ScaleLink> link =
        turn.begin(transfertext::uploadingData(scale.name, scale.address));
    if (!link)
        return;

    // The goods result decides the completion message; the other files go out anyway.
    // A scale that took only part of the goods gets a line that says how much instead.
    // A lost connection or an unanswered block ends this scale's turn with its error line.
    UploadResult goods = UploadResult::Completed;
    BlocksTaken goodsBlocks;
    const auto partialGoods = [&] {
        return goodsBlocks.taken < goodsBlocks.total
                   ? QStringList{transfertext::goodsPartial(scale.name, scale.address,
                                                            goodsBlocks.taken, goodsBlocks.total)}
                   : QStringList();
    };
    const auto sendFile = [&](const PlannedFile& file) {
        turn.setFile(file.name);
        BlocksTaken taken;
        JournalFile done{file.name, file.bytes, 0, file.blocks, file.digest};
        try {
            const UploadResult result =
                SendFileBlocks(*link, file.path, file.kind, sink, &taken, turn.cancelFlag());
            done.blocks = taken.taken;
            turn.fileDone(done);
            if (file.kind == FileKind::Goods) {
                goods = result;
                goodsBlocks = taken;
            }
        } catch (...) {
            done.blocks = taken.taken;
            turn.fileDone(done);
            if (file.kind == FileKind::Goods)
                goodsBlocks = taken;
            throw;
        }
    };
    try {
        for (const PlannedFile& file : scale.files)
            sendFile(file);
    } catch (const ScaleTurnError& e) {
        link->close();
        link.reset();
        pauses.pause(1000);
        sink.showMessage(QStringList{transfertext::uploadingError(), e.text()} + partialGoods(),
                         panelcolour::Pink);
        pauses.pause(2000);
        turn.ended(e.result(), e.text(), true, false, e.text());
        return;
    } catch (const TurnCancelled&) {
        link->close();
        link.reset();
        sink.showMessage(
            QStringList{transfertext::uploadingError(), transfertext::turnCancelled()} +
                partialGoods(),
            panelcolour::Pink);
        turn.ended(TurnResult::Cancelled, transfertext::turnCancelled(), true, false, QString());
        return;
    }

    link->close();
    link.reset();
    pauses.pause(1000);
    if (goods == UploadResult::Completed) {
        sink.showMessage(transfertext::uploadingCompleted(scale.name, scale.address),
                         panelcolour::MoneyGreen);
        pauses.pause(2000);
        turn.ended(TurnResult::Completed, QString(), true, true, QString());
    } else {
        const QStringList line = partialGoods();
        sink.showMessage(line, panelcolour::Pink);
        pauses.pause(2000);
        turn.ended(goods == UploadResult::Stopped ? TurnResult::Stopped : TurnResult::NoReply,
                   line.join(u' '), true, false, QString());
    }
}

UploadResult SendFileBlocks(ScaleLink& link, const QString& path, FileKind kind, TransferSink& sink,
                            BlocksTaken* taken, const std::atomic<bool>* cancel) {
    const QByteArray data = readWholeFile(path);
    const qsizetype blocks = (data.size() + frame::MaxBlockData - 1) / frame::MaxBlockData;
    const auto total = static_cast<quint16>(blocks);
    if (taken)
        *taken = {0, total};

    sink.showProgress();
    sink.setProgressTotal(total);
    int done = 0;
    for (qsizetype i = 1; i <= blocks; ++i) {
        const qsizetype offset = (i - 1) * frame::MaxBlockData;
        const QByteArrayView part =
            QByteArrayView(data).sliced(offset, qMin(frame::MaxBlockData, data.size() - offset));
        QByteArray reply;
        try {
            throwIfCancelled(cancel);
            if (!link.sendFrame(ScaleCommand::WriteBlock,
                                blockPayload(quint8(kind), total, static_cast<quint16>(i), part)))
                connectionLost(path);
            sink.processEvents();
            reply = readBlockReply(link, path, static_cast<quint16>(i));
        } catch (...) {
            sink.hideProgress();
            throw;
        }
        if (kind == FileKind::Goods) {
            const std::optional<quint8> code = replyCode(reply);
            if (!code) { // fewer than 6 bytes
                sink.hideProgress();
                return UploadResult::NoReply;
            }
            if (*code == quint8(ReplyCode::Stop)) {
                sink.hideProgress();
                return UploadResult::Stopped;
            }
        }
        if (taken)
            taken->taken = int(i);
        sink.setProgressDone(++done);
    }
    sink.hideProgress();
    return UploadResult::Completed;
}

TransferOutcome RunUpload(TransferSetup& setup, const QStringList& addresses) {
    // The files of every scale, from one reading of the database, in a folder of the run.
    QDir().mkpath(setup.exportFolder);
    const QTemporaryDir runFolder(QDir(setup.exportFolder).filePath(QStringLiteral("run-XXXXXX")));
    if (!runFolder.isValid())
        throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(setup.exportFolder));
    UploadPlanner planner(setup.db, runFolder.path());
    const auto make = [&](const QString& message, void (UploadPlanner::*step)()) {
        setup.sink.showMessage(message, panelcolour::SkyBlue);
        (planner.*step)();
        setup.pauses.pause(1000);
    };
    make(LangText(u"Text", u"MakingFile1", u"Goods file making..."), &UploadPlanner::makeGoods);
    make(LangText(u"Text", u"MakingFile2", u"Ticket file making..."), &UploadPlanner::makeTicket);
    make(LangText(u"Text", u"MakingFile4", u"Salesmen file making..."),
         &UploadPlanner::makeOperators);

    TransferOutcome outcome;
    try {
        QList<FleetTarget> targets = planner.targets(addresses);
        if (setup.changedOnly) {
            const TransferJournal journal(setup.db);
            for (FleetTarget& t : targets)
                LeaveOutTakenFiles(t, journal.uploadState(t.address));
        }
        outcome = DriveRun(setup, std::move(targets), TurnOperation::Upload, RunUploadTurn);
    } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.error = detail::errorText(e);
        // The reason goes under the fixed line, so the user learns what stopped the run.
        setup.sink.showMessage({transfertext::uploadingError(), outcome.error}, panelcolour::Pink);
        setup.sink.processEvents();
        setup.pauses.pause(1000);
    }
    return outcome;
}

} // namespace dm
