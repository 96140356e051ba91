/*
 * Tests the device setup page model against a PageFixture session. Each set button first checks
 * its fields and the command guard, then builds a frame such as "#ST:000007#" prefixed with the
 * entry's setup password. It hands that text to the active line (serial for ModelOrvelA, Ethernet
 * for ModelOrvelB), the batch command table, the session's command record and the log, in that
 * order of concern. Every refusal shows one dialog in the fixture's sink and leaves all of those
 * untouched. Later groups cover the field rules applied on leaving an edit, and readBlock1, which
 * parses a "#STC1:" record back into the controls and records the matching setting commands
 * without sending them. Most table-driven cases build a fresh fixture and model, so nothing
 * carries over between cases.
 */
#include "pages/device/DeviceSetupModel.h"
#include "base/Clock.h"
#include "support/PageFixture.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;

namespace {
constexpr const char *Pw = "222222"; // setup password of the fixture's entry
// Builds the full expected text a set button writes for the fixture's entry, for example
// pw("#ST:000007#") gives "222222#ST:000007#".
QByteArray pw(const char *rest) { return QByteArray(Pw) + rest; }
} // namespace

// ---- set buttons ---------------------------------------------------------

struct SendCase {
    const char *name;
    // Puts the fields in place on a freshly built model; any field it leaves alone keeps the
    // model's initial value, which some cases rely on (the empty control centre, the empty alarm
    // phone 8).
    std::function<void(DeviceSetupModel &)> fill;
    // Either a member pointer such as &M::sendStationId, which std::function accepts directly, or
    // a lambda that binds the alarm phone slot; returns whether the button succeeded.
    std::function<bool(DeviceSetupModel &)> press;
    // Command code that both the batch table entry and the serial record must carry; alarm phone n
    // uses 20030 + n, so slot 1 gives 20031 and slot 8 gives 20038.
    int code;
    // Exact bytes expected on the line, in the record's lastText, in the log and in the batch
    // table, so all four must agree.
    QByteArray text;
};

// Shows that short fields are zero-padded to six digits ("12" becomes "000012") and that the SMS
// upload frame keeps its '!' after the control centre even when the centre is empty ("#CP:!,9#").
TEST(DeviceSetupModel, SetButtonsSendRecordAndLogTheirCommand)
{
    using M = DeviceSetupModel;
    const std::vector<SendCase> cases = {
        {"station id padded", [](M &m) { m.setStationId("7"); }, &M::sendStationId, 11002, pw("#ST:000007#")},
        {"passwords", [](M &m) { m.setEnquiryPassword("123456"); m.setSetupPassword("654321"); }, &M::sendPasswords,
         20050, pw("#PS:123456,654321#")},
        {"passwords padded", [](M &m) { m.setEnquiryPassword("12"); m.setSetupPassword("3"); }, &M::sendPasswords,
         20050, pw("#PS:000012,000003#")},
        {"date time as typed", [](M &m) { m.setDateTime("2403051407"); }, &M::sendDateTime, 11004,
         pw("#TM:2403051407#")},
        {"sms upload, empty centre", [](M &m) { m.setSmsUploadIndex(9); }, &M::sendSmsUpload, 11007, pw("#CP:!,9#")},
        {"sms upload with centre", [](M &m) { m.setSmsUploadIndex(2); m.setControlCentre("0123456789"); },
         &M::sendSmsUpload, 11007, pw("#CP:0123456789!,2#")},
        {"alarm phone 1", [](M &m) { m.setAlarmPhone(1, "+4912345"); }, [](M &m) { return m.sendAlarmPhone(1); },
         20031, pw("#AP1:+4912345!#")},
        {"alarm phone 8 empty", [](M &) {}, [](M &m) { return m.sendAlarmPhone(8); }, 20038, pw("#AP8:!#")},
    };
    // Each case gets its own fixture and model, so one case's send never shows up in the next
    // case's line, table or log.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // ModelOrvelA sends over the serial line, which is why the test reads f.line->written
        // rather than the Ethernet captures.
        PageFixture f(ModelOrvelA);
        DeviceSetupModel m(f.session);
        c.fill(m);
        EXPECT_TRUE(c.press(m));
        EXPECT_EQ(f.line->written, QList<QByteArray>{c.text});
        EXPECT_EQ(f.session.batchTable().entries(), (std::vector<std::pair<int, QByteArray>>{{c.code, c.text}}));
        EXPECT_EQ(f.session.serialRecord().commandCode, c.code);
        EXPECT_EQ(f.session.serialRecord().lastText, c.text);
        EXPECT_EQ(f.logs, QList<QByteArray>{c.text});
        // If a dialog did appear, its text is streamed into the failure message so the unexpected
        // dialog is named.
        EXPECT_TRUE(f.sink.shown.isEmpty()) << f.sink.last().toStdString();
    }
}

