// The Device Setup and Relay Output pages against the logger simulator on a
// pseudo-terminal: settings go out through the pages, the simulator answers,
// and reading the parameter blocks fills both pages again.

#include "pages/PageSet.h"
#include "session/MainModel.h"
#include "pages/device/DeviceSetupModel.h"
#include "pages/device/RelayOutputModel.h"
#include "support/PhoneBookScratch.h"
#include "support/SimPeer.h"
#include "support/RecordingSink.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::PtyPair;
using kaspen::test::waitUntil;

namespace {

// Uses KASPEN_SIM when it is set and non-empty; otherwise it falls back to kaspen-sim in
// KASPEN_BIN_DIR.
QString simulatorPath()
{
    const QString fromEnv = qEnvironmentVariable("KASPEN_SIM");
    return fromEnv.isEmpty() ? QStringLiteral(KASPEN_BIN_DIR "/kaspen-sim") : fromEnv;
}

// Milliseconds an exchange may take: RS232 answers at once, the GSM modem
// relays each part after a delay.
constexpr int ExchangeWaitMs = 20000;

// Runs one kaspen-sim process on one end of a pseudo-terminal pair and a MainModel with its
// PageSet on the other end. Each test calls start() first. exchange() turns each asynchronous
// command into a blocking step by counting exchangeFinished signals.
class DevicePagesE2E : public ::testing::Test {
protected:
    // Skips the test when the simulator binary is missing and stops at the first fatal failure, so
    // callers check IsSkipped() and HasFatalFailure() afterwards. On success the book holds
    // "000001" with enquiry password "111111" and setup password "222222", and the session is
    // verified.
    void start(int model, int link, const QStringList &simArgs)
    {
        if (!QFileInfo::exists(simulatorPath()))
            GTEST_SKIP() << "no simulator at " << simulatorPath().toStdString();
        ASSERT_TRUE(pty.ok()) << "socat made no pseudo-terminal pair";
        ASSERT_TRUE(dir.isValid());
        test::emptyPhoneBook(dir.path());

        sim.setProgram(simulatorPath());
        // The simulator takes the pty's b end and logs what it receives into sim.log, which
        // simLog() reads back. The caller's arguments choose its front end and model.
        sim.setArguments(QStringList{"--port", pty.b(), "--log", dir.filePath("sim.log")} + simArgs);
        sim.setProcessChannelMode(QProcess::SeparateChannels);
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(5000));
        // Standard error is accumulated across polls, so a "kaspen-sim:" line split over several
        // reads is still found. The model opens its side only after that line has appeared.
        ASSERT_TRUE(waitUntil([this] { return simErr.append(sim.readAllStandardError()).contains("kaspen-sim:"); }, 5000))
            << simErr.toStdString();

        main = std::make_unique<MainModel>(model);
        Session &s = main->session();
        // The page models the window and kaspen-cli share.
        pages = std::make_unique<PageSet>(*main);
        device = &pages->deviceSetup();
        relay = &pages->relayOutput();
        // Each finished exchange appends its status text. exchange() compares the list length
        // before and after to tell that its own command ended.
        QObject::connect(main.get(), &MainModel::exchangeFinished, [this](int, int, const QString &status) {
            finished.append(status);
        });

        // The entry must exist before chooseSerialDevice looks up "000001". Its setup password
        // "222222" is the prefix later seen in the simulator log and the batch table.
        s.phoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
        main->selectLink(Link(link));
        // The model opens the pty's a end, while the simulator holds b.
        ASSERT_TRUE(main->toggleSerialConnection(pty.a()));
        // Choosing the device runs an exchange, so it goes through exchange() and must reach
        // "Command Success" before verified() is checked.
        ASSERT_TRUE(exchange([this] { main->chooseSerialDevice("000001"); }));
        ASSERT_TRUE(s.verified());
    }

