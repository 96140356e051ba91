/*
 * Tests the reply intake of MainModel's dispatcher: from the running command's code and the link
 * it sets the result code, chooses which page models take the reply, reassembles GSM SMS parts
 * first, and shows a display copy in the Data Logs pane. DispatchFixture points the phone book and
 * SetupLog at a temporary directory holding one GSM entry, "000001", and test::ReplyLog records
 * which pages took each reply and which cross-page events fired. Most tests prime serialRecord by
 * hand (code, lastText, inProgress) before calling intake. Those that need the whole path use
 * onFakeLine and tick the exchange by hand. Separate tests cover ReplyRoutes, the station ID and
 * password follow-ups, records of another station and a download that filters records by time.
 */
#include "session/MainModel.h"
#include "session/LogPanes.h"
#include "support/FakeLine.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/ReplyLog.h"
#include "pages/device/DeviceSetupModel.h"
#include "pages/datarecord/DataRecordModel.h"

#include <QCoreApplication>
#include <QFile>

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;

namespace {

// Which data record flow takes code 15001.
enum class Flow { None, Query, Download };

struct DispatchCase {
    const char *name;
    int code;
    QByteArray lastText;
    QByteArray reply;
    int result;       // -1: unchanged (still 2)
    bool inProgress;  // after the reply
    QStringList pages;  // the page models that took the reply, in order
    // Which DataRecordModel flow is set before the reply; None leaves it unset, which keeps a data
    // record reply undispatched.
    Flow flow = Flow::None;
    // verified marks the session as already verified; gsm switches the link from LinkRs232 to
    // LinkGsmModem.
    bool verified = false, gsm = false;
    QStringList events = {}; // what concerns several pages
};

// SetUp empties the book before adding the entry so "000001" is its only GSM entry, and TearDown
// empties it again and clears the SetupLog path so no later test writes into the removed
// directory.
struct DispatchFixture : ::testing::Test {
    void SetUp() override
    {
        test::emptyPhoneBook(dir.path());
        SetupLog::setPath(dir.filePath("SetupLog.txt"));
        // Arguments are ID, phone, enquiry password and setup password; later tests read back
        // "0123456789", "111111" and "222222".
        PhoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
    }
    // The logger 000001 chosen, as the Connection list does.
    static void choose(MainModel &model) { model.session().phoneBook().SelectGsmEntry("000001"); }
    // A model whose exchange ticks by hand, on an open fake line, with logger
    // 000001 chosen; the line stays the session's.
    static test::FakeLine *onFakeLine(MainModel &model)
    {
        // With the timer off, the exchange moves only when a test calls tick() or
        // StartCommandExchange().
        model.exchange().setTimerDriven(false);
        auto owned = std::make_unique<test::FakeLine>();
        test::FakeLine *line = owned.get();
        line->open();
        // The session takes ownership of the line; the raw pointer returned stays usable only
        // while the session keeps that line.
        model.session().setSerialLine(std::move(owned));
        choose(model);
        return line;
    }
    void TearDown() override
    {
        SetupLog::setPath(QString());
        test::emptyPhoneBook(dir.path());
    }
    // QTemporaryDir removes its directory when the fixture is destroyed.
    QTemporaryDir dir;
    // Collects the dialogs and questions raised during a test; tests read shown and questions, and
    // set answer to reply to a question.
    test::RecordingSink sink;
};

// A status record of station 000001 with no closing '#'; as the reply to a connect-time status
// query it verifies the session.
const QByteArray kStatus = "#STA:000001;L:120;A00:+23.5;K01:0101;O01:10;TM:2612101044;";

} // namespace

