// Reading download files back into the Data Record page's list, and which
// channels share a chart axis.

#include "pages/datarecord/ChannelUnits.h"
#include "pages/datarecord/DataRecordModel.h"
#include "pages/datarecord/DownloadFile.h"
#include "support/PageFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PageFixture;

namespace {

// Good is one reply with one packet of three records (T:3), and each channel in it lists three
// values separated by '|'. The table and page tests reuse it, and there it always yields three
// rows.
const QByteArray Good = "1:#STD:000001,ORV-A;L:160;D:2;T:3;TM:260305000000;A00:50.1|50.2|50.3;A13:20.1|20.2|20.3;"
                        "P01:10|13|16;K01:10000|11000|10000;O01:00|10|00;#";

// The text is written to a file named inside the temporary directory, and the path comes back in
// local 8-bit encoding. A failed open is recorded as a test failure, yet the path is still
// returned. The QFile closes when it leaves scope, so the bytes are on disk before the caller
// reads the file.
QByteArray writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &text)
{
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName().toLocal8Bit();
}

} // namespace

// One reply line each: read, or why not.
TEST(DownloadFile, EachLineReadOrSkippedWithItsReason)
{
    // problem holds the exact text lineProblem must return, where empty means the line is read.
    // packets is how many packets it must hand back through its out-parameter, and every case with
    // a problem expects 0.
    struct Case {
        const char *what;
        QByteArray line;
        const char *problem; // empty: the line is read
        int packets;
    };
    // Worked cases: "T:x" is reported as record count 0, because a count that is no number reads
    // as zero. In "the second packet damaged" the first packet is good, yet the whole line is
    // rejected and no packet is returned. Unreadable or missing TM text keeps the line.
    const Case cases[] = {
        {"one packet", Good, "", 1},
        {"two packets in one reply",
         "2:#STD:000001;D:2;T:1;TM:260305010000;A00:51.0;#STD:000001;D:2;T:2;TM:2603050200;A00:52|53;A14:9|8;#", "", 2},
        {"a time that cannot be read is kept", "3:#STD:000001;D:2;T:1;TM:269999999999;A00:1;#", "", 1},
        {"no TM at all is kept", "3:#STD:000001;D:2;T:1;A00:1;#", "", 1},
        {"the formatted time form", "4:#STD:000001;D:5;T:2;TM:03/06/2026,08:00:00;A00:1|2;#", "", 1},
        {"CR and blanks at the end", "5:#STD:000001;D:1;T:1;TM:260305000000;A00:1;#\r", "", 1},
        {"no reply number", "#STD:000001;D:2;T:1;TM:260305000000;A00:1;#", "no reply number", 0},
        {"a word for a number", "x1:#STD:000001;D:2;T:1;TM:260305000000;A00:1;#", "no reply number", 0},
        {"a status record", "6:#STA:000001;D:2;T:1;TM:260305000000;A00:1;#", "no history record", 0},
        {"a single space (a cancelled download)", " ", "no reply number", 0},
        {"cut off inside a value", "7:#STD:000001;D:2;T:3;TM:260305000000;A00:50.1|50", "cut off", 0},
        {"interval code 0 (no data)", "8:#STD:000001;D:0;T:0;TM:260305000000;#", "logging interval code 0", 0},
        {"an unknown interval code", "9:#STD:000001;D:9;T:1;TM:260305000000;A00:1;#", "logging interval code 9", 0},
        {"no records", "10:#STD:000001;D:2;T:0;TM:260305000000;#", "record count 0", 0},
        {"more records than a request asks", "11:#STD:000001;D:2;T:100;TM:260305000000;A00:1;#", "record count 100", 0},
        {"a count that is no number", "12:#STD:000001;D:2;T:x;TM:260305000000;A00:1;#", "record count 0", 0},
        {"a channel short of values", "13:#STD:000001;D:2;T:3;TM:260305000000;A00:1|2;#", "A00 has 2 values for 3 records", 0},
        {"inputs short of values", "14:#STD:000001;D:2;T:2;TM:260305000000;A00:1|2;K01:10000;#",
         "K01 has 1 values for 2 records", 0},
        {"the second packet damaged", "15:#STD:000001;D:2;T:1;TM:260305000000;A00:1;#STD:000001;D:2;T:2;A00:1;#",
         "A00 has 1 values for 2 records", 0},
    };
    // Each case starts from an empty packet list, so no count carries over from the case before;
    // << c.what names the case that failed.
    for (const Case &c : cases) {
        QList<QByteArray> packets;
        EXPECT_EQ(downloadfile::lineProblem(c.line, &packets), QString::fromLatin1(c.problem)) << c.what;
        EXPECT_EQ(packets.size(), c.packets) << c.what;
    }
}

