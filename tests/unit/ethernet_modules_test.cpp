// Discovery and configuration against simulated modules on loopback.
// Suites named Ethernet* use UDP; ./scripts/test runs them in a network
// namespace of their own.

#include "links/DemoModule.h"
#include "links/ModuleClient.h"
#include "pages/ethernet/EthernetSettingModel.h"
#include "protocol/ModuleProtocol.h"
#include "session/EthernetModules.h"
#include "session/Session.h"
#include "support/FakeLine.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimModules.h"
#include "support/SimPeer.h"

#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace kaspen;
using namespace kaspen::test;

namespace {

// An open (or no) Ethernet carrier on the session.
void setConnected(Session &s, bool on)
{
    // Off: the Ethernet link is taken out of the session, and the result is dropped, leaving the
    // session with no carrier.
    if (!on) {
        s.takeLink(LinkKind::Ethernet);
        return;
    }
    // On: the FakeLine is opened before it is installed, so the session sees an open carrier.
    // autoScan and chooseConnectionId refuse while it is there.
    auto l = std::make_unique<FakeLine>(LinkKind::Ethernet);
    l->open();
    s.installLink(std::move(l));
}

// Simulated modules on a loopback base address, plus a session and its EthernetModules. The client
// is pointed at the simulated addresses only, so a scan reaches nothing else.
struct ModuleWorld {
    // Members are built in declaration order (dir, sink, sims, session, modules), whatever this
    // list says, so the scratch books exist before the session and the session before modules.
    explicit ModuleWorld(const QByteArray &base, int count) : sims(base, count), session(ModelOrvelB), modules(session)
    {
        session.setLink(LinkEthernet);
        modules.client().setScanAddresses(sims.scanList());
        modules.client().setAnswerTimeout(150, 2);
    }

    int scan()
    {
        // found stays -1 unless autoScan's callback reports within 8000 ms, so a scan that never
        // finishes returns -1.
        int found = -1;
        EXPECT_TRUE(modules.autoScan([&](int n) { found = n; }));
        EXPECT_TRUE(waitUntil([&] { return found >= 0; }, 8000));
        return found;
    }
    // Chooses and waits for the assignment; -1 when refused at once.
    int choose(const QByteArray &id)
    {
        // 1 means reachable and 0 means not reachable. -1 means chooseConnectionId refused at once
        // and the callback was never waited for.
        int reachable = -1;
        if (!modules.chooseConnectionId(id, [&](bool r) { reachable = r ? 1 : 0; }))
            return -1;
        EXPECT_TRUE(waitUntil([&] { return reachable >= 0; }, 8000));
        return reachable;
    }
    ModuleResult call(const std::function<void(ModuleClient::Callback)> &f)
    {
        // If no callback arrives within 8000 ms, the default ModuleResult is returned and the wait
        // expectation fails.
        ModuleResult out;
        bool done = false;
        f([&](const ModuleResult &r) {
            out = r;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 8000));
        return out;
    }

    ScratchBooks dir; // before the session: its phone book lives there
    RecordingSink sink;
    SimModules sims;
    Session session;
    EthernetModules modules;
};

} // namespace

