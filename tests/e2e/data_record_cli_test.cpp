// kaspen-cli query and download against the simulated logger on a
// pseudo-terminal at 9600 baud.

#include "base/DurableFile.h"
#include "support/SimPeer.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using kaspen::test::PtyPair;
using kaspen::test::SimProcess;
using kaspen::test::CliRun;
using kaspen::test::runCli;
using kaspen::test::waitUntil;

namespace {

// Returns a file's lines, each still ending in '\r'. The empty piece after the final "\r\n" is
// dropped, so an empty file gives no lines and "a#\r\nb#\r\n" gives two. A missing file also gives
// no lines.
QList<QByteArray> fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    // Every line of a download must be complete, so a file may only end right after "#\r\n".
    EXPECT_TRUE(all.isEmpty() || all.endsWith("#\r\n")) << "the file ends inside a line";
    QList<QByteArray> lines = all.split('\n');
    lines.removeLast();
    return lines;
}

struct DataRecordCli : kaspen::test::CliOnPty {
    void SetUp() override
    {
        CliOnPty::SetUp();
        if (HasFatalFailure())
            return;
        // Hourly records over four days of history at 9600 baud. Test days fall inside that span.
        sim = std::make_unique<SimProcess>(
            QStringList{"--port", pty.b(), "--baud", "9600", "--log-interval", "4", "--history-days", "4"});
        ASSERT_TRUE(sim->ok()) << sim->errorOutput().constData();
    }
    std::unique_ptr<SimProcess> sim;
};

} // namespace

TEST_F(DataRecordCli, QueryPrintsTheTableOrWritesCsv)
{
    const QDateTime at(QDate::currentDate().addDays(-3), QTime(6, 0));
    const QString when = at.toString("yyyy-MM-dd HH:mm");
    // Five records from the given time: a header line plus one tab-separated line per record.
    CliRun r = runCli(device({"query", "--at", when, "--count", "5"}));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6) << r.out.constData();
    EXPECT_TRUE(lines[0].startsWith("Count\tHeader\tStation ID\tDate\tTime\tHumidity\t")) << lines[0].constData();
    EXPECT_TRUE(lines[1].startsWith("1\tSTD\t000001\t" + at.toString("MM/dd/yyyy").toLatin1() + "\t06:00:00\t"));
    // The fifth record is four hours after the first, since --log-interval 4 gives hourly records.
    EXPECT_TRUE(lines[5].startsWith("5\tSTD\t000001\t" + at.toString("MM/dd/yyyy").toLatin1() + "\t10:00:00\t"));

    const QString csv = dir.filePath("q.csv");
    r = runCli(device({"query", "--at", when, "--count", "3", "--csv", csv}));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = f.readAll().split('\n');
    ASSERT_EQ(rows.size(), 5); // header, three rows, the empty rest
    // The CSV writes the date as yyyy-MM-dd, where the printed table used MM/dd/yyyy.
    EXPECT_TRUE(rows[1].startsWith("1,STD,000001," + at.toString("yyyy-MM-dd").toLatin1() + ",06:00:00,"));

    // A time that is not "yyyy-MM-dd HH:mm" is a usage error, exit code 65.
    EXPECT_EQ(runCli(device({"query", "--at", "yesterday", "--count", "3"})).exitCode, 65);
}

