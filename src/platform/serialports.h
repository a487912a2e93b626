#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace dm {

// Which serial ports discovery probes, by key Probe of section Serial of terminal.ini.
enum class SerialProbe {
    All,    // "all": every port of the map
    Listed, // "list", or a section Serial without the key: the ports its COMn keys name
    None,   // "none": no port; the map still serves the transfers to COMn
};

// The Probe key's value for a mode, and the mode of a value (any case; nothing for a
// value that is none of the three).
QString serialProbeKeyword(SerialProbe probe);
std::optional<SerialProbe> serialProbeFromKeyword(const QString& keyword);

// Which device stands behind each of the serial port names COM1 to COM9, and whether
// discovery probes them.
//
// Without a section Serial in terminal.ini the ports the system reports, in the order of
// their device paths, take COM1, COM2, ... in turn, and are probed. With the section, its
// key Probe decides:
// - absent or "list": the keys COM1 to COM9 alone name the ports (COM3=/dev/ttyUSB0, or
//   a pseudo-terminal; keys that are all empty name none, so no device is ever opened),
//   and those are probed;
// - "all": the system's ports as without the section, each COMn key with a device taking
//   its number over, all probed;
// - "none": the same map as "all", none probed.
// The system console never takes a number from the system's list.
class SerialPortMap {
public:
    static constexpr int PortCount = 9;

    SerialPortMap() = default;
    // The map of the given terminal.ini (a missing file has no section Serial). The
    // system is asked for its ports only when the file's setting uses them.
    static SerialPortMap load(const QString& terminalIni);
    // The same over a given list of system ports.
    static SerialPortMap load(const QString& terminalIni, const QStringList& systemPorts);
    // The probe mode of the given terminal.ini (All without a section Serial).
    static SerialProbe probeSetting(const QString& terminalIni);
    // A map from a list of ports separated by commas, each COMn=DEVICE or a bare DEVICE;
    // the bare devices take the lowest numbers that no COMn= item names, in their order.
    // An empty list names no port. Nothing, and the reason in error, when an item is
    // not of that form, names a number twice, or there are more than nine ports.
    static std::optional<SerialPortMap> fromList(const QString& list, QString* error = nullptr);
    // The system's ports in device-path order, at most nine; the system console is not
    // among them.
    static QStringList systemPorts();

    // The device path of COMn, n from 1 to 9; empty when none is known.
    QString devicePath(int portNumber) const;
    void setDevicePath(int portNumber, const QString& path);

    // Whether discovery probes the ports of the map (true unless the setting is "none").
    bool probesPorts() const { return m_probes; }
    void setProbesPorts(bool probes) { m_probes = probes; }
    // The port numbers discovery probes: those with a device, when the map probes.
    QList<int> probedPorts() const;

private:
    std::array<QString, PortCount> m_paths;
    bool m_probes = true;
};

// Where the system tells which device carries its console. The defaults are the
// system's own files; tests give files of their own.
struct ConsoleSources {
    QString activeFile = QStringLiteral("/sys/class/tty/console/active"); // "tty0 ttyS0"
    QString commandLine = QStringLiteral("/proc/cmdline");                // console=ttyS0,...
    QString consoleNode = QStringLiteral("/dev/console");
};

// The devices of the system console ("/dev/ttyS0"): the consoles the kernel has active,
// those named by console= on its command line, and the target of the console node when
// it is a link. A serial console carries the system's messages and often a login, so no
// request is ever sent to it.
QStringList systemConsoleDevices(const ConsoleSources& sources = {});
// Whether a device path is the system console: the same file once links are followed,
// or the very device the console node stands for. Only looks, never opens.
bool isSystemConsole(const QString& devicePath, const ConsoleSources& sources = {});

// The map the serial links use. Until set it is loaded once from the terminal.ini of
// the executable's program folder. Safe to call from any thread.
SerialPortMap activeSerialPortMap();
void setActiveSerialPortMap(const SerialPortMap& map);

// Waits until the bytes written to an open serial device (its file descriptor) have
// left the driver's output queue, at most timeoutMs. False on a time-out.
bool waitSerialOutputSent(qintptr handle, int timeoutMs);

} // namespace dm
