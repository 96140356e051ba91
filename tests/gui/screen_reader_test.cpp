// The window through the accessibility interface alone, as a screen reader
// drives it: lists that hold their entries and choose them by an entry's
// action, refusals that return at once, toggles, names that follow captions,
// results that are text. (scripts/test.d/screen-reader drives the program
// the same way over the desktop's accessibility bus.)

#include "gui/MainWindow.h"
#include "gui/common/Accessibility.h"
#include "gui/common/StatusLine.h"
#include "gui/pages/AnalogChannelPage.h"
#include "gui/pages/BatchSetupPage.h"
#include "gui/pages/DeviceSetupPage.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/channels/AnalogChannelModel.h"
#include "pages/device/DeviceSetupModel.h"
#include "support/FakeLine.h"
#include "support/PageFixture.h"
#include "support/PhoneBookScratch.h"
#include "support/QueuedCalls.h"
#include "support/RecordingSink.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 3000)
{
    QDeadlineTimer d(ms);
    while (!done() && !d.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QAccessibleInterface *accessible(QObject *o)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(o);
    EXPECT_NE(i, nullptr);
    return i;
}

// The entries a screen reader finds under a combo box, the pop-up closed.
QStringList entries(QComboBox *c)
{
    QAccessibleInterface *list = accessible(c)->child(0);
    QStringList names;
    if (!list || list->role() != QAccessible::List)
        return names;
    for (int i = 0; i < list->childCount(); ++i)
        names << list->child(i)->text(QAccessible::Name);
    return names;
}

// Presses entry name of c through its action, as a screen reader does, and
// lets the queued choice run.
void pressEntry(QComboBox *c, const QString &name)
{
    QAccessibleInterface *list = accessible(c)->child(0);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *e = list->child(i);
        if (e->text(QAccessible::Name) != name)
            continue;
        EXPECT_EQ(e->role(), QAccessible::ListItem);
        ASSERT_NE(e->actionInterface(), nullptr);
        EXPECT_EQ(e->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        e->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        test::runQueuedCalls();
        return;
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
}

void doAction(QObject *o, const QString &action)
{
    QAccessibleActionInterface *a = accessible(o)->actionInterface();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->actionNames().contains(action)) << a->actionNames().join(',').toStdString();
    a->doAction(action);
}

QString textOf(QObject *o)
{
    QAccessibleTextInterface *t = accessible(o)->textInterface();
    return t ? t->text(0, -1) : QStringLiteral("<no text interface>");
}

struct ScreenReader : ::testing::Test {
    QTemporaryDir dir;
    test::RecordingSink sink;
    void SetUp() override
    {
        ui::installAccessibility(); // as the program's start does
        test::emptyPhoneBook(dir.path());
        PhoneBook book;
        book.AddGsmEntry("000001", "0111111111", "111111", "222222");
        book.AddGsmEntry("000002", "0222222222", "333333", "444444");
    }
    void TearDown() override { test::emptyPhoneBook(dir.path()); }
};

} // namespace