// The reply intake: for each kind of reply and command code, the result it
// sets and the page models that take it (none for a code nobody owns).
TEST_F(DispatchFixture, TableOfCodesAndReplies)
{
    const QStringList none;
    // Read from the case names: 0 is success, 1 a "SET fail!" refusal, 3 a password error, 4 a
    // modem error and 5 a data error. A code nobody owns (30000) and the modem's echo leave the
    // result unchanged and the command running. Over a cable, "ERROR" is the logger's text and a
    // data error, while over the GSM modem it ends the command as a modem error.
    const DispatchCase cases[] = {
        {"status query verifies", codes::ConnectStatus, "111111#STATUS#", kStatus, 0, false, none, Flow::None, false,
         false, {"first status accepted"}},
        {"status without STA: is a data error", codes::ConnectStatus, "", "Set success!", 5, false, none},
        {"ten relays are more than a logger has", codes::ConnectStatus, "", "#STA:000001;K01:0101;O01:1010101010;", 5,
         false, none},
        {"seventeen digital inputs are more than a logger has", codes::ConnectStatus, "",
         "#STA:000001;K01:01010101010101010;O01:10;", 5, false, none},
        {"a huge relay count on a later status", codes::Status, "", "#STA:000001;O01:" + QByteArray(100000, '1') + ";", 5,
         false, none, Flow::None, true},
        {"Status when verified shows page 6", codes::Status, "", kStatus, 0, false, {"Relay Output", "Data Record"},
         Flow::None, true},
        {"Status of a verified device, code 10000", codes::ConnectStatus, "", kStatus, 0, false, none, Flow::None, true},
        {"version", codes::Version, "", "V7.1.0", 0, false, {"Device Setup"}},
        {"#1 block", codes::ReadBlock1, "", "#STC1:TM:1;#", 0, false, {"Device Setup", "Relay Output"}},
        {"#1 without closing #", codes::ReadBlock1, "", "#STC1:TM:1;", 5, false, none},
        {"#1 answered with a password error", codes::ReadBlock1, "", "Password is error!", 3, false, none},
        {"#1 answered with a format error", codes::ReadBlock1, "", "SMS format is error!", 5, false, none},
        {"#2 block", codes::ReadBlock2, "", "#STC2:AD00:1;#", 0, false, {"Analog Channel", "Digital/Pulse"}},
        {"#2 wrong block", codes::ReadBlock2, "", "#STC1:TM:1;#", 5, false, none},
        {"#3 block", codes::ReadBlock3, "", "#STC3:OUT1:1;#", 0, false, {"Relay Output"}},
        {"reset", codes::Reset, "", "anything", 0, false, none},
        {"device setup success", 11005, "222222#SA:3#", "Set success!", 0, false, none},
        {"device setup refused", 11005, "222222#SA:9#", "SET fail!", 1, false, none},
        {"device setup initialised", 11003, "", "initialize succesed!", 0, false, none},
        {"device setup other text", 20031, "", "???", 5, false, none},
        {"passwords without #PS: change nothing", codes::Passwords, "222222#XX:1#", "Set success!", 0, false, none},
        {"calibration", 12000, "", "SET fail!", 1, false, {"Analog Channel"}},
        {"calibration read", 12101, "", "x", 0, false, {"Analog Channel"}},
        {"generic success", 13003, "", "..Set success!..", 0, false, none},
        {"generic refusal", 19051, "", "SET fail!", 1, false, none},
        {"generic other", 16001, "", "hello", 5, false, none},
        {"data record query", codes::DataRecord, "", "#STD:000001;D:1;", 0, false, {"Data Record query"}, Flow::Query},
        {"data record download", codes::DataRecord, "", "#STD:000001;D:1;", 0, false, {"Data Record download"},
         Flow::Download},
        {"data record status, query", codes::DataRecord, "", "#STA:000001;", 0, false, {"Data Record query"}, Flow::Query},
        {"data record status, download", codes::DataRecord, "", "#STA:000001;", 0, false, {"Data Record download"},
         Flow::Download},
        {"data record without a flow stays in progress", codes::DataRecord, "", "#STD:1;", 0, true, none},
        {"data record other text", codes::DataRecord, "", "xyz", 5, false, none, Flow::Query},
        {"alarm text of an AD slot", 19107, "", "1,HIGH TEMP", 0, false, {"AD Alarm"}},
        {"alarm text of an IN slot", 19141, "", "1,MAINS OFF", 0, false, {"IN Alarm"}},
        {"block 4", codes::ReadBlock4, "", "#STC4:TN1:1;#", 0, false, {"Analog Channel"}},
        {"block 4 missing", codes::ReadBlock4, "", "#STC2:#", 5, false, none},
        {"unknown code runs on", 30000, "", "Set success!", -1, true, none},
        {"modem echo is never dispatched", codes::ReadBlock1, "", "AT+BJSD OK message send", -1, true, none, Flow::None,
         false, true},
        {"the modem's ERROR ends the command as a modem error", codes::ReadBlock1, "", "AT+BJSD\r\nERROR\r\n", 4, false,
         none, Flow::None, false, true},
        {"the modem's +CMS ERROR alone", codes::Status, "", "+CMS ERROR: 500\r\n", 4, false, none, Flow::None, true, true},
        {"ERROR on a cable is the logger's text", codes::ReadBlock1, "", "ERROR", 5, false, none},
        {"the acknowledgement and the reply in one read", codes::ReadBlock1, "",
         "AT+BJSD\r\nOK\r\nmessage send\r\n#STC1:000001;L:024;TM:1;#", 0, false, {"Device Setup", "Relay Output"},
         Flow::None, false, true},
        {"the acknowledgement and a password error in one read", codes::ReadBlock1, "",
         "AT+BJSD\r\nOK\r\nmessage send\r\nPassword is error!", 3, false, none, Flow::None, false, true},
    };
    for (const DispatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model and page set per case, so routes and flows set by one case never reach the
        // next.
        MainModel model(ModelOrvelA);
        PageSet pages(model);
        test::ReplyLog log(pages);
        Session &s = model.session();
        s.setLink(c.gsm ? LinkGsmModem : LinkRs232);
        s.setVerified(c.verified);
        // Only the data record cases choose a flow; the others keep the page's default.
        if (c.flow != Flow::None)
            pages.dataRecord().setReplyFlow(c.flow == Flow::Query ? DataRecordModel::Flow::Query
                                                                   : DataRecordModel::Flow::Download);
        // Primes the record as if the command had just been sent, so intake treats the reply as
        // this command's answer.
        CommandRecord &r = s.serialRecord();
        r.commandCode = c.code;
        r.lastText = c.lastText;
        r.inProgress = true;
        r.resultCode = ResultNoReply;
        // The only call under test: the result, the progress flag and the pages are all read after
        // it.
        model.dispatcher().intake(c.reply);
        EXPECT_EQ(r.resultCode, c.result < 0 ? ResultNoReply : c.result);
        EXPECT_EQ(r.inProgress, c.inProgress);
        EXPECT_EQ(log.pages(), c.pages);
        // Each page handler receives the running command's code, and ReplyLog's entries end with
        // it.
        for (const QString &t : log.taken)
            EXPECT_TRUE(t.endsWith(QString::number(c.code))) << t.toStdString();
        EXPECT_EQ(log.events, c.events);
        // Every reply to a current command is shown in the Data Logs pane.
        EXPECT_FALSE(model.dataLogs().isEmpty());
    }
}

