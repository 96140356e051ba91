// The UDP link on loopback: binding, whole datagrams, foreign senders, a flood.

#include "links/UdpLink.h"
#include "support/SimPeer.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace kaspen;
using namespace kaspen::test;

namespace {

// Tests UdpLink on loopback with two real sockets, one standing for the module the link sends to
// and one for a stranger at another address. LinkWorld binds both to free ports, picks a free
// local port for the link by binding and releasing a probe socket, points the link at the module,
// and records each reply with its delivery kind and each ignored-datagram report. The tests open
// the link, push datagrams at it and wait on the event loop with waitUntil and spin until the
// recorded lists reach the expected size. Each test uses its own pair of loopback addresses.
struct LinkWorld {
    explicit LinkWorld(const char *moduleIp, const char *strangerIp)
    {
        EXPECT_TRUE(module.bind(QHostAddress(QString::fromLatin1(moduleIp)), 0));
        EXPECT_TRUE(stranger.bind(QHostAddress(QString::fromLatin1(strangerIp)), 0));
        // A free local port: bind, note, release.
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        localPort = probe.localPort();
        probe.close();
        // The destination uses the module's actual port, known only after binding with port 0.
        link.setDestination(moduleIp, module.localPort());
        link.setLocal(localPort, "127.0.0.1");
        QObject::connect(&link, &CommandLink::replyReceived, [this](const QByteArray &t) {
            replies << t;
            // lastDelivery is read inside the slot, while it still describes the reply just
            // received.
            how << link.lastDelivery();
        });
        QObject::connect(&link, &UdpLink::datagramIgnored, [this](const QByteArray &t) { ignored << t; });
    }
    // The stranger sends to the same local port, so the link must tell the two apart by sender.
    void fromModule(const QByteArray &d) { module.writeDatagram(d, QHostAddress::LocalHost, quint16(localPort)); }
    QUdpSocket module, stranger;
    UdpLink link;
    int localPort = 0;
    QList<QByteArray> replies, ignored;
    QList<CommandLink::Delivery> how;
};

} // namespace

// Checks that write refuses while closed, that the module receives the text from the link's local
// port, and that incoming datagrams are filtered by sender, kept whole and cut at the first zero
// byte.
TEST(EthernetUdpLink, SendsToTheModuleAndTakesOnlyItsDatagramsWhole)
{
    LinkWorld w("127.0.71.2", "127.0.71.9");
    EXPECT_EQ(w.link.write("111111#STATUS#"), 0); // closed
    ASSERT_EQ(w.link.open(), 1) << w.link.errorText().toStdString();
    EXPECT_TRUE(w.link.isOpen());
    ASSERT_EQ(w.link.write("111111#STATUS#"), 1);
    ASSERT_TRUE(waitUntil([&] { return w.module.hasPendingDatagrams(); }, 3000));
    const QNetworkDatagram sent = w.module.receiveDatagram();
    EXPECT_EQ(sent.data(), QByteArray("111111#STATUS#"));
    EXPECT_EQ(sent.senderPort(), w.localPort);

    // 5000 x's between "#STA:" and "#", 5006 bytes in all.
    const QByteArray big = "#STA:" + QByteArray(5000, 'x') + "#";
    w.fromModule(big);
    w.stranger.writeDatagram("Set success!", QHostAddress::LocalHost, quint16(w.localPort));
    // 17 bytes with a zero at position 12, so the reply kept is the 12 bytes of "Set success!".
    w.fromModule(QByteArray("Set success!\0junk", 17));
    // Two replies, not three: the stranger's datagram goes to datagramIgnored instead.
    ASSERT_TRUE(waitUntil([&] { return w.replies.size() == 2; }, 3000));
    EXPECT_EQ(w.replies[0], big); // longer than 2048 bytes, whole
    EXPECT_EQ(w.replies[1], QByteArray("Set success!")); // up to the first zero byte
    ASSERT_EQ(w.ignored.size(), 1);
    // The report names the 12-byte length and the stranger's address; the port is left out since
    // the system chose it.
    EXPECT_TRUE(w.ignored[0].startsWith("Ignored a datagram of 12 bytes from 127.0.71.9:")) << w.ignored[0].constData();
    EXPECT_EQ(w.link.datagramsIgnored(), 1);

    w.link.close();
    EXPECT_FALSE(w.link.isOpen());
    EXPECT_EQ(w.link.write("x"), 0);
}

