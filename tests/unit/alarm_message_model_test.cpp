/*
 * Checks the alarm slot map against a table of cells, then the AlarmMessageModel's set and read
 * buttons, its guards, the cut applied to typed text and the read-back of replies. Each case
 * builds a fresh PageFixture, so line writes, log entries, the batch table and the shown messages
 * all start empty. Set commands carry the setup password and are kept in the batch table. Read
 * commands carry the enquiry password and record nothing.
 */
#include "pages/alarms/AlarmMessageModel.h"
#include "protocol/AlarmSlots.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;
namespace am = kaspen::alarmslots;

namespace {
// Short names for the two pages, used by the case tables and by pageName in each SCOPED_TRACE.
constexpr AlarmPage Ad = AlarmPage::Ad;
constexpr AlarmPage In = AlarmPage::In;
const char *pageName(AlarmPage p) { return p == Ad ? "AD" : "IN"; }
} // namespace

// ---- slot map -----------------------------------------------------------

TEST(AlarmSlots, MapOfBothPages)
{
    struct Case {
        AlarmPage page;
        int row, column;
        int slot;
        const char *label, *subject, *cellName;
        bool shown;
    };
    // Each case is one cell: its slot, the row label, the subject used in messages, the cell's
    // full name and whether its row is shown. A second-column slot is the first-column slot plus
    // 26 (AD05 has 5 and 31, IN03 has 18 and 44). The power row is the exception, with its two
    // columns swapped.
    const std::vector<Case> cases = {
        {Ad, 0, 0, 0, "AD00: Humidity ", "Humidity Channel", "Humidity Channel Alert High", true},
        {Ad, 0, 1, 26, "AD00: Humidity ", "Humidity Channel", "Humidity Channel Alert Low", true},
        {Ad, 1, 0, 1, "AD01: Analog Channel", "Analog Channel AD01", "Analog Channel AD01 Alert High", true},
        {Ad, 5, 1, 31, "AD05: Analog Channel", "Analog Channel AD05", "Analog Channel AD05 Alert Low", true},
        {Ad, 6, 0, 6, "AD06: Analog Channel", "Analog Channel AD06", "Analog Channel AD06 Alert High", true},
        {Ad, 7, 0, 7, "AD07: Temperature_3", "Analog Channel AD07", "Analog Channel AD07 Alert High", true},
        {Ad, 12, 1, 38, "AD12: Temperature_8", "Analog Channel AD12", "Analog Channel AD12 Alert Low", true},
        {Ad, 13, 0, 13, "AD13: Temperature_1", "Temperature 1 Channel", "Temperature 1 Channel Alert High", true},
        {Ad, 13, 1, 39, "AD13: Temperature_1", "Temperature 1 Channel", "Temperature 1 Channel Alert Low", true},
        {Ad, 14, 0, 14, "AD14: Temperature_2", "Temperature 2 Channel", "Temperature 2 Channel Alert High", true},
        {Ad, 14, 1, 40, "AD14: Temperature_2", "Temperature 2 Channel", "Temperature 2 Channel Alert Low", true},
        // The power source row is swapped: On Alert 41, Off Alert 15.
        {In, 0, 0, 41, "IN00: Power Source Alert", "Power Source", "Power Source On Alert", true},
        {In, 0, 1, 15, "IN00: Power Source Alert", "Power Source", "Power Source Off Alert", true},
        {In, 1, 0, 16, "IN01: Digital Input", "Digital Input Channel IN01", "Digital Input Channel IN01 On Alert", true},
        {In, 2, 0, 17, "IN02: Digital Input", "Digital Input Channel IN02", "Digital Input Channel IN02 On Alert", true},
        {In, 3, 1, 44, "IN03: Digital Input", "Digital Input Channel IN03", "Digital Input Channel IN03 Off Alert", true},
        {In, 4, 1, 45, "IN04: Digital Input", "Digital Input Channel IN04", "Digital Input Channel IN04 Off Alert", true},
        {In, 5, 0, 20, "IN05: Digital Input", "Digital Input Channel IN05", "Digital Input Channel IN05 On Alert", false},
        {In, 10, 0, 25, "IN10: Digital Input", "Digital Input Channel IN10", "Digital Input Channel IN10 On Alert", false},
        {In, 10, 1, 51, "IN10: Digital Input", "Digital Input Channel IN10", "Digital Input Channel IN10 Off Alert", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(pageName(c.page)) + " row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        // Set codes are 19000 plus the slot and read codes are 19100 plus the slot, so slot 41
        // gives 19041 and 19141.
        EXPECT_EQ(am::slot(c.page, c.row, c.column), c.slot);
        EXPECT_EQ(am::setCode(c.slot), 19000 + c.slot);
        EXPECT_EQ(am::readCode(c.slot), 19100 + c.slot);
        EXPECT_EQ(am::rowLabel(c.page, c.row), c.label);
        EXPECT_EQ(am::subject(c.page, c.row), c.subject);
        EXPECT_EQ(am::cellName(c.page, c.row, c.column), c.cellName);
        EXPECT_EQ(am::rowShown(c.page, c.row), c.shown);
        AlarmPage page;
        int row = -1, column = -1;
        // locate is the inverse of slot: it must return the page, row and column the case started
        // from.
        ASSERT_TRUE(am::locate(c.slot, &page, &row, &column));
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    // Every one of the 52 slots has exactly one cell; the pages split them.
    std::vector<int> seen(am::SlotCount, 0);
    // There are 15 AD rows and 11 IN rows, each with 2 columns, giving 52 cells for 52 slots. A
    // count of 1 for every slot therefore shows the map is one to one.
    for (AlarmPage p : {Ad, In})
        for (int r = 0; r < am::rowCount(p); ++r)
            for (int c = 0; c < am::Columns; ++c)
                ++seen[size_t(am::slot(p, r, c))];
    for (int s = 0; s < am::SlotCount; ++s) {
        EXPECT_EQ(seen[size_t(s)], 1) << s;
        // The AD page holds slots 0 to 14 and 26 to 40, and the IN page holds the rest, 15 to 25
        // and 41 to 51.
        EXPECT_EQ(am::onPage(Ad, s), s <= 14 || (s >= 26 && s <= 40)) << s;
        EXPECT_EQ(am::onPage(In, s), !am::onPage(Ad, s)) << s;
    }
    EXPECT_EQ(am::rowCount(Ad), 15);
    // The IN page has 11 rows, but only 5 are shown. IN05 to IN10 are hidden, yet they are still
    // counted and mapped.
    EXPECT_EQ(am::shownRowCount(In), 5);
    EXPECT_EQ(am::rowCount(In), 11);
    // Inputs out of range give false or -1. Here locate is called with null outputs, for the slot
    // just past the end.
    EXPECT_FALSE(am::locate(52, nullptr, nullptr, nullptr));
    EXPECT_EQ(am::slot(Ad, 15, 0), -1);
    // Only 19100 to 19151 map back to a slot: 19152 is past the last slot, and 19051 is a set
    // code.
    EXPECT_EQ(am::slotOfReadCode(19151), 51);
    EXPECT_EQ(am::slotOfReadCode(19152), -1);
    EXPECT_EQ(am::slotOfReadCode(19051), -1);
    EXPECT_EQ(am::columnTitle(Ad, 0), "Alert High");
    EXPECT_EQ(am::columnTitle(In, 1), "Off Alert");
}

// ---- set and read buttons ---------------------------------------------------

TEST(AlarmMessageModel, SetButtons)
{
    const QByteArray sixty(60, 'x');
    const QByteArray accented = QStringLiteral("Temp\u00e9rature haute").toUtf8(); // 17 characters, 18 bytes
    struct Case {
        AlarmPage page;
        int row, column;
        bool ticked;
        QByteArray text;
        QByteArray command; // empty: refused with `message`
        int code;
        const char *message;
    };
    // A set command is the setup password, then SMSSET and the two-digit slot. After that comes
    // ":1," with a two-digit length and the text, or ":0" alone when the box is clear. For
    // example, "Analog 1 high" is 13 bytes and gives "01:1,13,...". The length counts bytes, so
    // the accented text gives 18, and exactly 60 bytes is still accepted.
    const std::vector<Case> cases = {
        {Ad, 1, 0, true, "Analog 1 high", "222222#SMSSET01:1,13,Analog 1 high#", 19001, ""},
        {Ad, 0, 1, false, "kept on the page", "222222#SMSSET26:0#", 19026, ""},
        {Ad, 0, 0, false, "", "222222#SMSSET00:0#", 19000, ""},
        {Ad, 14, 0, true, sixty, "222222#SMSSET14:1,60," + sixty + "#", 19014, ""},
        {Ad, 5, 1, true, accented, "222222#SMSSET31:1,18," + accented + "#", 19031, ""},
        {Ad, 0, 0, true, "", "", 0, "Humidity Channel Content is empty!"},
        {Ad, 5, 1, true, "", "", 0, "Analog Channel AD05 Content is empty!"},
        {Ad, 0, 0, true, sixty + "y", "", 0, "Humidity Channel Content over 60 byte!"},
        {Ad, 13, 1, false, sixty + "y", "", 0, "Temperature 1 Channel Content over 60 byte!"},
        {In, 2, 0, true, "Door open", "222222#SMSSET17:1,09,Door open#", 19017, ""},
        {In, 0, 1, false, "", "222222#SMSSET15:0#", 19015, ""},
        {In, 0, 0, true, "Mains back", "222222#SMSSET41:1,10,Mains back#", 19041, ""},
        {In, 10, 1, true, "hidden row", "222222#SMSSET51:1,10,hidden row#", 19051, ""},
        {In, 3, 1, true, "", "", 0, "Digital Input Channel IN03 Content is empty!"},
        // Bytes that frame a command never go inside one.
        {Ad, 5, 0, true, "a#PS:000000,000000", "", 0,
         "Analog Channel AD05 Content holds \"#\", which the logger would read as part of the command, not of the "
         "text: nothing was sent. Remove it and set again."},
        {In, 2, 0, true, "door\r\nAT+BJSD=1,9,x", "", 0,
         "Digital Input Channel IN02 Content holds the control character 0x0D, which the logger would read as part of "
         "the command, not of the text: nothing was sent. Remove it and set again."},
        {Ad, 1, 0, false, "not sent#", "222222#SMSSET01:0#", 19001, ""}, // the box is clear: the text stays home
        {Ad, 1, 0, true, "50% full, pump 1!", "222222#SMSSET01:1,17,50% full, pump 1!#", 19001, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(pageName(c.page)) + " row " + std::to_string(c.row) + " column "
                     + std::to_string(c.column) + " " + c.text.toStdString());
        PageFixture f(ModelOrvelA);
        AlarmMessageModel m(f.session, c.page);
        m.setCell(c.row, c.column, c.ticked, c.text);
        const bool sent = m.sendSet(c.row, c.column);
        // sendSet returns true only when a command was actually written.
        EXPECT_EQ(sent, !c.command.isEmpty());
        if (c.command.isEmpty()) {
            // A refused set shows exactly one error message, writes nothing and leaves the batch
            // table empty.
            ASSERT_EQ(f.sink.shown.size(), 1);
            EXPECT_EQ(f.sink.shown[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(f.sink.shown[0].kind, MessageKind::Error);
            EXPECT_TRUE(f.line->written.isEmpty());
            EXPECT_TRUE(f.session.batchTable().isEmpty());
            continue;
        }
        EXPECT_TRUE(f.sink.shown.isEmpty()) << f.sink.last().toStdString();
        EXPECT_EQ(f.line->written, QList<QByteArray>{c.command});
        EXPECT_EQ(f.logs, QList<QByteArray>{c.command});
        // While the exchange is open, the serial record holds the cell's set code. The batch table
        // keeps the exact command text under that code as its only entry.
        EXPECT_EQ(f.session.serialRecord().commandCode, c.code);
        EXPECT_EQ(f.session.batchTable().text(c.code), c.command);
        EXPECT_EQ(f.session.batchTable().size(), 1);
        // The cell is as it was: the set button changes nothing on the page.
        EXPECT_EQ(m.text(c.row, c.column), c.text);
        EXPECT_EQ(m.ticked(c.row, c.column), c.ticked);
    }
}

TEST(AlarmMessageModel, ReadButtonsAskWithTheEnquiryPasswordAndRecordNothing)
{
    struct Case {
        AlarmPage page;
        int row, column;
        QByteArray command;
        int code;
    };
    // A read command is the enquiry password and the two-digit slot. On the swapped power row, the
    // first column asks for slot 41.
    const std::vector<Case> cases = {
        {In, 0, 0, "111111#SMS:41#", 19141},
        {In, 0, 1, "111111#SMS:15#", 19115},
        {Ad, 0, 0, "111111#SMS:00#", 19100},
        {Ad, 5, 1, "111111#SMS:31#", 19131},
    };
    for (const Case &c : cases) {
        PageFixture f(ModelOrvelA);
        AlarmMessageModel m(f.session, c.page);
        ASSERT_TRUE(m.sendRead(c.row, c.column));
        EXPECT_EQ(f.line->written, QList<QByteArray>{c.command});
        EXPECT_EQ(f.logs, QList<QByteArray>{c.command});
        EXPECT_EQ(f.session.serialRecord().commandCode, c.code);
        // Unlike a set, a read leaves the batch table empty.
        EXPECT_TRUE(f.session.batchTable().isEmpty());
    }
}

TEST(AlarmMessageModel, GsmModemRecordsTheBareTextAndLogsItAsSent)
{
    PageFixture f(ModelOrvelA, LinkGsmModem);
    AlarmMessageModel m(f.session, Ad);
    m.setCell(1, 0, true, "Analog 1 high");
    ASSERT_TRUE(m.sendSet(1, 0));
    // Over the GSM modem, the write and the log entry are the bare text wrapped in an AT+BJSD line
    // with the entry's phone number. The batch table keeps only the bare text.
    const QByteArray bare = "222222#SMSSET01:1,13,Analog 1 high#";
    const QByteArray wrapped = "AT+BJSD=10,0123456789," + bare + "\r\n";
    EXPECT_EQ(f.line->written, QList<QByteArray>{wrapped});
    EXPECT_EQ(f.logs, QList<QByteArray>{wrapped});
    EXPECT_EQ(f.session.batchTable().text(19001), bare);
}

TEST(AlarmMessageModel, EthernetHandsTheTextToTheMainWindow)
{
    // ORVEL-B starts on Ethernet, so the text goes to the Ethernet link. The fixture's onWrite
    // records the code and text the Ethernet record held at the moment of sending.
    PageFixture f(ModelOrvelB);
    AlarmMessageModel m(f.session, In);
    ASSERT_TRUE(m.sendRead(0, 0));
    ASSERT_EQ(f.ethernet.size(), 1);
    EXPECT_EQ(f.ethernet[0].code, 19141);
    EXPECT_EQ(f.ethernet[0].text, "111111#SMS:41#");
    EXPECT_EQ(f.ethernetSent, QList<QByteArray>{"111111#SMS:41#"});
    EXPECT_EQ(f.logs, QList<QByteArray>{"111111#SMS:41#"});
}

TEST(AlarmMessageModel, GuardWordingByPageAndLink)
{
    struct Case {
        AlarmPage page;
        int model, link;
        QByteArray phone, enquiry, setup;
        const char *message;
    };
    // Each case blanks one phone-book field. On the AD page the message says "empty". On the IN
    // page it says "NULL" over Ethernet and "empty" over RS232 and the GSM modem. The RS232 case
    // with no phone number shows that the number is checked on that link as well.
    const std::vector<Case> cases = {
        {Ad, ModelOrvelA, LinkRs232, "", "111111", "222222", "Device Phone Number is empty ,please Edit Phone Book!"},
        {Ad, ModelOrvelB, LinkEthernet, "0123", "", "222222", "Device QueryPassword is empty ,please Edit Phone Book!"},
        {Ad, ModelOrvelB, LinkEthernet, "0123", "111111", "", "Device SetupPassword is empty ,please Edit Phone Book!"},
        {In, ModelOrvelB, LinkEthernet, "0123", "111111", "", "Device SetupPassword is NULL ,please Edit Phone Book!"},
        {In, ModelOrvelB, LinkEthernet, "", "111111", "222222", "Device Phone Number is NULL ,please Edit Phone Book!"},
        {In, ModelOrvelA, LinkRs232, "0123", "111111", "", "Device SetupPassword is empty ,please Edit Phone Book!"},
        {In, ModelOrvelA, LinkGsmModem, "0123", "", "222222", "Device QueryPassword is empty ,please Edit Phone Book!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        PageFixture f(c.model, c.link);
        f.setEntry("000001", c.phone, c.enquiry, c.setup);
        AlarmMessageModel m(f.session, c.page);
        m.setCell(1, 0, false, {});
        // Both buttons are guarded alike. Each must return false, show the one standard message
        // and send nothing on either link.
        for (bool set : {true, false}) {
            f.forget();
            EXPECT_FALSE(set ? m.sendSet(1, 0) : m.sendRead(1, 0));
            EXPECT_EQ(f.sink.texts(), QStringList{QString::fromLatin1(c.message)});
            EXPECT_EQ(f.sink.shown.value(0).kind, MessageKind::Standard);
            // sent() looks at whichever link the session is currently on, serial or Ethernet.
            EXPECT_TRUE(f.sent().isEmpty());
        }
    }
    // The tests before the phone book ones, on both pages alike; a phone
    // number "NULL" is an ordinary number.
    for (AlarmPage page : {Ad, In}) {
        PageFixture f(ModelOrvelA);
        AlarmMessageModel m(f.session, page);
        // The guards are checked in this order: a running exchange, then a closed line, then no
        // device ID. Each step undoes the condition before it, so only the next guard can stop the
        // read.
        f.session.serialRecord().inProgress = true;
        EXPECT_FALSE(m.sendRead(0, 0));
        EXPECT_EQ(f.sink.last(), "Command is in progress...");
        f.session.serialRecord().inProgress = false;
        f.line->close();
        EXPECT_FALSE(m.sendRead(0, 0));
        EXPECT_EQ(f.sink.last(), "Before Setup Command ,please Connect!");
        f.line->open();
        // An empty ID counts as no selected device.
        f.setEntry("", "0123", "111111", "222222");
        EXPECT_FALSE(m.sendRead(0, 0));
        EXPECT_EQ(f.sink.last(), "Before Setup Command ,please Select Device ID!");
        // The text "NULL" as a phone number passes every guard, and the read goes out with no
        // message.
        f.setEntry("000001", "NULL", "111111", "222222");
        f.sink.clear();
        EXPECT_TRUE(m.sendRead(0, 0));
        EXPECT_TRUE(f.sink.shown.isEmpty());
    }
}

// ---- typing and reading back --------------------------------------------------

TEST(AlarmMessageModel, TypingMoreThanSixtyBytesCutsOnAWholeCharacter)
{
    const QByteArray e = QStringLiteral("\u00e9").toUtf8();   // 2 bytes
    const QByteArray euro = QStringLiteral("\u20ac").toUtf8(); // 3 bytes
    struct Case {
        QByteArray typed;
        QByteArray kept;
    };
    // Typing keeps at most 60 bytes and drops any multi-byte UTF-8 character that would end past
    // byte 60. For example, 59 'a' plus € (3 bytes) would end at byte 62, so only the 59 'a' stay.
    const std::vector<Case> cases = {
        {QByteArray(60, 'a'), QByteArray(60, 'a')},
        {QByteArray(58, 'a') + e, QByteArray(58, 'a') + e},   // 60 bytes, kept whole
        {QByteArray(61, 'a'), QByteArray(60, 'a')},
        {QByteArray(59, 'a') + e, QByteArray(59, 'a')},        // é would end at byte 61
        {QByteArray(58, 'a') + e + "b", QByteArray(58, 'a') + e},
        {QByteArray(58, 'a') + euro, QByteArray(58, 'a')},     // € would end at byte 61
        {QByteArray(59, 'a') + euro + "zz", QByteArray(59, 'a')},
        {euro.repeated(21), euro.repeated(20)},                // 63 bytes: 20 whole €
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        PageFixture f(ModelOrvelA);
        AlarmMessageModel m(f.session, Ad);
        m.setText(3, 1, c.typed);
        // The cut message appears whenever the typed text is over 60 bytes, even when the kept
        // part ends up shorter than 60.
        const bool cut = c.typed.size() > 60;
        EXPECT_EQ(f.sink.texts(), cut ? QStringList{"Message Content can't over 60 Number!"} : QStringList{});
        if (cut)
            EXPECT_EQ(f.sink.shown.value(0).kind, MessageKind::Standard);
        EXPECT_EQ(m.text(3, 1), c.kept);
    }
}

TEST(AlarmMessageModel, ReadBack)
{
    struct Case {
        AlarmPage page;
        int slot;
        QByteArray reply;
        bool tickedBefore;
        bool taken;
        bool ticked;
        QByteArray text;
        bool cutMessage;
    };
    const QByteArray seventy(70, 'z');
    // A reply is a tick flag, a comma and the text. "ALRM!" is shown as "ALARM!" on every slot.
    // Text over 60 bytes is cut, with the same message as typing. A reply is not taken, and the
    // cell keeps "before" with no change signal, when it is empty, belongs to a slot of the other
    // page, or has no slot at all.
    const std::vector<Case> cases = {
        {Ad, 1, "1,HIGH ALRM!", false, true, true, "HIGH ALARM!", false},
        {Ad, 26, "0,", true, true, false, "", false},
        {Ad, 14, "1,ALRM! ALRM!", false, true, true, "ALARM! ALARM!", false},
        {Ad, 5, "1,AD05 HIGH ALM!", false, true, true, "AD05 HIGH ALM!", false}, // "ALM!" only on slot 15
        {Ad, 3, "HELLO", true, true, true, "HELLO", false},   // no "1"/"0": shown whole, box kept
        {Ad, 3, "HELLO", false, true, false, "HELLO", false},
        {Ad, 7, "1," + seventy, false, true, true, QByteArray(60, 'z'), true},
        {Ad, 20, "1,IN05 ON", false, false, false, "before", false}, // an IN page slot
        {Ad, 2, "", true, false, true, "before", false},           // an empty reply
        {In, 15, "1,MAINS ALM!", false, true, true, "MAINS ALARM!", false},
        {In, 15, "1,MAINS OFF ALRM! ALM!", false, true, true, "MAINS OFF ALARM! ALARM!", false},
        {In, 41, "1,MAINS ALM!", false, true, true, "MAINS ALM!", false},
        {In, 41, "0,MAINS ON ALRM!", true, true, false, "MAINS ON ALARM!", false},
        {In, 25, "1,Hidden row", false, true, true, "Hidden row", false},
        {In, 5, "1,AD05", false, false, false, "before", false},  // an AD page slot
        {In, 52, "1,none", false, false, false, "before", false}, // no slot
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(pageName(c.page)) + " slot " + std::to_string(c.slot) + " " + c.reply.toStdString());
        PageFixture f(ModelOrvelA);
        AlarmMessageModel m(f.session, c.page);
        AlarmPage page = c.page;
        int row = 0, column = 0;
        // known is false for slot 52 and for a slot on the other page. In those cases no cell is
        // primed, and only the change count and the messages are checked.
        const bool known = am::locate(c.slot, &page, &row, &column) && page == c.page;
        if (known)
            m.setCell(row, column, c.tickedBefore, "before");
        int changes = 0;
        QObject::connect(&m, &AlarmMessageModel::cellChanged, [&] { ++changes; });
        // As the reply intake hands it on: the exchange ran under 19100 + NN.
        f.session.serialRecord().commandCode = 19100 + c.slot;
        // The reply goes through the session's reply routes rather than straight to m. A reply for
        // a slot this page does not own must therefore leave m untouched.
        f.session.replyRoutes().deliver(19100 + c.slot, c.reply);
        EXPECT_EQ(changes, c.taken ? 1 : 0);
        EXPECT_EQ(f.sink.texts(), c.cutMessage ? QStringList{"Message Content can't over 60 Number!"} : QStringList{});
        if (known) {
            EXPECT_EQ(m.ticked(row, column), c.taken ? c.ticked : c.tickedBefore);
            EXPECT_EQ(m.text(row, column), c.text);
        }
        // Reading back never records anything in the batch table.
        EXPECT_TRUE(f.session.batchTable().isEmpty());
    }
}

TEST(AlarmMessageModel, ClearEmptiesEveryEditAndKeepsTheBoxes)
{
    PageFixture f(ModelOrvelA);
    AlarmMessageModel in(f.session, In);
    // The ticks alternate by row and column, so after clear each box can be checked against its
    // own earlier state.
    for (int r = 0; r < in.rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            in.setCell(r, c, (r + c) % 2 == 0, "text");
    // clear empties every text, including those on hidden rows, and leaves each tick as it was.
    in.clear();
    for (int r = 0; r < in.rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(in.text(r, c), "") << r; // hidden rows IN05 ... IN10 included
            EXPECT_EQ(in.ticked(r, c), (r + c) % 2 == 0) << r;
        }
    }
}