// The command codes are not the list positions, so each index is sent and its frame compared with
// the code table below.
TEST(DeviceSetupModel, EveryListEntrySendsItsCode)
{
    // sa[i] is the code that loggingIntervals() index i sends: index 1 sends "5", and indexes 2 to
    // 5 send "1" to "4".
    const QList<QByteArray> sa = {"0", "5", "1", "2", "3", "4"};
    // sd[i] is the code for ethernetUploadIntervals() index i: indexes 1 and 2 send "12" and "13",
    // and indexes 3 to 13 send "01" to "11".
    const QList<QByteArray> sd = {"00", "12", "13", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"};
    // The sizes are asserted first so the loops below cover every list entry and never index past
    // sa or sd if a list changes length.
    ASSERT_EQ(DeviceSetupModel::loggingIntervals().size(), sa.size());
    ASSERT_EQ(DeviceSetupModel::ethernetUploadIntervals().size(), sd.size());
    ASSERT_EQ(DeviceSetupModel::smsUploadIntervals().size(), 10);

    // ModelOrvelB routes sends to Ethernet, captured as f.ethernetSent (bytes) and f.ethernet
    // (stored code and text).
    PageFixture f(ModelOrvelB);
    DeviceSetupModel m(f.session);
    for (int i = 0; i < sa.size(); ++i) {
        // forget() drops what earlier iterations captured, so value(0) is this iteration's send;
        // QList::value returns an empty default when nothing was sent, which fails the comparison
        // instead of crashing.
        f.forget();
        m.setLoggingIndex(i);
        ASSERT_TRUE(m.sendLoggingInterval());
        // The interval's label is streamed into a failure so the wrong entry is named, not just
        // its index.
        EXPECT_EQ(f.ethernetSent.value(0), pw("#SA:") + sa[i] + "#") << DeviceSetupModel::loggingIntervals()[i].data();
        EXPECT_EQ(f.ethernet.value(0).code, 11005);
    }
    for (int i = 0; i < sd.size(); ++i) {
        f.forget();
        m.setEthernetUploadIndex(i);
        ASSERT_TRUE(m.sendEthernetUpload());
        // Every Ethernet upload frame carries ",0,1" after the interval code, whichever entry is
        // chosen.
        EXPECT_EQ(f.ethernetSent.value(0), pw("#SD:") + sd[i] + ",0,1#")
            << DeviceSetupModel::ethernetUploadIntervals()[i].data();
        EXPECT_EQ(f.ethernet.value(0).code, 11006);
    }
    // Here the index is the code itself, and with no control centre set the frame starts "#CP:!,"
    // as in the padded cases above.
    for (int i = 0; i < 10; ++i) {
        f.forget();
        m.setSmsUploadIndex(i);
        ASSERT_TRUE(m.sendSmsUpload());
        EXPECT_EQ(f.ethernetSent.value(0), pw("#CP:!,") + QByteArray::number(i) + "#");
    }
    // The non-obvious ones, by name.
    EXPECT_EQ(DeviceSetupModel::loggingCode("01 Minute"), "5");
    // Together with the line above, this is the reverse lookup from a label to a code, matching sa
    // at indexes 1 and 2.
    EXPECT_EQ(DeviceSetupModel::loggingCode("05 Minute"), "1");
    EXPECT_EQ(DeviceSetupModel::ethernetUploadCode("05 Second"), "12");
    EXPECT_EQ(DeviceSetupModel::ethernetUploadCode("15 Second"), "13");
    // smsUploadCode("24 Hour") gives "9", which the loop above sends for index 9, the last of the
    // ten entries.
    EXPECT_EQ(DeviceSetupModel::smsUploadCode("24 Hour"), "9");
}

struct CheckCase {
    const char *name;
    std::function<void(DeviceSetupModel &)> fill;
    std::function<bool(DeviceSetupModel &)> press;
    // The one dialog text expected, matched verbatim, including the double spaces some messages
    // carry.
    QString message;
};

// Each case leaves exactly one required field unset (the password cases fill the other password,
// and the SMS case fills the centre) so only that field's check can refuse.
TEST(DeviceSetupModel, FieldChecksRefuseWithTheirMessageAndSendNothing)
{
    using M = DeviceSetupModel;
    // These messages are compared exactly, so any rewording in the model breaks the matching case.
    const std::vector<CheckCase> cases = {
        {"station id", [](M &) {}, &M::sendStationId, "Station ID  is error !"},
        {"enquiry", [](M &m) { m.setSetupPassword("654321"); }, &M::sendPasswords, "Device Query Password is NULL!"},
        {"setup", [](M &m) { m.setEnquiryPassword("654321"); }, &M::sendPasswords, "Device Setup Password is NULL!"},
        {"date time", [](M &) {}, &M::sendDateTime, "Device DateTime is NULL!"},
        {"logging", [](M &) {}, &M::sendLoggingInterval, "Please select Data Logging Interval!"},
        {"ethernet upload", [](M &) {}, &M::sendEthernetUpload, "Please select GPRS Upload Interval!"},
        {"sms upload", [](M &m) { m.setControlCentre("123"); }, &M::sendSmsUpload, "Please select SMS Upload Interval!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f(ModelOrvelA);
        DeviceSetupModel m(f.session);
        c.fill(m);
        // A refused button returns false before anything reaches the line, the batch table or the
        // log.
        EXPECT_FALSE(c.press(m));
        EXPECT_EQ(f.sink.texts(), QStringList{c.message});
        EXPECT_TRUE(f.line->written.isEmpty());
        EXPECT_TRUE(f.session.batchTable().isEmpty());
        EXPECT_TRUE(f.logs.isEmpty());
    }
}

// ---- command guard -----------------------------------------------------

struct GuardCase {
    const char *name;
    // model picks the device type and with it the line (serial or Ethernet); link is the
    // connection kind the fixture sets up.
    int model, link;
    // Breaks one precondition after the fixture is built and before the model is constructed.
    std::function<void(PageFixture &)> prepare;
    // Every dialog expected from one press, in order; a passing case expects "command success".
    QStringList messages;
    bool passes;
};

// Each case meets the earlier preconditions and breaks one, expecting only that precondition's
// message and no send. The last two show that a "NULL" phone number on a serial link skips the
// password checks, while on Ethernet it counts as an ordinary number.
TEST(DeviceSetupModel, CommandGuardTestsInOrder)
{
    const std::vector<GuardCase> cases = {
        {"serial closed", ModelOrvelA, LinkRs232, [](PageFixture &f) { f.line->close(); },
         {"Before Setup Command ,please Connect!"}, false},
        {"ethernet not connected", ModelOrvelB, LinkEthernet, [](PageFixture &f) { f.ethernetLine->close(); },
         {"Before Setup Command ,please Connect First!"}, false},
        {"serial in progress", ModelOrvelA, LinkRs232, [](PageFixture &f) { f.session.serialRecord().inProgress = true; },
         {"Command is in progress..."}, false},
        {"ethernet in progress", ModelOrvelB, LinkEthernet,
         [](PageFixture &f) { f.session.ethernetRecord().inProgress = true; }, {"Command is in progress..."}, false},
        {"no id", ModelOrvelA, LinkRs232, [](PageFixture &f) { f.setEntry("", "1", "1", "1"); },
         {"Before Setup Command ,please Select Device ID!"}, false},
        {"no phone", ModelOrvelB, LinkEthernet, [](PageFixture &f) { f.setEntry("000001", "", "1", "1"); },
         {"Device Phone Number is NULL ,please Edit Phone Book!"}, false},
        {"no enquiry", ModelOrvelA, LinkGsmModem, [](PageFixture &f) { f.setEntry("000001", "123", "", "1"); },
         {"Device QueryPassword is NULL ,please Edit Phone Book!"}, false},
        {"no setup", ModelOrvelB, LinkEthernet, [](PageFixture &f) { f.setEntry("000001", "123", "1", ""); },
         {"Device SetupPassword is NULL ,please Edit Phone Book!"}, false},
        {"serial NULL phone skips the passwords", ModelOrvelA, LinkRs232,
         [](PageFixture &f) { f.setEntry("000001", "NULL", "", ""); }, {"command success"}, true},
        {"ethernet NULL phone is a number", ModelOrvelB, LinkEthernet,
         [](PageFixture &f) { f.setEntry("000001", "NULL", "", ""); },
         {"Device QueryPassword is NULL ,please Edit Phone Book!"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // setEntry's arguments are ID, phone, enquiry password and setup password, as the messages
        // of the cases above show.
        PageFixture f(c.model, c.link);
        c.prepare(f);
        DeviceSetupModel m(f.session);
        // A valid six-digit ID means only the guard can refuse this send.
        m.setStationId("000007");
        EXPECT_EQ(m.sendStationId(), c.passes);
        EXPECT_EQ(f.sink.texts(), c.messages);
        // sent() counts sends on whichever line the case uses: one when the guard passes, none
        // otherwise.
        EXPECT_EQ(f.sent().size(), c.passes ? 1 : 0);
        EXPECT_EQ(f.session.batchTable().size(), c.passes ? 1 : 0);
    }
}

// With a "NULL" phone and empty passwords the serial frames go out with no password prefix, as the
// bare "#AP2:!#" shows, and each send reports "command success".
TEST(DeviceSetupModel, NullPhoneNumberSendsEveryButtonWithEmptyPasswords)
{
    PageFixture f(ModelOrvelA);
    f.setEntry("000001", "NULL", "", "");
    DeviceSetupModel m(f.session);
    EXPECT_TRUE(m.sendAlarmPhone(2));
    EXPECT_TRUE(m.sendReset());
    EXPECT_EQ(f.sink.texts(), (QStringList{"command success", "command success"}));
    EXPECT_EQ(f.line->written, (QList<QByteArray>{"#AP2:!#", "#PS:271828,314159#"}));
}

// ---- hand-off ------------------------------------------------------------

TEST(DeviceSetupModel, GsmModemWrapsTheTextButTheBatchTableKeepsItBare)
{
    // Over the GSM modem the frame is wrapped in an AT+BJSD command that carries a phone number
    // and the setup password and ends in "\r\n". The line, the record and the log hold the wrapped
    // text, while the batch table keeps only password plus frame.
    PageFixture f(ModelOrvelA, LinkGsmModem);
    DeviceSetupModel m(f.session);
    m.setStationId("7");
    // Leaving the field pads "7" to "000007"; the wrapped text below depends on that padding.
    m.leaveStationId();
    EXPECT_EQ(m.stationId(), "000007");
    ASSERT_TRUE(m.sendStationId());
    const QByteArray wrapped = "AT+BJSD=10,0123456789,222222#ST:000007#\r\n";
    EXPECT_EQ(f.line->written, QList<QByteArray>{wrapped});
    EXPECT_EQ(f.session.serialRecord().lastText, wrapped);
    EXPECT_EQ(f.logs, QList<QByteArray>{wrapped});
    EXPECT_EQ(f.session.batchTable().text(11002), "222222#ST:000007#");
}

// Checks an order of steps: the record's stationIdText must already hold the new ID when
// sendLogEntry fires, and commandSent is posted to the event loop rather than emitted during
// sendStationId.
TEST(DeviceSetupModel, StationIdTextIsStoredBeforeTheLogEntryAndTheExchangeIsPosted)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel m(f.session);
    // "unset" is a sentinel: if the slot never ran, the comparison below fails instead of matching
    // an empty value.
    QByteArray seenAtLog = "unset";
    QObject::connect(&f.session, &Session::sendLogEntry,
                     [&] { seenAtLog = f.session.serialRecord().stationIdText; });
    int started = 0;
    QObject::connect(&f.session, &Session::commandSent, [&] { ++started; });
    m.setStationId("123456");
    ASSERT_TRUE(m.sendStationId());
    EXPECT_EQ(seenAtLog, "123456");
    EXPECT_EQ(started, 0); // posted, not sent
    // Runs the posted call, after which commandSent has fired exactly once.
    QCoreApplication::processEvents();
    EXPECT_EQ(started, 1);
}

// On Ethernet the model stores the text under its command code (f.ethernet) and then sends it
// (f.ethernetSent); the serial line stays untouched and ethernetRecord's stationIdText takes the
// new ID.
TEST(DeviceSetupModel, EthernetStoresThenSendsUnderTheCommandCode)
{
    PageFixture f(ModelOrvelB);
    DeviceSetupModel m(f.session);
    m.setStationId("000042");
    ASSERT_TRUE(m.sendStationId());
    ASSERT_EQ(f.ethernet.size(), 1);
    EXPECT_EQ(f.ethernet[0].code, 11002);
    EXPECT_EQ(f.ethernet[0].text, pw("#ST:000042#"));
    EXPECT_EQ(f.ethernetSent, QList<QByteArray>{pw("#ST:000042#")});
    EXPECT_EQ(f.session.ethernetRecord().stationIdText, "000042");
    EXPECT_TRUE(f.line->written.isEmpty());
}

// Reset overwrites both password fields with the factory values even after the user typed another,
// sends them under the passwords command code 20050 and writes no log entry.
TEST(DeviceSetupModel, ResetSendsTheFactoryPasswordsWithoutALogEntry)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel m(f.session);
    m.setEnquiryPassword("999999");
    ASSERT_TRUE(m.sendReset());
    EXPECT_EQ(m.enquiryPassword(), "271828");
    EXPECT_EQ(m.setupPassword(), "314159");
    EXPECT_EQ(f.line->written, QList<QByteArray>{pw("#PS:271828,314159#")});
    EXPECT_EQ(f.session.batchTable().text(20050), pw("#PS:271828,314159#"));
    EXPECT_TRUE(f.logs.isEmpty());
}

TEST(DeviceSetupModel, AFailedWriteIsNotLoggedAndKeepsTheStationIdText)
{
    // failWrites makes every write on the serial line fail, so sendStationId returns false.
    PageFixture f(ModelOrvelA);
    f.line->failWrites = true;
    // A prior value is seeded so the test can tell a kept stationIdText from an overwritten one.
    f.session.serialRecord().stationIdText = "000001";
    DeviceSetupModel m(f.session);
    m.setStationId("000009");
    EXPECT_FALSE(m.sendStationId());
    EXPECT_TRUE(f.logs.isEmpty());
    EXPECT_EQ(f.session.serialRecord().stationIdText, "000001");
    // The batch table still gets the setting, as the user asked for it.
    EXPECT_EQ(f.session.batchTable().text(11002), pw("#ST:000009#"));
}

// ---- field rules ---------------------------------------------------------

TEST(DeviceSetupModel, LeavingAnIdFieldPadsOrRefuses)
{
    struct Case {
        // set, leave and get are member function pointers, so one loop drives the station ID and
        // both password fields.
        void (DeviceSetupModel::*set)(const QByteArray &);
        void (DeviceSetupModel::*leave)();
        const QByteArray &(DeviceSetupModel::*get)() const;
        QByteArray typed, after;
        QString message;
        // Only the over-long station ID shows its message as MessageKind::Error; the over-long
        // passwords use Standard.
        MessageKind kind;
    };
    using M = DeviceSetupModel;
    // Six digits is the limit for all three fields: shorter input is zero-padded on leaving, empty
    // input stays empty, and seven digits empties the field and shows a message, copied here as
    // the model shows it.
    const std::vector<Case> cases = {
        {&M::setStationId, &M::leaveStationId, &M::stationId, "7", "000007", {}, MessageKind::Standard},
        {&M::setStationId, &M::leaveStationId, &M::stationId, "", "", {}, MessageKind::Standard},
        {&M::setStationId, &M::leaveStationId, &M::stationId, "123456", "123456", {}, MessageKind::Standard},
        {&M::setStationId, &M::leaveStationId, &M::stationId, "1234567", "", "TStation ID is Six digits!", MessageKind::Error},
        {&M::setEnquiryPassword, &M::leaveEnquiryPassword, &M::enquiryPassword, "123", "000123", {}, MessageKind::Standard},
        {&M::setEnquiryPassword, &M::leaveEnquiryPassword, &M::enquiryPassword, "1234567", "",
         "Enquiry Password  is error !", MessageKind::Standard},
        {&M::setSetupPassword, &M::leaveSetupPassword, &M::setupPassword, "42", "000042", {}, MessageKind::Standard},
        {&M::setSetupPassword, &M::leaveSetupPassword, &M::setupPassword, "1234567", "", "Setup Password  is error !",
         MessageKind::Standard},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.data());
        PageFixture f(ModelOrvelA);
        DeviceSetupModel m(f.session);
        (m.*c.set)(c.typed);
        (m.*c.leave)();
        EXPECT_EQ((m.*c.get)(), c.after);
        // An empty expected message means the field was accepted silently.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.sink.shown.isEmpty());
        } else {
            ASSERT_EQ(f.sink.shown.size(), 1);
            EXPECT_EQ(f.sink.shown[0].text, c.message);
            EXPECT_EQ(f.sink.shown[0].kind, c.kind);
        }
    }
}

