// The batch run and the batch runner against a fake serial line and a fake
// command exchange: order, claims, special commands, failures, and the
// hand-over between the runner and the UI thread under stress.

#include "pages/batch/BatchSetupModel.h"
#include "records/AuditTrail.h"
#include "session/ReplyDispatcher.h"
#include "support/BatchFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::BatchFixture;
using kaspen::test::ResultTiming;

namespace {

// Status text a row shows after a successful exchange; the fake answers return it and the status
// lists are compared against it.
const QString Success = QStringLiteral("Command Success");

// Polls cond while pumping the event loop in 20 ms slices until guardMs runs out. This lets
// results the runner hands to the UI thread be delivered while the test waits. Returns true as
// soon as cond holds.
bool waitFor(const std::function<bool()> &cond, int guardMs = 10000)
{
    QDeadlineTimer deadline(guardMs);
    while (!deadline.hasExpired()) {
        if (cond())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // One last check after the deadline, so a condition that came true during the final event pass
    // still counts.
    return cond();
}

TEST(BatchRun, SendsTheCheckedRowsInListOrderUnderTheBatchCode)
{
    BatchFixture f;
    f.timing = [] { return ResultTiming::Posted; };
    std::vector<int> codes;
    // Records the serial record's commandCode at each send, so the test sees the code each row
    // claimed rather than its table code (11002, 11007).
    QObject::connect(&f.session, &Session::commandSent, [&] { codes.push_back(f.session.serialRecord().commandCode); });
    f.list({{11002, "222222#ST:000007#"}, {11005, "222222#SA:1#"}, {11007, "222222#CP:!,0#"}});
    // Unchecking row 1 must leave it out of the run: it gets no write and an empty status both
    // before and after.
    f.model().list().setChecked(1, false);
    ASSERT_TRUE(f.model().startBatchRun());
    // Right after the start only the checked rows show "Ready"; the statuses are set before the
    // first result arrives.
    EXPECT_EQ(f.statuses(), QStringList({"Ready", "", "Ready"}));
    EXPECT_TRUE(f.model().running());
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.line->written, QList<QByteArray>({"222222#ST:000007#", "222222#CP:!,0#"}));
    // Both rows claim codes::Batch, not their own table codes.
    EXPECT_EQ(codes, std::vector<int>({codes::Batch, codes::Batch}));
    EXPECT_EQ(f.statuses(), QStringList({Success, "", Success}));
    // "#ST": the station ID text of the serial record follows the command.
    EXPECT_EQ(f.session.serialRecord().stationIdText, "000007");
    EXPECT_TRUE(f.sink.shown.isEmpty());
}

// Rows entered with 111111 are shown with 222222 in the list itself and sent that way. The
// password row keeps its parameters; only its prefix changes.
TEST(BatchRun, OldPasswordEntryIsShownAndSentWithTheCurrentPassword)
{
    BatchFixture f;
    f.list({{11005, "111111#SA:1#"}, {20050, "111111#PS:333333,444444#"}});
    EXPECT_EQ(f.model().list().row(0).text, "222222#SA:1#");
    EXPECT_EQ(f.model().list().row(1).text, "222222#PS:333333,444444#");
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.line->written, QList<QByteArray>({"222222#SA:1#", "222222#PS:333333,444444#"}));
}

TEST(BatchRun, AutoStationIdCountsUpPerRunAndWrapsAfter999999)
{
    // Each case gives the ID in the list and the IDs expected from three consecutive runs; the
    // second case crosses the wrap, 999998 → 999999 → 000000 → 000001.
    struct Case {
        const char *start;
        std::vector<const char *> sent;
    };
    const Case cases[] = {
        {"000041", {"000042", "000043", "000044"}},
        {"999998", {"999999", "000000", "000001"}},
    };
    for (const Case &c : cases) {
        BatchFixture f;
        f.list({{11002, QByteArray("222222#ST:") + c.start + "#"}, {11005, "222222#SA:1#"}});
        // Auto station ID is switched on before the first run, so each startBatchRun sends the ID
        // after the one the row holds.
        f.model().setAutoStationId(true);
        for (const char *id : c.sent) {
            // Cleared per run, so index 0 is this run's ST command and the size check counts only
            // this run's writes.
            f.line->written.clear();
            ASSERT_TRUE(f.model().startBatchRun());
            ASSERT_TRUE(f.waitIdle());
            ASSERT_EQ(f.line->written.size(), 2);
            EXPECT_EQ(f.line->written[0], QByteArray("222222#ST:") + id + "#");
            EXPECT_EQ(f.model().list().row(0).parameters, QByteArray(id)); // the ID last sent
            EXPECT_EQ(f.session.serialRecord().stationIdText, QByteArray(id));
        }
        // The batch command table keeps what was recorded.
        EXPECT_EQ(f.session.batchTable().text(11002), QByteArray("222222#ST:") + c.start + "#");
    }
}

