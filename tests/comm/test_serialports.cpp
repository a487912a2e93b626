#include "app/errors.h"
#include "app/inifile.h"
#include "comm/comports.h"
#include "platform/serialports.h"

#include "commsupport.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace dm;
using namespace dm::test;

namespace {

// The nine device paths of a map, "-" for a port without one.
std::string paths(const SerialPortMap& map) {
    QStringList out;
    for (int n = 1; n <= SerialPortMap::PortCount; ++n)
        out << (map.devicePath(n).isEmpty() ? QStringLiteral("-") : map.devicePath(n));
    return out.join(u' ').toStdString();
}

// The probed port numbers of a map, "-" for none.
std::string probed(const SerialPortMap& map) {
    QStringList out;
    for (int n : map.probedPorts())
        out << QString::number(n);
    return out.isEmpty() ? "-" : out.join(u' ').toStdString();
}

// Without a Serial section the system's ports are the ports, all probed. With it, key
// Probe chooses: absent or "list", the section's keys alone name the ports (an empty
// section names none); "all", the system's ports with the keys taking their numbers over;
// "none", the same map with nothing probed, so a scale added by hand on COMn still has
// its device.
TEST(SerialPortMap, TheSerialSectionChoosesThePortsAndWhichAreProbed) {
    struct Case {
        const char* ini; // the terminal.ini, or nullptr for none
        const char* paths;
        const char* probed;
    };
    const Case cases[] = {
        {nullptr, "/dev/ttyUSB1 /dev/ttyUSB0 - - - - - - -", "1 2"},
        {"[Global]\r\nLanguage=ENG\r\n", "/dev/ttyUSB1 /dev/ttyUSB0 - - - - - - -", "1 2"},
        {"[Serial]\r\nCOM3=/tmp/ttyA\r\n", "- - /tmp/ttyA - - - - - -", "3"},
        {"[serial]\r\ncom9= /tmp/ttyB \r\nCOM10=/tmp/ttyC\r\n", "- - - - - - - - /tmp/ttyB", "9"},
        {"[Serial]\r\nCOM1=\r\n", "- - - - - - - - -", "-"},
        {"[Serial]\r\n[Global]\r\nLanguage=ENG\r\n", "- - - - - - - - -", "-"},
        {"[Serial]\r\nProbe=list\r\nCOM2=/tmp/ttyA\r\n", "- /tmp/ttyA - - - - - - -", "2"},
        {"[Serial]\r\nProbe=ALL\r\nCOM2=/tmp/ttyA\r\nCOM4=/tmp/ttyB\r\nCOM1=\r\n",
         "/dev/ttyUSB1 /tmp/ttyA - /tmp/ttyB - - - - -", "1 2 4"},
        {"[Serial]\r\nProbe=all\r\n", "/dev/ttyUSB1 /dev/ttyUSB0 - - - - - - -", "1 2"},
        {"[Serial]\r\nProbe=none\r\nCOM3=/tmp/ttyA\r\n",
         "/dev/ttyUSB1 /dev/ttyUSB0 /tmp/ttyA - - - - - -", "-"},
        // A value that names no mode keeps the section's own meaning.
        {"[Serial]\r\nProbe=some\r\nCOM3=/tmp/ttyA\r\n", "- - /tmp/ttyA - - - - - -", "3"},
    };
    const QStringList system{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("/dev/ttyUSB0")};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("terminal.ini"));
        if (c.ini)
            writeFile(ini, c.ini);
        const SerialPortMap map = SerialPortMap::load(ini, system);
        EXPECT_EQ(paths(map), c.paths) << (c.ini ? c.ini : "(no file)");
        EXPECT_EQ(probed(map), c.probed) << (c.ini ? c.ini : "(no file)");
    }
}

// The settings page's choice goes into section Serial and comes back the same; a list it
// cannot read leaves the file as it was.
TEST(SerialProbeSetting, WrittenToTheSerialSectionAndReadBack) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("terminal.ini"));
    writeFile(ini, "[Global]\r\nLanguage=ENG\r\n[Serial]\r\nCOM5=/tmp/old\r\n");
    EXPECT_EQ(readSerialProbeSetting(ini),
              (SerialProbeSetting{SerialProbe::Listed, QStringLiteral("COM5=/tmp/old")}));

    writeSerialProbeSetting(ini, {SerialProbe::Listed, QStringLiteral("/tmp/a, COM3=/tmp/c")});
    EXPECT_EQ(
        readSerialProbeSetting(ini),
        (SerialProbeSetting{SerialProbe::Listed, QStringLiteral("COM1=/tmp/a, COM3=/tmp/c")}));
    EXPECT_EQ(paths(SerialPortMap::load(ini, {})), "/tmp/a - /tmp/c - - - - - -");

    // The other modes keep the ports named, for the numbers they give.
    writeSerialProbeSetting(ini, {SerialProbe::None, QStringLiteral("not read")});
    EXPECT_EQ(readSerialProbeSetting(ini),
              (SerialProbeSetting{SerialProbe::None, QStringLiteral("COM1=/tmp/a, COM3=/tmp/c")}));
    EXPECT_EQ(probed(SerialPortMap::load(ini, {})), "-");

    const QByteArray before = readFile(ini);
    EXPECT_THROW(
        writeSerialProbeSetting(ini, {SerialProbe::Listed, QStringLiteral("COM1=/a,COM1=/b")}),
        UserError);
    EXPECT_EQ(readFile(ini), before);
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Language")),
              QStringLiteral("ENG"));
}