TEST(EthernetDiscovery, ScanFindsEveryModuleAndMergesThemIntoTheBook)
{
    ModuleWorld w("127.0.41", 3);
    ASSERT_TRUE(w.sims.openError().isEmpty()) << w.sims.openError().toStdString();
    // A module already in the book keeps its Connect ID and passwords.
    w.session.phoneBook().AddEthernetEntry("777777", "0123", "111111", "222222", "10.0.0.1", w.sims[1].mac());
    int started = 0, finished = -1, reloads = 0;
    QObject::connect(&w.modules, &EthernetModules::operationStarted, [&] { ++started; });
    QObject::connect(&w.modules, &EthernetModules::operationFinished, [&](int o) { finished = o; });
    QObject::connect(&w.modules, &EthernetModules::ethernetBookChanged, [&] { ++reloads; });

    // One scan gives one operationStarted, a success outcome and a single book reload, and nothing
    // is shown to the user.
    EXPECT_EQ(w.scan(), 3);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, OutcomeSuccess);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(w.sink.shown.isEmpty());
    EXPECT_FALSE(w.session.ethernetRecord().inProgress);
    const QList<DiscoveredModule> &found = w.modules.discovered();
    ASSERT_EQ(found.size(), 3);
    QSet<QByteArray> macs;
    // Modules are numbered 1, 2, 3 in discovery order. The MACs are compared as a set, so the
    // order of answers is not checked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i].number, i + 1);
        macs.insert(found[i].mac);
        EXPECT_EQ(found[i].searchByte, 1);
    }
    EXPECT_EQ(macs, (QSet<QByteArray>{w.sims[0].mac(), w.sims[1].mac(), w.sims[2].mac()}));

    QMap<QByteArray, EthernetEntry> byMac;
    for (const EthernetEntry &e : w.session.phoneBook().ethernetTable())
        byMac.insert(e.deviceMac, e);
    ASSERT_EQ(byMac.size(), 3);
    // The old entry keeps its Connect ID and setup password, but its IP becomes the address the
    // module answered from.
    EXPECT_EQ(byMac[w.sims[1].mac()].connectId, QByteArray("777777"));
    EXPECT_EQ(byMac[w.sims[1].mac()].deviceIp, w.sims[1].ip());
    EXPECT_EQ(byMac[w.sims[1].mac()].setupPassword, QByteArray("222222"));
    for (int i : {0, 2}) {
        const DiscoveredModule *d = w.modules.discoveredByMac(w.sims[i].mac());
        ASSERT_NE(d, nullptr);
        // New entries get the discovered number as a six-digit Connect ID, e.g. number 1 becomes
        // "000001".
        EXPECT_EQ(byMac[w.sims[i].mac()].connectId, QString::asprintf("%06d", d->number).toLatin1());
    }

    // A second scan while one runs is refused; so is a scan while connected.
    ASSERT_TRUE(w.modules.autoScan());
    EXPECT_FALSE(w.modules.autoScan());
    EXPECT_EQ(w.sink.last(), QStringLiteral("Command is in progress..."));
    // The scan must finish before the carrier is installed; otherwise the next refusal would be
    // the busy one again.
    waitUntil([&] { return !w.modules.operationRunning(); }, 8000);
    setConnected(w.session, true);
    EXPECT_FALSE(w.modules.autoScan());
    EXPECT_EQ(w.sink.last(), QStringLiteral("Before Select Auto Scan,Please Disconnect First!"));
}

TEST(EthernetDiscovery, NothingFoundIsAConnectErrorWithItsMessage)
{
    // No simulated modules. The one scan address has nothing behind it, so the scan finds 0, ends
    // as a connect error and leaves the book empty.
    ModuleWorld w("127.0.42", 0);
    w.modules.client().setScanAddresses({QHostAddress("127.0.42.7")});
    int finished = -1;
    QObject::connect(&w.modules, &EthernetModules::operationFinished, [&](int o) { finished = o; });
    EXPECT_EQ(w.scan(), 0);
    EXPECT_EQ(finished, OutcomeConnectError);
    EXPECT_EQ(moduleOutcomeText(finished), QStringLiteral("Ethernet Connect Error"));
    EXPECT_EQ(w.sink.last(), QStringLiteral("No search to the Nodal equipment\r\nPlease check the Ethernet network!"));
    EXPECT_TRUE(w.session.phoneBook().ethernetTable().isEmpty());
}

