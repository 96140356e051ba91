#include "pages/batch/BatchSetupModel.h"

#include "base/MessageSink.h"
#include "session/Session.h"
#include "base/Clock.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kaspen {

namespace {
constexpr int ButtonTimerMs = 500;
const QString Ready = QString::fromLatin1(batchstatus::Ready);
const QString Sending = QString::fromLatin1(batchstatus::Sending);

// The link as the confirmation names it.
QString spokenLinkName(int link)
{
    switch (link) {
    case LinkRs232: return QStringLiteral("RS232");
    case LinkGsmModem: return QStringLiteral("the GSM modem");
    default: return QStringLiteral("Ethernet");
    }
}
} // namespace

BatchSetupModel::BatchSetupModel(Session &session, QObject *parent)
    : QObject(parent), m_session(session), m_list(this),
      m_runner([this](const BatchRunner::Item &item) { return sendItem(item); }, this)
{
    m_buttonTimer.setInterval(ButtonTimerMs);
    connect(&m_buttonTimer, &QTimer::timeout, this, &BatchSetupModel::onButtonTimer);
    connect(&m_runner, &BatchRunner::ended, this, &BatchSetupModel::onRunnerEnded);
    connect(&m_session, &Session::serialLineLost, this, [this](const QString &) { checkLineDuringRun(); });
}

BatchSetupModel::~BatchSetupModel()
{
    // A run that is still going when the window closes keeps its record:
    // the rows so far and "interrupted".
    m_closing = true;
    if (m_recording)
        abandonRun(QStringLiteral("the program was closed"));
}

// ---------------------------------------------------------------------------
// What the main window tells the page

// WM_USER+18 (wParam 0)
void BatchSetupModel::linkChanged(Link link)
{
    // GSM modem link: no batch setup there.
    m_linkEnabled = link != LinkGsmModem;
    if (!m_linkEnabled)
        m_list.clearRows();
    emit controlsChanged();
}

// WM_USER+18 (wParam 1)
void BatchSetupModel::listTable(bool band)
{
    if (band)
        m_band = true;
    m_listedFromFile = false;
    rebuild(true);
    emit controlsChanged();
}

// WM_USER+18 (wParam 2)
void BatchSetupModel::commandFinished(ResultCode result, const QString &status)
{
    if (m_resultDelayMs <= 0 || m_session.replyTiming() == ReplyTiming::WhenComplete)
        writeResult(result, status);
    else
        QTimer::singleShot(m_resultDelayMs, this, [this, result, status] { writeResult(result, status); });
    emit controlsChanged();
}

// WM_USER+19 and WM_USER+22
void BatchSetupModel::runInitialisation(int modelCode)
{
    loadDefaultFile(modelCode);
    emit controlsChanged();
    startInitRun();
    emit controlsChanged();
}

void BatchSetupModel::rebuild(bool checked)
{
    m_list.rebuild(m_session.batchTable().entries(), m_session.currentEntry().setupPassword, m_band, checked);
}

// ---------------------------------------------------------------------------
// Configuration files

bool BatchSetupModel::openConfigFile(const QString &path)
{
    const ConfigOpenResult r = readConfigFile(path);
    const QString shown = QDir::toNativeSeparators(path);
    switch (r.status) {
    case ConfigOpenResult::CannotRead:
        showMessage(QStringLiteral("Cannot open configure file %1 !").arg(shown));
        return false;
    case ConfigOpenResult::NotWellFormed:
        showMessage(QStringLiteral("Configure file %1 is damaged!").arg(shown));
        return false;
    case ConfigOpenResult::OtherRoot:
        showMessage(QStringLiteral("%1 is not a configure file!").arg(shown));
        return false;
    case ConfigOpenResult::Ok:
        break;
    }
    // A later element with the same code replaces an earlier one.
    m_session.batchTable().replaceAll(r.entries);
    m_sourceFile = path;
    if (r.recordCount > 0) {
        m_listedFromFile = true;
        rebuild(false);
    }
    emit controlsChanged();
    return true;
}

QString BatchSetupModel::listSourceText() const
{
    if (m_list.rowCount() == 0)
        return QString();
    if (m_listedFromFile && !m_sourceFile.isEmpty())
        return QStringLiteral("File: %1").arg(QFileInfo(m_sourceFile).fileName());
    return QStringLiteral("Settings recorded while the program runs (no file)");
}