// Nineteen characters is the limit for the control centre and every alarm phone: 19 are kept
// silently, and 20 empty the field with a message.
TEST(DeviceSetupModel, PhoneNumbersOverNineteenCharactersAreEmptied)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel m(f.session);
    const QByteArray nineteen(19, '1');
    // n == 0 stands for the control centre, and 1 to AlarmPhoneCount for the alarm phones, hence
    // the inclusive bound.
    for (int n = 0; n <= DeviceSetupModel::AlarmPhoneCount; ++n) {
        auto set = [&](const QByteArray &t) { n == 0 ? m.setControlCentre(t) : m.setAlarmPhone(n, t); };
        auto get = [&] { return n == 0 ? m.controlCentre() : m.alarmPhone(n); };
        // Cleared per field so each check sees only the message its own over-long number produced.
        f.sink.clear();
        set(nineteen);
        EXPECT_EQ(get(), nineteen);
        EXPECT_TRUE(f.sink.shown.isEmpty());
        set(nineteen + "2");
        EXPECT_EQ(get(), "");
        EXPECT_EQ(f.sink.texts(), QStringList{"Phone Number over 19 Number!"});
    }
}

// A '#', a '!' or a control character inside a number would end the frame early, so the send is
// refused with a message naming the field and the character, and nothing is written.
TEST(DeviceSetupModel, PhoneNumbersThatWouldFrameTheCommandAreNotSent)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel m(f.session);
    m.setAlarmPhone(3, "01#PS:000000,0000");
    EXPECT_FALSE(m.sendAlarmPhone(3));
    m.setAlarmPhone(4, "0123!#AP5:6");
    EXPECT_FALSE(m.sendAlarmPhone(4));
    // The newline is named in the message as control character 0x0A.
    m.setControlCentre("0123\n");
    m.setSmsUploadIndex(0);
    EXPECT_FALSE(m.sendSmsUpload());
    EXPECT_EQ(f.sink.texts(),
              (QStringList{"Alarm Phone Number 3 holds \"#\", which the logger would read as part of the command, not of "
                           "the text: nothing was sent. Remove it and set again.",
                           "Alarm Phone Number 4 holds \"!\", which the logger would read as part of the command, not of "
                           "the text: nothing was sent. Remove it and set again.",
                           "Control Centre Number holds the control character 0x0A, which the logger would read as part "
                           "of the command, not of the text: nothing was sent. Remove it and set again."}));
    EXPECT_TRUE(f.line->written.isEmpty());
    // A clean number in the same slot is then sent normally, which shows the refusal left no state
    // behind.
    m.setAlarmPhone(3, "+49123456");
    EXPECT_TRUE(m.sendAlarmPhone(3));
    EXPECT_EQ(f.lastWritten(), "222222#AP3:+49123456!#");
}

