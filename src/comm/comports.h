#pragma once

#include "platform/serialports.h"

#include <QStringList>

#include <functional>

namespace dm {

// The start-up probe of COM1 to COM9: the decimal numbers ("1".."9") of the ports that
// open with the link's settings, each closed again at once.
QStringList probeComPorts();

// Reads the COMn-to-device map afresh at every call, from the system's ports and the
// Serial section of the terminal.ini: what each discovery pass probes, so that an adapter
// plugged in, or a port added to the file, while the program runs is found.
std::function<SerialPortMap()> serialPortMapReader(const QString& terminalIni);

} // namespace dm
