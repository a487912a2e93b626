#include "comm/download.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "comm/fleettaker.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

namespace dm {

namespace {

// The answer to the request just sent. TCP: one wait. Serial: wait again while nothing
// comes, until the give-up time since the request has passed. Replies to earlier
// requests are thrown away on the way.
QByteArray readReply(const ReceiveContext& context, ScaleLink& link, const QElapsedTimer& since) {
    QByteArray reply = link.readAnswer();
    if (link.address().isSerial())
        while (reply.isEmpty() && since.elapsed() <= context.serialReceiveGiveUpMs)
            reply = link.readAnswer();
    return reply;
}

[[noreturn]] void refuseReply(const QString& fileName) {
    throw LinkError(LangText(u"Text", u"ReplyTooShort", u"The reply is shorter than its data") +
                    QStringLiteral(": ") + fileName);
}

// The totals and goods messages come with their pause; the other kinds are silent.
void reportAbsent(const ReceiveContext& context, FileKind kind) {
    if (kind != FileKind::Goods && kind != FileKind::Totals)
        return;
    context.sink.showMessage(kind == FileKind::Goods ? transfertext::goodsAbsent()
                                                     : transfertext::totalsAbsent(),
                             panelcolour::Pink);
    context.pauses.pause(2000);
}

// What the journal keeps of a download's turn besides its outcome.
struct DownloadRecord {
    QList<JournalFile> files;
    std::optional<TurnResult> endedBy; // the turn's error, when one ended it
};

class ScaleTurn {
public:
    ScaleTurn(TransferSetup& setup, ScaleOutcome& scale, DownloadRecord* record = nullptr)
        : m_setup(setup), m_scale(scale), m_record(record) {}

    // Connects and announces the download; false when the scale cannot be reached.
    bool begin() {
        m_link = detail::connectToScale(m_setup, m_scale);
        if (!m_link)
            return false;
        detail::notice(m_setup, transfertext::downloadingData(m_scale.name, m_scale.address),
                       panelcolour::SkyBlue);
        m_setup.pauses.pause(1000);
        return true;
    }
    qint64 receive(FileKind kind) {
        const ReceiveContext context{m_setup.exportFolder, m_setup.sink, m_setup.pauses,
                                     m_setup.serialReceiveGiveUpMs, nullptr};
        const ReceivedFile got = ReceiveFileInto(context, *m_link, kind);
        if (m_record) {
            QByteArray bytes;
            if (got.bytes > 0) {
                QFile f(got.path);
                if (f.open(QIODevice::ReadOnly))
                    bytes = f.readAll();
            }
            m_record->files.append({CanonicalScaleFileName(ScaleFileKindOf(kind)), got.bytes,
                                    got.blocks, got.totalBlocks, FileDigest(bytes)});
        }
        return got.bytes;
    }
    // A line shown under the completion message.
    void addLine(const QString& line) { m_more.append(line); }
    // Receives and imports the scale's files; true when the deciding file came. A lost
    // connection or a file that came in part ends the turn with "Downloading error".
    void run(const std::function<bool()>& files) {
        bool completed = false;
        try {
            completed = files();
        } catch (const ScaleTurnError& e) {
            m_link->close();
            m_link.reset();
            if (m_record)
                m_record->endedBy = e.result();
            detail::turnFailed(m_setup, m_scale, transfertext::downloadingError(), e);
            m_setup.pauses.pause(1000);
            return;
        }
        end(completed);
    }

private:
    // Closes the link; the completion message when the deciding file came.
    void end(bool completed) {
        m_link->close();
        m_link.reset();
        if (!completed)
            return;
        m_setup.sink.showMessage(
            QStringList{transfertext::downloadingCompleted(m_scale.name, m_scale.address)} + m_more,
            panelcolour::MoneyGreen);
        m_setup.sink.processEvents();
        m_scale.completed = true;
        m_setup.pauses.pause(1000);
    }

