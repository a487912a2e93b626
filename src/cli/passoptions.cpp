/*
 * Turns the discovery options shared by `discover` and the `--found` transfers into a PassOptions,
 * throwing UsageError on the first bad value. --seconds, --interface and --no-serial each set
 * passOptionGiven, which the transfer commands use to refuse them without --found. The serial map
 * source is always set: either a fixed map parsed from --serial-ports, or a reader of
 * terminal.ini. Discovery gets that same source unless --no-serial is given.
 */
#include "cli/passoptions.h"

#include "comm/comports.h"

namespace dm::cli {

namespace {

InterfaceAddress parseInterface(const QString& text) {
    const qsizetype slash = text.indexOf(u'/');
    InterfaceAddress i{text.left(slash), slash < 0 ? QString() : text.mid(slash + 1)};
    if (slash < 0 || BroadcastAddress(i.address, i.netmask).isEmpty())
        throw UsageError{QStringLiteral("--interface needs ADDRESS/MASK, e.g. "
                                        "192.168.1.17/255.255.255.0")};
    return i;
}

} // namespace

PassOptions takePassOptions(const Context& ctx, Args& args) {
    PassOptions o;
    if (const auto s = args.take(QStringLiteral("--seconds"))) {
        bool ok = false;
        const double seconds = s->toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 3600)
            throw UsageError{QStringLiteral("--seconds needs a number from 0 to 3600")};
        // Seconds become milliseconds; 2.5 gives 2500, and 0 gives no listening time.
        o.discovery.listenMs = int(seconds * 1000);
        // The same wait for a serial port's answer, which runs beside the listening, so
        // that the pass lasts about N seconds (at most the link's own limit).
        o.discovery.serialTimings.firstByteMs =
            qMin(o.discovery.serialTimings.firstByteMs, o.discovery.listenMs);
        o.passOptionGiven = true;
    }
    const QStringList named = args.takeAll(QStringLiteral("--interface"));
    if (!named.isEmpty()) {
        QList<InterfaceAddress> list;
        for (const QString& n : named)
            list.append(parseInterface(n));
        // The parsed list is captured by copy, so the pass uses exactly the named interfaces.
        o.discovery.interfaces = [list] { return list; };
        o.passOptionGiven = true;
    }
    const bool noSerial = args.takeFlag(QStringLiteral("--no-serial"));
    o.passOptionGiven = o.passOptionGiven || noSerial;
    if (const auto list = args.take(QStringLiteral("--serial-ports"))) {
        QString error;
        const auto map = SerialPortMap::fromList(*list, &error);
        if (!map)
            throw UsageError{QStringLiteral("--serial-ports: ") + error};
        // The parsed map is copied into the function, so every call returns the same map instead
        // of reading a file.
        o.serialPorts = [map = *map] { return map; };
    } else {
        o.serialPorts = serialPortMapReader(ctx.folder.terminalIni());
    }
    // With --no-serial, discovery gets no serial map. serialPorts stays set either way.
    if (!noSerial)
        o.discovery.serialPortMap = o.serialPorts;
    return o;
}

} // namespace dm::cli