TEST(EthernetDiscovery, ClientAssignmentReadsThirteenKeysAndMakesThePcTheFourthClient)
{
    ModuleWorld w("127.0.43", 2);
    SimModule &m = w.sims[0];
    // The two client address keys hold a text that is no address, and C1_OP holds 0, before the
    // scan.
    m.module->state().keys["C1_CLI_IP2"] = "invalid";
    m.module->state().keys["C1_CLI_IP1"] = "invalid";
    m.module->state().keys["C1_OP"] = "0";
    ASSERT_EQ(w.scan(), 2);
    const DiscoveredModule *d = w.modules.discoveredByMac(m.mac());
    ASSERT_NE(d, nullptr);
    const QByteArray id = QString::asprintf("%06d", d->number).toLatin1();

    // The choice reads the module's keys into its config row, where address keys holding "invalid"
    // read as 0.0.0.0. It writes the PC's address into C1_CLI_IP4 and takes the destination from
    // the module's IP and C1_PORT.
    EXPECT_EQ(w.choose(id), 1);
    EXPECT_TRUE(w.modules.moduleReachable);
    const ModuleConfigRow *row = w.modules.config(d->number);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value("IP"), m.ip());
    EXPECT_EQ(row->value("C1_PORT"), QByteArray("20108"));
    EXPECT_EQ(row->value("C1_CLI_IP1"), QByteArray("0.0.0.0")); // "invalid" address keys
    EXPECT_EQ(row->value("C1_CLI_IP2"), QByteArray("0.0.0.0"));
    EXPECT_EQ(row->value("C1_CLI_IP4"), QByteArray("127.0.0.1")); // the PC, as written
    EXPECT_EQ(row->value("MARK"), QByteArray("255.255.255.0"));
    EXPECT_EQ(m.key("C1_OP"), QByteArray("3"));
    EXPECT_EQ(m.key("C1_BAUD"), QByteArray("9600"));
    EXPECT_EQ(m.key("C1_SER_LEN"), QByteArray("1024"));
    EXPECT_EQ(m.key("C1_CLI_IP4"), QByteArray("127.0.0.1"));
    EXPECT_EQ(w.modules.destinationHost, m.ip());
    EXPECT_EQ(w.modules.destinationPort, 20108);
    EXPECT_EQ(w.modules.localIpSetting, QByteArray("127.0.0.1"));
    EXPECT_EQ(w.session.phoneBook().CurrentEthernetEntry().connectId, id);
    EXPECT_EQ(w.session.ethernetRecord().deviceId, id);

    // Every choice writes the four keys again.
    m.module->state().keys["C1_OP"] = "1";
    m.module->state().keys["C1_CLI_IP4"] = "127.0.0.8";
    EXPECT_EQ(w.choose(id), 1);
    using KV = QPair<QByteArray, QByteArray>;
    EXPECT_EQ(m.module->lastWrite(), (QList<KV>{{"C1_OP", "3"}, {"C1_BAUD", "9600"}, {"C1_SER_LEN", "1024"},
                                                {"C1_CLI_IP4", "127.0.0.1"}}));
    EXPECT_EQ(m.key("C1_OP"), QByteArray("3"));
}

TEST(EthernetDiscovery, RefusalsAndAModuleThatStopsAnswering)
{
    ModuleWorld w("127.0.44", 2);
    // Before any scan: no discovered row for the MAC.
    w.session.phoneBook().AddEthernetEntry("000009", "1", "111111", "222222", "127.0.44.2", w.sims[0].mac());
    // Set to true first, to show that a refusal leaves the flag unchanged.
    w.modules.moduleReachable = true;
    EXPECT_EQ(w.choose("000009"), -1);
    EXPECT_EQ(w.sink.last(), QStringLiteral("Invalid Connectino ID,Please Check Device Network!"));
    EXPECT_TRUE(w.modules.moduleReachable); // stays as it was

    ASSERT_EQ(w.scan(), 2);
    const QByteArray id = w.session.phoneBook().ethernetTable().first().connectId;
    setConnected(w.session, true);
    w.sink.clear();
    EXPECT_EQ(w.choose(id), -1);
    EXPECT_EQ(w.sink.last(), QStringLiteral("Before Select Connection,Please Disconnect First!"));
    setConnected(w.session, false);

    // With every module muted, the choice is accepted but reports unreachable, and it shows no
    // message of its own.
    for (int i = 0; i < 2; ++i)
        w.sims[i].module->setMuted(true);
    w.sink.clear();
    EXPECT_EQ(w.choose(id), 0);
    EXPECT_FALSE(w.modules.moduleReachable);
    EXPECT_TRUE(w.sink.shown.isEmpty()); // the connect check reports it
}

