#include "app/inifile.h"
#include "platform/serialports.h"

#include "testsupport.h"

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

// A Serial section in terminal.ini names the ports alone: the system's own stay out, and a
// section whose keys are empty leaves no port at all.
TEST(SerialPortMap, TheSerialSectionAloneNamesThePorts) {
    struct Case {
        const char* ini; // the terminal.ini, or nullptr for none
        const char* paths;
    };
    const Case cases[] = {
        {nullptr, "/dev/ttyS0 /dev/ttyUSB0 - - - - - - -"},
        {"[Global]\r\nLanguage=ENG\r\n", "/dev/ttyS0 /dev/ttyUSB0 - - - - - - -"},
        {"[Serial]\r\nCOM3=/tmp/ttyA\r\n", "- - /tmp/ttyA - - - - - -"},
        {"[serial]\r\ncom9= /tmp/ttyB \r\nCOM10=/tmp/ttyC\r\n", "- - - - - - - - /tmp/ttyB"},
        {"[Serial]\r\nCOM1=\r\n", "- - - - - - - - -"},
        {"[Serial]\r\n[Global]\r\nLanguage=ENG\r\n", "- - - - - - - - -"},
    };
    const QStringList system{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("terminal.ini"));
        if (c.ini)
            writeFile(ini, c.ini);
        EXPECT_EQ(paths(SerialPortMap::load(ini, system)), c.paths)
            << (c.ini ? c.ini : "(no file)");
    }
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
