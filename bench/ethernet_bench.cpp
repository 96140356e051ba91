// BM_AutoScan8: Auto Scan with eight simulated modules on loopback
// (127.0.81.2 ... 127.0.81.9, in this process), from the button to the
// merged Ethernet book. The search itself lasts its 100 rounds of 10 ms.
//
// BM_EthernetBatch100: the batch of 100 settings of BM_BatchRun100 over UDP
// on loopback, through a simulated module (127.0.82.2) to the simulated
// logger behind it, with replies taken when whole (quiet_gap:0) and with the
// older timing (quiet_gap:1). The module passes datagrams to a logger in
// process, so no serial line paces them: wire_s is 0, logger_s is the
// logger's own answer time as the simulated module reports it (from each
// datagram reaching it to the answer leaving it), ratio = time / logger_s.
// same_results: the rows' outcomes equal in both timings.

#include "BenchSupport.h"
#include "base/MessageSink.h"
#include "cli/BatchCommands.h"
#include "pages/PageSet.h"
#include "pages/batch/BatchSetupModel.h"
#include "records/ConfigFile.h"
#include "records/PhoneBook.h"
#include "session/MainModel.h"
#include "sim/Logger.h"
#include "sim/LoggerState.h"
#include "session/EthernetModules.h"
#include "session/Session.h"
#include "sim/Module.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kaspen;

namespace {

struct Modules {
    explicit Modules(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray ip = "127.0.81." + QByteArray::number(i + 2);
            sim::ModuleState st = sim::ModuleState::defaults(ip);
            st.mac = "00-4B-53-81-00-" + QByteArray::number(i + 2, 16).rightJustified(2, '0').toUpper();
            // Each endpoint holds a reference to its module, and the unique_ptr keeps that module
            // at the same address when the vector grows.
            modules.push_back(std::make_unique<sim::Module>(st));
            endpoints.push_back(std::make_unique<sim::ModuleEndpoint>(*modules.back()));
            QString e;
            if (!endpoints.back()->open(&e))
                error = e;
        }
    }
    std::vector<std::unique_ptr<sim::Module>> modules;
    // This is declared after modules, so the endpoints are destroyed before the modules they refer
    // to.
    std::vector<std::unique_ptr<sim::ModuleEndpoint>> endpoints;
    QString error;
};

