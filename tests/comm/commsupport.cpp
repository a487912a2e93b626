/*
 * Helpers for the communication tests. They give the paths of the staged scale-sim and dmctl
 * programs, and a simulator process waited for until it prints ready. They also give a socat pair
 * of linked pseudo-terminals, and a way to set the process's serial port map from a terminal.ini.
 */
#include "commsupport.h"

#include "app/inifile.h"
#include "platform/serialports.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace dm::test {

QString scaleSimPath() {
    return stagedProgramFolder() + QStringLiteral("/scale-sim");
}

QString dmctlPath() {
    return stagedProgramFolder() + QStringLiteral("/dmctl");
}

SimProcess::~SimProcess() {
    stop();
}

bool SimProcess::start(const QStringList& args, const QStringList& prefix) {
    m_process = std::make_unique<QProcess>();
    if (prefix.isEmpty()) {
        m_process->start(scaleSimPath(), args);
    } else {
        // With a prefix, its first word is the program and the simulator path follows the rest;
        // for example, ip netns exec NAME scale-sim args.
        m_process->start(prefix.first(), prefix.mid(1) + QStringList{scaleSimPath()} + args);
    }
    if (!m_process->waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(5000);
    QByteArray out;
    // Reads output in 50 ms waits until ready appears, the process exits, or five seconds pass.
    // All the text read so far, trimmed, becomes the ready line.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(50);
        out += m_process->readAllStandardOutput();
        if (out.contains("ready")) {
            m_ready = QString::fromUtf8(out).trimmed();
            return true;
        }
    }
    return false;
}

void SimProcess::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Through "ip netns exec" the pid is that of the simulator itself (it execs).
        ::kill(pid_t(m_process->processId()), SIGTERM);
        // If the process has not exited three seconds after SIGTERM, it is killed.
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    m_process.reset();
}

QString SimProcess::output() const {
    // readAllStandardError drains the buffer, so each call gives only new text; the namespace
    // tests accumulate it.
    return m_process ? QString::fromUtf8(m_process->readAllStandardError()) : QString();
}

PtyPair::PtyPair() {
    m_socat = std::make_unique<QProcess>();
    // socat makes two raw pseudo-terminals without echo, joined to each other and linked as a and
    // b in the temporary folder.
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + first(),
                                             QStringLiteral("pty,raw,echo=0,link=") + second()});
    if (!m_socat->waitForStarted(3000))
        return;
    QDeadlineTimer deadline(5000);
    // The pair counts as valid only once both links exist, checked every 10 ms for five seconds.
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(first()) && QFileInfo::exists(second())) {
            m_valid = true;
            return;
        }
        QThread::msleep(10);
    }
}

PtyPair::~PtyPair() {
    if (m_socat && m_socat->state() != QProcess::NotRunning) {
        m_socat->terminate();
        if (!m_socat->waitForFinished(3000))
            m_socat->kill();
        m_socat->waitForFinished(3000);
    }
}

// Each given port is written to the Serial section as COMn.
void useSerialPorts(const QString& terminalIni, const QList<std::pair<int, QString>>& ports) {
    for (const auto& [n, path] : ports)
        writeIniValue(terminalIni, QStringLiteral("Serial"),
                      QStringLiteral("COM") + QString::number(n), path);
    // Only the named ports (a Serial section leaves the machine's own out, and ports the
    // file named before are dropped).
    SerialPortMap map = SerialPortMap::load(terminalIni);
    // Clears every port number from 1 to PortCount that the list does not name.
    for (int n = 1; n <= SerialPortMap::PortCount; ++n) {
        bool named = false;
        for (const auto& port : ports)
            named = named || port.first == n;
        if (!named)
            map.setDevicePath(n, QString());
    }
    setActiveSerialPortMap(map);
}

} // namespace dm::test