// The routes themselves: handlers of a code in the order they came, a range,
// one flow replacing another, and a handler that goes away.
TEST(ReplyRoutes, HandlersByCodeInRegistrationOrder)
{
    // Logs handler name, code and text, so the log shows both who was called and in what order.
    struct Named : ReplyHandler {
        explicit Named(QStringList &log, const char *name) : log(log), name(name) {}
        void takeReply(int code, const QByteArray &text) override
        {
            log << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(code).arg(QString::fromLatin1(text));
        }
        QStringList &log;
        const char *name;
    };
    QStringList log;
    Named a(log, "a"), b(log, "b"), c(log, "c");
    ReplyRoutes routes;
    routes.add(10, &a);
    routes.add(10, &b);
    // Code 25 lies in the range 20 to 29, so c takes it.
    routes.add(20, 29, &c);
    routes.add(25, &a);
    // Delivering 25 calls c before a: handlers run in the order they were added, ranges and single
    // codes alike, and 30 reaches nobody.
    routes.deliver(10, "x");
    routes.deliver(25, "y");
    routes.deliver(30, "z");
    EXPECT_EQ(log, QStringList({"a 10 x", "b 10 x", "c 25 y", "a 25 y"}));
    EXPECT_FALSE(routes.owned(30));
    log.clear();
    // replace drops a and b from code 10 and leaves c alone there; remove then takes a off every
    // code, including 25.
    routes.replace(10, &c);
    routes.remove(&a);
    routes.deliver(10, "x");
    routes.deliver(25, "y");
    EXPECT_EQ(log, QStringList({"c 10 x", "c 25 y"}));
}

// With codes::None there is no running command, so neither a record nor an empty text reaches a
// page or the Data Logs.
TEST_F(DispatchFixture, NoCurrentCommandLeavesNoTrace)
{
    MainModel model(ModelOrvelA);
    PageSet pageSet(model);
    test::ReplyLog pages(pageSet);
    model.session().serialRecord().commandCode = codes::None;
    model.dispatcher().intake("#STC1:TM:1;#");
    model.dispatcher().intake("");
    EXPECT_TRUE(pages.taken.isEmpty());
    EXPECT_TRUE(model.dataLogs().isEmpty());
}

