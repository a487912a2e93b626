#pragma once

#include <QString>
#include <QStringList>

namespace dm {

// What the command line of the window program asks for before any window is made.
enum class StartRequest {
    Window,  // start as usual; the arguments are left to the window (Qt's own options)
    Help,    // --help, -h or -?: print the usage and end
    Version, // --version or -v: print the version and end
};

// args: the arguments after the program's name. The first of the options above decides.
StartRequest startRequest(const QStringList& args);

// The usage printed for --help.
QString startHelpText();
// "datamanager 1.2.0.0": the version as the window's caption shows it.
QString startVersionText();

} // namespace dm
