// dmctl upload, download and totals: the window's transfer runs to the scales named on
// the command line (or found by one discovery pass), with their messages printed.
#include "cli/cli.h"
#include "cli/printing.h"

#include "app/errors.h"
#include "app/transfersettings.h"
#include "cli/passoptions.h"
#include "comm/discovery.h"
#include "comm/download.h"
#include "comm/fleetevents.h"
#include "comm/fleetplan.h"
#include "comm/upload.h"
#include "db/database.h"
#include "platform/serialports.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace dm::cli {

namespace {

// Exactly one of the three sources is chosen. For a pending or found run the address list is
// filled in later by runTransfer.
struct Targets {
    QStringList addresses;
    bool found = false;   // from a discovery pass
    bool pending = false; // the scales of the list that missed the data
};

// Exactly one source must be chosen. For example, `--scale a --found` counts 2 and nothing at all
// counts 0, and both are refused. Outside upload, --pending is not taken here, so it stays in the
// arguments and is left to expectEmpty.
Targets takeTargets(Args& args, bool pendingAllowed) {
    Targets t;
    t.addresses = args.takeAll(QStringLiteral("--scale"));
    t.found = args.takeFlag(QStringLiteral("--found"));
    t.pending = pendingAllowed && args.takeFlag(QStringLiteral("--pending"));
    if (int(t.found) + int(t.pending) + int(!t.addresses.isEmpty()) != 1)
        throw UsageError{
            pendingAllowed
                ? QStringLiteral("give --scale ADDRESS (one or more), --found or --pending")
                : QStringLiteral("give --scale ADDRESS (one or more) or --found")};
    // Refuses a blank or whitespace-only address such as "  ".
    for (const QString& a : t.addresses)
        if (a.trimmed().isEmpty())
            throw UsageError{QStringLiteral("--scale needs an address")};
    return t;
}

// --jobs N, else the number of terminal.ini (8 unless set).
int takeJobs(const Context& ctx, Args& args) {
    const std::optional<QString> given = args.take(QStringLiteral("--jobs"));
    if (!given)
        return ReadTransferSettings(ctx.folder.terminalIni()).jobs;
    bool ok = false;
    const int jobs = given->toInt(&ok);
    // Refuses a value that is not an integer, or one below 1 or above TransferSettings::MaxJobs.
    if (!ok || jobs < 1 || jobs > TransferSettings::MaxJobs)
        throw UsageError{
            QStringLiteral("--jobs needs a number from 1 to %1").arg(TransferSettings::MaxJobs)};
    return jobs;
}

// The lines of a run of several scales at once: each notice behind its scale's address,
// so the scales' lines can be told apart; the summary at the end.
class ScaleLines {
public:
    // The address list is copied, so an event's target index maps to its address even though
    // runTransfer keeps its own list.
    ScaleLines(QTextStream& out, const QStringList& addresses)
        : m_out(out), m_addresses(addresses) {}
    void show(const TurnEvent& e) {
        // Only Message events are printed. An out-of-range target prints an empty prefix, because
        // value() returns an empty string.
        if (e.type != TurnEvent::Type::Message)
            return;
        for (const QString& line : e.lines)
            m_out << m_addresses.value(e.target) << ": " << line << Qt::endl;
    }

private:
    QTextStream& m_out;
    QStringList m_addresses;
};

// Whether an address names a serial port (a bad COM address too: its link says why).
bool isSerialAddress(const QString& address) {
    // A COM address that fails to parse counts as serial. The serial map is then installed, and
    // the link itself reports the error when the transfer opens it.
    try {
        return ScaleAddress::parse(address).isSerial();
    } catch (const LinkError&) {
        return true;
    }
}

enum class Run { Upload, Download, Totals };

// The order is: take and check options, discover or read the pending list, install the serial map
// if needed, then run. Download runs with one job and never takes --jobs, so a --jobs given to
// download is left over for expectEmpty.
int runTransfer(Context& ctx, Args& args, Run run) {
    Targets targets = takeTargets(args, run == Run::Upload);
    const PassOptions pass = takePassOptions(ctx, args);
    const bool pauses = args.takeFlag(QStringLiteral("--pauses"));
    const int jobs = run == Run::Download ? 1 : takeJobs(ctx, args);
    // --changed-only is taken only for upload. For the other runs it stays in the arguments and is
    // left to expectEmpty.
    const bool changedOnly = run == Run::Upload && args.takeFlag(QStringLiteral("--changed-only"));
    args.expectEmpty();
    // Discovery options have no meaning without --found.
    if (pass.passOptionGiven && !targets.found)
        throw UsageError{QStringLiteral("--seconds, --interface and --no-serial go with --found")};
    // This only covers addresses named with --scale. A found list is checked again after
    // discovery.
    if (run == Run::Download && targets.addresses.size() > 1)
        throw UsageError{QStringLiteral("download takes one scale")};

    const QString name = run == Run::Upload     ? QStringLiteral("upload")
                         : run == Run::Download ? QStringLiteral("download")
                                                : QStringLiteral("totals");
    ctx.loadLanguage();
    PrintingSink sink(ctx.out, ctx.err);
    if (targets.found) {
        // The discovery result replaces the empty list. If nothing is found, troubleshooting text
        // is shown instead of running.
        targets.addresses = runDiscoveryPass(pass.discovery).addresses;
        if (targets.addresses.isEmpty()) {
            sink.showTroubleshooting(TroubleshootingLines(
                run == Run::Upload ? TroubleshootingFor::Upload : TroubleshootingFor::Download));
            return ExitFailed;
        }
        if (run == Run::Download && targets.addresses.size() > 1) {
            ctx.err << "dmctl download: more than one scale found ("
                    << targets.addresses.join(QStringLiteral(", ")) << "); name one with --scale"
                    << Qt::endl;
            return ExitFailed;
        }
    }

    // The serial links take their devices from the map; a run over network scales alone
    // asks the system for no serial port.
    if (std::any_of(targets.addresses.begin(), targets.addresses.end(), isSerialAddress))
        setActiveSerialPortMap(pass.serialPorts());

    // Both pause objects live for the whole run; setup takes a reference to the one that --pauses
    // picks.
    NoPauses none;
    SleepingPauses sleeping;
    ErrorStreamNotifier notifier(ctx.err);
    try {
        Database db;
        db.open(ctx.databasePath());
        if (targets.pending) {
            // The scratch directory is removed when this block ends, so it only serves the
            // PendingScales call.
            const QTemporaryDir scratch;
            targets.addresses = PendingScales(db, scratch.path());
            if (targets.addresses.isEmpty()) {
                ctx.out << "dmctl upload: no scale is pending" << Qt::endl;
                return ExitOk;
            }
            // Pending addresses are known only now, so the serial check from before the database
            // was opened is repeated for them.
            if (std::any_of(targets.addresses.begin(), targets.addresses.end(), isSerialAddress))
                setActiveSerialPortMap(pass.serialPorts());
        }
        // The workers wait the pauses of the scales' turns themselves, so each notice is
        // printed when it shows.
        TransferSetup setup(db, ctx.folder.exportFolder(), sink,
                            pauses ? static_cast<TransferPauses&>(sleeping) : none, notifier);
        setup.jobs = jobs;
        setup.changedOnly = changedOnly;
        setup.workerPauses = pauses;
        setup.journalDays = ReadTransferSettings(ctx.folder.terminalIni()).journalDays;
        ScaleLines lines(ctx.out, targets.addresses);
        // Prefixed lines are used only for a parallel run over more than one scale. With 8 jobs
        // but one scale, the plain sink output is used.
        const bool side = jobs > 1 && targets.addresses.size() > 1;
        if (side)
            setup.present = [&lines](const TurnEvent& e) { lines.show(e); };
        // Creates the export folder before the run.
        QDir().mkpath(setup.exportFolder);
        db.keypads().first();
        TransferOutcome outcome;
        switch (run) {
        case Run::Upload:
            outcome = RunUpload(setup, targets.addresses);
            break;
        case Run::Download:
            // There is exactly one address here: a --scale download is refused above with two or
            // more, a found download with two or more returns early, and an empty found list has
            // already returned.
            outcome = RunDownload(setup, targets.addresses.first());
            break;
        case Run::Totals:
            outcome = RunTotals(setup, targets.addresses);
            break;
        }
        // The completed/failed summary is printed only for prefixed runs that did not fail as a
        // whole.
        if (side && !outcome.failed) {
            FleetSummary summary;
            for (const ScaleOutcome& scale : outcome.scales)
                ++(scale.completed ? summary.completed : summary.failed);
            ctx.out << summary.text() << Qt::endl;
        }
        if (!outcome.journalError.isEmpty())
            ctx.err << "dmctl " << name << ": " << outcome.journalError << Qt::endl;
        // Each scale whose turn ended with an error names it on standard error too.
        for (const ScaleOutcome& scale : outcome.scales)
            if (!scale.error.isEmpty())
                ctx.err << "dmctl " << name << ": " << scale.address << ": " << scale.error
                        << Qt::endl;
        if (outcome.failed)
            ctx.err << "dmctl " << name << ": " << outcome.error << Qt::endl;
        // Any scale that did not complete makes the exit code ExitFailed, even when its error was
        // printed above.
        return outcome.allCompleted() ? ExitOk : ExitFailed;
    } catch (const std::exception& e) {
        ctx.err << "dmctl " << name << ": " << detail::errorText(e) << Qt::endl;
        return ExitFailed;
    }
}

const Registrar uploadCommand{
    {QStringLiteral("upload"),
     QStringLiteral(
         "upload (--scale ADDRESS... | --found [--seconds N] "
         "[--interface ADDRESS/MASK]... [--no-serial] | --pending) [--jobs N] [--changed-only] "
         "[--serial-ports LIST] [--pauses]"),
     [](Context& ctx, Args& args) { return runTransfer(ctx, args, Run::Upload); }}};
const Registrar downloadCommand{
    {QStringLiteral("download"),
     QStringLiteral(
         "download (--scale ADDRESS | --found [--seconds N] "
         "[--interface ADDRESS/MASK]... [--no-serial]) [--serial-ports LIST] [--pauses]"),
     [](Context& ctx, Args& args) { return runTransfer(ctx, args, Run::Download); }}};
const Registrar totalsCommand{
    {QStringLiteral("totals"),
     QStringLiteral("totals (--scale ADDRESS... | --found [--seconds N] "
                    "[--interface ADDRESS/MASK]... [--no-serial]) [--jobs N] [--serial-ports LIST] "
                    "[--pauses]"),
     [](Context& ctx, Args& args) { return runTransfer(ctx, args, Run::Totals); }}};

} // namespace

} // namespace dm::cli
