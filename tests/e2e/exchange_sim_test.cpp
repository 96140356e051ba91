/*
 * Runs the main model's verify and block-read exchanges against a simulated logger over a
 * pseudo-terminal pair, once for each link the test parameter names (RS-232 and GSM modem). SetUp
 * needs the pair and prepares an empty phone book and the setup log in a temporary directory. Each
 * test starts the simulator on end b, opens the model on end a, then drives each exchange with
 * finish. The exchange is not timer-driven, so finish waits real time only for the logger's answer
 * and calls tick by hand until the exchange ends.
 */
#include "session/MainModel.h"
#include "session/LogPanes.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/ReplyLog.h"
#include "support/SimPeer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PtyPair;
using kaspen::test::SimProcess;
using kaspen::test::waitUntil;

namespace {

// The program's main model on one end of a pseudo-terminal pair, the
// simulated logger on the other.
struct SimExchange : ::testing::TestWithParam<int> {
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok()) << "socat made no pseudo-terminal pair";
        test::emptyPhoneBook(dir.path());
        SetupLog::setPath(dir.filePath("SetupLog.txt"));
    }
    void TearDown() override
    {
        // Released in reverse order of construction: the reply log refers to the page set and the
        // page set to the model, so both go before the model.
        pages.reset();
        pageSet.reset();
        model.reset();
        sim.reset();
        SetupLog::setPath(QString());
    }
    int link() const { return GetParam(); }
    void startSim(const QStringList &extra = {})
    {
        // Only the GSM modem link selects the simulator's gsm front end; every other link runs it
        // as rs232.
        QStringList args = {"--port", pty.b(), "--frontend", link() == LinkGsmModem ? "gsm" : "rs232"};
        sim = std::make_unique<SimProcess>(args + extra);
        ASSERT_TRUE(sim->ok()) << sim->errorOutput().constData();
    }
    void open(const QByteArray &enquiry = "111111")
    {
        model = std::make_unique<MainModel>(ModelOrvelA);
        model->session().phoneBook().AddGsmEntry("000001", "0123456789", enquiry, "222222");
        // From here on, ticks come only from finish.
        model->exchange().setTimerDriven(false);
        pageSet = std::make_unique<PageSet>(*model);
        pages = std::make_unique<test::ReplyLog>(*pageSet);
        model->selectLink(Link(link()));
        ASSERT_TRUE(model->toggleSerialConnection(pty.a()));
    }
    // Lets the logger answer (real time), then runs the 100 ms ticks at once
    // until the exchange ends: a time-out takes no wall-clock time.
    QString finish(int answerMs)
    {
        QCoreApplication::processEvents();
        // Its result is ignored: on an answer or on running out of time, the ticks below follow
        // either way.
        waitUntil([this] { return !model->session().serialRecord().inProgress; }, answerMs);
        // The 1000-tick cap, at 100 ms a tick, covers 100 s of exchange time.
        for (int i = 0; i < 1000 && model->exchange().running(); ++i)
            model->exchange().tick();
        return model->exchange().statusText();
    }
    int answerMs() const { return link() == LinkGsmModem ? 15000 : 5000; }

    QTemporaryDir dir;
    PtyPair pty;
    std::unique_ptr<SimProcess> sim;
    test::RecordingSink sink;
    std::unique_ptr<MainModel> model;
    std::unique_ptr<PageSet> pageSet;
    std::unique_ptr<test::ReplyLog> pages; // the replies the pages took
};

} // namespace

TEST_P(SimExchange, VerifyThenReadBlock1)
{
    startSim();
    open();
    bool enabled = false;
    // Keeps the last value emitted while the verification runs.
    QObject::connect(model.get(), &MainModel::settingsSheetEnabled, [&](bool on) { enabled = on; });
    model->chooseSerialDevice("000001");
    EXPECT_EQ(finish(answerMs()), "Command Success");
    EXPECT_TRUE(model->session().verified());
    EXPECT_TRUE(enabled);
    EXPECT_EQ(model->session().serialRecord().stationIdText, "000001");
    EXPECT_GT(model->session().profile().relayCount, 0);

    // Emptied so that index 0 holds the first reply that readBlock(1) delivers.
    pages->clear();
    model->readBlock(1);
    EXPECT_EQ(finish(answerMs()), "Command Success");
    ASSERT_FALSE(pages->taken.isEmpty());
    EXPECT_EQ(pages->taken[0], "Device Setup 10002");
    EXPECT_TRUE(pages->texts[0].startsWith("#STC1:")) << pages->texts[0].constData();
    EXPECT_TRUE(pages->texts[0].endsWith("#"));
    EXPECT_TRUE(model->dataLogs().contains("#STC1:"));
    EXPECT_TRUE(sink.shown.isEmpty()) << sink.last().toStdString();
}

TEST_P(SimExchange, WrongPasswordIsAPasswordError)
{
    startSim();
    open("999999");
    model->chooseSerialDevice("000001");
    EXPECT_EQ(finish(answerMs()), "Password Error");
    EXPECT_FALSE(model->session().verified());
}

TEST_P(SimExchange, SilentLoggerTimesOut)
{
    startSim({"--fault", "none"});
    open();
    model->chooseSerialDevice("000001");
    // Waits only 1500 ms for an answer that does not come; the ticks then run the exchange to its
    // time-out.
    EXPECT_EQ(finish(1500), "Command Time Out");
    EXPECT_FALSE(model->session().verified());
}

// Names the two instances GsmModem and Rs232.
INSTANTIATE_TEST_SUITE_P(Links, SimExchange, ::testing::Values(int(LinkRs232), int(LinkGsmModem)),
                         [](const auto &info) { return info.param == LinkGsmModem ? "GsmModem" : "Rs232"; });