TEST(EthernetModuleClient, DistinctFailuresForPasswordKeyAndSilence)
{
    ModuleWorld w("127.0.45", 1);
    ModuleClient &c = w.modules.client();
    SimModule &m = w.sims[0];
    const QByteArray mac = m.mac(), ip = m.ip();

    // Reads before selectDevice fail as NotSelected without waiting for an answer.
    EXPECT_EQ(w.call([&](auto cb) { c.getDevConfig("IP", cb); }).failure, ModuleFailure::NotSelected);
    EXPECT_TRUE(w.call([&](auto cb) { c.selectDevice(mac, ip, 1, cb); }).ok());
    const ModuleResult read = w.call([&](auto cb) { c.getDevConfig("C1_PORT", cb); });
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.value, QByteArray("20108"));
    EXPECT_EQ(w.call([&](auto cb) { c.getDevConfig("NO_SUCH_KEY", cb); }).failure, ModuleFailure::UnknownKey);

    // The modify list is cleared first, so only the key set below is sent. With the wrong password
    // the module keeps its value of 20002.
    c.resetModifyConfig();
    c.setModifyConfig("C1_CLI_PP2", "4000");
    EXPECT_EQ(w.call([&](auto cb) { c.modifyDevice(mac, ip, "12345", 1, cb); }).failure, ModuleFailure::WrongPassword);
    EXPECT_EQ(m.key("C1_CLI_PP2"), QByteArray("20002"));
    // Setting a listed key again replaces its value instead of adding a second pair.
    c.setModifyConfig("C1_CLI_PP2", "4001"); // replaces the listed value
    EXPECT_TRUE(w.call([&](auto cb) { c.modifyDevice(mac, ip, "57721", 1, cb); }).ok());
    EXPECT_EQ(m.key("C1_CLI_PP2"), QByteArray("4001"));
    c.resetModifyConfig();
    // A value the module rejects (here a port above 65535) fails as BadValue, not UnknownKey.
    c.setModifyConfig("C1_PORT", "70000");
    EXPECT_EQ(w.call([&](auto cb) { c.modifyDevice(mac, ip, "57721", 1, cb); }).failure, ModuleFailure::BadValue);
    c.resetModifyConfig();
    c.setModifyConfig("NOPE", "1");
    EXPECT_EQ(w.call([&](auto cb) { c.modifyDevice(mac, ip, "57721", 1, cb); }).failure, ModuleFailure::UnknownKey);
    // Another module's MAC at this address is not this module.
    EXPECT_EQ(w.call([&](auto cb) { c.selectDevice("00-00-00-00-00-00", ip, 1, cb); }).failure,
              ModuleFailure::Refused);

    // One request at a time.
    bool first = false;
    // A request is still pending, so the next one fails at once as Busy, and the pending request
    // still completes.
    c.getDevConfig("IP", [&](const ModuleResult &) { first = true; });
    EXPECT_EQ(w.call([&](auto cb) { c.getDevConfig("DNS", cb); }).failure, ModuleFailure::Busy);
    waitUntil([&] { return first; }, 8000);

    m.module->setMuted(true);
    EXPECT_EQ(w.call([&](auto cb) { c.getDevConfig("IP", cb); }).failure, ModuleFailure::NoAnswer);
    // selectDevice aimed at an address where nothing listens also ends as NoAnswer.
    EXPECT_EQ(w.call([&](auto cb) { c.selectDevice(mac, "127.0.45.99", 1, cb); }).failure, ModuleFailure::NoAnswer);
    for (ModuleFailure f : {ModuleFailure::NoAnswer, ModuleFailure::WrongPassword, ModuleFailure::UnknownKey})
        EXPECT_FALSE(moduleFailureText(f).isEmpty());
}

