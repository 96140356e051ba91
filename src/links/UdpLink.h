#pragma once
// The Ethernet link: each command text goes as one UDP datagram to the
// module's data port, and the logger's replies come back as datagrams to the
// PC's local port (the module's fourth client).
//
// Each datagram is taken whole (no size limit of its own) and is one reply.
// A datagram that holds a whole reply (ReplyFrame.h) is delivered at once;
// one that does not is delivered after a wait of ReceiveWaitMs (the module
// may still be sending), with what arrived behind it, in order. The older
// timing (ReplyTiming::QuietGap) waits ReceiveWaitMs after every read
// notification. Only datagrams from the module's address are replies: any
// other sender's is reported through datagramIgnored (at most
// IgnoredReportsPerRound of them one by one per round of ReceiveWaitMs, then
// their count), never taken as a reply.

#include "links/CommandLink.h"

#include <QHostAddress>
#include <QTimer>

class QUdpSocket;

namespace kaspen {

class UdpLink : public CommandLink {
    Q_OBJECT
public:
    static constexpr int ReceiveWaitMs = 100;
    static constexpr int IgnoredReportsPerRound = 5;
    static constexpr int MaxDatagramsPerRound = 4096;

    explicit UdpLink(QObject *parent = nullptr);
    ~UdpLink() override;

    LinkKind kind() const override { return LinkKind::Ethernet; }

    // Where commands go: the module's IP text and data port.
    void setDestination(const QByteArray &host, int port);
    QByteArray destinationHost() const { return m_host; }
    int destinationPort() const { return m_port; }
    // The PC's local port (the module's C1_CLI_PP4) and address.
    void setLocal(int port, const QByteArray &pcIp);
    int localPort() const { return m_localPort; }

    // Binds the local port on every local address. 0 when it cannot be
    // bound: the link stays closed and errorText() says why.
    int open() override;
    int close() override;
    bool isOpen() const override;
    // One datagram to the destination; 1 when it went out whole.
    int write(const QByteArray &bytes) override;
    QString name() const override;
    QString errorText() const { return m_error; }

    // Counts since open (tests, status views).
    int repliesReceived() const { return m_replies; }
    int datagramsIgnored() const { return m_ignored; }

signals:
    // A datagram from another sender than the module, described for the
    // Data Logs ("Ignored ... from 127.0.0.5:40000").
    void datagramIgnored(const QByteArray &description);

private:
    void onReadyRead();
    // Takes the datagrams that have arrived and delivers what may go: after
    // the receive wait everything, before it the whole replies in front.
    void receiveRound(bool waited);
    // Reads pending datagrams of the module into m_pending; returns how many
    // were read. Others' are counted and reported.
    int takeDatagrams();
    // Ends a round of reports of others' datagrams: their count, if any.
    void reportUnreported();

    QUdpSocket *m_socket = nullptr;
    QByteArray m_host;
    QHostAddress m_hostAddress;
    int m_port = 0;
    int m_localPort = 0;
    QByteArray m_pcIp;
    QString m_error;
    QTimer m_wait;
    int m_replies = 0;
    int m_ignored = 0;
    QList<QByteArray> m_pending; // replies read, not yet delivered
    int m_reported = 0;          // others' datagrams reported one by one this round
    int m_unreported = 0;        // and counted only
};

} // namespace kaspen
