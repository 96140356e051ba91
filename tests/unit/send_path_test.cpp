// The one send path and the one command guard of the session, by carrier.

#include "session/Session.h"
#include "support/PageFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;

// Drives Session::send and Session::guard through a PageFixture, which builds a session on one
// carrier with a fake serial line and a fake ethernet line and collects what is written, logged
// and shown. The send tests build an Outgoing, send it, then check the bytes on the chosen line,
// the other line left alone, the record's last text and code, and the log. The commandSent signal
// is counted before and after QCoreApplication::processEvents, so a test can tell a queued start
// from an immediate one. The guard test runs CommandGuard presets against a set-up fault and
// compares the single message the sink received.
TEST(SendPath, FramesStoresWritesStartsAndLogsOnTheActiveCarrier)
{
    // One row per carrier and framing: written is what the active line must receive, recorded is
    // what the session record must keep as its last text.
    struct Case {
        const char *name;
        Link link;
        Outgoing::Framing framing;
        QByteArray written;
        QByteArray recorded;
    };
    // Only the GSM modem with ForLink framing changes the text, wrapping it in an AT command with
    // the fixture's phone number and a trailing CRLF; the same modem with AsIs and the other
    // carriers pass the fourteen bytes through unchanged.
    const Case cases[] = {
        {"rs232", LinkRs232, Outgoing::Framing::ForLink, "111111#STATUS#", "111111#STATUS#"},
        {"gsm modem", LinkGsmModem, Outgoing::Framing::ForLink, "AT+BJSD=10,0123456789,111111#STATUS#\r\n",
         "AT+BJSD=10,0123456789,111111#STATUS#\r\n"},
        {"gsm modem, as is", LinkGsmModem, Outgoing::Framing::AsIs, "111111#STATUS#", "111111#STATUS#"},
        {"ethernet", LinkEthernet, Outgoing::Framing::ForLink, "111111#STATUS#", "111111#STATUS#"},
    };
    for (const Case &c : cases) {
        // A fresh fixture per row, so writes, logs and records from an earlier row cannot leak
        // into the counts below.
        PageFixture f(ModelOrvelB, c.link);
        int started = 0;
        QObject::connect(&f.session, &Session::commandSent, [&] { ++started; });
        Outgoing out;
        out.code = codes::Status;
        out.text = "111111#STATUS#";
        out.framing = c.framing;
        // AsSent makes the log entry the framed bytes, which is why logs is compared with written
        // and not with text.
        out.log = Outgoing::Log::AsSent;
        ASSERT_TRUE(f.session.send(out)) << c.name;
        EXPECT_EQ(f.sent(), QList<QByteArray>{c.written}) << c.name;
        // The other carrier stays untouched.
        EXPECT_EQ((c.link == LinkEthernet ? f.line : f.ethernetLine)->written.size(), 0) << c.name;
        EXPECT_EQ(f.session.activeRecord().lastText, c.recorded) << c.name;
        EXPECT_EQ(f.session.activeRecord().commandCode, codes::Status) << c.name;
        EXPECT_EQ(f.logs, QList<QByteArray>{c.written}) << c.name;
        EXPECT_EQ(started, 0) << c.name; // posted
        // Running pending events delivers the queued commandSent, after which exactly one start
        // has been counted for this row.
        QCoreApplication::processEvents();
        EXPECT_EQ(started, 1) << c.name;
    }
}