TEST(EthernetModuleClient, GarbageAndForeignAnswersAreIgnored)
{
    ModuleWorld w("127.0.46", 1);
    ModuleClient &c = w.modules.client();
    QStringList traced;
    c.setTrace([&](const QString &t) { traced << t; });
    // A stranger answers the search and a read with made-up datagrams.
    QUdpSocket stranger;
    // The stranger uses its own loopback address, so its datagrams come from neither the module
    // nor the PC.
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.46.50"), 0));
    SimModule &m = w.sims[0];
    ASSERT_TRUE(w.call([&](auto cb) { c.selectDevice(m.mac(), m.ip(), 1, cb); }).ok());
    // The program's transport: the demo module in front of UDP.
    auto *demo = qobject_cast<DemoModuleTransport *>(c.transport());
    ASSERT_NE(demo, nullptr);
    auto *udp = qobject_cast<UdpModuleTransport *>(demo->inner());
    ASSERT_NE(udp, nullptr);
    bool done = false;
    ModuleResult got;
    // The module is muted so the read stays pending while the forged datagrams arrive.
    m.module->setMuted(true);
    c.getDevConfig("IP", [&](const ModuleResult &r) {
        got = r;
        done = true;
    });
    const QHostAddress me("127.0.0.1");
    // Each forged datagram carries the same leading bytes, a two-byte sequence number (high byte
    // first) for every value from 0 to 199, and an answer for IP. None is taken: the read later
    // gets the module's real IP.
    for (quint16 seq = 0; seq < 200; ++seq) {
        QByteArray forged("KM\x01\x83");
        forged += char(seq >> 8);
        forged += char(seq & 0xff);
        forged += "key=IP\nvalue=6.6.6.6\n";
        stranger.writeDatagram(forged, me, udp->localPort());
    }
    // An oversized datagram and an empty one are ignored too. spin(40) lets everything arrive
    // before the module answers again.
    stranger.writeDatagram(QByteArray(3000, 'x'), me, udp->localPort());
    stranger.writeDatagram("", me, udp->localPort());
    spin(40);
    m.module->setMuted(false); // the retry is answered
    ASSERT_TRUE(waitUntil([&] { return done; }, 8000));
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.value, m.ip());
    // Each ignored datagram leaves at least one trace line.
    EXPECT_GE(traced.size(), 200);
}

// Modules that lie: a read answered for another key, a search flooded with
// made-up modules (repeated MACs in two spellings, texts that are no MAC), a
// write refused for its password. Each fails clearly or is bounded; none
// gives a wrong value or fills the book.
TEST(EthernetHostileModule, ReadsOfAnotherKeyFailAndTheRowKeepsNoForeignValue)
{
    ModuleWorld w("127.0.47", 1);
    SimModule &m = w.sims[0];
    ModuleClient &c = w.modules.client();
    ASSERT_EQ(w.scan(), 1);
    // From here on the module answers reads for MARK. Asking for C1_PORT then fails as WrongKey
    // with an empty value; asking for MARK itself succeeds.
    m.module->setLies({"MARK", "255.255.255.0", 0});
    ASSERT_TRUE(w.call([&](auto cb) { c.selectDevice(m.mac(), m.ip(), 1, cb); }).ok());
    const ModuleResult r = w.call([&](auto cb) { c.getDevConfig("C1_PORT", cb); });
    EXPECT_EQ(r.failure, ModuleFailure::WrongKey);
    EXPECT_TRUE(isModuleRefusal(r.failure)); // it answered: not a dead module
    EXPECT_TRUE(r.value.isEmpty());
    EXPECT_EQ(r.reason(), QStringLiteral("the module answered for the key \"MARK\", not \"C1_PORT\""));
    EXPECT_TRUE(w.call([&](auto cb) { c.getDevConfig("MARK", cb); }).ok()); // the key asked: taken

    // The client assignment stores none of the lies; every other key is unread.
    EXPECT_EQ(w.choose(w.session.phoneBook().ethernetTable().first().connectId), 1);
    // The single module is number 1. Only MARK is stored, and every other key is listed as unread,
    // starting with C1_PORT.
    const ModuleConfigRow *row = w.modules.config(1);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->value("C1_PORT").isEmpty());
    EXPECT_TRUE(row->value("IP").isEmpty());
    EXPECT_EQ(row->value("MARK"), QByteArray("255.255.255.0"));
    EXPECT_EQ(row->unread.size(), ModuleConfigRow::KeyCount - 1);
    EXPECT_EQ(row->unread.first().first, QByteArray("C1_PORT"));
}

