/*
 * Exercises the Device Setup and Relay Output pages, alone and inside MainWindow, through the
 * events a user produces: typed characters, arrow keys, focus changes, text set directly and
 * button clicks. Each test builds a PageFixture for a device model, a page model on its session
 * and a page on that model. It then either delivers replies through the session's reply routes and
 * reads the controls, or drives the controls and reads the commands on the fixture's line and the
 * messages in its sink. Controls are found by object name through child, which records a failure
 * when one is missing. The two screenshot tests run only when KASPEN_SCREENSHOT_DIR is set.
 */
#include "gui/MainWindow.h"
#include "pages/device/DeviceSetupModel.h"
#include "gui/pages/DeviceSetupPage.h"
#include "pages/device/RelayOutputModel.h"
#include "gui/pages/RelayOutputPage.h"
#include "support/PageFixture.h"
#include "support/QueuedCalls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;

namespace {

// One KeyPress per character, with key code 0 and the character as its text, so validators and
// length checks see real typing. Queued calls are drained after every key so posted work finishes
// in order.
void type(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        test::runQueuedCalls();
    }
}

// Sends a key by code with no text, for keys such as Down on a combo box. Unlike type, it runs no
// queued calls afterwards.
void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// FocusOut is the event on which the fields pad or check their text. Queued calls are drained so
// the result can be checked at once.
void leave(QWidget *w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
    test::runQueuedCalls();
}

// A FocusIn event. The associated alarms table reacts to it by shortening the chosen entries.
void enter(QWidget *w)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &in);
}

// The name is converted as Latin-1. A miss adds a failure carrying the name and returns nullptr.
template<class T> T *child(QWidget *page, const char *name)
{
    T *w = page->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// isHidden reads the box's own hidden flag, not its visibility. Titles are therefore collected
// even though the page is never shown, and only a group hidden explicitly, like the Ethernet one
// on OrvelA, is left out.
QStringList groupTitles(QWidget *page)
{
    QStringList titles;
    for (QGroupBox *g : page->findChildren<QGroupBox *>())
        if (!g->isHidden())
            titles << g->title();
    return titles;
}

// Empty labels are skipped, so the list holds only visible wording.
QStringList labelTexts(QWidget *w)
{
    QStringList texts;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts;
}

QStringList entries(QComboBox *c)
{
    QStringList e;
    for (int i = 0; i < c->count(); ++i)
        e << c->itemText(i);
    return e;
}

// A missing cell becomes an empty string, so positions in the list stay aligned with rows.
QStringList columnTexts(QTableWidget *t, int col)
{
    QStringList texts;
    for (int row = 0; row < t->rowCount(); ++row)
        texts << (t->item(row, col) ? t->item(row, col)->text() : QString());
    return texts;
}

// A column without a header item gives an empty string, keeping one entry per column.
QStringList headers(QTableWidget *t)
{
    QStringList h;
    for (int c = 0; c < t->columnCount(); ++c)
        h << (t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString());
    return h;
}

} // namespace

// ---- Device Setup page -----------------------------------------------------