// With the flag set, the ID is increased and left-padded to six digits ("41" → "000042"), and
// 999999 wraps to 000000. Without the flag the ID is kept, except that 999999 still becomes
// 000000.
TEST(BatchRun, NextStationIdRule)
{
    EXPECT_EQ(BatchSetupModel::nextStationId("000041", true), "000042");
    EXPECT_EQ(BatchSetupModel::nextStationId("999999", true), "000000");
    EXPECT_EQ(BatchSetupModel::nextStationId("41", true), "000042");
    EXPECT_EQ(BatchSetupModel::nextStationId("000041", false), "000041"); // init keeps it
    EXPECT_EQ(BatchSetupModel::nextStationId("999999", false), "000000");
}

TEST(BatchRun, RefusedCommandShowsFailAndTheRunGoesOn)
{
    BatchFixture f;
    // The reply is picked by the command text, so one run mixes a refusal, a time-out and
    // successes. The texts reach the rows verbatim, including the trailing space of "Command Fail
    // ".
    f.answer = [](const QByteArray &w) {
        if (w.contains("#SA:"))
            return QStringLiteral("Command Fail ");
        if (w.contains("#TM:"))
            return QStringLiteral("Command Time Out");
        return QStringLiteral("Command Success");
    };
    f.list({{11002, "222222#ST:000007#"}, {11004, "222222#TM:2403051407#"}, {11005, "222222#SA:9#"},
            {11007, "222222#CP:!,0#"}});
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.statuses(), QStringList({Success, "Command Time Out", "Command Fail ", Success}));
    // All four rows are written: a refused or timed-out row does not stop the run.
    EXPECT_EQ(f.line->written.size(), 4);
}

// Three refusals before anything starts: a closed serial line, a command already in progress on
// the serial record, and an Ethernet link chosen while none is open.
TEST(BatchRun, LinkChecksRefuseTheRun)
{
    {
        BatchFixture f;
        f.list({{11005, "222222#SA:1#"}});
        f.line->close();
        EXPECT_FALSE(f.model().startBatchRun());
        EXPECT_EQ(f.sink.last(), "Before Batch Setup,please Connect!");
        EXPECT_FALSE(f.model().running());
    }
    {
        BatchFixture f;
        f.list({{11005, "222222#SA:1#"}});
        // Marking the serial record busy makes the start refuse, and no text reaches the line.
        f.session.serialRecord().inProgress = true;
        EXPECT_FALSE(f.model().startBatchRun());
        EXPECT_EQ(f.sink.last(), "Command is in progress...");
        EXPECT_TRUE(f.line->written.isEmpty());
    }
    {
        BatchFixture f(13);
        f.session.setLink(LinkEthernet);
        f.list({{11005, "222222#SA:1#"}}); // no Ethernet link is open
        EXPECT_FALSE(f.model().startBatchRun());
        EXPECT_EQ(f.sink.last(), "Before Batch Setup,please Connect!");
    }
}

