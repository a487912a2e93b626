/*
 * Runs one turn per scale in worker threads and hands what each turn reports to the thread that
 * started the run. The constructor sorts the targets into lanes. start launches up to jobs
 * workers, and each worker takes whole lanes from a shared queue. Every turn's notices, progress,
 * pauses and phase changes become TurnEvents, queued under one mutex. The taking thread drains
 * them with takeEvents, answers each FileArrived with fileHandled and is woken through setWakeUp.
 * One condition variable signals new events, answers, cancel and the end of each worker, so cancel
 * can cut short every wait.
 */
#include "comm/fleetrun.h"

#include "comm/transferrun.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace dm {

namespace {

// A LinkError from parsing counts as serial, so a bad address still gets a turn in the serial lane
// and its link reports the fault there.
bool isSerialAddress(const QString& address) {
    try {
        return ScaleAddress::parse(address).isSerial();
    } catch (const LinkError&) {
        return true; // a bad COM address: its link says why, in the serial lane
    }
}

} // namespace

// ---- the turn's sink and pauses ------------------------------------------------------------

class TurnContext::EventSink final : public TransferSink {
public:
    EventSink(FleetRun& run, int target) : m_run(run), m_target(target) {}
    // The name set here goes on every Progress event that follows.
    void setFile(const QString& name) { m_file = name; }

    void showMessage(const QStringList& lines, QRgb colour) override {
        TurnEvent e = event(TurnEvent::Type::Message);
        e.lines = lines;
        e.colour = colour;
        m_run.post(std::move(e));
    }
    void showTroubleshooting(const QStringList& lines) override { showMessage(lines, 0); }
    void hideMessage() override {}
    void showProgress() override { progress(TurnEvent::ProgressStep::Shown, 0); }
    void setProgressTotal(int total) override { progress(TurnEvent::ProgressStep::Total, total); }
    void setProgressDone(int done) override { progress(TurnEvent::ProgressStep::Done, done); }
    void hideProgress() override { progress(TurnEvent::ProgressStep::Hidden, 0); }

private:
    TurnEvent event(TurnEvent::Type type) const {
        TurnEvent e;
        e.type = type;
        e.target = m_target;
        return e;
    }
    // Total carries its value in total. Shown, Done and Hidden carry theirs in done, which is 0
    // for Shown and Hidden.
    void progress(TurnEvent::ProgressStep step, int value) {
        TurnEvent e = event(TurnEvent::Type::Progress);
        e.progress = step;
        e.file.name = m_file;
        if (step == TurnEvent::ProgressStep::Total)
            e.total = value;
        else
            e.done = value;
        m_run.post(std::move(e));
    }

    FleetRun& m_run;
    int m_target;
    QString m_file;
};

class TurnContext::EventPauses final : public TransferPauses {
public:
    EventPauses(FleetRun& run, int target) : m_run(run), m_target(target) {}
    // The Pause event is always posted, but the worker waits only with workerPauses, and waitPause
    // returns early on cancel.
    void pause(int ms) override {
        TurnEvent e;
        e.type = TurnEvent::Type::Pause;
        e.target = m_target;
        e.pauseMs = ms;
        m_run.post(std::move(e));
        if (m_run.options().workerPauses)
            m_run.waitPause(ms);
    }

private:
    FleetRun& m_run;
    int m_target;
};

TurnContext::TurnContext(FleetRun& run, int target)
    : m_run(run), m_target(target), m_sink(std::make_unique<EventSink>(run, target)),
      m_pauses(std::make_unique<EventPauses>(run, target)) {}

TurnContext::~TurnContext() = default;

const FleetTarget& TurnContext::target() const {
    return m_run.targets()[m_target];
}

const FleetOptions& TurnContext::options() const {
    return m_run.options();
}

TransferSink& TurnContext::sink() {
    return *m_sink;
}

TransferPauses& TurnContext::pauses() {
    return *m_pauses;
}

const std::atomic<bool>* TurnContext::cancelFlag() const {
    return &m_run.cancelFlag();
}

bool TurnContext::isCancelled() const {
    return m_run.isCancelled();
}

void TurnContext::phase(TurnPhase phase) {
    TurnEvent e;
    e.type = TurnEvent::Type::Phase;
    e.target = m_target;
    e.phase = phase;
    m_run.post(std::move(e));
}

void TurnContext::setFile(const QString& name) {
    m_sink->setFile(name);
}

