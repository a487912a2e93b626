// dmctl discover: one discovery pass, one line per answer.
#include "cli/cli.h"

#include "cli/passoptions.h"
#include "comm/discovery.h"

namespace dm::cli {

namespace {

int runDiscover(Context& ctx, Args& args) {
    PassOptions pass = takePassOptions(ctx, args);
    const bool verbose = args.takeFlag(QStringLiteral("--verbose"));
    args.expectEmpty();

    DiscoveryOptions& options = pass.discovery;
    if (verbose) {
        options.onBroadcast = [&ctx](const QString& address) {
            ctx.err << "broadcast " << address << Qt::endl;
        };
        options.onBroadcastFailed = [&ctx](const QString& address, const QString& error) {
            ctx.err << "broadcast " << address << " failed: " << error << Qt::endl;
        };
        if (options.serialPortMap)
            options.serialPortMap = [read = options.serialPortMap, &ctx] {
                const SerialPortMap map = read();
                ctx.err << "serial ports";
                for (int n = 1; n <= SerialPortMap::PortCount; ++n)
                    if (!map.devicePath(n).isEmpty())
                        ctx.err << " COM" << n << '=' << map.devicePath(n);
                ctx.err << Qt::endl;
                return map;
            };
    }
    ctx.loadLanguage();
    const FoundScales found = runDiscoveryPass(options);
    for (qsizetype i = 0; i < found.addresses.size(); ++i) {
        const QString m = found.modes.value(i);
        const QChar mode = m.isEmpty() ? QChar() : m[0];
        ctx.out << found.addresses[i] << ' ' << int(mode.unicode());
        const QString word = scaleModeWord(mode);
        if (!word.isEmpty())
            ctx.out << ' ' << word;
        ctx.out << '\n';
    }
    return ExitOk;
}

const Registrar registrar{{QStringLiteral("discover"),
                           QStringLiteral("discover [--seconds N] [--interface ADDRESS/MASK]... "
                                          "[--no-serial] [--serial-ports LIST] [--verbose]"),
                           runDiscover}};

} // namespace

} // namespace dm::cli
