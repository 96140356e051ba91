// Batch runs against the simulated logger (kaspen-sim) over a socat
// pseudo-terminal pair, driven through the main model as kaspen-cli does:
// a file of mixed settings applied in one run and read back, a refused
// command in the middle of a run, Init from the default file, and the port
// going away in the middle of a run.

#include "session/MainModel.h"
#include "base/Clock.h"
#include "protocol/ReplyItems.h"
#include "cli/BatchCommands.h"
#include "pages/PageSet.h"
#include "support/ReplyLog.h"
#include "pages/batch/BatchSetupModel.h"
#include "records/ConfigFile.h"
#include "support/PhoneBookScratch.h"
#include "support/SimPeer.h"
#include "support/RecordingSink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PtyPair;
using kaspen::test::SimProcess;

// Thin wrapper that returns whether cond became true within ms milliseconds.
bool waitFor(const std::function<bool()> &cond, int ms) { return kaspen::test::waitUntil(cond, ms); }

namespace {

const QString Success = QStringLiteral("Command Success");

// Member order sets the construction order: pages are built on model and replies on pages, and all
// are destroyed in reverse, after TearDown has already stopped the simulator.
struct SimBatch : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        // Each test's phone book knows device 000001, with 111111 for reads and 222222 for sets.
        model.session().phoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
    }
    void TearDown() override { sim.reset(); }

    // Starts the simulator on the peer's end and waits until it serves it.
    bool startSim(const QStringList &extra = {})
    {
        // logger.json starts absent in the scratch directory; the simulator keeps its state there.
        sim = std::make_unique<SimProcess>(QStringList{"--port", pty.b(), "--state", dir.filePath("logger.json")} + extra);
        return sim->ok();
    }

    // Connects the port and chooses the device: the connect-time status query.
    bool connectDevice()
    {
        model.selectLink(LinkRs232);
        if (!model.toggleSerialConnection(pty.a()))
            return false;
        model.serialConnectionIds();
        model.chooseSerialDevice("000001");
        // Waits up to 20 s for the status query of the connection to verify the session and end.
        return waitFor([&] { return model.session().verified() && !model.exchange().running(); }, 20000);
    }

    // Runs one query to its end; the reply the pages took under code.
    QByteArray query(const std::function<void()> &send, int code)
    {
        // The return of the first wait is ignored, so an exchange that finished before it was seen
        // running still passes through. replies.taken entries end in " <code>", and the text of
        // the first match is returned, or empty if the pages took nothing under code.
        replies.clear();
        send();
        waitFor([&] { return model.exchange().running(); }, 2000);
        waitFor([&] { return !model.exchange().running(); }, 45000);
        for (int i = 0; i < replies.taken.size(); ++i)
            if (replies.taken[i].endsWith(QLatin1Char(' ') + QString::number(code)))
                return replies.texts[i];
        return {};
    }

    QString writeCfg(const char *name, const std::vector<std::pair<int, QByteArray>> &entries)
    {
        std::vector<ConfigRow> rows;
        for (const auto &[code, text] : entries)
            rows.push_back({QByteArray::number(qlonglong(rows.size() + 1)).rightJustified(2, '0'), text, code, true});
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeConfigFile(path, rows, kaspen::clock().now()));
        return path;
    }

    QStringList statuses()
    {
        QStringList s;
        for (int r = 0; r < pages.batchSetup().list().rowCount(); ++r)
            s << pages.batchSetup().list().row(r).status;
        return s;
    }

    kaspen::test::ScratchBooks dir; // before the model: its phone book lives there
    PtyPair pty;
    std::unique_ptr<SimProcess> sim;
    kaspen::test::RecordingSink sink;
    MainModel model{ModelOrvelA};
    PageSet pages{model};
    kaspen::test::ReplyLog replies{pages};
};

// One setting of the file and where reading the logger back shows it.
struct Setting {
    int code;
    QByteArray command; // after the password
    int block;          // 1..4 parameter block, 0 status record
    QByteArray key;
    QByteArray value;   // what GetItemValue gives; a trailing '*' means "starts with"
};

