// The Analog Channel and Digital/Pulse Channel widgets: names, binding to
// their models, tables, and a look at both pages in the main window.

#include "gui/MainWindow.h"
#include "gui/pages/AnalogChannelPage.h"
#include "gui/pages/DigitalChannelPage.h"
#include "gui/common/Accessibility.h"
#include "pages/channels/AnalogChannelModel.h"
#include "pages/channels/DigitalChannelModel.h"
#include "support/PageFixture.h"
#include "support/QueuedCalls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAccessible>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;

namespace {

// Reply text delivered for codes::ReadBlock2. feed() sends it to both pages. Later checks expect
// text copied from it unchanged, for example the written "AD02:" section and the "10.00" in the
// Analog_02 row.
const QByteArray kBlock2 =
    "#STC2:000001;AD00:100.0,0.000,0.000,1,80.00,20.00;AD01:20.00,4.000,4.000,1,18.00,5.000;"
    "AD02:10.00,0.000,2.000,2,8.000,1.000;AD07:1.000,0.000,1.000,2,30.00,10.00;AD08:1.000,0.000,1.000,1,25.00,2.000;"
    "AD13:2,35.00,-5.00;AD14:1,30.00,-10.0;PA:41200000000000000;#";
// Reply text delivered for codes::ReadBlock4. The sensor SN and alarm delay fields expect strings
// that appear here as they stand, for example "28FF9C2E11160318" and "0010" for sensor 2.
const QByteArray kBlock4 = "#STC4:000001;TD1:0005;TD2:0010;TD3:0000;TN1:28FF4A1B03170452;TN2:28FF9C2E11160318;"
                           "TN3:28FF0D7A41170533;#";

// Sends one KeyPress per character, with key code 0 and the character as its text, so the widget's
// own key handling (validator, maxLength) reacts as it would to real typing. Queued calls are run
// after every key, so anything a keystroke posts has finished before the next key arrives.
void type(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        test::runQueuedCalls();
    }
}

// A FocusOut with tab reason is the event on which the fields apply their leaving rules (cutting,
// padding, range checks). Draining queued calls afterwards lets the caller check the result at
// once.
void leave(QWidget *w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
    test::runQueuedCalls();
}

// Matches on accessibleName rather than objectName, so every lookup also checks what a screen
// reader announces. The first match in findChildren order is returned. A miss records a non-fatal
// failure and yields nullptr.
template<class T> T *named(QWidget *page, const QString &accessibleName)
{
    for (T *w : page->findChildren<T *>()) {
        if (w->accessibleName() == accessibleName)
            return w;
    }
    ADD_FAILURE() << "no control named " << accessibleName.toStdString();
    return nullptr;
}

void feed(AnalogChannelPage &a, DigitalChannelPage &d, Session &s)
{
    // The counts are set and both models rebuilt before any reply is delivered, so the rows and
    // fields exist when the values arrive.
    s.profile().analogCount = 15;
    s.profile().digitalCount = 16;
    a.model().rebuildChannels();
    d.model().rebuild();
    // "#STC2:" goes to both pages, "#STC4:" to Analog Channel.
    s.replyRoutes().deliver(codes::ReadBlock2, kBlock2);
    s.replyRoutes().deliver(codes::ReadBlock4, kBlock4);
}

} // namespace

TEST(ChannelPagesGui, EveryControlHasItsName)
{
    PageFixture f(ModelOrvelA);
    AnalogChannelModel aModel(f.session);
    AnalogChannelPage a(aModel);
    DigitalChannelModel dModel(f.session);
    DigitalChannelPage d(dModel);
    for (const QString &n : {QStringLiteral("Temperature Sensor_3 Alert High"), QStringLiteral("Temperature Sensor_8 Alert Low"),
                             QStringLiteral("Analog Channel Upper limit"), QStringLiteral("Analog Channel Alert Low"),
                             QStringLiteral("Humidity Sensor Alert Low"), QStringLiteral("Humidity"),
                             QStringLiteral("Temperature Sensor_4 Alarm Delay Time"), QStringLiteral("Temperature Sensor_2 SN")})
        EXPECT_NE(named<QLineEdit>(&a, n), nullptr);
    for (const QString &n : {QStringLiteral("Set Temperature Sensor_1"), QStringLiteral("Set Alarm Delay Time 3"),
                             QStringLiteral("Calibrate Humidity"), QStringLiteral("Set Analog Channel"),
                             QStringLiteral("Set Humidity Sensor"), QStringLiteral("Check Sensor SN")})
        EXPECT_NE(named<QPushButton>(&a, n), nullptr);
    EXPECT_NE(named<QComboBox>(&a, QStringLiteral("Temperature Sensor_5 Operation Mode")), nullptr);
    EXPECT_NE(named<QPushButton>(&d, QStringLiteral("Set Pulse Input_02")), nullptr);
    EXPECT_NE(named<QPushButton>(&d, QStringLiteral("Set Input Channels")), nullptr);
    EXPECT_NE(named<QLineEdit>(&d, QStringLiteral("Pulse Input_03")), nullptr);
    // Every input has a name.
    for (QWidget *page : {static_cast<QWidget *>(&a), static_cast<QWidget *>(&d)}) {
        for (QLineEdit *e : page->findChildren<QLineEdit *>()) {
            // A line edit whose parent is a combo box is that box's own editor and is skipped.
            // Only free-standing inputs must carry a name.
            if (e->parent() && qobject_cast<QComboBox *>(e->parent()))
                continue;
            // The object name is streamed into the failure so an unnamed field can be identified.
            EXPECT_FALSE(e->accessibleName().isEmpty()) << e->objectName().toStdString();
        }
        for (QPushButton *b : page->findChildren<QPushButton *>())
            EXPECT_FALSE(b->accessibleName().isEmpty());
    }
}