TEST(EthernetHostileModule, AFloodedSearchKeepsEachModuleOnceAndAtMost256)
{
    ModuleWorld w("127.0.48", 1);
    SimModule &m = w.sims[0];
    // A book from before holds this module's MAC in lower case.
    ASSERT_TRUE(w.session.phoneBook().AddEthernetEntry("000042", "0123", "111111", "222222", "10.0.0.1", m.mac().toLower()));
    // The search is flooded with made-up modules. The scan keeps 256, shows one message about the
    // rest, and stores every MAC in canonical form.
    m.module->setLies({{}, {}, 600});
    EXPECT_EQ(w.scan(), 256);
    EXPECT_EQ(w.sink.texts(), QStringList{QStringLiteral(
                                  "More than 256 modules answered the search: the first 256 are listed and kept in the "
                                  "Ethernet phone book, the others were left out.")});
    QSet<QByteArray> macs;
    for (const DiscoveredModule &d : w.modules.discovered()) {
        EXPECT_EQ(module::canonicalMac(d.mac), d.mac) << d.mac.constData();
        macs.insert(d.mac);
    }
    EXPECT_EQ(macs.size(), 256);
    EXPECT_TRUE(macs.contains(m.mac()));
    const QList<EthernetEntry> book = w.session.phoneBook().ethernetTable();
    EXPECT_EQ(book.size(), 256);
    QSet<QByteArray> bookMacs;
    for (const EthernetEntry &e : book) {
        bookMacs.insert(e.deviceMac);
        // The old entry keeps its Connect ID, 000042, though its MAC was stored in lower case.
        if (e.deviceMac == m.mac()) { // the old entry, matched whatever its letter case
            EXPECT_EQ(e.connectId, QByteArray("000042"));
        }
    }
    EXPECT_EQ(bookMacs, macs);
    // The entry is found by its MAC in either spelling.
    EXPECT_NE(w.modules.discoveredByMac(m.mac().toLower()), nullptr);
    EXPECT_EQ(w.modules.discoveredByMac("Q\"/><Records"), nullptr);
}

TEST(EthernetHostileModule, AWrongPasswordIsARefusalWithItsReasonNotADeadModule)
{
    ModuleWorld w("127.0.49", 1);
    SimModule &m = w.sims[0];
    EthernetSettingModel page(w.modules);
    ASSERT_EQ(w.scan(), 1);
    EXPECT_EQ(w.choose(w.session.phoneBook().ethernetTable().first().connectId), 1);
    // The password is changed after the choice, so the next write of C1_CLI_PP2 is refused.
    m.module->state().password = "99999";
    int outcome = -1;
    QObject::connect(&page, &EthernetSettingModel::operationDone, [&](int, int o) { outcome = o; });
    page.setField(EthernetSettingModel::Server2Port, "4100");
    ASSERT_TRUE(page.set(EthernetSettingModel::SetServer2Port));
    ASSERT_TRUE(waitUntil([&] { return outcome >= 0; }, 8000));
    // A wrong password ends as a connect error, but the status text gives its reason and
    // lastFailure counts it as a refusal. The module keeps 20002, and the page keeps the typed
    // 4100.
    EXPECT_EQ(outcome, OutcomeConnectError);
    EXPECT_EQ(w.modules.statusText(), QStringLiteral("Ethernet Connect Error: the module refused the configuration password"));
    EXPECT_EQ(page.lastFailure(), ModuleFailure::WrongPassword);
    EXPECT_TRUE(isModuleRefusal(page.lastFailure()));
    EXPECT_EQ(m.key("C1_CLI_PP2"), QByteArray("20002"));
    EXPECT_EQ(page.field(EthernetSettingModel::Server2Port), QByteArray("4100")); // the page keeps the text

    // A module that lies about keys fails the Check and says which key.
    outcome = -1;
    m.module->setLies({"MARK", "255.255.255.0", 0});
    ASSERT_TRUE(page.check(EthernetSettingModel::CheckServers));
    ASSERT_TRUE(waitUntil([&] { return outcome >= 0; }, 8000));
    EXPECT_EQ(outcome, OutcomeFail);
    // The Check reads six keys, all answered for MARK: the status counts them and quotes the first
    // mismatch.
    EXPECT_EQ(w.modules.statusText(),
              QStringLiteral("Command Fail: 6 of 6 keys not read (the module answered for the key \"MARK\", not "
                             "\"C1_CLI_IP1\")"));
    EXPECT_EQ(page.field(EthernetSettingModel::Server2Port), QByteArray("4100"));
    // Silence is still no answer.
    outcome = -1;
    // A muted module gives the bare connect error with no reason, and lastFailure is no refusal.
    m.module->setMuted(true);
    ASSERT_TRUE(page.check(EthernetSettingModel::CheckLocal));
    ASSERT_TRUE(waitUntil([&] { return outcome >= 0; }, 8000));
    EXPECT_EQ(w.modules.statusText(), QStringLiteral("Ethernet Connect Error"));
    EXPECT_FALSE(isModuleRefusal(page.lastFailure()));
}
