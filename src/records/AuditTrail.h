#pragma once
// The audit trail: what was written to which logger, and with what result.
//
// Every batch run, Init and "kaspen-cli apply" appends one record to a
// per-user CSV file (UTF-8, ISO 8601 times): a start line before the first
// row is sent, one line per row as its result comes, then one summary line.
// Every line goes to the disk in one write in append mode followed by a
// flush to the device, under the file's lock, so runs of several processes
// sharing the file never overwrite each other and a run cut short keeps the
// rows it sent. A run stopped before its end (Cancel, Ctrl+C, a lost line, the
// window closed) says "interrupted" in its summary; the summary of a run
// whose program was killed is written by the next append, and a line cut
// short by a kill is closed off, never joined to the next one.
//
// The rows carry code, description and result only: never a command text, so
// no password reaches the file.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace kaspen {

struct AuditRow {
    int code = 0;
    QByteArray object;     // the row's description ("Station ID")
    QByteArray parameters; // the value as the batch list shows it
    QString result;        // the row's status text at the end of the run
};

struct AuditRun {
    QDateTime started;  // local time of the run's start
    QString kind;       // "batch", "init", "apply"
    QString loggerId;   // the device's ID in the phone book
    QString link;       // "RS232", "GSM Modem", "Ethernet"
    QString endpoint;   // port path or module address
    QString fileName;   // the configuration file, empty when none
    QByteArray fileSha256; // hex, empty when there is no file
    std::vector<AuditRow> rows;
    // Why the run stopped before its end ("Cancel", "Ctrl+C" ...); empty
    // for a run that went to its end.
    QString interruption;
};

namespace audit {

inline constexpr const char *Header =
    "time,kind,logger,link,endpoint,file,sha256,row,code,object,parameters,result";

// The lowercase hexadecimal SHA-256 of a file, empty when it cannot be read.
QByteArray fileSha256(const QString &path);

// "n rows: s succeeded, f failed, u not sent", and "; interrupted: why"
// for a run cut short.
QString summaryText(const AuditRun &run);

// The lines of one record, each ending in CR LF. The start line's row column
// is "start" (its last column "n rows to send"), the summary line's
// "summary"; row lines number the rows from 1.
QByteArray startLine(const AuditRun &run, int rows);
QByteArray rowLine(const AuditRun &run, int number, const AuditRow &row);
QByteArray summaryLine(const AuditRun &run);
// A line per row and the summary line.
QByteArray recordText(const AuditRun &run);

// The per-user audit file: audit.csv in the user's data directory; the
// environment variable KASPEN_AUDIT_FILE, or setPath (kaspen-cli --data-dir),
// chooses another.
QString path();
void setPath(const QString &path); // empty restores the default

// Appends lines (and the header line to a new file) under the file's lock.
// False, with the reason in *error, when the file cannot be locked or
// written; then nothing was added.
bool appendLines(const QByteArray &lines, QString *error = nullptr);
// Appends one whole record.
bool append(const AuditRun &run, QString *error = nullptr);

// Writes the record of this run alone, with the header, crash-safe
// (kaspen-cli apply --report).
bool writeReport(const QString &path, const AuditRun &run, QString *error = nullptr);

// The record of one run written as it goes: start() before the first row is
// sent, row() as each row ends, finish() with the whole run (the rows not
// written yet, then the summary). While a run is open a marker file beside
// the audit file names its process; the first append after that process has
// gone without finishing writes the run's summary as "interrupted".
class RunRecorder {
public:
    RunRecorder() = default;
    ~RunRecorder();
    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;

    bool start(const AuditRun &run, int rows, QString *error = nullptr);
    // number counts from 1 in the run's row order.
    bool row(int number, const AuditRow &row, QString *error = nullptr);
    bool finish(const AuditRun &run, QString *error = nullptr);
    bool active() const { return m_active; }

private:
    void dropMarker();

    bool m_active = false;
    AuditRun m_head;
    std::vector<bool> m_written;
    QString m_marker;
};

// A run as the audit trail holds it, read back.
struct LoggedRun {
    AuditRun run;    // started, kind, logger, link, endpoint, file, SHA-256 and rows
    QString summary; // the summary line's text; empty when the run has none yet
};

// The last batch run, Init or apply of a logger in the audit file at path
// (the first line of a run counts: the latest started); nullopt when the file
// holds none or cannot be read.
std::optional<LoggedRun> lastRunOf(const QString &loggerId, const QString &path);

// True when a row's result counts as success.
bool succeeded(const QString &result);

} // namespace audit
} // namespace kaspen
