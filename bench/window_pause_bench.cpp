// BM_WindowPauses: how long the window's event loop stops, measured with a
// ping every 10 ms, while an installer works through the window (offscreen)
// with the demo logger on RS232: connect and choose the logger (the first
// status record), read "#1" to "#3", Init (the click, its question, the run),
// a batch of 100 settings and the download of one day.
//
// Counters, in milliseconds: <phase>_max_ms, the longest pause of the loop
// beyond the ping's own 10 ms in that phase; <phase>_cpu_ms, the most
// processor time of the window's thread between two pings (the program's own
// share of a pause, whatever else the machine runs); init_question_ms, from
// the Init click to its question on the screen. The window must never pause more
// than 30 ms. Message boxes are the program's own, answered as they show.

#include "BenchSupport.h"
#include "gui/MainWindow.h"
#include "gui/common/QtMessageSink.h"
#include "gui/pages/BatchSetupPage.h"
#include "gui/pages/DataRecordPage.h"
#include "links/SerialLine.h"
#include "pages/datarecord/DataRecordModel.h"
#include "sim/Demo.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include <time.h>

using namespace kaspen;

namespace {

// The event loop's pauses: a ping every 10 ms notes how late it comes, and
// how much of the thread's processor time went by meanwhile (on a loaded
// machine a late ping may only mean another process ran; the processor time
// is this program's own work).
class Pinger {
public:
    Pinger()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(PingMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            m_max = std::max(m_max, double(now - m_last) / 1e6 - PingMs);
            m_maxCpu = std::max(m_maxCpu, double(cpu - m_lastCpu) / 1e6);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    // The longest pause since the last call, and the most processor time
    // between two pings.
    std::pair<double, double> takeMax()
    {
        const std::pair<double, double> m{m_max, m_maxCpu};
        m_max = m_maxCpu = 0;
        return m;
    }
    static constexpr int PingMs = 10;

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_lastCpu = 0;
    double m_max = 0, m_maxCpu = 0;
};

// The program's own message boxes, answered Yes (the demo logger into the
// book, Init) or OK as soon as they are shown; notes when the last one was.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer()
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            shownAtNs = clock.nsecsElapsed();
            QTimer::singleShot(0, box, [box] {
                QAbstractButton *b = box->button(QMessageBox::Yes);
                if (!b)
                    b = box->button(QMessageBox::Ok);
                if (b)
                    b->click();
            });
        }
        return false;
    }
    QElapsedTimer clock;
    qint64 shownAtNs = 0;
};

// Runs f from the event loop, as a click would come.
void post(const std::function<void()> &f)
{
    QTimer::singleShot(0, qApp, f);
}

bool idle(MainWindow &w)
{
    return !w.model().exchange().running() && !w.batchSetupPage()->model().running();
}

void BM_WindowPauses(benchmark::State &state)
{
    QTemporaryDir dir;
    ui::QtMessageSink sink;
    setMessageSink(&sink);
    BoxAnswerer boxes;
    PhoneBook::setDataDirectory(dir.path());
    // The demo logger is in the book already: Init asks the first question.
    {
        const sim::DemoIdentity demo = sim::demoIdentity(ModelOrvelA);
        PhoneBook().AddGsmEntry(demo.id, demo.phone, demo.enquiry, demo.setup);
    }
    const QString batch = dir.filePath(QStringLiteral("batch100.cfg"));
    if (!bench::writeBatch100(batch)) {
        state.SkipWithError("cannot write the configuration file");
        setMessageSink(nullptr);
        return;
    }
    std::map<std::string, double> worst;
    auto noteMs = [&](const std::string &name, double ms) { worst[name] = std::max(worst[name], ms); };
    auto note = [&](const char *phase, std::pair<double, double> pause) {
        noteMs(std::string(phase) + "_max_ms", pause.first);
        noteMs(std::string(phase) + "_cpu_ms", pause.second);
    };
    for (auto _ : state) {
        MainWindow w(ModelOrvelA);
        w.show();
        Pinger ping;
        bench::spinUntil([] { return false; }, 300); // the window settles
        ping.takeMax();

        // Connect to the demo logger and choose it: the first status record.
        w.portList()->setEditText(demoPortName());
        post([&] { w.connectButton()->click(); });
        bench::spinUntil([&] { return w.model().serialOpen(); }, 5000);
        w.connectionList()->clear();
        w.connectionList()->addItem(QStringLiteral("000001"));
        post([&] { emit w.connectionList()->activated(0); });
        const bool verified = bench::spinUntil([&] { return w.session().verified() && idle(w); }, 20000);
        bench::spinUntil([] { return false; }, 100);
        note("connect", ping.takeMax());

        for (const char *read : {"read1", "read2", "read3"}) {
            post([&w, read] { w.button(QString::fromLatin1(read))->click(); });
            bench::spinUntil([&] { return false; }, 20);
            bench::spinUntil([&] { return idle(w); }, 20000);
        }
        bench::spinUntil([] { return false; }, 100);
        note("read", ping.takeMax());

        qint64 clickedAt = 0;
        post([&] {
            clickedAt = boxes.clock.nsecsElapsed();
            w.button(QStringLiteral("init"))->click();
        });
        bench::spinUntil([&] { return w.batchSetupPage()->model().running(); }, 5000);
        noteMs("init_question_ms", double(boxes.shownAtNs - clickedAt) / 1e6);
        bench::spinUntil([&] { return idle(w); }, 120000);
        bench::spinUntil([] { return false; }, 100);
        note("init", ping.takeMax());

        BatchSetupModel &runner = w.batchSetupPage()->model();
        runner.openConfigFile(batch);
        runner.selectAll();
        ping.takeMax();
        post([&] { runner.startBatchRun(); });
        bench::spinUntil([&] { return runner.running(); }, 5000);
        bench::spinUntil([&] { return idle(w); }, 300000);
        bench::spinUntil([] { return false; }, 100);
        note("batch", ping.takeMax());

        DataRecordPage &page = *w.dataRecordPage();
        const QDate day = QDate::currentDate().addDays(-2);
        page.model().setStartDate(day);
        page.model().setEndDate(day);
        page.setSaveChooser([&](const QString &) { return dir.filePath(QStringLiteral("day.txt")); });
        post([&] { page.retrieve(); });
        bench::spinUntil([&] { return page.model().downloadActive(); }, 5000);
        bench::spinUntil([&] { return !page.model().downloadActive() && idle(w); }, 300000);
        bench::spinUntil([] { return false; }, 100);
        note("download", ping.takeMax());

        if (!verified || page.model().lastOutcome() != DataRecordModel::Outcome::Completed) {
            state.SkipWithError("the demo logger was not verified or the download did not complete");
            break;
        }
        w.model().toggleSerialConnection(QString());
    }
    for (const auto &[name, ms] : worst)
        state.counters[name] = ms;
    setMessageSink(nullptr);
}

BENCHMARK(BM_WindowPauses)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
