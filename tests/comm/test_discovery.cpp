#include "app/inifile.h"
#include "comm/comports.h"
#include "comm/discovery.h"
#include "platform/serialports.h"
#include "scalefiles/totalsfile.h"

#include "commsupport.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <tuple>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace dm;
using namespace dm::test;

namespace {

struct BroadcastCase {
    const char* address;
    const char* mask;
    const char* broadcast;
};

TEST(BroadcastAddress, OctetByOctet) {
    const BroadcastCase cases[] = {
        {"192.168.1.17", "255.255.255.0", "192.168.1.255"},
        {"10.1.2.3", "255.0.0.0", "10.255.255.255"},
        {"172.16.5.4", "255.255.240.0", "172.16.5.255"},
        {"10.0.0.7", "255.255.255.255", "10.0.0.7"},
        {"10.0.0.7", "0.0.0.0", "255.255.255.255"},
        {"10.0.0", "255.255.255.0", ""},
        {"10.0.0.256", "255.255.255.0", ""},
        {"10.0.0.x", "255.255.255.0", ""},
        {"10.0.0.1", "255.255.255.", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BroadcastAddress(QString::fromLatin1(c.address), QString::fromLatin1(c.mask)),
                  QString::fromLatin1(c.broadcast))
            << c.address << " " << c.mask;
}

TEST(ScaleModeWord, BytesAndDigits) {
    EXPECT_EQ(scaleModeWord(QChar(0)), QStringLiteral("VOLA"));
    EXPECT_EQ(scaleModeWord(QChar(u'0')), QStringLiteral("VOLA"));
    EXPECT_EQ(scaleModeWord(QChar(1)), QStringLiteral("ZUN"));
    EXPECT_EQ(scaleModeWord(QChar(u'1')), QStringLiteral("ZUN"));
    EXPECT_EQ(scaleModeWord(QChar(2)), QStringLiteral("QEL"));
    EXPECT_EQ(scaleModeWord(QChar(u'2')), QStringLiteral("QEL"));
    EXPECT_TRUE(scaleModeWord(QChar(3)).isEmpty());
    EXPECT_TRUE(scaleModeWord(QChar(u'3')).isEmpty());
}

template <typename Pred> bool waitFor(Pred pred, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// On loopback, without broadcast: the "interface" handed to the pass is the scale's own
// address with a mask whose octets are all non-zero, so the Identify goes to the scale
// itself, and the listener is bound to an address of this test alone.
class LoopbackDiscovery : public testing::Test {
protected:
    DiscoveryOptions options(int listenMs) const {
        DiscoveryOptions o;
        o.listenMs = listenMs;
        o.bindAddress = QHostAddress(QStringLiteral("127.0.0.40"));
        o.interfaces = [] {
            return QList<InterfaceAddress>{
                {QStringLiteral("127.0.0.41"), QStringLiteral("255.255.255.254")}};
        };
        return o;
    }
    bool startScale() {
        return sim.start({QStringLiteral("--address"), QStringLiteral("127.0.0.41"),
                          QStringLiteral("--mode"), QStringLiteral("0")});
    }
    SimProcess sim;
};

TEST_F(LoopbackDiscovery, ClearedFlagKeepsThePublishedListsUntilSetAgain) {
    ASSERT_TRUE(startScale());
    // Pass 1 finds the scale; pass 2 finds nothing, and the flag is cleared while it
    // runs; later passes find nothing.
    std::atomic<int> pass{0};
    ScaleDiscovery discovery;
    DiscoveryOptions o = options(300);
    const auto scale = o.interfaces();
    o.interfaces = [&] {
        const int p = ++pass;
        if (p == 2)
            discovery.setEnabled(false);
        return p == 1 ? scale : QList<InterfaceAddress>();
    };
    discovery.setOptions(o);
    EXPECT_FALSE(discovery.isDone());
    discovery.start();
    discovery.start(); // a second start makes no second thread
    const FoundScales one{{QStringLiteral("127.0.0.41")}, {QString(QChar(0))}};
    ASSERT_TRUE(waitFor([&] { return discovery.passesEnded() >= 2; }));
    EXPECT_TRUE(discovery.isDone());
    EXPECT_EQ(discovery.snapshot(), one);
    QThread::msleep(100); // no pass starts while the flag is clear
    EXPECT_EQ(discovery.passesStarted(), 2u);
    EXPECT_EQ(pass, 2);

    discovery.setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return discovery.passesEnded() >= 3; }));
    EXPECT_EQ(discovery.snapshot(), FoundScales());
}

