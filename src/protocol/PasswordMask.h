#pragma once
// Passwords out of sight: the password part of every command text in a line
// of a log pane, a status line or a saved log shows as "••••••".
//
// A command starts with its six-character password and a "#" before the
// command's code ("111111#CHEACK1#"), alone, after a wrapper's comma
// ("AT+BJSD=10,0123456789,111111#CHEACK1#") or after a space ("SMS
// 111111#STATUS#: answered"); a password command and a logger's "#STC1:"
// record carry both passwords after "PS:". Station IDs ("#ST:000001#") and
// other values stay as they are.

#include <QByteArray>
#include <QString>

namespace kaspen {

// What every masked password shows: six dots, whatever its length.
QString maskedPassword();

QString maskPasswords(const QString &text);
// The same on UTF-8 text (the saved log).
QByteArray maskPasswords(const QByteArray &utf8);

} // namespace kaspen