TEST_F(DataRecordCli, DownloadRunsToTheEndAndCtrlCKeepsWholeLines)
{
    const QString day = QDate::currentDate().addDays(-3).toString("yyyy-MM-dd");
    const QString out = dir.filePath("day.txt");
    CliRun r = runCli(device({"download", "--from", day, "--to", day, "--out", out, "--per-request", "20"}));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("24 records in 3 replies written to")) << r.out.constData();
    EXPECT_TRUE(r.err.contains("24/24 records")) << r.err.constData();
    // One line per reply: three replies give three lines for the 24 records of the day.
    EXPECT_EQ(fileLines(out).size(), 3);

    // Ctrl+C in the middle of a longer download.
    const QString from = QDate::currentDate().addDays(-4).toString("yyyy-MM-dd");
    const QString part = dir.filePath("part.txt");
    QProcess p;
    // One record a line, so that lines and records can be counted alike.
    p.start(QStringLiteral(KASPEN_BIN_DIR "/kaspen-cli"),
            device({"download", "--from", from, "--to", day, "--out", part, "--per-request", "1"}));
    // The lines go to a temporary file beside part.txt until the end.
    ASSERT_TRUE(waitUntil([&] { return fileLines(kaspen::temporaryFilesOf(part).value(0)).size() >= 3; }, 60000));
    EXPECT_FALSE(QFile::exists(part));
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(20000));
    // 130 is 128 plus SIGINT's number 2, the usual exit status for a run ended by Ctrl+C.
    EXPECT_EQ(p.exitCode(), 130);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("DownLoad Cancel Success!")) << err.constData();
    const QList<QByteArray> lines = fileLines(part);
    // After the interrupt the lines kept are moved to part.txt, and the count in the message
    // matches them line for line.
    EXPECT_GE(lines.size(), 3);
    EXPECT_TRUE(err.contains(QByteArray::number(lines.size()) + " records saved in")) << err.constData();
}

// convert turns a downloaded day into the CSV that a query of the same
// records writes; damaged lines are skipped and named.
TEST_F(DataRecordCli, ConvertWritesTheDownloadedDayAsTheQueryWouldList)
{
    const QDate day = QDate::currentDate().addDays(-2);
    const QString txt = dir.filePath("day.txt");
    CliRun r = runCli(device({"download", "--from", day.toString("yyyy-MM-dd"), "--to", day.toString("yyyy-MM-dd"),
                              "--out", txt, "--per-request", "10"}));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString queried = dir.filePath("query.csv");
    // Queries the same day from midnight, 24 hourly records, to compare against convert's output.
    r = runCli(device({"query", "--at", day.toString("yyyy-MM-dd") + " 00:00", "--count", "24", "--csv", queried}));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    const QString converted = dir.filePath("convert.csv");
    r = runCli({"convert", txt, "--csv", converted});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "24 records written to " + converted.toLocal8Bit() + "\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    QFile a(queried), b(converted);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray csv = b.readAll();
    EXPECT_EQ(csv, a.readAll());
    // 25 lines: the header plus 24 records, each ending in "\r\n".
    EXPECT_EQ(csv.count("\r\n"), 25);
    EXPECT_TRUE(csv.contains("\r\n24,STD,000001," + day.toString("yyyy-MM-dd").toLatin1() + ",23:00:00,"));

    // A damaged line: the rest is converted, the line named.
    const int damaged = int(fileLines(txt).size()) + 1;
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("4:#STD:000001;D:4;T:2;TM:260101000000;A00:1;#\r\n");
    }
    r = runCli({"convert", txt, "--csv", converted});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("1 damaged line skipped (line " + QByteArray::number(damaged) + ")")) << r.err.constData();
    // Nothing readable: exit 5, nothing written; no file: 66; no --csv: usage.
    const QString junk = dir.filePath("junk.txt");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a download\n");
    }
    r = runCli({"convert", junk, "--csv", dir.filePath("junk.csv")});
    // Exit code 5 when no line is readable, and the CSV is not created.
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_FALSE(QFile::exists(dir.filePath("junk.csv")));
    EXPECT_EQ(runCli({"convert", dir.filePath("missing.txt"), "--csv", converted}).exitCode, 66);
    EXPECT_EQ(runCli({"convert", txt}).exitCode, 65);
    // convert works on a file alone, so a link option is a usage error.
    EXPECT_EQ(runCli({"convert", txt, "--csv", converted, "--link", "rs232"}).exitCode, 65);
}
