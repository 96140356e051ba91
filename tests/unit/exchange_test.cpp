/*
 * Checks the main model's command exchange over a fake serial line, on RS232 and on the GSM modem.
 * SetUp builds a fresh temporary phone book holding one selected GSM entry, a fixed clock, a setup
 * log path, the model, its page set and a ReplyLog that records which pages took each reply.
 * connect() hands an opened FakeLine to the session. Each test starts a command, calls post() to
 * run the queued start, then drives the exchange with tick() and line replies. It then checks the
 * status text, countdown, progress, logs, refusals and what the pages took.
 */
#include "session/MainModel.h"
#include "pages/datarecord/DataRecordModel.h"
#include "base/Clock.h"
#include "session/LogPanes.h"
#include "support/FakeLine.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/ReplyLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;

namespace {

// A main model on a fake RS232 or GSM line with one device in the book.
struct ExchangeFixture : ::testing::Test {
    // The fixed clock and the setup log path are set before the model is built, so setup log lines
    // carry the fixed time and land in the temporary directory.
    void SetUp() override
    {
        test::emptyPhoneBook(dir.path());
        setClock(&clock);
        SetupLog::setPath(dir.filePath("SetupLog.txt"));
        model = std::make_unique<MainModel>(ModelOrvelA);
        // With the timer off, the exchange moves only on explicit tick() calls, so timeouts can be
        // counted tick by tick.
        model->exchange().setTimerDriven(false);
        pageSet = std::make_unique<PageSet>(*model);
        pages = std::make_unique<test::ReplyLog>(*pageSet);
        PhoneBook &book = model->session().phoneBook();
        // Arguments are id, phone number, enquiry password and setup password. Written commands
        // begin with 111111, the enquiry password.
        book.AddGsmEntry("000001", "0123456789", "111111", "222222");
        book.SelectGsmEntry("000001");
    }
    // Tears down in reverse order of dependency: ReplyLog watches the page set, which wraps the
    // model. Only then are the global clock and the log path cleared.
    void TearDown() override
    {
        pages.reset();
        pageSet.reset();
        model.reset();
        setClock(nullptr);
        SetupLog::setPath(QString());
        test::emptyPhoneBook(dir.path());
    }
    // The line is opened before the session takes it. The link is set on both the session and the
    // serial record, because the tests read both. The returned pointer stays owned by the session.
    test::FakeLine *connect(int link = LinkRs232)
    {
        auto line = std::make_unique<test::FakeLine>();
        test::FakeLine *raw = line.get();
        line->open();
        model->session().setLink(Link(link));
        model->session().setSerialLine(std::move(line));
        model->session().serialRecord().link = Link(link);
        return raw;
    }
    void post() { QCoreApplication::processEvents(); } // deliver posted WM_USER+2
    QString status() const { return model->exchange().statusText(); }

    QTemporaryDir dir;
    // The fixed start time that appears in setup log lines, as 2026-12-10 10:44:55.
    FixedClock clock{QDateTime(QDate(2026, 12, 10), QTime(10, 44, 55))};
    test::RecordingSink sink;
    std::unique_ptr<MainModel> model;
    std::unique_ptr<PageSet> pageSet;
    std::unique_ptr<test::ReplyLog> pages; // which pages took the replies
};

} // namespace

TEST_F(ExchangeFixture, LostLineEndsTheRunningExchangeAtOnceAsConnectionError)
{
    for (const int link : {int(LinkRs232), int(LinkGsmModem)}) {
        SCOPED_TRACE(link);
        auto *line = connect(link);
        QList<std::pair<int, QString>> finished;
        const auto c = QObject::connect(model.get(), &MainModel::exchangeFinished,
                                        [&](int, int result, const QString &text) { finished.append({result, text}); });
        // readBlock only queues the start; post() sends it and makes the exchange run.
        model->readBlock(1);
        post();
        ASSERT_TRUE(model->exchange().running());
        model->exchange().tick();
        // Losing the line ends the exchange inside this call with ResultLineLost, closes the
        // serial port and shows the loss reason through the sink.
        line->lose(QStringLiteral("unplugged"));
        // Ended within the call, not 40 or 90 seconds later.
        EXPECT_FALSE(model->exchange().running());
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished[0].first, int(ResultLineLost));
        EXPECT_EQ(finished[0].second, "Connection Error");
        EXPECT_EQ(status(), "Connection Error");
        EXPECT_FALSE(model->serialOpen());
        EXPECT_TRUE(sink.last().contains("unplugged")) << sink.last().toStdString();
        // Disconnects the lambda, which captures the loop-local list, before the next link's
        // iteration reuses the model.
        QObject::disconnect(c);
        post();
    }
}