QString BatchSetupModel::lastRunSummary() const
{
    if (m_lastRun.rows.empty())
        return QString();
    // The audit trail's summary, without the counts that are nought.
    QString s = audit::summaryText(m_lastRun);
    s.remove(QStringLiteral(", 0 failed"));
    s.remove(QStringLiteral(", 0 not sent"));
    return s;
}

bool BatchSetupModel::canSave() const
{
    return m_list.rowCount() > 0 && !m_session.batchTable().isEmpty();
}

QString BatchSetupModel::withCfgSuffix(const QString &path)
{
    return path.contains(QLatin1String(".cfg")) ? path : path + QStringLiteral(".cfg");
}

bool BatchSetupModel::saveConfigFile(const QString &chosenPath)
{
    if (!canSave())
        return false;
    const QString path = withCfgSuffix(chosenPath);
    std::vector<ConfigRow> rows;
    rows.reserve(size_t(m_list.rowCount()));
    for (int i = 0; i < m_list.rowCount(); ++i) {
        const BatchRow &r = m_list.row(i);
        rows.push_back({r.number, r.text, r.code, r.checked});
    }
    QString error;
    if (writeConfigFile(path, rows, clock().now(), &error))
        return true;
    showError(QStringLiteral("Cannot save configure file %1 !\n%2").arg(QDir::toNativeSeparators(path), error));
    return false;
}

QString BatchSetupModel::defaultFilePath(int modelCode)
{
    return defaultConfigFile(modelCode);
}

bool BatchSetupModel::loadDefaultFile(int modelCode)
{
    m_defaultLoaded = false;
    const QString path = defaultFilePath(modelCode);
    if (path.isEmpty()) {
        showMessage(QStringLiteral("No default configure file for this model!"));
        return false;
    }
    if (!openConfigFile(path))
        return false;
    rebuild(true);
    m_defaultLoaded = m_list.rowCount() > 0;
    return m_defaultLoaded;
}

// ---------------------------------------------------------------------------
// List buttons

void BatchSetupModel::selectAll() { m_list.setAllChecked(true); }
void BatchSetupModel::deselectAll() { m_list.setAllChecked(false); }
void BatchSetupModel::bufferClear() { m_list.clearRows(); }

bool BatchSetupModel::deleteRows(const QList<int> &rows)
{
    if (m_running)
        return false;
    m_list.removeRowList(rows);
    return true;
}

// ---------------------------------------------------------------------------
// Runs

QByteArray BatchSetupModel::nextStationId(const QByteArray &currentId, bool increment)
{
    long long id = std::strtoll(currentId.constData(), nullptr, 10);
    if (id >= 999999)
        id = 0;
    else if (increment)
        id += 1;
    return formatTemplate("%.6lld", {id});
}

void BatchSetupModel::applyStationId(int r, bool increment)
{
    const BatchRow &row = m_list.row(r);
    const qsizetype at = row.text.indexOf("ST:");
    if (at < 0 || row.text.size() < at + 4)
        return;
    const QByteArray id = row.text.mid(at + 3, row.text.size() - 1 - (at + 3));
    const QByteArray next = nextStationId(id, increment);
    const QByteArray text = formatTemplate("%sST:%s", {row.text.left(at), next}) + "#";
    m_list.setTextAndParameters(r, text, next);
}

bool BatchSetupModel::startBatchRun(bool askFirst, const QString &kind)
{
    CommandGuard g;
    g.notConnectedSerial = g.notConnectedEthernet = QStringLiteral("Before Batch Setup,please Connect!");
    g.checkEntry = false;
    if (!m_session.guard(g) || !checkRowsBeforeRun())
        return false;
    // A run writes a whole set of settings: say to which logger first.
    if (const int rows = checkedRows(); askFirst && rows > 0) {
        const QString question = QStringLiteral("Send %1 setting%2 to logger %3 on %4?")
                                     .arg(rows)
                                     .arg(rows == 1 ? QString() : QStringLiteral("s"))
                                     .arg(QString::fromLocal8Bit(m_session.currentEntry().id), spokenLinkName(m_session.link()));
        if (!messages().confirm(QStringLiteral("Batch Setup"), question))
            return false;
    }
    if (!beginRecord(kind))
        return false;
    queueCheckedRows(true);
    maybeRecordRun();
    return true;
}

int BatchSetupModel::checkedRows() const
{
    int n = 0;
    for (int r = 0; r < m_list.rowCount(); ++r)
        n += m_list.row(r).checked ? 1 : 0;
    return n;
}

bool BatchSetupModel::cancelRun()
{
    return stopRun(QStringLiteral("Cancel"));
}

