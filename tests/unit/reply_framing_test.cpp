// When a link hands a reply on: a whole reply by the grammar after the short
// guard, anything else after the quiet gap; the older timing on request; the
// GSM modem's parts one by one; a text without an exchange awaited before
// the next goes out.

#include "links/CommandLink.h"
#include "protocol/ReplyFrame.h"
#include "protocol/ReplyItems.h"
#include "session/LogPanes.h"
#include "session/MainModel.h"
#include "sim/GsmModem.h"
#include "sim/Logger.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimPeer.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace kaspen;
using Delivery = CommandLink::Delivery;

namespace {

// A byte stream as a serial port delivers it, fed by the test.
class StreamLine : public CommandLink {
public:
    LinkKind kind() const override { return LinkKind::Serial; }
    int open() override
    {
        m_open = true;
        return 1;
    }
    // flush runs while the line still reports itself open, before it is marked closed.
    int close() override
    {
        flush();
        m_open = false;
        return 1;
    }
    bool isOpen() const override { return m_open; }
    // Refuses with 0 while closed; otherwise it appends every write, in order, to written, which
    // the tests compare against.
    int write(const QByteArray &bytes) override
    {
        if (!m_open)
            return 0;
        written.append(bytes);
        return 1;
    }
    QString name() const override { return QStringLiteral("stream"); }
    // Passes bytes to the base class's collect, so framing and the guard and quiet-gap timing all
    // come from CommandLink itself.
    void feed(const QByteArray &bytes) { collect(bytes); }

    QList<QByteArray> written;

private:
    bool m_open = false;
};

// What a link handed on, and why.
struct Received {
    // texts are the replies and aside the texts from asideReceived. how holds one delivery reason
    // per entry of texts, in the same order.
    QList<QByteArray> texts, aside;
    QList<Delivery> how;
};

// A piece of what the logger sends, afterMs after the piece before.
struct Piece {
    // Delay in milliseconds from the previous piece, not from the start.
    int afterMs;
    QByteArray bytes;
};

// Feeds the pieces into the line on the event loop's timers (in order even
// on a loaded machine: timers fire in the order they fall due).
void play(StreamLine &line, const QList<Piece> &pieces)
{
    // Delays add up: pieces at 0, 5 and 5 fire at 0, 5 and 10 ms.
    int at = 0;
    for (const Piece &p : pieces) {
        at += p.afterMs;
        // The bytes are copied into the lambda because the piece list may be gone when the timer
        // fires. With the line as context object, Qt drops the call if the line is destroyed
        // first.
        QTimer::singleShot(at, &line, [&line, bytes = p.bytes] { line.feed(bytes); });
    }
}

void watch(CommandLink &line, Received &r)
{
    // lastDelivery is read inside the slot, at emission, so each reason pairs with the reply that
    // caused it.
    QObject::connect(&line, &CommandLink::replyReceived, [&line, &r](const QByteArray &t) {
        r.texts << t;
        r.how << line.lastDelivery();
    });
    QObject::connect(&line, &CommandLink::asideReceived, [&r](const QByteArray &, const QByteArray &t) { r.aside << t; });
}

sim::Logger &logger()
{
    // A function-local static, built once on first use and shared by every test, with a fixed time
    // so every run builds the same records.
    static sim::Logger l(sim::LoggerState::defaults(sim::Model::B, QDateTime(QDate(2026, 3, 5), QTime(12, 0))));
    return l;
}

// A download reply of two packets under one length, as a logger sends a
// range with a change of interval in it.
QByteArray twoPacketReply()
{
    // The '%' marks where the length item L goes. The second packet continues the same reply and
    // carries the closing ";#".
    const QByteArray first = "#STD:000001,ORV-A;L:%;D:1;T:2;TM:260305120000;A00:21.5|21.6;K01:0000|0000;O01:00|00;";
    const QByteArray second = "#STD:000001,ORV-A;D:2;T:1;TM:260305121000;A00:21.7;K01:0000;O01:00;#";
    QByteArray whole = first + second;
    // The number replaces one placeholder character, so the final size is whole.size() - 1 +
    // digits; the loop writes that size minus one and takes the first digit count the number
    // itself has. Example: for 150 bytes, 1 and 2 digits give 149 and 150, both three digits long,
    // so 3 digits give 151, which is used.
    const qsizetype at = whole.indexOf('%');
    for (int digits = 1; digits < 6; ++digits) {
        const QByteArray l = QByteArray::number(whole.size() - 1 + digits - 1);
        if (l.size() == digits)
            return whole.replace(at, 1, l);
    }
    return whole;
}

} // namespace