TEST_F(ExchangeFixture, Rs232TimeOutAfter40SecondsWithCountdown)
{
    auto *line = connect();
    model->readBlock(1);
    post();
    ASSERT_EQ(line->written, QList<QByteArray>{"111111#CHEACK1#"});
    EXPECT_TRUE(model->exchange().running());
    EXPECT_EQ(status(), "Command in progress");
    EXPECT_TRUE(model->exchange().progressVisible());
    // While waiting, the serial record reports no reply yet.
    EXPECT_EQ(model->session().serialRecord().resultCode, ResultNoReply);

    QStringList countdown;
    // On RS232 the countdown runs 401 ticks. The first shows "Stop 40", tick 399 shows "Stop 1"
    // and tick 400 "Stop 0". Only the 401st tick ends the exchange.
    for (int tick = 0; tick <= 400; ++tick) {
        model->exchange().tick();
        countdown << model->exchange().stopButtonText();
        ASSERT_TRUE(model->exchange().running()) << tick;
    }
    EXPECT_EQ(countdown.first(), "Stop 40");
    EXPECT_EQ(countdown[399], "Stop 1");
    EXPECT_EQ(countdown.last(), "Stop 0");
    // Progress is scaled over 450 ticks, so after 400 it reads 400*100/450 = 88 in integer
    // arithmetic.
    EXPECT_EQ(model->exchange().progressPosition(), 400 * 100 / 450);
    model->exchange().tick(); // tick 401
    EXPECT_FALSE(model->exchange().running());
    EXPECT_EQ(status(), "Command Time Out");
    EXPECT_EQ(model->exchange().resultPicture(), BitmapIdle);
    EXPECT_FALSE(model->exchange().progressVisible());
    EXPECT_FALSE(model->session().serialRecord().inProgress);
    // A timeout clears both the in-progress flag and the command code.
    EXPECT_EQ(model->session().serialRecord().commandCode, codes::None);
}

TEST_F(ExchangeFixture, GsmModemWaits90Seconds)
{
    auto *line = connect(LinkGsmModem);
    model->statusQuery();
    post();
    // On the GSM modem the command is wrapped as AT+BJSD=10,phone,command with a CRLF.
    ASSERT_EQ(line->written, QList<QByteArray>{"AT+BJSD=10,0123456789,111111#STATUS#\r\n"});
    // The Send Command logs pane shows the unwrapped text.
    EXPECT_TRUE(model->sendLogs().contains("\r\n111111#STATUS#\r\n"));
    // After 901 ticks the modem exchange is still running, with progress at 100 and the countdown
    // at 0. The next tick ends it as a timeout.
    for (int tick = 0; tick <= 900; ++tick)
        model->exchange().tick();
    EXPECT_TRUE(model->exchange().running());
    EXPECT_EQ(model->exchange().progressPosition(), 100);
    EXPECT_EQ(model->exchange().stopButtonText(), "Stop 0");
    model->exchange().tick();
    EXPECT_EQ(status(), "Command Time Out");
}

TEST_F(ExchangeFixture, StopEndsAtTheNextTick)
{
    connect();
    model->versionQuery();
    post();
    // stop() does not end the exchange itself. The next tick does, and it reports the same
    // "Command Time Out" as a timeout.
    model->stop();
    model->exchange().tick();
    EXPECT_FALSE(model->exchange().running());
    EXPECT_EQ(status(), "Command Time Out");
}

TEST_F(ExchangeFixture, ReplyEndsTheExchangeAtTheNextTick)
{
    auto *line = connect();
    model->readBlock(1);
    post();
    model->exchange().tick();
    // The reply clears inProgress at once, but the status changes only at the next tick.
    line->reply("#STC1:TM:2612101044;PS:111111,222222;#");
    EXPECT_FALSE(model->session().serialRecord().inProgress);
    model->exchange().tick();
    EXPECT_EQ(status(), "Command Success");
    EXPECT_EQ(model->exchange().resultPicture(), BitmapSuccess);
    // A block-1 reply goes to both the Device Setup and Relay Output pages.
    EXPECT_EQ(pages->pages(), QStringList({"Device Setup", "Relay Output"}));
    // The display copy shortens the first value of a record to six characters.
    EXPECT_TRUE(model->dataLogs().contains("#STC1:TM:261;PS:111111,222222;#"));
}

