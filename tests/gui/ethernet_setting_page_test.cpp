// The Ethernet Setting page's widgets over its model (a simulated module on loopback).

#include "gui/pages/EthernetSettingPage.h"
#include "session/EthernetModules.h"
#include "session/Session.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimModules.h"
#include "support/SimPeer.h"
#include "support/QueuedCalls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;
using namespace kaspen::test;
using M = EthernetSettingModel;

// Runs one page through naming, a scan and choice that fill fields from the simulated module, port
// limits, a Set round trip, the Server #1 mode switch and the locks; the later steps need the
// module chosen here.
TEST(EthernetSettingWidgets, NamesFieldsShowsAModuleAndFollowsLocksAndMode)
{
    QTemporaryDir dir;
    emptyPhoneBook(dir.path());
    RecordingSink sink;
    // One simulated module under this address prefix; its scan list goes to the client below, so
    // Auto Scan probes only loopback.
    SimModules sims("127.0.91", 1);
    Session session(ModelOrvelB);
    session.setLink(LinkEthernet);
    EthernetModules modules(session);
    modules.client().setScanAddresses(sims.scanList());
    EthernetSettingModel pageModel(modules);
    EthernetSettingPage page(pageModel);
    page.resize(900, 560);
    page.show();

    // Accessible names: label and group; icon buttons "Set " + that name.
    EXPECT_EQ(page.edit(M::DeviceIp)->accessibleName(), QStringLiteral("Device Ethernet Properties Device IP Address"));
    EXPECT_EQ(page.edit(M::Server2Port)->accessibleName(), QStringLiteral("Server #2 Port"));
    EXPECT_EQ(page.edit(M::LocalPort)->accessibleName(),
              QStringLiteral("Local PC Network Properties Local Port Number"));
    EXPECT_EQ(page.setButton(M::SetServer2Port)->accessibleName(), QStringLiteral("Set Server #2 Port"));
    EXPECT_EQ(page.setButton(M::SetDeviceIp)->accessibleName(),
              QStringLiteral("Set Device Ethernet Properties Device IP Address"));
    // Every Set operation the model lists must have a button; the key in the failure message names
    // any that lacks one.
    for (const auto &op : M::setOperations())
        EXPECT_NE(page.setButton(op.operation), nullptr) << op.key;
    for (int op : {M::CheckDevice, M::CheckLocal, M::CheckServers})
        EXPECT_EQ(page.checkButton(op)->text(), QStringLiteral("Check"));

    int found = -1;
    // autoScan reports its count through the callback later, so the test polls for one module with
    // an eight-second limit.
    modules.autoScan([&](int n) { found = n; });
    ASSERT_TRUE(waitUntil([&] { return found == 1; }, 8000));
    int reachable = -1;
    // Choosing the found ID reads the module: the device IP comes from the simulated module, and
    // the local IP is loopback.
    modules.chooseConnectionId("000001", [&](bool r) { reachable = r; });
    ASSERT_TRUE(waitUntil([&] { return reachable == 1; }, 8000));
    EXPECT_EQ(page.edit(M::DeviceIp)->text(), QStringLiteral("127.0.91.2"));
    EXPECT_EQ(page.edit(M::LocalIp)->text(), QStringLiteral("127.0.0.1"));

    // Typing: digits only, five at most; above 65535 is told at once.
    page.edit(M::Server3Port)->clear();
    // The whole insert "7x" is refused, not just the letter, so the field stays empty.
    page.edit(M::Server3Port)->insert(QStringLiteral("7x"));
    EXPECT_TRUE(page.edit(M::Server3Port)->text().isEmpty());
    // Six digits are cut to five, giving "70000"; the warning about 65535 arrives through a queued
    // call, so those calls run before the sink is checked.
    page.edit(M::Server3Port)->insert(QStringLiteral("700001"));
    test::runQueuedCalls();
    EXPECT_EQ(page.edit(M::Server3Port)->text(), QStringLiteral("70000"));
    EXPECT_EQ(sink.last(), QStringLiteral("Port Number can't over 65535!"));
    // Set checks the value again and refuses it with its own message.
    page.setButton(M::SetServer3Port)->click();
    EXPECT_EQ(sink.last(), QStringLiteral("The Server 3 Port Value Can not Over 65535!"));

    // A Set through the button.
    page.edit(M::Server2Port)->setText(QStringLiteral("4600"));
    int outcome = -1;
    // operationDone carries the outcome as its second argument; outcome stays -1 until it fires.
    QObject::connect(&page.model(), &M::operationDone, [&](int, int o) { outcome = o; });
    page.setButton(M::SetServer2Port)->click();
    ASSERT_TRUE(waitUntil([&] { return outcome >= 0; }, 8000));
    EXPECT_EQ(outcome, OutcomeSuccess);
    // The key stored in the simulated module shows that the value reached it.
    EXPECT_EQ(sims[0].key("C1_CLI_PP2"), QByteArray("4600"));

    // Server #1 mode radios.
    page.domainRadio()->setChecked(true);
    EXPECT_EQ(page.server1Label()->text(), QStringLiteral("Domain Name :"));
    EXPECT_TRUE(page.edit(M::Server1Domain)->isVisible());
    EXPECT_FALSE(page.edit(M::Server1Ip)->isVisible());
    // Fixed IP restores the label and shows the IP field again.
    page.fixedIpRadio()->setChecked(true);
    EXPECT_EQ(page.server1Label()->text(), QStringLiteral("IP Address :"));
    EXPECT_TRUE(page.edit(M::Server1Ip)->isVisible());

    // Locks: WM_USER+39 with lParam 1 locks Local IP; wParam 1 the rest.
    page.model().lockLocalIp();
    EXPECT_FALSE(page.edit(M::LocalIp)->isEnabled());
    EXPECT_TRUE(page.edit(M::DevicePort)->isEnabled());
    const QString shot = QStringLiteral(KASPEN_BUILD_DIR "/ethernet-setting-page.png");
    // The screenshot goes to the build directory while only Local IP is locked.
    page.grab().save(shot);
    page.model().setLocked(true);
    EXPECT_FALSE(page.edit(M::DevicePort)->isEnabled());
    page.model().setLocked(false);
    EXPECT_TRUE(page.edit(M::DevicePort)->isEnabled());
    EXPECT_FALSE(page.edit(M::LocalIp)->isEnabled());
}
