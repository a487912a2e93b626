/*
 * Turns the window program's command line into one of three start requests and gives the texts
 * printed for the two that end at once. startRequest decides; the help text is fixed, and the
 * version text is built from ReadFileVersion.
 */
#include "app/startoptions.h"

#include "app/fileversion.h"

namespace dm {

StartRequest startRequest(const QStringList& args) {
    // Arguments are looked at in order and the first help or version option returns at once, so
    // "-v --help" gives Version. Any other argument, an unknown one included, is passed over and
    // left to the window.
    for (const QString& a : args) {
        if (a == u"--help" || a == u"-h" || a == u"-?")
            return StartRequest::Help;
        if (a == u"--version" || a == u"-v")
            return StartRequest::Version;
    }
    // No arguments at all, or none of the five options, give Window.
    return StartRequest::Window;
}

QString startHelpText() {
    return QStringLiteral(
        "usage: datamanager [--help | --version]\n"
        "\n"
        "Data Manager keeps the goods, ticket lines, operators, keypads and sales totals of\n"
        "the shop's scales in one database file, and sends them to the scales and fetches\n"
        "them back. Without options it opens its window.\n"
        "\n"
        "The program folder is the folder of this executable: System/terminal.ini holds the\n"
        "settings, Data/Base.sqlite is the default database, Languages/ holds the texts and\n"
        "the help pages.\n"
        "\n"
        "options:\n"
        "  -h, --help     print this help and end\n"
        "  -v, --version  print the version and end\n"
        "\n"
        "dmctl does the same work without a window: see dmctl --help.\n");
}

QString startVersionText() {
    // Ends in a newline like the help text, so either can be printed as it stands.
    return QStringLiteral("datamanager ") + ReadFileVersion() + u'\n';
}

} // namespace dm
