/*
 * Tests drive MainWindow and ModelSelectDialog through their accessors, then check tab labels,
 * which widgets are visible, the session's link and the messages caught by test::RecordingSink.
 * The helpers read tab labels, count the visible top-level containers and, only on request, save
 * screenshots. Each test builds its own window for each model. Tests that check visibility call
 * show() first, because isVisible() is false for any widget whose window was never shown. Tests
 * that check messages create the sink before the widget, so everything shown during the test is
 * recorded.
 */
#include "gui/MainWindow.h"
#include "gui/pages/BatchSetupPage.h"

#include <QTableView>
#include "gui/ModelSelectDialog.h"
#include "support/RecordingSink.h"
#include "gui/pages/PhoneBookPage.h"
#include "gui/pages/EthernetSettingPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace kaspen;

namespace {

// Collects the labels in index order, padding spaces included, so a whole tab bar can be compared
// with one QStringList.
QStringList tabTexts(QTabBar *bar)
{
    QStringList t;
    for (int i = 0; i < bar->count(); ++i)
        t << bar->tabText(i);
    return t;
}

// Same as the tab bar version; used for the settings sheet and the two single-tab containers.
QStringList tabTexts(QTabWidget *w)
{
    QStringList t;
    for (int i = 0; i < w->count(); ++i)
        t << w->tabText(i);
    return t;
}

// Counts which of the four containers switched by the top tabs are visible; the tests expect 1.
// The static_casts give the initializer list one element type, since the accessors return
// different widget types.
int visibleContainers(MainWindow &w)
{
    int n = 0;
    for (QWidget *c : {static_cast<QWidget *>(w.phoneBookContainer()), static_cast<QWidget *>(w.settingsSheet()),
                       static_cast<QWidget *>(w.ethernetContainer()), w.logView()})
        n += c->isVisible() ? 1 : 0;
    return n;
}

void saveScreenshot(QWidget &w, const QString &name)
{
    // An unset or empty KASPEN_SCREENSHOT_DIR returns at once, so ordinary runs write no files.
    const QByteArray dir = qgetenv("KASPEN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Pending events are processed first so that layout and painting have settled before grab()
    // renders the window.
    QCoreApplication::processEvents();
    w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

} // namespace

// Accept with no radio checked shows "Please Select suitable model" and leaves the result
// Rejected. Each click then sets modelCode to that radio's model. The later accept succeeds
// without a second message, which is why shown.size() is 1.
TEST(ModelSelection, NeedsAChoiceBeforeOk)
{
    test::RecordingSink sink;
    ModelSelectDialog d;
    EXPECT_EQ(d.windowTitle(), "Model Selection");
    EXPECT_EQ(d.modelCode(), 0);
    for (int m : {ModelOrvelA, ModelOrvelB, ModelOrvelC})
        EXPECT_FALSE(d.radio(m)->isChecked());
    d.accept();
    EXPECT_EQ(sink.texts(), QStringList{"Please Select suitable model"});
    EXPECT_EQ(d.result(), QDialog::Rejected);

    d.radio(ModelOrvelB)->click();
    EXPECT_EQ(d.modelCode(), ModelOrvelB);
    d.radio(ModelOrvelC)->click();
    EXPECT_EQ(d.modelCode(), ModelOrvelC);
    d.radio(ModelOrvelA)->click();
    EXPECT_EQ(d.modelCode(), ModelOrvelA);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(sink.shown.size(), 1);
    EXPECT_TRUE(companionProgramPath().contains("ORVEL-C"));
}

// One row per model: the expected title, the top tab labels and the visibility of nine controls,
// in field order rs232, gsm, ethernet, port list, connect, connection list, autoScan,
// ethernetConnect, saveExit. The initializers below must follow this order.
struct ModelLayout {
    int model;
    QString title;
    QStringList topTabs;
    bool rs232, gsm, ethernet, port, connect, connection, autoScan, ethConnect, saveExit;
};

TEST(MainWindow, LayoutPerModel)
{
    // ORVEL-A starts on RS232 with three top tabs. ORVEL-B starts on Ethernet with a fourth
    // Network tab and the Ethernet-only buttons, and its serial controls are hidden.
    const ModelLayout cases[] = {
        {ModelOrvelA, "KASPEN Setup -  ORVEL-A", {"Phone Book  ", "ORVEL-A  ", "Data Logs "},
         true, true, false, true, true, true, false, false, false},
        {ModelOrvelB, "KASPEN Setup -  ORVEL-B", {"Phone Book  ", "ORVEL-B  ", "Data Logs ", "  Network    "},
         false, true, true, false, false, false, true, true, true},
    };
    for (const ModelLayout &c : cases) {
        MainWindow w(c.model);
        w.show();
        // Both cases share every expectation, so each failure is tagged with the model's title.
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(w.windowTitle(), c.title);
        EXPECT_EQ(tabTexts(w.topTabs()), c.topTabs);
        // Index 1 is the tab named after the model, the one that shows the settings sheet.
        EXPECT_EQ(w.topTabs()->currentIndex(), 1);
        EXPECT_EQ(w.rs232Radio()->isVisible(), c.rs232);
        EXPECT_EQ(w.gsmRadio()->isVisible(), c.gsm);
        EXPECT_EQ(w.ethernetRadio()->isVisible(), c.ethernet);
        EXPECT_EQ(w.portList()->isVisible(), c.port);
        EXPECT_EQ(w.connectButton()->isVisible(), c.connect);
        EXPECT_EQ(w.connectionList()->isVisible(), c.connection);
        EXPECT_EQ(w.button("autoScan")->isVisible(), c.autoScan);
        EXPECT_EQ(w.button("ethernetConnect")->isVisible(), c.ethConnect);
        EXPECT_EQ(w.button("saveExit")->isVisible(), c.saveExit);
        EXPECT_EQ(w.session().link(), c.model == ModelOrvelA ? LinkRs232 : LinkEthernet);

        EXPECT_EQ(tabTexts(w.settingsSheet()),
                  (QStringList{"    Device Setup   ", "  Analog Channel   ", " Digital/Pulse Channel ", "  Relay Output  ",
                               " AD Alarm Message ", " IN Alarm Message ", "  Data Record  ", "  Batch Setup  "}));
        EXPECT_EQ(tabTexts(w.phoneBookContainer()), QStringList{"  Phone Number  "});
        EXPECT_EQ(tabTexts(w.ethernetContainer()), QStringList{"   Ethernet Setting   "});
        // The settings sheet shows, disabled until a device is verified.
        EXPECT_TRUE(w.settingsSheet()->isVisible());
        EXPECT_FALSE(w.settingsSheet()->isEnabled());
        // With tab 1 current, the settings sheet is the only one of the four containers shown.
        EXPECT_EQ(visibleContainers(w), 1);

        // Read Parameters group
        for (const char *name : {"read1", "read2", "read3", "status", "clear", "ver", "batch", "init"})
            EXPECT_TRUE(w.button(name)->isVisible()) << name;
        // modemVersion is hidden on both starting links; the link radio tests show it only while
        // GSM is chosen.
        EXPECT_FALSE(w.button("modemVersion")->isVisible());
        EXPECT_EQ(w.button("read1")->text(), "#1");
        EXPECT_TRUE(w.button("read1")->isDefault());
        EXPECT_EQ(w.button("status")->text(), "  Status");
        EXPECT_EQ(w.button("batch")->text(), " Batch");
        EXPECT_EQ(w.button("saveExit")->text(), "Save && Exit");
        // Status area: progress bar and Stop hidden until a command runs.
        EXPECT_FALSE(w.progressBar()->isVisible());
        EXPECT_FALSE(w.stopButton()->isVisible());

        // Messages at start: the book view and the Batch Setup start notice.
        EXPECT_EQ(w.phoneBookPage()->view(), c.model == ModelOrvelB ? PhoneBookView::Ethernet : PhoneBookView::Gsm);
        // (The start notice lists the empty batch command table.)
        ASSERT_NE(w.batchSetupPage(), nullptr);
        // Batch Setup is the eighth sheet page, index 7, matching the last label in the list
        // above.
        EXPECT_EQ(w.settingsSheet()->widget(7), w.batchSetupPage());
        EXPECT_EQ(w.batchSetupPage()->listView()->model()->rowCount(), 0);
        EXPECT_TRUE(w.batchSetupPage()->model().batchButtonsEnabled());
        if (c.model == ModelOrvelB) {
            // WM_USER+39 with lParam 1: the Local IP field is locked for good.
            ASSERT_NE(w.ethernetSettingPage(), nullptr);
            EXPECT_FALSE(w.ethernetSettingPage()->model().localIpEditable());
            EXPECT_TRUE(w.ethernetSettingPage()->model().fieldsEditable());
        }
        saveScreenshot(w, c.model == ModelOrvelA ? "main-orvel-a.png" : "main-orvel-b.png");
    }
}

// Switching ORVEL-B to GSM drops the Network tab, brings back the serial controls, renames batch
// to "M test" and shows modemVersion. Switching back undoes all of this. Each link change emits
// linkChanged once, and links records the order.
TEST(MainWindow, LinkRadiosOnOrvelB)
{
    MainWindow w(ModelOrvelB);
    w.show();
    QList<Link> links; // what the phone book and Batch Setup pages are told
    QObject::connect(&w.model(), &MainModel::linkChanged, [&](Link l) { links << l; });

    w.gsmRadio()->click();
    EXPECT_EQ(w.session().link(), LinkGsmModem);
    EXPECT_EQ(tabTexts(w.topTabs()), (QStringList{"Phone Book  ", "ORVEL-B  ", "Data Logs "}));
    EXPECT_EQ(w.topTabs()->currentIndex(), 1);
    EXPECT_TRUE(w.portList()->isVisible());
    EXPECT_TRUE(w.connectButton()->isVisible());
    EXPECT_TRUE(w.connectionList()->isVisible());
    EXPECT_FALSE(w.button("autoScan")->isVisible());
    EXPECT_FALSE(w.button("saveExit")->isVisible());
    EXPECT_FALSE(w.button("init")->isVisible());
    EXPECT_EQ(w.button("batch")->text(), "M test");
    EXPECT_TRUE(w.button("modemVersion")->isVisible());
    EXPECT_EQ(links, QList<Link>{LinkGsmModem});
    EXPECT_EQ(w.phoneBookPage()->view(), PhoneBookView::Gsm);
    EXPECT_FALSE(w.batchSetupPage()->model().batchButtonsEnabled()); // no batch setup on the GSM modem

    w.ethernetRadio()->click();
    EXPECT_EQ(w.session().link(), LinkEthernet);
    EXPECT_EQ(tabTexts(w.topTabs()), (QStringList{"Phone Book  ", "ORVEL-B  ", "Data Logs ", "   Network    "}));
    // Re-adding the Network tab also makes it current at index 3, so the Ethernet container is the
    // one shown.
    EXPECT_EQ(w.topTabs()->currentIndex(), 3);
    EXPECT_TRUE(w.ethernetContainer()->isVisible());
    EXPECT_EQ(visibleContainers(w), 1);
    EXPECT_FALSE(w.portList()->isVisible());
    EXPECT_TRUE(w.button("autoScan")->isVisible());
    EXPECT_TRUE(w.button("init")->isVisible());
    EXPECT_EQ(w.button("batch")->text(), "Batch");
    EXPECT_FALSE(w.button("modemVersion")->isVisible());
    EXPECT_EQ(links, (QList<Link>{LinkGsmModem, LinkEthernet}));
    EXPECT_EQ(w.phoneBookPage()->view(), PhoneBookView::Ethernet);
    EXPECT_TRUE(w.batchSetupPage()->model().batchButtonsEnabled());

    // Choosing Ethernet again does not add a second Network tab.
    w.ethernetRadio()->click();
    EXPECT_EQ(w.topTabs()->count(), 4);
}

// On ORVEL-A the GSM/RS232 switch changes the batch label and the visibility of init, but the tab
// count stays at 3.
TEST(MainWindow, LinkRadiosOnOrvelA)
{
    MainWindow w(ModelOrvelA);
    w.show();
    w.gsmRadio()->click();
    EXPECT_EQ(w.session().link(), LinkGsmModem);
    EXPECT_EQ(w.button("batch")->text(), "M test");
    EXPECT_FALSE(w.button("init")->isVisible());
    w.rs232Radio()->click();
    EXPECT_EQ(w.session().link(), LinkRs232);
    EXPECT_EQ(w.button("batch")->text(), "Batch");
    EXPECT_TRUE(w.button("init")->isVisible());
    EXPECT_FALSE(w.button("modemVersion")->isVisible());
    EXPECT_EQ(w.topTabs()->count(), 3);
}

// Steps through tabs in a fixed order with repeats and backward moves. Index 3 is skipped on
// ORVEL-A, which has three tabs. After each step exactly one container must show, and every tab
// must carry an icon, since a null QIcon has cache key 0.
TEST(MainWindow, NeverTwoContainersVisible)
{
    for (int model : {ModelOrvelA, ModelOrvelB}) {
        MainWindow w(model);
        w.show();
        const int sequence[] = {0, 1, 2, 1, 0, 2, 3, 0, 3, 2, 1};
        for (int tab : sequence) {
            if (tab >= w.topTabs()->count())
                continue;
            w.topTabs()->setCurrentIndex(tab);
            EXPECT_EQ(visibleContainers(w), 1) << "model " << model << " tab " << tab;
            for (int i = 0; i < w.topTabs()->count(); ++i)
                EXPECT_EQ(w.topTabs()->tabIcon(i).cacheKey() != 0, true);
        }
        w.topTabs()->setCurrentIndex(2);
        EXPECT_TRUE(w.logView()->isVisible());
        w.topTabs()->setCurrentIndex(0);
        EXPECT_TRUE(w.phoneBookContainer()->isVisible());
    }
}

// An empty port is refused before any open. A path to no device is refused with the system's error
// in parentheses. Afterwards the button still reads "Connect" and the RS232 radio stays enabled,
// so no connected state was entered.
TEST(MainWindow, SerialConnectRefusals)
{
    test::RecordingSink sink;
    MainWindow w(ModelOrvelA);
    w.portList()->setEditText(QString());
    w.connectButton()->click();
    EXPECT_EQ(sink.last(), "Before Connect ,please select COM Port!");
    w.portList()->setEditText("/dev/does-not-exist-kaspen");
    w.connectButton()->click();
    EXPECT_EQ(sink.last(), "Connect Error,Port Invalid! (/dev/does-not-exist-kaspen: no such file or device)");
    EXPECT_EQ(w.connectButton()->text(), "Connect");
    EXPECT_TRUE(w.rs232Radio()->isEnabled());
}

TEST(MainWindow, WindowSizeFollowsTheScreen)
{
    struct Case {
        QSize screen;
        QSize window;
        Qt::ScrollBarPolicy vertical, horizontal;
    };
    // 1920 x 1080 gives 1632 x 918, 85 percent of each side, and 1024 x 768 is used whole. In
    // these cases a height below 768 turns the vertical bar always on, and a width below 1024
    // turns the horizontal bar on too; otherwise the width is cut to 1024 with that bar off.
    const Case cases[] = {
        {{1920, 1080}, {1632, 918}, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded},
        {{1024, 768}, {1024, 768}, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded},
        {{1280, 720}, {1024, 720}, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
        {{800, 600}, {800, 600}, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
        {{1280, 600}, {1024, 600}, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
    };
    for (const Case &c : cases) {
        MainWindow w(ModelOrvelA);
        w.applyScreenSize(c.screen);
        EXPECT_EQ(w.size(), c.window);
        EXPECT_EQ(w.scrollArea()->verticalScrollBarPolicy(), c.vertical);
        EXPECT_EQ(w.scrollArea()->horizontalScrollBarPolicy(), c.horizontal);
    }
}

TEST(MainWindow, EveryInputHasAnAccessibleName)
{
    for (int model : {ModelOrvelA, ModelOrvelB}) {
        MainWindow w(model);
        // Checks every push button, combo box, radio and plain text edit in the window for an
        // accessible name.
        for (QWidget *child : w.findChildren<QWidget *>()) {
            const bool input = qobject_cast<QPushButton *>(child) || qobject_cast<QComboBox *>(child)
                || qobject_cast<QRadioButton *>(child) || qobject_cast<QPlainTextEdit *>(child);
            // Widgets whose parent is a line edit are skipped, as are Qt's own internal widgets,
            // whose object names begin with "qt_".
            if (!input || qobject_cast<QLineEdit *>(child->parentWidget()))
                continue;
            if (child->objectName().startsWith("qt_"))
                continue;
            // The failure names the class and the object name so the widget can be found.
            EXPECT_FALSE(child->accessibleName().isEmpty())
                << child->metaObject()->className() << " " << child->objectName().toStdString();
        }
    }
}

TEST(MainWindow, BufferClearEmptiesBothPanes)
{
    MainWindow w(ModelOrvelA);
    // The six characters before the first '#' are shown as six bullets in the send pane and must
    // not appear in clear text.
    w.model().addSendLogEntry("111111#CHEACK1#");
    // The pane shows the password part as dots.
    EXPECT_TRUE(w.sendLogsPane()->toPlainText().contains(QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022#CHEACK1#")));
    EXPECT_FALSE(w.sendLogsPane()->toPlainText().contains("111111"));
    // One bufferClear press empties both the send pane and the data pane.
    w.button("bufferClear")->click();
    EXPECT_TRUE(w.sendLogsPane()->toPlainText().isEmpty());
    EXPECT_TRUE(w.dataLogsPane()->toPlainText().isEmpty());
}

// A screen reader's "toggle" checks a radio without a click: the checked
// state alone chooses the model and the link.
TEST(Accessibility, RadiosActOnTheirCheckedState)
{
    // The sink outlives the dialog's scope, so the final check also covers the window part of the
    // test.
    test::RecordingSink sink;
    {
        ModelSelectDialog d;
        // setChecked alone sets modelCode, and accept then succeeds without any message.
        d.radio(ModelOrvelB)->setChecked(true);
        EXPECT_EQ(d.modelCode(), ModelOrvelB);
        d.accept();
        EXPECT_TRUE(sink.shown.isEmpty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    MainWindow w(ModelOrvelB);
    w.show();
    EXPECT_EQ(w.session().link(), LinkEthernet);
    // setChecked without a click changes the link, the batch label, the port list, autoScan and
    // the tab count, just as a click does.
    w.gsmRadio()->setChecked(true);
    EXPECT_EQ(w.session().link(), LinkGsmModem);
    EXPECT_EQ(w.button("batch")->text(), "M test");
    EXPECT_TRUE(w.portList()->isVisible());
    EXPECT_FALSE(w.button("autoScan")->isVisible());
    EXPECT_EQ(w.topTabs()->count(), 3);
    w.ethernetRadio()->setChecked(true);
    EXPECT_EQ(w.session().link(), LinkEthernet);
    EXPECT_TRUE(w.button("autoScan")->isVisible());
    EXPECT_EQ(w.topTabs()->count(), 4);
    EXPECT_TRUE(sink.shown.isEmpty());
}