TEST_F(LoopbackDiscovery, StopEndsTheListeningEarly) {
    ScaleDiscovery discovery(options(60000));
    discovery.start();
    ASSERT_TRUE(waitFor([&] { return discovery.passesStarted() > 0; }));
    QElapsedTimer t;
    t.start();
    discovery.stop();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(discovery.isRunning());
    EXPECT_FALSE(discovery.isDone());
}

// A port added to the serial map while discovery runs (an adapter plugged in) is probed
// at the next pass, and the serial links open the device that pass found.
TEST(SerialDiscovery, EveryPassReadsThePortMapAgain) {
    PtyPair pair;
    ASSERT_TRUE(pair.isValid());
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--no-network"), QStringLiteral("--serial"),
                           pair.second(), QStringLiteral("--mode"), QStringLiteral("1")}));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("terminal.ini"));
    // A port whose device is missing is passed over.
    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Serial"), QStringLiteral("COM1"),
                              dir.filePath(QStringLiteral("no-such-tty"))));

    DiscoveryOptions o;
    o.listenMs = 50;
    o.interfaces = [] { return QList<InterfaceAddress>(); };
    o.serialTimings.firstByteMs = 1000;
    // The map of the terminal.ini alone: the machine's own serial ports stay out.
    o.serialPortMap = [ini] { return SerialPortMap::load(ini, {}); };
    ScaleDiscovery discovery(o);
    discovery.start();
    ASSERT_TRUE(waitFor([&] { return discovery.passesEnded() >= 1; }));
    EXPECT_EQ(discovery.snapshot(), FoundScales());

    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Serial"), QStringLiteral("COM2"), pair.first()));
    const FoundScales plugged{{QStringLiteral("COM2")}, {QString(QChar(1))}};
    EXPECT_TRUE(waitFor([&] { return discovery.snapshot() == plugged; }))
        << testing::PrintToString(discovery.snapshot());
    EXPECT_EQ(activeSerialPortMap().devicePath(2), pair.first());

    // Taken out again, it is gone from the next pass.
    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Serial"), QStringLiteral("COM2"), QString()));
    EXPECT_TRUE(waitFor([&] { return discovery.snapshot() == FoundScales(); }))
        << testing::PrintToString(discovery.snapshot());
    discovery.stop();
}

// The system console is never probed, whatever the map names: a scale on a port that
// is the console is not asked, and the same port not being the console is.
TEST(SerialDiscovery, TheSystemConsoleIsNeverProbed) {
    PtyPair pair;
    ASSERT_TRUE(pair.isValid());
    SimProcess sim;
    ASSERT_TRUE(
        sim.start({QStringLiteral("--no-network"), QStringLiteral("--serial"), pair.second(),
                   QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--log")}));
    DiscoveryOptions o;
    o.listenMs = 0;
    o.interfaces = [] { return QList<InterfaceAddress>(); };
    o.serialTimings.firstByteMs = 2000;
    o.serialPortMap = [&pair] {
        SerialPortMap map;
        map.setDevicePath(3, pair.first());
        return map;
    };
    QStringList skipped, probed;
    o.onConsoleSkipped = [&](int port, const QString& device) {
        skipped << QStringLiteral("COM%1 %2").arg(port).arg(device);
    };
    o.onSerialProbe = [&](int port, const QString&) { probed << QString::number(port); };

    o.isConsole = [&pair](const QString& device) { return device == pair.first(); };
    EXPECT_EQ(runDiscoveryPass(o), FoundScales());
    EXPECT_EQ(skipped, QStringList{QStringLiteral("COM3 ") + pair.first()});
    EXPECT_TRUE(probed.isEmpty());
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sim.output().contains(QStringLiteral("<- "))) << "the console was asked";

    o.isConsole = [](const QString&) { return false; };
    EXPECT_EQ(runDiscoveryPass(o), (FoundScales{{QStringLiteral("COM3")}, {QString(QChar(1))}}));
    EXPECT_EQ(probed, QStringList{QStringLiteral("3")});
    // The log that stayed empty above does show a request.
    QString log;
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        log += sim.output();
        return log.contains(QStringLiteral("<- "));
    }));
}

