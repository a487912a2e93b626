#pragma once

#include "db/transferjournal.h"

#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace dm {

// Where a scale's turn stands.
enum class TurnPhase { Waiting, Connecting, Transferring, Finished };

// What a scale's turn reports, in the order it happens. A worker thread makes them; the
// thread that started the run takes them and turns them into panel rows, colours and
// pauses, lines of dmctl, imports and journal rows.
struct TurnEvent {
    enum class Type {
        Phase,       // the turn moved to phase (Connecting, Transferring)
        Message,     // a notice: lines on colour, as one panel shows it
        Progress,    // the progress bar of the current file: progress, done, total
        Pause,       // a fixed pause of pauseMs after the notice before it
        FileDone,    // a file went (or came) as far as it did: file
        FileArrived, // a received file is whole at path; the taker imports it and answers
                     // FleetRun::fileHandled before the turn goes on
        Ended,       // the turn ended: result, error
    };
    enum class ProgressStep { Shown, Total, Done, Hidden };

    Type type = Type::Message;
    int target = 0; // index of the scale in the run's targets
    QDateTime time; // when it happened

    TurnPhase phase = TurnPhase::Waiting;
    QStringList lines;
    QRgb colour = 0;
    ProgressStep progress = ProgressStep::Shown;
    int done = 0;
    int total = 0;
    int pauseMs = 0;
    JournalFile file;
    QString path;
    TurnResult result = TurnResult::Completed;
    QString error;
};

// One scale's row in the view of a run of several scales.
struct FleetRow {
    QString address;
    QString name;
    TurnPhase phase = TurnPhase::Waiting;
    QString file; // the file going now
    int done = 0; // its blocks done of total
    int total = 0;
    QStringList message; // the last notice, on its colour
    QRgb colour = 0;
    std::optional<TurnResult> result; // once the turn ended
    QString error;

    // The state as a word in the chosen language: "Waiting", "Connecting", "Sending
    // products.dat", "Receiving Totals.dat", or the result.
    QString stateText(TurnOperation operation) const;
};

struct FleetSummary {
    int completed = 0;
    int failed = 0; // every other end but a cancel
    int cancelled = 0;
    int waiting = 0; // not ended yet
    // "Completed: 3, failed: 1, cancelled: 0", in the chosen language.
    QString text() const;
};

// The rows of a run, kept up to date from its events (in the taking thread).
class FleetRows {
public:
    FleetRows(TurnOperation operation, const QList<FleetRow>& rows)
        : m_operation(operation), m_rows(rows) {}

    // Applies one event; the index of the row it changed, or -1.
    int apply(const TurnEvent& event);
    const QList<FleetRow>& rows() const { return m_rows; }
    TurnOperation operation() const { return m_operation; }
    FleetSummary summary() const;

private:
    TurnOperation m_operation;
    QList<FleetRow> m_rows;
};

} // namespace dm