TEST(BatchRun, SendFailureMarksTheRowStopsTheRunAndBringsTheButtonsBack)
{
    BatchFixture f;
    f.list({{11002, "222222#ST:000007#"}, {11004, "222222#TM:2403051407#"}, {11005, "222222#SA:1#"}});
    int writes = 0;
    // The first answer sets failWrites, so the first row succeeds and the second write fails. The
    // third row is never tried and keeps its empty status.
    f.answer = [&](const QByteArray &) {
        if (++writes == 1)
            f.line->failWrites = true; // the port goes after the first command
        return Success;
    };
    int ended = 0;
    QObject::connect(&f.model(), &BatchSetupModel::runEnded, [&] { ++ended; });
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    // runEnded fires exactly once, even though the run ended on a send failure.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(f.statuses(), QStringList({Success, "Command Send Fail", ""}));
    // Nothing is left queued in the runner, so the next run starts from an empty queue.
    EXPECT_EQ(f.model().runnerQueued(), 0);
    // The buttons come back through the button timer, so the test waits for it to stop before
    // checking that both button groups are enabled again.
    ASSERT_TRUE(waitFor([&] { return !f.model().buttonTimerActive(); }));
    EXPECT_TRUE(f.model().batchButtonsEnabled());
    EXPECT_TRUE(f.model().bufferClearEnabled());
    // The next run starts cleanly once the port is back.
    f.line->failWrites = false;
    f.line->written.clear();
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    // The second run resends all three rows with fresh statuses; nothing from the failed run
    // carries over.
    EXPECT_EQ(f.statuses(), QStringList({Success, Success, Success}));
}

TEST(BatchRun, ButtonsAreLockedWhileRunning)
{
    BatchFixture f;
    // With Never timing no result comes on its own. The test hands each result to the model and
    // clears the serial record's busy flag itself.
    f.timing = [] { return ResultTiming::Never; };
    f.list({{11002, "222222#ST:000007#"}, {11005, "222222#SA:1#"}});
    ASSERT_TRUE(f.model().startBatchRun());
    EXPECT_TRUE(f.model().buttonTimerActive());
    // Disabling goes through the timer started by startBatchRun, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(waitFor([&] { return !f.model().batchButtonsEnabled(); }));
    EXPECT_FALSE(f.model().bufferClearEnabled());
    // Deleting rows is refused while a run is going.
    EXPECT_FALSE(f.model().deleteRows({0}));
    EXPECT_EQ(f.statuses(), QStringList({"Command Sending", "Ready"}));
    // The logger never answers: the run waits for the exchange's time-out.
    f.model().commandFinished(ResultNoReply, QStringLiteral("Command Time Out"));
    // Both steps are needed before the runner writes the second row: the result for the current
    // row, then inProgress cleared.
    f.session.serialRecord().inProgress = false;
    ASSERT_TRUE(waitFor([&] { return f.line->written.size() == 2; }));
    f.model().commandFinished(ResultSuccess, QStringLiteral("Command Success"));
    f.session.serialRecord().inProgress = false;
    ASSERT_TRUE(waitFor([&] { return f.model().batchButtonsEnabled() && !f.model().running(); }));
    EXPECT_EQ(f.statuses(), QStringList({"Command Time Out", Success}));
}

TEST(BatchRun, LineLostDuringARunEndsItCleanly)
{
    BatchFixture f;
    f.timing = [] { return ResultTiming::Never; };
    f.list({{11002, "222222#ST:000007#"}, {11004, "222222#TM:2403051407#"}, {11005, "222222#SA:1#"}});
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(waitFor([&] { return f.line->written.size() == 1; }));
    // The line is lost while the first row still waits for its result.
    f.line->lose();
    ASSERT_TRUE(waitFor([&] { return !f.model().running(); }));
    // Only the row in the exchange shows "Connection Error"; the rows not yet sent stay empty.
    EXPECT_EQ(f.statuses(), QStringList({"Connection Error", "", ""}));
    // A late result of the exchange finds no row waiting.
    f.model().commandFinished(ResultNoReply, QStringLiteral("Command Time Out"));
    EXPECT_EQ(f.statuses(), QStringList({"Connection Error", "", ""}));
    ASSERT_TRUE(waitFor([&] { return f.model().batchButtonsEnabled(); }));
}