// Units after the fields that have one; the values each takes and its help
// in its tooltip; typing limits as the catalogue of settings has them.
TEST(ChannelPagesGui, FieldsShowTheirUnitsRangesAndHelp)
{
    PageFixture f(ModelOrvelA);
    AnalogChannelModel analogModel(f.session);
    DigitalChannelModel digitalModel(f.session);
    AnalogChannelPage a(analogModel);
    DigitalChannelPage d(digitalModel);
    // Takes the unit to be the only QLabel directly under the field's parent widget. With no
    // label, or with more than one, it returns an empty string. Each unit check therefore also
    // requires the field and its unit to share a container of their own.
    auto unitAfter = [](QWidget *field) {
        const auto labels = field->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        return labels.size() == 1 ? labels.front()->text() : QString();
    };
    QLineEdit *high = named<QLineEdit>(&a, "Temperature Sensor_3 Alert High");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(unitAfter(high), QStringLiteral("\u00B0C"));
    // The tooltip starts with the accepted range and unit, then the help text. The same range,
    // -125 to 155, is what the leaving check in the next test enforces.
    EXPECT_TRUE(high->toolTip().startsWith(QStringLiteral("-125 to 155 \u00B0C. The temperature above which")))
        << high->toolTip().toStdString();
    EXPECT_EQ(unitAfter(named<QLineEdit>(&a, "Humidity Sensor Alert Low")), "%RH");
    EXPECT_EQ(unitAfter(named<QLineEdit>(&a, "Analog Channel Upper limit")), "mA");
    EXPECT_TRUE(named<QLineEdit>(&a, "Temperature Sensor_1 Alarm Delay Time")->toolTip().startsWith("0000 to 9999. "));
    QLineEdit *pulse = named<QLineEdit>(&d, "Pulse Input_02");
    EXPECT_EQ(unitAfter(pulse), "pulses");
    // A maxLength of 8 matches the "up to 8 digits" promised in the tooltip.
    EXPECT_EQ(pulse->maxLength(), 8);
    EXPECT_TRUE(pulse->toolTip().startsWith("up to 8 digits (pulses). ")) << pulse->toolTip().toStdString();
}

