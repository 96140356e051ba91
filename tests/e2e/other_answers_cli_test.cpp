// kaspen-cli against loggers that answer what was not asked: another logger
// on the line, and history records of other times or sent twice.

#include "support/ScriptedPeer.h"
#include "support/SimPeer.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kaspen::test::CliRun;
using kaspen::test::PtyPair;
using kaspen::test::runCli;
using kaspen::test::ScriptedPeer;
using kaspen::test::SimProcess;

namespace {

using OtherAnswers = kaspen::test::CliOnPty;

// Hourly records of 2026-03-05 from the hour asked, as the logger logs them.
QByteArray records(int hour, int count)
{
    // Each value is 40 plus the hour plus its place, joined by "|": records(6, 2) gives A00:46|47
    // with TM:260305060000, and T is the count, so T:2.
    QByteArray values;
    for (int i = 0; i < count; ++i)
        values += (i ? "|" : "") + QByteArray::number(40 + hour + i);
    return "#STD:000001;D:4;T:" + QByteArray::number(count) + ";TM:260305" + QByteArray::number(hour).rightJustified(2, '0')
        + "0000;A00:" + values + ";#";
}

// Dated 2026-03-01, outside the day downloaded, so the program must count it as another time and
// write none of it.
const QByteArray kOldRecord = "#STD:000001;D:4;T:1;TM:260301070000;A00:1;#";
// Answers every #STATUS#; the download-of-nothing test also sends it after a REDEEM reply, as the
// record that ends a download.
const QByteArray kStatus = "#STA:000001;L:120;A00:+23.5;K01:0101;O01:10;TM:2603051044;";

// The hour and count a REDEEM asks for; -1 for any other command.
std::pair<int, int> redeem(const QByteArray &command)
{
    // The day digit may be any of 0 to 9; the first capture is the hour and the second the count,
    // so "#REDEEM260305060006#" gives {6, 6}. The two digits between them are not read.
    static const QRegularExpression re(QStringLiteral("#REDEEM26030[0-9](\\d\\d)\\d\\d(\\d\\d)#"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(command));
    return m.hasMatch() ? std::pair{m.captured(1).toInt(), m.captured(2).toInt()} : std::pair{-1, 0};
}

} // namespace

TEST_F(OtherAnswers, AnotherLoggerOnTheLineStopsTheCommandUnlessAccepted)
{
    // The phone book's device 1 is 000001, so a logger that answers as 000042 is another one on
    // the same line.
    SimProcess sim({"--port", pty.b(), "--id", "000042"});
    ASSERT_TRUE(sim.ok()) << sim.errorOutput().constData();
    // Refused with exit 64, and the message names both IDs and the option that lets the command
    // through.
    CliRun r = runCli(device({"status"}));
    EXPECT_EQ(r.exitCode, 64) << r.out.constData() << r.err.constData();
    EXPECT_TRUE(r.err.contains("The logger on this line is 000042, not 000001.")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("--accept-other-station")) << r.err.constData();
    const QString cfg = dir.filePath("backup.cfg");
    // A backup meets the same check, and no file may be left under the ID that was asked for.
    r = runCli(device({"backup", "--out", cfg}));
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_FALSE(QFile::exists(cfg)); // nothing backed up under the wrong ID

    // With the option the command goes ahead, and the logger's own ID is shown as it sent it.
    r = runCli(device({"--accept-other-station", "status"}));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("#STA:000042")) << r.out.constData();
}

