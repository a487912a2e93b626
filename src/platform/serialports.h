#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace dm {

// Which device stands behind each of the serial port names COM1 to COM9. When
// terminal.ini has a section Serial, its keys COM1 to COM9 alone name the ports
// (COM3=/dev/ttyUSB0, or a pseudo-terminal; a section whose keys are all empty names
// none, so no device is ever opened). Without that section the ports the system reports,
// in the order of their device paths, take COM1, COM2, ... in turn.
class SerialPortMap {
public:
    static constexpr int PortCount = 9;

    SerialPortMap() = default;
    // The map of the given terminal.ini (a missing file has no section Serial). The
    // system is asked for its ports only when the file names none.
    static SerialPortMap load(const QString& terminalIni);
    // The same over a given list of system ports.
    static SerialPortMap load(const QString& terminalIni, const QStringList& systemPorts);
    // A map from a list of ports separated by commas, each COMn=DEVICE or a bare DEVICE;
    // the bare devices take the lowest numbers that no COMn= item names, in their order.
    // An empty list names no port. Nothing, and the reason in error, when an item is
    // not of that form, names a number twice, or there are more than nine ports.
    static std::optional<SerialPortMap> fromList(const QString& list, QString* error = nullptr);
    // The system's ports in device-path order, at most nine.
    static QStringList systemPorts();

    // The device path of COMn, n from 1 to 9; empty when none is known.
    QString devicePath(int portNumber) const;
    void setDevicePath(int portNumber, const QString& path);

private:
    std::array<QString, PortCount> m_paths;
};

// The map the serial links use. Until set it is loaded once from the terminal.ini of
// the executable's program folder. Safe to call from any thread.
SerialPortMap activeSerialPortMap();
void setActiveSerialPortMap(const SerialPortMap& map);

// Waits until the bytes written to an open serial device (its file descriptor) have
// left the driver's output queue, at most timeoutMs. False on a time-out.
bool waitSerialOutputSent(qintptr handle, int timeoutMs);

} // namespace dm