// On one ethernet fixture, walks through the Outgoing options section by section against the same
// session, so the line's written list grows across the sections: the first text, the held one,
// then the hex bytes, giving the count of three checked at the end.
TEST(SendPath, StartHexFormRouteAndClosedCarrier)
{
    PageFixture f(ModelOrvelB, LinkEthernet);
    int started = 0;
    QObject::connect(&f.session, &Session::commandSent, [&] { ++started; });

    // Once, no exchange, an empty last text.
    Outgoing once;
    once.code = codes::EthernetSetup;
    once.text = "222222#SE:0#";
    // keepText false leaves the record's lastText empty while the code is still stored;
    // Start::None means commandSent is not emitted, even after events run.
    once.keepText = false;
    once.start = Outgoing::Start::None;
    ASSERT_TRUE(f.session.send(once));
    EXPECT_EQ(f.ethernetLine->written.last(), "222222#SE:0#");
    EXPECT_TRUE(f.session.ethernetRecord().lastText.isEmpty());
    EXPECT_EQ(f.session.ethernetRecord().commandCode, codes::EthernetSetup);
    QCoreApplication::processEvents();
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(f.logs.isEmpty());
    // The next text waits for its reply: two texts never run together.
    QList<QByteArray> aside;
    QObject::connect(&f.session, &Session::asideTextReceived,
                     [&](const QByteArray &sent, const QByteArray &reply) { aside << sent << reply; });
    Outgoing next;
    next.code = codes::Status;
    next.text = "111111#STATUS#";
    next.start = Outgoing::Start::None;
    // send returns true although nothing is written yet: the text is held behind the first one
    // until that one's reply arrives.
    ASSERT_TRUE(f.session.send(next));
    EXPECT_EQ(f.ethernetLine->written, QList<QByteArray>{"222222#SE:0#"});
    // The reply both reports the pair through asideTextReceived and releases the held text; the
    // reported sent text is "#SE:0#", without its six-digit prefix.
    f.ethernetLine->reply("Set success!");
    EXPECT_EQ(aside, (QList<QByteArray>{"#SE:0#", "Set success!"}));
    EXPECT_EQ(f.ethernetLine->written.last(), "111111#STATUS#");
    // The second reply is paired with its own text the same way, again without the prefix.
    f.ethernetLine->reply("#STA:000001;#");
    EXPECT_EQ(aside.mid(2), (QList<QByteArray>{"#STATUS#", "#STA:000001;#"}));

    // The hexadecimal form is written as bytes; the record keeps the text.
    Outgoing hex;
    hex.code = codes::Batch;
    hex.text = "222222#AGR:01###";
    // hexForm replaces text on the wire: "41 42 01" becomes the three bytes A, B and 0x01, while
    // the record still stores text.
    hex.hexForm = "41 42 01";
    // AtOnce emits commandSent inside send, so the count below is checked before any event
    // processing.
    hex.start = Outgoing::Start::AtOnce;
    ASSERT_TRUE(f.session.send(hex));
    EXPECT_EQ(started, 1); // at once
    EXPECT_EQ(f.ethernetLine->written.last(), QByteArray("AB\x01", 3));
    EXPECT_EQ(f.session.ethernetRecord().lastText, "222222#AGR:01###");

    // The serial route ignores the link.
    Outgoing reset;
    reset.code = codes::Reset;
    reset.text = "222222#RESET#";
    // Route::Serial writes to the serial line and fills serialRecord even though the fixture's
    // link is ethernet.
    reset.route = Route::Serial;
    ASSERT_TRUE(f.session.send(reset));
    EXPECT_EQ(f.line->written, QList<QByteArray>{"222222#RESET#"});
    EXPECT_EQ(f.session.serialRecord().commandCode, codes::Reset);

    // A closed carrier: nothing written, the message shown when asked.
    f.ethernetLine->close();
    Outgoing closed;
    closed.code = codes::Status;
    closed.text = "111111#STATUS#";
    closed.closedMessage = QStringLiteral("First please Select Port to Connect!");
    // With the ethernet line closed, send returns false and puts closedMessage in the sink; the
    // written count stays at the three texts from the sections above.
    EXPECT_FALSE(f.session.send(closed));
    EXPECT_EQ(f.sink.texts(), QStringList{"First please Select Port to Connect!"});
    EXPECT_EQ(f.ethernetLine->written.size(), 3);
}