// The Connection list holds the phone book's IDs before it was ever opened,
// follows the book when it changes, and an entry's action has the effect of
// choosing it with the keyboard: the same status query goes out.
TEST_F(ScreenReader, TheConnectionListHoldsTheBookAndAnEntrysActionChoosesIt)
{
    MainWindow w(ModelOrvelA);
    w.show();
    QComboBox *list = w.connectionList();
    const auto ids = [&w] {
        QStringList l;
        for (const QByteArray &id : w.model().serialConnectionIds())
            l << QString::fromLatin1(id);
        return l;
    };
    EXPECT_EQ(entries(list).size(), 2);
    EXPECT_EQ(entries(list), ids());
    EXPECT_EQ(accessible(list)->text(QAccessible::Name), "Connection");

    PhoneBook().AddGsmEntry("000003", "0333333333", "555555", "666666");
    ASSERT_TRUE(waitFor([&] { return list->count() == 3; })) << "the list did not follow the book";
    EXPECT_EQ(entries(list), ids());
    EXPECT_TRUE(entries(list).contains("000003"));

    test::FakeLine *line = test::openFakeSerialLine(w.session());
    pressEntry(list, "000002");
    EXPECT_EQ(list->currentText(), "000002");
    EXPECT_EQ(textOf(list), "000002");
    EXPECT_EQ(accessible(list)->text(QAccessible::Value), "000002");
    EXPECT_EQ(w.session().phoneBook().CurrentGsmEntry().id, "000002");
    ASSERT_EQ(line->written.size(), 1);
    const QByteArray byAction = line->written.last();
    EXPECT_TRUE(byAction.startsWith("333333#")) << byAction.toStdString();
    EXPECT_TRUE(sink.shown.isEmpty()) << sink.last().toStdString();

    // The same choice by the keyboard on the closed list.
    w.model().exchange().stop();
    w.session().serialRecord().inProgress = false;
    const int at = list->findText("000002");
    list->setCurrentIndex(at > 0 ? at - 1 : at + 1);
    line->written.clear();
    QKeyEvent step(QEvent::KeyPress, at > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(list, &step);
    EXPECT_EQ(list->currentText(), "000002");
    ASSERT_EQ(line->written.size(), 1);
    EXPECT_EQ(line->written.last(), byAction);

    // An entry deleted from the book leaves the list; the choice shown stays.
    PhoneBook().DeleteGsmEntry("000003");
    ASSERT_TRUE(waitFor([&] { return list->count() == 2; }));
    EXPECT_EQ(list->currentText(), "000002");
}

// Every combo box of the window has its entries as list items, named by
// their text, the chosen one selected; the port list offers the demo logger.
TEST_F(ScreenReader, EveryComboBoxExposesItsEntries)
{
    for (int model : {ModelOrvelA, ModelOrvelB}) {
        MainWindow w(model);
        int combos = 0;
        for (QComboBox *c : w.findChildren<QComboBox *>()) {
            QStringList texts;
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
            EXPECT_EQ(entries(c), texts) << c->accessibleName().toStdString();
            QAccessibleInterface *list = accessible(c)->child(0);
            EXPECT_EQ(accessible(c)->indexOfChild(list), 0);
            for (int i = 0; i < list->childCount(); ++i) {
                EXPECT_EQ(list->child(i)->parent(), list);
                EXPECT_EQ(list->indexOfChild(list->child(i)), i);
                EXPECT_EQ(list->child(i)->state().selected, i == c->currentIndex());
            }
            if (c->isEditable())
                EXPECT_EQ(accessible(c)->child(1)->object(), c->lineEdit());
            ++combos;
        }
        EXPECT_GT(combos, 10);
        EXPECT_TRUE(entries(w.portList()).contains(QStringLiteral("Demo logger (simulated)")));
    }
}

// A settings list chosen through an entry's action: the model takes it, as
// from the mouse, and the value reads as the entry.
TEST_F(ScreenReader, ASettingChosenByItsEntry)
{
    test::PageFixture f(ModelOrvelA);
    DeviceSetupModel pageModel(f.session);
    DeviceSetupPage page(pageModel);
    auto *logging = page.findChild<QComboBox *>("loggingInterval");
    ASSERT_NE(logging, nullptr);
    EXPECT_EQ(entries(logging).size(), DeviceSetupModel::loggingIntervals().size());
    pressEntry(logging, QStringLiteral("15 Minute"));
    EXPECT_EQ(page.model().loggingIndex(), logging->findText(QStringLiteral("15 Minute")));
    EXPECT_EQ(accessible(logging)->text(QAccessible::Name), "Data Logging Interval");
    EXPECT_EQ(textOf(logging), "15 Minute");
    page.findChild<QPushButton *>("setLoggingInterval")->click();
    ASSERT_FALSE(f.line->written.isEmpty());
    EXPECT_TRUE(f.line->written.last().contains("#SA:")) << f.line->written.last().toStdString();

    // A disabled list chooses nothing.
    logging->setEnabled(false);
    pressEntry(logging, QStringLiteral("01 Minute"));
    EXPECT_EQ(logging->currentText(), "15 Minute");
}

// A text the field refuses, set through the accessibility interface: the
// call returns with the field as the rule leaves it, and the message box
// follows from the event loop with its exact text.
TEST_F(ScreenReader, ARefusedTextReturnsAtOnceAndItsMessageFollows)
{
    test::PageFixture f(ModelOrvelA);
    AnalogChannelModel pageModel(f.session);
    AnalogChannelPage page(pageModel);
    QLineEdit *delay = nullptr;
    for (QLineEdit *e : page.findChildren<QLineEdit *>())
        if (e->accessibleName() == "Temperature Sensor_3 Alarm Delay Time")
            delay = e;
    ASSERT_NE(delay, nullptr);
    QAccessibleEditableTextInterface *edit = accessible(delay)->editableTextInterface();
    ASSERT_NE(edit, nullptr);

    edit->replaceText(0, int(delay->text().size()), QStringLiteral("12345"));
    EXPECT_TRUE(f.sink.shown.isEmpty()) << "the box was shown inside the call";
    EXPECT_EQ(delay->text(), "");
    EXPECT_EQ(page.model().delay(3), "");
    test::runQueuedCalls();
    EXPECT_EQ(f.sink.texts(), QStringList{"Alarm Delay Time can't over 4 Number!"});
    EXPECT_EQ(f.sink.shown.value(0).kind, MessageKind::Standard);

    f.sink.clear();
    edit->replaceText(0, int(delay->text().size()), QStringLiteral("0020"));
    test::runQueuedCalls();
    EXPECT_TRUE(f.sink.shown.isEmpty());
    EXPECT_EQ(page.model().delay(3), "0020");
}

// Radios and check boxes act on their state through the toggle action; a
// button's name follows its caption ("Batch" becomes "M test").
TEST_F(ScreenReader, TogglesActAndNamesFollowCaptions)
{
    MainWindow w(ModelOrvelA);
    w.show();
    QPushButton *batch = w.button("batch");
    EXPECT_EQ(accessible(batch)->text(QAccessible::Name), "Batch");
    doAction(w.gsmRadio(), QAccessibleActionInterface::toggleAction());
    test::runQueuedCalls();
    EXPECT_EQ(w.session().link(), LinkGsmModem);
    EXPECT_EQ(batch->text(), "M test");
    EXPECT_EQ(accessible(batch)->text(QAccessible::Name), "M test");
    doAction(w.rs232Radio(), QAccessibleActionInterface::toggleAction());
    test::runQueuedCalls();
    EXPECT_EQ(w.session().link(), LinkRs232);
    EXPECT_EQ(accessible(batch)->text(QAccessible::Name), "Batch");

    QCheckBox *auto_ = w.batchSetupPage()->autoStationIdBox();
    const bool before = w.batchSetupPage()->model().autoStationId();
    w.settingsSheet()->setEnabled(true);
    doAction(auto_, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(w.batchSetupPage()->model().autoStationId(), !before);
    EXPECT_EQ(accessible(auto_)->state().checked, !before);

    // Every push button's name is its caption, or says more than it.
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
        const QString caption = ui::captionName(b->text());
        if (caption.isEmpty())
            continue;
        EXPECT_TRUE(accessible(b)->text(QAccessible::Name).contains(caption, Qt::CaseInsensitive))
            << b->objectName().toStdString() << ": " << caption.toStdString();
    }
    EXPECT_TRUE(sink.shown.isEmpty()) << sink.last().toStdString();
}

// The status bar's parts are text: named by what they tell, read as what
// they show.
TEST_F(ScreenReader, TheStatusBarIsText)
{
    MainWindow w(ModelOrvelA);
    w.show();
    QStringList names;
    for (ui::StatusText *t : w.statusLine()->findChildren<ui::StatusText *>()) {
        names << accessible(t)->text(QAccessible::Name);
        EXPECT_EQ(textOf(t), t->text());
        EXPECT_EQ(accessible(t)->text(QAccessible::Value), t->text());
    }
    EXPECT_EQ(names, (QStringList{"Link", "Port", "Logger", "Last result", "Run"}));
    EXPECT_EQ(w.statusLine()->linkText(), "RS232");
    EXPECT_EQ(w.statusLine()->loggerText(), "No logger chosen");
}