// After a successful data record command the code stays on the record, so a later record arriving
// without a new request still reaches the query flow.
TEST_F(DispatchFixture, DataRecordCodeStaysForALaterRecord)
{
    MainModel model(ModelOrvelA);
    model.exchange().setTimerDriven(false);
    auto line = std::make_unique<test::FakeLine>();
    line->open();
    model.session().setSerialLine(std::move(line));
    choose(model);
    PageSet pageSet(model);
    test::ReplyLog pages(pageSet);
    Session &s = model.session();
    pageSet.dataRecord().setReplyFlow(DataRecordModel::Flow::Query);
    // SubmitCommand stores the command, StartCommandExchange writes it, and tick() afterwards
    // finishes the exchange that the intake answered.
    ASSERT_TRUE(s.SubmitCommand(codes::DataRecord, "111111#REDEEMQ#"));
    model.exchange().StartCommandExchange();
    model.dispatcher().intake("#STD:000001;D:1;");
    model.exchange().tick();
    EXPECT_EQ(model.exchange().statusText(), "Command Success");
    EXPECT_EQ(s.serialRecord().commandCode, codes::DataRecord);
    model.dispatcher().intake("#STD:000001;D:2;");
    ASSERT_EQ(pages.texts.size(), 2);
    EXPECT_EQ(pages.texts[1], "#STD:000001;D:2;");
}

// A confirmed station ID change renames the entry 000001 to 000007, keeps its phone and passwords,
// and updates the record's deviceId. The new ID is read from lastText, the book change event fires
// twice, and the Connection list is refilled once with index 0.
TEST_F(DispatchFixture, StationIdChangeRenamesTheEntry)
{
    MainModel model(ModelOrvelA);
    choose(model);
    PageSet pageSet(model);
    test::ReplyLog pages(pageSet);
    QList<int> refills;
    QObject::connect(&model, &MainModel::connectionListChanged, [&](int which) { refills << which; });
    CommandRecord &r = model.session().serialRecord();
    r.commandCode = codes::StationId;
    r.lastText = "222222#ST:000007#";
    r.inProgress = true;
    model.dispatcher().intake("Set success!");
    PhoneBook &book = model.session().phoneBook();
    EXPECT_FALSE(book.GsmIdExists("000001"));
    EXPECT_TRUE(book.GsmIdExists("000007"));
    const GsmEntry e = book.CurrentGsmEntry();
    EXPECT_EQ(e.id, "000007");
    EXPECT_EQ(e.phone, "0123456789");
    EXPECT_EQ(e.setupPassword, "222222");
    EXPECT_EQ(r.deviceId, "000007");
    EXPECT_EQ(r.resultCode, ResultSuccess);
    EXPECT_EQ(pages.events, QStringList({"GSM book changed", "GSM book changed"}));
    EXPECT_EQ(refills, QList<int>{0});
    EXPECT_TRUE(sink.shown.isEmpty());
}

// When the new ID already has an entry, the old entry stays chosen and one dialog names 000007,
// yet the command itself still counts as a success. The ID is found inside the GSM-wrapped text as
// well.
TEST_F(DispatchFixture, StationIdChangeKeepsTheEntryWhenTheNewIdExists)
{
    MainModel model(ModelOrvelA);
    choose(model);
    PhoneBook &book = model.session().phoneBook();
    book.AddGsmEntry("000007", "0999", "333333", "444444");
    CommandRecord &r = model.session().serialRecord();
    r.commandCode = codes::StationId;
    r.lastText = "AT+BJSD=10,0123456789,222222#ST:000007#\r\n";
    r.inProgress = true;
    model.dispatcher().intake("Set success!");
    EXPECT_TRUE(book.GsmIdExists("000001"));
    EXPECT_EQ(book.CurrentGsmEntry().id, "000001");
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_TRUE(sink.last().contains("000007"));
    EXPECT_EQ(r.resultCode, ResultSuccess);
}

// The book takes new passwords only when lastText holds two six-digit numeric passwords after
// "#PS:"; a short, five-digit or lettered password leaves 111111 and 222222, and the GSM-wrapped
// form is parsed too.
TEST_F(DispatchFixture, PasswordChangeUpdatesTheBookOnlyWithTwoSixDigitPasswords)
{
    struct Case {
        QByteArray lastText, enquiry, setup;
    } const cases[] = {
        {"000000#PS:12#", "111111", "222222"},
        {"222222#PS:12345,123456#", "111111", "222222"},
        {"222222#PS:abcdef,123456#", "111111", "222222"},
        {"AT+BJSD=10,0123456789,222222#PS:333333,444444#\r\n", "333333", "444444"},
        {"222222#PS:555555,666666#", "555555", "666666"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastText.constData());
        MainModel model(ModelOrvelA);
        choose(model);
        CommandRecord &r = model.session().serialRecord();
        r.commandCode = codes::Passwords;
        r.lastText = c.lastText;
        r.inProgress = true;
        model.dispatcher().intake("Set success!");
        PhoneBook &book = model.session().phoneBook();
        EXPECT_EQ(book.CurrentGsmEntry().enquiryPassword, c.enquiry);
        EXPECT_EQ(book.CurrentGsmEntry().setupPassword, c.setup);
    }
}