// The serial probes run beside the listening on the network, neither before nor after
// it: here the listening waits for a probe to begin and the probe for the listening to
// begin (each for five seconds at most), and the pass still lists the network's scales
// before the serial ones.
TEST(SerialDiscovery, ProbesRunBesideTheListening) {
    PtyPair pair;
    ASSERT_TRUE(pair.isValid());
    SimProcess serial, network;
    ASSERT_TRUE(serial.start({QStringLiteral("--no-network"), QStringLiteral("--serial"),
                              pair.second(), QStringLiteral("--mode"), QStringLiteral("1")}));
    ASSERT_TRUE(network.start({QStringLiteral("--address"), QStringLiteral("127.0.0.43"),
                               QStringLiteral("--mode"), QStringLiteral("2")}));
    std::atomic<bool> probing{false}, listening{false};
    bool probeSawListening = false, listeningSawProbe = false;
    DiscoveryOptions o;
    o.listenMs = 300;
    o.bindAddress = QHostAddress(QStringLiteral("127.0.0.42"));
    o.serialTimings.firstByteMs = 2000;
    o.serialPortMap = [&pair] {
        SerialPortMap map;
        map.setDevicePath(1, pair.first());
        return map;
    };
    o.isConsole = [](const QString&) { return false; };
    o.onSerialProbe = [&](int, const QString&) {
        probing = true;
        probeSawListening = waitFor([&] { return listening.load(); }, 5000);
    };
    o.interfaces = [&] {
        listening = true;
        listeningSawProbe = waitFor([&] { return probing.load(); }, 5000);
        return QList<InterfaceAddress>{
            {QStringLiteral("127.0.0.43"), QStringLiteral("255.255.255.254")}};
    };
    const FoundScales found = runDiscoveryPass(o);
    EXPECT_TRUE(listeningSawProbe);
    EXPECT_TRUE(probeSawListening);
    EXPECT_EQ(found, (FoundScales{{QStringLiteral("127.0.0.43"), QStringLiteral("COM1")},
                                  {QString(QChar(2)), QString(QChar(1))}}));
}

// A child process run to its end, with what it wrote and the processor time it used.
struct Measured {
    int exitCode = -1;
    QString out, err;
    double cpuSeconds = 0;  // user and system time of the child
    double wallSeconds = 0; // from start to end
};

Measured runMeasured(const QStringList& command, const QStringList& extraEnvironment = {}) {
    Measured m;
    QTemporaryDir dir;
    const QByteArray outPath = dir.filePath(QStringLiteral("out")).toLocal8Bit();
    const QByteArray errPath = dir.filePath(QStringLiteral("err")).toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT, 0600);
    std::vector<QByteArray> args, env;
    for (const QString& a : command)
        args.push_back(a.toLocal8Bit());
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const QString& e : extraEnvironment)
        env.push_back(e.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return m;
    int status = 0;
    rusage usage{};
    QDeadlineTimer deadline(30000);
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        QThread::msleep(10);
    }
    m.wallSeconds = double(wall.elapsed()) / 1000;
    m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.out = QString::fromLocal8Bit(readFile(QString::fromLocal8Bit(outPath)));
    m.err = QString::fromLocal8Bit(readFile(QString::fromLocal8Bit(errPath)));
    return m;
}