void TurnContext::fileDone(const JournalFile& file) {
    TurnEvent e;
    e.type = TurnEvent::Type::FileDone;
    e.target = m_target;
    e.file = file;
    m_run.post(std::move(e));
}

FleetRun::Answer TurnContext::fileArrived(const QString& path) {
    TurnEvent e;
    e.type = TurnEvent::Type::FileArrived;
    e.target = m_target;
    e.path = path;
    m_run.post(std::move(e));
    // Blocks this worker until the taker calls fileHandled for this target, or throws
    // TurnCancelled once the run is closing.
    return m_run.waitForAnswer(m_target);
}

std::unique_ptr<ScaleLink> TurnContext::connect() {
    phase(TurnPhase::Connecting);
    sink().showMessage(transfertext::connecting(), panelcolour::SkyBlue);
    pauses().pause(1000);
    const FleetTarget& t = target();
    std::unique_ptr<ScaleLink> link = options().makeLink(t.address, options().timings);
    // A failed open keeps the link's reason for begin to put in the Ended event. It then shows the
    // pink notice, pauses and closes the link before returning null.
    if (!link->open()) {
        m_connectError = link->errorString();
        sink().showMessage(transfertext::connectionFailed(t.name, t.address), panelcolour::Pink);
        pauses().pause(1000);
        link->close();
        return nullptr;
    }
    // The scale answers the opening of an exchange; what it says does not matter. An
    // answer that comes late answers no later request, and is thrown away then.
    link->sendFrame(ScaleCommand::OpenExchange);
    // Read only to take the reply off the link; its content is not checked.
    link->readAnswer();
    return link;
}

std::unique_ptr<ScaleLink> TurnContext::begin(const QString& announcement) {
    std::unique_ptr<ScaleLink> link = connect();
    if (!link) {
        // A failed connection ends the turn here, so a caller that gets null should not end it
        // again.
        ended(TurnResult::ConnectionFailed, m_connectError, false, false, QString());
        return nullptr;
    }
    phase(TurnPhase::Transferring);
    sink().showMessage(announcement, panelcolour::SkyBlue);
    pauses().pause(1000);
    return link;
}

void TurnContext::ended(TurnResult result, const QString& error, bool connected, bool completed,
                        const QString& shownError) {
    // Only the first call posts Ended, and later calls do nothing. This lets work() call ended
    // after every turn without checking.
    if (m_ended)
        return;
    m_ended = true;
    TurnEvent e;
    e.type = TurnEvent::Type::Ended;
    e.target = m_target;
    e.phase = TurnPhase::Finished;
    e.result = result;
    e.error = error;
    e.connected = connected;
    e.completed = completed;
    e.shownError = shownError;
    m_run.post(std::move(e));
}

// ---- the run -------------------------------------------------------------------------------

FleetRun::FleetRun(QList<FleetTarget> targets, FleetOptions options)
    : m_targets(std::move(targets)), m_options(std::move(options)) {
    // A jobs value of 0 or less is treated as 1.
    m_options.jobs = std::max(1, m_options.jobs);
    // One scale after another in the given order with one link; otherwise a lane of its
    // own for each network scale and one for all serial scales (the one port), placed
    // where its first scale stands.
    if (m_options.jobs == 1) {
        // With one job, every target goes into a single lane in the given order, and one worker
        // serves them one after another.
        QList<int> all;
        for (int i = 0; i < m_targets.size(); ++i)
            all.append(i);
        if (!all.isEmpty())
            m_lanes.push_back(all);
        return;
    }
    // A scale named twice is served twice, one turn after the other, never at once.
    QHash<QString, size_t> laneOf;
    // Every serial address shares the "COM" key, so serial scales form one lane and never use the
    // port at once. For a network A, a serial S1, a network B and a serial S2, the lanes are [A],
    // [S1, S2], [B].
    const QString serial = QStringLiteral("COM");
    for (int i = 0; i < m_targets.size(); ++i) {
        const QString& address = m_targets[i].address;
        const QString lane = isSerialAddress(address) ? serial : address;
        const auto known = laneOf.constFind(lane);
        if (known != laneOf.constEnd()) {
            // A repeated address joins its first lane, so its turns run one after the other.
            m_lanes[*known].append(i);
        } else {
            laneOf.insert(lane, m_lanes.size());
            m_lanes.push_back({i});
        }
    }
}

