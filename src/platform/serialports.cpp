/*
 * Maps the names COM1 to COM9 to serial device paths and keeps one process-wide map. A map comes
 * from terminal.ini or from a comma-separated list, or is set slot by slot. In terminal.ini, the
 * section Serial and its Probe key decide whether the system's port list is used at all. The
 * system's list is filtered by a console check that reads the kernel's console files and compares
 * against the console node. activeSerialPortMap loads the shared map lazily under a mutex, and
 * setActiveSerialPortMap replaces it.
 */
#include "platform/serialports.h"

#include "app/inifile.h"
#include "app/programfolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <optional>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

namespace dm {

QStringList SerialPortMap::systemPorts() {
    QStringList paths;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& p : ports)
        if (!isSystemConsole(p.systemLocation()))
            paths.append(p.systemLocation());
    // Sorting by device path makes the numbers depend on the paths, not on the order the system
    // reports them in. Ports after the ninth in that order are dropped.
    std::sort(paths.begin(), paths.end());
    if (paths.size() > PortCount)
        paths.resize(PortCount);
    return paths;
}

namespace {

const QString serialSection = QStringLiteral("Serial");

const QString probeKey = QStringLiteral("Probe");

bool namesPorts(const IniFile& ini) {
    // Section names compare in any case, so [serial] counts too.
    return ini.sections().contains(serialSection, Qt::CaseInsensitive);
}

SerialProbe probeOf(const IniFile& ini) {
    if (!namesPorts(ini))
        return SerialProbe::All;
    // A value that names no mode keeps the section's own meaning: its ports alone.
    return serialProbeFromKeyword(ini.value(serialSection, probeKey)).value_or(SerialProbe::Listed);
}

// The port number of "COMn" (any case), n from 1 to 9; 0 for anything else.
int comNumber(const QString& name) {
    // Only a single digit is accepted: "COM10" and "COM0" give 0, while "com3" gives 3.
    if (name.size() != 4 || !name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        return 0;
    const int n = name[3].digitValue();
    return n >= 1 && n <= SerialPortMap::PortCount ? n : 0;
}

} // namespace

QString serialProbeKeyword(SerialProbe probe) {
    switch (probe) {
    case SerialProbe::All:
        return QStringLiteral("all");
    case SerialProbe::Listed:
        return QStringLiteral("list");
    case SerialProbe::None:
        return QStringLiteral("none");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

std::optional<SerialProbe> serialProbeFromKeyword(const QString& keyword) {
    // The keyword is trimmed and compared in any case, so " LIST " gives Listed.
    for (SerialProbe p : {SerialProbe::All, SerialProbe::Listed, SerialProbe::None})
        if (keyword.trimmed().compare(serialProbeKeyword(p), Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

SerialProbe SerialPortMap::probeSetting(const QString& terminalIni) {
    return probeOf(IniFile(terminalIni));
}

SerialPortMap SerialPortMap::load(const QString& terminalIni) {
    const IniFile ini(terminalIni);
    // In Listed mode the system's ports are never used, so the system is not asked for them.
    return load(terminalIni, probeOf(ini) == SerialProbe::Listed ? QStringList() : systemPorts());
}

SerialPortMap SerialPortMap::load(const QString& terminalIni, const QStringList& system) {
    SerialPortMap map;
    const IniFile ini(terminalIni);
    const SerialProbe probe = probeOf(ini);
    // In All and None, the system ports fill COM1 upward in the given order; in Listed, the map
    // starts empty.
    if (probe != SerialProbe::Listed)
        for (int i = 0; i < system.size() && i < PortCount; ++i)
            map.m_paths[size_t(i)] = system[i];
    map.m_probes = probe != SerialProbe::None;
    if (!namesPorts(ini))
        return map;
    // A COMn key with a device overrides that number's system port, and an empty or absent key
    // leaves the system port in place. For example, Probe=all, system ports [/dev/ttyS1,
    // /dev/ttyUSB0] and COM2=/dev/pts/3 give COM1=/dev/ttyS1 and COM2=/dev/pts/3.
    for (int n = 1; n <= PortCount; ++n) {
        const QString key = QStringLiteral("COM") + QString::number(n);
        const QString path = ini.value(serialSection, key).trimmed();
        if (!path.isEmpty() || probe == SerialProbe::Listed)
            map.m_paths[size_t(n - 1)] = path;
    }
    return map;
}

std::optional<SerialPortMap> SerialPortMap::fromList(const QString& list, QString* error) {
    // Each failure stores its reason only when the caller passed error, and yields no map.
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    SerialPortMap map;
    QStringList bare;
    // KeepEmptyParts lets "a,,b" or a trailing comma be seen as an error, while a list that is
    // blank as a whole gives an empty map.
    for (const QString& raw : list.split(u',', Qt::KeepEmptyParts)) {
        const QString item = raw.trimmed();
        if (item.isEmpty()) {
            if (list.trimmed().isEmpty())
                break;
            return fail(QStringLiteral("an empty item"));
        }
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0) {
            bare.append(item);
            continue;
        }
        const int n = comNumber(item.left(eq).trimmed());
        const QString path = item.mid(eq + 1).trimmed();
        if (n == 0 || path.isEmpty())
            return fail(QStringLiteral("\"%1\" is not COMn=DEVICE with n from 1 to 9").arg(item));
        // A slot that is already set means the same COMn appeared twice.
        if (!map.devicePath(n).isEmpty())
            return fail(QStringLiteral("COM%1 is named twice").arg(n));
        map.setDevicePath(n, path);
    }
    // Bare devices take the free numbers from 1 upward, in list order, after all COMn= items are
    // placed. For example, "ttyA, COM1=ttyB, ttyC" gives COM1=ttyB, COM2=ttyA and COM3=ttyC.
    int next = 1;
    for (const QString& path : bare) {
        while (next <= PortCount && !map.devicePath(next).isEmpty())
            ++next;
        if (next > PortCount)
            return fail(QStringLiteral("more than %1 ports").arg(PortCount));
        map.setDevicePath(next, path);
    }
    return map;
}

QString SerialPortMap::devicePath(int portNumber) const {
    // Numbers outside 1 to 9 give an empty path here and are ignored by setDevicePath, so index
    // n-1 always stays within the array.
    if (portNumber < 1 || portNumber > PortCount)
        return {};
    return m_paths[size_t(portNumber - 1)];
}

void SerialPortMap::setDevicePath(int portNumber, const QString& path) {
    if (portNumber >= 1 && portNumber <= PortCount)
        m_paths[size_t(portNumber - 1)] = path;
}

QList<int> SerialPortMap::probedPorts() const {
    QList<int> ports;
    // A map that does not probe gives no ports, even when it has devices.
    if (!m_probes)
        return ports;
    for (int n = 1; n <= PortCount; ++n)
        if (!devicePath(n).isEmpty())
            ports.append(n);
    return ports;
}

namespace {

QString readSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB are read; a missing or unreadable file gives an empty text, which adds no
    // console.
    return QString::fromLocal8Bit(f.read(64 * 1024));
}

// "ttyS0" stands for /dev/ttyS0; a full path stays as it is.
QString devicePathOf(const QString& name) {
    return name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
}

// The file a path leads to once links are followed; the path itself when it leads
// nowhere.
QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// The identity of a character device's node (its file system and inode); nothing for
// anything else.
std::optional<std::pair<dev_t, ino_t>> characterNode(const QString& path) {
    struct stat st {};
    // stat follows links, so a link to a device node gives the node's own identity.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

} // namespace

QStringList systemConsoleDevices(const ConsoleSources& sources) {
    QStringList devices;
    // Empty names and duplicates are skipped, and the first order is kept.
    const auto add = [&devices](const QString& path) {
        if (!path.isEmpty() && !devices.contains(path))
            devices.append(path);
    };
    const QStringList active =
        readSmallFile(sources.activeFile)
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& name : active)
        add(devicePathOf(name));
    // console=NAME[,OPTIONS], up to the "--" that ends the kernel's own parameters.
    const QStringList words =
        readSmallFile(sources.commandLine)
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (word == QStringLiteral("--"))
            break;
        if (word.startsWith(QStringLiteral("console=")))
            add(devicePathOf(word.mid(8).section(u',', 0, 0)));
    }
    const QFileInfo node(sources.consoleNode);
    // Only a link adds a device here; a plain console node is matched by identity in
    // isSystemConsole instead.
    if (node.isSymLink())
        add(resolved(sources.consoleNode));
    return devices;
}

bool isSystemConsole(const QString& devicePath, const ConsoleSources& sources) {
    if (devicePath.isEmpty())
        return false;
    // Both sides are resolved, so a link that leads to the console's device also matches.
    const QString path = resolved(devicePath);
    for (const QString& console : systemConsoleDevices(sources))
        if (resolved(console) == path)
            return true;
    // The console node may be the console's own device node mounted over it (a
    // container's /dev/console is often the terminal it was started on).
    const auto node = characterNode(devicePath);
    // Both paths must be character devices: when the console node is missing, the right side is
    // empty and nothing matches.
    return node && node == characterNode(sources.consoleNode);
}

namespace {
// The mutex guards the lazy load as well as reads and writes, so two threads never load at once,
// and callers get a copy.
std::mutex mapMutex;
std::optional<SerialPortMap> activeMap;
} // namespace

SerialPortMap activeSerialPortMap() {
    std::lock_guard lock(mapMutex);
    if (!activeMap)
        activeMap = SerialPortMap::load(ProgramFolder::ofExecutable().terminalIni());
    return *activeMap;
}

void setActiveSerialPortMap(const SerialPortMap& map) {
    std::lock_guard lock(mapMutex);
    activeMap = map;
}

bool waitSerialOutputSent(qintptr handle, int timeoutMs) {
    // In QDeadlineTimer a negative timeoutMs never expires, so the wait then lasts until the queue
    // empties.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int queued = 0;
        // A device that cannot tell its queue (some pseudo-terminals) counts as sent.
        if (ioctl(int(handle), TIOCOUTQ, &queued) != 0 || queued <= 0)
            return true;
        if (deadline.hasExpired())
            return false;
        // The queue is polled every 0.2 ms and checked before the deadline, so a queue that
        // empties as time runs out still gives true.
        QThread::usleep(200);
    }
}

} // namespace dm