// Holds the link's local port with another socket so open fails, then checks the error text, that
// write still refuses, and that a later open also fails with an error.
TEST(EthernetUdpLink, APortInUseIsReportedAndTheLinkStaysClosed)
{
    LinkWorld w("127.0.72.2", "127.0.72.9");
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, quint16(w.localPort)));
    EXPECT_EQ(w.link.open(), 0);
    EXPECT_FALSE(w.link.isOpen());
    EXPECT_TRUE(w.link.errorText().startsWith(QStringLiteral("The local UDP port %1 cannot be opened").arg(w.localPort)))
        << w.link.errorText().toStdString();
    EXPECT_EQ(w.link.write("x"), 0);
    // A local port of 0 does not open either and also leaves an error text.
    w.link.setLocal(0, "127.0.0.1");
    EXPECT_EQ(w.link.open(), 0);
    EXPECT_FALSE(w.link.errorText().isEmpty());
}

// Floods the link with 100000 stranger datagrams, then sends one real reply and requires it to
// arrive, with the ignored reports kept far below one per datagram.
TEST(EthernetUdpLink, AFloodOfGarbageLeavesTheNextReplyHandled)
{
    LinkWorld w("127.0.73.2", "127.0.73.9");
    ASSERT_EQ(w.link.open(), 1);
    const QHostAddress to = QHostAddress::LocalHost;
    QByteArray garbage(64, '\xee');
    for (int i = 0; i < 100000; ++i) {
        // The first byte changes with i so the datagrams are not all identical.
        garbage[0] = char(i);
        w.stranger.writeDatagram(garbage, to, quint16(w.localPort));
        // Events run every 500 sends so the link can drain its socket while the flood goes on.
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    // Lets the remaining garbage be read before the module's reply is sent.
    spin(400);
    w.fromModule("#STA:000001,ORV-B;L:9;#");
    ASSERT_TRUE(waitUntil([&] { return !w.replies.isEmpty(); }, 10000));
    EXPECT_EQ(w.replies.last(), QByteArray("#STA:000001,ORV-B;L:9;#"));
    EXPECT_GT(w.link.datagramsIgnored(), 0);
    // Reports are bounded: a few per round, then a count.
    EXPECT_LT(w.ignored.size(), w.link.datagramsIgnored() / 10 + 20);
}

// For each reply timing, sends one or two datagrams from the module and checks that they arrive
// unchanged and in order, marked Datagram when passed on at once and DatagramAfterWait when held
// for the wait.
TEST(EthernetUdpLink, AWholeReplyGoesAtOnceAnIncompleteOneAfterTheWait)
{
    using Delivery = CommandLink::Delivery;
    const QByteArray whole = "#STA:000001,ORV-B;K01:0000;O01:0000;#";
    // cut stops inside a field, so it is not a complete reply.
    const QByteArray cut = "#STA:000001,ORV-B;K01:00";
    struct Case {
        ReplyTiming timing;
        QList<QByteArray> datagrams;
        QList<Delivery> how;
    } cases[] = {
        {ReplyTiming::WhenComplete, {"Set success!"}, {Delivery::Datagram}},
        {ReplyTiming::WhenComplete, {whole}, {Delivery::Datagram}},
        {ReplyTiming::WhenComplete, {"ORVEL-B V2.31"}, {Delivery::DatagramAfterWait}},
        // What comes behind an incomplete reply keeps its place.
        {ReplyTiming::WhenComplete, {cut, "Set success!"}, {Delivery::DatagramAfterWait, Delivery::DatagramAfterWait}},
        {ReplyTiming::QuietGap, {"Set success!"}, {Delivery::DatagramAfterWait}},
        {ReplyTiming::QuietGap, {whole}, {Delivery::DatagramAfterWait}},
    };
    // One link serves all rows; replies and how are cleared per row, and each row waits past
    // ReceiveWaitMs, so a held reply cannot fall into the next row.
    LinkWorld w("127.0.74.2", "127.0.74.9");
    ASSERT_EQ(w.link.open(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.datagrams.first().constData());
        w.replies.clear();
        w.how.clear();
        // Under WhenComplete, "Set success!" and whole go on at once while the version string and
        // cut are held; under QuietGap every reply waits.
        w.link.setReplyTiming(c.timing);
        for (const QByteArray &d : c.datagrams)
            w.fromModule(d);
        ASSERT_TRUE(waitUntil([&] { return w.replies.size() >= c.datagrams.size(); }, 3000));
        // Waiting past ReceiveWaitMs lets any held datagram come out and shows that nothing more
        // arrives.
        spin(UdpLink::ReceiveWaitMs + 50);
        EXPECT_EQ(w.replies, c.datagrams);
        EXPECT_EQ(w.how, c.how);
    }
}