// The console comes from the consoles the kernel has active, console= on its command
// line (not the words after "--", which are init's), and the target of the console node
// when it is a link; a path leading to one of them by a link is the console too.
TEST(SystemConsole, FoundFromTheKernelAndTheConsoleNode) {
    PtyPair pair;
    ASSERT_TRUE(pair.isValid());
    const QString pty = QFileInfo(pair.first()).symLinkTarget();
    ASSERT_FALSE(pty.isEmpty());
    QTemporaryDir dir;
    ConsoleSources sources;
    sources.activeFile = dir.filePath(QStringLiteral("active"));
    sources.commandLine = dir.filePath(QStringLiteral("cmdline"));
    sources.consoleNode = dir.filePath(QStringLiteral("console"));
    writeFile(sources.activeFile, "tty0 ttyS0\n");
    writeFile(sources.commandLine,
              "quiet console=ttyS1,115200n8 console=tty0 -- console=ttyS9 --init\n");
    ASSERT_TRUE(QFile::link(pty, sources.consoleNode));

    EXPECT_EQ(systemConsoleDevices(sources),
              (QStringList{QStringLiteral("/dev/tty0"), QStringLiteral("/dev/ttyS0"),
                           QStringLiteral("/dev/ttyS1"), pty}));
    // By another link to the same device.
    EXPECT_TRUE(isSystemConsole(pair.first(), sources));
    EXPECT_TRUE(isSystemConsole(QStringLiteral("/dev/ttyS1"), sources));
    EXPECT_FALSE(isSystemConsole(QStringLiteral("/dev/ttyS9"), sources));
    EXPECT_FALSE(isSystemConsole(pair.second(), sources));
    EXPECT_FALSE(isSystemConsole(QString(), sources));

    // Nothing to read: no console.
    const ConsoleSources none{dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b")),
                              dir.filePath(QStringLiteral("c"))};
    EXPECT_TRUE(systemConsoleDevices(none).isEmpty());
    EXPECT_FALSE(isSystemConsole(pair.first(), none));
}

TEST(SerialPortMap, FromAList) {
    struct Case {
        const char* list;
        const char* paths; // nullptr: refused
    };
    const Case cases[] = {
        {"", "- - - - - - - - -"},
        {"/dev/a", "/dev/a - - - - - - - -"},
        {"/dev/a, /dev/b", "/dev/a /dev/b - - - - - - -"},
        // Bare devices take the lowest numbers left free by the named ones.
        {"COM2=/dev/a,/dev/b,/dev/c", "/dev/b /dev/a /dev/c - - - - - -"},
        {"com9=/dev/z", "- - - - - - - - /dev/z"},
        {"/1,/2,/3,/4,/5,/6,/7,/8,/9", "/1 /2 /3 /4 /5 /6 /7 /8 /9"},
        {"/1,/2,/3,/4,/5,/6,/7,/8,/9,/10", nullptr},
        {"COM9=/9,/1,/2,/3,/4,/5,/6,/7,/8,/10", nullptr},
        {"COM0=/dev/a", nullptr},
        {"COM10=/dev/a", nullptr},
        {"COMX=/dev/a", nullptr},
        {"COM1=", nullptr},
        {"COM1=/dev/a,COM1=/dev/b", nullptr},
        {"/dev/a,,/dev/b", nullptr},
    };
    for (const Case& c : cases) {
        QString error;
        const auto map = SerialPortMap::fromList(QString::fromLatin1(c.list), &error);
        if (!c.paths) {
            EXPECT_FALSE(map) << c.list;
            EXPECT_FALSE(error.isEmpty()) << c.list;
            continue;
        }
        ASSERT_TRUE(map) << c.list << ": " << error.toStdString();
        EXPECT_EQ(paths(*map), c.paths) << c.list;
    }
}

} // namespace