bool BatchSetupModel::stopRun(const QString &reason)
{
    if (!m_running && !m_sendingRowId)
        return false;
    if (m_recording && m_record.interruption.isEmpty())
        m_record.interruption = reason;
    m_runner.abort();
    const QString notSent = QString::fromLatin1(batchstatus::NotSent);
    for (int r = 0; r < m_list.rowCount(); ++r)
        if (m_list.row(r).status == Ready)
            m_list.setStatus(r, notSent);
    // The row out now keeps waiting for its result (the status area counts
    // its time-out down).
    finishRunIfIdle();
    return true;
}

void BatchSetupModel::abandonRun(const QString &reason)
{
    stopRun(reason);
    if (m_recording && m_record.interruption.isEmpty())
        m_record.interruption = reason;
    if (m_sendingRowId) {
        const int id = std::exchange(m_sendingRowId, 0);
        const int r = m_list.rowOfId(id);
        if (r >= 0 && m_list.row(r).status == Sending) {
            m_list.setStatus(r, QStringLiteral("Interrupted"));
            recordRow(id);
        }
    }
    m_running = false;
    finishRunIfIdle();
    maybeRecordRun();
}

void BatchSetupModel::finishRunIfIdle()
{
    if (m_running || m_sendingRowId || m_runRows == 0)
        return;
    m_runRows = 0;
    m_runRow = 0;
    emit runProgress(0, 0);
}

void BatchSetupModel::startInitRun()
{
    // Only what the default file has just listed is run; when it could not
    // be read, Init must not replay whatever the list held before.
    if (!m_defaultLoaded)
        return;
    m_defaultLoaded = false;
    if (!checkRowsBeforeRun() || !beginRecord(QStringLiteral("init")))
        return;
    queueCheckedRows(false);
    maybeRecordRun();
}

bool BatchSetupModel::rerunFailedRows()
{
    if (m_running || m_lastRun.rows.empty())
        return false;
    std::vector<int> failed;
    for (size_t i = 0; i < m_lastRun.rows.size() && i < m_lastRunRowIds.size(); ++i)
        if (!audit::succeeded(m_lastRun.rows[i].result))
            failed.push_back(m_lastRunRowIds[i]);
    bool any = false;
    for (int r = 0; r < m_list.rowCount(); ++r) {
        const bool again = std::find(failed.begin(), failed.end(), m_list.row(r).id) != failed.end();
        m_list.setChecked(r, again);
        any = any || again;
    }
    if (!any)
        return false;
    return startBatchRun(false, m_lastRun.kind == QLatin1String("init") ? QStringLiteral("batch") : m_lastRun.kind);
}

int BatchSetupModel::showComparison(const std::vector<CompareRow> &rows)
{
    int checked = 0;
    for (int r = 0; r < m_list.rowCount(); ++r) {
        const BatchRow &row = m_list.row(r);
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const CompareRow &c) { return c.code == row.code; });
        if (it == rows.end()) {
            m_list.setChecked(r, false);
            m_list.setStatus(r, QString());
            continue;
        }
        QString status = QString::fromLatin1(compare::outcomeText(it->outcome));
        if (it->outcome == CompareRow::Different)
            status += QStringLiteral(": ") + QString::fromLatin1(it->loggerValue);
        else if (!it->reason.isEmpty())
            status += QLatin1Char(' ') + QString::fromLocal8Bit(it->reason);
        // An action is not compared: it is not offered to run again.
        const bool differs = it->outcome != CompareRow::Same && it->outcome != CompareRow::Action;
        m_list.setStatus(r, status);
        m_list.setChecked(r, differs);
        checked += differs;
    }
    return checked;
}

bool BatchSetupModel::beginRecord(const QString &kind)
{
    m_recordRowIds.clear();
    for (int r = 0; r < m_list.rowCount(); ++r)
        if (m_list.row(r).checked)
            m_recordRowIds.push_back(m_list.row(r).id);
    AuditRun run;
    run.started = clock().now();
    run.kind = kind;
    const CurrentEntry entry = m_session.currentEntry();
    run.loggerId = QString::fromLatin1(entry.id);
    run.link = linkName(m_session.link());
    run.endpoint = m_session.endpointName();
    if (!m_sourceFile.isEmpty()) {
        run.fileName = QFileInfo(m_sourceFile).fileName();
        run.fileSha256 = audit::fileSha256(m_sourceFile);
    }
    m_record = run;
    m_auditTold = false;
    if (m_recordRowIds.empty()) {
        m_recording = true; // nothing to send: no record either
        return true;
    }
    // The start goes to the disk before the first row goes to the logger.
    QString error;
    if (!m_recorder.start(run, int(m_recordRowIds.size()), &error)) {
        showError(QStringLiteral("Cannot write the audit trail %1 !\n%2\nNothing was sent.")
                      .arg(QDir::toNativeSeparators(audit::path()), error));
        return false;
    }
    m_recording = true;
    return true;
}