TEST_F(OtherAnswers, ADownloadWritesEachHourOnceAndCountsWhatItIgnored)
{
    // A logger that first sends an old record, and then every reply twice.
    bool first = true;
    ScriptedPeer peer(pty.b(), [&](const QByteArray &command) -> QList<ScriptedPeer::Answer> {
        if (command.contains("#STATUS#"))
            return {{kStatus}};
        const auto [hour, count] = redeem(command);
        if (hour < 0)
            return {};
        QList<ScriptedPeer::Answer> answers;
        // std::exchange hands back true only on the first REDEEM, so only the first reply is
        // preceded by the old record.
        if (std::exchange(first, false))
            answers.append({kOldRecord});
        // Each reply is sent twice, so every hour arrives twice and only its first copy may be
        // written.
        const QByteArray reply = records(hour, count);
        answers.append({reply, 300});
        answers.append({reply, 300});
        return answers;
    });
    ASSERT_TRUE(peer.ok());
    const QString out = dir.filePath("day.txt");
    const CliRun r = runCli(device({"download", "--from", "2026-03-05", "--to", "2026-03-05", "--per-request", "6",
                                    "--out", out}));
    EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    // The old record and the repeated replies are all counted as ignored, not written.
    EXPECT_TRUE(r.out.contains("24 records written, 5 ignored: other times")) << r.out.constData();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Each reply the program keeps is written as one line.
    EXPECT_EQ(all.count('\n'), 5) << all.constData(); // 00:00, then six hours a request
    EXPECT_FALSE(all.contains("TM:260301")) << all.constData();
    // Hour 00 was sent twice but is written once.
    EXPECT_EQ(all.count("TM:26030500"), 1);
}

TEST_F(OtherAnswers, ADownloadOfNothingButOtherTimesFails)
{
    ScriptedPeer peer(pty.b(), [&](const QByteArray &command) -> QList<ScriptedPeer::Answer> {
        if (command.contains("#STATUS#"))
            return {{kStatus}};
        // Any command other than a REDEEM gets no answer.
        if (redeem(command).first < 0)
            return {};
        // An old record, then the status record that ends a download.
        return {{kOldRecord}, {kStatus, 300}};
    });
    ASSERT_TRUE(peer.ok());
    const QString out = dir.filePath("day.txt");
    const CliRun r = runCli(device({"download", "--from", "2026-03-05", "--to", "2026-03-05", "--out", out}));
    // Only the old record came back, so nothing is written, the command fails and the ignored
    // count is 1.
    EXPECT_NE(r.exitCode, 0) << r.out.constData();
    EXPECT_TRUE(r.out.contains("0 records written, 1 ignored: other times")) << r.out.constData();
}

TEST_F(OtherAnswers, ABackupWhoseLastReadFailsSavesWhatWasRead)
{
    ScriptedPeer peer(pty.b(), [&](const QByteArray &command) -> QList<ScriptedPeer::Answer> {
        if (command.contains("#STATUS#"))
            return {{kStatus}};
        if (command.contains("#CHEACK1#"))
            return {{"#STC1:000001;TM:2603051044;PS:111111,222222;SA:2;SD:12,0,1;CP:0123,9;AP1:0555;ER:00;XH:23;#"}};
        if (command.contains("#CHEACK2#"))
            return {{"#STC2:000001;AD13:1,50.00,-10.0;PA:0000;#"}};
        if (command.contains("#CHEACK3#"))
            return {{"#STC3:000001;OUT1:0030;#"}};
        if (command.contains("#CHEACK4#"))
            return {{"the alarm delays are not here"}}; // not the block asked for
        return {};
    });
    ASSERT_TRUE(peer.ok());
    const QString cfg = dir.filePath("site.cfg");
    const CliRun r = runCli(device({"backup", "--out", cfg}));
    // Exit 67 means an incomplete backup: the output names the block that could not be read and
    // why.
    EXPECT_EQ(r.exitCode, 67) << r.out.constData() << r.err.constData();
    EXPECT_TRUE(r.out.contains("Incomplete: not read: #CHEACK4# (Data Error)")) << r.out.constData();
    QFile f(cfg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "what was read is saved";
    const QByteArray saved = f.readAll();
    // The file is kept even though the backup is incomplete, and it holds the items read from the
    // first block.
    EXPECT_TRUE(saved.contains("#SA:2#")) << saved.constData();
    // No #TD entry is saved.
    EXPECT_FALSE(saved.contains("#TD")) << saved.constData();
}