// Broadcast discovery between two network namespaces joined by a veth pair: the
// scales live in one, dmctl discover runs in the other.
class NamespaceDiscovery : public testing::Test {
protected:
    static bool ip(const QStringList& args, QString* error = nullptr) {
        QProcess p;
        p.start(QStringLiteral("ip"), args);
        if (!p.waitForFinished(10000) || p.exitCode() != 0) {
            if (error) {
                *error = QString::fromUtf8(p.readAllStandardError()).trimmed();
                if (error->isEmpty())
                    *error = p.errorString();
            }
            return false;
        }
        return true;
    }
    void SetUp() override {
        if (geteuid() != 0)
            return skipOrFail("needs root to make network namespaces (ip netns)");
        const QString tag = QString::number(getpid() % 100000);
        scales = QStringLiteral("dms") + tag;
        program = QStringLiteral("dmp") + tag;
        QString error;
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), scales}, &error))
            return skipOrFail("ip netns is not available here: " + error.toStdString());
        made.append(scales);
        ASSERT_TRUE(ip({QStringLiteral("netns"), QStringLiteral("add"), program}));
        made.append(program);
        vs = QStringLiteral("vs") + tag;
        vp = QStringLiteral("vp") + tag;
        ASSERT_TRUE(
            ip({QStringLiteral("link"), QStringLiteral("add"), vp, QStringLiteral("type"),
                QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), vs}));
        ASSERT_TRUE(ip(
            {QStringLiteral("link"), QStringLiteral("set"), vp, QStringLiteral("netns"), program}));
        ASSERT_TRUE(ip(
            {QStringLiteral("link"), QStringLiteral("set"), vs, QStringLiteral("netns"), scales}));
        ASSERT_TRUE(in(program, {QStringLiteral("addr"), QStringLiteral("add"),
                                 QStringLiteral("10.77.1.1/24"), QStringLiteral("dev"), vp}));
        // A host address (mask 255.255.255.255) that must not be broadcast on.
        ASSERT_TRUE(in(program, {QStringLiteral("addr"), QStringLiteral("add"),
                                 QStringLiteral("10.78.1.1/32"), QStringLiteral("dev"), vp}));
        for (int host = 2; host <= 5; ++host)
            ASSERT_TRUE(
                in(scales, {QStringLiteral("addr"), QStringLiteral("add"),
                            QStringLiteral("10.77.1.%1/24").arg(host), QStringLiteral("dev"), vs}));
        for (const QString& ns : {program, scales})
            for (const QString& dev : {QStringLiteral("lo"), ns == program ? vp : vs})
                ASSERT_TRUE(in(ns, {QStringLiteral("link"), QStringLiteral("set"), dev,
                                    QStringLiteral("up")}));
    }
    static bool in(const QString& ns, const QStringList& args) {
        return ip(QStringList{QStringLiteral("-n"), ns} + args);
    }
    // dmctl of the staged program folder run in the program's namespace.
    QStringList dmctlInProgram(const QStringList& args) const {
        return QStringList{QStringLiteral("ip"),
                           QStringLiteral("netns"),
                           QStringLiteral("exec"),
                           program,
                           dmctlPath(),
                           QStringLiteral("--program-folder"),
                           stagedProgramFolder(),
                           QStringLiteral("--language"),
                           QStringLiteral("ENG")} +
               args;
    }
    void TearDown() override {
        sims.clear();
        for (const QString& ns : made)
            ip({QStringLiteral("netns"), QStringLiteral("del"), ns});
    }
    void startScale(int host, const QStringList& args) {
        auto s = std::make_unique<SimProcess>();
        ASSERT_TRUE(s->start(
            QStringList{QStringLiteral("--address"), QStringLiteral("10.77.1.%1").arg(host)} + args,
            {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), scales}))
            << "scale-sim did not start in " << scales.toStdString();
        sims.push_back(std::move(s));
    }

    // How many lines of the first scale's frame log (--log) contain what, waiting until
    // at least atLeast have come through the pipe or three seconds have passed.
    qsizetype logCount(const QString& what, qsizetype atLeast) {
        QDeadlineTimer deadline(3000);
        do {
            QCoreApplication::processEvents();
            QThread::msleep(20);
            simLog += sims.front()->output();
        } while (simLog.count(what) < atLeast && !deadline.hasExpired());
        return simLog.count(what);
    }

    QString scales, program;
    QString simLog;
    QString vs, vp; // the ends of the veth pair in the scales' and the program's namespace
    QStringList made;
    std::vector<std::unique_ptr<SimProcess>> sims;
};

