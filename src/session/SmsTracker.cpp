/*
 * Records the steps one SMS command passes through, from being written to the modem to the
 * logger's reply, and emits a timestamped text line for each step. commandWritten starts a fresh
 * trail at Queued. textReceived moves it on from the modem's echoes, a refusal or the reply.
 * exchangeFinished marks a message that is still pending as TimedOut. A reply that arrives after
 * TimedOut or Late is recorded as Late and reported by returning true.
 */
#include "session/SmsTracker.h"
#include "protocol/ReplyItems.h"

namespace kaspen {

QString SmsTracker::stateText(State s)
{
    switch (s) {
    case Idle:
        return {};
    case Queued:
        return QStringLiteral("queued");
    case HandedToModem:
        return QStringLiteral("AT+BJSD OK");
    case Sent:
        return QStringLiteral("message send");
    case Answered:
        return QStringLiteral("answered");
    case TimedOut:
        return QStringLiteral("timed out");
    case Late:
        return QStringLiteral("late reply");
    case Refused:
        return QStringLiteral("modem refused");
    }
    return {};
}

// Gives a line such as "SMS 222222#SMSSET01:1,13,Analog 1 high#: message send 10:15:02.123"; for
// Idle the state part is empty.
QString SmsTracker::lineOf(const QByteArray &command, const Step &step)
{
    return QStringLiteral("SMS %1: %2 %3")
        .arg(QString::fromLatin1(command), stateText(step.state), step.when.toString(QStringLiteral("HH:mm:ss.zzz")));
}

void SmsTracker::reach(State s, const QDateTime &when)
{
    m_steps.append({s, when});
    emit stepReached(lineOf(m_command, m_steps.last()));
}

void SmsTracker::commandWritten(const QByteArray &wrapped, const QDateTime &when)
{
    m_steps.clear();
    // AT+BJSD=<length>,<phone>,<text>\r\n
    QByteArray text = wrapped;
    // From "AT+BJSD=10,0123456789,222222#SMSSET01:1,13,Analog 1 high#\r\n" only the text after the
    // second comma is kept, and commas inside that text are never examined. Any other line keeps
    // its whole text, minus trailing CR/LF.
    const int c1 = text.indexOf(',');
    const int c2 = c1 < 0 ? -1 : text.indexOf(',', c1 + 1);
    if (text.startsWith("AT+BJSD=") && c2 > 0)
        text = text.mid(c2 + 1);
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    m_command = text;
    reach(Queued, when);
}

bool SmsTracker::textReceived(const QByteArray &text, const QDateTime &when)
{
    const State s = state();
    if (s == Idle)
        return false;
    // The modem's own lines come first; the logger's reply may follow them
    // in the same read.
    const ModemLines modem = splitModemLines(text, true);
    // head is everything before the logger's reply, so a reply that contains "OK" or "message
    // send" cannot move the modem steps on.
    const QByteArray head = modem.reply.isEmpty() ? text : text.left(text.size() - modem.reply.size());
    if (!modem.refusal.isEmpty()) {
        if (s == Queued || s == HandedToModem)
            reach(Refused, when);
        return false;
    }
    if (s == Queued && head.contains("AT+BJSD") && head.contains("OK"))
        reach(HandedToModem, when);
    // state() is read again rather than s, so a HandedToModem reached just above in the same read
    // can go on to Sent.
    if ((state() == Queued || state() == HandedToModem) && head.contains("message send"))
        reach(Sent, when);
    if (modem.reply.isEmpty())
        return false;
    // Decided on s, the state at entry; this is the only path that returns true.
    if (s == TimedOut || s == Late) {
        reach(Late, when);
        return true;
    }
    if (s == Queued || s == HandedToModem || s == Sent)
        reach(Answered, when);
    return false;
}

void SmsTracker::exchangeFinished(int resultCode, const QDateTime &when)
{
    const State s = state();
    if (resultCode == 2 && (s == Queued || s == HandedToModem || s == Sent))
        reach(TimedOut, when);
}

} // namespace kaspen