TEST(DeviceSetupPage, GroupsLabelsAndListsPerModel)
{
    for (const int model : {ModelOrvelA, ModelOrvelB}) {
        // Tags every failure in this pass with the model being checked.
        SCOPED_TRACE(model);
        PageFixture f(model);
        DeviceSetupModel pageModel(f.session);
        DeviceSetupPage page(pageModel);
        page.resize(1000, 560);
        QStringList groups = {"Device Properties", "Ethernet Upload Setup", "SMS Upload Setup", "Alarm Phone Number",
                              "GSM Network", "Info"};
        // On OrvelA the Ethernet upload group is hidden, so its title must be missing.
        if (model == ModelOrvelA)
            groups.removeAll("Ethernet Upload Setup");
        EXPECT_EQ(groupTitles(&page), groups);
        const QStringList labels = labelTexts(&page);
        // "Station ID " keeps its trailing space because the label is compared exactly.
        for (const char *l : {"Station ID ", "Enquiry Password", "Setup Password", "Date/Time", "Data Logging Interval",
                              "Ethernet Upload Interval", "SMS Upload Interval", "Control Centre Number",
                              "Module Status:", "GSM Module", "SIM Card", "Network Signal Strength:"})
            EXPECT_TRUE(labels.contains(QString::fromLatin1(l))) << l;

        auto *logging = child<QComboBox>(&page, "loggingInterval");
        auto *sms = child<QComboBox>(&page, "smsUploadInterval");
        auto *eth = child<QComboBox>(&page, "ethernetUploadInterval");
        EXPECT_EQ(entries(logging), (QStringList{"00", "01 Minute", "05 Minute", "15 Minute", "30 Minute", "60 Minute"}));
        EXPECT_EQ(entries(sms).size(), 10);
        EXPECT_EQ(entries(eth).size(), 14);
        // All three interval lists start with no selection, before any record arrives.
        for (QComboBox *c : {logging, sms, eth})
            EXPECT_EQ(c->currentIndex(), -1);
        EXPECT_EQ(child<QWidget>(&page, "ethernetUploadGroup")->isHidden(), model == ModelOrvelA);
        EXPECT_EQ(child<QLineEdit>(&page, "stationId")->maxLength(), 6);
        EXPECT_EQ(child<QLineEdit>(&page, "stationId")->accessibleName(), "Station ID");
        for (int n = 1; n <= 8; ++n) {
            // Eight alarm phone buttons. Each shows its number after a space, while its accessible
            // name is the bare number.
            auto *b = child<QPushButton>(&page, QStringLiteral("alarmPhoneSet%1").arg(n).toLatin1());
            EXPECT_EQ(b->text(), QStringLiteral(" %1").arg(n));
            EXPECT_EQ(b->accessibleName(), QString::number(n));
        }
        // Icon-only set buttons say what they set.
        for (const char *name : {"setStationId", "setPasswords", "setDateTime", "setLoggingInterval", "setSmsUpload"}) {
            // These buttons show no text, so their accessible name must say what they set.
            auto *b = child<QPushButton>(&page, name);
            EXPECT_TRUE(b->text().isEmpty());
            EXPECT_TRUE(b->accessibleName().startsWith("Set ")) << name;
        }
    }
}

TEST(DeviceSetupPage, TypingLeavingAndSetting)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel pageModel(f.session);
    DeviceSetupPage page(pageModel);
    auto *station = child<QLineEdit>(&page, "stationId");
    type(station, "7x");
    EXPECT_EQ(station->text(), "7"); // digits only
    leave(station);
    // Leaving pads the station ID to six digits: "7" becomes "000007".
    EXPECT_EQ(station->text(), "000007");
    child<QPushButton>(&page, "setStationId")->click();
    // The whole written list is compared, so the Set click must write exactly one command.
    EXPECT_EQ(f.line->written, QList<QByteArray>{"222222#ST:000007#"});

    auto *phone = child<QLineEdit>(&page, "alarmPhone4");
    // Nineteen digits are accepted with no message.
    type(phone, QString(19, '5'));
    EXPECT_EQ(phone->text(), QString(19, '5'));
    EXPECT_TRUE(f.sink.shown.isEmpty());
    // The twentieth digit clears the field and shows one message in the sink.
    type(phone, "5");
    EXPECT_EQ(phone->text(), "");
    EXPECT_EQ(f.sink.texts(), QStringList{"Phone Number over 19 Number!"});

    auto *logging = child<QComboBox>(&page, "loggingInterval");
    key(logging, Qt::Key_Down); // first entry
    key(logging, Qt::Key_Down); // "01 Minute"
    EXPECT_EQ(page.model().loggingIndex(), 1);
    child<QPushButton>(&page, "setLoggingInterval")->click();
    // The value written is not the list index: index 1 is sent as 5.
    EXPECT_EQ(f.lastWritten(), "222222#SA:5#");

    // Reset puts fixed values into both password fields.
    child<QPushButton>(&page, "reset")->click();
    EXPECT_EQ(child<QLineEdit>(&page, "enquiryPassword")->text(), "271828");
    EXPECT_EQ(child<QLineEdit>(&page, "setupPassword")->text(), "314159");
}

