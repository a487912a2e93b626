#pragma once

#include "comm/fleetevents.h"
#include "comm/fleetplan.h"
#include "comm/scalelink.h"
#include "comm/transfersink.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace dm {

class FleetRun;
class TurnContext;

// How a run of several scales goes.
struct FleetOptions {
    TurnOperation operation = TurnOperation::Upload;
    // Links open at once. The scales on serial ports share the one port, in turn, as one
    // of these; with 1 every scale is served in the given order.
    int jobs = 1;
    // The workers wait the fixed pauses themselves (a window showing one scale's notices,
    // dmctl --pauses); otherwise the pauses are only reported.
    bool workerPauses = false;
    LinkTimings timings;
    int serialReceiveGiveUpMs = 4000;
    // Where received files go: a subfolder per scale (its index in the targets).
    QString receiveFolder;
    std::function<std::unique_ptr<ScaleLink>(const QString& address, const LinkTimings&)> makeLink =
        [](const QString& address, const LinkTimings& t) { return makeScaleLink(address, t); };
    // What one scale's turn does, in its worker thread (the upload's or the totals' turn).
    std::function<void(TurnContext&)> turn;
};

// A run of several scales: each scale's turn on a link of its own in a worker thread,
// at most jobs of them at once. The workers only move bytes and report events; they never
// touch the database. The thread that starts the run takes the events (takeEvents), and
// answers each received file (fileHandled) after importing it. Cancel ends every turn
// after the block it is at; the turns not begun end as cancelled.
class FleetRun {
public:
    FleetRun(QList<FleetTarget> targets, FleetOptions options);
    ~FleetRun(); // cancels and waits for the workers
    FleetRun(const FleetRun&) = delete;
    FleetRun& operator=(const FleetRun&) = delete;

    void start();
    void cancel();
    bool isCancelled() const { return m_cancel.load(); }

    // The events queued so far, waiting up to waitMs for the first one.
    QList<TurnEvent> takeEvents(int waitMs = 0);
    // Every turn has ended and every event has been taken.
    bool isFinished() const;
    // Called from a worker thread each time an event is queued on an empty queue (the
    // window posts itself a call to take them).
    void setWakeUp(std::function<void()> wakeUp);
    // The answer to a FileArrived event: lines to show under the turn's completion, or an
    // error that ends the turn.
    void fileHandled(int target, const QStringList& moreLines, const QString& error = QString());

    const QList<FleetTarget>& targets() const { return m_targets; }
    const FleetOptions& options() const { return m_options; }

    // Used by the turns (worker threads).
    void post(TurnEvent event);
    // Waits ms unless cancelled first (the fixed pauses of workerPauses).
    void waitPause(int ms);
    struct Answer {
        QStringList lines;
        QString error;
    };
    // Waits for the answer to a received file.
    Answer waitForAnswer(int target);
    const std::atomic<bool>& cancelFlag() const { return m_cancel; }

private:
    void work();

    QList<FleetTarget> m_targets;
    FleetOptions m_options;
    std::atomic<bool> m_cancel{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TurnEvent> m_events;
    std::deque<QList<int>> m_lanes; // targets a worker serves in turn
    std::vector<std::unique_ptr<QThread>> m_threads;
    int m_running = 0;
    bool m_started = false;
    bool m_closing = false; // the run is going: nobody answers a received file any more
    std::function<void()> m_wakeUp;
    QHash<int, Answer> m_answers;
};

// What a turn works with in its worker thread: its scale, the sink and pauses that
// become events, and the steps every turn shares.
class TurnContext {
public:
    TurnContext(FleetRun& run, int target);
    ~TurnContext();
    TurnContext(const TurnContext&) = delete;
    TurnContext& operator=(const TurnContext&) = delete;

    const FleetTarget& target() const;
    const FleetOptions& options() const;
    int index() const { return m_target; }
    // Notices and the progress bar become Message and Progress events of this scale.
    TransferSink& sink();
    // A pause becomes a Pause event, and is waited when the workers wait the pauses.
    TransferPauses& pauses();
    const std::atomic<bool>* cancelFlag() const;
    bool isCancelled() const;

    void phase(TurnPhase phase);
    // The file the progress bar stands for from now on.
    void setFile(const QString& name);
    void fileDone(const JournalFile& file);
    // Reports a received file whole at path and waits for the taker's answer.
    FleetRun::Answer fileArrived(const QString& path);
    // "Connecting...", the open and the opening of the exchange (its answer read and
    // ignored). Null after the failure notice and its pause when the scale cannot be
    // reached; errorString() then says why.
    std::unique_ptr<ScaleLink> connect();
    QString connectError() const { return m_connectError; }
    // connect(), then the turn's announcement on blue and its pause. Null when the scale
    // could not be reached: the turn has then ended as such.
    std::unique_ptr<ScaleLink> begin(const QString& announcement);
    // The last event of the turn.
    void ended(TurnResult result, const QString& error, bool connected, bool completed,
               const QString& shownError);
    bool hasEnded() const { return m_ended; }

private:
    class EventSink;
    class EventPauses;
    FleetRun& m_run;
    int m_target;
    std::unique_ptr<EventSink> m_sink;
    std::unique_ptr<EventPauses> m_pauses;
    QString m_connectError;
    bool m_ended = false;
};

} // namespace dm
