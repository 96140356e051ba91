// Every setting by its name, against the simulated logger over a socat
// pseudo-terminal, for both models: the shipped default file applied and
// compared is the same on every row (or an action); one setting changed by
// name is then exactly one differing row, and reads back by name. A refused
// value and an unknown name stop before anything is sent.

#include "support/SimPeer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::CliRun;
using kaspen::test::PtyPair;
using kaspen::test::runCli;
using kaspen::test::SimProcess;

namespace {

QList<QByteArray> linesWith(const QByteArray &out, const QByteArray &part)
{
    QList<QByteArray> found;
    for (const QByteArray &line : out.split('\n'))
        if (line.contains(part))
            found << line;
    return found;
}

// A simulated logger of a model on a pseudo-terminal, in the phone book of
// its own data directory; run() gives it a command of kaspen-cli.
struct SimulatedLogger {
    explicit SimulatedLogger(const QString &model) : model(model)
    {
        if (!pty.ok())
            return;
        sim = std::make_unique<SimProcess>(QStringList{"--port", pty.b(), "--model", model, "--state", data.filePath("logger.json")});
        ready = sim->ok()
            && kaspen::test::addLoggerOne(data.path()).exitCode == 0;
    }
    CliRun run(const QStringList &command) const
    {
        return runCli(QStringList{"--data-dir", data.path(), "--model", model, "--link", "rs232", "--port", pty.a(),
                                  "--device", "1"}
                      + command);
    }
    QString model;
    QTemporaryDir data;
    PtyPair pty;
    std::unique_ptr<SimProcess> sim;
    bool ready = false;
};

class SettingsCli : public ::testing::TestWithParam<const char *> {};

TEST_P(SettingsCli, DefaultFileComparesSameAndOneSettingSetByNameIsTheOneRowThatDiffers)
{
    const QString model = QString::fromLatin1(GetParam());
    const SimulatedLogger logger(model);
    ASSERT_TRUE(logger.ready);
    const QString defaults = QStringLiteral(KASPEN_BIN_DIR "/ORVEL-%1.cfg").arg(model);

    const CliRun apply = logger.run({"apply", defaults});
    ASSERT_EQ(apply.exitCode, 0) << apply.out.constData() << apply.err.constData();
    const CliRun same = logger.run({"diff", defaults});
    EXPECT_EQ(same.exitCode, 0) << same.out.constData() << same.err.constData();
    const int rows = int(linesWith(same.out, "\t").size());
    EXPECT_GT(rows, 40);
    EXPECT_EQ(linesWith(same.out, "\tsame\t").size() + linesWith(same.out, "\taction\t").size(), rows) << same.out.constData();
    EXPECT_TRUE(linesWith(same.out, "not readable").isEmpty()) << same.out.constData();

    // One setting changed by its name: exactly that row differs.
    const CliRun set = logger.run({"set", "data logging interval", "30 Minute"});
    ASSERT_EQ(set.exitCode, 0) << set.out.constData() << set.err.constData();
    const CliRun differs = logger.run({"diff", defaults});
    EXPECT_EQ(differs.exitCode, 1) << differs.out.constData();
    const QList<QByteArray> different = linesWith(differs.out, "\tdifferent\t");
    ASSERT_EQ(different.size(), 1) << differs.out.constData();
    EXPECT_TRUE(different[0].contains("\tData Logging Interval\t05 Minute\t30 Minute")) << different[0].constData();

    const CliRun get = logger.run({"get", "Data Logging Interval", "Temperature Sensor_1 Alert High"});
    EXPECT_EQ(get.exitCode, 0) << get.err.constData();
    EXPECT_EQ(get.out, "Data Logging Interval\t30 Minute\nTemperature Sensor_1 Alert High\t50.00 \u00B0C\n");
}

INSTANTIATE_TEST_SUITE_P(Models, SettingsCli, ::testing::Values("A", "B"));

TEST(SettingsCliNames, ValuesSetThroughThePageAndNamesThatAreNone)
{
    const SimulatedLogger logger(QStringLiteral("A"));
    ASSERT_TRUE(logger.ready);

    // A row of several fields: the one named changes, the others stay as the logger had them.
    const CliRun set = logger.run({"set", "Temperature Sensor_2 Alert Low", "-10.5"});
    ASSERT_EQ(set.exitCode, 0) << set.out.constData() << set.err.constData();
    EXPECT_EQ(set.out, "Temperature Sensor_2\tCommand Success\n");
    const CliRun back = logger.run({"get", "temperature sensor_2 alert low", "Temperature Sensor_2 Alert High",
                                                    "Temperature Sensor_2 Operation Mode"});
    EXPECT_EQ(back.out, "Temperature Sensor_2 Alert Low\t-10.5 \u00B0C\nTemperature Sensor_2 Alert High\t35.00 \u00B0C\n"
                        "Temperature Sensor_2 Operation Mode\tCapture Enable\n")
        << back.err.constData();

    // The page's own check refuses the value: nothing is sent.
    const CliRun refused = logger.run({"set", "Temperature Sensor_2 Alert High", "200"});
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_TRUE(refused.err.contains("Temperature Sensor_2 Alert High is Range -125 to 155!")) << refused.err.constData();
    EXPECT_TRUE(linesWith(refused.out, "#AD14:").isEmpty()) << refused.out.constData();

    // An unknown name stops before the logger is asked anything.
    const CliRun unknown = logger.run({"get", "Data Loging Intervall"});
    EXPECT_EQ(unknown.exitCode, 65);
    EXPECT_TRUE(unknown.err.contains("Data Logging Interval")) << unknown.err.constData();
    EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.constData();

    // The list: one line per field, name first; with --read the logger's value last.
    const CliRun list = runCli({"settings"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains("Data Logging Interval\t11005\t\t00 | 01 Minute | 05 Minute | 15 Minute | 30 Minute | "
                                  "60 Minute\n"))
        << list.out.constData();
    EXPECT_TRUE(list.out.contains("Temperature Sensor_2 Alert High\t12004\t\u00B0C\t-125 to 155\n"));
    const CliRun read = logger.run({"settings", "--read"});
    EXPECT_EQ(read.exitCode, 0) << read.err.constData();
    EXPECT_TRUE(read.out.contains("Temperature Sensor_2 Alert Low\t12004\t\u00B0C\t-125 to 155\t-10.5\n")) << read.out.constData();
    EXPECT_EQ(read.out.count('\n'), list.out.count('\n'));
}

} // namespace
