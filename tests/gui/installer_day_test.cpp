// The installer's day in the window: an Ethernet logger from Auto Scan to
// connected, never another logger's values, waiting that shows at once,
// passwords out of sight, Enter kept in text fields, the last logger
// offered again.

#include "gui/EntryCompletionDialog.h"
#include "gui/EthernetOnboarding.h"
#include "gui/MainWindow.h"
#include "gui/ModelSelectDialog.h"
#include "gui/common/Preferences.h"
#include "gui/SaveLogDialog.h"
#include "gui/common/PasswordMasking.h"
#include "gui/common/StatusLine.h"
#include "gui/pages/BatchSetupPage.h"
#include "gui/pages/DeviceSetupPage.h"
#include "pages/batch/BackupRun.h"
#include "gui/pages/PhoneBookPage.h"
#include "pages/device/DeviceSetupModel.h"
#include "links/SerialLine.h"
#include "session/LogPanes.h"
#include "support/DemoWindow.h"
#include "support/FakeLine.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/Screenshots.h"
#include "support/SimPeer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kaspen;
using namespace kaspen::test;

namespace {

const QString Dots = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022");

void saveShot(QWidget &w, const char *name)
{
    saveScreenshot(w, QString::fromLatin1(name));
}

// Runs `act` on the next modal dialog of type D as soon as it is open.
template <typename D> void onDialog(std::function<void(D *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(d);
        }
    });
    poll->start();
}

struct DayFixture : ::testing::Test {
    void SetUp() override
    {
        SetupLog::setPath(books.filePath("SetupLog.txt"));
        PhoneBook book;
        book.AddGsmEntry("000002", "0222222222", "333333", "444444");
        book.AddGsmEntry("000001", "0111111111", "111111", "222222");
        ui::PasswordReveal::instance().setShown(false);
    }
    void TearDown() override { SetupLog::setPath(QString()); }
    FakeLine *connectFake(MainWindow &w)
    {
        auto line = std::make_unique<FakeLine>();
        FakeLine *raw = line.get();
        line->open();
        w.session().setSerialLine(std::move(line));
        w.session().serialRecord().link = w.session().link();
        emit w.model().serialStateChanged(true);
        return raw;
    }
    // Chooses a logger on the Connection list and lets it answer the
    // connect-time status query.
    void verify(MainWindow &w, FakeLine *line, const QByteArray &id)
    {
        w.model().chooseSerialDevice(id);
        line->reply("#STA:" + id + ";L:120;A00:+23.5;K01:0101;O01:10;TM:2612101044;");
        ASSERT_TRUE(waitUntil([&] { return !w.model().exchange().running(); }, 3000));
        ASSERT_TRUE(w.session().verified());
    }
    void read1(MainWindow &w, FakeLine *line, const QByteArray &id)
    {
        w.button("read1")->click();
        QCoreApplication::processEvents();
        line->reply("#STC1:" + id + ";TM:2403051407;PS:123456,654321;SA:2;SD:12,0,1;CP:0123,9;AP8:888;ER:00;XH:23;#");
        ASSERT_TRUE(waitUntil([&] { return !w.model().exchange().running(); }, 3000));
    }

    ScratchBooks books;
    RecordingSink sink;
};

} // namespace