void BM_AutoScan8(benchmark::State &state)
{
    kaspen::bench::QuietSink sink;
    setMessageSink(&sink);
    QTemporaryDir dir;
    PhoneBook::setDataDirectory(dir.path());
    Modules sims(8);
    if (!sims.error.isEmpty()) {
        state.SkipWithError(qPrintable(sims.error));
        setMessageSink(nullptr);
        return;
    }
    Session session(ModelOrvelB);
    session.setLink(LinkEthernet);
    EthernetModules modules(session);
    QList<QHostAddress> scan;
    for (int i = 1; i <= 9; ++i)
        scan.append(QHostAddress(QStringLiteral("127.0.81.%1").arg(i)));
    modules.client().setScanAddresses(scan);
    int merged = 0;
    for (auto _ : state) {
        // The Ethernet book file is deleted and the phone book reset, so each round merges into an
        // empty book and merged counts only this round's modules.
        QFile::remove(session.phoneBook().ethernetBookPath());
        session.phoneBook() = PhoneBook(dir.path());
        bool done = false;
        int found = 0;
        QEventLoop loop;
        // The callback may run before autoScan returns; in that case done is already set and exec
        // is skipped, because a quit made before exec would not stop the loop.
        modules.autoScan([&](int n) {
            found = n;
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        merged = int(session.phoneBook().ethernetTable().size());
        // The loop uses break rather than return, so the modules counter is still set and the sink
        // is detached.
        if (found != 8 || merged != 8) {
            state.SkipWithError("not every module was found and merged");
            break;
        }
    }
    state.counters["modules"] = merged;
    setMessageSink(nullptr);
}

// Builds the UDP path step by step: the module with a logger bridged behind it, a scan that must
// find that one module, an Ethernet entry for 000001, a reachability check, and the connection,
// which must be verified. Each failure stops with its reason in error.
struct EthernetRig {
    explicit EthernetRig(ReplyTiming timing)
    {
        setMessageSink(&sink);
        PhoneBook::setDataDirectory(dir.path());
        // Binding to port 0 gets a UDP port number the system reports free; the socket is closed
        // at once and only the number is passed on to the module.
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        const QByteArray localPort = QByteArray::number(probe.localPort());
        probe.close();
        sim::ModuleState st = sim::ModuleState::defaults("127.0.82.2");
        st.mac = "00-4B-53-82-00-02";
        st.keys["C1_CLI_PP4"] = localPort;
        module = std::make_unique<sim::Module>(st);
        endpoint = std::make_unique<sim::ModuleEndpoint>(*module);
        logger = std::make_unique<sim::Logger>(sim::LoggerState::defaults(sim::Model::B, QDateTime::currentDateTime()));
        // The logger is bridged before open, so the endpoint can hand the first datagram it
        // receives straight to the logger.
        endpoint->bridgeToLogger(logger.get());
        QString e;
        if (!endpoint->open(&e)) {
            error = e.toStdString();
            return;
        }
        model = std::make_unique<MainModel>(ModelOrvelB);
        model->session().setReplyTiming(timing);
        model->selectLink(LinkEthernet);
        pages = std::make_unique<PageSet>(*model);
        EthernetModules &modules = model->ethernetModules();
        modules.client().setScanAddresses({QHostAddress("127.0.82.2")});
        bool scanned = false;
        modules.autoScan([&](int) { scanned = true; });
        // The wait lasts at most 10 s, and exactly one discovered module counts as found.
        if (!kaspen::bench::spinUntil([&] { return scanned; }, 10000) || modules.discovered().size() != 1) {
            error = "the module was not found";
            return;
        }
        model->session().phoneBook().EditEthernetEntry("000001", "0123456789", "111111", "222222");
        int reachable = -1;
        // reachable stays -1 until the callback runs; the bool becomes 0 or 1, and only 1 lets
        // setup continue.
        modules.chooseConnectionId("000001", [&](bool r) { reachable = r; });
        if (!kaspen::bench::spinUntil([&] { return reachable >= 0; }, 10000) || reachable != 1) {
            error = "the module did not answer";
            return;
        }
        // The toggle is run through runToEnd, which must return 0, and afterwards the session must
        // be verified.
        if (model->runToEnd([&] { model->ethernet().toggle("000001"); }) != 0 || !model->session().verified()) {
            error = "the logger was not verified";
            return;
        }
        kaspen::bench::spinUntil([] { return false; }, 300); // "#SE:0#" and its answer
        cfg = dir.filePath(QStringLiteral("batch100.cfg"));
        if (!kaspen::bench::writeBatch100(cfg))
            error = "cannot write the configuration file";
    }
    // The endpoint is reset by hand because the default reverse order would destroy the logger
    // first, while the endpoint still holds a pointer to it.
    ~EthernetRig()
    {
        pages.reset();
        model.reset();
        endpoint.reset();
        setMessageSink(nullptr);
    }

    QTemporaryDir dir;
    kaspen::bench::QuietSink sink;
    std::unique_ptr<sim::Module> module;
    std::unique_ptr<sim::ModuleEndpoint> endpoint;
    std::unique_ptr<sim::Logger> logger;
    std::unique_ptr<MainModel> model;
    std::unique_ptr<PageSet> pages;
    QString cfg;
    std::string error;
};

void BM_EthernetBatch100(benchmark::State &state)
{
    const ReplyTiming timing = kaspen::bench::timingOf(state, 0);
    EthernetRig rig(timing);
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    BatchSetupModel &batch = rig.pages->batchSetup();
    kaspen::bench::Figures figures;
    QByteArray outcome;
    for (auto _ : state) {
        if (!batch.openConfigFile(rig.cfg)) {
            state.SkipWithError("cannot open the configuration file");
            return;
        }
        batch.selectAll();
        // The account comes straight from the endpoint's answers in this process, so there is no
        // stats file and no wait, unlike SimOverPty.
        const sim::AnswerStats before = rig.endpoint->answers().stats();
        QElapsedTimer t;
        t.start();
        if (!batch.startBatchRun()) {
            state.SkipWithError("the run was refused");
            return;
        }
        // The limit is 120000 ms, which is two minutes for 100 rows over loopback.
        const bool done = kaspen::bench::batchRunSucceeds(batch, *rig.model, 120000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!done) {
            state.SkipWithError("the run did not end with every row successful");
            return;
        }
        state.SetIterationTime(seconds);
        // With paced set to false, wire_s stays 0, floor_s equals logger_s, and ratio is time
        // divided by logger_s.
        figures.add(seconds, before, rig.endpoint->answers().stats(), false);
        outcome.clear();
        for (int r = 0; r < batch.list().rowCount(); ++r)
            outcome += batch.list().row(r).text + '\t' + batch.list().row(r).status.toLatin1() + '\n';
    }
    figures.report(state);
    kaspen::bench::compareOutcome(state, "EthernetBatch100", timing, outcome);
    state.counters["rows"] = 100;
}

} // namespace

BENCHMARK(BM_EthernetBatch100)->Apply(kaspen::bench::sideBySide)->Unit(benchmark::kMillisecond);
// AutoScan8 runs three iterations and measures each one with the real clock, including the book
// reset and the full search rounds.
BENCHMARK(BM_AutoScan8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
