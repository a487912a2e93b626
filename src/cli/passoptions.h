#pragma once

#include "cli/cli.h"
#include "comm/discovery.h"
#include "platform/serialports.h"

#include <functional>

namespace dm::cli {

// What `discover` and the `--found` transfers share: the options of their discovery pass
// (--seconds N, which also bounds the wait for each serial port's answer, --interface
// ADDRESS/MASK..., --no-serial) and the serial ports named by --serial-ports LIST.
struct PassOptions {
    // The interfaces, the listening time, and unless --no-serial the serial port map
    // read at the start of the pass.
    DiscoveryOptions discovery;
    // The COMn-to-device map: that of --serial-ports, else that of the program folder's
    // terminal.ini (read afresh at each call).
    std::function<SerialPortMap()> serialPorts;
    // Whether --seconds, --interface or --no-serial was given.
    bool passOptionGiven = false;
};

// Takes those options out of the arguments; throws UsageError on a bad one.
PassOptions takePassOptions(const Context& ctx, Args& args);

} // namespace dm::cli
