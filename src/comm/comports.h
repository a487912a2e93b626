#pragma once

#include "platform/serialports.h"

#include <functional>

namespace dm {

// Reads the COMn-to-device map afresh at every call, from the Serial section of the
// terminal.ini or else the system's ports: what each discovery pass probes, so that an
// adapter plugged in, or a port added to the file, while the program runs is found.
std::function<SerialPortMap()> serialPortMapReader(const QString& terminalIni);

} // namespace dm
