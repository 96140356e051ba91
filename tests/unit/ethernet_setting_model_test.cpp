// The Ethernet Setting page model against a simulated module on loopback.

#include "pages/ethernet/EthernetSettingModel.h"
#include "session/EthernetModules.h"
#include "session/Session.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimModules.h"
#include "support/SimPeer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;
using namespace kaspen::test;
using F = EthernetSettingModel::Field;

namespace {

// Binds the page to one simulated module on the given loopback base before any test runs. The
// constructor scans, takes the first Ethernet book entry's connect id and waits until that module
// answers.
struct PageWorld {
    explicit PageWorld(const QByteArray &base)
        : sims(base, 1), session(ModelOrvelB), modules(session), page(modules)
    {
        session.setLink(LinkEthernet);
        modules.client().setScanAddresses(sims.scanList());
        // The answer timeout is set short so that the test that mutes the module ends without a
        // long wait.
        modules.client().setAnswerTimeout(150, 2);
        // Only the second argument, the outcome, is kept. run() resets it to -1 and waits for a
        // value of 0 or more.
        QObject::connect(&page, &EthernetSettingModel::operationDone, [this](int, int o) { outcome = o; });
        int found = -1;
        // The callback gets the number of modules found. With one simulated module the scan must
        // report exactly 1.
        modules.autoScan([&](int n) { found = n; });
        waitUntil([&] { return found >= 0; }, 8000);
        EXPECT_EQ(found, 1);
        // The scan is expected to have written the module into the Ethernet table, so entry 0 is
        // the one to connect to.
        id = session.phoneBook().ethernetTable().value(0).connectId;
        int reachable = -1;
        // reachable stays at -1 until the callback delivers a bool, which the comparison turns
        // into 0 or 1.
        modules.chooseConnectionId(id, [&](bool r) { reachable = r; });
        waitUntil([&] { return reachable >= 0; }, 8000);
        EXPECT_EQ(reachable, 1);
        // Drops the messages shown while scanning and connecting, so each test sees only its own.
        sink.clear();
    }

    // Runs an operation to its end; the outcome, or -1 when refused at once.
    int run(bool started)
    {
        // A refused operation has already shown its message through the sink, and no operationDone
        // is awaited for it.
        if (!started)
            return -1;
        outcome = -1;
        // If the wait runs out, the test fails and the -1 is still returned.
        EXPECT_TRUE(waitUntil([&] { return outcome >= 0; }, 8000));
        return outcome;
    }
    // Puts the text in the field, then starts the given set operation. It returns the outcome, or
    // -1 when the page refused it.
    int set(F field, const QByteArray &text, int op)
    {
        page.setField(field, text);
        return run(page.set(op));
    }
    // Reads the key straight from the simulated module, so a check does not depend on what the
    // page shows.
    QByteArray key(const char *k) { return sims[0].key(k); }

    ScratchBooks dir; // before the session: its phone book lives there
    RecordingSink sink;
    SimModules sims;
    Session session;
    EthernetModules modules;
    EthernetSettingModel page;
    // The connect id picked in the constructor, used to find this module's phone book entry.
    QByteArray id;
    int outcome = -1;
};

} // namespace

TEST(EthernetSettingPage, ShowsTheChosenModulesConfiguration)
{
    PageWorld w("127.0.51");
    // Every field is filled from the module's configuration as soon as the connection is chosen,
    // with no explicit Check.
    EXPECT_EQ(w.page.field(F::DeviceIp), w.sims[0].ip());
    EXPECT_EQ(w.page.field(F::DevicePort), QByteArray("20108"));
    EXPECT_EQ(w.page.field(F::SubnetMask), QByteArray("255.255.255.0"));
    EXPECT_EQ(w.page.field(F::Server1Ip), QByteArray("127.0.0.1"));
    EXPECT_EQ(w.page.server1Mode(), 0);
    EXPECT_EQ(w.page.server1Label(), QStringLiteral("IP Address :"));
    EXPECT_EQ(w.page.field(F::Server2Port), QByteArray("20002"));
    EXPECT_EQ(w.page.field(F::LocalIp), QByteArray("127.0.0.1"));
    EXPECT_EQ(w.page.recordedPort(EthernetSettingModel::SetServer2Port), QByteArray("20002"));
    EXPECT_EQ(w.page.selectedMac(), w.sims[0].mac());
    EXPECT_EQ(w.page.selectedIp(), w.sims[0].ip());

    // clearFields empties the device and server fields but leaves the DNS server text in place.
    w.page.clearFields();
    EXPECT_TRUE(w.page.field(F::DeviceIp).isEmpty());
    EXPECT_TRUE(w.page.field(F::LocalPort).isEmpty());
    EXPECT_EQ(w.page.field(F::DnsServer), QByteArray("127.0.0.1")); // not cleared

    // Lock messages: lParam 1 locks Local IP for good; wParam locks the rest.
    w.page.lockLocalIp();
    // lockLocalIp disables only Local IP; the other fields stay editable.
    EXPECT_TRUE(w.page.fieldsEditable());
    EXPECT_FALSE(w.page.localIpEditable());
    w.page.setLocked(true);
    EXPECT_FALSE(w.page.fieldsEditable());
    // Unlocking brings back every field except Local IP, whose lock persists.
    w.page.setLocked(false);
    EXPECT_TRUE(w.page.fieldsEditable());
    EXPECT_FALSE(w.page.localIpEditable());
}

