// BM_Download1Day: one day of 5-minute records (288) downloaded from the
// simulated logger (kaspen-sim, pacing its bytes at 9600 baud) over a socat
// pseudo-terminal pair, through the main model and the Data Record page's
// model as kaspen-cli runs it; with 1 and with 20 records per request, and at
// 20 with the older reply timing too (quiet_gap:1).
//
// Counters: wire_s, logger_s, floor_s and ratio (BenchSupport.h Figures),
// replies and records, same_results (the downloaded file byte for byte the
// same in both timings).

#include "BenchSupport.h"
#include "base/MessageSink.h"
#include "pages/datarecord/DataRecordModel.h"
#include "session/MainModel.h"
#include "pages/PageSet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kaspen;

namespace {

// One logger's history for every run: the files of both timings are made of
// the same records (a history filled later would count its pulses from a
// later start).
QString sharedState()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("logger.json"));
}

struct HistoryLink {
    explicit HistoryLink(ReplyTiming timing)
    {
        QStringList args{"--model", "A", "--baud", "9600", "--state", sharedState()};
        if (!QFile::exists(sharedState()))
            args << QStringList{"--log-interval", "1", "--history-days", "4"};
        error = line.start(dir.path(), args);
        if (!error.empty())
            return;
        setMessageSink(&sink);
        PhoneBook::setDataDirectory(dir.path());
        PhoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
        model = std::make_unique<MainModel>(ModelOrvelA);
        model->session().setReplyTiming(timing);
        pages = std::make_unique<PageSet>(*model);
        page = &pages->dataRecord();
        QObject::connect(&model->session(), &Session::serialTextReceived, [this](const QByteArray &) { ++replies; });
        error = kaspen::bench::connectOverCable(*model, line.port());
    }
    ~HistoryLink()
    {
        pages.reset();
        model.reset();
        setMessageSink(nullptr);
    }

    QTemporaryDir dir;
    kaspen::bench::SimOverPty line;
    kaspen::bench::QuietSink sink;
    std::unique_ptr<MainModel> model;
    std::unique_ptr<PageSet> pages;
    DataRecordModel *page = nullptr;
    std::string error;
    int replies = 0;
};

void BM_Download1Day(benchmark::State &state)
{
    const int perRequest = int(state.range(0));
    const ReplyTiming timing = kaspen::bench::timingOf(state, 1);
    HistoryLink link(timing);
    if (!link.error.empty()) {
        state.SkipWithError(link.error.c_str());
        return;
    }
    // Three days ago: a whole day of the simulator's history, away from its
    // power cut.
    const QDate day = QDate::currentDate().addDays(-3);
    kaspen::bench::Figures figures;
    int records = 0, replies = 0;
    QByteArray file;
    for (auto _ : state) {
        DataRecordModel &page = *link.page;
        page.setStartDate(day);
        page.setEndDate(day);
        page.setPerRequest(perRequest);
        if (page.prepareDownload().isEmpty()) {
            state.SkipWithError("the download was refused");
            return;
        }
        link.replies = 0;
        const QString path = link.dir.filePath(QStringLiteral("day.txt"));
        const sim::AnswerStats before = link.line.stats();
        QElapsedTimer t;
        t.start();
        if (!page.startDownload(path)) {
            state.SkipWithError("the first request was not sent");
            return;
        }
        const bool done = kaspen::bench::spinUntil([&] { return !page.downloadActive(); }, 600000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!done || page.lastOutcome() != DataRecordModel::Outcome::Completed) {
            state.SkipWithError("the download did not complete");
            return;
        }
        // The last reply's exchange ends before the next round.
        kaspen::bench::spinUntil([&] { return !link.model->exchange().running(); }, 5000);
        state.SetIterationTime(seconds);
        figures.add(seconds, before, link.line.stats());
        records = page.recordsSaved();
        replies = link.replies;
        QFile f(path);
        file = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    figures.report(state);
    kaspen::bench::compareOutcome(state, "Download1Day/" + std::to_string(perRequest), timing, file);
    state.counters["records"] = records;
    state.counters["replies"] = replies;
}

BENCHMARK(BM_Download1Day)
    ->ArgNames({"per_request", "quiet_gap"})
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