// Over RS232 one text longer than MaxReplyBytes is dropped; over the GSM modem the accumulator
// must stay within MaxReplyBytes while parts keep arriving. Either way the command ends as a data
// error, no page takes anything, and the Data Logs get a short note instead of the text.
TEST_F(DispatchFixture, TextsLongerThanAnyReplyAreDroppedAsADataError)
{
    for (const bool gsm : {false, true}) {
        SCOPED_TRACE(gsm ? "GSM modem" : "RS232");
        MainModel model(ModelOrvelA);
        PageSet pageSet(model);
        test::ReplyLog pages(pageSet);
        Session &s = model.session();
        s.setLink(gsm ? LinkGsmModem : LinkRs232);
        CommandRecord &r = s.serialRecord();
        r.commandCode = codes::ReadBlock1;
        r.inProgress = true;
        r.resultCode = ResultNoReply;
        if (gsm) {
            // Parts that announce a length no reply has, arriving without end.
            model.dispatcher().intake("#STC1:000001;L:99999999;" + QByteArray(136, 'A'));
            const QByteArray part = "#STA:000001;" + QByteArray(148, 'A');
            // Stops as soon as the dispatcher ends the command, and after 1000 parts at most.
            for (int i = 0; i < 1000 && r.inProgress; ++i)
                model.dispatcher().intake(part);
            EXPECT_LE(model.dispatcher().accumulator().buffer().size(), MaxReplyBytes);
        } else {
            model.dispatcher().intake("#STC1:" + QByteArray(MaxReplyBytes, 'A') + "#");
        }
        EXPECT_FALSE(r.inProgress);
        EXPECT_EQ(r.resultCode, ResultDataError);
        EXPECT_TRUE(pages.taken.isEmpty());
        EXPECT_TRUE(model.dataLogs().contains("longer than any reply")) << model.dataLogs().left(200).constData();
        // The note stays under 1000 bytes, so the dropped text is not copied into the pane.
        EXPECT_LT(model.dataLogs().size(), 1000);
    }
}

// A first SMS part announcing L:300 is held back, with no event, log or result, until enough
// follows. The second part's "#STA:000001;" header is stripped and the rest appended, so the page
// sees first + rest.
TEST_F(DispatchFixture, GsmFirstPartIsHeldBackUntilTheRecordIsWhole)
{
    MainModel model(ModelOrvelA);
    PageSet pageSet(model);
    test::ReplyLog pages(pageSet);
    Session &s = model.session();
    s.setLink(LinkGsmModem);
    s.serialRecord().commandCode = codes::ConnectStatus;
    s.serialRecord().inProgress = true;

    QByteArray first = "#STA:000001;L:300;";
    // Pads with 'A' and then cuts to 159 characters plus ';', so the first part is exactly 160
    // bytes and ends on an item boundary.
    while (first.size() < 160)
        first += "A";
    first = first.left(159) + ";";
    ASSERT_EQ(first.size(), 160);
    model.dispatcher().intake(first);
    EXPECT_TRUE(pages.events.isEmpty());
    EXPECT_TRUE(s.serialRecord().inProgress);
    EXPECT_TRUE(model.dataLogs().isEmpty());

    QByteArray second = "#STA:000001;";
    QByteArray rest;
    // Repeats "K01:0101;" until at least 150 bytes, so first + rest passes the announced 300.
    while (rest.size() < 150)
        rest += "K01:0101;";
    second += rest;
    model.dispatcher().intake(second);
    ASSERT_EQ(pages.events, QStringList{"first status accepted"});
    EXPECT_EQ(pages.firstStatus, first + rest);
    EXPECT_GT(pages.firstStatus.size(), 300);
    EXPECT_EQ(s.serialRecord().resultCode, ResultSuccess);
    // The accumulator is emptied once the record is whole and dispatched.
    EXPECT_TRUE(model.dispatcher().accumulator().buffer().isEmpty());
}