TEST_F(NamespaceDiscovery, FindsTheScalesInTheOrderOfTheirAnswers) {
    // .2 answers late, so it comes second; .4 and .5 answer with 33 and 35 bytes.
    startScale(2, {QStringLiteral("--mode"), QStringLiteral("49"),
                   QStringLiteral("--identify-delay"), QStringLiteral("300")});
    startScale(3, {QStringLiteral("--mode"), QStringLiteral("2")});
    startScale(4, {QStringLiteral("--identify-size"), QStringLiteral("33")});
    startScale(5, {QStringLiteral("--identify-size"), QStringLiteral("35")});

    QProcess dmctl;
    dmctl.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), program, dmctlPath(),
                 QStringLiteral("--program-folder"), stagedProgramFolder(),
                 QStringLiteral("--language"), QStringLiteral("ENG"), QStringLiteral("discover"),
                 QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--no-serial"),
                 QStringLiteral("--verbose")});
    ASSERT_TRUE(dmctl.waitForFinished(20000));
    const QString out = QString::fromUtf8(dmctl.readAllStandardOutput());
    const QString err = QString::fromUtf8(dmctl.readAllStandardError());
    EXPECT_EQ(dmctl.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("10.77.1.3 2 QEL\n10.77.1.2 49 ZUN\n")) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("broadcast 10.77.1.255"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("10.78.1"))) << err.toStdString();
}

// --json: one compact object per scale found. Two of the scales are played by one
// simulator process, both answering the broadcast; the third has a mode without a word.
TEST_F(NamespaceDiscovery, JsonGivesOneObjectPerScale) {
    QTemporaryDir files;
    startScale(2, {QStringLiteral("--address"), QStringLiteral("10.77.1.3"),
                   QStringLiteral("--folder"), files.path(), QStringLiteral("--mode"),
                   QStringLiteral("1")});
    startScale(4, {QStringLiteral("--mode"), QStringLiteral("3"), QStringLiteral("--folder"),
                   files.path()});

    QProcess dmctl;
    const QStringList command = dmctlInProgram(
        {QStringLiteral("discover"), QStringLiteral("--seconds"), QStringLiteral("0.5"),
         QStringLiteral("--no-serial"), QStringLiteral("--json")});
    dmctl.start(command.first(), command.mid(1));
    ASSERT_TRUE(dmctl.waitForFinished(20000));
    const QString err = QString::fromUtf8(dmctl.readAllStandardError());
    EXPECT_EQ(dmctl.exitCode(), 0) << err.toStdString();
    // The answers of one process come in no fixed order.
    QStringList lines = QString::fromUtf8(dmctl.readAllStandardOutput()).split(u'\n');
    EXPECT_EQ(lines.takeLast(), QString()) << "the output ends with a line end";
    lines.sort();
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral(R"({"address":"10.77.1.2","mode":1,"mode_word":"ZUN"})"),
                         QStringLiteral(R"({"address":"10.77.1.3","mode":1,"mode_word":"ZUN"})"),
                         QStringLiteral(R"({"address":"10.77.1.4","mode":3,"mode_word":""})"),
                     }))
        << err.toStdString();
}

// An interface that is down but keeps its address cannot send the broadcast: that
// interface finds nothing, without a word on standard error and without spinning, and
// the other one finds its scale as usual.
TEST_F(NamespaceDiscovery, AnInterfaceThatCannotBroadcastIsPassedOverQuietly) {
    const QString down = QStringLiteral("vd") + vp.mid(2), peer = QStringLiteral("ve") + vp.mid(2);
    ASSERT_TRUE(in(program,
                   {QStringLiteral("link"), QStringLiteral("add"), down, QStringLiteral("type"),
                    QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer}));
    ASSERT_TRUE(in(program, {QStringLiteral("addr"), QStringLiteral("add"),
                             QStringLiteral("10.79.1.1/24"), QStringLiteral("dev"), down}));
    startScale(2, {QStringLiteral("--mode"), QStringLiteral("2")});

    QTemporaryDir runtime; // keeps Qt's note about a missing runtime folder off stderr
    const Measured m =
        runMeasured(dmctlInProgram({QStringLiteral("discover"), QStringLiteral("--seconds"),
                                    QStringLiteral("1"), QStringLiteral("--no-serial")}),
                    {QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()});
    EXPECT_EQ(m.exitCode, 0);
    EXPECT_EQ(m.out, QStringLiteral("10.77.1.2 2 QEL\n"));
    EXPECT_EQ(m.err.count(u'\n'), 0) << m.err.left(500).toStdString();
    // Listening on the working interface takes a second of waiting, not of computing.
    EXPECT_GE(m.wallSeconds, 1.0);
    EXPECT_LT(m.cpuSeconds, m.wallSeconds / 4)
        << "cpu " << m.cpuSeconds << " s, wall " << m.wallSeconds << " s";

    // Asked for, the failure is told once.
    const Measured verbose =
        runMeasured(dmctlInProgram({QStringLiteral("discover"), QStringLiteral("--seconds"),
                                    QStringLiteral("0.2"), QStringLiteral("--no-serial"),
                                    QStringLiteral("--verbose")}),
                    {QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()});
    EXPECT_EQ(verbose.err.count(QStringLiteral("broadcast 10.79.1.255 failed")), 1)
        << verbose.err.left(500).toStdString();
    EXPECT_LT(verbose.err.count(u'\n'), 5) << verbose.err.left(500).toStdString();
}

