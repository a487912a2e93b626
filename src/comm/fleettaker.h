#pragma once

#include "comm/fleetrun.h"
#include "comm/transferrun.h"

#include <QHash>
#include <QString>

#include <functional>

namespace dm {

class Database;

// Takes a run's events in the thread that started it (the user-interface thread): a
// received totals file is imported at once, in one transaction, and answered; each
// ended turn becomes a journal row and a scale of the outcome. The database is written
// here only.
class FleetTaker {
public:
    FleetTaker(Database& db, FleetRun& run);

    void take(const TurnEvent& event);
    // The scales whose turns have ended, in the order of the run's targets.
    TransferOutcome outcome() const;
    // The first journal row that could not be written, if any (the run goes on).
    QString journalError() const { return m_journalError; }
    // Removes the journal's turns older than the days kept.
    void pruneJournal(int keepDays);
    QString runId() const { return m_runId; }

private:
    void imported(const TurnEvent& event);
    void ended(const TurnEvent& event);

    Database& m_db;
    FleetRun& m_run;
    QString m_runId;
    QHash<int, QDateTime> m_started;
    QHash<int, QList<JournalFile>> m_files;
    QHash<int, ScaleOutcome> m_outcomes;
    QString m_journalError;
};

// Replays a run's notices, progress and pauses on a sink, as a run of one scale at a
// time shows them.
void ReplayOnSink(const TurnEvent& event, TransferSink& sink, TransferPauses& pauses);

// The options of a run from what the setup holds.
FleetOptions FleetOptionsFor(const TransferSetup& setup, TurnOperation operation,
                             std::function<void(TurnContext&)> turn);

// Runs to the end in the calling thread: starts the run, takes its events as they come and
// hands each to the taker, then to present.
void DriveFleetRun(FleetRun& run, FleetTaker& taker,
                   const std::function<void(const TurnEvent&)>& present,
                   const std::function<void()>& idle = {});

// A whole run of the setup: the targets served with the turn, each event shown through
// setup.present (or replayed on the setup's sink and pauses), the journal written and kept
// to its days. Received files go to a folder of the run under the export folder.
TransferOutcome DriveRun(TransferSetup& setup, QList<FleetTarget> targets, TurnOperation operation,
                         std::function<void(TurnContext&)> turn);

} // namespace dm