TEST(DeviceSetupPage, RecordAndInfoFillTheControls)
{
    PageFixture f(ModelOrvelB);
    DeviceSetupModel pageModel(f.session);
    DeviceSetupPage page(pageModel);
    // A single ReadBlock1 reply fills the fields, the lists, the signal bar and the GSM lamp
    // checked below.
    f.session.replyRoutes().deliver(codes::ReadBlock1, "#STC1:000007;TM:2403051407;PS:123456,654321;SA:2;SD:12,0,1;CP:0123,9;AP8:888;ER:00;XH:23;#");
    EXPECT_EQ(child<QLineEdit>(&page, "stationId")->text(), "000007");
    EXPECT_EQ(child<QLineEdit>(&page, "dateTime")->text(), "2403051407");
    EXPECT_EQ(child<QLabel>(&page, "dateTimeShown")->text(), "2024-03-05 14:07"); // the command's form, as a date
    EXPECT_EQ(child<QLineEdit>(&page, "enquiryPassword")->text(), "123456");
    EXPECT_EQ(child<QComboBox>(&page, "loggingInterval")->currentText(), "15 Minute");
    EXPECT_EQ(child<QComboBox>(&page, "ethernetUploadInterval")->currentText(), "05 Second");
    EXPECT_EQ(child<QComboBox>(&page, "smsUploadInterval")->currentText(), "24 Hour");
    EXPECT_EQ(child<QLineEdit>(&page, "controlCentre")->text(), "0123");
    EXPECT_EQ(child<QLineEdit>(&page, "alarmPhone8")->text(), "888");
    // The GSM lamp reports its state through accessibleDescription, so the state can be read
    // without seeing the colour.
    EXPECT_EQ(child<QProgressBar>(&page, "signalStrength")->value(), 23);
    EXPECT_EQ(child<QLabel>(&page, "gsmModuleLamp")->accessibleDescription(), "on");
    // This reply text is not shown as received. The info box displays a fixed message in its
    // place.
    f.session.replyRoutes().deliver(codes::Version, "initialize succesed!");
    EXPECT_EQ(child<QPlainTextEdit>(&page, "info")->toPlainText(), "Initialization Completed!");
    // Clearing the model returns every control to its empty state: no text, no selection, signal 0
    // and the lamp off.
    page.model().clear();
    EXPECT_EQ(child<QLineEdit>(&page, "stationId")->text(), "");
    EXPECT_EQ(child<QComboBox>(&page, "ethernetUploadInterval")->currentIndex(), -1);
    EXPECT_EQ(child<QProgressBar>(&page, "signalStrength")->value(), 0);
    EXPECT_EQ(child<QLabel>(&page, "gsmModuleLamp")->accessibleDescription(), "off");
    EXPECT_EQ(child<QPlainTextEdit>(&page, "info")->toPlainText(), "");
}

// ---- Relay Output page -------------------------------------------------------

