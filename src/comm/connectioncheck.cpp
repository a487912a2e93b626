/*
 * Checks several scale addresses at once without blocking. start() opens one TCP socket per
 * network address. Each socket's connect or error signal, or the shared single-shot timer at the
 * limit, calls settle. settle records the first result for an index, closes and schedules deletion
 * of its socket, emits checked, and emits finished once no entry is still Checking. Addresses
 * starting with 'C' are marked NotTested without a socket.
 */
#include "comm/connectioncheck.h"

#include "app/langtext.h"

#include <QTcpSocket>
#include <QTimer>

namespace dm {

// The return after the switch covers values outside the listed enumerators.
QString scaleReachText(ScaleReach reach) {
    switch (reach) {
    case ScaleReach::Checking:
        return LangText(u"Misc", u"Checking", u"checking...");
    case ScaleReach::Reachable:
        return LangText(u"Misc", u"Online", u"Online");
    case ScaleReach::Unreachable:
        return LangText(u"Misc", u"Offline", u"Offline");
    case ScaleReach::NotTested:
        return LangText(u"Misc", u"NotTested", u"not tested");
    }
    return {};
}

// m_reach and m_sockets are made the same size as the address list, all Checking and all null, so
// settle can index both by the same position.
ConnectionCheck::ConnectionCheck(QStringList addresses, int timeLimitMs, quint16 port,
                                 QObject* parent)
    : QObject(parent), m_addresses(std::move(addresses)), m_timeLimitMs(timeLimitMs), m_port(port),
      m_reach(m_addresses.size(), ScaleReach::Checking),
      m_sockets(size_t(m_addresses.size()), nullptr) {}

// Each socket is disconnected from this object before being aborted, so nothing emitted while
// aborting reaches settle on an object being destroyed.
ConnectionCheck::~ConnectionCheck() {
    for (QTcpSocket* s : m_sockets)
        if (s) {
            s->disconnect(this);
            s->abort();
        }
}

// An index out of range reads as NotTested.
ScaleReach ConnectionCheck::reach(int index) const {
    return m_reach.value(index, ScaleReach::NotTested);
}

bool ConnectionCheck::isFinished() const {
    return !m_reach.contains(ScaleReach::Checking);
}

void ConnectionCheck::start() {
    // m_starting keeps settle from emitting finished while the loop is still starting sockets. The
    // check after the loop emits it once instead. The timer is made before the loop because settle
    // stops it.
    m_starting = true;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        for (int i = 0; i < m_reach.size(); ++i)
            if (m_reach[i] == ScaleReach::Checking)
                settle(i, ScaleReach::Unreachable);
    });
    for (int i = 0; i < m_addresses.size(); ++i) {
        const QString& address = m_addresses[i];
        // An address starting with 'C' is treated as a serial port and reported at once, with no
        // socket.
        if (address.startsWith(u'C')) {
            m_reach[i] = ScaleReach::NotTested;
            emit checked(i, ScaleReach::NotTested);
            continue;
        }
        auto* socket = new QTcpSocket(this);
        m_sockets[size_t(i)] = socket;
        connect(socket, &QTcpSocket::connected, this,
                [this, i] { settle(i, ScaleReach::Reachable); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, i] { settle(i, ScaleReach::Unreachable); });
        socket->connectToHost(address, m_port);
    }
    m_starting = false;
    if (isFinished())
        emit finished();
    else
        m_timer->start(m_timeLimitMs);
}

void ConnectionCheck::settle(int index, ScaleReach reach) {
    // Only the first result for an index counts. A later error after a connection, or the timeout
    // after an error, is ignored.
    if (index < 0 || index >= m_reach.size() || m_reach[index] != ScaleReach::Checking)
        return;
    m_reach[index] = reach;
    if (QTcpSocket* s = m_sockets[size_t(index)]) {
        m_sockets[size_t(index)] = nullptr;
        // A scale serves one connection at a time: let it go at once, politely.
        s->disconnect(this);
        if (s->state() == QAbstractSocket::ConnectedState)
            s->disconnectFromHost();
        else
            s->abort();
        // deleteLater is used because settle can run inside the socket's own signal, where
        // deleting it at once is not allowed.
        s->deleteLater();
    }
    emit checked(index, reach);
    // Outside start(), the last settled entry stops the timer and emits finished.
    if (isFinished() && !m_starting) {
        m_timer->stop();
        emit finished();
    }
}

} // namespace dm