TEST(BatchRun, PasswordRowChangesThePhoneBookOnlyOnceTheLoggerConfirmedIt)
{
    struct Case {
        const char *name;
        QByteArray reply; // empty: no answer at all
        QByteArray enquiry, setup;
    } const cases[] = {
        {"confirmed", "Set success!", "333333", "444444"},
        {"refused", "SET fail!", "111111", "222222"},
        {"no answer", "", "111111", "222222"},
    };
    // Three outcomes for the same password row: only "Set success!" moves the book to
    // 333333/444444, while "SET fail!" or no reply keep 111111/222222. The entry's id and phone
    // stay the same in every case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BatchFixture f;
        f.timing = [] { return ResultTiming::Never; };
        // The dispatcher reads replies for this session, so intake() below plays the logger's
        // answer.
        ReplyDispatcher dispatcher(f.session);
        std::vector<int> codes;
        QObject::connect(&f.session, &Session::commandSent, [&] { codes.push_back(f.session.serialRecord().commandCode); });
        f.list({{20050, "222222#PS:333333,444444#"}});
        ASSERT_TRUE(f.model().startBatchRun());
        ASSERT_TRUE(waitFor([&] { return !codes.empty(); }));
        // A password row claims codes::Passwords instead of the batch code.
        EXPECT_EQ(codes[0], codes::Passwords);
        // Sent, but not yet confirmed: the book still holds the old passwords.
        EXPECT_EQ(f.session.phoneBook().CurrentGsmEntry().setupPassword, "222222");
        if (!c.reply.isEmpty())
            dispatcher.intake(c.reply);
        const GsmEntry e = f.session.phoneBook().CurrentGsmEntry();
        EXPECT_EQ(e.id, "000001");
        EXPECT_EQ(e.phone, "0123456789");
        EXPECT_EQ(e.enquiryPassword, c.enquiry);
        EXPECT_EQ(e.setupPassword, c.setup);
    }
}

TEST(BatchRun, MisShapedPasswordRowIsRefusedBeforeAnythingIsSent)
{
    // Five mis-shaped texts: values too short, a letter in the first password, a five-digit second
    // one, a semicolon as separator, and no parameters at all.
    for (const QByteArray text : {"000000#PS:12#", "222222#PS:33333a,444444#", "222222#PS:333333,44444#",
                                  "222222#PS:333333;444444#", "222222#PS:#"}) {
        SCOPED_TRACE(text.constData());
        BatchFixture f;
        // A valid SA row comes first, so the empty write list shows that the check covers the
        // whole list before the first send.
        f.list({{11005, "222222#SA:3#"}, {20050, text}});
        EXPECT_FALSE(f.model().startBatchRun());
        EXPECT_TRUE(f.line->written.isEmpty());
        EXPECT_FALSE(f.model().running());
        // Exactly one message, and it names the rule the row broke.
        ASSERT_EQ(f.sink.shown.size(), 1);
        EXPECT_TRUE(f.sink.last().contains("two six-digit numbers")) << f.sink.last().toStdString();
        const GsmEntry e = f.session.phoneBook().CurrentGsmEntry();
        EXPECT_EQ(e.enquiryPassword, "111111");
        EXPECT_EQ(e.setupPassword, "222222");
    }
}

TEST(BatchRun, EveryRowIsFramedAsOneSmsOnTheGsmModemLink)
{
    BatchFixture f;
    f.session.setLink(LinkGsmModem);
    f.list({{11005, "222222#SA:3#"}, {20050, "222222#PS:333333,444444#"}});
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    ASSERT_EQ(f.line->written.size(), 2);
    // Each row is wrapped as AT+BJSD=10,<phone>,<text> with CR LF; the phone is the book's
    // 0123456789. The statuses still read as plain success.
    EXPECT_EQ(f.line->written[0], "AT+BJSD=10,0123456789,222222#SA:3#\r\n");
    EXPECT_EQ(f.line->written[1], "AT+BJSD=10,0123456789,222222#PS:333333,444444#\r\n");
    EXPECT_EQ(f.statuses(), QStringList({Success, Success}));
}

TEST(BatchRun, AgrCommandGoesOutInItsHexadecimalForm)
{
    BatchFixture f;
    f.list({{19030, "222222#AGR:01 0A FF###"}});
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    ASSERT_EQ(f.line->written.size(), 1);
    // The hex pairs 01 0A FF become three bytes: the 11 bytes of "222222#AGR:", 3 converted bytes
    // and 3 of "###" make 17.
    EXPECT_EQ(f.line->written[0], QByteArray("222222#AGR:\x01\x0A\xFF###", 17));
    // The serial record keeps the readable hex text, not the bytes that were sent.
    EXPECT_EQ(f.session.serialRecord().lastText, "222222#AGR:01 0A FF###");
}