TEST(ChannelPagesGui, WidgetsFollowTheirModels)
{
    PageFixture f(ModelOrvelA);
    AnalogChannelModel aModel(f.session);
    AnalogChannelPage a(aModel);
    DigitalChannelModel dModel(f.session);
    DigitalChannelPage d(dModel);
    // Switched off before the replies arrive, so only the delivered blocks and the test's own
    // events change the fields under check.
    a.model().setTimersEnabled(false);
    feed(a, d, f.session);

    // The expected texts in this block are the values carried by kBlock2 and kBlock4.
    QLineEdit *high1 = named<QLineEdit>(&a, QStringLiteral("Temperature Sensor_1 Alert High"));
    EXPECT_EQ(high1->text(), "35.00");
    EXPECT_EQ(named<QComboBox>(&a, QStringLiteral("Temperature Sensor_1 Operation Mode"))->currentText(),
              "Capture & Alert Enable");
    EXPECT_EQ(named<QLineEdit>(&a, QStringLiteral("Temperature Sensor_2 SN"))->text(), "28FF9C2E11160318");
    EXPECT_EQ(named<QLineEdit>(&a, QStringLiteral("Temperature Sensor_2 Alarm Delay Time"))->text(), "0010");
    EXPECT_EQ(named<QLineEdit>(&a, QStringLiteral("Humidity Sensor Upper limit"))->text(), "100.0");

    // Typing and leaving runs the field rules.
    QLineEdit *high3 = named<QLineEdit>(&a, QStringLiteral("Temperature Sensor_3 Alert High"));
    // The field is cleared first because it already holds the value from kBlock2, and typed
    // characters would be added to it.
    high3->clear();
    type(high3, QStringLiteral("12.345"));
    leave(high3);
    // Leaving keeps two decimals: "12.345" is shown as "12.34", not "12.35".
    EXPECT_EQ(high3->text(), "12.34");
    QLineEdit *low1 = named<QLineEdit>(&a, QStringLiteral("Temperature Sensor_1 Alert Low"));
    high1->clear();
    type(high1, QStringLiteral("156"));
    leave(high1);
    // The value 156 lies just above the range -125 to 155. Leaving the field reports the range
    // through the sink, empties the field and disables the Alert Low field of the same sensor.
    EXPECT_EQ(f.sink.last(), "Temperature Sensor_1 Alert High is Range -125 to 155!");
    EXPECT_EQ(high1->text(), "");
    EXPECT_FALSE(low1->isEnabled());

    // Typing stops at five characters on the short fields; sensors 3 to 8
    // take more and are shortened on leaving.
    QLineEdit *upper = named<QLineEdit>(&a, QStringLiteral("Analog Channel Upper limit"));
    // The field stops at five characters: of "1234567", the sixth and seventh key presses are
    // refused, leaving "12345".
    type(upper, QStringLiteral("1234567"));
    EXPECT_EQ(upper->text(), "12345");
    high3->clear();
    // Sensors 3 to 8 accept all seven characters while typing.
    type(high3, QStringLiteral("-12.345"));
    EXPECT_EQ(high3->text(), "-12.345");
    leave(high3);
    // Only on leaving is "-12.345" cut back to five characters, giving "-12.3".
    EXPECT_EQ(high3->text(), "-12.3");
    upper->clear();

    // The table: columns, widths, row height and shading.
    QTableWidget *t = a.table();
    // Six channel rows by seven columns. Widths and row height are in pixels.
    ASSERT_EQ(t->rowCount(), 6);
    ASSERT_EQ(t->columnCount(), 7);
    const int widths[] = {125, 170, 130, 130, 130, 130, 130};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(t->columnWidth(c), widths[c]);
    EXPECT_EQ(t->rowHeight(0), 21);
    EXPECT_EQ(t->item(1, 1)->text(), "Capture & Alert Enable");
    EXPECT_EQ(t->item(1, 2)->text(), "10.00");
    // Row 1 carries the grey shade (230, 235, 235) while row 0 stays white.
    EXPECT_EQ(t->item(1, 0)->background().color(), QColor(230, 235, 235));
    EXPECT_EQ(t->item(0, 0)->background().color(), QColor(Qt::white));

    // Choosing Analog_02 loads its row; only Upper Limit is editable.
    QComboBox *box = a.channelBox();
    ASSERT_EQ(box->count(), 6);
    box->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt raises only for user choices, so the test
    // emits it itself to run the page's handler for Analog_02.
    emit box->activated(1);
    EXPECT_EQ(named<QLineEdit>(&a, QStringLiteral("Analog Channel Upper limit"))->text(), "10.00");
    EXPECT_TRUE(named<QLineEdit>(&a, QStringLiteral("Analog Channel Upper limit"))->isEnabled());
    EXPECT_FALSE(named<QLineEdit>(&a, QStringLiteral("Analog Channel Lower limit"))->isEnabled());
    // Called just before the Set click, as it is before the digital Set click below, so
    // lastWritten is checked against that click's command.
    f.forget();
    named<QPushButton>(&a, QStringLiteral("Set Analog Channel"))->click();
    // The command repeats kBlock2's AD02 section unchanged, since only the channel choice changed,
    // not its values.
    EXPECT_EQ(f.lastWritten(), "222222#AD02:10.00,0.000,2.000,2,8.000,1.000#");

    // Digital page: 17 rows, the in-place list opens on the current text.
    QTableWidget *inputs = d.table();
    // With digitalCount 16 the table has 17 rows. Row 0 holds the AC power mode and row 1 a pulse
    // channel.
    ASSERT_EQ(inputs->rowCount(), 17);
    EXPECT_EQ(inputs->columnWidth(1), 165);
    EXPECT_EQ(inputs->item(0, 2)->text(), "AC Power Resume/Loss Alarm");
    EXPECT_EQ(inputs->item(1, 2)->text(), "Pulse Channel Enable");
    // The page is shown, then editMode(2) opens the in-place list for row 2. The list is then
    // found as a combo box under the table.
    d.show();
    d.editMode(2);
    auto *editor = inputs->findChild<QComboBox *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentText(), "NO - Close Triggered Alarm");
    EXPECT_EQ(editor->count(), 5);
    // Index 4 is the last of the five entries. The model's mode(2) reading "Change State Triggered
    // Alarm" confirms that choice.
    editor->setCurrentIndex(4);
    emit editor->activated(4);
    EXPECT_EQ(d.model().mode(2), "Change State Triggered Alarm");
    f.forget();
    named<QPushButton>(&d, QStringLiteral("Set Input Channels"))->click();
    // Setting writes one PA command that carries the changed mode of row 2.
    EXPECT_EQ(f.lastWritten(), "222222#PA:41400000000#");

    QLineEdit *pulse2 = named<QLineEdit>(&d, QStringLiteral("Pulse Input_02"));
    type(pulse2, QStringLiteral("42"));
    leave(pulse2);
    // Leaving zero-pads the pulse count to its eight digits: "42" becomes "00000042".
    EXPECT_EQ(pulse2->text(), "00000042");
    named<QPushButton>(&d, QStringLiteral("Set Pulse Input_02"))->click();
    EXPECT_EQ(f.lastWritten(), "222222#LP2:00000042#");
    // Not every pulse input has a visible field here: Pulse Input_04 stays hidden within the page.
    EXPECT_FALSE(named<QLineEdit>(&d, QStringLiteral("Pulse Input_04"))->isVisibleTo(&d));
}