// Auto Scan -> the found module in the list -> Connect asks for what its
// book entry lacks -> connected; the Network page says why it is locked;
// Disconnect clears the status bar.
TEST_F(DayFixture, EthernetFromAutoScanToConnectedInOnePath)
{
    MainWindow w(ModelOrvelB);
    w.show();
    EthernetModules &modules = w.model().ethernetModules();
    modules.client().setScanAddresses({}); // the demo module only
    auto *report = w.findChild<QLabel *>(QStringLiteral("scanReport"));
    auto *lockLine = w.findChild<QLabel *>(QStringLiteral("networkLockLine"));
    ASSERT_TRUE(report && lockLine);
    w.selectTopTab(3);
    EXPECT_FALSE(w.ethernetContainer()->isEnabled());
    EXPECT_TRUE(lockLine->isVisible());
    EXPECT_TRUE(lockLine->text().startsWith("Choose a Connection ID")) << lockLine->text().toStdString();

    w.button("autoScan")->click();
    ASSERT_TRUE(waitUntil([&] { return !modules.operationRunning(); }, 8000));
    EXPECT_EQ(w.statusText()->text(), "Found 1 module(s)");
    const QByteArray mac = modules.discovered().value(0).mac;
    EXPECT_EQ(report->text(), "Found 1 module(s):\n000001  127.0.0.254  " + QString::fromLatin1(mac));
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(w.ethernetConnectionList()->currentText(), "000001");
    saveShot(w, "day-ethernet-scanned.png");

    // The entry has no phone number or passwords: Connect asks for them,
    // with the Phone Book page's checks.
    int dialogs = 0;
    onDialog<EntryCompletionDialog>([&](EntryCompletionDialog *d) {
        ++dialogs;
        saveShot(*d, "day-ethernet-entry-dialog.png");
        d->phoneEdit()->setText("12a");
        d->enquiryEdit()->setText("111111");
        d->setupEdit()->setText("222222");
        d->accept();
        EXPECT_EQ(sink.last(), "PhoneNumber is error !");
        EXPECT_TRUE(d->isVisible());
        d->phoneEdit()->setText("0123456789");
        d->accept();
    });
    w.button("ethernetConnect")->click();
    ASSERT_TRUE(waitUntil([&] { return w.session().verified() && !w.model().exchange().running(); }, 8000))
        << sink.last().toStdString();
    EXPECT_EQ(dialogs, 1);
    const EthernetEntry saved = w.session().phoneBook().CurrentEthernetEntry();
    EXPECT_EQ(saved.phone, "0123456789");
    EXPECT_EQ(saved.setupPassword, "222222");
    EXPECT_EQ(w.button("ethernetConnect")->text(), "Disconnect");
    EXPECT_EQ(w.statusLine()->placeText(), "Module 127.0.0.254");
    EXPECT_EQ(w.statusLine()->loggerText(), "Logger 000001");
    // Locked while the logger is connected, and it says why.
    EXPECT_FALSE(w.ethernetContainer()->isEnabled());
    EXPECT_EQ(lockLine->text(), "Locked while logger 000001 is connected over Ethernet: Disconnect to change its "
                                "module's settings.");
    saveShot(w, "day-ethernet-connected.png");

    spin(300); // the answer to "#SE:0#", which no exchange awaits
    w.button("ethernetConnect")->click();
    EXPECT_EQ(w.button("ethernetConnect")->text(), "Connect");
    EXPECT_EQ(w.statusLine()->placeText(), "Not connected");
    EXPECT_EQ(w.statusLine()->loggerText(), "No logger connected");
    // A module is chosen and no logger is connected: the page is usable.
    EXPECT_TRUE(w.ethernetContainer()->isEnabled());
    EXPECT_FALSE(lockLine->isVisible());
}

// The Ethernet view adds and edits its own entries; its fields never show
// the other book's entry.
TEST_F(DayFixture, EthernetPhoneBookViewAddsAndEdits)
{
    MainWindow w(ModelOrvelB);
    w.show();
    PhoneBookPage *p = w.phoneBookPage();
    w.selectTopTab(0);
    ASSERT_TRUE(p->ethernetAddButton()->isVisible());
    EXPECT_TRUE(p->idEdit()->text().isEmpty());
    p->idEdit()->setText("000009");
    p->phoneEdit()->setText("0999");
    p->enquiryEdit()->setText("121212");
    p->setupEdit()->setText("343434");
    p->ipEdit()->setText("127.0.0.9");
    p->macEdit()->setText("02-00-00-00-00-09");
    p->ethernetAddButton()->click();
    ASSERT_EQ(p->ethernetList()->rowCount(), 1);
    EXPECT_EQ(p->ethernetList()->item(0, 4)->text(), "127.0.0.9");
    EXPECT_EQ(p->ethernetList()->item(0, 2)->text(), Dots);
    p->ethernetAddButton()->click();
    EXPECT_EQ(sink.last(), "The ID is exist !");
    p->phoneEdit()->setText("0888");
    p->ethernetEditButton()->click();
    EXPECT_EQ(p->ethernetList()->item(0, 1)->text(), "0888");
    // The GSM view shows its own entry, not the Ethernet one typed above.
    p->switchView(PhoneBookView::Gsm);
    EXPECT_NE(p->idEdit()->text(), "000009");
}