// A scale that the broadcasts of two interfaces both reach answers twice, and is still
// one scale: once in the list, one upload.
TEST_F(NamespaceDiscovery, AScaleReachedThroughTwoInterfacesIsFoundOnce) {
    ASSERT_TRUE(in(program, {QStringLiteral("addr"), QStringLiteral("add"),
                             QStringLiteral("10.88.1.1/24"), QStringLiteral("dev"), vp}));
    ASSERT_TRUE(in(scales, {QStringLiteral("addr"), QStringLiteral("add"),
                            QStringLiteral("10.88.1.2/24"), QStringLiteral("dev"), vs}));
    QTemporaryDir files;
    startScale(2, {QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--folder"),
                   files.path(), QStringLiteral("--log")});

    QTemporaryDir runtime;
    const QString xdg = QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path();
    const Measured found =
        runMeasured(dmctlInProgram({QStringLiteral("discover"), QStringLiteral("--seconds"),
                                    QStringLiteral("0.3"), QStringLiteral("--no-serial"),
                                    QStringLiteral("--verbose")}),
                    {xdg});
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    EXPECT_EQ(found.out, QStringLiteral("10.77.1.2 1 ZUN\n")) << found.err.toStdString();
    for (const char* b : {"broadcast 10.77.1.255\n", "broadcast 10.88.1.255\n"})
        EXPECT_TRUE(found.err.contains(QString::fromLatin1(b))) << found.err.toStdString();
    // The scale did answer both.
    EXPECT_EQ(logCount(QStringLiteral("answer 34 bytes"), 2), 2);

    ScratchProgramFolder folder;
    const Measured upload = runMeasured(
        {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), program,
         folder.path(QStringLiteral("dmctl")), QStringLiteral("--language"), QStringLiteral("ENG"),
         QStringLiteral("upload"), QStringLiteral("--found"), QStringLiteral("--seconds"),
         QStringLiteral("0.3"), QStringLiteral("--no-serial")},
        {xdg});
    EXPECT_EQ(upload.exitCode, 0) << upload.err.toStdString();
    EXPECT_EQ(upload.out.count(QStringLiteral("Uploading completed")), 1)
        << upload.out.toStdString();
    EXPECT_EQ(logCount(QStringLiteral("<- OpenExchange"), 1), 1);
}

