/*
 * Sends each command as one UDP datagram to the module and turns datagrams arriving on the bound
 * local port into replies. A read notification either starts the receive timer (quiet-gap timing)
 * or runs a receive round at once. A round reads datagrams into m_pending, counts and reports
 * those from other senders, and hands replies to deliver in arrival order. Before the wait only
 * the whole replies in front go; when the timer fires everything pending goes. write() sends
 * nothing until open() has bound a socket, and close() drops whatever was not yet delivered.
 */
#include "links/UdpLink.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace kaspen {

UdpLink::UdpLink(QObject *parent) : CommandLink(parent)
{
    // Single shot: each start gives exactly one waited round, and receiveRound starts it again
    // when something is left.
    m_wait.setSingleShot(true);
    m_wait.setInterval(ReceiveWaitMs);
    connect(&m_wait, &QTimer::timeout, this, [this] { receiveRound(true); });
}

UdpLink::~UdpLink()
{
    close();
}

void UdpLink::setDestination(const QByteArray &host, int port)
{
    m_host = host;
    // Parsed once here; a host text that is not an IP address leaves the address null, so write()
    // sends nothing and takeDatagrams treats every sender as foreign.
    m_hostAddress = QHostAddress(QString::fromLatin1(host));
    m_port = port;
}

void UdpLink::setLocal(int port, const QByteArray &pcIp)
{
    m_localPort = port;
    m_pcIp = pcIp;
}

int UdpLink::open()
{
    // Already bound: the socket, its counters and pending replies stay as they are.
    if (m_socket)
        return 1;
    m_error.clear();
    // Checked before binding because the cast to quint16 would turn a value such as 65536 into
    // port 0.
    if (m_localPort <= 0 || m_localPort > 65535) {
        m_error = QStringLiteral("The local port \"%1\" is not a port number (1 to 65535).").arg(m_localPort);
        return 0;
    }
    auto *s = new QUdpSocket(this);
    // Not shared: a port another program holds is reported, not quietly split.
    if (!s->bind(QHostAddress::AnyIPv4, quint16(m_localPort), QAbstractSocket::DontShareAddress)) {
        m_error = QStringLiteral("The local UDP port %1 cannot be opened: %2").arg(m_localPort).arg(s->errorString());
        delete s;
        return 0;
    }
    m_socket = s;
    // Counters and pending replies start fresh with each new socket, so repliesReceived() counts
    // from this open.
    m_replies = 0;
    m_ignored = 0;
    m_pending.clear();
    m_reported = m_unreported = 0;
    discardCollected();
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpLink::onReadyRead);
    return 1;
}

int UdpLink::close()
{
    // The timer stops first so no waited round runs against a socket that is going away.
    m_wait.stop();
    m_pending.clear();
    m_reported = m_unreported = 0;
    discardCollected();
    if (m_socket) {
        // Disconnected before deleteLater so no readyRead reaches onReadyRead between now and the
        // deletion.
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    return 1;
}

bool UdpLink::isOpen() const
{
    return m_socket != nullptr;
}

int UdpLink::write(const QByteArray &bytes)
{
    if (!m_socket || m_hostAddress.isNull() || m_port <= 0 || m_port > 65535)
        return 0;
    // A send that fails (-1) or goes out short both give 0.
    return m_socket->writeDatagram(bytes, m_hostAddress, quint16(m_port)) == bytes.size() ? 1 : 0;
}

QString UdpLink::name() const
{
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(m_host)).arg(m_port);
}

void UdpLink::onReadyRead()
{
    lineActive();
    if (m_wait.isActive())
        return; // the round that is due takes these too
    if (replyTiming() == ReplyTiming::QuietGap) {
        // The reply is read after a short wait (the module may still be sending).
        m_wait.start(ReceiveWaitMs);
        return;
    }
    receiveRound(false);
}

int UdpLink::takeDatagrams()
{
    int taken = 0;
    // The per-round cap keeps a flood of datagrams from holding the event loop; what remains is
    // picked up by a zero-delay round that receiveRound starts.
    while (m_socket && m_socket->hasPendingDatagrams() && taken < MaxDatagramsPerRound) {
        ++taken;
        const QNetworkDatagram d = m_socket->receiveDatagram(); // whole, whatever its size
        if (!d.isValid())
            continue;
        const QHostAddress from = d.senderAddress();
        // With a null destination address every datagram counts as another sender's.
        if (from.toIPv4Address() != m_hostAddress.toIPv4Address() || m_hostAddress.isNull()) {
            ++m_ignored;
            if (m_reported < IgnoredReportsPerRound) {
                ++m_reported;
                emit datagramIgnored(QStringLiteral("Ignored a datagram of %1 bytes from %2:%3 (not the module %4)")
                                         .arg(d.data().size())
                                         .arg(from.toString())
                                         .arg(d.senderPort())
                                         .arg(QString::fromLatin1(m_host))
                                         .toLatin1());
            } else {
                ++m_unreported;
            }
            continue;
        }
        QByteArray text = d.data();
        // The text ends at the first NUL byte: "OK\0\0" becomes "OK", and a datagram that starts
        // with NUL leaves nothing and is not queued.
        const int zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        if (!text.isEmpty())
            m_pending.append(text);
    }
    return taken;
}

void UdpLink::reportUnreported()
{
    if (m_unreported > 0)
        emit datagramIgnored(
            QStringLiteral("Ignored %1 more datagrams from other senders than the module").arg(m_unreported).toLatin1());
    // Both counts reset, so the next round again reports up to IgnoredReportsPerRound datagrams
    // one by one.
    m_reported = 0;
    m_unreported = 0;
}

void UdpLink::receiveRound(bool waited)
{
    // Reading comes first so datagrams that arrived during the wait join this round.
    const int taken = takeDatagrams();
    // Only a waited round closes a round of reports; before the wait, individual reports keep
    // counting toward the limit.
    if (waited)
        reportUnreported();
    while (!m_pending.isEmpty()) {
        // Before the wait only whole replies go; an incomplete one waits,
        // and what came behind it keeps its place.
        if (!waited && !takenAtOnce(m_pending.first()))
            break;
        // Counts every delivered datagram, whole or cut short by the wait.
        ++m_replies;
        deliver(m_pending.takeFirst(), waited); // WM_USER+1, one datagram one reply
        if (!m_socket)
            return; // closed by the reply's handling
    }
    if (!m_socket)
        return;
    // An incomplete reply waits; a round of reports of others' datagrams
    // ends after the wait too.
    if (!m_pending.isEmpty() || m_reported > 0 || m_unreported > 0)
        m_wait.start(ReceiveWaitMs);
    else if (m_socket->hasPendingDatagrams())
        m_wait.start(taken >= MaxDatagramsPerRound ? 0 : ReceiveWaitMs);
}

} // namespace kaspen