// dataLogsCopy cuts the station ID after each "#STA:" or "#STD:" to six characters and replaces
// the initialisation text. prependPaneEntry puts the newest entry first, each under a timestamped
// header of dashes.
TEST(DataLogs, DisplayCopy)
{
    struct Case {
        QByteArray reply, shown;
    };
    const Case cases[] = {
        {"initialize succesed!", "Initialization Completed!"},
        {"#STA:000001234567;L:20;", "#STA:000001;L:20;"},
        {"#STA:000001;L:20;", "#STA:000001;L:20;"},
        {"#STD:ABCDEFGHIJKL;D:1;#STD:ABCDEFGHIJKL;", "#STD:ABCDEF;D:1;#STD:ABCDEF;"},
        {"#STD:111111;D:2612;#STD:2222222222;D:3;", "#STD:111111;D:2612;#STD:222222;D:3;"},
        {"Set success!", "Set success!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dataLogsCopy(c.reply), c.shown) << c.reply.constData();

    const QDateTime t(QDate(2026, 12, 10), QTime(9, 5, 7));
    const QByteArray pane = prependPaneEntry(prependPaneEntry({}, "one", t), "two", t);
    // The header's date reads MM/dd/yy: 2026-12-10 09:05:07 gives "12/10/26 09:05:07".
    const QByteArray header = "->[12/10/26 09:05:07]--------------------------------------------------------------------------------------";
    // Each entry is header, "\r\n", text, then "\r\n\r\n " before the older entry.
    EXPECT_EQ(pane, header + "\r\ntwo\r\n\r\n " + header + "\r\none\r\n\r\n ");
}

// Over the GSM modem a text that does not start like a record is dispatched at once, not held for
// more parts.
TEST_F(DispatchFixture, GsmTextsThatAreNoRecordsArriveWhole)
{
    MainModel model(ModelOrvelA);
    PageSet pageSet(model);
    test::ReplyLog pages(pageSet);
    Session &s = model.session();
    s.setLink(LinkGsmModem);
    s.serialRecord().commandCode = 19101;
    s.serialRecord().inProgress = true;
    model.dispatcher().intake("1,STATION DOWN");
    ASSERT_EQ(pages.texts.size(), 1);
    EXPECT_EQ(pages.texts[0], "1,STATION DOWN");
    EXPECT_EQ(s.serialRecord().resultCode, ResultSuccess);
}

// Starting an exchange drops a half-assembled GSM record: the buffer is emptied and the expected
// length goes back to 0.
TEST_F(DispatchFixture, AStartedExchangeForgetsAnUnfinishedGsmRecord)
{
    MainModel model(ModelOrvelA);
    model.exchange().setTimerDriven(false);
    auto line = std::make_unique<test::FakeLine>();
    line->open();
    model.session().setSerialLine(std::move(line));
    Session &s = model.session();
    s.setLink(LinkGsmModem);
    s.serialRecord().link = LinkGsmModem;
    s.serialRecord().commandCode = codes::Status;
    s.serialRecord().inProgress = true;
    // A first part announcing L:300 leaves text waiting in the accumulator.
    model.dispatcher().intake("#STA:000001;L:300;first part only;");
    EXPECT_FALSE(model.dispatcher().accumulator().buffer().isEmpty());
    model.exchange().StartCommandExchange();
    EXPECT_TRUE(model.dispatcher().accumulator().buffer().isEmpty());
    EXPECT_EQ(model.dispatcher().accumulator().expectedLength(), 0);
}

// A record of another station is never the running command's answer. Over
// the GSM modem (other loggers' SMS reach the same modem) it is shown and the
// command goes on waiting; on a cable or Ethernet the logger on the line is
// the one that answers: at the connect-time query the user chooses whether
// to go on with it, after that the command fails.
TEST_F(DispatchFixture, RecordsOfAnotherStationAreNotTheAnswer)
{
    const QList<QByteArray> status42 = {"#STA:000042;L:120;A00:+23.5;K01:0101;O01:10;"};
    // Over the GSM modem records come as SMS parts: the first part names the station.
    const QList<QByteArray> smsStatus42 = {"#STA:000042;L:40;A00:+23.5;", "#STA:000042;K01:0101;O01:10;"};
    const QList<QByteArray> smsBlock42 = {"#STC1:000042;L:30;TM:1;", "#STC1:000042;PS:1,2;#"};
    struct Case {
        const char *name;
        Link link;
        bool verified;
        int code;
        QList<QByteArray> reply; // the texts as they arrive
        // With -1 no question may be asked, so the sink's answer does not matter.
        int answer; // -1: nobody is asked; 0 / 1: the user says No / Yes
        bool flag;  // kaspen-cli --accept-other-station
        int result; // -1: unchanged, the command waits on
        // Whether the session is verified after the reply; a cable user who goes on, or the accept
        // flag, verifies it.
        bool verifiedAfter;
        QStringList pages;
        const char *note; // in the Data Logs
    };
    // Over GSM another station's record is noted and the command waits on, even when verified. On
    // a cable the connect-time query asks the user, and after verification another logger's block
    // fails with ResultOtherLogger. On Ethernet the connect-time query accepts the logger, and a
    // record naming no station counts as the chosen logger's.
    const Case cases[] = {
        {"GSM, the connect-time query", LinkGsmModem, false, codes::ConnectStatus, smsStatus42, -1, false, -1, false, {},
         "(from station 000042, not 000001: not this command's answer)"},
        {"GSM, a block", LinkGsmModem, true, codes::ReadBlock1, smsBlock42, -1, false, -1, true, {},
         "(from station 000042, not 000001: not this command's answer)"},
        {"cable, the user stops", LinkRs232, false, codes::ConnectStatus, status42, 0, false, ResultOtherLogger, false,
         {}, ""},
        {"cable, the user goes on", LinkRs232, false, codes::ConnectStatus, status42, 1, false, ResultSuccess, true, {},
         ""},
        {"cable, --accept-other-station", LinkRs232, false, codes::ConnectStatus, status42, -1, true, ResultSuccess, true,
         {}, ""},
        {"Ethernet: the Connect ID names the module, not the logger", LinkEthernet, false, codes::ConnectStatus, status42,
         -1, false, ResultSuccess, true, {}, ""},
        {"Ethernet, a block of another logger after the query", LinkEthernet, true, codes::ReadBlock1,
         {"#STC1:000042;TM:1;#"}, -1, false, ResultOtherLogger, true, {}, "(from station 000042, not 000001)"},
        {"cable, a block after the query", LinkRs232, true, codes::ReadBlock1, {"#STC1:000042;TM:1;#"}, -1, false,
         ResultOtherLogger, true, {}, "(from station 000042, not 000001)"},
        {"cable, the chosen logger's block", LinkRs232, true, codes::ReadBlock1, {"#STC1:000001;TM:1;#"}, -1, false,
         ResultSuccess, true, {"Device Setup", "Relay Output"}, ""},
        {"cable, a status record that names no station", LinkRs232, true, codes::Status, {"#STA:;O01:10;"}, -1, false,
         ResultSuccess, true, {"Relay Output", "Data Record"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        // The sink answers yes only for case answer 1; for 0 it answers no.
        sink.answer = c.answer == 1;
        MainModel model(ModelOrvelB);
        PageSet pageSet(model);
        test::ReplyLog pages(pageSet);
        Session &s = model.session();
        s.setLink(c.link);
        s.setVerified(c.verified);
        s.setAcceptsOtherLogger(c.flag);
        // activeRecord is the record of the link just set, so the Ethernet cases prime the
        // Ethernet record rather than the serial one.
        CommandRecord &r = s.activeRecord();
        r.deviceId = "000001";
        // Before verification no station ID is known, which is what makes the connect-time query a
        // special case.
        r.stationIdText = c.verified ? "000001" : "";
        r.commandCode = c.code;
        r.inProgress = true;
        r.resultCode = ResultNoReply;
        for (const QByteArray &part : c.reply)
            model.dispatcher().intake(part);
        EXPECT_EQ(r.resultCode, c.result < 0 ? ResultNoReply : c.result);
        // The command is still running exactly when its result was left unchanged.
        EXPECT_EQ(r.inProgress, c.result < 0);
        EXPECT_EQ(s.verified(), c.verifiedAfter);
        EXPECT_EQ(pages.pages(), c.pages);
        if (c.answer >= 0)
            EXPECT_EQ(sink.questions, QStringList{"The logger on this line is 000042, not 000001.\n\nGo on with logger "
                                                  "000042? No stops here: nothing is read from it or set on it."});
        else
            EXPECT_TRUE(sink.questions.isEmpty());
        if (c.verifiedAfter && !c.verified)
            EXPECT_EQ(r.stationIdText, "000042"); // the logger chosen from now on
        EXPECT_TRUE(model.dataLogs().contains(c.note)) << model.dataLogs().left(300).constData();
    }
}

// A confirmed station ID change makes the new ID the chosen logger's.
TEST_F(DispatchFixture, AConfirmedStationIdChangeKeepsTheLoggerChosen)
{
    // Drives the whole path: the station ID change is sent, confirmed and finished by tick(), then
    // a block read naming 000007 is accepted as the chosen logger's answer.
    MainModel model(ModelOrvelA);
    test::FakeLine *line = onFakeLine(model);
    PageSet pageSet(model);
    test::ReplyLog pages(pageSet);
    Session &s = model.session();
    s.serialRecord().deviceId = "000001";
    s.serialRecord().stationIdText = "000001";
    s.setVerified(true);
    DeviceSetupModel &device = pageSet.deviceSetup();
    device.setStationId("000007");
    ASSERT_TRUE(device.sendStationId());
    // The send is posted, so the event loop must run before the line sees the command.
    QCoreApplication::processEvents();
    line->reply("Set success!");
    model.exchange().tick();
    // The block read is posted too, hence the processEvents before its reply.
    model.readBlock(1);
    QCoreApplication::processEvents();
    line->reply("#STC1:000007;TM:2612101044;#");
    EXPECT_EQ(s.serialRecord().resultCode, ResultSuccess);
    EXPECT_EQ(pages.pages(), QStringList({"Device Setup", "Relay Output"}));
    EXPECT_EQ(device.stationId(), "000007");
}

// A download takes only the records of the time it asked for: an old record
// or a reply repeated after the download moved on is shown as ignored, the
// request goes on waiting, and the summary counts them.
TEST_F(DispatchFixture, ADownloadTakesOnlyTheRecordsOfTheTimeAsked)
{
    MainModel model(ModelOrvelA);
    test::FakeLine *line = onFakeLine(model);
    model.session().serialRecord().deviceId = "000001";
    model.session().setVerified(true);
    PageSet pageSet(model);
    DataRecordModel &d = pageSet.dataRecord();
    const QDate day(2026, 3, 5);
    d.setStartDate(day);
    d.setEndDate(day);
    // Twelve records per request; with one record at 00:00, the day's 24 hourly records arrive as
    // 1, 12 and 11.
    d.setPerRequest(12);
    ASSERT_FALSE(d.prepareDownload().isEmpty());
    const QString path = dir.filePath("000001_260305.txt");
    ASSERT_TRUE(d.startDownload(path));
    QCoreApplication::processEvents();
    // Builds one download record: T is the record count, TM is 2026-03-05 at hour h (a negative h
    // gives 2026-03-01 at hour -h), and A00 lists the values h to h + records - 1 joined by '|'.
    // For example, hour(-7, 1) gives the time of 2026-03-01 07:00.
    auto hour = [](int h, int records) {
        QByteArray values;
        for (int i = 0; i < records; ++i)
            values += (i ? "|" : "") + QByteArray::number(h + i);
        return "#STD:000001;D:4;T:" + QByteArray::number(records) + ";TM:2603" + (h < 0 ? QByteArray("01") : "05")
            + QByteArray::number(qAbs(h)).rightJustified(2, '0') + "0000;A00:" + values + ";#";
    };
    struct Step {
        QByteArray reply;
        bool taken;
        int saved; // records written so far
    };
    const Step steps[] = {
        {hour(-7, 1), false, 0}, // 2026-03-01 07:00: a record of another day
        {hour(0, 1), true, 1},   // the first request's record
        {hour(0, 1), false, 1},  // the same again
        {hour(1, 12), true, 13},
        {hour(13, 11), true, 24},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.reply.constData());
        // The write count before the reply, so the check below can see whether the reply caused a
        // new request.
        const qsizetype writes = line->written.size();
        line->reply(st.reply);
        QCoreApplication::processEvents();
        EXPECT_EQ(d.recordsSaved(), st.saved);
        // A record set aside asks for nothing new and leaves the request waiting.
        EXPECT_EQ(line->written.size() > writes, st.taken && st.saved < 24);
        if (!st.taken)
            EXPECT_TRUE(model.session().serialRecord().inProgress);
    }
    EXPECT_EQ(d.lastOutcome(), DataRecordModel::Outcome::Completed);
    // One record of another day and one repeat of the 00:00 reply are ignored, each noted in the
    // Data Logs with the time asked.
    EXPECT_EQ(d.repliesIgnored(), 2);
    EXPECT_TRUE(model.dataLogs().contains("(ignored: records of 2026-03-01 07:00, not of the time asked (2026-03-05 00:00))"));
    EXPECT_TRUE(model.dataLogs().contains("(ignored: records of 2026-03-05 00:00, not of the time asked (2026-03-05 01:00))"));
    EXPECT_EQ(sink.last(), QStringLiteral("Download completed!\n24 records written, 2 ignored: other times"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 3);
}