// With its own timer, the exchange does not wait for the next tick: a reply
// that ends the command ends the exchange once the events posted by its
// handling (the page's record) have gone, and a reply that leaves the
// command open changes nothing.
TEST_F(ExchangeFixture, TimerDrivenExchangeEndsAsSoonAsTheReplyIsTaken)
{
    model->exchange().setTimerDriven(true);
    auto *line = connect();
    QList<int> order; // 0: the pages took the reply, 1: the exchange finished
    // The observer notes only the first time a page handles a reply, so order gets a single 0.
    pageSet->main().session().replyRoutes().setObserver([&](const ReplyHandler *, int, const QByteArray &) {
        if (!order.contains(0))
            order << 0;
    });
    QObject::connect(model.get(), &MainModel::exchangeFinished, [&](int, int, const QString &) { order << 1; });
    model->readBlock(1);
    post();
    ASSERT_TRUE(model->exchange().running());
    // A modem acknowledgement is not a reply, so the command stays open and neither event happens.
    line->reply("AT+BJSD OK"); // a modem's acknowledgement: no reply yet
    post();
    EXPECT_TRUE(model->exchange().running());
    EXPECT_TRUE(order.isEmpty());
    line->reply("#STC1:TM:2612101044;PS:111111,222222;#");
    EXPECT_TRUE(model->exchange().running()); // posted, not within the intake
    post();
    EXPECT_FALSE(model->exchange().running());
    EXPECT_EQ(status(), "Command Success");
    // The pages take the reply before exchangeFinished fires.
    EXPECT_EQ(order, QList<int>({0, 1}));
}

TEST_F(ExchangeFixture, GuardRefusesWhileInProgress)
{
    auto *line = connect();
    model->readBlock(1);
    post();
    // The second request is refused with a message, so only the first command reaches the line.
    model->readBlock(2);
    EXPECT_EQ(sink.last(), "Command is Progress , Don't Disconnect!");
    EXPECT_EQ(line->written.size(), 1);
}

TEST_F(ExchangeFixture, GuardRefusalsInOrder)
{
    connect();
    struct Case {
        GsmEntry entry;
        QString message;
    };
    // Each case leaves only one value empty. The message shows which check failed, in the order
    // id, phone, enquiry password, setup password.
    const Case cases[] = {
        {{"", "1", "1", "1"}, "Before Setup Command ,please Select Device ID!"},
        {{"000009", "", "1", "1"}, "Device Phone Number is NULL ,please Edit Phone Book!"},
        {{"000009", "1", "", "1"}, "Device QueryPassword is NULL ,please Edit Phone Book!"},
        {{"000009", "1", "1", ""}, "Device SetupPassword is NULL ,please Edit Phone Book!"},
    };
    for (const Case &c : cases) {
        test::emptyPhoneBook(dir.path());
        PhoneBook &book = model->session().phoneBook();
        // Replaces the book with a fresh one so no entry stays selected from the previous case.
        book = PhoneBook(dir.path()); // no entry chosen yet
        if (!c.entry.id.isEmpty()) {
            book.AddGsmEntry(c.entry.id, c.entry.phone, c.entry.enquiryPassword, c.entry.setupPassword);
            book.SelectGsmEntry(c.entry.id);
        }
        sink.clear();
        model->readBlock(1);
        // Exactly one message: the refusal, with no exchange started after it.
        EXPECT_EQ(sink.texts(), QStringList{c.message});
    }
}

// Both exchanges get a log line, even the one stopped before any reply. Each line is the
// timestamp, two spaces, the written text and CRLF. The GSM text carries its own CRLF, so that
// line ends with an empty one.
TEST_F(ExchangeFixture, SetupLogHasOneLinePerStartedExchange)
{
    auto *line = connect();
    model->readBlock(1);
    post();
    model->stop();
    model->exchange().tick();
    // Moves the clock one second, so the second line reads 10:44:56.
    clock.advanceMs(1000);
    model->session().setLink(LinkGsmModem);
    model->session().serialRecord().link = LinkGsmModem;
    model->readBlock(3);
    post();
    line->reply("#STC3:OUT1:1;#");
    model->exchange().tick();
    QFile f(SetupLog::path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "2026-12-10 10:44:55  111111#CHEACK1#\r\n"
                           "2026-12-10 10:44:56  AT+BJSD=10,0123456789,111111#CHEACK3#\r\n\r\n");
}

