#pragma once
// What the status area says while a command waits for its reply: what runs
// ("Reading #2", "Sending Station ID") and what it waits for.

#include <QByteArray>
#include <QString>

namespace kaspen {

// What a command does, from its code and the text that went out (wrapped or
// not): "Reading #2", "Connecting to logger 000001", "Sending Station ID".
QString activityOf(int commandCode, const QByteArray &sentText, const QByteArray &loggerId);

// "Reading #2… 1.2 s": the activity and the time it has waited so far.
QString busyText(const QString &activity, int elapsedMs);

// What it waits for: the logger's reply, or on the GSM modem its SMS.
QString waitingFor(bool gsmModem, int timeoutSeconds);

} // namespace kaspen