    void TearDown() override
    {
        // Pages go first because PageSet was built from *main. The simulator is then asked to
        // terminate and is killed if it has not exited within 3 s.
        pages.reset();
        main.reset();
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(3000))
                sim.kill();
        }
    }

    // Runs one command to its end; true for "Command Success".
    bool exchange(const std::function<void()> &send)
    {
        const int before = int(finished.size());
        send();
        // A timeout records a non-fatal failure and returns false, so the caller's ASSERT_TRUE
        // stops the test.
        if (!waitUntil([&] { return finished.size() > before; }, ExchangeWaitMs)) {
            ADD_FAILURE() << "the exchange did not finish";
            return false;
        }
        // On any other status, the sink's messages joined with '|' are printed with the failure.
        EXPECT_EQ(finished.last(), "Command Success") << sink.texts().join('|').toStdString();
        return finished.last() == "Command Success";
    }
    // std::invoke rather than ->*: GCC 12 with -fsanitize=address,undefined
    // at -O1 makes a wrong `this` of the member-function-pointer call in
    // these lambdas (the sanitizer suite crashed there).
    bool sendOk(bool (DeviceSetupModel::*press)())
    {
        // ASSERT_TRUE inside the lambda returns only from the lambda; exchange() still waits for a
        // finished signal afterwards.
        return exchange([this, press] { ASSERT_TRUE(std::invoke(press, device)); });
    }
    bool sendOk(bool (RelayOutputModel::*press)())
    {
        return exchange([this, press] { ASSERT_TRUE(std::invoke(press, relay)); });
    }
    // A missing or unreadable log gives an empty array, so the contains() checks fail rather than
    // throw.
    QByteArray simLog() const
    {
        QFile f(dir.filePath("sim.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Gives the relay's position in the Relay Output list, or -1 when the name is absent.
    int indexOf(const char *relayName) const { return int(relay->relayNames().indexOf(relayName)); }

    // Members are destroyed in reverse order, so the sink, pty and temporary directory outlive the
    // process and the models; TearDown ends those even earlier.
    test::RecordingSink sink;
    PtyPair pty;
    QTemporaryDir dir;
    QProcess sim;
    QByteArray simErr;
    std::unique_ptr<MainModel> main;
    std::unique_ptr<PageSet> pages;
    // Both point into *pages and are valid only between start() and TearDown.
    DeviceSetupModel *device = nullptr;
    RelayOutputModel *relay = nullptr;
    QStringList finished;
};

} // namespace

TEST_F(DevicePagesE2E, StationIdAndPasswordsChangeTheLoggerAndThePhoneBook)
{
    start(ModelOrvelA, LinkRs232, {"--frontend", "rs232", "--model", "A"});
    // A skip or fatal failure inside start() only returns from start(), so the test has to return
    // by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    PhoneBook &book = main->session().phoneBook();

    // The one-digit ID is sent as "000007". The book entry moves from "000001" to "000007", stays
    // current, and the serial record takes the same six digits.
    device->setStationId("7");
    device->leaveStationId();
    ASSERT_TRUE(sendOk(&DeviceSetupModel::sendStationId));
    EXPECT_TRUE(main->dataLogs().contains("Set success!"));
    EXPECT_TRUE(book.GsmIdExists("000007"));
    EXPECT_FALSE(book.GsmIdExists("000001"));
    EXPECT_EQ(book.CurrentGsmEntry().id, "000007");
    EXPECT_EQ(main->session().serialRecord().stationIdText, "000007");

    device->setEnquiryPassword("333333");
    device->setSetupPassword("444444");
    // Both passwords are sent together, and the current book entry takes both, so later commands
    // carry "444444".
    ASSERT_TRUE(sendOk(&DeviceSetupModel::sendPasswords));
    const GsmEntry e = book.CurrentGsmEntry();
    EXPECT_EQ(e.id, "000007");
    EXPECT_EQ(e.enquiryPassword, "333333");
    EXPECT_EQ(e.setupPassword, "444444");

    // The next command carries the new Setup password and is accepted.
    device->setAlarmPhone(1, "13800000001");
    ASSERT_TRUE(exchange([this] { ASSERT_TRUE(device->sendAlarmPhone(1)); }));
    // The simulator log shows the alarm phone command prefixed with the new setup password.
    EXPECT_TRUE(simLog().contains("444444#AP1:13800000001!#"));

    // What the logger holds now comes back with "#1".
    device->clear();
    ASSERT_TRUE(exchange([this] { main->readBlock(1); }));
    EXPECT_EQ(device->stationId(), "000007");
    EXPECT_EQ(device->enquiryPassword(), "333333");
    EXPECT_EQ(device->setupPassword(), "444444");
    EXPECT_EQ(device->alarmPhone(1), "13800000001");
    // The batch table records the station ID command with the new setup password as its prefix.
    EXPECT_EQ(main->session().batchTable().text(11002), "444444#ST:000007#");
}

// Sends every setting, then clears both pages and the batch table and reads block 1. Each value
// must come back into the pages and into the batch table as its setting command.
TEST_F(DevicePagesE2E, EverySettingReadsBackIntoBothPages)
{
    start(ModelOrvelA, LinkRs232, {"--frontend", "rs232", "--model", "A"});
    if (IsSkipped() || HasFatalFailure())
        return;
    // Model A has two relays and a status table of 22 rows.
    EXPECT_EQ(main->session().profile().relayCount, 2);
    EXPECT_EQ(relay->statusRowCount(), 22);

    device->setDateTime("2403051407");
    ASSERT_TRUE(sendOk(&DeviceSetupModel::sendDateTime));
    device->setLoggingIndex(4); // "30 Minute", SA code 3
    ASSERT_TRUE(sendOk(&DeviceSetupModel::sendLoggingInterval));
    device->setSmsUploadIndex(5); // "01 Hour"
    device->setControlCentre("0123456789");
    ASSERT_TRUE(sendOk(&DeviceSetupModel::sendSmsUpload));
    for (int n = 1; n <= 8; ++n) {
        // Alarm phone 4 is left empty; it reads back empty and leaves no batch table entry.
        device->setAlarmPhone(n, n == 4 ? QByteArray() : "1380000000" + QByteArray::number(n));
        // Capturing n by reference is fine because exchange() runs the lambda before the loop
        // moves on.
        ASSERT_TRUE(exchange([&] { ASSERT_TRUE(device->sendAlarmPhone(n)); })) << n;
    }
    relay->chooseRelay(indexOf("Relay_1"));
    relay->setTimeLapse("30");
    // Relay_1's "30" is left via leaveTimeLapse and reads back as "0030"; Relay_2 is given four
    // digits and is not left.
    relay->leaveTimeLapse();
    ASSERT_TRUE(sendOk(&RelayOutputModel::sendTimeLapse));
    relay->chooseRelay(indexOf("Relay_2"));
    relay->setTimeLapse("0005");
    ASSERT_TRUE(sendOk(&RelayOutputModel::sendTimeLapse));

    device->clear();
    relay->clear();
    // The batch table is cleared too, so the entries checked below come only from the read's
    // replies.
    main->session().batchTable().clear();
    ASSERT_TRUE(exchange([this] { main->readBlock(1); }));

    EXPECT_EQ(device->stationId(), "000001");
    EXPECT_TRUE(device->dateTime().startsWith("240305")) << device->dateTime().data();
    EXPECT_EQ(device->dateTime().size(), 10);
    EXPECT_EQ(device->enquiryPassword(), "111111");
    EXPECT_EQ(device->setupPassword(), "222222");
    EXPECT_EQ(device->loggingIndex(), 4);
    EXPECT_EQ(device->smsUploadIndex(), 5);
    EXPECT_EQ(device->controlCentre(), "0123456789");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(device->alarmPhone(n), n == 4 ? QByteArray() : "1380000000" + QByteArray::number(n)) << n;
    EXPECT_TRUE(device->gsmModuleOn());
    EXPECT_TRUE(device->simCardOn());
    EXPECT_EQ(device->signalStrength(), 23);
    // The column is the relay number: column 1 is Relay_1 and column 2 is Relay_2.
    EXPECT_EQ(relay->statusCell(RelayOutputModel::TimeLapseRow, 1).text, "0030");
    EXPECT_EQ(relay->statusCell(RelayOutputModel::TimeLapseRow, 2).text, "0005");

    // Every value read back is in the batch table as the command that sets it.
    const BatchCommandTable &t = main->session().batchTable();
    EXPECT_EQ(t.text(11002), "222222#ST:000001#");
    EXPECT_TRUE(t.text(11004).startsWith("222222#TM:240305"));
    EXPECT_EQ(t.text(11005), "222222#SA:3#");
    EXPECT_EQ(t.text(11006), "222222#SD:00,0,1#");
    EXPECT_EQ(t.text(11007), "222222#CP:0123456789!,5#");
    EXPECT_EQ(t.text(20031), "222222#AP1:13800000001!#");
    EXPECT_FALSE(t.contains(20034)); // empty number: nothing recorded
    EXPECT_EQ(t.text(20038), "222222#AP8:13800000008!#");
    EXPECT_EQ(t.text(14012), "222222#OT1:0030#");
    EXPECT_EQ(t.text(14022), "222222#OT2:0005#");

    // Switching states come with the status reply.
    relay->chooseRelay(indexOf("Relay_2"));
    // On/off index 0 on Relay_2 reads back as "On" and as "O2:1" in the batch table; Relay_1 stays
    // "Off" and "O1:0".
    relay->setOnOffIndex(0);
    ASSERT_TRUE(sendOk(&RelayOutputModel::sendOnOff));
    // The switching states arrive with the status query, not with block 1.
    ASSERT_TRUE(exchange([this] { main->statusQuery(); }));
    EXPECT_EQ(relay->statusCell(RelayOutputModel::OperationModeRow, 2), (RelayOutputModel::Cell{"On", true}));
    EXPECT_EQ(relay->statusCell(RelayOutputModel::OperationModeRow, 1), (RelayOutputModel::Cell{"Off", false}));
    EXPECT_EQ(t.text(14021), "222222#O2:1#");
    EXPECT_EQ(t.text(14011), "222222#O1:0#");
}

TEST_F(DevicePagesE2E, AssociatedAlarmsAreSetAndReadBack)
{
    start(ModelOrvelA, LinkRs232, {"--frontend", "rs232", "--model", "A"});
    if (IsSkipped() || HasFatalFailure())
        return;
    relay->chooseRelay(indexOf("Relay_1"));
    // Every channel row is set to Off first, so only the three chosen rows are non-zero in the
    // sent string.
    for (int row = 0; row < RelayOutputModel::ChannelCount; ++row)
        relay->setRelayControl(row, "Off");
    relay->setRelayControl(0, "H - High Alert");
    relay->setRelayControl(2, "L - Low Alert");
    // In "10200000000000001000000000", High is "1" at position 0, Low is "2" at position 2, and On
    // is "1" at position 16; every other position is "0".
    relay->normaliseRelayControls();
    relay->setRelayControl(16, "On");
    ASSERT_TRUE(sendOk(&RelayOutputModel::sendAssociation));
    EXPECT_TRUE(simLog().contains("222222#OC1:10200000000000001000000000#"));

    relay->clear();
    ASSERT_TRUE(exchange([this] { main->readBlock(3); }));
    EXPECT_EQ(relay->storedAssociation(1), "10200000000000001000000000");
    // Status rows are two below the control rows: control row 0 shows in status row 2, row 2 in
    // row 4, and row 16 in row 18.
    EXPECT_EQ(relay->statusCell(2, 1), (RelayOutputModel::Cell{"H", true}));
    EXPECT_EQ(relay->statusCell(3, 1), (RelayOutputModel::Cell{"Off", false}));
    EXPECT_EQ(relay->statusCell(4, 1), (RelayOutputModel::Cell{"L", true}));
    EXPECT_EQ(relay->statusCell(18, 1), (RelayOutputModel::Cell{"On", true}));
    EXPECT_EQ(main->session().batchTable().text(14013), "222222#OC1:10200000000000001000000000#");
    relay->chooseRelay(indexOf("Relay_1"));
    // Choosing Relay_1 again fills the controls with the long names "High" and "Low", while the
    // status table holds "H" and "L".
    EXPECT_EQ(relay->relayControl(0), "High");
    EXPECT_EQ(relay->relayControl(2), "Low");
    EXPECT_EQ(relay->relayControl(16), "On");
    EXPECT_EQ(relay->relayControl(17), "Off");
}

TEST_F(DevicePagesE2E, OrvelBThroughTheGsmModem)
{
    // The GSM front end waits 250 ms before and between relayed parts, which ExchangeWaitMs allows
    // for.
    start(ModelOrvelB, LinkGsmModem, {"--frontend", "gsm", "--model", "B", "--sms-delay", "250", "--sms-gap", "250"});
    if (IsSkipped() || HasFatalFailure())
        return;
    // Model B has four relays, and the relay list names all four.
    EXPECT_EQ(main->session().profile().relayCount, 4);
    EXPECT_EQ(relay->relayNames().size(), 4);
    device->setEthernetUploadIndex(1); // "05 Second", SD code 12
    ASSERT_TRUE(sendOk(&DeviceSetupModel::sendEthernetUpload));
    // Over the GSM modem the command travels inside an AT+BJSD line, together with the book
    // entry's phone number.
    EXPECT_TRUE(simLog().contains("AT+BJSD=10,0123456789,222222#SD:12,0,1#"));
    relay->chooseRelay(indexOf("Relay_4"));
    relay->setTimeLapse("0100");
    ASSERT_TRUE(sendOk(&RelayOutputModel::sendTimeLapse));

    device->clear();
    ASSERT_TRUE(exchange([this] { main->readBlock(1); }));
    EXPECT_EQ(device->ethernetUploadIndex(), 1);
    EXPECT_EQ(device->stationId(), "000001");
    // Relay_4's time lapse reads back in status column 4.
    EXPECT_EQ(relay->statusCell(RelayOutputModel::TimeLapseRow, 4).text, "0100");
    EXPECT_EQ(main->session().batchTable().text(11006), "222222#SD:12,0,1#");
    EXPECT_EQ(main->session().batchTable().text(14042), "222222#OT4:0100#");
}
