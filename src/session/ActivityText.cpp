/*
 * Turns a command in flight into the status area's words. activityOf gives a fixed phrase for
 * known command codes. For any other code it strips a GSM modem wrapper from the sent text and
 * names the setting with describeCommand, as the batch list does. busyText adds the seconds
 * waited, and waitingFor says which reply is awaited and when it times out.
 */
#include "session/ActivityText.h"

#include "protocol/CommandCodes.h"
#include "records/CommandDescription.h"

namespace kaspen {

namespace {

// The logger command inside a GSM modem wrapper ("AT+BJSD=10,phone,TEXT\r\n").
QByteArray unwrapped(const QByteArray &sent)
{
    if (!sent.startsWith("AT+BJSD="))
        return sent;
    // Text without the wrapper prefix is returned unchanged. The command follows the second comma,
    // so "AT+BJSD=10,0123,#XX:1#\r\n" gives "#XX:1#" with the CR LF trimmed. A wrapper with fewer
    // than two commas gives an empty text, which ends in the generic "Sending the command".
    const qsizetype first = sent.indexOf(',');
    const qsizetype second = first < 0 ? -1 : sent.indexOf(',', first + 1);
    return second < 0 ? QByteArray() : sent.mid(second + 1).trimmed();
}

} // namespace

QString activityOf(int code, const QByteArray &sentText, const QByteArray &loggerId)
{
    switch (code) {
    case codes::ReadBlock1: return QStringLiteral("Reading #1");
    case codes::ReadBlock2: return QStringLiteral("Reading #2");
    case codes::ReadBlock3: return QStringLiteral("Reading #3");
    case codes::ReadBlock4: return QStringLiteral("Reading the alarm delays");
    case codes::Status: return QStringLiteral("Reading the status");
    case codes::ConnectStatus:
        return loggerId.isEmpty() ? QStringLiteral("Connecting")
                                  : QStringLiteral("Connecting to logger %1").arg(QString::fromLocal8Bit(loggerId));
    case codes::Version:
        // One Version code serves three queries, told apart by the sent text: the modem test, the
        // modem's version, or otherwise the logger's own version.
        if (sentText.startsWith("AT+BJTE"))
            return QStringLiteral("Testing the modem");
        if (sentText.startsWith("AT+BJDS"))
            return QStringLiteral("Reading the modem's version");
        return QStringLiteral("Reading the version");
    case codes::Reset: return QStringLiteral("Resetting the logger");
    case codes::DataRecord: return QStringLiteral("Reading data records");
    case codes::Calibration:
    case codes::Calibration2: return QStringLiteral("Calibrating");
    case codes::CalibrationRead:
    case codes::CalibrationRead2: return QStringLiteral("Reading the calibration");
    default: break;
    }
    const QByteArray text = unwrapped(sentText);
    if (text.contains("#SMS:"))
        return QStringLiteral("Reading an alarm message");
    // A setting: what the batch list would call it.
    const QByteArray object = text.size() > 6 ? describeCommand(code, text.mid(6)).object.trimmed() : QByteArray();
    if (code == codes::Batch)
        return object.isEmpty() ? QStringLiteral("Sending a batch row")
                                : QStringLiteral("Sending %1").arg(QString::fromLatin1(object));
    return object.isEmpty() ? QStringLiteral("Sending the command")
                            : QStringLiteral("Sending %1").arg(QString::fromLatin1(object));
}

QString busyText(const QString &activity, int elapsedMs)
{
    // Milliseconds become seconds with one decimal: 1234 ms gives "… 1.2 s".
    return QStringLiteral("%1\u2026 %2 s").arg(activity).arg(elapsedMs / 1000.0, 0, 'f', 1);
}

QString waitingFor(bool gsmModem, int timeoutSeconds)
{
    return QStringLiteral("Waiting for %1 (time-out after %2 s)")
        .arg(gsmModem ? QStringLiteral("the logger's answer by SMS") : QStringLiteral("the logger's reply"))
        .arg(timeoutSeconds);
}

} // namespace kaspen