FleetRun::~FleetRun() {
    {
        // m_closing is set first, so a worker waiting for a file answer throws TurnCancelled
        // instead of blocking the joins below forever.
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    cancel();
    for (auto& t : m_threads)
        t->wait();
}

void FleetRun::start() {
    std::lock_guard lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    // There are never more workers than lanes. m_running is set before any thread starts, so
    // takeEvents and isFinished cannot see 0 too early.
    const int workers = std::min<int>(m_options.jobs, int(m_lanes.size()));
    m_running = workers;
    for (int i = 0; i < workers; ++i) {
        m_threads.emplace_back(QThread::create([this] { work(); }));
        m_threads.back()->start();
    }
}

void FleetRun::cancel() {
    // The flag is stored first and the notify is done under the lock, so a worker between checking
    // its wait predicate and sleeping cannot miss it.
    m_cancel.store(true);
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void FleetRun::setWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(m_mutex);
    m_wakeUp = std::move(wakeUp);
}

void FleetRun::post(TurnEvent event) {
    if (!event.time.isValid())
        event.time = QDateTime::currentDateTime();
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        // Only the event that fills an empty queue calls wake, so the taker must drain the whole
        // queue with takeEvents each time it is woken.
        const bool wasEmpty = m_events.empty();
        m_events.push_back(std::move(event));
        if (wasEmpty)
            wake = m_wakeUp;
    }
    m_changed.notify_all();
    // Called outside the lock, so a wake-up that takes events at once does not deadlock on
    // m_mutex.
    if (wake)
        wake();
}

QList<TurnEvent> FleetRun::takeEvents(int waitMs) {
    std::unique_lock lock(m_mutex);
    // With no workers left, it returns at once instead of waiting for events that cannot come.
    if (m_events.empty() && waitMs > 0 && m_running > 0)
        m_changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [this] { return !m_events.empty() || m_running == 0; });
    QList<TurnEvent> out;
    out.reserve(qsizetype(m_events.size()));
    for (TurnEvent& e : m_events)
        out.append(std::move(e));
    m_events.clear();
    return out;
}

bool FleetRun::isFinished() const {
    std::lock_guard lock(m_mutex);
    // An unstarted run is never finished, even with no targets.
    return m_started && m_running == 0 && m_events.empty();
}

void FleetRun::waitPause(int ms) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancel.load(); });
}

void FleetRun::fileHandled(int target, const QStringList& moreLines, const QString& error) {
    {
        std::lock_guard lock(m_mutex);
        m_answers.insert(target, {moreLines, error});
    }
    m_changed.notify_all();
}

FleetRun::Answer FleetRun::waitForAnswer(int target) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_answers.contains(target) || m_closing; });
    if (!m_answers.contains(target))
        throw TurnCancelled();
    // take removes the answer, so the next file of the same target waits for a new one.
    return m_answers.take(target);
}

void FleetRun::work() {
    for (;;) {
        QList<int> lane;
        {
            std::lock_guard lock(m_mutex);
            // A worker takes whole lanes, so the targets of one lane run in order in one thread
            // while different lanes run side by side.
            if (m_lanes.empty())
                break;
            lane = m_lanes.front();
            m_lanes.pop_front();
        }
        for (int target : lane) {
            TurnContext turn(*this, target);
            // After a cancel, each remaining target of the lane ends as cancelled without
            // connecting.
            if (isCancelled()) {
                turn.ended(TurnResult::Cancelled, transfertext::turnCancelled(), false, false,
                           QString());
                continue;
            }
            try {
                if (m_options.turn)
                    m_options.turn(turn);
            } catch (const TurnCancelled&) {
                turn.ended(TurnResult::Cancelled, transfertext::turnCancelled(), false, false,
                           QString());
            } catch (const std::exception& e) {
                const QString text = detail::errorText(e);
                turn.ended(TurnResult::Failed, text, false, false, text);
            }
            // A turn that returned without ending itself ends here as Failed with no error text.
            // After any earlier ended call, this one does nothing.
            turn.ended(TurnResult::Failed, QString(), false, false, QString());
        }
    }
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        // When the last worker finishes, takeEvents stops waiting, and isFinished becomes true
        // once the queue is drained.
        --m_running;
        wake = m_wakeUp;
    }
    m_changed.notify_all();
    if (wake)
        wake();
}

} // namespace dm