// fillDateTimeNow formats the clock's local time as yyMMddhhmm and drops the seconds: 2024-03-05
// 14:07:59 gives "2403051407".
TEST(DeviceSetupModel, DotsButtonTakesTheClocksLocalTime)
{
    FixedClock fixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59)));
    setClock(&fixed);
    PageFixture f(ModelOrvelA);
    DeviceSetupModel m(f.session);
    m.fillDateTimeNow();
    EXPECT_EQ(m.dateTime(), "2403051407");
    fixed.set(QDateTime(QDate(2031, 12, 31), QTime(0, 0)));
    m.fillDateTimeNow();
    EXPECT_EQ(m.dateTime(), "3112310000");
    // Resets the clock so tests that run after this one do not read the fixed time.
    setClock(nullptr);
}

// ---- reading back "#STC1:" -------------------------------------------------

namespace {
// A read-back holding every item: AP3 is empty, SA:5 and SD:12 are codes rather than list
// positions, and the closing '#' ends the record.
const QByteArray FullRecord = "#STC1:000007;TM:2403051407;PS:123456,654321;SA:5;SD:12,0,1;CP:0123456789,2;"
                              "AP1:111;AP2:222;AP3:;AP4:444;AP5:555;AP6:666;AP7:777;AP8:888;ER:01;XH:23;"
                              "OUT1:0030;OUT2:0005;#";
}

