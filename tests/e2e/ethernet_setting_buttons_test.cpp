// The Network page of the ORVEL-B main window, as an installer reaches it:
// Auto Scan, choose the Connection ID, Connect, Disconnect, then every Check
// and every Set button of the Ethernet Setting page, against the demo module
// inside the program and against a kaspen-sim module on loopback.

#include "gui/MainWindow.h"
#include "gui/pages/EthernetSettingPage.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimPeer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace kaspen;
using namespace kaspen::test;
using M = EthernetSettingModel;

namespace {

// Connects to the first module found and disconnects again, then presses
// each button of the page and waits for its operation to end.
void pressEveryButton(MainWindow &w, RecordingSink &sink)
{
    EthernetModules &modules = w.model().ethernetModules();
    w.button("autoScan")->click();
    ASSERT_TRUE(waitUntil([&] { return !modules.operationRunning(); }, 8000));
    ASSERT_EQ(modules.discovered().size(), 1);
    ASSERT_TRUE(w.session().phoneBook().EditEthernetEntry("000001", "0123456789", "111111", "222222"));
    QComboBox *list = w.ethernetConnectionList();
    list->showPopup();
    list->hidePopup();
    ASSERT_EQ(list->count(), 1);
    list->setCurrentIndex(0);
    emit list->activated(0);
    ASSERT_TRUE(waitUntil([&] { return modules.moduleReachable; }, 8000));

    w.button("ethernetConnect")->click();
    ASSERT_TRUE(waitUntil([&] { return w.session().verified() && !w.model().exchange().running(); }, 8000))
        << sink.last().toStdString();
    spin(300); // the answer to "#SE:0#", which no exchange awaits
    w.button("ethernetConnect")->click();
    ASSERT_EQ(w.button("ethernetConnect")->text(), QStringLiteral("Connect"));

    EthernetSettingPage *page = w.ethernetSettingPage();
    w.selectTopTab(3); // "Network"
    ASSERT_TRUE(page->isVisible());
    sink.clear();
    auto press = [&](QPushButton *b, const QString &what) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(b->isEnabled());
        b->click();
        EXPECT_TRUE(modules.operationRunning());
        ASSERT_TRUE(waitUntil([&] { return !modules.operationRunning(); }, 8000));
        spin(20); // whatever the module's answer leaves behind runs now
        EXPECT_EQ(w.statusText()->text(), QStringLiteral("Command Success"));
        EXPECT_TRUE(sink.shown.isEmpty()) << sink.last().toStdString();
    };
    for (int round = 0; round < 2; ++round) {
        for (int op : {M::CheckDevice, M::CheckLocal, M::CheckServers})
            press(page->checkButton(op), page->checkButton(op)->accessibleName());
    }
    // Each field holds what the module has: every Set writes it back.
    for (const M::SetOperation &op : M::setOperations())
        press(page->setButton(op.operation), QString::fromLatin1(op.key));
    for (int op : {M::CheckServers, M::CheckLocal, M::CheckDevice})
        press(page->checkButton(op), page->checkButton(op)->accessibleName());
    EXPECT_EQ(page->edit(M::DevicePort)->text(), QStringLiteral("20108"));
    EXPECT_EQ(page->edit(M::Server2Port)->text(), QStringLiteral("20002"));
}

} // namespace

TEST(EthernetSettingButtons, EveryCheckAndSetAgainstTheDemoModule)
{
    QTemporaryDir dir;
    emptyPhoneBook(dir.path());
    RecordingSink sink;
    MainWindow w(ModelOrvelB);
    w.show();
    w.model().ethernetModules().client().setScanAddresses({}); // only the demo module
    pressEveryButton(w, sink);
}

TEST(EthernetSettingButtons, EveryCheckAndSetAgainstAKaspenSimModule)
{
    QTemporaryDir dir;
    emptyPhoneBook(dir.path());
    RecordingSink sink;
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
    const int localPort = probe.localPort();
    probe.close();
    SimProcess module({"module", "--address", "127.0.65.2", "--logger", "B", "--set",
                       QStringLiteral("C1_CLI_PP4=%1").arg(localPort)});
    ASSERT_TRUE(module.ok()) << module.errorOutput().constData();
    MainWindow w(ModelOrvelB);
    w.show();
    w.model().ethernetModules().client().setScanAddresses({QHostAddress("127.0.65.2")});
    w.model().ethernetModules().setDemoModule(false);
    pressEveryButton(w, sink);
}