    TransferSetup& m_setup;
    ScaleOutcome& m_scale;
    DownloadRecord* m_record;
    std::unique_ptr<ScaleLink> m_link;
    QStringList m_more;
};

// The journal's row of a download's turn.
JournalTurn downloadTurn(const QString& address, const QString& name, const QDateTime& started,
                         const TransferOutcome& outcome, const DownloadRecord& record) {
    JournalTurn turn;
    turn.started = started;
    turn.ended = QDateTime::currentDateTime();
    turn.address = address;
    turn.name = name;
    turn.operation = TurnOperation::Download;
    turn.files = record.files;
    const ScaleOutcome* scale = outcome.scales.isEmpty() ? nullptr : &outcome.scales.first();
    if (scale && scale->completed) {
        turn.result = TurnResult::Completed;
        return turn;
    }
    turn.result = scale && !scale->connected ? TurnResult::ConnectionFailed
                                             : record.endedBy.value_or(TurnResult::Failed);
    turn.error = outcome.failed ? outcome.error : scale ? scale->error : QString();
    return turn;
}

} // namespace

ReceivedFile ReceiveFileInto(const ReceiveContext& context, ScaleLink& link, FileKind kind) {
    const ScaleFileKind fileKind = ScaleFileKindOf(kind);
    const QString path = ScaleFileForWriting(context.folder, fileKind);
    const QString fileName = CanonicalScaleFileName(fileKind);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));

    TransferSink& sink = context.sink;
    sink.showProgress();
    qint64 written = 0;
    int done = 0;
    quint16 total = 0; // as the latest reply gives it
    try {
        for (quint32 block = 1;; ++block) {
            if (block > 0xFFFF)
                throw LinkError(LangText(u"Text", u"TooManyBlocks", u"More than 65535 blocks") +
                                QStringLiteral(": ") + fileName);
            throwIfCancelled(context.cancel);
            QElapsedTimer since;
            since.start();
            if (!link.sendFrame(ScaleCommand::ReadBlock,
                                readRequestPayload(quint8(kind), static_cast<quint16>(block))))
                throw ScaleTurnError(transfertext::connectionLost(fileName));
            const QByteArray reply = readReply(context, link, since);
            const std::optional<quint8> code = replyCode(reply);
            if (!code) { // fewer than 6 bytes
                if (!link.isOpen())
                    throw ScaleTurnError(transfertext::connectionLost(fileName));
                // Part of a file is never taken for the whole; the file keeps what it held
                // before.
                if (done < total)
                    throw ScaleTurnError(transfertext::fileIncomplete(fileName, done, total),
                                         TurnResult::Failed);
                // No answer at all: what the request still brings could be taken for the
                // answer to the next one, so the turn ends here.
                if (reply.isEmpty())
                    throw ScaleTurnError(transfertext::noAnswer(fileName, int(block)));
                // A short answer to the first request: the file stays empty.
                break;
            }
            if (*code == quint8(ReplyCode::FileAbsent)) {
                sink.hideProgress();
                reportAbsent(context, kind);
                break;
            }
            const std::optional<BlockReply> part = parseBlockReply(reply);
            if (!part)
                refuseReply(fileName);
            total = part->total;
            // A file of no blocks is empty, whatever the reply carries.
            if (total == 0)
                break;
            sink.setProgressTotal(total);
            if (file.write(part->data.data(), part->data.size()) != part->data.size())
                throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                                QStringLiteral(": ") + QDir::toNativeSeparators(path));
            written += part->count;
            sink.setProgressDone(++done);
            sink.processEvents();
            // A total at or below this block ends the file (the latest total counts).
            if (block >= total)
                break;
        }
    } catch (...) {
        sink.hideProgress();
        throw;
    }
    if (!file.commit())
        throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path) +
                        QStringLiteral(" (") + file.errorString() + u')');
    sink.hideProgress();
    ReceivedFile received;
    received.path = path;
    received.bytes = written;
    received.blocks = done;
    received.totalBlocks = total;
    return received;
}

qint64 ReceiveFile(TransferSetup& setup, ScaleLink& link, FileKind kind) {
    const ReceiveContext context{setup.exportFolder, setup.sink, setup.pauses,
                                 setup.serialReceiveGiveUpMs, nullptr};
    return ReceiveFileInto(context, link, kind).bytes;
}

namespace {

void downloadFromScale(TransferSetup& setup, const QString& address, TransferOutcome& outcome,
                       DownloadRecord* record) {
    outcome.addScale(address, ScaleNameOf(setup.db, address));
    ScaleTurn turn(setup, outcome.scales.last(), record);
    if (!turn.begin())
        return;
    turn.run([&] {
        ScaleFiles files(setup.db, setup.exportFolder);
        if (turn.receive(FileKind::Goods) > 0) {
            const GoodsImportResult goods =
                files.ReadGoodsFile(setup.notifier, GoodsReplace::AllGoods);
            // Where the goods as they were can be found again.
            detail::notice(setup, dbtext::backupKept(goods.backup), panelcolour::SkyBlue);
        }
        if (turn.receive(FileKind::Ticket) > 0)
            files.ReadTicketFile();
        if (turn.receive(FileKind::Operators) > 0)
            files.ReadOperatorsFile();
        // The keypad file alone decides whether the scale counts as done.
        const qint64 keypad = turn.receive(FileKind::Keypad);
        if (keypad > 0)
            files.ReadKeypadFile(address);
        return keypad > 0;
    });
}

} // namespace