// Delivering through replyRoutes shows the model registered itself for codes::ReadBlock1 when it
// was constructed.
TEST(DeviceSetupModel, ReadingBackFillsEveryControlAndRecordsTheSettingCommands)
{
    PageFixture f(ModelOrvelB);
    DeviceSetupModel m(f.session);
    int changed = 0;
    QObject::connect(&m, &DeviceSetupModel::changed, [&] { ++changed; });
    // Uses the same route a real reply takes, not readBlock1 directly.
    f.session.replyRoutes().deliver(codes::ReadBlock1, FullRecord);
    EXPECT_GE(changed, 1);
    EXPECT_EQ(m.stationId(), "000007");
    EXPECT_EQ(m.dateTime(), "2403051407");
    EXPECT_EQ(m.enquiryPassword(), "123456");
    EXPECT_EQ(m.setupPassword(), "654321");
    EXPECT_EQ(m.loggingIndex(), 1);        // code 5: "01 Minute"
    EXPECT_EQ(m.ethernetUploadIndex(), 1); // code 12: "05 Second"
    EXPECT_EQ(m.controlCentre(), "0123456789");
    EXPECT_EQ(m.smsUploadIndex(), 2); // "05 Minute"
    const QList<QByteArray> phones = {"111", "222", "", "444", "555", "666", "777", "888"};
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(m.alarmPhone(n), phones[n - 1]) << n;
    // ER:01 turns the GSM module flag on and the SIM flag off; the item-by-item cases show ER:10
    // gives the reverse.
    EXPECT_TRUE(m.gsmModuleOn());
    EXPECT_FALSE(m.simCardOn());
    EXPECT_EQ(m.signalStrength(), 23);

    // Twelve entries: PS, ER, XH and OUT items record nothing, and the empty AP3 is skipped, which
    // is why 20033 is missing.
    const std::vector<std::pair<int, QByteArray>> expected = {
        {11002, pw("#ST:000007#")},   {11004, pw("#TM:2403051407#")},  {11005, pw("#SA:5#")},
        {11006, pw("#SD:12,0,1#")},   {11007, pw("#CP:0123456789!,2#")}, {20031, pw("#AP1:111!#")},
        {20032, pw("#AP2:222!#")},    {20034, pw("#AP4:444!#")},       {20035, pw("#AP5:555!#")},
        {20036, pw("#AP6:666!#")},    {20037, pw("#AP7:777!#")},       {20038, pw("#AP8:888!#")},
    };
    EXPECT_EQ(f.session.batchTable().entries(), expected);
    EXPECT_TRUE(f.sent().isEmpty()); // nothing is sent
}