// The in-place list of an "Operation Mode" cell holds its entries from the
// moment it opens, and a screen reader's press on an entry sets the mode as
// a click does.
TEST(ChannelPagesGui, AnInPlaceEntryChosenThroughTheAccessibilityInterface)
{
    // Called before any page widget is built, so the combo boxes created later are served through
    // what it installs.
    ui::installAccessibility();
    PageFixture f(ModelOrvelA);
    AnalogChannelModel aModel(f.session);
    AnalogChannelPage a(aModel);
    DigitalChannelModel dModel(f.session);
    DigitalChannelPage d(dModel);
    feed(a, d, f.session);
    d.show();
    d.editMode(3);
    auto *editor = d.table()->findChild<QComboBox *>();
    ASSERT_NE(editor, nullptr);
    // Child 0 of the combo box's interface is taken as its list. The entry count must already
    // match the combo box right after the editor opens, without the popup ever being shown.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(editor)->child(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), editor->count());
    // The editor is announced by the column's name, "Operation Mode", not by its row.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name), "Operation Mode");
    QAccessibleInterface *entry = nullptr;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->text(QAccessible::Name) == "Change State Triggered Alarm")
            entry = list->child(i);
    ASSERT_NE(entry, nullptr);
    // The press goes through the accessibility action interface, not a mouse click. Queued calls
    // are drained so any deferred handling has finished before both the model and the cell text
    // are checked.
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    test::runQueuedCalls();
    EXPECT_EQ(d.model().mode(3), "Change State Triggered Alarm");
    EXPECT_EQ(d.table()->item(3, 2)->text(), "Change State Triggered Alarm");
}

TEST(ChannelPagesGui, MainWindowShowsAndFeedsBothPages)
{
    // Screenshots are saved only when KASPEN_SCREENSHOT_DIR is set. Without it, each pass only
    // checks that the pages are in place and fed.
    const QString dir = qEnvironmentVariable("KASPEN_SCREENSHOT_DIR");
    for (const int model : {ModelOrvelA, ModelOrvelB}) {
        MainWindow w(model);
        w.resize(1024, 768);
        ASSERT_NE(w.analogChannelPage(), nullptr);
        ASSERT_NE(w.digitalChannelPage(), nullptr);
        QTabWidget *sheet = w.settingsSheet();
        // The channel pages must sit at tabs 1 and 2 of the settings sheet.
        EXPECT_EQ(sheet->widget(1), w.analogChannelPage());
        EXPECT_EQ(sheet->widget(2), w.digitalChannelPage());
        w.session().profile().analogCount = 15;
        w.session().profile().digitalCount = 16;
        // Emitted between setting the counts and delivering the replies, the same place where
        // feed() calls the rebuilds.
        emit w.model().firstStatusAccepted({});
        w.session().replyRoutes().deliver(codes::ReadBlock2, kBlock2);
        w.session().replyRoutes().deliver(codes::ReadBlock4, kBlock4);
        // Both checks read values taken from kBlock2, showing that the window routes the reply to
        // each page.
        EXPECT_EQ(w.analogChannelPage()->table()->item(0, 2)->text(), "20.00");
        EXPECT_EQ(w.digitalChannelPage()->model().mode(0), "AC Power Resume/Loss Alarm");
        if (dir.isEmpty())
            continue;
        w.ShowTab(1);
        w.show();
        // Each file name carries the tab index and the model tag, for example
        // main-channels-2-orvel-b.png.
        const QString tag = model == ModelOrvelA ? "orvel-a" : "orvel-b";
        for (const int page : {1, 2}) {
            sheet->setCurrentIndex(page);
            QApplication::processEvents();
            w.grab().save(dir + QStringLiteral("/main-channels-%1-%2.png").arg(page).arg(tag));
        }
    }
}