TEST(EthernetSettingPage, EachSetChecksItsFieldThenWritesItsKey)
{
    PageWorld w("127.0.52");
    // A null message means the set must succeed and write the key. kind is compared only when a
    // message is expected.
    struct Case {
        F field;
        QByteArray text;
        int op;
        const char *message;  // nullptr: written
        const char *key;
        MessageKind kind;
    };
    const MessageKind E = MessageKind::Error, S = MessageKind::Standard;
    // Order matters because the port-in-use check compares against current ports. DevicePort 20002
    // clashes with Server 2's 20002, then 20109 is written. Server1Port 20109 then clashes with
    // it, and 3001 is written. Server2Port 3001 clashes in turn, and Server3Port 3003 makes
    // LocalPort 3003 clash.
    const std::vector<Case> cases = {
        {F::DeviceIp, "", 5000, "Ethernet IP value Can not be Null!", "IP", E},
        {F::DeviceIp, "300.1.1.1", 5000,
         "Device IP Address \"300.1.1.1\" is not an IP address (four numbers 0 to 255, such as 192.168.1.20)!", "IP", E},
        {F::DevicePort, "", 5001, "Ethernet Port Can not be Null!", "C1_PORT", E},
        {F::DevicePort, "70000", 5001, "Ethernet Port value Can not Over 65535!", "C1_PORT", E},
        {F::DevicePort, "65536", 5001, "Ethernet Port value Can not Over 65535!", "C1_PORT", E},
        {F::DevicePort, "20002", 5001, "Server Port is in use, please select other port number!", "C1_PORT", S},
        {F::DevicePort, "20109", 5001, nullptr, "C1_PORT", E},
        {F::SubnetMask, "", 5002, "Ethernet Subnet Mask value Can not be Null!", "MARK", E},
        {F::SubnetMask, "255.255.0.0", 5002, nullptr, "MARK", E},
        {F::Gateway, "", 5003, "Ethernet Gateway value Can not be Null!", "GATEWAY", E},
        {F::Gateway, "127.0.0.254", 5003, nullptr, "GATEWAY", E},
        {F::DnsServer, "", 5015, "Ethernet DNS Server value Can not be Null!", "DNS", E},
        {F::DnsServer, "127.0.0.53", 5015, nullptr, "DNS", E},
        {F::Server1Ip, "", 5004, "The Server 1 IP/Domain Can not be Null!", "C1_CLI_IP1", E},
        {F::Server1Ip, "127.0.0.7", 5004, nullptr, "C1_CLI_IP1", E},
        {F::Server1Port, "", 5005, "The Server 1 Port Value Can not be Null!", "C1_CLI_PP1", E},
        {F::Server1Port, "99999", 5005, "The Server 1 Port Value Can not Over 65535!", "C1_CLI_PP1", E},
        {F::Server1Port, "20109", 5005, "Server Port is in use, please select other port number!", "C1_CLI_PP1", S},
        {F::Server1Port, "3001", 5005, nullptr, "C1_CLI_PP1", E},
        {F::Server2Ip, "", 5006, "Nodal IP Can not be Null!", "C1_CLI_IP2", E},
        {F::Server2Ip, "127.0.0.8", 5006, nullptr, "C1_CLI_IP2", E},
        {F::Server2Port, "", 5007, "The Server 2 Port Value Can not be Null!", "C1_CLI_PP2", E},
        {F::Server2Port, "65536", 5007, "The Server 2 Port Value Can not Over 65535!", "C1_CLI_PP2", E},
        {F::Server2Port, "3001", 5007, "Server Port is in use, please select other port number!", "C1_CLI_PP2", S},
        {F::Server2Port, "20002", 5007, nullptr, "C1_CLI_PP2", E}, // its own port is no conflict
        {F::Server3Ip, "", 5008, "Nodal IP Can not be Null!", "C1_CLI_IP3", E},
        {F::Server3Port, "", 5009, "The Server 3 Port Value Can not be Null!", "C1_CLI_PP3", E},
        {F::Server3Port, "123456", 5009, "The Server 3 Port Value Can not Over 65535!", "C1_CLI_PP3", E},
        {F::Server3Port, "3003", 5009, nullptr, "C1_CLI_PP3", E},
        {F::LocalIp, "", 5010, "Nodal IP Can not be Null!", "C1_CLI_IP4", E},
        {F::LocalPort, "", 5011, "The Local Port Value Can not be Null!", "C1_CLI_PP4", E},
        {F::LocalPort, "70000", 5011, "The Local Port Value Can not Over 65535!", "C1_CLI_PP4", E},
        {F::LocalPort, "3003", 5011, "Server Port is in use, please select other port number!", "C1_CLI_PP4", S},
        {F::LocalPort, "12a", 5011, "Local Port Number takes digits only!", "C1_CLI_PP4", E},
        {F::LocalPort, "5011", 5011, nullptr, "C1_CLI_PP4", E},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " for " + c.key);
        w.sink.clear();
        // Kept so that a refused set can be shown to leave the module's key unchanged.
        const QByteArray before = w.key(c.key);
        const int outcome = w.set(c.field, c.text, c.op);
        if (c.message) {
            EXPECT_EQ(outcome, -1);
            ASSERT_EQ(w.sink.shown.size(), 1);
            EXPECT_EQ(w.sink.last(), QString::fromLatin1(c.message));
            EXPECT_EQ(w.sink.shown.last().kind, c.kind);
            EXPECT_EQ(w.key(c.key), before);
            if (c.kind == S) { // the port in use: field emptied
                EXPECT_TRUE(w.page.field(c.field).isEmpty());
            }
        } else {
            EXPECT_EQ(outcome, OutcomeSuccess);
            EXPECT_TRUE(w.sink.shown.isEmpty());
            EXPECT_EQ(w.key(c.key), c.text);
        }
    }
    // After the loop the connection targets the new device port 20109, and the local port setting
    // holds the last written 5011.
    EXPECT_EQ(w.modules.destinationPort, 20109);
    EXPECT_EQ(w.modules.localPortSetting, QByteArray("5011"));

    // Typing a port above 65535 tells at once; the text stays.
    w.sink.clear();
    // portTyped warns as the text is typed, before any set is attempted.
    w.page.portTyped(F::Server2Port, "70000");
    EXPECT_EQ(w.sink.last(), QStringLiteral("Port Number can't over 65535!"));
    w.page.portTyped(F::Server2Port, "6553");
    // "6553" is within range, so no second message is added.
    EXPECT_EQ(w.sink.shown.size(), 1);
}