// Another logger never shows the first one's values; once disconnected the
// pages say whose values they hold and nothing can be set.
TEST_F(DayFixture, AnotherLoggerClearsThePagesAndDisconnectSaysWhoseValuesTheyAre)
{
    MainWindow w(ModelOrvelA);
    w.show();
    FakeLine *line = connectFake(w);
    verify(w, line, "000001");
    read1(w, line, "000001");
    EXPECT_EQ(w.pages().deviceSetup().stationId(), "000001");
    int cleared = 0;
    QObject::connect(&w.model(), &MainModel::pagesCleared, [&] { ++cleared; });

    // The same logger again keeps the values; another one clears them.
    w.session().setVerified(false);
    verify(w, line, "000001");
    EXPECT_EQ(cleared, 0);
    w.session().setVerified(false);
    w.model().chooseSerialDevice("000002");
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(w.pages().deviceSetup().stationId().isEmpty());
    line->reply("#STA:000002;L:120;A00:+23.5;K01:0101;O01:10;TM:2612101044;");
    ASSERT_TRUE(waitUntil([&] { return !w.model().exchange().running(); }, 3000));
    read1(w, line, "000002");
    EXPECT_FALSE(w.valuesLine()->isVisible());

    w.connectButton()->click(); // Disconnect
    ASSERT_FALSE(w.model().serialOpen());
    EXPECT_EQ(w.pages().deviceSetup().stationId(), "000002");
    EXPECT_TRUE(w.valuesLine()->isVisible());
    const QString at = w.model().valuesReadAt().toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(w.valuesLine()->text(), QStringLiteral("Values read from 000002 at %1 \u2014 not connected").arg(at));
    // The values stay readable; nothing can be set until a logger is verified.
    EXPECT_FALSE(w.settingsSheet()->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("setPasswords"))->isEnabled());
    saveShot(w, "day-values-not-connected.png");
}

// Within 100 ms of a command the status area says what runs and for how
// long, with the progress bar and Stop; the previous result is gone.
TEST_F(DayFixture, WaitingShowsWithinAHundredMilliseconds)
{
    MainWindow w(ModelOrvelA);
    w.show();
    FakeLine *line = connectFake(w);
    verify(w, line, "000001");
    EXPECT_EQ(w.statusText()->text(), "Command Success");
    QElapsedTimer t;
    t.start();
    w.button("read2")->click();
    while (!w.statusText()->text().startsWith(QStringLiteral("Reading #2\u2026")) && t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_LT(t.elapsed(), 100);
    EXPECT_TRUE(w.statusText()->text().startsWith(QStringLiteral("Reading #2\u2026 0."))) << w.statusText()->text().toStdString();
    EXPECT_TRUE(w.statusText()->toolTip().startsWith("Waiting for the logger's reply"));
    EXPECT_TRUE(w.progressBar()->isVisible());
    EXPECT_TRUE(w.stopButton()->isVisible());
    EXPECT_TRUE(w.statusLine()->resultText().startsWith("Command in progress, time-out in "));
    // The seconds move on while it waits.
    ASSERT_TRUE(waitUntil([&] { return w.statusText()->text().contains(QStringLiteral("\u2026 1.")); }, 3000));
    saveShot(w, "day-waiting.png");
    w.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !w.model().exchange().running(); }, 3000));
    EXPECT_EQ(w.statusText()->text(), "Command Time Out");
    EXPECT_FALSE(w.progressBar()->isVisible());
}

