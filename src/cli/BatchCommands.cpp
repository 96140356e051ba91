/*
 * Drives the batch and alarm-message pages of a PageSet from the command line. Each command starts
 * the same run a window button starts, pumps the Qt event loop until that run or the exchange
 * ends, then prints rows through the Output callback and turns the results into exit codes.
 * waitUntil is the shared wait, so signals from the runners (stepFinished, rowFinished) are
 * delivered while it waits. Those signals are turned into lines by temporary connections that are
 * cut before each function returns. A negative exchange result always becomes ExitRefused.
 */
#include "cli/BatchCommands.h"

#include "pages/PageSet.h"
#include "pages/alarms/AlarmMessageModel.h"
#include "protocol/AlarmSlots.h"
#include "pages/batch/BackupRun.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/batch/CompareRun.h"
#include "session/LogJournal.h"
#include "session/MainModel.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kaspen {

namespace batchcli {

namespace {

// The line is number, object, escaped parameters and an optional status, separated by tabs. A null
// status (QString()) leaves the status column out; an empty but non-null one still adds the tab.
QByteArray rowLine(const BatchRow &r, const QString &status)
{
    // Parameters read back from a logger: escaped, one row per line.
    QByteArray line = r.number + '\t' + r.object + '\t' + LogJournal::escaped(r.parameters);
    if (!status.isNull())
        line += '\t' + status.toLatin1();
    return line + '\n';
}

} // namespace

// The condition is checked once before exec, so a run that has already ended never enters the
// loop. Otherwise each 100 ms tick re-checks it and quits the loop when it holds.
void waitUntil(const std::function<bool()> &cond)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond())
            loop.quit();
    });
    poll.start();
    if (!cond())
        loop.exec();
}

int readMessage(PageSet &pages, int slot, const Output &out)
{
    MainModel &model = pages.main();
    int row = 0, column = 0;
    // alarmModelOf maps the slot to its page and to the cell (row, column) on it. A slot with no
    // page is refused before anything is sent.
    AlarmMessageModel *page = pages.alarmModelOf(slot, &row, &column);
    if (!page)
        return ExitRefused;
    const int result = model.runToEnd([&] { page->sendRead(row, column); });
    if (result < 0)
        return ExitRefused;
    // The status text comes first. The slot line is then built from the page's cell as the reply
    // left it.
    out(model.exchange().statusText().toLocal8Bit() + '\n');
    out(alarmslots::slotText(slot) + '\t' + alarmslots::cellName(page->page(), row, column) + '\t'
        + (page->ticked(row, column) ? "1" : "0") + '\t' + LogJournal::escaped(page->text(row, column)) + '\n');
    return result;
}

int setMessage(PageSet &pages, int slot, bool ticked, const QByteArray &text, const Output &out)
{
    MainModel &model = pages.main();
    int row = 0, column = 0;
    AlarmMessageModel *page = pages.alarmModelOf(slot, &row, &column);
    if (!page)
        return ExitRefused;
    // sendSet sends what the page's cell holds, so the box and text are put there before the
    // exchange starts.
    page->setCell(row, column, ticked, text);
    const int result = model.runToEnd([&] { page->sendSet(row, column); });
    if (result < 0)
        return ExitRefused;
    out(model.exchange().statusText().toLocal8Bit() + '\n');
    return result;
}

int backup(PageSet &pages, const QString &path, const Output &out, bool messages)
{
    // The window's Back up Logger runs the same sequence.
    BackupRun &run = pages.backupRun();
    // Steps with a negative result print nothing. The connection captures the caller's locals and
    // is cut once the run ends, so a later run prints nothing through it.
    auto lines = QObject::connect(&run, &BackupRun::stepFinished, [&](const QByteArray &label, int result, const QString &status) {
        if (result >= 0)
            out(label + '\t' + status.toLatin1() + '\n');
    });
    auto unrecorded = QObject::connect(&run, &BackupRun::slotNotRecorded,
                                       [&](int slot) { out("SMS:" + alarmslots::slotText(slot) + "\tnot recorded\n"); });
    // When start refuses there is nothing to wait for, and the result checks below decide the
    // exit.
    if (run.start(messages))
        waitUntil([&] { return !run.running(); });
    QObject::disconnect(lines);
    QObject::disconnect(unrecorded);
    // A read that went unanswered after others: what was read is kept.
    const bool incomplete = run.incomplete();
    // A failed first read ends here with nothing saved: a positive result code is returned as it
    // is, a negative one as ExitRefused.
    if (run.result() != ResultSuccess && !incomplete)
        return run.result() < 0 ? ExitRefused : run.result();
    // Zero saved rows prints the reason. A negative count returns ExitRefused without a line.
    const int saved = run.save(path);
    if (saved == 0) {
        out("Nothing was read that could be saved.\n");
        return ExitRefused;
    }
    if (saved < 0)
        return ExitRefused;
    const BatchListModel &list = pages.batchSetup().list();
    for (int r = 0; r < list.rowCount(); ++r)
        out(rowLine(list.row(r), QString()));
    out("Saved " + QByteArray::number(list.rowCount()) + " rows to "
        + BatchSetupModel::withCfgSuffix(path).toLocal8Bit() + '\n');
    // An incomplete run still saves and lists what was read, then names the missing reads and
    // exits ExitIncomplete instead of 0.
    if (incomplete) {
        out("Incomplete: not read: " + run.missingText().toLatin1() + '\n');
        return ExitIncomplete;
    }
    return ResultSuccess;
}

