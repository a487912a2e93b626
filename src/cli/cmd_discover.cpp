// dmctl discover: one discovery pass, one line per answer (plain words, or a JSON object).
#include "cli/cli.h"

#include "cli/passoptions.h"
#include "comm/discovery.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace dm::cli {

namespace {

// One scale found: "ADDRESS MODE WORD" (no word for a mode that has none), or with json
// {"address": ..., "mode": ..., "mode_word": ...} on one line ("" for no word).
QString foundLine(const QString& address, QChar mode, bool json) {
    // The mode is printed as its character code, so a null QChar, given when a scale reported no
    // mode, prints as 0.
    const int code = int(mode.unicode());
    const QString word = scaleModeWord(mode);
    if (json) {
        const QJsonObject o{{QStringLiteral("address"), address},
                            {QStringLiteral("mode"), code},
                            {QStringLiteral("mode_word"), word}};
        // Compact output keeps each object on one line, so there is still one answer per line.
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    QString line = address + u' ' + QString::number(code);
    if (!word.isEmpty())
        line += u' ' + word;
    return line;
}

// The shared pass options are taken before the two flags, and expectEmpty refuses anything left
// over, all before any discovery starts.
int runDiscover(Context& ctx, Args& args) {
    PassOptions pass = takePassOptions(ctx, args);
    const bool verbose = args.takeFlag(QStringLiteral("--verbose"));
    const bool json = args.takeFlag(QStringLiteral("--json"));
    args.expectEmpty();

    DiscoveryOptions& options = pass.discovery;
    // The serial probes report from a thread of their own.
    std::mutex printing;
    // Progress goes to the error stream, so the output stream holds only the answers. The lock
    // keeps a line from the serial probe thread from mixing with one from another thread.
    const auto note = [&ctx, &printing](const QString& line) {
        const std::lock_guard lock(printing);
        ctx.err << line << Qt::endl;
    };
    // Without --verbose no callback is set here, and only the answers are printed.
    if (verbose) {
        options.onBroadcast = [note](const QString& address) {
            note(QStringLiteral("broadcast ") + address);
        };
        options.onBroadcastFailed = [note](const QString& address, const QString& error) {
            note(QStringLiteral("broadcast %1 failed: %2").arg(address, error));
        };
        options.onSerialProbe = [note](int port, const QString& device) {
            note(QStringLiteral("probe COM%1 %2").arg(port).arg(device));
        };
        options.onConsoleSkipped = [note](int port, const QString& device) {
            note(QStringLiteral("not probed, the system console: COM%1 %2").arg(port).arg(device));
        };
        // The port map reader is wrapped, not replaced: the wrapper calls the original reader,
        // lists the ports 1 to PortCount that have a device, says when none is probed and returns
        // the same map. When no reader is set there is nothing to wrap.
        if (options.serialPortMap)
            options.serialPortMap = [read = options.serialPortMap, note] {
                const SerialPortMap map = read();
                QString line = QStringLiteral("serial ports");
                for (int n = 1; n <= SerialPortMap::PortCount; ++n)
                    if (!map.devicePath(n).isEmpty())
                        line += QStringLiteral(" COM%1=%2").arg(n).arg(map.devicePath(n));
                if (!map.probesPorts())
                    line += QStringLiteral(" (none probed)");
                note(line);
                return map;
            };
    }
    ctx.loadLanguage();
    const FoundScales found = runDiscoveryPass(options);
    // modes can be shorter than addresses. value(i) then gives an empty string, which becomes a
    // null QChar and prints as code 0. Only the first character of a mode is used.
    for (qsizetype i = 0; i < found.addresses.size(); ++i) {
        const QString m = found.modes.value(i);
        const QChar mode = m.isEmpty() ? QChar() : m[0];
        ctx.out << foundLine(found.addresses[i], mode, json) << '\n';
    }
    // Finding no scale is still success: nothing is printed and ExitOk is returned.
    return ExitOk;
}

// A namespace-scope object, so the command is registered under "discover", with this usage line,
// before main runs.
const Registrar registrar{
    {QStringLiteral("discover"),
     QStringLiteral("discover [--seconds N] [--interface ADDRESS/MASK]... "
                    "[--no-serial] [--serial-ports LIST] [--verbose] [--json]"),
     runDiscover}};

} // namespace

} // namespace dm::cli