// Yields 43 settings: SA, CP, 8 AP, AD00, AD13, AD14, 6 AD01 to AD06, 6 AD07 to AD12, PA, 3 LP, 6
// output settings and 8 TD.
std::vector<Setting> mixedSettings()
{
    std::vector<Setting> s;
    s.push_back({11005, "#SA:3#", 1, "SA:", "3"});
    s.push_back({11007, "#CP:0555123456!,4#", 1, "CP:", "0555123456,4"});
    for (int n = 1; n <= 8; ++n) {
        const QByteArray num = "055500000" + QByteArray::number(n);
        // For n = 1 the code is 20031, the command "#AP1:0555000001!#" and the expected value
        // "0555000001", without the "!".
        s.push_back({20030 + n, "#AP" + QByteArray::number(n) + ":" + num + "!#", 1, "AP" + QByteArray::number(n) + ":", num});
    }
    s.push_back({12002, "#AD00:95.00,0.000,0.000,1,85.00,15.00#", 2, "AD00:", "95.00,0.000,0.000,1,85.00,15.00"});
    s.push_back({12003, "#AD13:1,40.00,-8.00#", 2, "AD13:", "1,40.00,-8.00"});
    s.push_back({12004, "#AD14:2,45.00,-2.00#", 2, "AD14:", "2,45.00,-2.00"});
    for (int n = 1; n <= 6; ++n) {
        // For n = 3: code 12008, key AD03, value "23.00,4.000,4.000,1,13.00,5.000".
        const QByteArray v = "2" + QByteArray::number(n) + ".00,4.000,4.000,1,1" + QByteArray::number(n) + ".00,5.000";
        const QByteArray key = "AD0" + QByteArray::number(n) + ":";
        s.push_back({12005 + n, "#" + key + v + "#", 2, key, v});
    }
    for (int n = 3; n <= 8; ++n) {
        const QByteArray v = "1.000,0.000,1.000,2,3" + QByteArray::number(n) + ".00,1" + QByteArray::number(n) + ".00";
        // 4 + n padded to two digits gives keys AD07 (n = 3) up to AD12 (n = 8), with codes 12207
        // to 12212.
        const QByteArray key = "AD" + QByteArray::number(4 + n).rightJustified(2, '0') + ":";
        s.push_back({12204 + n, "#" + key + v + "#", 2, key, v});
    }
    s.push_back({13001, "#PA:40000000000#", 2, ";PA:", "40000000000*"});
    for (int n = 1; n <= 3; ++n)
        s.push_back({13001 + n, "#LP" + QByteArray::number(n) + ":0000012" + QByteArray::number(n) + "#", 0,
                     "P0" + QByteArray::number(n) + ":", "12" + QByteArray::number(n)});
    // O1:1 and O2:0 are both checked against the same status item, O01, expected as "10".
    s.push_back({14011, "#O1:1#", 0, "O01:", "10"});
    s.push_back({14012, "#OT1:0030#", 1, "OUT1:", "0030"});
    s.push_back({14013, "#OC1:10200000000000001000000000#", 3, "COUT1:", "10200000000000001000000000"});
    s.push_back({14021, "#O2:0#", 0, "O01:", "10"});
    s.push_back({14022, "#OT2:0045#", 1, "OUT2:", "0045"});
    s.push_back({14023, "#OC2:01000000000000000100000000#", 3, "COUT2:", "01000000000000000100000000"});
    for (int n = 1; n <= 8; ++n)
        s.push_back({20000 + n, "#TD" + QByteArray::number(n) + ":00" + QByteArray::number(10 + n) + "#", 4,
                     "TD" + QByteArray::number(n) + ":", "00" + QByteArray::number(10 + n)});
    return s;
}

TEST_F(SimBatch, MixedSettingsFileAppliedInOneRunAndReadBack)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(connectDevice());
    const std::vector<Setting> settings = mixedSettings();
    ASSERT_GE(settings.size(), 40u);
    std::vector<std::pair<int, QByteArray>> entries;
    for (const Setting &s : settings)
        entries.emplace_back(s.code, "999999" + s.command); // made for another device's password
    const QString path = writeCfg("mixed.cfg", entries);

    QByteArray printed;
    // The third argument false leaves the station ID as written; the printer callback receives
    // each result line with its newline.
    const int exit = batchcli::apply(pages, path, false, [&](const QByteArray &l) { printed += l; });
    EXPECT_EQ(exit, 0) << printed.constData();
    const QStringList st = statuses();
    ASSERT_EQ(st.size(), int(settings.size()));
    for (int r = 0; r < st.size(); ++r)
        EXPECT_EQ(st[r], Success) << r << " " << pages.batchSetup().list().row(r).text.constData();
    EXPECT_EQ(printed.count('\n'), int(settings.size()));
    // Row 01 is SA:3, printed as "30 Minute".
    EXPECT_TRUE(printed.startsWith("01\tData Logging Interval\t30 Minute\tCommand Success\n")) << printed.constData();
    EXPECT_FALSE(pages.batchSetup().running());

    // Read the logger back: every value is there.
    std::map<int, QByteArray> blocks;
    for (int n = 1; n <= 3; ++n)
        blocks[n] = query([&] { model.readBlock(n); }, n == 1 ? codes::ReadBlock1 : n == 2 ? codes::ReadBlock2 : codes::ReadBlock3);
    blocks[4] = query([&] { model.session().SubmitCommand(codes::ReadBlock4, "111111#CHEACK4#"); }, codes::ReadBlock4);
    blocks[0] = query([&] { model.statusQuery(); }, codes::Status);
    for (const Setting &s : settings) {
        const QByteArray &text = blocks[s.block];
        ASSERT_FALSE(text.isEmpty()) << "block " << s.block;
        const QByteArray got = GetItemValue(text, s.key, 0).value;
        if (s.value.endsWith('*'))
            EXPECT_TRUE(got.startsWith(s.value.chopped(1))) << s.key.constData() << " " << got.constData();
        else
            EXPECT_EQ(got, s.value) << s.key.constData();
    }
    EXPECT_TRUE(sink.shown.isEmpty()) << sink.last().toStdString();
}