// replyFrame sorts text into Complete, Partial (a beginning that could still grow into a whole
// reply) and Unknown. A trailing CR LF keeps a confirmation Complete, but any other extra byte
// makes it Unknown. The two-packet reply is Complete only as a whole, and a record with no length
// item is Complete at its ";#".
TEST(ReplyFraming, TheGrammarKnowsWholeRepliesAndTheirBeginnings)
{
    const QByteArray two = twoPacketReply();
    // Searching from 1 skips the first packet's own "#STD:", giving the second packet's start.
    const qsizetype seam = two.indexOf("#STD:", 1);
    struct Case {
        QByteArray text;
        ReplyFrame frame;
    } cases[] = {
        {"Set success!", ReplyFrame::Complete},
        {"SET fail!\r\n", ReplyFrame::Complete},
        {"initialize succesed!", ReplyFrame::Complete},
        {"Password is error!", ReplyFrame::Complete},
        {"SMS format is error!", ReplyFrame::Complete},
        {"Set succ", ReplyFrame::Partial},
        {"Set success!X", ReplyFrame::Unknown},
        {logger().statusRecord(), ReplyFrame::Complete},
        {logger().parameterBlock(1), ReplyFrame::Complete},
        {logger().parameterBlock(4), ReplyFrame::Complete},
        {two, ReplyFrame::Complete},
        {two.left(seam + 1), ReplyFrame::Partial}, // ";#" of the seam, short of the length
        {"#STC1:000001;TM:2603051200;PS:111111,222222;", ReplyFrame::Partial},
        {"#ST", ReplyFrame::Partial},
        {"#STS:000001;X:1;#", ReplyFrame::Complete},
        {"#STA:000001;K01:0101;O01:10;#", ReplyFrame::Complete}, // no length item
        {"ORVEL-A V2.31", ReplyFrame::Unknown},
        {"1,PUMP FAULT", ReplyFrame::Unknown},
        {"AT+BJSD\r\nOK\r\nmessage send\r\n", ReplyFrame::Unknown},
        {"\r\n", ReplyFrame::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(replyFrame(c.text), c.frame) << c.text.constData();
}

// Under WhenComplete, a text the grammar finds Complete is handed on after the short guard, even
// across a 150 ms pause inside it, and anything else waits for the quiet gap. Under QuietGap
// timing every case, whole or not, is handed on as QuietGap.
TEST(ReplyFraming, WholeRepliesGoAfterTheGuardAndTheRestAfterTheQuietGap)
{
    const QByteArray status = logger().statusRecord();
    const QByteArray block1 = logger().parameterBlock(1);
    // Just past the ';' that ends the PS item, where the record is cut in two.
    const qsizetype ps = block1.indexOf(";", block1.indexOf("PS:")) + 1;
    const QByteArray two = twoPacketReply();
    // One past the second packet's '#', so the pause falls inside the seam.
    const qsizetype seam = two.indexOf("#STD:", 1) + 1;
    struct Case {
        const char *what;
        QList<Piece> pieces;
        QList<QByteArray> texts;
        Delivery how; // with the default timing
    } cases[] = {
        {"confirmation", {{0, "Set success!"}}, {"Set success!"}, Delivery::Complete},
        {"refusal", {{0, "SET fail!"}}, {"SET fail!"}, Delivery::Complete},
        {"initialisation", {{0, "initialize succesed!"}}, {"initialize succesed!"}, Delivery::Complete},
        {"password error", {{0, "Password is error!"}}, {"Password is error!"}, Delivery::Complete},
        {"format error", {{0, "SMS format is error!"}}, {"SMS format is error!"}, Delivery::Complete},
        {"trailing CR LF within the guard", {{0, "Set success!"}, {1, "\r\n"}}, {"Set success!\r\n"}, Delivery::Complete},
        {"status record in bursts",
         {{0, status.left(40)}, {5, status.mid(40, 100)}, {5, status.mid(140)}},
         {status},
         Delivery::Complete},
        {"record paused 150 ms inside", {{0, block1.left(ps)}, {150, block1.mid(ps)}}, {block1}, Delivery::Complete},
        {"two packets with a pause at the seam", {{0, two.left(seam)}, {50, two.mid(seam)}}, {two}, Delivery::Complete},
        {"version text", {{0, "ORVEL-A V2.31"}}, {"ORVEL-A V2.31"}, Delivery::QuietGap},
        {"alarm text", {{0, "1,PUMP FAULT"}}, {"1,PUMP FAULT"}, Delivery::QuietGap},
        {"record never closed", {{0, block1.left(ps)}}, {block1.left(ps)}, Delivery::QuietGap},
        {"more after what looked whole", {{0, "Set success!"}, {1, "X"}}, {"Set success!X"}, Delivery::QuietGap},
    };
    for (const ReplyTiming timing : {ReplyTiming::WhenComplete, ReplyTiming::QuietGap}) {
        SCOPED_TRACE(timing == ReplyTiming::QuietGap ? "quiet gap" : "when complete");
        // Every case at once, on lines of their own.
        std::vector<std::unique_ptr<StreamLine>> lines;
        std::vector<Received> got(std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            lines.push_back(std::make_unique<StreamLine>());
            lines.back()->setReplyTiming(timing);
            lines.back()->open();
            watch(*lines.back(), got[i]);
            play(*lines.back(), cases[i].pieces);
        }
        // Waits up to 5000 ms for every line to reach its expected number of texts.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                for (size_t i = 0; i < std::size(cases); ++i)
                    if (got[i].texts.size() < cases[i].texts.size())
                        return false;
                return true;
            },
            5000));
        // Waiting past the quiet gap gives any extra or split delivery time to arrive and fail the
        // comparisons.
        test::spin(CommandLink::QuietMs + 100); // nothing more comes
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case &c = cases[i];
            EXPECT_EQ(got[i].texts, c.texts) << c.what;
            const Delivery how = timing == ReplyTiming::QuietGap ? Delivery::QuietGap : c.how;
            EXPECT_EQ(got[i].how, QList<Delivery>(c.texts.size(), how)) << c.what;
        }
    }
}