// For each code, SubmitCommand writes the text as given, but the ethernet record stores it with
// the entry's setup password in front, except for Status, which is recorded as given.
TEST(SendPath, PagesSetupStateTextsKeepTheSetupPasswordInTheEthernetRecord)
{
    for (const int code : {codes::SaveAndExit, codes::EthernetSetup, codes::Status}) {
        PageFixture f(ModelOrvelB, LinkEthernet);
        const QByteArray pw = f.session.phoneBook().CurrentEthernetEntry().setupPassword;
        // A non-empty password is needed, otherwise pw + text would equal the plain text and the
        // two branches below could not be told apart.
        ASSERT_FALSE(pw.isEmpty());
        ASSERT_TRUE(f.session.SubmitCommand(code, "#SE:1#"));
        EXPECT_EQ(f.sent(), QList<QByteArray>{"#SE:1#"}) << code; // sent as given
        EXPECT_EQ(f.session.ethernetRecord().lastText, code == codes::Status ? QByteArray("#SE:1#") : pw + "#SE:1#")
            << code;
        EXPECT_EQ(f.session.ethernetRecord().commandCode, code);
    }
}

// Each row picks a carrier, a CommandGuard preset and a set-up fault, then checks guard's result
// and the one message the sink shows, if any.
TEST(CommandGuard, WordingPerCallerAndCarrier)
{
    struct Case {
        const char *name;
        Link link;
        CommandGuard guard;
        std::function<void(PageFixture &)> setUp;
        QString message; // empty: passes silently
        bool passes;
    };
    // relay starts from the settings-page preset and changes three things: the ethernet
    // not-connected wording copies the serial one, the missing-phone word becomes "empty", and a
    // phone of NULL no longer passes.
    CommandGuard relay = CommandGuard::settingsPage();
    relay.notConnectedEthernet = relay.notConnectedSerial;
    relay.missingSerial = QStringLiteral("empty");
    relay.nullPhonePasses = false;
    // noPhone keeps an id and both passwords but leaves the phone number empty.
    auto noPhone = [](PageFixture &f) { f.setEntry("000001", "", "111111", "222222"); };
    // Two rows pass: the serial route on an ethernet fixture passes silently although the ethernet
    // record is in progress, and a phone of NULL on the settings page passes while showing
    // "command success".
    const Case cases[] = {
        {"main, ethernet, no id", LinkEthernet, CommandGuard::mainWindow(),
         [](PageFixture &f) { f.setEntry("", "0123456789", "111111", "222222"); },
         "Before Setup Command ,please Select Connection ID!", false},
        {"main, serial, busy", LinkRs232, CommandGuard::mainWindow(),
         [](PageFixture &f) { f.session.serialRecord().inProgress = true; }, "Command is Progress , Don't Disconnect!",
         false},
        {"main, ethernet closed, connect first", LinkEthernet, CommandGuard::mainWindow(Route::Active, true),
         [](PageFixture &f) { f.ethernetLine->close(); }, "Before Setup Command ,please Connect First!", false},
        {"main, serial route on ethernet", LinkEthernet, CommandGuard::mainWindow(Route::Serial),
         [](PageFixture &f) { f.session.ethernetRecord().inProgress = true; }, "", true},
        {"page, serial closed", LinkRs232, CommandGuard::settingsPage(), [](PageFixture &f) { f.line->close(); },
         "Before Setup Command ,please Connect!", false},
        {"page, NULL phone", LinkRs232, CommandGuard::settingsPage(),
         [](PageFixture &f) { f.setEntry("000001", "NULL", "", ""); }, "command success", true},
        {"page, no phone, ethernet", LinkEthernet, CommandGuard::settingsPage(), noPhone,
         "Device Phone Number is NULL ,please Edit Phone Book!", false},
        {"relay, no phone, serial", LinkRs232, relay, noPhone, "Device Phone Number is empty ,please Edit Phone Book!",
         false},
        {"relay, ethernet closed", LinkEthernet, relay, [](PageFixture &f) { f.ethernetLine->close(); },
         "Before Setup Command ,please Connect!", false},
    };
    for (const Case &c : cases) {
        PageFixture f(ModelOrvelB, c.link);
        // setUp runs before guard so the fault is in place when guard reads the entry, the lines
        // and the records.
        c.setUp(f);
        EXPECT_EQ(f.session.guard(c.guard), c.passes) << c.name;
        // An empty expected message means the sink must have received nothing at all.
        EXPECT_EQ(f.sink.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
    }
}