TEST(DownloadFile, RecordsOfSeveralDaysDamagedLinesSkippedAndCounted)
{
    const QByteArray text = Good + "\r\n"
        + "\r\n" // a blank line is no line
        + "2:#STD:000001;D:2;T:3;TM:260305" + "2330" + "00;A00:49|48;#\r\n" // damaged (line 3)
        // A reply with a line break inside continues on the next line.
        + "3:#STD:000001;D:2;T:2;TM:260305234500;A00:47.0|46.5;\r\nA07:3.5|3.6;K01:10000|10000;#\r\n"
        + "garbage\r\n" // damaged (line 6)
        + "4:#STD:000001;D:4;T:2;TM:260306010000;A00:45.0|44.0;A07:3.0|2.5;#\r\n"
        + "5:#STD:000001;D:4;T:1;TM:269999999999;A00:40.0;#\r\n";
    // Records: 3 from Good, 0 from the damaged reply, 2 + 2 from the next two replies and 1 from
    // the last, 8 in all, spread over 4 packets.
    const DownloadFileContents c = downloadfile::parse(text);
    EXPECT_EQ(c.lines, 6);
    EXPECT_EQ(c.damagedLines, (QList<int>{3, 6}));
    EXPECT_EQ(c.records, 3 + 2 + 2 + 1);
    ASSERT_EQ(c.packets.size(), 4);

    const RecordTable t = downloadfile::table(c);
    ASSERT_EQ(t.rows().size(), 8);
    QStringList titles;
    // Channel columns follow channel order, not the order of first appearance: A07 (Temperature_3)
    // comes before A13 (Temperature_1) though only a later packet has A07. K01 and O01 bring in
    // the columns K00 to K04 and O01 to O02.
    for (const auto &col : t.columns())
        titles << col.title;
    // A channel of a later packet (A07) has its column too.
    EXPECT_EQ(titles, (QStringList{"Count", "Header", "Station ID", "Date", "Time", "Humidity", "Temperature_3",
                                   "Temperature_1", "P01", "K00", "K01", "K02", "K03", "K04", "O01", "O02"}));
    // at finds a cell by row and column title, so the checks below do not depend on column
    // positions.
    const auto at = [&](int row, const char *title) { return t.cell(row, int(titles.indexOf(QLatin1String(title)))); };
    EXPECT_EQ(at(0, "Date"), QStringLiteral("03/05/2026"));
    // Row 2 is Good's third record. It starts at 00:00:00 and interval code 2 steps 15 minutes, so
    // 00:00, 00:15, 00:30.
    EXPECT_EQ(at(2, "Time"), QStringLiteral("00:30:00"));
    EXPECT_EQ(at(4, "Time"), QStringLiteral("00:00:00")); // 23:45 + 15 minutes: the next day
    EXPECT_EQ(at(4, "Date"), QStringLiteral("03/06/2026"));
    EXPECT_EQ(at(4, "Temperature_3"), QStringLiteral("3.6"));
    // Rows 5 and 6 come from the D:4 reply at 01:00 and 02:00: that code steps one hour.
    EXPECT_EQ(at(6, "Time"), QStringLiteral("02:00:00"));
    EXPECT_EQ(at(6, "Humidity"), QStringLiteral("44.0"));
    // Count is a running row number across all packets, starting at 1, so row 7 shows 8.
    EXPECT_EQ(at(7, "Count"), QStringLiteral("8"));
    // The record whose time cannot be read: the logger's text, marked.
    EXPECT_TRUE(t.rows().at(7).invalidTime);
    EXPECT_FALSE(t.rows().at(7).when.isValid());
    EXPECT_EQ(at(7, "Date"), QStringLiteral("TM:269999999999"));
    EXPECT_EQ(at(7, "Time"), QStringLiteral("invalid time"));
    // In the CSV the header and station ID are separate fields ("STD", "000001"). The row follows
    // a CRLF, so it is not the file's first line.
    EXPECT_TRUE(t.csv().contains("\r\n8,STD,000001,TM:269999999999,invalid time,40.0,")) << t.csv().constData();

    EXPECT_EQ(downloadfile::summary(c, QStringLiteral("d.txt")),
              QStringLiteral("8 records from d.txt; 2 damaged lines skipped (lines 3 and 6)"));
    // One number is written as "line N". Beyond ten numbers, only the first ten are listed and the
    // rest are counted, e.g. 12 numbers end in "and 2 more".
    EXPECT_EQ(downloadfile::lineList({4}), QStringLiteral("line 4"));
    EXPECT_EQ(downloadfile::lineList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
              QStringLiteral("lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more"));
}

