/*
 * Keeps the core page models behind one router and runs the batch command-line actions against a
 * MainModel: reading or setting one alarm message, a backup that reads blocks 1 to 3, the sensor
 * check and optionally every message slot before saving a configuration file, an apply that sends
 * every row of such a file, and a diff of a file against the logger. Single commands run
 * synchronously through MainModel::runToEnd; batch and compare runs spin the event loop through
 * waitUntil. Progress goes out as text lines through the Output callback. Each action returns a
 * result code for the process exit; in backup and apply the first failure decides it.
 */
#include "pages/BatchCli.h"

#include "session/MainModel.h"
#include "session/LogJournal.h"
#include "session/Session.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/batch/CompareRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

// The page models of the core: each one decodes what the main window
// forwards to its page and records the settings it reads back. A page model
// that joins the core is added here and in CorePages::CorePages.
#include "pages/device/DeviceSetupModel.h"
#include "pages/device/RelayOutputModel.h"
#include "pages/alarms/AlarmMessageModel.h"
#include "pages/channels/AnalogChannelModel.h"
#include "pages/channels/DigitalChannelModel.h"

namespace kaspen {

CorePages::CorePages(Session &session) : m_batch(std::make_unique<BatchSetupModel>(session))
{
    m_router.addPage(ToBatchSetup, m_batch.get());
    // Registers a model with the router, keeps it alive in m_models and returns the raw pointer so
    // some pages can be kept for direct calls.
    auto add = [&](auto model, unsigned target) {
        auto *raw = model.get();
        m_router.addPage(target, raw);
        m_models.push_back(std::move(model));
        return raw;
    };
    add(std::make_shared<DeviceSetupModel>(session), ToDeviceSetup);
    add(std::make_shared<RelayOutputModel>(session), ToRelayOutput);
    m_analog = add(std::make_shared<AnalogChannelModel>(session), ToAnalogChannel);
    add(std::make_shared<DigitalChannelModel>(session), ToDigitalChannel);
    // Two instances of the same model, one per alarm page; alarmModelOf picks between them by
    // slot.
    m_adAlarm = add(std::make_shared<AlarmMessageModel>(session, AlarmPage::Ad), ToAdAlarmMessage);
    m_inAlarm = add(std::make_shared<AlarmMessageModel>(session, AlarmPage::In), ToInAlarmMessage);
}

CorePages::~CorePages()
{
    // The router holds raw pointers to the models, so it is emptied before the models it points to
    // are released.
    m_router.clear();
    m_models.clear();
}

AlarmMessageModel *CorePages::alarmModelOf(int slot, int *row, int *column) const
{
    AlarmPage page;
    // A slot that locate does not map gives nullptr; readMessage and setMessage turn that into
    // ExitRefused.
    if (!alarmslots::locate(slot, &page, row, column))
        return nullptr;
    return page == AlarmPage::Ad ? m_adAlarm : m_inAlarm;
}

namespace batchcli {

// Maps the status text a batch row ends with to a result code. Matches are exact except for modem
// errors, which may carry more text after "Modem Error"; an empty status gives -1 and any unknown
// text ExitNotSent.
int resultCodeOf(const QString &status)
{
    if (status == QLatin1String("Command Success"))
        return ResultSuccess;
    if (status == QLatin1String("Command Fail "))
        return ResultRefused;
    if (status == QLatin1String("Command Time Out"))
        return ResultNoReply;
    if (status == QLatin1String("Password Error"))
        return ResultPasswordError;
    if (status == QLatin1String("Data Error"))
        return ResultDataError;
    if (status.startsWith(QLatin1String("Modem Error")))
        return ResultModemError;
    if (status.isEmpty())
        return -1;
    return ExitNotSent;
}

namespace {

QByteArray rowLine(const BatchRow &r, const QString &status)
{
    // Parameters read back from a logger: escaped, one row per line.
    QByteArray line = r.number + '\t' + r.object + '\t' + LogJournal::escaped(r.parameters);
    // A null status, as backup's listing passes, prints no status column; an empty but non-null
    // one still adds a trailing tab.
    if (!status.isNull())
        line += '\t' + status.toLatin1();
    return line + '\n';
}

// Runs the event loop until cond holds; cond is looked at whenever something
// happened and at least every 100 ms.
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
    // Checked once before the loop, so a condition already met returns without running the event
    // loop at all.
    if (!cond())
        loop.exec();
}

int runRead(MainModel &model, int n, const Output &out)
{
    const int result = model.runToEnd([&] { model.readBlock(n); });
    // A negative result from runToEnd becomes ExitRefused; any other is returned after the block
    // number and status text are printed.
    if (result < 0)
        return ExitRefused;
    out("#" + QByteArray::number(n) + '\t' + model.exchange().statusText().toLatin1() + '\n');
    return result;
}

// One slot read; prints "SMS:NN" and the status text.
int runSlotRead(MainModel &model, AlarmMessageModel &page, int row, int column, const Output &out)
{
    const int result = model.runToEnd([&] { page.sendRead(row, column); });
    if (result < 0)
        return ExitRefused;
    out("SMS:" + alarmslots::slotText(alarmslots::slot(page.page(), row, column)) + '\t'
        + model.exchange().statusText().toLatin1() + '\n');
    return result;
}

} // namespace

int readMessage(MainModel &model, CorePages &pages, int slot, const Output &out)
{
    int row = 0, column = 0;
    AlarmMessageModel *page = pages.alarmModelOf(slot, &row, &column);
    if (!page)
        return ExitRefused;
    const int result = model.runToEnd([&] { page->sendRead(row, column); });
    if (result < 0)
        return ExitRefused;
    // The status line comes first, then one tab-separated line: slot, cell name, ticked flag as 1
    // or 0 and the escaped text.
    out(model.exchange().statusText().toLocal8Bit() + '\n');
    out(alarmslots::slotText(slot) + '\t' + alarmslots::cellName(page->page(), row, column) + '\t'
        + (page->ticked(row, column) ? "1" : "0") + '\t' + LogJournal::escaped(page->text(row, column)) + '\n');
    return result;
}

int setMessage(MainModel &model, CorePages &pages, int slot, bool ticked, const QByteArray &text, const Output &out)
{
    int row = 0, column = 0;
    AlarmMessageModel *page = pages.alarmModelOf(slot, &row, &column);
    if (!page)
        return ExitRefused;
    // The cell is changed in the page model before sending, so sendSet carries the new values.
    page->setCell(row, column, ticked, text);
    const int result = model.runToEnd([&] { page->sendSet(row, column); });
    if (result < 0)
        return ExitRefused;
    out(model.exchange().statusText().toLocal8Bit() + '\n');
    return result;
}

int backup(MainModel &model, CorePages &pages, const QString &path, const Output &out, bool messages)
{
    // Blocks 1 to 3 in order; the first that does not succeed ends the backup with its code, and
    // no file is saved.
    for (int n = 1; n <= 3; ++n) {
        const int r = runRead(model, n, out);
        if (r != ResultSuccess)
            return r;
    }
    // The alarm delays come only with "#CHEACK4#"; a backup holds them too.
    AnalogChannelModel &analog = pages.analogChannel();
    const int delays = model.runToEnd([&] { analog.checkSensorSerialNumbers(); });
    if (delays < 0)
        return ExitRefused;
    out("#CHEACK4#\t" + model.exchange().statusText().toLatin1() + '\n');
    if (delays != ResultSuccess)
        return delays;
    // Only after the sensor check succeeded are its alarm delays recorded for the file.
    analog.recordAlarmDelays();
    // The messages flag is part of the loop condition: when it is false no slot is read.
    for (int slot = 0; messages && slot < alarmslots::SlotCount; ++slot) {
        int row = 0, column = 0;
        AlarmMessageModel *page = pages.alarmModelOf(slot, &row, &column);
        const int r = runSlotRead(model, *page, row, column, out);
        if (r != ResultSuccess)
            return r;
        // A slot that was read but could not be recorded is only reported; the backup goes on.
        if (!page->recordCell(row, column))
            out("SMS:" + alarmslots::slotText(slot) + "\tnot recorded\n");
    }
    BatchSetupModel &batch = pages.batch();
    // As the main window's Batch button lists the table: every row checked.
    batch.handleMessage({msg::BatchNotice, ToBatchSetup, 1, {}, 1}); // WM_USER+18
    // An empty read ends with a message and ExitRefused instead of writing a file.
    if (!batch.canSave()) {
        out("Nothing was read that could be saved.\n");
        return ExitRefused;
    }
    if (!batch.saveConfigFile(path))
        return ExitRefused;
    const BatchListModel &list = batch.list();
    for (int r = 0; r < list.rowCount(); ++r)
        out(rowLine(list.row(r), QString()));
    out("Saved " + QByteArray::number(list.rowCount()) + " rows to "
        + BatchSetupModel::withCfgSuffix(path).toLocal8Bit() + '\n');
    return ResultSuccess;
}

int apply(MainModel &model, CorePages &pages, const QString &path, bool autoStationId, const Output &out)
{
    BatchSetupModel &batch = pages.batch();
    if (!batch.openConfigFile(path))
        return ExitRefused;
    // Every row of the file, the GSM band command included.
    batch.handleMessage({msg::BatchNotice, ToBatchSetup, 1, {}, 1}); // WM_USER+18
    batch.setAutoStationId(autoStationId);
    const BatchListModel &list = batch.list();
    if (list.rowCount() == 0) {
        out("The file holds no commands.\n");
        return ExitRefused;
    }
    // Each row is printed as it finishes; the connection is dropped on every way out so the
    // lambda's references to locals never outlive this call.
    auto c = QObject::connect(&batch, &BatchSetupModel::rowFinished,
                              [&](int row, const QString &status) { out(rowLine(list.row(row), status)); });
    if (!batch.startBatchRun(false, QStringLiteral("apply"))) {
        QObject::disconnect(c);
        return ExitRefused;
    }
    // The run counts as going on while the batch or the exchange runs or any row still shows Ready
    // or Sending, so a row queued but not yet started still holds the wait.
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
    waitUntil([&] { return !outstanding(); });
    QObject::disconnect(c);

    // Rows never sent print "Not sent". The exit code is the first non-success code in row order:
    // rows ending Command Success, Data Error, Command Time Out give ResultDataError.
    int exitCode = ResultSuccess;
    for (int r = 0; r < list.rowCount(); ++r) {
        const QString &s = list.row(r).status;
        if (s.isEmpty())
            out(rowLine(list.row(r), QStringLiteral("Not sent")));
        const int code = s.isEmpty() ? ExitNotSent : resultCodeOf(s);
        if (exitCode == ResultSuccess && code != ResultSuccess)
            exitCode = code;
    }
    return exitCode;
}

int diff(MainModel &model, CorePages &pages, const QString &path, const Output &out)
{
    BatchSetupModel &batch = pages.batch();
    if (!batch.openConfigFile(path))
        return ExitRefused;
    std::vector<std::pair<int, QByteArray>> fileRows;
    // Only table entries with text are compared; a file whose entries are all empty is refused.
    for (const auto &entry : model.session().batchTable().entries())
        if (!entry.second.isEmpty())
            fileRows.push_back(entry);
    if (fileRows.empty()) {
        out("The file holds no commands.\n");
        return ExitRefused;
    }
    CompareRun run(model);
    AnalogChannelModel &analog = pages.analogChannel();
    // The sensor check runs as an extra read, and its alarm delays are recorded after it, as
    // backup does before saving a file.
    run.addRead([&analog](MainModel &) { analog.checkSensorSerialNumbers(); },
                [&analog](MainModel &) { analog.recordAlarmDelays(); });
    if (!run.start(fileRows))
        return ExitRefused;
    waitUntil([&] { return !run.running(); });
    // A nonzero read result ends the diff before any row is printed: a negative one becomes
    // ExitRefused, a positive one is returned as it is.
    if (run.readResult() != 0)
        return run.readResult() < 0 ? ExitRefused : run.readResult();
    int n = 0;
    // Rows are numbered from 1; the exit code is ExitDiffers when at least one row differs.
    for (const CompareRow &row : run.rows())
        out(compare::lineOf(++n, row) + '\n');
    return compare::differingCount(run.rows()) ? ExitDiffers : ResultSuccess;
}

} // namespace batchcli
} // namespace kaspen