TEST_F(SimBatch, RefusedCommandShowsFailAndTheRunGoesOn)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(connectDevice());
    const QString path = writeCfg("refused.cfg", {{11004, "222222#TM:99999999999#"}, {11005, "222222#SA:9#"},
                                                  {11007, "222222#CP:!,1#"}, {20031, "222222#AP1:0555!#"}});
    QByteArray printed;
    const int exit = batchcli::apply(pages, path, false, [&](const QByteArray &l) { printed += l; });
    // The 11-digit TM and SA:9 are refused, while CP with an empty number and AP1 succeed. The run
    // does not stop at the first refusal, and its exit is ResultRefused.
    EXPECT_EQ(statuses(), QStringList({"Command Fail ", "Command Fail ", Success, Success}));
    EXPECT_EQ(exit, ResultRefused);
    EXPECT_TRUE(printed.contains("01\tDate / Time\t99999999999\tCommand Fail \n")) << printed.constData();
}

TEST_F(SimBatch, AutoStationIdGivesTheNextDeviceTheNextId)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(connectDevice());
    const QString path = writeCfg("station.cfg", {{11002, "222222#ST:000041#"}, {11005, "222222#SA:1#"}});
    // With auto station ID the file's 000041 goes out as the next number, 000042, both in the row
    // and in the session's serial record.
    EXPECT_EQ(batchcli::apply(pages, path, true, [](const QByteArray &) {}), 0);
    EXPECT_EQ(pages.batchSetup().list().row(0).parameters, "000042");
    EXPECT_EQ(model.session().serialRecord().stationIdText, "000042");
    const QByteArray block1 = query([&] { model.readBlock(1); }, codes::ReadBlock1);
    EXPECT_TRUE(block1.startsWith("#STC1:000042;")) << block1.constData();
}

TEST_F(SimBatch, InitBringsTheLoggerToTheDefaultFile)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(connectDevice());
    sink.answer = true; // "Please confirm to initialize the device."
    model.init();
    ASSERT_TRUE(pages.batchSetup().running());
    // Done only when neither the batch nor an exchange is running and no row is left at Ready or
    // Command Sending; up to 120 s.
    ASSERT_TRUE(waitFor(
        [&] {
            if (pages.batchSetup().running() || model.exchange().running())
                return false;
            for (const QString &s : statuses())
                if (s == QLatin1String("Ready") || s == QLatin1String("Command Sending"))
                    return false;
            return true;
        },
        120000));
    const QStringList st = statuses();
    EXPECT_GE(st.size(), 40);
    EXPECT_EQ(st.count(Success), st.size()) << st.join(QLatin1Char('|')).toStdString();
    const QByteArray block1 = query([&] { model.readBlock(1); }, codes::ReadBlock1);
    EXPECT_EQ(GetItemValue(block1, "SA:", 0).value, "1");
    // Init leaves alarm phone 1 empty and AD13 at "1,50.00,-10.0".
    EXPECT_EQ(GetItemValue(block1, "AP1:", 0).value, "");
    const QByteArray block2 = query([&] { model.readBlock(2); }, codes::ReadBlock2);
    EXPECT_EQ(GetItemValue(block2, "AD13:", 0).value, "1,50.00,-10.0");
}

TEST_F(SimBatch, PortGoneInTheMiddleOfARunEndsItCleanly)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(connectDevice());
    std::vector<std::pair<int, QByteArray>> entries;
    // Eight rows, so some are still unsent when the port is stopped after two successes.
    for (int n = 1; n <= 8; ++n)
        entries.emplace_back(20000 + n, "222222#TD" + QByteArray::number(n) + ":0020#");
    BatchSetupModel &batch = pages.batchSetup();
    ASSERT_TRUE(batch.openConfigFile(writeCfg("gone.cfg", entries)));
    batch.selectAll();
    ASSERT_TRUE(batch.startBatchRun());
    // Two commands through, then the line goes away.
    ASSERT_TRUE(waitFor([&] { return statuses().count(Success) >= 2; }, 20000));
    // Stopping the pair removes the port under a running batch.
    pty.stop();
    ASSERT_TRUE(waitFor([&] { return !batch.running(); }, 10000));
    const QStringList st = statuses();
    EXPECT_GE(st.count(Success), 2);
    EXPECT_EQ(st.count(QStringLiteral("Ready")), 0) << st.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(st.count(QStringLiteral("Command Sending")), 0) << st.join(QLatin1Char('|')).toStdString();
    // The row that was out when the line went gets a failure, the rest nothing.
    const int failed = st.count(QStringLiteral("Connection Error")) + st.count(QStringLiteral("Command Send Fail"));
    // Exactly one row, the one in flight, ends with one of the two failure texts.
    EXPECT_EQ(failed, 1) << st.join(QLatin1Char('|')).toStdString();
    // Every row is a success, that one failure, or left with an empty status.
    EXPECT_EQ(st.count(Success) + failed + st.count(QString()), st.size());
    // The batch buttons come back within 2 s of the run ending.
    ASSERT_TRUE(waitFor([&] { return batch.batchButtonsEnabled(); }, 2000));
}

} // namespace
