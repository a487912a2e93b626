#pragma once

#include "platform/serialports.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dm {

// Reads the COMn-to-device map afresh at every call, from the Serial section of the
// terminal.ini or else the system's ports: what each discovery pass probes, so that an
// adapter plugged in, or a port added to the file, while the program runs is found.
std::function<SerialPortMap()> serialPortMapReader(const QString& terminalIni);

// The serial probing as the settings page shows and changes it: the probe mode and the
// ports that section Serial names, as a list "COM1=/dev/ttyUSB0, COM3=/dev/ttyS1".
struct SerialProbeSetting {
    SerialProbe probe = SerialProbe::All;
    QString ports;
    bool operator==(const SerialProbeSetting&) const = default;
};

SerialProbeSetting readSerialProbeSetting(const QString& terminalIni);

// Writes key Probe of section Serial and, for the Listed mode, its keys COM1 to COM9 from
// the list (the ports it does not name emptied); the other modes leave those keys as
// they are, where they name devices for the numbers they give. Throws UserError, with
// the file as it was, for a list that is not COMn=DEVICE or DEVICE items, or when the
// file cannot be written.
void writeSerialProbeSetting(const QString& terminalIni, const SerialProbeSetting& setting);

// One line that tells which ports a map has discovery probe ("Probed: COM1 /dev/ttyUSB0,
// COM2 /tmp/ttyA", or that none is), and one that names the system consoles, which are
// never probed (none when there is no console).
QStringList describeSerialProbing(const SerialPortMap& map, const QStringList& consoles);

} // namespace dm