TEST(BatchRun, IpCommandSetsTheRefusedAsSuccessFlag)
{
    BatchFixture f;
    f.list({{19003, "222222#IP:192.168.1.10!#"}});
    // The flag is clear before the run and set once the IP row has gone out.
    EXPECT_FALSE(f.session.ipCommandSent());
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    EXPECT_TRUE(f.session.ipCommandSent());
}

TEST(BatchRun, EthernetClaimsUnderTheBatchCodeAndSendsOnTheEthernetLink)
{
    BatchFixture f(13);
    f.session.setLink(LinkEthernet);
    QList<std::pair<int, QByteArray>> stored;
    QList<QByteArray> sent;
    // A fake Ethernet link is opened and installed into the session to take the writes; the serial
    // line f.line must stay untouched.
    auto link = std::make_unique<test::FakeLine>(LinkKind::Ethernet);
    link->open();
    // The logger's side: what the Ethernet record holds as each text goes
    // out, then the result.
    link->onWrite = [&](const QByteArray &bytes) {
        stored.append({f.session.ethernetRecord().commandCode, f.session.ethernetRecord().lastText});
        sent.append(bytes);
    };
    f.session.installLink(std::move(link));
    // Plays the exchange on this link. Each send marks the Ethernet record busy, and 1 ms later
    // clears it and reports success to the model. That report lets the runner go on to the next
    // row.
    QObject::connect(&f.session, &Session::commandSent, [&] {
        f.session.ethernetRecord().inProgress = true;
        QTimer::singleShot(1, &f.model(), [&] {
            f.session.ethernetRecord().inProgress = false;
            f.model().commandFinished(ResultSuccess, QStringLiteral("Command Success"));
        });
    });
    f.list({{11002, "222222#ST:000009#"}, {19030, "222222#AGR:01 02###"}, {20050, "222222#PS:333333,444444#"}});
    ASSERT_TRUE(f.model().startBatchRun());
    // The last status is part of the wait because the final success arrives on the timer after the
    // third write.
    ASSERT_TRUE(waitFor([&] { return !f.model().running() && sent.size() == 3 && f.statuses().last() == Success; }));
    // ST and AGR rows claim 16001 on Ethernet, while the password row claims 20050; lastText holds
    // the readable AGR form even though bytes were sent.
    EXPECT_EQ(stored, (QList<std::pair<int, QByteArray>>{{16001, "222222#ST:000009#"},
                                                          {16001, "222222#AGR:01 02###"},
                                                          {20050, "222222#PS:333333,444444#"}}));
    // The AGR text goes out in its hexadecimal form, converted to bytes.
    EXPECT_EQ(sent, (QList<QByteArray>{"222222#ST:000009#", QByteArray("222222#AGR:\x01\x02###", 16),
                                       "222222#PS:333333,444444#"}));
    // The station ID text follows the ST command on the Ethernet record too.
    EXPECT_EQ(f.session.ethernetRecord().stationIdText, "000009");
    // Sending changes no password in the book: only the logger's "Set
    // success!" does, through the reply intake (not part of this fake).
    EXPECT_EQ(f.session.phoneBook().CurrentEthernetEntry().setupPassword, "222222");
    // Nothing went out on the serial line.
    EXPECT_TRUE(f.line->written.isEmpty());
}

TEST(BatchRun, EthernetSendThatFailsStopsTheRun)
{
    BatchFixture f(13);
    f.session.setLink(LinkEthernet);
    auto link = std::make_unique<test::FakeLine>(LinkKind::Ethernet);
    link->open();
    link->failWrites = true; // the module never took the text
    f.session.installLink(std::move(link));
    f.list({{11002, "222222#ST:000009#"}, {11005, "222222#SA:1#"}});
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(waitFor([&] { return !f.model().running(); }));
    // The first row shows "Command Send Fail", the second is never tried, and the run ends.
    EXPECT_EQ(f.statuses(), QStringList({"Command Send Fail", ""}));
}