// Passwords as dots by default: fields, the phone book's columns; the
// switch shows them.
TEST_F(DayFixture, PasswordsAreDotsUntilShown)
{
    MainWindow w(ModelOrvelA);
    w.show();
    PhoneBookPage *p = w.phoneBookPage();
    w.selectTopTab(0);
    ASSERT_GE(p->gsmList()->rowCount(), 1);
    EXPECT_EQ(p->gsmList()->item(0, 2)->text(), Dots);
    EXPECT_EQ(p->gsmList()->item(0, 3)->text(), Dots);
    EXPECT_EQ(p->enquiryEdit()->echoMode(), QLineEdit::Password);
    auto *deviceEnquiry = w.deviceSetupPage()->findChild<QLineEdit *>(QStringLiteral("enquiryPassword"));
    EXPECT_EQ(deviceEnquiry->echoMode(), QLineEdit::Password);
    // Selecting a row puts the real passwords into the fields, still as dots.
    p->gsmList()->selectRow(0);
    EXPECT_EQ(p->enquiryEdit()->text().size(), 6);
    EXPECT_NE(p->enquiryEdit()->text(), Dots);

    auto *show = p->findChild<QCheckBox *>(QStringLiteral("showPasswords"));
    ASSERT_TRUE(show);
    show->setChecked(true);
    EXPECT_NE(p->gsmList()->item(0, 2)->text(), Dots);
    EXPECT_EQ(p->enquiryEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(deviceEnquiry->echoMode(), QLineEdit::Normal);
    show->setChecked(false);
    EXPECT_EQ(p->gsmList()->item(0, 2)->text(), Dots);

    // Save Log's dialog leaves the passwords out unless asked.
    SaveLogDialog dialog(QStringLiteral("/tmp/x.txt"));
    EXPECT_FALSE(dialog.includePasswords());
}

// Enter in a text field is the field's own business; Ctrl+S works anywhere
// on the Data Logs tab.
TEST_F(DayFixture, EnterStaysInTextFieldsAndCtrlSSavesFromTheDataLogsTab)
{
    MainWindow w(ModelOrvelA);
    w.show();
    QApplication::setActiveWindow(&w);
    FakeLine *line = connectFake(w);
    verify(w, line, "000001");
    line->written.clear();
    auto *field = w.deviceSetupPage()->findChild<QLineEdit *>(QStringLiteral("stationId"));
    field->setFocus();
    {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(line->written.isEmpty()) << line->written.value(0).constData();
    {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w.dataLogsPane(), &enter);
    }
    EXPECT_TRUE(line->written.isEmpty());

    // Ctrl+S with the focus on the tab bar, not in a pane.
    w.selectTopTab(2);
    w.topTabs()->setFocus();
    int dialogs = 0;
    onDialog<SaveLogDialog>([&](SaveLogDialog *d) {
        ++dialogs;
        saveShot(*d, "day-save-log-dialog.png");
        EXPECT_FALSE(d->includePasswordsBox()->isChecked());
        d->reject();
    });
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(w.topTabs(), &save);
    ASSERT_TRUE(waitUntil([&] { return dialogs == 1; }, 3000));
}

// Back up Logger asks first whether to read the alarm messages too; Cancel
// reads nothing.
TEST_F(DayFixture, BackupAsksAboutTheAlarmMessagesFirst)
{
    MainWindow w(ModelOrvelA);
    w.show();
    FakeLine *line = connectFake(w);
    verify(w, line, "000001");
    line->written.clear();
    int asked = 0;
    onDialog<QDialog>([&](QDialog *d) {
        ++asked;
        EXPECT_EQ(d->windowTitle(), "Back up Logger");
        auto *box = d->findChild<QCheckBox *>();
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->text().contains("alarm messages"));
        saveShot(*d, "day-backup-question.png");
        d->reject();
    });
    w.batchSetupPage()->backupButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(line->written.isEmpty());
    EXPECT_FALSE(w.pages().backupRun().running());
}