TEST_F(ExchangeFixture, ASetupLogThatIsALinkIsNotFollowedAndTheDataLogsSaySoOnce)
{
    const QString victim = dir.filePath("victim.conf");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("setting=1\n");
    }
    // The setup log path is made a symbolic link to another file, and the logger must not write
    // through it.
    ASSERT_TRUE(QFile::link(victim, SetupLog::path()));
    connect();
    for (int i = 0; i < 2; ++i) {
        model->readBlock(1);
        post();
        model->stop();
        model->exchange().tick();
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "setting=1\n");
    // After two exchanges the data logs report the link once, not on every attempt.
    EXPECT_EQ(model->dataLogs().count("is a symbolic link"), 1) << model->dataLogs().constData();
}

TEST_F(ExchangeFixture, WriteFailureStartsNothing)
{
    auto *line = connect();
    // Every write to the fake line fails, so the command never goes out.
    line->failWrites = true;
    model->readBlock(1);
    post();
    EXPECT_FALSE(model->exchange().running());
    EXPECT_TRUE(model->sendLogs().isEmpty());
    // No setup log file is created for a command that was never sent.
    EXPECT_FALSE(QFile::exists(SetupLog::path()));
}

TEST_F(ExchangeFixture, ChoosingADeviceSendsTheConnectTimeQuery)
{
    auto *line = connect();
    // An empty id is refused with the query-side message before anything is written.
    model->chooseSerialDevice("");
    EXPECT_EQ(sink.last(), "Before Query Command ,please Select Device ID!");
    model->chooseSerialDevice("000001");
    ASSERT_EQ(line->written, QList<QByteArray>{"111111#STATUS#"});
    EXPECT_EQ(model->session().serialRecord().commandCode, codes::ConnectStatus);
    EXPECT_TRUE(model->exchange().running());
    bool enabled = false;
    QObject::connect(model.get(), &MainModel::settingsSheetEnabled, [&](bool on) { enabled = on; });
    // The status reply verifies the session, enables the settings sheet and sets the profile's
    // analog, digital and relay counts.
    line->reply("#STA:000001;L:120;A00:+23.5;K01:0101;O01:10;TM:2612101044;");
    EXPECT_TRUE(model->session().verified());
    EXPECT_TRUE(enabled);
    EXPECT_EQ(model->session().profile().analogCount, 15);
    EXPECT_EQ(model->session().profile().digitalCount, 4);
    EXPECT_EQ(model->session().profile().relayCount, 2);
    EXPECT_EQ(model->session().serialRecord().stationIdText, "000001");
    EXPECT_EQ(pages->events, QStringList{"first status accepted"});
    // This first status is handled as a connect event; no page takes it as a reply.
    EXPECT_TRUE(pages->taken.isEmpty());
    model->exchange().tick();
    EXPECT_EQ(status(), "Command Success");

    // Refusals
    line->written.clear();
    // Sets the flag by hand to show that a busy serial record blocks choosing a device. The flag
    // is restored before the write check.
    model->session().serialRecord().inProgress = true;
    model->chooseSerialDevice("000001");
    EXPECT_EQ(sink.last(), "Command is in progress");
    model->session().serialRecord().inProgress = false;
    EXPECT_TRUE(line->written.isEmpty());
}