TEST(BatchRun, InitRunNeedsAFreshDefaultFile)
{
    BatchFixture f;
    f.list({{11005, "222222#SA:1#"}});
    // startInitRun returns nothing, so the test checks after one event pass that no run started
    // and nothing was written.
    f.model().startInitRun();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.model().running());
    EXPECT_TRUE(f.line->written.isEmpty());
}

// The hand-over between the runner and the UI thread: a result may come in
// the middle of the write, as the exchange starts, right after, or a little
// later. None may be lost, whatever the interleaving with the worker.
TEST(BatchRunnerStress, NoResultIsLostInThousandsOfHandOvers)
{
    BatchFixture f;
    // Each of the 4000 rows gets its own code, 30000 + i, and a TD1 text with i in four digits
    // (row 7 → "222222#TD1:0007#"). This lets every write be matched to its row by index.
    constexpr int Rows = 4000;
    std::vector<std::pair<int, QByteArray>> entries;
    for (int i = 0; i < Rows; ++i)
        entries.emplace_back(30000 + i, "222222#TD1:" + QByteArray::number(i).rightJustified(4, '0') + "#");
    f.list(entries);
    ASSERT_EQ(f.model().list().rowCount(), Rows);
    ASSERT_TRUE(f.model().startBatchRun());
    // The guard is 240 s; on a stall the message reports how many commands went out.
    ASSERT_TRUE(f.waitIdle(240000)) << "runner stalled after " << f.line->written.size() << " commands";
    ASSERT_EQ(f.line->written.size(), Rows);
    for (int i = 0; i < Rows; ++i) {
        // Writes come in list order, and every row ends with Success.
        ASSERT_EQ(f.line->written[i], entries[size_t(i)].second) << i;
        ASSERT_EQ(f.model().list().row(i).status, Success) << i;
    }
    // f.started equals Rows: each row started exactly one exchange, none twice and none skipped.
    EXPECT_EQ(f.started, Rows);
}

TEST(BatchRunnerStress, ManyShortRunsBackToBack)
{
    BatchFixture f;
    f.list({{11004, "222222#TM:2403051407#"}, {11005, "222222#SA:1#"}, {11007, "222222#CP:!,0#"}});
    // 500 back-to-back runs of three rows; each must end with all three Success, for 1500 writes
    // in all.
    for (int run = 0; run < 500; ++run) {
        ASSERT_TRUE(f.model().startBatchRun()) << run;
        ASSERT_TRUE(f.waitIdle()) << run;
        ASSERT_EQ(f.statuses(), QStringList({Success, Success, Success})) << run;
    }
    EXPECT_EQ(f.line->written.size(), 1500);
}

} // namespace

