// The main window's field tools: the port list says what each port is and
// follows adapters that come and go, the log is saved as one file, and the
// state of a command over the GSM modem shows in the status area.

#include "gui/MainWindow.h"
#include "links/PortCatalog.h"
#include "links/SerialLine.h"
#include "session/LogPanes.h"
#include "support/FakeLine.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kaspen;

namespace {

// Each test gets an empty phone book and a setup log in a fresh temporary directory; TearDown
// clears the log path so no later test writes into the removed directory.
struct FieldToolsWindow : ::testing::Test {
    void SetUp() override
    {
        test::emptyPhoneBook(dir.path());
        SetupLog::setPath(dir.filePath("SetupLog.txt"));
    }
    void TearDown() override
    {
        SetupLog::setPath(QString());
    }
    // Returns the combo box's entries in order, so whole lists can be compared.
    QStringList items(const QComboBox *c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    QTemporaryDir dir;
    test::RecordingSink sink;
};

TEST_F(FieldToolsWindow, PortListSaysWhatEachPortIsAndKeepsATypedPath)
{
    MainWindow w(ModelOrvelA);
    QList<PortDescription> now{{"/dev/ttyS0", "", "", ""}, {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"}};
    // The watcher reads its ports from this lambda, which holds `now` by reference, so changing
    // `now` and polling stands in for adapters being plugged in and pulled.
    w.portWatcher().setSource([&now] { return now; });
    w.portWatcher().poll();
    QComboBox *ports = w.portList();
    // The demo port comes first; a port with no description shows its path alone, and one with a
    // description shows the path, a dash, the description, the maker and the serial number in
    // parentheses.
    EXPECT_EQ(items(ports), QStringList({demoPortName(), "/dev/ttyS0", "/dev/ttyUSB0 \u2014 FT232R USB UART, FTDI (A50285BI)"}));

    // A path typed into the list stays after a poll removes another entry.
    ports->setEditText(QStringLiteral("/tmp/x/b"));
    now.removeLast(); // the adapter is pulled
    w.portWatcher().poll();
    EXPECT_EQ(items(ports), QStringList({demoPortName(), "/dev/ttyS0"}));
    EXPECT_EQ(ports->currentText(), QStringLiteral("/tmp/x/b"));

    ports->setCurrentIndex(1);
    // A new adapter appearing leaves the chosen entry chosen.
    now.append({"/dev/ttyUSB3", "FT232R USB UART", "FTDI", "A50285BI"});
    w.portWatcher().poll();
    EXPECT_EQ(ports->currentText(), QStringLiteral("/dev/ttyS0"));
}

TEST_F(FieldToolsWindow, SaveLogWritesEveryEntryAndSmsStatesShow)
{
    // The entry is written before the window exists and then selected, so the session has a phone
    // number and passwords for the GSM command.
    PhoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
    MainWindow w(ModelOrvelA);
    w.session().phoneBook().SelectGsmEntry("000001");
    // With the timer off, the exchange moves on only as the fake line's replies arrive.
    w.model().exchange().setTimerDriven(false);
    w.model().selectLink(LinkGsmModem);
    auto owned = std::make_unique<test::FakeLine>();
    test::FakeLine *line = owned.get();
    line->open();
    w.session().setSerialLine(std::move(owned));
    w.session().serialRecord().link = LinkGsmModem;

    w.model().versionQuery();
    QCoreApplication::processEvents();
    // The modem's answer ends in "message send", which the SMS state label reports.
    line->reply("AT+BJSD\r\nOK\r\nmessage send\r\n");
    // The status line shows the password part as dots.
    EXPECT_TRUE(w.smsStateLabel()->text().startsWith(QStringLiteral("SMS \u2022\u2022\u2022\u2022\u2022\u2022#CHECKVR: message send ")))
        << w.smsStateLabel()->text().toStdString();
    line->reply("V2.13");

    // For support: the passwords as dots, unless they are asked for.
    for (const bool include : {false, true}) {
        const QString path = dir.filePath(include ? "session-with-passwords.log" : "session.log");
        ASSERT_TRUE(w.saveLog(path, include));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        const QList<QByteArray> lines = text.split('\n');
        // The file splits into four pieces at newlines; the first is the command sent and the
        // third the version received.
        ASSERT_EQ(lines.size(), 4);
        const QByteArray password = include ? QByteArray("111111") : QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022").toUtf8();
        EXPECT_TRUE(lines[0].endsWith(" \u2192 GSM Modem AT+BJSD=10,0123456789," + password + "#CHECKVR\\r\\n"))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[2].endsWith(" \u2190 GSM Modem V2.13"));
        // The password text appears in the file only when it was asked for.
        EXPECT_EQ(text.contains("111111"), include);
    }

    // Saving into a directory that does not exist fails and reports an error through the sink.
    EXPECT_FALSE(w.saveLog(dir.filePath("no/such/dir/session.log")));
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_EQ(sink.shown.last().kind, MessageKind::Error);
}

} // namespace
