/*
 * Turns the events of a run's turns into the rows a fleet view shows, and counts how those rows
 * ended. FleetRows::apply folds each event into the row at its target index and returns the row to
 * redraw. stateText gives a row's state word from its result or phase, and summary counts the
 * ended rows.
 */
#include "comm/fleetevents.h"

#include "app/langtext.h"

namespace dm {

QString FleetRow::stateText(TurnOperation operation) const {
    // A turn that has ended shows its result, whatever phase it last reported.
    if (result)
        return resultText(*result);
    switch (phase) {
    case TurnPhase::Waiting:
        return LangText(u"Fleet", u"Waiting", u"Waiting");
    case TurnPhase::Connecting:
        return LangText(u"Fleet", u"Connecting", u"Connecting");
    case TurnPhase::Transferring:
        // Transferring before any file is named falls through to the plain "Uploading" or
        // "Downloading" word below, as does Finished without a result.
        if (file.isEmpty())
            break;
        return (operation == TurnOperation::Upload
                    ? LangText(u"Fleet", u"Sending", u"Sending %1")
                    : LangText(u"Fleet", u"Receiving", u"Receiving %1"))
            .arg(file);
    case TurnPhase::Finished:
        break;
    }
    return operation == TurnOperation::Upload ? LangText(u"Fleet", u"Uploading", u"Uploading")
                                              : LangText(u"Fleet", u"Downloading", u"Downloading");
}

QString FleetSummary::text() const {
    return LangText(u"Fleet", u"Summary", u"Completed: %1, failed: %2, cancelled: %3")
        .arg(completed)
        .arg(failed)
        .arg(cancelled);
}

int FleetRows::apply(const TurnEvent& e) {
    // An index outside the rows changes nothing, and -1 tells the caller no row needs redrawing.
    if (e.target < 0 || e.target >= m_rows.size())
        return -1;
    FleetRow& row = m_rows[e.target];
    switch (e.type) {
    case TurnEvent::Type::Phase:
        row.phase = e.phase;
        break;
    case TurnEvent::Type::Message:
        row.message = e.lines;
        row.colour = e.colour;
        break;
    case TurnEvent::Type::Progress:
        switch (e.progress) {
        // A new file starts its bar at 0 of 0 until a Total event comes.
        case TurnEvent::ProgressStep::Shown:
            row.file = e.file.name;
            row.done = 0;
            row.total = 0;
            break;
        case TurnEvent::ProgressStep::Total:
            row.total = e.total;
            break;
        case TurnEvent::ProgressStep::Done:
            row.done = e.done;
            break;
        // Hidden keeps the file name and counts, so the row still shows how far the last file
        // went.
        case TurnEvent::ProgressStep::Hidden:
            break;
        }
        break;
    case TurnEvent::Type::Ended:
        row.phase = TurnPhase::Finished;
        row.result = e.result;
        row.error = e.error;
        break;
    case TurnEvent::Type::Pause:
    case TurnEvent::Type::FileDone:
    case TurnEvent::Type::FileArrived:
        return -1;
    }
    return int(e.target);
}

FleetSummary FleetRows::summary() const {
    FleetSummary s;
    for (const FleetRow& r : m_rows) {
        // Any result other than Completed or Cancelled counts as failed, a failed connection
        // included.
        if (!r.result)
            ++s.waiting;
        else if (*r.result == TurnResult::Completed)
            ++s.completed;
        else if (*r.result == TurnResult::Cancelled)
            ++s.cancelled;
        else
            ++s.failed;
    }
    return s;
}

} // namespace dm