int apply(PageSet &pages, const QString &path, bool autoStationId, const Output &out, const StopCheck &stop)
{
    MainModel &model = pages.main();
    BatchSetupModel &batch = pages.batchSetup();
    if (!batch.openConfigFile(path))
        return ExitRefused;
    // Every row of the file, the GSM band command included.
    batch.listTable(true);
    batch.setAutoStationId(autoStationId);
    const BatchListModel &list = batch.list();
    if (list.rowCount() == 0) {
        out("The file holds no commands.\n");
        return ExitRefused;
    }
    // Each row is printed as its result arrives, with the status text as the last column.
    auto c = QObject::connect(&batch, &BatchSetupModel::rowFinished,
                              [&](int row, const QString &status) { out(rowLine(list.row(row), status)); });
    if (!batch.startBatchRun(false, QStringLiteral("apply"))) {
        QObject::disconnect(c);
        return ExitRefused;
    }
    // The wait goes on while the batch runner or the exchange runs, or while any row still shows
    // Ready or Sending. This holds even at a moment when neither runner reports running.
    auto outstanding = [&] {
        if (batch.running() || model.exchange().running())
            return true;
        for (int r = 0; r < list.rowCount(); ++r) {
            const QString &s = list.row(r).status;
            if (s == QLatin1String(batchstatus::Ready) || s == QLatin1String(batchstatus::Sending))
                return true;
        }
        return false;
    };
    // The stop count only rises. One new stop calls stopRun and a further one calls abandonRun;
    // once two are seen, the wait ends even with rows outstanding. If the count jumps from 0 to 2
    // between polls, only abandonRun is called.
    int stopsSeen = 0;
    waitUntil([&] {
        // Without a stop callback the count stays 0 and the run is never stopped from here.
        const auto [stops, why] = stop ? stop() : std::pair<int, QString>{0, QString()};
        if (stops > stopsSeen) {
            stopsSeen = stops;
            if (stops == 1)
                batch.stopRun(why);
            else
                batch.abandonRun(why);
        }
        return stopsSeen >= 2 || !outstanding();
    });
    QObject::disconnect(c);

    // A row left with an empty status is printed as "Not sent" and counts as ExitNotSent, as does
    // a row with BatchRow::NoResult. The first non-zero code wins: rows with results 0, 3 and 2
    // give exit 3.
    int exitCode = ResultSuccess;
    for (int r = 0; r < list.rowCount(); ++r) {
        const QString &s = list.row(r).status;
        if (s.isEmpty())
            out(rowLine(list.row(r), QStringLiteral("Not sent")));
        const int result = list.row(r).result;
        const int code = s.isEmpty() || result == BatchRow::NoResult ? ExitNotSent : result;
        if (exitCode == ResultSuccess && code != ResultSuccess)
            exitCode = code;
    }
    return exitCode;
}

// Opening the file fills the session's batch table. Its non-empty entries are then compared with
// the logger through CompareRun, and the output rows are numbered from 1.
int diff(PageSet &pages, const QString &path, const Output &out)
{
    MainModel &model = pages.main();
    BatchSetupModel &batch = pages.batchSetup();
    if (!batch.openConfigFile(path))
        return ExitRefused;
    // Entries with empty parameters are skipped, so a file holding only such rows is refused.
    std::vector<std::pair<int, QByteArray>> fileRows;
    for (const auto &entry : model.session().batchTable().entries())
        if (!entry.second.isEmpty())
            fileRows.push_back(entry);
    if (fileRows.empty()) {
        out("The file holds no commands.\n");
        return ExitRefused;
    }
    CompareRun &run = pages.compareRun();
    if (!run.start(fileRows))
        return ExitRefused;
    waitUntil([&] { return !run.running(); });
    // A failed read prints no rows: a negative result becomes ExitRefused, a positive one is
    // returned as it is.
    if (run.readResult() != 0)
        return run.readResult() < 0 ? ExitRefused : run.readResult();
    int n = 0;
    for (const CompareRow &row : run.rows())
        out(compare::lineOf(++n, row) + '\n');
    return compare::differingCount(run.rows()) ? ExitDiffers : ResultSuccess;
}

} // namespace batchcli
} // namespace kaspen