// Each SMS part arrives more than QuietMs after the one before, so the line hands each on by
// itself. Under WhenComplete only the last part completes the record's grammar, and GsmAccumulator
// joins the parts back into the record.
TEST(ReplyFraming, GsmPartsComeOneByOneAndTheLengthRuleJoinsThem)
{
    const QByteArray record = logger().statusRecord();
    const QList<QByteArray> parts = sim::smsParts(record);
    ASSERT_GE(parts.size(), 2);
    for (const ReplyTiming timing : {ReplyTiming::WhenComplete, ReplyTiming::QuietGap}) {
        SCOPED_TRACE(timing == ReplyTiming::QuietGap ? "quiet gap" : "when complete");
        StreamLine line;
        line.setReplyTiming(timing);
        line.open();
        Received got;
        watch(line, got);
        QList<Piece> pieces;
        for (const QByteArray &p : parts)
            pieces.append({pieces.isEmpty() ? 0 : CommandLink::QuietMs + 100, p}); // SMS come seconds apart
        play(line, pieces);
        ASSERT_TRUE(test::waitUntil([&] { return got.texts.size() >= parts.size(); }, 5000));
        EXPECT_EQ(got.texts, parts);
        // Only the last part closes the record.
        for (qsizetype i = 0; i < got.how.size(); ++i)
            EXPECT_EQ(got.how[i], timing == ReplyTiming::WhenComplete && i == got.how.size() - 1 ? Delivery::Complete
                                                                                                : Delivery::QuietGap)
                << i;
        GsmAccumulator gsm;
        QByteArray whole;
        for (const QByteArray &t : std::as_const(got.texts))
            whole = gsm.take(t, true);
        EXPECT_EQ(whole, record);
    }
}