// The transfer commands on the scales one discovery pass finds: totals from every scale,
// goods to every scale, and a download that will not guess between two scales.
TEST_F(NamespaceDiscovery, TransferCommandsTakeTheScalesFound) {
    QTemporaryDir files[2];
    for (int k = 0; k < 2; ++k) {
        QByteArray totals;
        AppendTotalsRecord(totals, {10 + k, false, 1500, 3, 9000, 17,
                                    QDateTime(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC)});
        QFile f(QDir(files[k].path()).filePath(QStringLiteral("Totals.dat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(totals);
        f.close();
        startScale(2 + k, {QStringLiteral("--folder"), files[k].path()});
    }
    ScratchProgramFolder folder;
    // A short pass, and no serial port at all.
    const QStringList pass{QStringLiteral("--found"), QStringLiteral("--seconds"),
                           QStringLiteral("0.3"), QStringLiteral("--serial-ports"), QString()};
    const auto dmctl = [&](const QStringList& args, int* code) {
        QProcess p;
        p.start(QStringLiteral("ip"),
                QStringList{QStringLiteral("netns"), QStringLiteral("exec"), program,
                            folder.path(QStringLiteral("dmctl")), QStringLiteral("--language"),
                            QStringLiteral("ENG")} +
                    args + pass);
        EXPECT_TRUE(p.waitForFinished(60000));
        *code = p.exitCode();
        return QString::fromUtf8(p.readAllStandardError());
    };
    int code = -1;
    QString err = dmctl({QStringLiteral("totals")}, &code);
    EXPECT_EQ(code, 0) << err.toStdString();
    err = dmctl({QStringLiteral("upload")}, &code);
    EXPECT_EQ(code, 0) << err.toStdString();
    for (const QTemporaryDir& d : files)
        EXPECT_TRUE(QFileInfo::exists(QDir(d.path()).filePath(QStringLiteral("RVT.dat"))));
    err = dmctl({QStringLiteral("download")}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains(QStringLiteral("more than one scale found"))) << err.toStdString();

    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("f"));
        db.setDatabaseName(folder.path(QStringLiteral("Data/Base.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(QStringLiteral("SELECT IP, PLU FROM Totals ORDER BY PLU"), db);
        while (q.next())
            rows << q.value(0).toString() + u' ' + q.value(1).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("f"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("10.77.1.2 10"), QStringLiteral("10.77.1.3 11")}));
}

// The serial ports dmctl probes are those named: by --serial-ports, or else by the Serial
// section of the program folder's terminal.ini alone, never the machine's own. A scale
// found on one is taken by the --found transfers along with those of the network.
TEST_F(NamespaceDiscovery, OnlyTheNamedSerialPortsAreProbed) {
    PtyPair pair;
    if (!pair.isValid())
        return skipOrFail("socat could not make a pseudo-terminal pair");
    QTemporaryDir files[2];
    startScale(2, {QStringLiteral("--mode"), QStringLiteral("2"), QStringLiteral("--folder"),
                   files[0].path()});
    SimProcess serial;
    ASSERT_TRUE(serial.start({QStringLiteral("--no-network"), QStringLiteral("--serial"),
                              pair.second(), QStringLiteral("--mode"), QStringLiteral("1"),
                              QStringLiteral("--folder"), files[1].path()}));
    ScratchProgramFolder folder;
    const QString missing = folder.path(QStringLiteral("no-such-tty"));
    ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                              QStringLiteral("Serial"), QStringLiteral("COM4"), pair.first()));
    QTemporaryDir runtime;
    const auto dmctl = [&](const QStringList& args) {
        return runMeasured(
            QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                        program, folder.path(QStringLiteral("dmctl")), QStringLiteral("--language"),
                        QStringLiteral("ENG")} +
                args + QStringList{QStringLiteral("--seconds"), QStringLiteral("0.3")},
            {QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()});
    };
    const auto lines = [](const Measured& m) { return m.err.split(u'\n'); };

    // Named on the command line: those ports, whatever terminal.ini says.
    Measured m = dmctl({QStringLiteral("discover"), QStringLiteral("--verbose"),
                        QStringLiteral("--serial-ports"),
                        QStringLiteral("COM3=%1,COM5=%2").arg(pair.first(), missing)});
    EXPECT_EQ(m.exitCode, 0) << m.err.toStdString();
    EXPECT_EQ(m.out, QStringLiteral("10.77.1.2 2 QEL\nCOM3 1 ZUN\n")) << m.err.toStdString();
    EXPECT_TRUE(lines(m).contains(
        QStringLiteral("serial ports COM3=%1 COM5=%2").arg(pair.first(), missing)))
        << m.err.toStdString();

    // Otherwise the Serial section alone.
    m = dmctl({QStringLiteral("discover"), QStringLiteral("--verbose")});
    EXPECT_EQ(m.out, QStringLiteral("10.77.1.2 2 QEL\nCOM4 1 ZUN\n")) << m.err.toStdString();
    EXPECT_TRUE(lines(m).contains(QStringLiteral("serial ports COM4=") + pair.first()))
        << m.err.toStdString();
    m = dmctl({QStringLiteral("discover"), QStringLiteral("--no-serial")});
    EXPECT_EQ(m.out, QStringLiteral("10.77.1.2 2 QEL\n")) << m.err.toStdString();

    m = dmctl({QStringLiteral("upload"), QStringLiteral("--found")});
    EXPECT_EQ(m.exitCode, 0) << m.err.toStdString();
    EXPECT_EQ(m.out.count(QStringLiteral("Uploading completed")), 2) << m.out.toStdString();
    for (const QTemporaryDir& d : files)
        EXPECT_TRUE(QFileInfo::exists(QDir(d.path()).filePath(QStringLiteral("RVT.dat"))));
}