TEST(BatchRun, ReRunFailedRowsSendsOnlyThoseAndTheAuditTrailGetsBothRuns)
{
    QTemporaryDir dir;
    // The audit trail goes to a temporary file so this test reads only its own runs; the path is
    // emptied again at the end.
    audit::setPath(dir.filePath(QStringLiteral("audit.csv")));
    BatchFixture f;
    bool refuse = true;
    // SA and TM are refused until refuse is cleared before the rerun.
    f.answer = [&refuse](const QByteArray &w) {
        if (refuse && (w.contains("#SA:") || w.contains("#TM:")))
            return QStringLiteral("Command Fail ");
        return QStringLiteral("Command Success");
    };
    f.list({{11002, "222222#ST:000007#"}, {11004, "222222#TM:2403051407#"}, {11005, "222222#SA:9#"},
            {11007, "222222#CP:!,0#"}});
    // With no last run there is nothing to rerun.
    EXPECT_FALSE(f.model().rerunFailedRows()); // no run yet
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    ASSERT_EQ(f.model().lastRun().rows.size(), 4u);
    EXPECT_EQ(f.model().lastRun().rows[1].result, QStringLiteral("Command Fail "));
    // The shown summary leaves out "failed" when nothing failed (see the rerun), while the audit
    // trail always names the failed and not-sent counts.
    EXPECT_EQ(f.model().lastRunSummary(), "4 rows: 2 succeeded, 2 failed");

    refuse = false;
    f.line->written.clear();
    ASSERT_TRUE(f.model().rerunFailedRows());
    ASSERT_TRUE(f.waitIdle());
    ASSERT_EQ(f.line->written.size(), 2);
    // Only the failed rows are resent, in list order: TM before SA.
    EXPECT_TRUE(f.line->written[0].contains("#TM:"));
    EXPECT_TRUE(f.line->written[1].contains("#SA:"));
    EXPECT_EQ(f.model().lastRun().rows.size(), 2u);
    EXPECT_EQ(f.model().lastRunSummary(), "2 rows: 2 succeeded");
    // After a clean rerun no row has failed, so a further rerun is refused.
    EXPECT_FALSE(f.model().rerunFailedRows()); // nothing failed this time

    QFile file(audit::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Each run adds one summary line to the trail.
    EXPECT_EQ(text.count("summary"), 2);
    EXPECT_TRUE(text.contains("\"4 rows: 2 succeeded, 2 failed, 0 not sent\""));
    EXPECT_TRUE(text.contains("\"2 rows: 2 succeeded, 0 failed, 0 not sent\""));
    // The trail holds no command text carrying the password prefix.
    EXPECT_FALSE(text.contains("222222"));
    audit::setPath({});
}

TEST(BatchRun, ComparisonShownInTheListChecksOnlyTheDifferingRows)
{
    BatchFixture f;
    f.list({{11002, "222222#ST:000007#"}, {11005, "222222#SA:2#"}, {11007, "222222#CP:!,0#"}});
    // The logger side has ST the same, SA with another value and no CP at all.
    const auto rows = compare::compareRows(f.session.batchTable().entries(),
                                           {{11002, "222222#ST:000007#"}, {11005, "222222#SA:4#"}}, "222222");
    // showComparison returns the number of rows it checked: the differing row and the one that
    // could not be read. The row that is the same stays unchecked.
    EXPECT_EQ(f.model().showComparison(rows), 2);
    EXPECT_EQ(f.statuses(), QStringList({"same", "different: 60 Minute", "not readable"}));
    const BatchListModel &list = f.model().list();
    EXPECT_FALSE(list.row(0).checked);
    EXPECT_TRUE(list.row(1).checked);
    EXPECT_TRUE(list.row(2).checked);
}

TEST(BatchRun, ComparisonSaysWhyARowIsNotReadableAndLeavesActionsUnchecked)
{
    BatchFixture f;
    f.list({{11004, "222222#TM:2403051407#"}, {11007, "222222#CP:!,0#"}, {13002, "222222#LP1:00000000#"}});
    std::map<int, QByteArray> why;
    // loggerTexts fills why with a reason for each row it could not read; passing it to
    // compareRows lets the status name that reason.
    const auto logger = compare::loggerTexts(f.session.batchTable().entries(), {}, "222222", &why);
    const auto rows = compare::compareRows(f.session.batchTable().entries(), logger, "222222", why);
    // TM and LP1 rows are actions and stay unchecked with an explanation; only the unreadable CP
    // row is checked, so the count is 1.
    EXPECT_EQ(f.model().showComparison(rows), 1);
    const QStringList statuses = f.statuses();
    ASSERT_EQ(statuses.size(), 3);
    EXPECT_TRUE(statuses[0].startsWith("action (Sets the logger's clock")) << statuses[0].toStdString();
    EXPECT_EQ(statuses[1], "not readable (#1 did not report it)");
    EXPECT_TRUE(statuses[2].startsWith("action (Presets the counter")) << statuses[2].toStdString();
    const BatchListModel &list = f.model().list();
    EXPECT_FALSE(list.row(0).checked);
    EXPECT_TRUE(list.row(1).checked);
    EXPECT_FALSE(list.row(2).checked);
    EXPECT_EQ(compare::differingCount(rows), 1);
}

TEST(BatchRun, EveryRowSentShowsInTheSendCommandLogs)
{
    BatchFixture f;
    QList<QByteArray> logged;
    // sendLogEntry carries each row's text as sent: one entry per row, in list order.
    QObject::connect(&f.session, &Session::sendLogEntry, [&](const QByteArray &t) { logged << t; });
    f.list({{11002, "222222#ST:000007#"}, {11005, "222222#SA:2#"}});
    ASSERT_TRUE(f.model().startBatchRun());
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(logged, QList<QByteArray>({"222222#ST:000007#", "222222#SA:2#"}));
}