// writeText with false sends a text that awaits no exchange, and the next text is held until a
// reply arrives or the line stays quiet. Such a reply is handed on aside rather than as a reply.
// After that, the answer to the held command is an ordinary reply again.
TEST(ReplyFraming, ATextWithoutAnExchangeHoldsTheNextUntilItsReply)
{
    // Its reply comes: handed on aside, then the next text goes at once.
    {
        StreamLine line;
        line.open();
        Received got;
        watch(line, got);
        ASSERT_EQ(line.writeText("222222#SE:0#", false), 1);
        ASSERT_EQ(line.writeText("111111#CHEACK1#"), 1);
        EXPECT_EQ(line.written, QList<QByteArray>{"222222#SE:0#"});
        EXPECT_EQ(line.heldTexts(), 1);
        line.feed("Set success!");
        ASSERT_TRUE(test::waitUntil([&] { return line.written.size() == 2; }, 2000));
        EXPECT_EQ(got.aside, QList<QByteArray>{"Set success!"});
        EXPECT_TRUE(got.texts.isEmpty());
        EXPECT_EQ(line.written[1], "111111#CHEACK1#");
        // The command's own answer is an answer again.
        line.feed("SET fail!");
        ASSERT_TRUE(test::waitUntil([&] { return !got.texts.isEmpty(); }, 2000));
        EXPECT_EQ(got.texts, QList<QByteArray>{"SET fail!"});
    }
    // No reply: the next text goes once the line has been quiet.
    {
        StreamLine line;
        line.open();
        Received got;
        watch(line, got);
        line.writeText("222222#SE:0#", false);
        // Without any reply the held text still goes out once the line is quiet, and nothing is
        // handed on either way.
        line.writeText("111111#STATUS#");
        ASSERT_TRUE(test::waitUntil([&] { return line.written.size() == 2; }, 2000));
        EXPECT_TRUE(got.aside.isEmpty());
        EXPECT_TRUE(got.texts.isEmpty());
    }
}

// Through MainModel, the setup-state text is sent with keepText false and Start::None, and the
// block-1 read is held behind it. "Set success!" is then logged with a "(reply to #SE:0#)" prefix
// while the read stays in progress. Only the parameter block ends the read, with ResultSuccess.
TEST(ReplyFraming, TheReplyToTheSetupStateIsShownNotTakenAsTheNextAnswer)
{
    QTemporaryDir dir;
    test::emptyPhoneBook(dir.path());
    // The setup log goes into the temporary directory. It is reset at the end so later tests do
    // not write into the directory that is removed when dir goes out of scope.
    SetupLog::setPath(dir.filePath("SetupLog.txt"));
    test::RecordingSink sink;
    MainModel model(ModelOrvelA);
    model.exchange().setTimerDriven(false);
    auto line = std::make_unique<StreamLine>();
    // Kept for feeding and inspecting the line after the session takes ownership of it.
    StreamLine *raw = line.get();
    line->open();
    model.session().installLink(std::move(line));

    Outgoing once;
    once.code = codes::EthernetSetup;
    once.text = "222222#SE:0#";
    once.keepText = false;
    once.start = Outgoing::Start::None;
    ASSERT_TRUE(model.session().send(once));
    Outgoing read;
    read.code = codes::ReadBlock1;
    read.text = "111111#CHEACK1#";
    read.start = Outgoing::Start::AtOnce;
    ASSERT_TRUE(model.session().send(read));
    EXPECT_EQ(raw->written.size(), 1); // held

    raw->feed("Set success!");
    ASSERT_TRUE(test::waitUntil([&] { return raw->written.size() == 2; }, 2000));
    EXPECT_TRUE(model.session().serialRecord().inProgress); // not the read's answer
    EXPECT_TRUE(model.dataLogs().contains("(reply to #SE:0#) Set success!")) << model.dataLogs().constData();

    const QByteArray block = logger().parameterBlock(1);
    raw->feed(block);
    ASSERT_TRUE(test::waitUntil([&] { return !model.session().serialRecord().inProgress; }, 2000));
    EXPECT_EQ(model.session().serialRecord().resultCode, ResultSuccess);
    SetupLog::setPath(QString());
}