// The page shows a file's records in place of its list; a file without a
// record changes nothing and says so.
TEST(DownloadFile, PageOpensTheFileOrSaysWhyNot)
{
    // The fixture supplies the session and the message sink that the model reports to.
    PageFixture f(ModelOrvelA);
    DataRecordModel m(f.session);
    QTemporaryDir dir;
    int resets = 0;
    // Resets are counted to show that only a successful open replaces the list.
    QObject::connect(&m, &DataRecordModel::listReset, [&] { ++resets; });

    const QString good = QString::fromLocal8Bit(writeFile(dir, "000001_260305.txt", Good + "\r\nbroken line\r\n"));
    ASSERT_TRUE(m.openDownloadFile(good));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(m.rows().size(), 3);
    EXPECT_EQ(m.shownFile(), QStringLiteral("3 records from 000001_260305.txt; 1 damaged line skipped (line 2)"));
    EXPECT_EQ(f.sink.last(), m.shownFile() + QStringLiteral(".\nDamaged lines are not shown."));

    // A file holding only a space has no records, and its message names the path with no
    // damaged-lines sentence.
    const QString empty = QString::fromLocal8Bit(writeFile(dir, "empty.txt", " "));
    EXPECT_FALSE(m.openDownloadFile(empty));
    EXPECT_EQ(f.sink.last(), QStringLiteral("%1 holds no data records.").arg(empty));
    // A bare LF also ends a line, so this file has two lines, and both are damaged.
    const QString bad = QString::fromLocal8Bit(writeFile(dir, "bad.txt", "junk\n#STD:\n"));
    EXPECT_FALSE(m.openDownloadFile(bad));
    EXPECT_EQ(f.sink.last(), QStringLiteral("%1 holds no data records.\n2 of its 2 lines are damaged (lines 1 and 2).").arg(bad));
    // A file that cannot be read is reported as an error, not as an empty file.
    EXPECT_FALSE(m.openDownloadFile(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_TRUE(f.sink.last().startsWith(QStringLiteral("Cannot read the download file ")));
    EXPECT_EQ(f.sink.shown.last().kind, MessageKind::Error);
    // None of the failed opens touched the list: it still has the good file's rows and one reset.
    EXPECT_EQ(m.rows().size(), 3); // still the good file's
    EXPECT_EQ(resets, 1);

    // A query replaces the file's records.
    m.setHour(7);
    m.setMinute(30);
    m.setCount(1);
    ASSERT_TRUE(m.query());
    EXPECT_TRUE(m.shownFile().isEmpty());
    EXPECT_TRUE(m.rows().isEmpty());
}

TEST(ChannelUnits, SeriesGroupedByUnitOneAxisEach)
{
    RecordTable t;
    // One packet with one value per channel, covering many kinds of channel, so every quantity
    // group below gets at least one column.
    t.addPacket("#STD:000001;D:2;T:1;TM:260305000000;A00:50;A01:12.1;A02:9.5;A07:3.1;A13:20;A14:21;A15:7;"
                "A20:230;A21:231;A23:5.1;A26:0.98;A29:12;P01:7;K01:10;O01:01;#",
                true);
    QList<QPair<QString, QStringList>> shown;
    bool lanesLast = false;
    // Each group's columns are indices into t.columns(). The order of the groups comes from
    // groupByUnit; within a group, columns keep their table order.
    const auto groups = channelunits::groupByUnit(t.columns());
    for (const auto &g : groups) {
        QStringList titles;
        for (int c : g.columns)
            titles << t.columns().at(c).title;
        shown.append({g.quantity.title(), titles});
        // Only the last group's lanes flag survives the loop, so the check below covers the
        // inputs-and-relays group.
        lanesLast = g.lanes;
    }
    // P01 has a column in the table but lands in no group, so it gets no axis. A15 and P1_MDA
    // share the plain "Value" axis.
    const QList<QPair<QString, QStringList>> expected = {
        {"Humidity (%RH)", {"Humidity"}},
        {"Analog input (mA)", {"A01", "A02"}},
        {"Temperature (\u00B0C)", {"Temperature_3", "Temperature_1", "Temperature_2"}},
        {"Value", {"A15", "P1_MDA"}},
        {"Voltage (V)", {"P1_U1", "P1_U2"}},
        {"Current (A)", {"P1_I1"}},
        {"Power factor", {"P1_FP1"}},
        {"Inputs and relays (on/off)", {"K00", "K01", "O01", "O02"}},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(lanesLast);
    // No channel at all: no group.
    EXPECT_TRUE(channelunits::groupByUnit(RecordTable().columns()).isEmpty());
}