struct ReadCase {
    const char *name;
    int model;
    QByteArray record;
    // Runs after readBlock1 and checks only the controls its case is about.
    std::function<void(const DeviceSetupModel &)> check;
    // Batch table entries expected afterwards, in the order the model records them; an empty list
    // means the item records nothing.
    std::vector<std::pair<int, QByteArray>> recorded;
};

// Each case starts from "keep" values and SMS index 5, so a control the item did not touch is
// visible.
TEST(DeviceSetupModel, ReadingBackItemByItem)
{
    using M = DeviceSetupModel;
    // On ModelOrvelB the SD code is looked up by value (12 gives index 1, 11 gives 13, and an
    // unknown 14 leaves -1), while on ModelOrvelA the code is taken as the position. Even an
    // unknown code still records its setting command.
    const std::vector<ReadCase> cases = {
        {"SD 12 selects 05 Second on ORVEL-B", ModelOrvelB, "SD:12,0,1;",
         [](const M &m) { EXPECT_EQ(m.ethernetUploadIndex(), 1); }, {{11006, pw("#SD:12,0,1#")}}},
        {"SD 13 selects 15 Second", ModelOrvelB, "SD:13,1,5;",
         [](const M &m) { EXPECT_EQ(m.ethernetUploadIndex(), 2); }, {{11006, pw("#SD:13,1,5#")}}},
        {"SD 01 selects 30 Second", ModelOrvelB, "SD:01,0,1;",
         [](const M &m) { EXPECT_EQ(m.ethernetUploadIndex(), 3); }, {{11006, pw("#SD:01,0,1#")}}},
        {"SD 11 selects 24 Hour", ModelOrvelB, "SD:11,0,1;",
         [](const M &m) { EXPECT_EQ(m.ethernetUploadIndex(), 13); }, {{11006, pw("#SD:11,0,1#")}}},
        {"SD 00 selects 00", ModelOrvelB, "SD:00,0,1;", [](const M &m) { EXPECT_EQ(m.ethernetUploadIndex(), 0); },
         {{11006, pw("#SD:00,0,1#")}}},
        {"SD 14 leaves it", ModelOrvelB, "SD:14,0,1;", [](const M &m) { EXPECT_EQ(m.ethernetUploadIndex(), -1); },
         {{11006, pw("#SD:14,0,1#")}}},
        {"SD on ORVEL-A by position", ModelOrvelA, "SD:03,0,1;",
         [](const M &m) { EXPECT_EQ(m.ethernetUploadIndex(), 3); }, {{11006, pw("#SD:03,0,1#")}}},
        {"CP fills number and interval", ModelOrvelA, "CP:0123456789,2;",
         [](const M &m) {
             // The item is split at its comma: the number goes to the control centre and the digit
             // after it selects the SMS interval.
             EXPECT_EQ(m.controlCentre(), "0123456789");
             EXPECT_EQ(m.smsUploadIndex(), 2);
         },
         {{11007, pw("#CP:0123456789!,2#")}}},
        {"CP:,0 empties and records nothing", ModelOrvelA, "CP:,0;",
         [](const M &m) {
             // An empty number with interval 0 empties the centre and selects index 0, yet records
             // no command.
             EXPECT_EQ(m.controlCentre(), "");
             EXPECT_EQ(m.smsUploadIndex(), 0);
         },
         {}},
        {"CP without comma is skipped", ModelOrvelA, "CP:0123;",
         [](const M &m) {
             // With no comma before the item's ';' the whole CP item is skipped, so both controls
             // keep their seeded values.
             EXPECT_EQ(m.controlCentre(), "keep");
             EXPECT_EQ(m.smsUploadIndex(), 5);
         },
         {}},
        {"CP whose comma belongs to a later item is skipped", ModelOrvelA, "CP:0123;SD:05,0,1;",
         [](const M &m) { EXPECT_EQ(m.controlCentre(), "keep"); }, {{11006, pw("#SD:05,0,1#")}}},
        {"AP3:; empties edit 3", ModelOrvelA, "AP3:;", [](const M &m) { EXPECT_EQ(m.alarmPhone(3), ""); }, {}},
        {"AP5 without ; is skipped", ModelOrvelA, "AP5:123",
         [](const M &m) { EXPECT_EQ(m.alarmPhone(5), "keep"); }, {}},
        {"ER:01", ModelOrvelA, "ER:01;",
         [](const M &m) {
             // First digit 0 and second digit 1 give GSM module on and SIM off.
             EXPECT_TRUE(m.gsmModuleOn());
             EXPECT_FALSE(m.simCardOn());
         },
         {}},
        {"ER:10", ModelOrvelA, "ER:10;",
         [](const M &m) {
             // The reverse of ER:01: SIM on and GSM module off.
             EXPECT_FALSE(m.gsmModuleOn());
             EXPECT_TRUE(m.simCardOn());
         },
         {}},
        {"XH:99 is no signal", ModelOrvelA, "XH:99;", [](const M &m) { EXPECT_EQ(m.signalStrength(), 0); }, {}},
        {"XH:23", ModelOrvelA, "XH:23;", [](const M &m) { EXPECT_EQ(m.signalStrength(), 23); }, {}},
        {"XH without ; is skipped", ModelOrvelA, "XH:23", [](const M &m) { EXPECT_EQ(m.signalStrength(), 0); }, {}},
        {"SA:7 has no entry", ModelOrvelA, "SA:7;", [](const M &m) { EXPECT_EQ(m.loggingIndex(), -1); },
         {{11005, pw("#SA:7#")}}},
        {"SA:1 is 05 Minute", ModelOrvelA, "SA:1;", [](const M &m) { EXPECT_EQ(m.loggingIndex(), 2); },
         {{11005, pw("#SA:1#")}}},
        {"SA non-digit counts as 0", ModelOrvelA, "SA:x;", [](const M &m) { EXPECT_EQ(m.loggingIndex(), 0); },
         {{11005, pw("#SA:0#")}}},
        {"PS fills both fields, records nothing", ModelOrvelA, "PS:123456,654321;",
         [](const M &m) {
             // Passwords fill both fields but never produce a batch entry.
             EXPECT_EQ(m.enquiryPassword(), "123456");
             EXPECT_EQ(m.setupPassword(), "654321");
         },
         {}},
        {"a key near the end yields what is there", ModelOrvelA, "#STC1:0007",
         [](const M &m) { EXPECT_EQ(m.stationId(), "0007"); }, {{11002, pw("#ST:0007#")}}},
        {"fixed-width items cut short by their ; count as missing", ModelOrvelB,
         "#STC1:000001;L:;TM:;PS:;SA:;SD:;ER:;CP:;#",
         [](const M &m) {
             // Only the station ID survives; every empty fixed-width item counts as missing, so
             // the indexes stay at -1 and the GSM flag stays off.
             EXPECT_EQ(m.stationId(), "000001");
             EXPECT_EQ(m.enquiryPassword(), "");
             EXPECT_EQ(m.setupPassword(), "");
             EXPECT_EQ(m.loggingIndex(), -1);
             EXPECT_EQ(m.ethernetUploadIndex(), -1);
             EXPECT_FALSE(m.gsmModuleOn());
         },
         {{11002, pw("#ST:000001#")}}},
        {"a station ID cut short by its ; is missing", ModelOrvelA, "#STC1:0007;TM:2403051407;",
         [](const M &m) { EXPECT_EQ(m.stationId(), "keep"); }, {{11004, pw("#TM:2403051407#")}}},
        {"PS cut short by its ; is missing", ModelOrvelA, "PS:1234,5678;SA:1;",
         [](const M &m) { EXPECT_EQ(m.enquiryPassword(), ""); }, {{11005, pw("#SA:1#")}}},
        {"missing keys change nothing", ModelOrvelA, "#STA:nothing here#",
         [](const M &m) {
             // A record without the "#STC1:" items leaves every seeded control as it was.
             EXPECT_EQ(m.stationId(), "keep");
             EXPECT_EQ(m.alarmPhone(5), "keep");
             EXPECT_EQ(m.smsUploadIndex(), 5);
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f(c.model);
        DeviceSetupModel m(f.session);
        // Seeded values that readBlock1 either replaces or visibly leaves alone.
        m.setStationId("keep");
        m.setControlCentre("keep");
        m.setAlarmPhone(3, "keep");
        m.setAlarmPhone(5, "keep");
        m.setSmsUploadIndex(5);
        // Calls the parser directly, bypassing the reply routes.
        m.readBlock1(c.record);
        c.check(m);
        EXPECT_EQ(f.session.batchTable().entries(), c.recorded);
    }
}

// An XH item without its ';' is skipped, so the earlier 50 stays; a value over 100 is clamped to
// 100.
TEST(DeviceSetupModel, SignalBarKeepsItsValueWhenTheItemIsCut)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel m(f.session);
    m.readBlock1("XH:50;");
    m.readBlock1("XH:23");
    EXPECT_EQ(m.signalStrength(), 50);
    m.readBlock1("XH:150;");
    EXPECT_EQ(m.signalStrength(), 100);
}

// Version replies fill the info box as they come, except the exact text "initialize succesed!",
// which is replaced by "Initialization Completed!"; with a trailing space it is no longer matched
// and is shown as sent.
TEST(DeviceSetupModel, InfoBoxAndClear)
{
    PageFixture f(ModelOrvelB);
    DeviceSetupModel m(f.session);
    f.session.replyRoutes().deliver(codes::Version, "V7.1 2024");
    EXPECT_EQ(m.info(), "V7.1 2024");
    f.session.replyRoutes().deliver(codes::Version, "initialize succesed!");
    EXPECT_EQ(m.info(), "Initialization Completed!");
    f.session.replyRoutes().deliver(codes::Version, "initialize succesed! ");
    EXPECT_EQ(m.info(), "initialize succesed! ");

    // Fills every control and records the 12 batch entries counted after clear().
    m.readBlock1(FullRecord);
    m.clear();
    EXPECT_EQ(m.stationId(), "");
    EXPECT_EQ(m.enquiryPassword(), "");
    EXPECT_EQ(m.setupPassword(), "");
    EXPECT_EQ(m.dateTime(), "");
    EXPECT_EQ(m.controlCentre(), "");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(m.alarmPhone(n), "");
    EXPECT_EQ(m.info(), "");
    EXPECT_EQ(m.loggingIndex(), -1);
    EXPECT_EQ(m.ethernetUploadIndex(), -1);
    EXPECT_EQ(m.smsUploadIndex(), -1);
    EXPECT_EQ(m.signalStrength(), 0);
    EXPECT_FALSE(m.gsmModuleOn());
    EXPECT_FALSE(m.simCardOn());
    // Clear does not touch the batch command table.
    EXPECT_EQ(f.session.batchTable().size(), 12);
}

// ModelOrvelA has no Ethernet upload list, and clear() leaves that hidden list's index alone, so 4
// survives.
TEST(DeviceSetupModel, ClearOnOrvelAKeepsTheHiddenUploadList)
{
    PageFixture f(ModelOrvelA);
    DeviceSetupModel m(f.session);
    EXPECT_FALSE(m.hasEthernetUpload());
    m.setEthernetUploadIndex(4);
    m.clear();
    EXPECT_EQ(m.ethernetUploadIndex(), 4);
}