// The logger verified last is preselected at the next start, one key away.
TEST_F(DayFixture, TheLastLoggerIsOfferedAtTheNextStart)
{
    {
        // Model Selection: the model chosen last is checked and has the focus.
        ui::prefs::setLastModel(ModelOrvelB);
        ModelSelectDialog d;
        EXPECT_EQ(d.focusWidget(), static_cast<QWidget *>(d.radio(ModelOrvelB)));
    }
    {
        MainWindow w(ModelOrvelA);
        ASSERT_NO_FATAL_FAILURE(test::connectToDemo(w));
        w.connectButton()->click();
    }
    MainWindow w(ModelOrvelA);
    w.show();
    QPushButton *offer = w.lastLoggerOffer();
    ASSERT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->text(), QStringLiteral("Connect to logger 000001 (RS232, %1)").arg(demoPortName()));
    EXPECT_EQ(w.connectionList()->currentText(), "000001");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == offer || offer->hasFocus(); }, 2000));
    saveShot(w, "day-last-logger.png");
    offer->click();
    ASSERT_TRUE(waitUntil([&] { return w.session().verified() && !w.model().exchange().running(); }, 5000));
    EXPECT_FALSE(offer->isVisible());
    EXPECT_EQ(w.statusLine()->loggerText(), "Logger 000001");
}

// Every page fits 1024 x 700 without squeezing a control (pages that cannot
// shrink scroll inside themselves), and the connection panel's controls do
// not cover one another.
TEST(DayScreens, EveryPageFitsAtTenTwentyFourBySevenHundred)
{
    for (const int model : {int(ModelOrvelA), int(ModelOrvelB)}) {
        MainWindow w(model);
        w.resize(1024, 700);
        w.show();
        QCoreApplication::processEvents();
        SCOPED_TRACE(model);
        auto squeezed = [](QWidget *page) {
            QStringList out;
            for (QWidget *c : page->findChildren<QWidget *>()) {
                const bool control = qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c)
                    || qobject_cast<QPushButton *>(c) || qobject_cast<QLabel *>(c);
                // (The text field inside an editable list is the list's.)
                if (!control || !c->isVisible() || c->objectName().startsWith(QLatin1String("qt_"))
                    || qobject_cast<QComboBox *>(c->parentWidget()))
                    continue;
                // A size the page fixed on purpose is the control's minimum.
                const QSize hint = c->minimumSizeHint();
                const QSize min(c->minimumWidth() > 0 ? c->minimumWidth() : hint.width(),
                                c->minimumHeight() > 0 ? c->minimumHeight() : hint.height());
                if (c->height() < min.height() || c->width() < min.width())
                    out << QStringLiteral("%1 %2 %3x%4 < %5x%6")
                               .arg(QString::fromLatin1(c->metaObject()->className()), c->accessibleName())
                               .arg(c->width()).arg(c->height()).arg(min.width()).arg(min.height());
            }
            return out;
        };
        w.selectTopTab(1);
        for (int i = 0; i < w.settingsSheet()->count(); ++i) {
            w.settingsSheet()->setCurrentIndex(i);
            QCoreApplication::processEvents();
            EXPECT_EQ(squeezed(w.settingsSheet()->widget(i)).join('\n').toStdString(), "")
                << w.settingsSheet()->tabText(i).toStdString();
            saveShot(w, QStringLiteral("day-1024x700-%1-%2.png").arg(model).arg(i).toLatin1().constData());
        }
        if (model == ModelOrvelB) {
            w.selectTopTab(3);
            QCoreApplication::processEvents();
            EXPECT_EQ(squeezed(w.ethernetContainer()).join('\n').toStdString(), "");
        }
        // The window itself needs no scroll bar at this size.
        EXPECT_FALSE(w.scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_FALSE(w.scrollArea()->horizontalScrollBar()->isVisible());
        if (model == ModelOrvelA)
            EXPECT_FALSE(w.portList()->geometry().intersects(w.connectButton()->geometry()));
        else
            EXPECT_FALSE(w.ethernetConnectionList()->geometry().intersects(w.button("ethernetConnect")->geometry()));
    }
}
