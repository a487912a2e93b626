/*
 * Turns the events of a fleet run into database writes and an outcome, and drives the run in the
 * calling thread. DriveRun makes a temporary receive folder under the export folder, builds the
 * options and the FleetRun, and loops in DriveFleetRun. That loop hands each event first to the
 * FleetTaker, then to present or, without it, to ReplayOnSink. FleetTaker keeps start times,
 * finished files and outcomes keyed by the target's index, and on an Ended event turns them into a
 * ScaleOutcome and a journal row. Only the first journal failure is kept, not thrown, so the run
 * goes on; after the loop the journal is pruned and the outcome read.
 */
#include "comm/fleettaker.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "scalefiles/scalefileio.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

namespace dm {

FleetTaker::FleetTaker(Database& db, FleetRun& run)
    : m_db(db), m_run(run), m_runId(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

void FleetTaker::take(const TurnEvent& e) {
    // The first event of any type seen for a target, Ended included, sets its turn's start; later
    // events do not move it.
    if (!m_started.contains(e.target))
        m_started.insert(e.target, e.time);
    switch (e.type) {
    case TurnEvent::Type::FileDone:
        // Finished files gather per target until the turn ends, when ended() takes them out into
        // the journal row.
        m_files[e.target].append(e.file);
        break;
    case TurnEvent::Type::FileArrived:
        imported(e);
        break;
    case TurnEvent::Type::Ended:
        ended(e);
        break;
    default:
        break;
    }
}

void FleetTaker::imported(const TurnEvent& e) {
    const FleetTarget& target = m_run.targets()[e.target];
    try {
        // The totals file is imported from the folder it was received in, and the run is told the
        // file was handled either way.
        const TotalsImportResult result = ScaleFiles(m_db, QFileInfo(e.path).absolutePath())
                                              .ImportTotalsFile(target.address, e.path);
        QStringList more;
        // A result with rows already stored adds one notice line to the answer; otherwise more
        // stays empty.
        if (result.alreadyStored > 0)
            more.append(TotalsAlreadyStoredText(result.alreadyStored));
        m_run.fileHandled(e.target, more);
    } catch (const std::exception& error) {
        // A failed import does not stop the run: its error text goes back with the file instead.
        m_run.fileHandled(e.target, {}, detail::errorText(error));
    }
}

void FleetTaker::ended(const TurnEvent& e) {
    const FleetTarget& target = m_run.targets()[e.target];
    ScaleOutcome scale;
    scale.address = target.address;
    scale.name = target.name;
    scale.connected = e.connected;
    scale.completed = e.completed;
    scale.error = e.shownError;
    // QHash::insert replaces, so a second Ended for the same target index overwrites the first
    // outcome.
    m_outcomes.insert(e.target, scale);

    JournalTurn turn;
    turn.run = m_runId;
    turn.started = m_started.value(e.target, e.time);
    turn.ended = e.time;
    turn.address = target.address;
    turn.name = target.name;
    turn.operation = m_run.options().operation;
    turn.result = e.result;
    // A completed turn stores no error text, even when the event carries one.
    turn.error = e.result == TurnResult::Completed ? QString() : e.error;
    // take removes the target's files, so a later turn for the same index starts with none.
    turn.files = m_files.take(e.target);
    try {
        TransferJournal(m_db).record(turn);
    } catch (const std::exception& error) {
        // Later failures are dropped once one is held, so journalError reports the first.
        if (m_journalError.isEmpty())
            m_journalError = detail::errorText(error);
    }
}

TransferOutcome FleetTaker::outcome() const {
    TransferOutcome out;
    // Walking target indices rather than the hash puts scales in the run's target order and skips
    // turns that never ended; e.g. with three targets where only 0 and 2 ended, out.scales holds
    // two entries, 0 then 2.
    for (int i = 0; i < m_run.targets().size(); ++i)
        if (m_outcomes.contains(i))
            out.scales.append(m_outcomes.value(i));
    return out;
}

void FleetTaker::pruneJournal(int keepDays) {
    try {
        TransferJournal(m_db).prune(keepDays);
    } catch (const std::exception& error) {
        if (m_journalError.isEmpty())
            m_journalError = detail::errorText(error);
    }
}

void ReplayOnSink(const TurnEvent& e, TransferSink& sink, TransferPauses& pauses) {
    switch (e.type) {
    case TurnEvent::Type::Message:
        sink.showMessage(e.lines, e.colour);
        sink.processEvents();
        break;
    case TurnEvent::Type::Progress:
        switch (e.progress) {
        case TurnEvent::ProgressStep::Shown:
            sink.showProgress();
            break;
        case TurnEvent::ProgressStep::Total:
            sink.setProgressTotal(e.total);
            break;
        case TurnEvent::ProgressStep::Done:
            sink.setProgressDone(e.done);
            break;
        case TurnEvent::ProgressStep::Hidden:
            sink.hideProgress();
            break;
        }
        break;
    case TurnEvent::Type::Pause:
        pauses.pause(e.pauseMs);
        break;
    default:
        break;
    }
}

FleetOptions FleetOptionsFor(const TransferSetup& setup, TurnOperation operation,
                             std::function<void(TurnContext&)> turn) {
    FleetOptions o;
    o.operation = operation;
    o.jobs = setup.jobs;
    o.workerPauses = setup.workerPauses;
    o.timings = setup.timings;
    o.serialReceiveGiveUpMs = setup.serialReceiveGiveUpMs;
    o.makeLink = setup.makeLink;
    o.turn = std::move(turn);
    return o;
}

void DriveFleetRun(FleetRun& run, FleetTaker& taker,
                   const std::function<void(const TurnEvent&)>& present,
                   const std::function<void()>& idle) {
    run.start();
    while (!run.isFinished()) {
        // A shorter wait is passed to takeEvents when idle is given, so idle runs often between
        // batches; without it the longer wait is used.
        for (const TurnEvent& e : run.takeEvents(idle ? 20 : 200)) {
            // The taker sees each event before present, so a file's import or a turn's journal row
            // is done before the event is shown.
            taker.take(e);
            if (present)
                present(e);
        }
        if (idle)
            idle();
    }
}

TransferOutcome DriveRun(TransferSetup& setup, QList<FleetTarget> targets, TurnOperation operation,
                         std::function<void(TurnContext&)> turn) {
    // The export folder is made first so the temporary folder has a parent. The XXXXXX becomes a
    // unique suffix, and QTemporaryDir removes the folder and its contents when receiveFolder goes
    // out of scope as DriveRun returns.
    QDir().mkpath(setup.exportFolder);
    const QTemporaryDir receiveFolder(
        QDir(setup.exportFolder).filePath(QStringLiteral("received-XXXXXX")));
    if (!receiveFolder.isValid())
        throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(setup.exportFolder));
    FleetOptions options = FleetOptionsFor(setup, operation, std::move(turn));
    options.receiveFolder = receiveFolder.path();
    FleetRun run(std::move(targets), std::move(options));
    // runStarted gets the run while it goes and nullptr once the loop is over, before run is
    // destroyed.
    if (setup.runStarted)
        setup.runStarted(&run);
    FleetTaker taker(setup.db, run);
    // Pauses the workers have waited are not waited again.
    NoPauses waited;
    TransferPauses& pauses =
        setup.workerPauses ? static_cast<TransferPauses&>(waited) : setup.pauses;
    DriveFleetRun(
        run, taker,
        [&](const TurnEvent& e) {
            if (setup.present)
                setup.present(e);
            else
                ReplayOnSink(e, setup.sink, pauses);
        },
        [&] { setup.sink.processEvents(); });
    if (setup.runStarted)
        setup.runStarted(nullptr);
    // Pruning comes after the loop, so this run's rows are written before old ones go; a prune
    // failure is kept only if no journal error came first.
    taker.pruneJournal(setup.journalDays);
    TransferOutcome outcome = taker.outcome();
    outcome.journalError = taker.journalError();
    return outcome;
}

} // namespace dm
