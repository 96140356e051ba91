// A usage error of any of the three programs is two lines: what was wrong,
// and where to look; exit 65. --help stays whole.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    bool finished = false;
    // Stays -1 when the program did not end normally (crash or kill), so a killed run never
    // matches 65 or 0.
    int exitCode = -1;
    QString out;
    // Standard error split on line ends with empty pieces dropped, so a trailing newline does not
    // count as a third line.
    QStringList errLines;
};

// Starts the program from KASPEN_BIN_DIR with the given arguments, waits up to 15 seconds, and
// kills it if it is still running.
ProgramRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A window that did start would wait for a choice: the run would not end.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KASPEN_BIN_DIR "/") + program, args);
    ProgramRun r;
    // waitForFinished returns false on timeout, which the tests check before trusting any output.
    r.finished = p.waitForFinished(15000);
    if (!r.finished) {
        // Killing and waiting again makes the output reads below see a stopped process; finished
        // stays false.
        p.kill();
        p.waitForFinished();
    }
    // The exit code is only read on a normal exit; otherwise -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.errLines = QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

} // namespace

TEST(UsageErrors, TwoLinesAndExit65)
{
    // A scratch data directory so the kaspen-cli cases touch no real data; it is removed when the
    // test ends.
    QTemporaryDir data;
    const QString dd = data.path();
    struct Case {
        const char *program;
        QStringList args;
        const char *what; // in the first line
        const char *help; // the --help the second line names
    };
    const Case cases[] = {
        {"kaspen-cli", {"frobnicate"}, "unknown command \"frobnicate\"", "kaspen-cli"},
        {"kaspen-cli", {"--data-dir", dd, "--frobnicate", "status"}, "frobnicate", "kaspen-cli"},
        {"kaspen-cli", {"--data-dir", dd, "--link", "usb", "--port", "x", "--device", "1", "status"},
         "--link must be rs232, gsm or ethernet", "kaspen-cli"},
        {"kaspen-cli", {"--data-dir", dd, "--link", "rs232", "--port", "x", "--device", "1", "read", "7"}, "read needs 1, 2 or 3",
         "kaspen-cli"},
        {"kaspen-cli", {"--data-dir", dd, "phonebook", "frobnicate"}, "phonebook needs", "kaspen-cli"},
        {"kaspen-cli", {"--data-dir", dd, "module", "frobnicate", "1"}, "module needs", "kaspen-cli"},
        {"kaspen-cli", {"--data-dir", dd}, "a command is needed", "kaspen-cli"},
        {"kaspen-sim", {"--frobnicate"}, "frobnicate", "kaspen-sim"},
        {"kaspen-sim", {"--port", "/dev/null", "--frontend", "usb"}, "--frontend must be rs232 or gsm", "kaspen-sim"},
        {"kaspen-sim", {"--port", "/dev/null", "--fault", "bogus"}, "unknown --fault kind \"bogus\"", "kaspen-sim"},
        {"kaspen-sim", {"frobnicate", "--port", "/dev/null"}, "unexpected \"frobnicate\"", "kaspen-sim"},
        {"kaspen-sim", {}, "--port PATH is required", "kaspen-sim"},
        {"kaspen-sim", {"module", "--address", "10.0.0.1"}, "loopback", "kaspen-sim module"},
        {"kaspen-sim", {"module", "--frobnicate"}, "frobnicate", "kaspen-sim module"},
        {"kaspen-setup", {"--frobnicate"}, "unknown option '--frobnicate'", "kaspen-setup"},
        {"kaspen-setup", {"frobnicate"}, "unexpected word 'frobnicate'", "kaspen-setup"},
        {"kaspen-setup", {"-style"}, "missing value after '-style'", "kaspen-setup"},
    };
    // Each case runs its program once; the checks below must all hold for it.
    for (const Case &c : cases) {
        const QString program = QString::fromLatin1(c.program);
        // Puts the full command line into every failure message of this case.
        SCOPED_TRACE((program + QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString());
        const ProgramRun r = run(program, c.args);
        // ASSERT returns from the whole test, so a hung program stops the remaining cases too.
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 65);
        ASSERT_EQ(r.errLines.size(), 2) << r.errLines.join(QLatin1Char('\n')).toStdString();
        // The first line is prefixed with the help name, e.g. "kaspen-sim module: " for the module
        // cases.
        EXPECT_TRUE(r.errLines[0].startsWith(QString::fromLatin1(c.help) + QStringLiteral(": "))) << r.errLines[0].toStdString();
        EXPECT_TRUE(r.errLines[0].contains(QString::fromLatin1(c.what))) << r.errLines[0].toStdString();
        // For the module cases this is "Try 'kaspen-sim module --help'."
        EXPECT_EQ(r.errLines[1], QStringLiteral("Try '%1 --help'.").arg(QString::fromLatin1(c.help)));
        // A usage error writes nothing to standard output.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// A failure that is not a usage error keeps its own code and has no hint.
TEST(UsageErrors, ARunTimeFailureIsNoUsageError)
{
    // A port path that cannot exist fails at run time, not while reading the arguments.
    const ProgramRun r = run(QStringLiteral("kaspen-sim"), {"--port", "/nonexistent-kaspen/port"});
    // Exit 2 here, not 65, and the single line below carries no "Try" hint.
    EXPECT_EQ(r.exitCode, 2);
    ASSERT_EQ(r.errLines.size(), 1);
    EXPECT_TRUE(r.errLines[0].startsWith("kaspen-sim: cannot open")) << r.errLines[0].toStdString();
}

TEST(UsageErrors, HelpStaysWhole)
{
    const ProgramRun cli = run(QStringLiteral("kaspen-cli"), {"--help"});
    EXPECT_EQ(cli.exitCode, 0);
    // More than 40 lines, so the help was printed in full rather than cut to the two-line form.
    EXPECT_GT(cli.out.count(QLatin1Char('\n')), 40);
    // The help text lists exit code 65 for usage errors.
    EXPECT_TRUE(cli.out.contains("65 usage"));
    const ProgramRun sim = run(QStringLiteral("kaspen-sim"), {"--help"});
    EXPECT_EQ(sim.exitCode, 0);
    EXPECT_TRUE(sim.out.contains("--frontend"));
    const ProgramRun setup = run(QStringLiteral("kaspen-setup"), {"--help"});
    EXPECT_EQ(setup.exitCode, 0);
    // The setup program's help also names exit 65.
    EXPECT_TRUE(setup.out.contains("exit 65"));
}
