/*
 * Unit tests for DataRecordModel and the history helpers. They cover the redeem, file-name,
 * channel-title and timestamp decoding; the query flow (guards, columns and rows built from
 * packets, CSV export, live status rows); and the download flow (date checks, estimates, cursor
 * stepping, outcomes, cancel, write failure and keeping an old file). DownloadFixture joins a
 * FixedClock, a PageFixture and the model. ScriptedLogger builds the reply to whatever REDEEM text
 * was last written, so runAgainst can loop reply, request, reply until the model goes inactive.
 * Results are read from the message sink, the line's written list and the file on disk.
 */
#include "pages/datarecord/DataRecordModel.h"
#include "pages/datarecord/HistoryRecords.h"
#include "base/Clock.h"
#include "protocol/ReplyItems.h"
#include "support/PageFixture.h"
#include "sim/Logger.h"
#include "sim/LoggerState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;
using Outcome = DataRecordModel::Outcome;

namespace {

// Every time is built in UTC, so it compares equal to the model's times; wall(2026, 3, 5) is
// midnight on 5 March.
QDateTime wall(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Gives the 12-digit TM form that parseTimeStamp reads as Seconds; wall(2026, 3, 6, 23, 55) gives
// "260306235500".
QByteArray tm12(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyMMddHHmmss")).toLatin1();
}

// A logger's history for scripted replies: one record every `step` seconds
// from `first` to `last`, values that tell the record apart.
struct ScriptedLogger {
    // first and last bound the stored records inclusively, step is the spacing in seconds, and
    // code is sent back as the D: field.
    QDateTime first, last;
    int step = 300;
    int code = 1;

    // The record's index from first, used as its humidity value so each record is distinct; with
    // step 300, 00:10 after first gives 2.
    int indexAt(const QDateTime &t) const { return int(first.secsTo(t) / step); }

    // The reply to a REDEEM text as sent; empty when the text is not one.
    QByteArray answer(const QByteArray &sent) const
    {
        const int p = sent.indexOf("#REDEEM");
        if (p < 0)
            return QByteArray();
        // The 12 characters after the 7-character tag are yyMMddHHmm plus a two-digit count;
        // "260305000501" asks for 1 record from 2026-03-05 00:05. No seconds field is read.
        const QByteArray arg = sent.mid(p + 7, 12);
        const QDateTime from(QDate(2000 + arg.left(2).toInt(), arg.mid(2, 2).toInt(), arg.mid(4, 2).toInt()),
                             QTime(arg.mid(6, 2).toInt(), arg.mid(8, 2).toInt()), Qt::UTC);
        const int count = arg.mid(10, 2).toInt();
        // Moves up to the first stored record at or after the requested time.
        QDateTime t = first;
        while (t < from)
            t = t.addSecs(step);
        // Past the end of the store the reply is an STA status record, which runAgainst hands over
        // as the status reply that ends a download.
        if (t > last)
            return "#STA:000001,ORV-A;D:1;T:1;TM:" + tm12(last) + ";A00:50.0;K01:10000;O01:00;#";
        QList<QByteArray> hum, k;
        QDateTime head = t;
        // Stops at count records or at the end of the store, so T: can be smaller than the count
        // asked for.
        for (int i = 0; i < count && t <= last; ++i, t = t.addSecs(step)) {
            hum << QByteArray::number(indexAt(t));
            k << "10000";
        }
        // TM is the first returned record's time; A00 holds one index per record joined by '|',
        // and K01 is a filler of the same length.
        return "#STD:000001,ORV-A;D:" + QByteArray::number(code) + ";T:" + QByteArray::number(hum.size()) + ";TM:"
            + tm12(head) + ";A00:" + hum.join('|') + ";K01:" + k.join('|') + ";#";
    }
};

// The default clock is 2026-03-10 12:00, so ranges on 5 March lie before "today". clock and f are
// declared before m, so both exist when m takes the session and &clock.
struct DownloadFixture {
    explicit DownloadFixture(const QDateTime &now = wall(2026, 3, 10, 12, 0))
        : clock(now), f(ModelOrvelA), m(f.session, &clock)
    {
        // The download file sits in the temporary directory; a test may replace path before
        // calling start.
        path = dir.filePath(QStringLiteral("000001_260305.txt"));
    }

    QByteArray lastSent() const { return f.lastWritten(); }
    // A download's reply: records (1), or the status record that ends it (2).
    void reply(const QByteArray &text, int kind = 1)
    {
        // Kind 1 feeds record text. Any other kind signals the status record that ends a download,
        // and the text is not used.
        if (kind == 1)
            m.downloadReply(text);
        else
            m.downloadEndedByStatus();
    }
    // An empty name from prepareDownload means a date check refused the range, so nothing is
    // started.
    bool start(const QDate &from, const QDate &to, int perRequest = 1)
    {
        m.setStartDate(from);
        m.setEndDate(to);
        m.setPerRequest(perRequest);
        if (m.prepareDownload().isEmpty())
            return false;
        return m.startDownload(path);
    }
    // Answers every request from the scripted logger until the download ends
    // (at most `limit` replies).
    int runAgainst(const ScriptedLogger &logger, int limit = 100000)
    {
        int n = 0;
        // limit lets a test stop part-way; the return value is the number of replies given, which
        // equals the requests answered.
        while (m.downloadActive() && n < limit) {
            const QByteArray a = logger.answer(lastSent());
            // An answer without "#STD:" (the STA record past the store, or empty text) is sent as
            // the ending status.
            reply(a, a.contains("#STD:") ? 1 : 2);
            ++n;
        }
        return n;
    }
    // Returns an empty list when the file cannot be opened. Each line keeps its trailing '\r' from
    // the model's CRLF endings, and only the empty piece after the last '\n' is dropped.
    QList<QByteArray> fileLines() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Members are destroyed in reverse order, so the model goes before the temporary directory is
    // removed.
    QTemporaryDir dir;
    QString path;
    FixedClock clock;
    PageFixture f;
    DataRecordModel m;
};

} // namespace

// The parameter is yyMMddHHmm followed by a two-digit count; 2009-12-31 23:59 with 99 gives
// "091231235999". The command puts the first argument in front of "#REDEEM" and closes with '#'.
TEST(DataRecordDecode, RedeemParameterAndCommand)
{
    struct Case {
        QDate date;
        int hour, minute, count;
        QByteArray parameter;
    };
    const Case cases[] = {
        {QDate(2026, 3, 5), 7, 30, 12, "260305073012"},
        {QDate(2026, 1, 1), 0, 0, 1, "260101000001"},
        {QDate(2009, 12, 31), 23, 59, 99, "091231235999"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(history::redeemParameter(c.date, c.hour, c.minute, c.count), c.parameter) << c.parameter.data();
    EXPECT_EQ(history::redeemCommand("111111", "260305073012"), "111111#REDEEM260305073012#");
}

// A one-day range gives station_yyMMdd; a longer one adds _MMdd of the end date, even across a
// year, as in 251230_0102.
TEST(DataRecordDecode, ProposedFileName)
{
    struct Case {
        QByteArray station;
        QDate start, end;
        const char *name;
    };
    const Case cases[] = {
        {"000001", QDate(2026, 3, 5), QDate(2026, 3, 5), "000001_260305.txt"},
        {"000001", QDate(2026, 3, 5), QDate(2026, 3, 6), "000001_260305_0306.txt"},
        {"123456", QDate(2025, 12, 30), QDate(2026, 1, 2), "123456_251230_0102.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(history::proposedFileName(c.station, c.start, c.end), QString::fromLatin1(c.name));
}

// Expected analog titles: 0 is Humidity, 7 to 12 are Temperature_3 to _8, 13 and 14 are
// Temperature_1 and _2, and from 20 there are blocks of ten per P group (P1 20 to 29, P2 from 30,
// P4_MDA at 59). Numbers in the gaps give an empty title. Pulse titles appear only at the EA+ and
// ER+ slots of each block.
TEST(DataRecordDecode, ChannelTitles)
{
    const std::vector<std::pair<int, const char *>> analog = {
        {0, "Humidity"}, {1, ""}, {6, ""}, {7, "Temperature_3"}, {12, "Temperature_8"}, {13, "Temperature_1"},
        {14, "Temperature_2"}, {15, ""}, {19, ""}, {20, "P1_U1"}, {22, "P1_U3"}, {23, "P1_I1"}, {26, "P1_FP1"},
        {28, "P1_FP3"}, {29, "P1_MDA"}, {30, "P2_U1"}, {59, "P4_MDA"}};
    for (const auto &[n, title] : analog)
        EXPECT_EQ(history::analogTitle(n), QString::fromLatin1(title)) << n;
    const std::vector<std::pair<int, const char *>> pulse = {
        {1, ""}, {3, ""}, {21, "P1_EA+"}, {22, "P1_ER+"}, {23, ""}, {31, "P2_EA+"}, {52, "P4_ER+"}};
    for (const auto &[n, title] : pulse)
        EXPECT_EQ(history::pulseTitle(n), QString::fromLatin1(title)) << n;
}

// The form follows the shape of the text: 12 digits is Seconds, 10 digits is Minutes, and
// "MM/dd/yyyy,HH:mm:ss" is Formatted and keeps its date and time texts. Eight digits is None.
TEST(DataRecordDecode, TimeStampForms)
{
    using TS = history::TimeStamp;
    const TS s = history::parseTimeStamp("260305073015");
    EXPECT_EQ(s.form, TS::Seconds);
    EXPECT_EQ(s.time, wall(2026, 3, 5, 7, 30, 15));
    const TS m = history::parseTimeStamp("2603050730");
    EXPECT_EQ(m.form, TS::Minutes);
    EXPECT_EQ(m.time, wall(2026, 3, 5, 7, 30));
    const TS f = history::parseTimeStamp("03/05/2026,07:30:00");
    EXPECT_EQ(f.form, TS::Formatted);
    EXPECT_EQ(f.dateText, QStringLiteral("03/05/2026"));
    EXPECT_EQ(f.timeText, QStringLiteral("07:30:00"));
    EXPECT_EQ(f.time, wall(2026, 3, 5, 7, 30));
    EXPECT_EQ(history::parseTimeStamp("26030507").form, TS::None);
}

// Guards are checked in this order: hour, minute, count, command in progress, connection. Each
// failure shows its message and writes nothing to the line.
TEST(DataRecordQuery, GuardAndDropListsInOrder)
{
    PageFixture f(ModelOrvelA);
    DataRecordModel m(f.session);
    EXPECT_FALSE(m.query());
    EXPECT_EQ(f.sink.last(), QStringLiteral("Please Select Hour !"));
    m.setHour(7);
    EXPECT_FALSE(m.query());
    EXPECT_EQ(f.sink.last(), QStringLiteral("Please Select Minute !"));
    m.setMinute(30);
    EXPECT_FALSE(m.query());
    EXPECT_EQ(f.sink.last(), QStringLiteral("Please Select Number of Records !"));
    EXPECT_TRUE(f.line->written.isEmpty());

    f.session.activeRecord().inProgress = true;
    m.setCount(12);
    EXPECT_FALSE(m.query());
    EXPECT_EQ(f.sink.last(), QStringLiteral("Command is in progress..."));
    f.session.activeRecord().inProgress = false;
    f.line->close();
    EXPECT_FALSE(m.query());
    EXPECT_EQ(f.sink.last(), QStringLiteral("Before Setup Command ,please Connect!"));
    f.line->open();

    // 5 March at 07:30 with count 12 gives the parameter 260305073012.
    m.setQueryDate(QDate(2026, 3, 5));
    EXPECT_TRUE(m.query());
    EXPECT_EQ(f.lastWritten(), "111111#REDEEM260305073012#");
    EXPECT_EQ(m.replyFlow(), DataRecordModel::Flow::Query);
    // Before any reply there are only the five fixed columns.
    ASSERT_EQ(m.columns().size(), 5);
    EXPECT_EQ(m.columns().at(0).title, QStringLiteral("Count"));
    EXPECT_EQ(m.columns().at(4).width, 90);
}

// The choices are computed from the session's link on each call: one record on the GSM modem, and
// 1 to 99 after switching to RS232.
TEST(DataRecordQuery, NumberOfRecordsOnTheGsmModemIsOne)
{
    PageFixture f(ModelOrvelA, LinkGsmModem);
    DataRecordModel m(f.session);
    EXPECT_EQ(m.countChoices(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(m.maxPerRequest(), 1);
    f.session.setLink(LinkRs232);
    EXPECT_EQ(m.countChoices().size(), 99);
    EXPECT_EQ(m.countChoices().last(), QStringLiteral("99"));
}

// The expected cells show that D: selects the spacing: D:1 gives 07:30, 07:35 and 07:40, D:2 gives
// 10:00 and 10:15, and D:5 gives 08:00 and 08:01. T: is the number of records in a packet.
TEST(DataRecordQuery, RowsAndColumnsFromTwoPackets)
{
    PageFixture f(ModelOrvelA);
    DataRecordModel m(f.session);
    m.setHour(7);
    m.setMinute(30);
    m.setCount(5);
    ASSERT_TRUE(m.query());
    // Two packets in one reply: the channel columns come from the first only,
    // so A13 of the second gets no column; K and O of both are placed.
    f.session.replyRoutes().deliver(codes::DataRecord, "#STD:000007,ORV-A;L:999;D:1;T:3;TM:260305073000;A00:41.5|41.7|42.0;A05:1.25|1.30|1.35;A20:230|231|"
                     "232;P01:10|12|15;P21:7|8|9;K01:10010|10011|10000;O01:01|10|11;"
                     "#STD:000007;D:2;T:2;TM:2603051000;A00:50.0|51.0;A13:20.5|20.6;K01:00000|11111;O01:00|01;#");
    QStringList titles;
    for (const auto &c : m.columns())
        titles << c.title;
    // Each five-digit K01 value fills K00 to K04 one digit each, and each two-digit O01 value
    // fills O01 and O02. A00 and A20 show their titles, and A05, P01 with no title show their
    // codes.
    EXPECT_EQ(titles, (QStringList{"Count", "Header", "Station ID", "Date", "Time", "Humidity", "A05", "P1_U1", "P01",
                                   "P1_EA+", "K00", "K01", "K02", "K03", "K04", "O01", "O02"}));
    EXPECT_EQ(m.columns().at(5).width, 100);
    EXPECT_EQ(m.columns().at(6).width, 60);
    EXPECT_EQ(m.columns().at(8).width, 80);
    EXPECT_EQ(m.columns().at(10).width, 40);
    EXPECT_EQ(m.columns().at(15).width, 50);
    ASSERT_EQ(m.rows().size(), 5);
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < m.columns().size(); ++c)
            cells << m.cell(r, c);
        return cells.join(QLatin1Char(' '));
    };
    EXPECT_EQ(row(0), QStringLiteral("1 STD 000007 03/05/2026 07:30:00 41.5 1.25 230 10 7 1 0 0 1 0 0 1"));
    EXPECT_EQ(row(2), QStringLiteral("3 STD 000007 03/05/2026 07:40:00 42.0 1.35 232 15 9 1 0 0 0 0 1 1"));
    // Channels the second packet lacks leave empty cells, hence the run of spaces after 50.0; K
    // "00000" and O "00" give zeros.
    EXPECT_EQ(row(3), QStringLiteral("4 STD 000007 03/05/2026 10:00:00 50.0     0 0 0 0 0 0 0"));
    EXPECT_EQ(row(4), QStringLiteral("5 STD 000007 03/05/2026 10:15:00 51.0     1 1 1 1 1 0 1"));

    // A further reply adds rows under the same columns; the formatted TM form.
    f.session.replyRoutes().deliver(codes::DataRecord, "#STD:000007;D:5;T:2;TM:03/06/2026,08:00:00;A00:1|2;A05:3|4;#");
    // A later reply adds rows under the first reply's columns. Count goes on from 5 to 7, and the
    // formatted TM keeps its date text.
    ASSERT_EQ(m.rows().size(), 7);
    EXPECT_EQ(m.cell(5, 3), QStringLiteral("03/06/2026"));
    EXPECT_EQ(m.cell(6, 4), QStringLiteral("08:01:00"));
    EXPECT_EQ(m.cell(6, 0), QStringLiteral("7"));

    const QByteArray csv = m.csv();
    EXPECT_TRUE(csv.startsWith("Count,Header,Station ID,Date,Time,Humidity,"));
    // In the CSV the date becomes yyyy-MM-dd, where the cell shows MM/dd/yyyy. Rows end in CRLF,
    // and table() separates fields with tabs.
    EXPECT_TRUE(csv.contains("\r\n1,STD,000007,2026-03-05,07:30:00,41.5,1.25,230,10,7,1,0,0,1,0,0,1\r\n"));
    EXPECT_TRUE(m.table().startsWith("Count\tHeader\tStation ID\tDate\tTime\tHumidity\t"));

    QTemporaryDir dir;
    QString error;
    EXPECT_TRUE(m.exportCsv(dir.filePath(QStringLiteral("r.csv")), &error));
    QFile out(dir.filePath(QStringLiteral("r.csv")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), csv);
    // The export fails when the directory does not exist, and the error text is filled in.
    EXPECT_FALSE(m.exportCsv(dir.filePath(QStringLiteral("missing/r.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
// A query for count records from 07:30 has gone out.
void startQuery(DataRecordModel &m, int count)
{
    m.setHour(7);
    m.setMinute(30);
    m.setCount(count);
    ASSERT_TRUE(m.query());
}
} // namespace

// A value that reads as a formula gets a leading apostrophe, such as '@SUM(1+1) and '-2+3, but a
// plain negative number such as -12.5 is left as it is.
TEST(DataRecordQuery, LoggerTextsThatLookLikeFormulasAreExportedAsText)
{
    PageFixture f(ModelOrvelA);
    DataRecordModel m(f.session);
    startQuery(m, 1);
    f.session.replyRoutes().deliver(codes::DataRecord, "#STD:000007;D:1;T:1;TM:260305073000;A00:@SUM(1+1);A01:-2+3;A02:-12.5;#");
    const QByteArray csv = m.csv();
    EXPECT_TRUE(csv.contains(",'@SUM(1+1),'-2+3,-12.5\r\n")) << csv.constData();
}

TEST(DataRecordQuery, LiveRows)
{
    PageFixture f(ModelOrvelA);
    DataRecordModel m(f.session);
    startQuery(m, 2);
    f.session.replyRoutes().deliver(codes::DataRecord, "#STD:000007;D:1;T:2;TM:260305073000;A00:1|2;#");
    ASSERT_EQ(m.rows().size(), 2);
    // The first live row deletes the query rows and the columns.
    const QByteArray sta = "#STA:000007,ORV-A;L:99;D:1;T:1;TM:260305081503;A00:55.1;A13:21.5;P01:99;K01:10000;O01:01;ER:00;#";
    f.session.replyRoutes().deliver(codes::Status, sta);
    ASSERT_EQ(m.rows().size(), 1);
    QStringList titles;
    for (const auto &c : m.columns())
        titles << c.title;
    // In live mode the K and O titles end in ':', and A13 shows as Temperature_1.
    EXPECT_EQ(titles, (QStringList{"Count", "Header", "Station ID", "Date", "Time", "Humidity", "Temperature_1",
                                   "P01", "K00:", "K01:", "K02:", "K03:", "K04:", "O01:", "O02:"}));
    EXPECT_EQ(m.cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(m.cell(0, 1), QStringLiteral("STA"));
    EXPECT_EQ(m.cell(0, 2), QStringLiteral("000007"));
    // The date of a live row shows a two-digit year, unlike query rows.
    EXPECT_EQ(m.cell(0, 3), QStringLiteral("03/05/26"));
    EXPECT_EQ(m.cell(0, 4), QStringLiteral("08:15:03"));
    // Later live rows keep the columns and count on; the 10-character form.
    f.session.replyRoutes().deliver(codes::Status, "#STA:000007;D:1;T:1;TM:2603050820;A00:56.0;A05:9;K01:1;#");
    ASSERT_EQ(m.rows().size(), 2);
    // A05 of the later row gets no column; the columns stay at 15.
    EXPECT_EQ(m.columns().size(), 15);
    EXPECT_EQ(m.cell(1, 0), QStringLiteral("2"));
    // The 10-digit TM form shows the time without seconds.
    EXPECT_EQ(m.cell(1, 4), QStringLiteral("08:20"));
    EXPECT_EQ(m.cell(1, 5), QStringLiteral("56.0"));
    // Not in query mode: no live row.
    m.setReplyFlow(DataRecordModel::Flow::None);
    f.session.replyRoutes().deliver(codes::Status, sta);
    EXPECT_EQ(m.rows().size(), 2);
    // Clear empties the list and the drop lists, keeps the flow.
    m.setReplyFlow(DataRecordModel::Flow::Query);
    m.clear();
    EXPECT_TRUE(m.rows().isEmpty());
    EXPECT_EQ(m.hour(), -1);
    // clear resets the hour to -1 but keeps Flow::Query, so the next status record starts again at
    // count 1.
    EXPECT_EQ(m.replyFlow(), DataRecordModel::Flow::Query);
    f.session.replyRoutes().deliver(codes::Status, sta);
    EXPECT_EQ(m.cell(0, 0), QStringLiteral("1"));
}

TEST(DataRecordDownload, DateChecksAndFileName)
{
    // Today is the clock's date, 2026-03-10.
    DownloadFixture d(wall(2026, 3, 10, 12, 0));
    struct Case {
        QDate from, to;
        const char *message; // empty: accepted
    };
    // The checks run in this order: start after today, end after today, start after end. A range
    // ending on today is accepted and gives 000001_260305_0310.txt.
    const Case cases[] = {
        {QDate(2026, 3, 11), QDate(2026, 3, 11), "The \"Start Date\" you selected must before today!"},
        {QDate(2026, 3, 5), QDate(2026, 3, 11), "The \"End Date\" you selected must before today!"},
        {QDate(2026, 3, 7), QDate(2026, 3, 5), "The \"Start Date\" must before the \"End Date\"!"},
        {QDate(2026, 3, 5), QDate(2026, 3, 10), ""},
    };
    for (const Case &c : cases) {
        d.f.sink.clear();
        d.m.setStartDate(c.from);
        d.m.setEndDate(c.to);
        const QString name = d.m.prepareDownload();
        if (*c.message) {
            EXPECT_TRUE(name.isEmpty());
            EXPECT_EQ(d.f.sink.last(), QString::fromLatin1(c.message));
        } else {
            EXPECT_EQ(name, QStringLiteral("000001_260305_0310.txt"));
            EXPECT_TRUE(d.f.sink.shown.isEmpty());
        }
    }
    // "today" ends the range now; another day at 23:59:59.
    EXPECT_EQ(d.m.rangeStart(), wall(2026, 3, 5));
    // Ending on today ends the range at the clock's time; any other end day ends at 23:59:59.
    // prepareDownload also switches the flow to Download.
    EXPECT_EQ(d.m.rangeEnd(), wall(2026, 3, 10, 12, 0));
    d.m.setEndDate(QDate(2026, 3, 6));
    EXPECT_FALSE(d.m.prepareDownload().isEmpty());
    EXPECT_EQ(d.m.rangeEnd(), wall(2026, 3, 6, 23, 59, 59));
    EXPECT_EQ(d.m.replyFlow(), DataRecordModel::Flow::Download);
}

TEST(DataRecordDownload, TwentyPerRequestByDefaultAndTheEstimateBeforeItStarts)
{
    DownloadFixture d(wall(2026, 3, 10, 12, 0));
    d.m.setStartDate(QDate(2026, 3, 5));
    d.m.setEndDate(QDate(2026, 3, 5));
    EXPECT_EQ(d.m.perRequest(), DataRecordModel::DefaultPerRequest);
    // The logging interval is not known before the logger has answered.
    EXPECT_EQ(d.m.estimateDownload().seconds, -1);
    EXPECT_EQ(d.m.estimateText(), QStringLiteral("Estimated time: known once the logger has answered"));
    // 5-minute records: 288 in a day; one request for the first, then 20 each.
    d.f.session.profile().logIntervalCode = 1;
    const DataRecordModel::Estimate e = d.m.estimateDownload();
    EXPECT_EQ(e.records, 288);
    EXPECT_EQ(e.requests, 16);
    EXPECT_TRUE(d.m.estimateText().startsWith(QStringLiteral("Estimated time: about 1"))) << d.m.estimateText().toStdString();
    EXPECT_TRUE(d.m.estimateText().endsWith(QStringLiteral(" (288 records in 16 requests)")));
    // The older timing waits 200 ms after every reply: longer.
    d.f.session.setReplyTiming(ReplyTiming::QuietGap);
    // 16 replies with a 200 ms wait each add about 3.2 s.
    EXPECT_GT(d.m.estimateDownload().seconds, e.seconds + 2);
    // One record a request on the GSM modem.
    d.f.session.setLink(LinkGsmModem);
    EXPECT_EQ(d.m.perRequest(), 1);
    // On the GSM modem each request carries one record, so 288 records take 288 requests.
    EXPECT_EQ(d.m.estimateDownload().requests, 288);
}

TEST(DataRecordDownload, CursorSteppingLinesAndCompletionByCursor)
{
    DownloadFixture d;
    // The first request asks for one record from the range start, 00:00.
    ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    EXPECT_EQ(d.lastSent(), "111111#REDEEM260305000001#");
    ScriptedLogger logger{wall(2026, 3, 5), wall(2026, 3, 6, 23, 55)};
    const QByteArray first = logger.answer(d.lastSent());
    d.reply(first);
    // The reply's D:1 fixes the step at 5 minutes. The cursor moves one record on, the next
    // request goes out, and the total for the day becomes 288.
    EXPECT_EQ(d.m.cursor(), wall(2026, 3, 5, 0, 5));
    EXPECT_EQ(d.lastSent(), "111111#REDEEM260305000501#");
    EXPECT_EQ(d.m.total(), 288);
    EXPECT_EQ(d.m.received(), 1);
    d.runAgainst(logger);
    EXPECT_EQ(d.m.lastOutcome(), Outcome::Completed);
    EXPECT_EQ(d.f.sink.last(), QStringLiteral("Download completed!"));
    EXPECT_EQ(d.m.received(), 288);
    const QList<QByteArray> lines = d.fileLines();
    ASSERT_EQ(lines.size(), 288);
    // Each reply is written as its running number, a colon, the reply text and CRLF.
    EXPECT_EQ(lines.first(), "1:" + first + "\r");
    EXPECT_TRUE(lines.last().startsWith("288:#STD:000001,ORV-A;D:1;T:1;TM:260305235500;"));
    // Nothing after the end is asked for.
    EXPECT_EQ(d.f.line->written.size(), 288);
}

TEST(DataRecordDownload, RecordsPerRequestHoldTheSameRecords)
{
    // The store covers the whole two-day range, 576 records.
    ScriptedLogger logger{wall(2026, 3, 4), wall(2026, 3, 9, 23, 55)};
    auto records = [&](int perRequest, int *requests) {
        DownloadFixture d;
        EXPECT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 6), perRequest));
        *requests = d.runAgainst(logger);
        EXPECT_EQ(d.m.lastOutcome(), Outcome::Completed);
        QList<QByteArray> all;
        for (const QByteArray &line : d.fileLines()) {
            const QByteArray hum = GetItemValue(line, "A00:").value;
            all += hum.split('|');
        }
        return all;
    };
    int one = 0, twenty = 0;
    const QList<QByteArray> a = records(1, &one), b = records(20, &twenty);
    EXPECT_EQ(a.size(), 576);
    EXPECT_EQ(a, b);
    EXPECT_EQ(one, 576);
    // 20 per request: one request for the first record, then 575 / 20 rounded up to 29. The
    // humidity values come out identical and in the same order as one per request.
    EXPECT_EQ(twenty, 1 + 29); // the first request asks for one record
}

TEST(DataRecordDownload, LimitStatusRecordAndEndOfStore)
{
    // The store ends before the range does: the logger answers with its
    // status record, which ends the download.
    DownloadFixture d;
    // The store ends at 01:00, so records 00:00 to 01:00 make 13 lines. The next request gets the
    // STA record and ends the download as Completed.
    ScriptedLogger logger{wall(2026, 3, 5), wall(2026, 3, 5, 1, 0)};
    ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    d.runAgainst(logger);
    EXPECT_EQ(d.m.lastOutcome(), Outcome::Completed);
    EXPECT_EQ(d.fileLines().size(), 13);

    // A reply whose records reach past the range: the limit still takes it,
    // and the cursor beyond the range end completes.
    DownloadFixture e(wall(2026, 3, 5, 0, 12));
    ASSERT_TRUE(e.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    e.reply("#STD:000001;D:1;T:3;TM:260305000000;A00:1|2|3;#");
    EXPECT_EQ(e.m.lastOutcome(), Outcome::Completed);
    EXPECT_EQ(e.fileLines().size(), 1);

    // Far past the limit (the logger answered with a larger step): completed,
    // nothing written.
    DownloadFixture g(wall(2026, 3, 5, 0, 12));
    ASSERT_TRUE(g.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    // Per the test's comment, the step of code 4 carries the cursor past 00:12, so the download
    // completes with nothing written.
    g.reply("#STD:000001;D:4;T:0;TM:260305000000;#");
    EXPECT_EQ(g.m.lastOutcome(), Outcome::Completed);
    EXPECT_TRUE(g.fileLines().isEmpty());
}

TEST(DataRecordDownload, IntervalCodes)
{
    struct Case {
        QByteArray reply;
        Outcome outcome;
        const char *message;
    };
    // D:0 or a missing D with no records gives NoData; an unknown code such as 7 stops the
    // download as UnknownInterval.
    const Case cases[] = {
        {"#STD:000001;D:0;T:0;TM:260305000000;#", Outcome::NoData, "No history package data!"},
        {"#STD:000001;T:0;TM:260305000000;#", Outcome::NoData, "No history package data!"},
        {"#STD:000001;D:7;T:1;TM:260305000000;A00:1;#", Outcome::UnknownInterval,
         "The logger sent history data with the unknown logging interval code 7: the download stopped."},
    };
    for (const Case &c : cases) {
        DownloadFixture d;
        ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
        int closed = 0;
        QObject::connect(&d.m, &DataRecordModel::progressWindowClosed, [&] { ++closed; });
        d.reply(c.reply);
        EXPECT_EQ(d.m.lastOutcome(), c.outcome);
        EXPECT_TRUE(d.f.sink.last().startsWith(QString::fromLatin1(c.message))) << qPrintable(d.f.sink.last());
        // Each ending closes the progress window exactly once, no request follows the first, and
        // no line is written.
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(d.m.downloadActive());
        EXPECT_EQ(d.f.line->written.size(), 1);
        EXPECT_TRUE(d.fileLines().isEmpty());
    }
}

TEST(DataRecordDownload, CancelKeepsTheLinesReceived)
{
    DownloadFixture d;
    ScriptedLogger logger{wall(2026, 3, 5), wall(2026, 3, 6)};
    ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    // Ten replies, so the ten records are on disk.
    d.runAgainst(logger, 10);
    // A partial line a failed write left behind goes too.
    {
        QFile f(d.path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // A partial line after the last CRLF is removed when the download is cancelled.
        f.write("11:#STD:0000");
    }
    d.m.cancelDownload();
    EXPECT_EQ(d.m.lastOutcome(), Outcome::Cancelled);
    // The message gives the number of records saved and the path.
    EXPECT_EQ(d.f.sink.last(), QStringLiteral("DownLoad Cancel Success!\n10 records saved in %1").arg(d.path));
    const QList<QByteArray> lines = d.fileLines();
    ASSERT_EQ(lines.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lines[i].startsWith(QByteArray::number(i + 1) + ":#STD:") && lines[i].endsWith("#\r")) << i;

    // The reply to the request that was out when Cancel came is neither
    // written nor answered, and does not move a later download's cursor.
    const int sent = int(d.f.line->written.size());
    // After Cancel a late reply is neither written nor followed by a request. A late status record
    // adds no message, so the sink still holds only the cancel message.
    d.reply(logger.answer(d.lastSent()));
    EXPECT_EQ(d.f.line->written.size(), sent);
    EXPECT_EQ(d.fileLines().size(), 10);
    d.reply("#STA:000001;D:1;T:1;TM:260305000000;#", 2);
    EXPECT_EQ(d.f.sink.shown.size(), 1);
    ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    // Closing the progress window ends the new download before any reply. The late reply then
    // leaves the cursor at the range start and the reply count at zero.
    d.m.progressClosed(); // closing the window ends it as well
    d.reply(logger.answer(d.lastSent()));
    EXPECT_EQ(d.m.cursor(), wall(2026, 3, 5));
    EXPECT_EQ(d.m.replyCount(), 0);
}

TEST(DataRecordDownload, UnwritableFileStopsAndSays)
{
    DownloadFixture d;
    // The directory does not exist, so the first write fails.
    d.path = d.dir.filePath(QStringLiteral("no/such/dir/x.txt"));
    ScriptedLogger logger{wall(2026, 3, 5), wall(2026, 3, 6)};
    ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    d.reply(logger.answer(d.lastSent()));
    EXPECT_EQ(d.m.lastOutcome(), Outcome::WriteFailed);
    ASSERT_FALSE(d.f.sink.shown.isEmpty());
    EXPECT_EQ(d.f.sink.shown.last().kind, MessageKind::Error);
    EXPECT_TRUE(d.f.sink.last().startsWith(QStringLiteral("Cannot write the download file %1").arg(d.path)));
    EXPECT_FALSE(d.m.downloadActive());
    // A failed write ends the download as WriteFailed with an Error message, and no further
    // request is sent.
    EXPECT_EQ(d.f.line->written.size(), 1);
}

TEST(DataRecordQuery, EveryTimeFormOfTheSimulatedLogger)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 30));
    struct Case {
        int form;
        const char *tm;
        const char *time;
    };
    const Case cases[] = {{0, "260304070000", "07:00:00"}, {1, "2603040700", "07:00:00"},
                          {2, "03/04/2026,07:00:00", "07:00:00"}};
    for (const Case &c : cases) {
        // The simulated logger's default state is set to each time form in turn, with its clock
        // fixed at `now`.
        sim::LoggerState state = sim::LoggerState::defaults(sim::Model::A, now);
        state.historyTimeForm = c.form;
        sim::Logger logger(state);
        logger.setClock([now] { return now; });
        // A request for 3 records from 2026-03-04 07:00 returns a TM in the chosen form.
        const QByteArray reply = logger.answer("111111#REDEEM260304070003#");
        EXPECT_EQ(GetItemValue(reply, "TM:").value, QByteArray(c.tm));

        PageFixture f(ModelOrvelA);
        DataRecordModel m(f.session);
        m.setHour(7);
        m.setMinute(0);
        m.setCount(3);
        ASSERT_TRUE(m.query());
        f.session.replyRoutes().deliver(codes::DataRecord, reply);
        ASSERT_EQ(m.rows().size(), 3) << reply.constData();
        EXPECT_EQ(m.cell(0, 3), QStringLiteral("03/04/2026"));
        EXPECT_EQ(m.cell(0, 4), QString::fromLatin1(c.time));
        // Whatever the TM form, rows show the same date and times; the third row is at 07:30 UTC.
        EXPECT_EQ(m.cell(2, 4), QStringLiteral("07:30:00"));
        EXPECT_EQ(m.rows().at(2).when, wall(2026, 3, 4, 7, 30));
    }
}

// A download that receives no record leaves the file the user chose as it
// was, however it ends, and says so; one that receives records replaces it.
TEST(DataRecordDownload, NothingReceivedLeavesTheOldFile)
{
    struct Case {
        const char *what;
        std::function<void(DownloadFixture &)> end;
        bool told;
    };
    // Cancel and an empty history both say that no record was saved; closing the window ends the
    // download without that message.
    const Case cases[] = {
        {"no answer, then Cancel", [](DownloadFixture &d) { d.m.cancelDownload(); }, true},
        {"no history data", [](DownloadFixture &d) { d.reply("#STD:000001;D:0;T:0;TM:260305000000;#"); }, true},
        {"window closed", [](DownloadFixture &d) { d.m.progressClosed(); }, false},
    };
    // Known old content, so the test can check the file is byte-for-byte unchanged.
    const QByteArray old = QByteArray(1454, 'x') + "\r\n";
    for (const Case &c : cases) {
        DownloadFixture d;
        {
            QFile f(d.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5))) << c.what;
        c.end(d);
        EXPECT_FALSE(d.m.downloadActive()) << c.what;
        QFile f(d.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(f.readAll(), old) << c.what;
        if (c.told)
            EXPECT_TRUE(d.f.sink.last().endsWith(QStringLiteral("No record was saved: %1 was left as it was.").arg(d.path)))
                << c.what << ": " << qPrintable(d.f.sink.last());
        // The directory holds only the chosen file, hidden files included, so no other file is
        // left beside it.
        EXPECT_EQ(QDir(d.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(d.path).fileName()})
            << c.what;
    }
    // Records received: the file is replaced by them.
    DownloadFixture d;
    ScriptedLogger logger{wall(2026, 3, 5), wall(2026, 3, 6)};
    ASSERT_TRUE(d.start(QDate(2026, 3, 5), QDate(2026, 3, 5)));
    // Once records arrive, cancelling replaces the old file with just the three lines received.
    d.runAgainst(logger, 3);
    d.m.cancelDownload();
    EXPECT_EQ(d.fileLines().size(), 3);
}
