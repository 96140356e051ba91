// BM_BatchRun100: a batch of 100 settings applied to the simulated logger
// (kaspen-sim, pacing its bytes at 9600 baud) over a socat pseudo-terminal
// pair, through the main model and the batch runner as kaspen-cli runs it,
// with replies taken when whole (quiet_gap:0) and with the older timing
// (quiet_gap:1). Counters: wire_s, logger_s, floor_s and ratio (BenchSupport.h
// Figures), same_results (the rows' outcomes equal in both timings).

#include "BenchSupport.h"
#include "session/MainModel.h"
#include "base/MessageSink.h"
#include "base/Clock.h"
#include "cli/BatchCommands.h"
#include "pages/PageSet.h"
#include "pages/batch/BatchSetupModel.h"
#include "records/ConfigFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace kaspen;

namespace {

// Builds everything a run needs, in order: the simulator over the pseudo-terminals, the quiet
// sink, the phone book entry, the model with its reply timing, the pages, the cable connection and
// the batch file. The first step that fails leaves its reason in error and stops there, so an
// empty error means every step succeeded.
struct SimLink {
    explicit SimLink(ReplyTiming timing)
    {
        error = line.start(dir.path(), {"--model", "A", "--state", dir.filePath(QStringLiteral("logger.json"))});
        if (!error.empty())
            return;
        setMessageSink(&sink);
        PhoneBook::setDataDirectory(dir.path());
        // This is the device connectOverCable chooses below; its Setup password 222222 is also the
        // one writeBatch100 puts in front of every row.
        PhoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
        model = std::make_unique<MainModel>(ModelOrvelA);
        // The timing is set before connecting, so the connect-time exchange already runs with it.
        model->session().setReplyTiming(timing);
        pages = std::make_unique<PageSet>(*model);
        error = kaspen::bench::connectOverCable(*model, line.port());
        if (!error.empty())
            return;
        cfg = dir.filePath(QStringLiteral("batch100.cfg"));
        if (!kaspen::bench::writeBatch100(cfg))
            error = "cannot write the configuration file";
    }
    // The pages are dropped before the model they were built on, and the sink is detached only
    // after both are gone, so any message during teardown still reaches it.
    ~SimLink()
    {
        pages.reset();
        model.reset();
        setMessageSink(nullptr);
    }

    // Members are built in declaration order and destroyed in reverse, so the temporary directory
    // exists before line uses its path and outlives the simulator's shutdown.
    QTemporaryDir dir;
    kaspen::bench::SimOverPty line;
    kaspen::bench::QuietSink sink;
    std::unique_ptr<MainModel> model;
    std::unique_ptr<PageSet> pages;
    QString cfg;
    std::string error;
};

void BM_BatchRun100(benchmark::State &state)
{
    const ReplyTiming timing = kaspen::bench::timingOf(state, 0);
    SimLink link(timing);
    if (!link.error.empty()) {
        state.SkipWithError(link.error.c_str());
        return;
    }
    BatchSetupModel &batch = link.pages->batchSetup();
    kaspen::bench::Figures figures;
    QByteArray outcome;
    for (auto _ : state) {
        // The file is reopened in every iteration, which loads the rows again before all of them
        // are selected.
        if (!batch.openConfigFile(link.cfg)) {
            state.SkipWithError("cannot open the configuration file");
            return;
        }
        batch.selectAll();
        // line.stats() waits about 150 ms for the simulator's account, so it is taken before the
        // timer starts and stays out of the measured time.
        const sim::AnswerStats before = link.line.stats();
        QElapsedTimer t;
        t.start();
        if (!batch.startBatchRun()) {
            state.SkipWithError("the run was refused");
            return;
        }
        // The limit is 300000 ms, which is five minutes for the 100 rows.
        const bool done = kaspen::bench::batchRunSucceeds(batch, *link.model, 300000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!done) {
            state.SkipWithError("the run did not end with every row successful");
            return;
        }
        state.SetIterationTime(seconds);
        figures.add(seconds, before, link.line.stats());
        // Only the last iteration's rows, each as text, tab and status, go to compareOutcome.
        outcome.clear();
        for (int r = 0; r < batch.list().rowCount(); ++r)
            outcome += batch.list().row(r).text + '\t' + batch.list().row(r).status.toLatin1() + '\n';
    }
    figures.report(state);
    kaspen::bench::compareOutcome(state, "BatchRun100", timing, outcome);
    state.counters["rows"] = 100;
}

// sideBySide lists quiet_gap 0 before quiet_gap 1, so the result without the older timing is
// stored before it is compared.
BENCHMARK(BM_BatchRun100)->Apply(kaspen::bench::sideBySide)->Unit(benchmark::kSecond);

} // namespace
