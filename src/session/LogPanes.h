#pragma once
// The two log panes (Data Logs, Send Command logs), newest entry on top, and
// the setup log file in the temporary directory.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kaspen {

inline constexpr const char *PaneEntryHeader =
    "->[%m/%d/%y %X]--------------------------------------------------------------------------------------";
inline constexpr const char *DataLogsHeader =
    "->[%m/%d/%y]----------------Data logs-----------------------------------------------------------------------";
inline constexpr const char *SendLogsHeader =
    "->[%m/%d/%y]------------------Send Command logs------------------------------------------------------------";

// "%s\r\n%s\r\n\r\n %s": the dated header, the text, then the previous content.
QByteArray prependPaneEntry(const QByteArray &previous, const QByteArray &text, const QDateTime &when);

// The Data Logs display copy of a reply: long first values of status records
// shortened to six characters, "initialize succesed!" shown as
// "Initialization Completed!".
QByteArray dataLogsCopy(const QByteArray &reply);

// The setup log: one line per command sent, passwords included, so it is
// kept from every other user of the machine.
class SetupLog {
public:
    // "SetupLog.txt" in the temporary directory ($TMPDIR, else /tmp); where
    // that directory is shared by every user (the sticky, world-writable
    // /tmp), in the user's private runtime directory ($XDG_RUNTIME_DIR) when
    // there is one.
    static QString defaultPath();
    static QString path();
    static void setPath(const QString &path); // tests; empty restores the default
    // Appends "%Y-%m-%d %H:%M:%S  %s\r\n" to a file only its owner may read
    // (created 0600, a wider one narrowed to 0600). A symbolic link in its
    // place is never followed, and a file that belongs to another user, is
    // not a plain file or has a second name is never written: the line is
    // skipped, and *notice gets the text for the Data Logs the first time
    // this happens in a run of the program. False when the line was skipped.
    static bool append(const QByteArray &text, const QDateTime &when, QString *notice = nullptr);
};

} // namespace kaspen
