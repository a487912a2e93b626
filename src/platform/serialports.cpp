#include "platform/serialports.h"

#include "app/inifile.h"
#include "app/programfolder.h"

#include <QDeadlineTimer>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <optional>

#include <sys/ioctl.h>
#include <termios.h>

namespace dm {

QStringList SerialPortMap::systemPorts() {
    QStringList paths;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& p : ports)
        paths.append(p.systemLocation());
    std::sort(paths.begin(), paths.end());
    if (paths.size() > PortCount)
        paths.resize(PortCount);
    return paths;
}

namespace {

const QString serialSection = QStringLiteral("Serial");

bool namesPorts(const IniFile& ini) {
    return ini.sections().contains(serialSection, Qt::CaseInsensitive);
}

// The port number of "COMn" (any case), n from 1 to 9; 0 for anything else.
int comNumber(const QString& name) {
    if (name.size() != 4 || !name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        return 0;
    const int n = name[3].digitValue();
    return n >= 1 && n <= SerialPortMap::PortCount ? n : 0;
}

} // namespace

SerialPortMap SerialPortMap::load(const QString& terminalIni) {
    const IniFile ini(terminalIni);
    return load(terminalIni, namesPorts(ini) ? QStringList() : systemPorts());
}

SerialPortMap SerialPortMap::load(const QString& terminalIni, const QStringList& system) {
    SerialPortMap map;
    const IniFile ini(terminalIni);
    if (!namesPorts(ini)) {
        for (int i = 0; i < system.size() && i < PortCount; ++i)
            map.m_paths[size_t(i)] = system[i];
        return map;
    }
    for (int n = 1; n <= PortCount; ++n) {
        const QString key = QStringLiteral("COM") + QString::number(n);
        map.m_paths[size_t(n - 1)] = ini.value(serialSection, key).trimmed();
    }
    return map;
}

std::optional<SerialPortMap> SerialPortMap::fromList(const QString& list, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    SerialPortMap map;
    QStringList bare;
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
        if (!map.devicePath(n).isEmpty())
            return fail(QStringLiteral("COM%1 is named twice").arg(n));
        map.setDevicePath(n, path);
    }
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
    if (portNumber < 1 || portNumber > PortCount)
        return {};
    return m_paths[size_t(portNumber - 1)];
}

void SerialPortMap::setDevicePath(int portNumber, const QString& path) {
    if (portNumber >= 1 && portNumber <= PortCount)
        m_paths[size_t(portNumber - 1)] = path;
}

namespace {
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
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int queued = 0;
        // A device that cannot tell its queue (some pseudo-terminals) counts as sent.
        if (ioctl(int(handle), TIOCOUTQ, &queued) != 0 || queued <= 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
}

} // namespace dm
