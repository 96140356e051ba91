/*
 * Runs one command's exchange on the session's active record. StartCommandExchange logs the sent
 * text, marks the record in progress with a time-out result and starts the ticks. tick ends the
 * run on Stop, on the reply handler clearing inProgress, or on the link's time-out.
 * FinishCommandExchange turns the record's result into the status text and picture, then emits
 * finished. replyTaken can finish a timer-driven run right after the reply, and the run number
 * stops a stale posted finish from touching a newer run.
 */
#include "session/CommandExchange.h"
#include "session/Session.h"
#include "base/Clock.h"
#include "session/LogJournal.h"
#include "session/LogPanes.h"
#include "session/ActivityText.h"

namespace kaspen {

QString resultText(int resultCode, bool ipCommandSent)
{
    switch (resultCode) {
    case ResultSuccess: return QStringLiteral("Command Success");
    // A refusal counts as success once an "#IP" command went out, the same rule shownResult
    // applies to the code.
    case ResultRefused: return ipCommandSent ? QStringLiteral("Command Success") : QStringLiteral("Command Fail ");
    case ResultNoReply: return QStringLiteral("Command Time Out");
    case ResultPasswordError: return QStringLiteral("Password Error");
    case ResultModemError: return QStringLiteral("Modem Error");
    case ResultDataError: return QStringLiteral("Data Error");
    case ResultLineLost: return QStringLiteral("Connection Error");
    case ResultOtherLogger: return QStringLiteral("Other Logger");
    default: return QString();
    }
}

ResultCode shownResult(int resultCode, bool ipCommandSent)
{
    if (resultCode == ResultRefused && ipCommandSent)
        return ResultSuccess;
    return ResultCode(resultCode);
}

CommandExchange::CommandExchange(Session &session, QObject *parent) : QObject(parent), m_session(session)
{
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &CommandExchange::tick);
}

void CommandExchange::StartCommandExchange()
{
    CommandRecord &record = m_session.activeRecord();
    QString notice;
    SetupLog::append(record.lastText, clock().now(), &notice);
    if (!notice.isEmpty())
        emit setupLogNotice(notice.toLocal8Bit());
    // The result starts as a time-out. A run ended by the timer or Stop reports "Command Time Out"
    // unless the reply handler set another code first.
    record.resultCode = ResultNoReply;
    record.resultDetail.clear();
    record.inProgress = true;
    m_status = QStringLiteral("Command in progress");
    m_activity = activityOf(record.commandCode, record.lastText, record.deviceId);
    m_stopRequest = false;
    m_picture = BitmapIdle;
    m_tick = 0;
    m_running = true;
    // Each start gets a new number, so a finish posted by replyTaken for an earlier run is
    // skipped.
    ++m_runNumber;
    if (m_timerDriven)
        m_timer.start();
    m_progressVisible = true;
    m_progress = 0;
    emit started();
    emit statusChanged();
}

void CommandExchange::tick()
{
    if (!m_running)
        return;
    CommandRecord &record = m_session.activeRecord();
    const bool gsm = record.link == LinkGsmModem;
    // The reply handler ends a command by clearing inProgress; the next tick sees this and
    // finishes.
    bool over = m_stopRequest || !record.inProgress;
    if (!over) {
        switch (record.link) {
        // Over only when the count exceeds the limit: with 400, the run ends on tick 401, about 40
        // s after the start. An unknown link never times out here.
        case LinkRs232: over = m_tick > Rs232TimeoutTicks; break;
        case LinkGsmModem: over = m_tick > GsmTimeoutTicks; break;
        case LinkEthernet: over = m_tick > EthernetTimeoutTicks; break;
        default: break;
        }
    }
    if (over) {
        // The connect-time query over Ethernet ran out before the device was verified, so the
        // connection is told to close.
        if (m_session.onEthernet() && record.commandCode == codes::ConnectStatus && !m_session.verified())
            emit ethernetConnectTimedOut();
        m_timer.stop();
        m_running = false;
        FinishCommandExchange();
    }
    // Worked even on the finishing tick. On RS232, tick 45 gives progress 45*100/450 = 10 and
    // "Stop 36"; on GSM, tick 450 gives 50 and "Stop 45".
    m_progress = gsm ? m_tick * 100 / 900 : m_tick * 100 / 450;
    m_stopText = QStringLiteral("Stop %1").arg((gsm ? 90 : 40) - m_tick / 10);
    ++m_tick;
    emit statusChanged();
}

void CommandExchange::replyTaken()
{
    // Acts only for a running, timer-driven exchange whose record the reply already took out of
    // progress, with no finish posted yet.
    if (!m_running || !m_timerDriven || m_finishPosted || m_session.activeRecord().inProgress)
        return;
    // Posted, so whatever the reply's handling posted comes first, as it
    // would before a tick.
    m_finishPosted = true;
    QTimer::singleShot(0, this, [this, run = m_runNumber] {
        m_finishPosted = false;
        if (run == m_runNumber) // not an exchange started since
            tick();
    });
}

QString CommandExchange::busyText() const
{
    return kaspen::busyText(m_activity, elapsedMs());
}

QString CommandExchange::waitingText() const
{
    const CommandRecord &record = m_session.activeRecord();
    const bool gsm = record.link == LinkGsmModem;
    // Ticks become seconds: GSM's 900 is 90 s, the others' 400 is 40 s.
    const int limit = gsm ? GsmTimeoutTicks : record.link == LinkEthernet ? EthernetTimeoutTicks : Rs232TimeoutTicks;
    return waitingFor(gsm, limit / 10);
}

void CommandExchange::stop()
{
    m_stopRequest = true;
}

void CommandExchange::showProgress()
{
    m_progressVisible = true;
    emit statusChanged();
}

void CommandExchange::FinishCommandExchange()
{
    CommandRecord &record = m_session.activeRecord();
    m_progressVisible = false;
    m_tick = 0;
    m_status = resultText(record.resultCode, m_session.ipCommandSent());
    // resultText is empty for unknown codes, so a detail is appended only to a known result's
    // text.
    if (!record.resultDetail.isEmpty() && !m_status.isEmpty())
        m_status += QStringLiteral(": ") + QString::fromLatin1(LogJournal::escaped(record.resultDetail));
    m_picture = record.resultCode == ResultSuccess ? BitmapSuccess : BitmapIdle;
    record.inProgress = false;
    const int code = record.commandCode;
    const QString status = m_status;
    // Batch and password rows clear the code and report their shown result to the batch runner.
    // Calibration, calibration read and data record commands keep their code in the record; every
    // other command's code is reset to None.
    if (code == codes::Batch || code == codes::Passwords) {
        record.commandCode = codes::None;
        emit batchCommandFinished(shownResult(record.resultCode, m_session.ipCommandSent()), status);
    } else if (code != codes::Calibration && code != codes::CalibrationRead && code != codes::DataRecord) {
        record.commandCode = codes::None;
    }
    emit statusChanged();
    // Carries the code captured before it was cleared, so listeners see which command ended.
    emit finished(code, record.resultCode, status);
}

} // namespace kaspen