// A row's result goes to the audit trail as soon as it is known.
namespace {
// A row as the audit trail keeps it: a password command's parameters are its
// new passwords, never written there.
AuditRow auditRowOf(const BatchRow &row)
{
    const QByteArray parameters = row.code == codes::Passwords ? QByteArray("******   ,   ******") : row.parameters;
    return {row.code, row.object, parameters, row.status};
}
} // namespace

void BatchSetupModel::recordRow(int rowId)
{
    if (!m_recording)
        return;
    const auto it = std::find(m_recordRowIds.begin(), m_recordRowIds.end(), rowId);
    const int r = m_list.rowOfId(rowId);
    if (it == m_recordRowIds.end() || r < 0)
        return;
    const BatchRow &row = m_list.row(r);
    QString error;
    if (!m_recorder.row(int(it - m_recordRowIds.begin()) + 1, auditRowOf(row), &error))
        auditFailed(error);
}

void BatchSetupModel::auditFailed(const QString &error)
{
    if (m_auditTold)
        return;
    m_auditTold = true;
    const QString text =
        QStringLiteral("Cannot write the audit trail %1 !\n%2").arg(QDir::toNativeSeparators(audit::path()), error);
    if (m_closing)
        qWarning("%s", qPrintable(text));
    else
        showError(text);
}

// The run is over once the runner has ended and no row waits for its result.
void BatchSetupModel::maybeRecordRun()
{
    if (!m_recording || m_running || m_runner.busy() || m_sendingRowId)
        return;
    m_recording = false;
    // The record has a row for every row the run took (one deleted from the
    // list since counts as not sent); lastRun() only those still listed.
    AuditRun run = m_record;
    AuditRun listed = m_record;
    m_lastRunRowIds.clear();
    for (const int id : m_recordRowIds) {
        const int r = m_list.rowOfId(id);
        if (r < 0) {
            run.rows.push_back({});
            continue;
        }
        const BatchRow &row = m_list.row(r);
        run.rows.push_back(auditRowOf(row));
        listed.rows.push_back(run.rows.back());
        m_lastRunRowIds.push_back(id);
    }
    m_lastRun = listed;
    if (run.rows.empty())
        return;
    QString error;
    if (!m_recorder.finish(run, &error))
        auditFailed(error);
    emit runRecorded();
}

bool BatchSetupModel::checkRowsBeforeRun()
{
    for (int r = 0; r < m_list.rowCount(); ++r) {
        const BatchRow &row = m_list.row(r);
        if (!row.checked || row.text.mid(6, 4) != "#PS:" || passwordsOfCommand(row.text))
            continue;
        showMessage(QStringLiteral("Row %1 \"%2\": the passwords of a password command must be two six-digit numbers. "
                                   "Nothing was sent.")
                        .arg(QString::fromLatin1(row.number), QString::fromLatin1(row.text)));
        return false;
    }
    return true;
}

void BatchSetupModel::queueCheckedRows(bool increment)
{
    if (!m_running && !m_sendingRowId) {
        m_runRows = 0;
        m_runRow = 0;
    }
    for (int r = 0; r < m_list.rowCount(); ++r) {
        if (!m_list.row(r).checked)
            continue;
        if (m_autoStationId && m_list.row(r).code == codes::StationId)
            applyStationId(r, increment);
        const BatchRow &row = m_list.row(r);
        m_list.setStatus(r, Ready);
        m_runner.enqueue({row.text, row.id});
        m_running = true;
        ++m_runRows;
    }
    if (m_running && !m_buttonTimer.isActive())
        m_buttonTimer.start();
}

