#include "comm/comports.h"

#include "platform/serialports.h"

namespace dm {

std::function<SerialPortMap()> serialPortMapReader(const QString& terminalIni) {
    return [terminalIni] { return SerialPortMap::load(terminalIni); };
}

} // namespace dm