// Key Probe of section Serial chooses the ports dmctl probes: "list", the ports named
// there (a pseudo-terminal); "none", no port at all, while a scale on a named port is
// still served when it is named by its address. Nothing goes to the network: the one
// interface is on loopback, and nothing answers there.
TEST(DmctlSerialProbe, ListedPortsOrNone) {
    PtyPair pair;
    ASSERT_TRUE(pair.isValid());
    QTemporaryDir files;
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--no-network"), QStringLiteral("--serial"),
                           pair.second(), QStringLiteral("--mode"), QStringLiteral("1"),
                           QStringLiteral("--folder"), files.path()}));
    ScratchProgramFolder folder;
    const QString ini = folder.path(QStringLiteral("System/terminal.ini"));
    const auto dmctl = [&](const QStringList& args) {
        QProcess p;
        p.start(folder.path(QStringLiteral("dmctl")),
                QStringList{QStringLiteral("--language"), QStringLiteral("ENG")} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()) + u'|' +
                                           QString::fromUtf8(p.readAllStandardError())};
    };
    const QStringList discover{QStringLiteral("discover"),
                               QStringLiteral("--seconds"),
                               QStringLiteral("0.5"),
                               QStringLiteral("--interface"),
                               QStringLiteral("127.0.0.44/255.255.255.254"),
                               QStringLiteral("--verbose")};

    writeFile(ini,
              QStringLiteral("[Serial]\r\nProbe=list\r\nCOM2=%1\r\n").arg(pair.first()).toUtf8());
    auto [code, text] = dmctl(discover);
    EXPECT_EQ(code, 0) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("COM2 1 ZUN\n|"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("probe COM2 ") + pair.first())) << text.toStdString();

    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Serial"), QStringLiteral("Probe"),
                              QStringLiteral("none")));
    std::tie(code, text) = dmctl(discover);
    EXPECT_EQ(code, 0) << text.toStdString();
    EXPECT_TRUE(text.startsWith(u'|')) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("probe COM"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(none probed)"))) << text.toStdString();

    std::tie(code, text) =
        dmctl({QStringLiteral("upload"), QStringLiteral("--scale"), QStringLiteral("COM2")});
    EXPECT_EQ(code, 0) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(files.path()).filePath(QStringLiteral("RVT.dat"))));
}

// The options of a discovery pass go with --found alone, and a bad list of serial ports is
// refused: usage errors, before anything is sent (the addresses are loopback ones anyway).
TEST(DmctlPassOptions, MisplacedOrBadOptionsAreUsageErrors) {
    ScratchProgramFolder folder;
    const QString scale = QStringLiteral("127.0.0.77");
    const QString onLoopback = QStringLiteral("127.0.0.78/255.255.255.254");
    const QStringList cases[] = {
        {QStringLiteral("upload"), QStringLiteral("--scale"), scale, QStringLiteral("--seconds"),
         QStringLiteral("1")},
        {QStringLiteral("totals"), QStringLiteral("--scale"), scale, QStringLiteral("--no-serial")},
        {QStringLiteral("download"), QStringLiteral("--scale"), scale,
         QStringLiteral("--interface"), onLoopback},
        {QStringLiteral("upload"), QStringLiteral("--scale"), QStringLiteral("COM1"),
         QStringLiteral("--serial-ports"), QStringLiteral("COM1=/a,COM1=/b")},
        {QStringLiteral("discover"), QStringLiteral("--interface"), onLoopback,
         QStringLiteral("--serial-ports"), QStringLiteral("COM0=/dev/null")},
    };
    for (const QStringList& args : cases) {
        QProcess p;
        p.start(dmctlPath(), QStringList{QStringLiteral("--program-folder"), folder.root()} + args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(p.readAllStandardError().isEmpty()) << args.join(u' ').toStdString();
    }
}

} // namespace