TEST(EthernetSettingPage, NewDeviceIpMovesLinkPageAndPhoneBook)
{
    PageWorld w("127.0.53");
    int reloads = 0;
    // Counts ethernetBookChanged so the test can check the book is reloaded exactly once.
    QObject::connect(&w.modules, &EthernetModules::ethernetBookChanged, [&] { ++reloads; });
    const QByteArray newIp = "127.0.53.9";
    // A successful device IP set also moves the live connection, the page's selection and every
    // phone book entry carrying this connect id.
    EXPECT_EQ(w.set(F::DeviceIp, newIp, EthernetSettingModel::SetDeviceIp), OutcomeSuccess);
    EXPECT_EQ(w.modules.destinationHost, newIp);
    EXPECT_EQ(w.page.selectedIp(), newIp);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(w.session.phoneBook().CurrentEthernetEntry().deviceIp, newIp);
    for (const EthernetEntry &e : w.session.phoneBook().ethernetTable()) {
        if (e.connectId == w.id) {
            EXPECT_EQ(e.deviceIp, newIp);
        }
    }
    // The next Check goes to the module at its new address.
    waitUntil([] { return false; }, 30); // the module moves once its answer is out
    // The field is emptied first so that the value seen after the Check must come from the module
    // at its new address.
    w.page.setField(F::DeviceIp, "");
    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckDevice)), OutcomeSuccess);
    EXPECT_EQ(w.page.field(F::DeviceIp), newIp);
}