TEST(RelayOutputPage, ListsAppearWithTheFirstStatusRecord)
{
    PageFixture f(ModelOrvelA);
    RelayOutputModel pageModel(f.session);
    RelayOutputPage page(pageModel);
    page.resize(1000, 560);
    auto *status = child<QTableWidget>(&page, "currentStatus");
    auto *alarms = child<QTableWidget>(&page, "associatedAlarms");
    auto *relay = child<QComboBox>(&page, "relayChannel");
    EXPECT_EQ(status->rowCount(), 0);
    EXPECT_EQ(alarms->rowCount(), 0);
    EXPECT_EQ(headers(status), (QStringList{"", "Channel List", "Relay_1", "Relay_2"}));
    EXPECT_EQ(headers(alarms), (QStringList{"", "Channel List", "Relay Control"}));
    // Column 0 exists in the headers but is hidden.
    EXPECT_TRUE(status->isColumnHidden(0));
    EXPECT_EQ(entries(relay), (QStringList{"Relay_1", "Relay_2"}));
    EXPECT_EQ(entries(child<QComboBox>(&page, "turnOnOff")), (QStringList{"On", "Off"}));
    // The alarms table and the time lapse stay disabled until a relay is chosen; the Down key
    // below enables them.
    EXPECT_FALSE(alarms->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&page, "timeLapse")->isEnabled());

    // With three relays, each list grows to three relay entries.
    f.session.profile().relayCount = 3;
    for (int i = 0; i < 2; ++i) // a second rebuild repeats nothing
        page.model().rebuild();
    EXPECT_EQ(headers(status), (QStringList{"", "Channel List", "Relay_1", "Relay_2", "Relay_3"}));
    EXPECT_EQ(entries(relay), (QStringList{"Relay_1", "Relay_2", "Relay_3"}));
    // Twenty-two rows: Operation Mode and Time Lapse, then the channels from Humidity to IN4.
    ASSERT_EQ(status->rowCount(), 22);
    EXPECT_EQ(columnTexts(status, 1).mid(0, 3), (QStringList{"Operation Mode", "Time Lapse", "Humidity"}));
    EXPECT_EQ(columnTexts(status, 1).last(), "IN4");
    // The alarms table has two rows fewer than the status table, and its list also starts at
    // Humidity.
    ASSERT_EQ(alarms->rowCount(), 20);
    EXPECT_EQ(columnTexts(alarms, 1).first(), "Humidity");
    // Row 1 is shaded grey and row 2 is white.
    EXPECT_EQ(status->item(1, 1)->background().color(), QColor(230, 235, 235));
    EXPECT_EQ(status->item(2, 1)->background().color(), QColor(Qt::white));

    // A status record and a ReadBlock1 reply fill the relay columns of the status table.
    f.session.replyRoutes().deliver(codes::Status, "#STA:000001;O01:100;#");
    f.session.replyRoutes().deliver(codes::ReadBlock1, "#STC1:000001;OUT1:0;OUT2:0030;OUT3:;#");
    // The "On" cell carries an icon; the "Off" cell carries none.
    EXPECT_EQ(status->item(0, 2)->text(), "On");
    EXPECT_FALSE(status->item(0, 2)->icon().isNull());
    EXPECT_EQ(status->item(0, 3)->text(), "Off");
    EXPECT_TRUE(status->item(0, 3)->icon().isNull());
    // The time lapse "0" of Relay_1 is drawn grey, while Relay_2's time lapse is black.
    EXPECT_EQ(status->item(1, 2)->text(), "0");
    EXPECT_EQ(status->item(1, 2)->foreground().color(), QColor(128, 128, 128));
    EXPECT_EQ(status->item(1, 3)->foreground().color(), QColor(Qt::black));

    key(relay, Qt::Key_Down); // Relay_1
    // Choosing Relay_1 enables the alarms table and loads that relay's mode and time lapse into
    // the controls.
    EXPECT_TRUE(alarms->isEnabled());
    EXPECT_EQ(child<QComboBox>(&page, "turnOnOff")->currentText(), "On");
    EXPECT_EQ(child<QLineEdit>(&page, "timeLapse")->text(), "0");
}

