// kaspen-cli against a hostile logger and GSM modem on a pseudo-terminal: a
// scripted peer answers each command as the table says. Each case must end
// with a clear result, quickly, and never print the peer's control bytes.

#include "support/ScriptedPeer.h"
#include "support/SimPeer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen::test;

namespace {

// A status record as a logger sends it; on the GSM modem with its "L:" item
// (the length less one) where the program's reassembly looks for it.
QByteArray statusRecord()
{
    QByteArray r = "#STA:000001,ORV-A;L:000;D:1;T:1;TM:260305081503;A00:55.1;K01:10000;O01:01;#";
    r.replace("L:000", "L:" + QByteArray::number(r.size() - 1).rightJustified(3, '0'));
    return r;
}

struct Case {
    const char *name;
    const char *link;
    QStringList command;
    // The peer's answer to each kind of command (empty: silence).
    QByteArray status, other;
    int exitCode;
    QByteArray inOut, inErr;      // must appear in standard output / error
    QByteArray notSentContaining; // nothing sent may hold this
};

} // namespace

TEST(HostilePeer, EveryCaseEndsClearlyAndQuickly)
{
    const QByteArray ack = "AT+BJSD\r\nOK\r\nmessage send\r\n";
    const QByteArray escapes = "\x1b]0;OWNED\x07\x1b[2J\x1b[31mFAKE: Command Success";
    const QStringList query = {"query", "--at", "2026-03-05 07:30", "--count"};
    const std::vector<Case> cases = {
        {"the modem's ERROR ends the command at once", "gsm", {"status"}, "AT+BJSD\r\nERROR\r\n", {}, 4,
         "Modem Error: ERROR\n", {}, {}},
        {"the modem's acknowledgement and the reply in one read", "gsm", {"status"}, ack + statusRecord(), {}, 0,
         "Command Success\n", {}, {}},
        {"terminal escapes in a reply are printed escaped", "rs232", {"version"}, statusRecord(), escapes, 0,
         "\\x1B]0;OWNED\\x07\\x1B[2J\\x1B[31mFAKE: Command Success", {}, {}},
        {"a reply that fakes a line of its own", "rs232", {"status"}, statusRecord() + "\r\nCommand Success\x1b[2J", {}, 0,
         "#\\r\\nCommand Success\\x1B[2J", {}, {}},
        {"two billion records claimed for a query of five", "rs232", query + QStringList{"5"}, statusRecord(),
         "#STD:000001,ORV-A;D:1;T:2000000000;TM:260305073000;A00:1;#", 5, "Data Error\n",
         "claims 2000000000 records where 5 were asked for", {}},
        {"an impossible record time is shown raw and marked", "rs232", query + QStringList{"1"}, statusRecord(),
         "#STD:000001,ORV-A;D:1;T:1;TM:269999999999;A00:1;#", 0, "\tTM:269999999999\tinvalid time\t", {}, {}},
        {"a record without a time is marked", "rs232", query + QStringList{"1"}, statusRecord(),
         "#STD:000001,ORV-A;D:1;T:1;A00:1;#", 0, "\tno TM\tinvalid time\t", {}, {}},
        {"a # in an alarm text is refused before sending", "rs232", {"message", "set", "05", "--text", "a#PS:000000,000000"},
         statusRecord(), "Set success!", 64, {}, "holds \"#\"", "SMSSET"},
        {"a line end in an alarm text is refused before sending", "rs232", {"message", "set", "05", "--text", "a\r\nAT"},
         statusRecord(), "Set success!", 64, {}, "holds the control character 0x0D", "SMSSET"},
    };
    QTemporaryDir dir;
    CliRun r = runCli({"--data-dir", dir.path(), "phonebook", "add", "--id", "1", "--phone", "0123456789", "--enquiry",
                       "111111", "--setup", "222222"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        ScriptedPeer peer(pty.b(), [&c](const QByteArray &command) {
            const QByteArray &answer = command.contains("#STATUS#") ? c.status : c.other;
            return answer.isEmpty() ? QList<ScriptedPeer::Answer>{} : QList<ScriptedPeer::Answer>{{answer}};
        });
        ASSERT_TRUE(peer.ok());
        QElapsedTimer took;
        took.start();
        r = runCli(QStringList{"--data-dir", dir.path(), "--link", c.link, "--port", pty.a(), "--device", "1"} + c.command,
                   60000);
        EXPECT_LT(took.elapsed(), 20000); // far below the link's time-out
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData() << r.err.constData();
        EXPECT_TRUE(r.out.contains(c.inOut)) << r.out.constData();
        EXPECT_TRUE(r.err.contains(c.inErr)) << r.err.constData();
        // None of the peer's control bytes reaches the terminal, and no line
        // of the peer's stands on its own.
        for (char b : {'\x1b', '\x07', '\r'})
            EXPECT_FALSE(r.out.contains(b)) << r.out.constData();
        for (const QByteArray &line : r.out.split('\n')) {
            EXPECT_FALSE(line.startsWith("FAKE") || (line.startsWith("Command Success") && line != "Command Success"))
                << line.constData();
        }
        if (!c.notSentContaining.isEmpty()) {
            for (const QByteArray &sent : peer.received())
                EXPECT_FALSE(sent.contains(c.notSentContaining)) << sent.constData();
        }
    }
}
