// BM_ApplyDefaultFile: "kaspen-cli apply" of the shipped ORVEL-A default file
// (the connect-time status query and 43 rows) to the simulated logger
// (kaspen-sim, pacing its bytes at 9600 baud) over a socat pseudo-terminal
// pair, as an installer runs it: the whole process, start to exit; with
// replies taken when whole (quiet_gap:0) and with "--quiet-gap" (quiet_gap:1).
//
// Counters: wire_s, logger_s, floor_s and ratio (BenchSupport.h Figures),
// same_results (the rows kaspen-cli prints, and its exit code, equal in both
// timings).

#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kaspen;

namespace {

struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
};

CliRun runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(KASPEN_BIN_DIR "/kaspen-cli"), args);
    CliRun r;
    // The event loop is not needed meanwhile: the process runs on its own.
    if (!p.waitForStarted(10000) || !p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished(3000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void BM_ApplyDefaultFile(benchmark::State &state)
{
    const ReplyTiming timing = bench::timingOf(state, 0);
    QTemporaryDir dir;
    bench::SimOverPty line;
    const std::string error = line.start(dir.path(), {"--model", "A", "--state", dir.filePath(QStringLiteral("logger.json"))});
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QString data = dir.filePath(QStringLiteral("data"));
    const CliRun add = runCli({"--data-dir", data, "phonebook", "add", "--id", "000001", "--phone", "0123456789",
                               "--enquiry", "111111", "--setup", "222222"});
    if (add.exitCode != 0) {
        state.SkipWithError("cannot add the logger to the phone book");
        return;
    }
    QStringList apply{"--data-dir", data};
    if (timing == ReplyTiming::QuietGap)
        apply << QStringLiteral("--quiet-gap");
    apply << QStringList{"--link", "rs232", "--port", line.port(), "--device", "000001", "apply",
                         QStringLiteral(KASPEN_BIN_DIR "/ORVEL-A.cfg")};
    bench::Figures figures;
    QByteArray outcome;
    for (auto _ : state) {
        const sim::AnswerStats before = line.stats();
        QElapsedTimer t;
        t.start();
        const CliRun r = runCli(apply);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (r.exitCode != 0) {
            state.SkipWithError(("kaspen-cli apply failed: " + r.out + r.err).constData());
            return;
        }
        state.SetIterationTime(seconds);
        figures.add(seconds, before, line.stats());
        outcome = QByteArray::number(r.exitCode) + '\n' + r.out;
    }
    figures.report(state);
    bench::compareOutcome(state, "ApplyDefaultFile", timing, outcome);
    state.counters["rows"] = double(outcome.count('\n') - 1);
}

BENCHMARK(BM_ApplyDefaultFile)->Apply(kaspen::bench::sideBySide)->Unit(benchmark::kSecond);

} // namespace