// Runs on the UI thread for each command the runner takes.
bool BatchSetupModel::sendItem(const BatchRunner::Item &item)
{
    const QByteArray &text = item.text;
    const int r = m_list.rowOfId(item.rowId);
    if (r >= 0)
        m_list.setStatus(r, Sending);
    m_sendingRowId = item.rowId;
    m_runRow = qMin(m_runRow + 1, m_runRows);
    emit runProgress(m_runRow, m_runRows);

    const QByteArray head = text.mid(6, 3);
    const QByteArray head4 = text.mid(6, 4);
    if (head == "#IP")
        m_session.setIpCommandSent(true);

    // Claimed under the batch code; "#PS:" runs under the password code.
    // Each row goes out as the link requires: on the GSM modem wrapped as
    // one SMS, like every other command there.
    Outgoing c;
    c.code = head4 == "#PS:" ? codes::Passwords : codes::Batch;
    c.text = text;
    c.framing = Outgoing::Framing::ForLink;
    // In the Send Command logs like every other command sent.
    c.log = Outgoing::Log::AsSent;
    if (head == "#ST")
        m_session.activeRecord().stationIdText = text.mid(10, 6);
    if (head4 == "#AGR") {
        // The hexadecimal form, with the Setup password's bytes in front.
        const qsizetype from = text.indexOf("#AGR:");
        const qsizetype to = text.indexOf("###", from + 5);
        const QByteArray args = text.mid(from + 5, to < 0 ? -1 : to - from - 5);
        const QByteArray pwHex = bytesToHexPairs(m_session.currentEntry().setupPassword.left(6));
        c.hexForm = formatTemplate(templates::AgrHex, {pwHex, args});
        // Bytes, not text: nothing an AT+BJSD command could carry.
        c.framing = Outgoing::Framing::AsIs;
    }
    if (!m_session.send(c)) {
        failRun(QString::fromLatin1(batchstatus::SendFail), ResultNotSent);
        return false;
    }
    // A "#PS:" row's passwords reach the phone book only once the logger has
    // confirmed them ("Set success!" under the password code, in the reply
    // intake): a refused or unanswered row leaves the way into the logger
    // as it was.
    return true;
}

void BatchSetupModel::writeResult(ResultCode result, const QString &status)
{
    int r = m_sendingRowId ? m_list.rowOfId(m_sendingRowId) : -1;
    if (r >= 0 && m_list.row(r).status != Sending)
        r = -1;
    const int id = std::exchange(m_sendingRowId, 0);
    if (r >= 0) {
        m_list.setResult(r, result, status);
        recordRow(id);
        emit rowFinished(r, status);
    }
    m_runner.wake();
    finishRunIfIdle();
    maybeRecordRun();
}

void BatchSetupModel::failRun(const QString &sendingStatus, ResultCode result)
{
    // No exchange stays open behind a stopped run: the one of the failed row
    // ends at the next tick instead of waiting out its time-out.
    CommandRecord &record = m_session.activeRecord();
    if (record.inProgress && (record.commandCode == codes::Batch || record.commandCode == codes::Passwords))
        record.inProgress = false;
    if (m_recording && m_record.interruption.isEmpty())
        m_record.interruption = sendingStatus;
    if (m_sendingRowId) {
        const int id = std::exchange(m_sendingRowId, 0);
        const int r = m_list.rowOfId(id);
        if (r >= 0) {
            m_list.setResult(r, result, sendingStatus);
            recordRow(id);
            emit rowFinished(r, sendingStatus);
        }
    }
    m_runner.abort();
    clearReadyRows();
    maybeRecordRun();
}

void BatchSetupModel::clearReadyRows()
{
    for (int r = 0; r < m_list.rowCount(); ++r)
        if (m_list.row(r).status == Ready)
            m_list.setStatus(r, QString());
}

void BatchSetupModel::onRunnerEnded(BatchRunner::EndReason reason)
{
    if (reason != BatchRunner::EndReason::Done)
        clearReadyRows();
    if (m_runner.busy())
        return; // a new run has started meanwhile
    m_running = false;
    // The buttons come back at once, not at the next button tick.
    setRunLock(false);
    m_buttonTimer.stop();
    emit runEnded();
    finishRunIfIdle();
    maybeRecordRun();
}

void BatchSetupModel::checkLineDuringRun()
{
    if (m_session.onEthernet())
        return;
    if ((m_running || m_sendingRowId) && !m_session.serialOpen())
        failRun(QString::fromLatin1(batchstatus::LineLost), ResultLineLost);
}

// Timer 1, every 500 ms while it runs.
void BatchSetupModel::onButtonTimer()
{
    checkLineDuringRun();
    if (m_running) {
        setRunLock(true);
    } else {
        setRunLock(false);
        m_buttonTimer.stop();
    }
}

void BatchSetupModel::setRunLock(bool lock)
{
    if (m_runLock == lock)
        return;
    m_runLock = lock;
    emit controlsChanged();
}

} // namespace kaspen