TEST(RelayOutputPage, InCellDropDownAndNormalisation)
{
    PageFixture f(ModelOrvelA);
    f.session.profile().relayCount = 2;
    RelayOutputModel pageModel(f.session);
    RelayOutputPage page(pageModel);
    page.resize(1000, 560);
    page.show();
    page.model().rebuild();
    auto *relay = child<QComboBox>(&page, "relayChannel");
    key(relay, Qt::Key_Down);
    key(relay, Qt::Key_Down); // Relay_2
    // Two Down presses land on Relay_2, the entry whose association is written below.
    ASSERT_EQ(page.model().relayChannelText(), "Relay_2");
    auto *alarms = child<QTableWidget>(&page, "associatedAlarms");

    // Opens the cell editor in column 2 of the row. The editor is found as the index widget or
    // under the viewport. The lambda then closes any popup, picks the entry, emits activated
    // (which setCurrentIndex does not emit) and processes events so the model is updated.
    auto choose = [&](int row, int choice) {
        const QModelIndex index = alarms->model()->index(row, 2);
        alarms->edit(index);
        auto *editor = qobject_cast<QComboBox *>(alarms->indexWidget(index));
        if (!editor)
            editor = alarms->viewport()->findChild<QComboBox *>();
        ASSERT_NE(editor, nullptr);
        editor->hidePopup();
        editor->setCurrentIndex(choice);
        emit editor->activated(choice);
        QApplication::processEvents();
    };
    choose(1, 1);  // AD01: "L - Low Alert"
    choose(16, 0); // IN1: "On"
    EXPECT_EQ(page.model().relayControl(1), "L - Low Alert");
    EXPECT_EQ(page.model().relayControl(16), "On");
    // A chosen entry is drawn red.
    EXPECT_EQ(alarms->item(16, 2)->foreground().color(), QColor(220, 0, 0));
    // Entering the table shortens the long choice, so "L - Low Alert" becomes "Low" in both the
    // model and the cell. The colour stays red, while untouched rows stay grey.
    enter(alarms);
    EXPECT_EQ(page.model().relayControl(1), "Low");
    EXPECT_EQ(alarms->item(1, 2)->text(), "Low");
    EXPECT_EQ(alarms->item(1, 2)->foreground().color(), QColor(220, 0, 0));
    EXPECT_EQ(alarms->item(2, 2)->foreground().color(), QColor(128, 128, 128));

    // The Set click writes the association of Relay_2 in one OC2 command.
    child<QPushButton>(&page, "setAssociatedAlarms")->click();
    EXPECT_EQ(f.lastWritten(), "222222#OC2:02000000000000001000000000#");

    auto *time = child<QLineEdit>(&page, "timeLapse");
    type(time, "30");
    leave(time);
    // Leaving pads the time lapse to four digits: "30" becomes "0030".
    EXPECT_EQ(time->text(), "0030");
    child<QPushButton>(&page, "setTimeLapse")->click();
    EXPECT_EQ(f.lastWritten(), "222222#OT2:0030#");
    // The same command text is also kept in the session's batch table.
    EXPECT_EQ(f.session.batchTable().text(14022), "222222#OT2:0030#");
}

