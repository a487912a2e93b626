#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpSocket;
class QTimer;

namespace dm {

// What a quick look tells of a scale's address.
enum class ScaleReach {
    Checking,    // the look is under way
    Reachable,   // a TCP connection to its port was accepted
    Unreachable, // refused, or nothing answered within the time limit
    NotTested,   // a serial port: the port is not opened for a look
};

// The word shown for a reach: the list's Online and Offline, "checking..." and "not
// tested".
QString scaleReachText(ScaleReach reach);

// A quick look at several scales at once: a TCP connection to each network address,
// closed again as soon as it is made, with a time limit. It runs on the event loop of
// the thread that starts it and never waits itself, so a window that starts it keeps
// answering. Serial addresses are reported NotTested at once.
class ConnectionCheck : public QObject {
    Q_OBJECT
public:
    explicit ConnectionCheck(QStringList addresses, int timeLimitMs = 1500, quint16 port = 5001,
                             QObject* parent = nullptr);
    ~ConnectionCheck() override;

    // Starts every look; checked() follows once per address, finished() after the last.
    void start();
    const QStringList& addresses() const { return m_addresses; }
    ScaleReach reach(int index) const;
    bool isFinished() const;

signals:
    void checked(int index, dm::ScaleReach reach);
    void finished();

private:
    void settle(int index, ScaleReach reach);

    QStringList m_addresses;
    int m_timeLimitMs;
    quint16 m_port;
    QList<ScaleReach> m_reach;
    std::vector<QTcpSocket*> m_sockets;
    QTimer* m_timer = nullptr;
    bool m_starting = false;
};

} // namespace dm