void DownloadFromScale(TransferSetup& setup, const QString& address, TransferOutcome& outcome) {
    downloadFromScale(setup, address, outcome, nullptr);
}

void RunTotalsTurn(TurnContext& turn) {
    const FleetTarget& scale = turn.target();
    TransferSink& sink = turn.sink();
    TransferPauses& pauses = turn.pauses();
    std::unique_ptr<ScaleLink> link =
        turn.begin(transfertext::downloadingData(scale.name, scale.address));
    if (!link)
        return;

    const QString folder =
        QDir(turn.options().receiveFolder).filePath(QString::number(turn.index()));
    QDir().mkpath(folder);
    const ReceiveContext context{folder, sink, pauses, turn.options().serialReceiveGiveUpMs,
                                 turn.cancelFlag()};
    const QString fileName = CanonicalScaleFileName(ScaleFileKind::Totals);
    const auto failed = [&](const QString& reason, TurnResult result) {
        link->close();
        link.reset();
        sink.showMessage(QStringList{transfertext::downloadingError(), reason}, panelcolour::Pink);
        pauses.pause(1000);
        turn.ended(result, reason, true, false,
                   result == TurnResult::Cancelled ? QString() : reason);
    };
    turn.setFile(fileName);
    ReceivedFile received;
    try {
        received = ReceiveFileInto(context, *link, FileKind::Totals);
    } catch (const ScaleTurnError& e) {
        failed(e.text(), e.result());
        return;
    } catch (const TurnCancelled&) {
        failed(transfertext::turnCancelled(), TurnResult::Cancelled);
        return;
    }
    QByteArray bytes;
    if (received.bytes > 0) {
        QFile f(received.path);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    turn.fileDone(
        {fileName, received.bytes, received.blocks, received.totalBlocks, FileDigest(bytes)});
    if (received.bytes <= 0) {
        // No totals: the scale said so ("Totals is absent"), or sent an empty file.
        link->close();
        link.reset();
        turn.ended(TurnResult::Failed, transfertext::totalsAbsent(), true, false, QString());
        return;
    }
    // The taker imports the file in its own thread before the turn says it is done.
    const FleetRun::Answer answer = turn.fileArrived(received.path);
    link->close();
    link.reset();
    if (!answer.error.isEmpty()) {
        sink.showMessage(QStringList{transfertext::downloadingError(), answer.error},
                         panelcolour::Pink);
        pauses.pause(1000);
        turn.ended(TurnResult::Failed, answer.error, true, false, answer.error);
        return;
    }
    sink.showMessage(QStringList{transfertext::downloadingCompleted(scale.name, scale.address)} +
                         answer.lines,
                     panelcolour::MoneyGreen);
    pauses.pause(1000);
    turn.ended(TurnResult::Completed, QString(), true, true, QString());
}

TransferOutcome RunDownload(TransferSetup& setup, const QString& address) {
    TransferOutcome outcome;
    DownloadRecord record;
    const QDateTime started = QDateTime::currentDateTime();
    const auto journal = [&] {
        try {
            TransferJournal journal(setup.db);
            journal.record(
                downloadTurn(address, ScaleNameOf(setup.db, address), started, outcome, record));
            journal.prune(setup.journalDays);
        } catch (const std::exception& e) {
            outcome.journalError = detail::errorText(e);
        }
    };
    try {
        downloadFromScale(setup, address, outcome, &record);
    } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.error = detail::errorText(e);
        // The reason goes under the fixed line, so the user learns what stopped the run.
        setup.sink.showMessage({transfertext::downloadingError(), outcome.error},
                               panelcolour::Pink);
        setup.sink.processEvents();
        setup.pauses.pause(1000);
    }
    journal();
    return outcome;
}

TransferOutcome RunTotals(TransferSetup& setup, const QStringList& addresses) {
    return DriveRun(setup, PlanTotals(setup.db, addresses), TurnOperation::Totals, RunTotalsTurn);
}

} // namespace dm