TEST(EthernetSettingPage, ChecksReadGroupsAndSwitchServerOneMode)
{
    PageWorld w("127.0.54");
    // Module keys are edited in place; each Check below reads the module's current values.
    auto &keys = w.sims[0].module->state().keys;
    keys["C1_CLI_IP1"] = "logs.example.org";
    keys["C1_CLI_PP3"] = "4444";
    keys["C1_CLI_PP4"] = "5555";
    keys["DNS"] = "127.0.0.77";
    std::vector<int> modes;
    // Records each modeChanged so the test can show the mode signal fires once, when the mode
    // switches.
    QObject::connect(&w.page, &EthernetSettingModel::modeChanged, [&](int m) { modes.push_back(m); });

    // A host name in C1_CLI_IP1 switches Server 1 to mode 1. The value goes to the domain field
    // and the label becomes "Domain Name :".
    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckServers)), OutcomeSuccess);
    EXPECT_EQ(w.page.server1Mode(), 1);
    EXPECT_EQ(w.page.server1Label(), QStringLiteral("Domain Name :"));
    EXPECT_EQ(w.page.field(F::Server1Domain), QByteArray("logs.example.org"));
    EXPECT_EQ(w.page.field(F::Server3Port), QByteArray("4444"));
    EXPECT_EQ(modes, std::vector<int>{1});
    // "invalid" read by a Check stays as it is: domain mode.
    keys["C1_CLI_IP1"] = "invalid";
    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckServers)), OutcomeSuccess);
    EXPECT_EQ(w.page.field(F::Server1Domain), QByteArray("invalid"));
    EXPECT_EQ(w.page.server1Mode(), 1);
    // A dotted address read back returns Server 1 to mode 0 and fills the IP field instead.
    keys["C1_CLI_IP1"] = "127.0.0.5";
    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckServers)), OutcomeSuccess);
    EXPECT_EQ(w.page.server1Mode(), 0);
    EXPECT_EQ(w.page.field(F::Server1Ip), QByteArray("127.0.0.5"));

    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckLocal)), OutcomeSuccess);
    EXPECT_EQ(w.page.field(F::LocalPort), QByteArray("5555"));
    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckDevice)), OutcomeSuccess);
    EXPECT_EQ(w.page.field(F::DnsServer), QByteArray("127.0.0.77"));

    // A module whose last key cannot be read: "Command Fail"; earlier keys shown.
    keys.erase("DNS");
    keys["GATEWAY"] = "127.0.0.66";
    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckDevice)), OutcomeFail);
    EXPECT_EQ(w.page.field(F::Gateway), QByteArray("127.0.0.66"));
    EXPECT_EQ(moduleOutcomeText(OutcomeFail), QStringLiteral("Command Fail"));

    // Server #1 in domain mode is written from the domain field.
    w.page.setServer1Mode(1);
    w.page.setField(F::Server1Domain, "data.example.net");
    EXPECT_EQ(w.run(w.page.set(EthernetSettingModel::SetServer1)), OutcomeSuccess);
    EXPECT_EQ(w.key("C1_CLI_IP1"), QByteArray("data.example.net"));

    // A module gone quiet: "Ethernet Connect Error", fields keep their text.
    w.sims[0].module->setMuted(true);
    w.page.setField(F::Gateway, "127.0.0.65");
    // The set is started and then times out with no answer, so the outcome is a connection error
    // rather than a refusal.
    EXPECT_EQ(w.set(F::Gateway, "127.0.0.65", EthernetSettingModel::SetGateway), OutcomeConnectError);
    EXPECT_EQ(w.page.field(F::Gateway), QByteArray("127.0.0.65"));
    EXPECT_EQ(w.run(w.page.check(EthernetSettingModel::CheckLocal)), OutcomeConnectError);

    // One module operation at a time.
    w.sims[0].module->setMuted(false);
    // Leaves this Check pending, so the next requests meet a running operation.
    ASSERT_TRUE(w.page.check(EthernetSettingModel::CheckLocal));
    w.sink.clear();
    EXPECT_FALSE(w.page.check(EthernetSettingModel::CheckDevice));
    EXPECT_EQ(w.sink.last(), QStringLiteral("Command is in progress..."));
    // autoScan is refused as well while a page operation runs.
    EXPECT_FALSE(w.modules.autoScan());
    // Waits for the pending Check to end so that the fixture is not destroyed mid-operation.
    waitUntil([&] { return !w.modules.operationRunning(); }, 8000);
}