// Replies a hostile modem or logger could send: each ends its command at the
// next tick, with a result that says what happened, and the page takes
// nothing that was not asked for.
TEST_F(ExchangeFixture, HostileRepliesEndTheirCommandAtOnceWithAClearResult)
{
    struct Case {
        const char *name;
        int link;
        bool query; // a query for five records (one on the GSM modem); else "#1"
        QList<QByteArray> replies;
        const char *status;
        int rows;          // query: rows shown; "#1": blocks forwarded
        QString date, time; // query: the first row's Date and Time
        const char *message = "";
    };
    // On the GSM modem a record is whole once its "L:" length has come.
    const QByteArray block = "#STC1:000001;L:050;TM:2612101044;PS:111111,222222;#";
    // Modem error lines become the status text. An acknowledgement, in one read or split across
    // reads, still lets the block through. A record count above the 5 asked for, including 3+3 = 6
    // across two packets, or an unreadable "T:", gives Data Error and takes nothing. A TM of
    // 260305073000 shows as 03/05/2026 07:30:00. An impossible or missing time shows the raw text
    // or "no TM" with "invalid time".
    const std::vector<Case> cases = {
        {"the modem's ERROR", LinkGsmModem, false, {"AT+BJSD\r\nERROR\r\n"}, "Modem Error: ERROR", 0},
        {"the modem's +CMS ERROR", LinkGsmModem, false, {"AT+BJSD\r\n+CMS ERROR: 500\r\n"}, "Modem Error: +CMS ERROR: 500", 0},
        {"the acknowledgement and the reply in one read", LinkGsmModem, false,
         {"AT+BJSD\r\nOK\r\nmessage send\r\n" + block}, "Command Success", 1},
        {"the acknowledgement in two reads, then the reply", LinkGsmModem, false,
         {"AT+BJSD\r\nOK\r\n", "message send\r\n", block}, "Command Success", 1},
        {"two billion records claimed", LinkRs232, true, {"#STD:000001;D:1;T:2000000000;TM:260305073000;A00:1;#"},
         "Data Error", 0, {}, {}, "The logger's reply claims 2000000000 records where 5 were asked for: nothing of it was taken."},
        {"six records for a query of five, in two packets", LinkRs232, true,
         {"#STD:000001;D:1;T:3;TM:260305073000;A00:1|2|3;#STD:000001;D:1;T:3;TM:260305080000;A00:1|2|3;#"}, "Data Error",
         0, {}, {}, "The logger's reply claims 6 records where 5 were asked for: nothing of it was taken."},
        {"a count that is no number", LinkRs232, true, {"#STD:000001;D:1;T:x5;TM:260305073000;A00:1;#"}, "Data Error", 0,
         {}, {}, "The logger's reply gives no readable number of records (\"T:\"): nothing of it was taken."},
        {"the count asked for", LinkRs232, true, {"#STD:000001;D:1;T:5;TM:260305073000;A00:1|2|3|4|5;#"}, "Command Success",
         5, "03/05/2026", "07:30:00"},
        {"an impossible record time", LinkRs232, true, {"#STD:000001;D:1;T:2;TM:269999999999;A00:1|2;#"},
         "Command Success", 2, "TM:269999999999", "invalid time"},
        {"a record without a time", LinkRs232, true, {"#STD:000001;D:1;T:1;A00:1;#"}, "Command Success", 1, "no TM",
         "invalid time"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pages->taken.clear();
        pages->texts.clear();
        sink.clear();
        auto *line = connect(c.link);
        DataRecordModel &records = pageSet->dataRecord();
        if (c.query) {
            // Asks for five records starting at 07:30.
            records.setHour(7);
            records.setMinute(30);
            records.setCount(5);
            ASSERT_TRUE(records.query());
        } else {
            model->readBlock(1);
        }
        post();
        model->exchange().tick();
        for (const QByteArray &reply : c.replies)
            line->reply(reply);
        model->exchange().tick(); // the next tick ends it
        EXPECT_FALSE(model->exchange().running());
        EXPECT_EQ(status(), QString::fromLatin1(c.status));
        if (c.query) {
            ASSERT_EQ(records.rows().size(), c.rows);
            if (c.rows > 0) {
                EXPECT_EQ(records.rows().first().date, c.date);
                EXPECT_EQ(records.rows().first().time, c.time);
                EXPECT_EQ(records.rows().first().invalidTime, c.time == QLatin1String("invalid time"));
            }
        } else {
            // Each forwarded block is taken by two pages, so a count of 1 gives 2 takes.
            EXPECT_EQ(pages->taken.size(), c.rows * 2); // Device Setup and Relay Output
            for (const QByteArray &t : pages->texts)
                EXPECT_EQ(t, block); // without the modem's lines
        }
        EXPECT_EQ(sink.texts(), c.message[0] ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        // Resets the command code by hand so that the next case starts with no command recorded.
        model->session().serialRecord().commandCode = codes::None;
    }
}