// Screenshots for a look by eye: KASPEN_SCREENSHOT_DIR=/tmp/shots
TEST(DevicePagesScreens, GrabBothPagesForBothModels)
{
    const QString dir = qEnvironmentVariable("KASPEN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KASPEN_SCREENSHOT_DIR not set";
    for (const int model : {ModelOrvelA, ModelOrvelB}) {
        PageFixture f(model);
        // OrvelA gets two relays, OrvelB four, so the shots show both layouts.
        f.session.profile().relayCount = model == ModelOrvelA ? 2 : 4;
        const QString tag = model == ModelOrvelA ? "orvel-a" : "orvel-b";
        DeviceSetupModel deviceModel(f.session);
        DeviceSetupPage device(deviceModel);
        device.resize(1000, 520);
        // One ReadBlock1 reply fills the device page, including one alarm phone left empty.
        f.session.replyRoutes().deliver(codes::ReadBlock1, "#STC1:000007;TM:2403051407;PS:123456,654321;SA:1;SD:12,0,1;CP:0123456789,2;"
                              "AP1:13800000001;AP2:;AP3:13800000003;ER:01;XH:23;#");
        f.session.replyRoutes().deliver(codes::Version, "KASPEN logger V7.1");
        device.show();
        QApplication::processEvents();
        device.grab().save(dir + "/device-" + tag + ".png");

        RelayOutputModel relayModel(f.session);
        RelayOutputPage relay(relayModel);
        relay.resize(1000, 520);
        relay.show();
        relay.model().rebuild();
        f.session.replyRoutes().deliver(codes::Status, "#STA:000007;O01:1001;#");
        f.session.replyRoutes().deliver(codes::ReadBlock1, "#STC1:000007;OUT1:0030;OUT2:0;OUT3:0005;OUT4:0100;#");
        f.session.replyRoutes().deliver(codes::ReadBlock3, "#STC3:000007;COUT1:12000000000000001000000000;COUT2:00000000000000000000000000;"
                             "COUT3:21000000000000000100000000;COUT4:00000000000000010000000000;#");
        // Picks the first relay so the associated alarms appear in the shot.
        relay.model().chooseRelay(0);
        QApplication::processEvents();
        relay.grab().save(dir + "/relay-" + tag + ".png");
    }
}

// The two pages in the main window's settings sheet at 1024x768, for a look by
// eye.
TEST(DevicePagesScreens, GrabInsideTheMainWindow)
{
    const QString dir = qEnvironmentVariable("KASPEN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KASPEN_SCREENSHOT_DIR not set";
    for (const int model : {ModelOrvelA, ModelOrvelB}) {
        MainWindow w(model);
        w.resize(1024, 768);
        QTabWidget *sheet = w.settingsSheet();
        // Relay counts are set and the page rebuilt before tab 3 is shown, so its lists are filled
        // in the grab.
        RelayOutputPage *relay = w.relayOutputPage();
        w.ShowTab(1);
        w.show();
        const QString tag = model == ModelOrvelA ? "orvel-a" : "orvel-b";
        // Tab 0 holds Device Setup and tab 3 Relay Output.
        sheet->setCurrentIndex(0);
        QApplication::processEvents();
        w.grab().save(dir + "/main-device-" + tag + ".png");
        w.session().profile().relayCount = 2;
        relay->model().rebuild();
        sheet->setCurrentIndex(3);
        QApplication::processEvents();
        w.grab().save(dir + "/main-relay-" + tag + ".png");
    }
}

// Text entered without key presses (an on-screen keyboard, voice input, a
// screen reader's edit action) counts like typed text.
TEST(Accessibility, FieldsActOnTheirText)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel pageModel(f.session);
    DeviceSetupPage page(pageModel);
    // setText sends no key events. The Set click must still take the text, show no message and
    // write the command.
    child<QLineEdit>(&page, "enquiryPassword")->setText("333333");
    child<QLineEdit>(&page, "setupPassword")->setText("444444");
    child<QPushButton>(&page, "setPasswords")->click();
    EXPECT_TRUE(f.sink.shown.isEmpty()) << f.sink.texts().join('|').toStdString();
    EXPECT_EQ(f.lastWritten(), "222222#PS:333333,444444#");
    // "000042" already has six digits, so it is sent as it stands.
    child<QLineEdit>(&page, "stationId")->setText("000042");
    child<QPushButton>(&page, "setStationId")->click();
    EXPECT_EQ(f.lastWritten(), "222222#ST:000042#");

    f.session.profile().relayCount = 2;
    RelayOutputModel relaysModel(f.session);
    RelayOutputPage relays(relaysModel);
    relays.model().rebuild();
    auto *relay = child<QComboBox>(&relays, "relayChannel");
    key(relay, Qt::Key_Down); // Relay_1
    // Set directly, with no typing and no leaving. The command for Relay_1 must still carry the
    // text as it stands.
    child<QLineEdit>(&relays, "timeLapse")->setText("0030");
    child<QPushButton>(&relays, "setTimeLapse")->click();
    EXPECT_EQ(f.lastWritten(), "222222#OT1:0030#");
}
