#include "records/AuditTrail.h"

#include "base/CsvField.h"
#include "base/DurableFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace kaspen::audit {

namespace {

QString &overridePath()
{
    static QString p;
    return p;
}

QByteArray timeText(const QDateTime &t)
{
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs).toUtf8();
}

// The first seven columns, each followed by its comma.
QByteArray headOf(const AuditRun &run)
{
    QByteArray head;
    for (const QString &f : {QString::fromUtf8(timeText(run.started)), run.kind, run.loggerId, run.link, run.endpoint,
                             run.fileName, QString::fromLatin1(run.fileSha256)})
        head += csvField(f) + ',';
    return head;
}

QString resultOf(const AuditRow &r)
{
    return r.result.isEmpty() ? QStringLiteral("Not sent") : r.result;
}

// Marker files of open runs: ".audit.csv.kaspen-run-<pid>-XXXXXX", holding
// the head of the run's lines.
const QString MarkerInfix = QStringLiteral(".kaspen-run-");

QString markerStem(const QString &auditPath)
{
    const QFileInfo info(auditPath);
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + MarkerInfix);
}

// The summary lines of runs whose program went away before it finished
// them; their markers go once the lines are written. The caller holds the
// audit file's lock.
QByteArray closeAbandonedRuns(const QString &auditPath, QStringList *closed)
{
    const QFileInfo info(auditPath);
    const QRegularExpression pattern(QStringLiteral("^\\.%1%2(\\d+)-[A-Za-z0-9]{6}$")
                                         .arg(QRegularExpression::escape(info.fileName()), QRegularExpression::escape(MarkerInfix)));
    QByteArray lines;
    const QStringList names = info.absoluteDir().entryList({QLatin1Char('.') + info.fileName() + MarkerInfix + QLatin1Char('*')},
                                                           QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch() || processIsRunning(m.captured(1).toLongLong()))
            continue;
        const QString path = info.absoluteDir().filePath(name);
        QFile marker(path);
        if (!marker.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = marker.readAll().trimmed();
        if (!head.isEmpty())
            lines += head + "summary,,,," + csvField(QStringLiteral("interrupted: the program ended before the run did"))
                + "\r\n";
        *closed << path;
    }
    return lines;
}

} // namespace

QByteArray fileSha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result().toHex();
}

bool succeeded(const QString &result)
{
    return result == QLatin1String("Command Success");
}

QString summaryText(const AuditRun &run)
{
    int ok = 0, notSent = 0;
    for (const AuditRow &r : run.rows) {
        if (succeeded(r.result))
            ++ok;
        else if (r.result.isEmpty() || r.result == QLatin1String("Not sent") || r.result == QLatin1String("Ready"))
            ++notSent;
    }
    const int failed = int(run.rows.size()) - ok - notSent;
    QString text = QStringLiteral("%1 rows: %2 succeeded, %3 failed, %4 not sent")
                       .arg(run.rows.size()).arg(ok).arg(failed).arg(notSent);
    if (!run.interruption.isEmpty())
        text += QStringLiteral("; interrupted: ") + run.interruption;
    return text;
}

QByteArray startLine(const AuditRun &run, int rows)
{
    return headOf(run) + "start,,,," + csvField(QStringLiteral("%1 rows to send").arg(rows)) + "\r\n";
}

QByteArray rowLine(const AuditRun &run, int number, const AuditRow &r)
{
    return headOf(run) + QByteArray::number(number) + ',' + QByteArray::number(r.code) + ','
        + csvField(QString::fromLatin1(r.object)) + ',' + csvField(QString::fromLatin1(r.parameters)) + ','
        + csvField(resultOf(r)) + "\r\n";
}

QByteArray summaryLine(const AuditRun &run)
{
    return headOf(run) + "summary,,,," + csvField(summaryText(run)) + "\r\n";
}

QByteArray recordText(const AuditRun &run)
{
    QByteArray out;
    int n = 0;
    for (const AuditRow &r : run.rows)
        out += rowLine(run, ++n, r);
    return out + summaryLine(run);
}

QString path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    const QString env = qEnvironmentVariable("KASPEN_AUDIT_FILE");
    if (!env.isEmpty())
        return env;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.kaspen-setup");
    return QDir(dir).filePath(QStringLiteral("audit.csv"));
}

void setPath(const QString &p)
{
    overridePath() = p;
}

bool appendLines(const QByteArray &lines, QString *error)
{
    const QString p = path();
    QDir().mkpath(QFileInfo(p).absolutePath());
    FileLock lock(p);
    if (!lock.lock()) {
        if (error)
            *error = lock.error();
        return false;
    }
    QStringList closed;
    const QByteArray out = closeAbandonedRuns(p, &closed) + lines;
    const bool ok = appendDurably(p, out, error, [](qint64 size, char last) {
        if (size == 0)
            return QByteArray(Header) + "\r\n";
        // A line cut short by a kill ends without its line end: close it off
        // so the new one starts on a line of its own.
        return last != '\n' ? QByteArray("\r\n") : QByteArray();
    });
    if (ok)
        for (const QString &marker : closed)
            QFile::remove(marker);
    return ok;
}

bool append(const AuditRun &run, QString *error)
{
    return appendLines(recordText(run), error);
}

bool writeReport(const QString &p, const AuditRun &run, QString *error)
{
    return writeFileDurably(p, QByteArray(Header) + "\r\n" + recordText(run), error);
}

std::optional<LoggedRun> lastRunOf(const QString &loggerId, const QString &p)
{
    QFile f(p);
    if (loggerId.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Columns: time,kind,logger,link,endpoint,file,sha256,row,code,object,parameters,result.
    // The lines of one run share their first seven columns, and the run that
    // shows first last is the latest: runs of several programs may
    // interleave, and a whole record appended at once has no start line.
    std::optional<LoggedRun> last;
    QStringList lastHead;
    for (const QStringList &fields : csvRecords(f.readAll())) {
        if (fields.size() < 12 || fields.at(1) == QLatin1String("kind") || fields.at(2) != loggerId)
            continue;
        const QStringList head = fields.mid(0, 7);
        const QString &row = fields.at(7);
        if (head != lastHead) {
            if (row != QLatin1String("start") && !(row.toInt() >= 1))
                continue; // the summary of a run seen before (or of one not this file's)
            LoggedRun run;
            run.run.started = QDateTime::fromString(fields.at(0), Qt::ISODateWithMs);
            run.run.kind = fields.at(1);
            run.run.loggerId = fields.at(2);
            run.run.link = fields.at(3);
            run.run.endpoint = fields.at(4);
            run.run.fileName = fields.at(5);
            run.run.fileSha256 = fields.at(6).toLatin1();
            last = run;
            lastHead = head;
        }
        if (row == QLatin1String("start"))
            continue;
        if (row == QLatin1String("summary")) {
            last->summary = fields.at(11);
            continue;
        }
        // Rows are written as each ends: put each at its number.
        const int number = row.toInt();
        if (number < 1 || number > 100000)
            continue;
        std::vector<AuditRow> &rows = last->run.rows;
        if (rows.size() < size_t(number))
            rows.resize(size_t(number));
        AuditRow &r = rows[size_t(number - 1)];
        r.code = fields.at(8).toInt();
        r.object = fields.at(9).toUtf8();
        r.parameters = fields.at(10).toUtf8();
        r.result = fields.at(11);
    }
    return last;
}

// --- RunRecorder ---------------------------------------------------------------

RunRecorder::~RunRecorder()
{
    // A recorder that goes with its run open leaves the marker: the next
    // append closes the run as interrupted once this process has gone.
}

bool RunRecorder::start(const AuditRun &run, int rows, QString *error)
{
    m_active = false;
    dropMarker();
    m_head = run;
    m_head.rows.clear();
    m_written.assign(size_t(std::max(rows, 0)), false);
    if (!appendLines(startLine(run, rows), error))
        return false;
    m_active = true;
    // The marker names this process and holds the head of the run's lines.
    const QString stem = markerStem(path()) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    for (int attempt = 0; attempt < 20 && m_marker.isEmpty(); ++attempt) {
        QString name = stem;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)]);
        QFile marker(name);
        if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            marker.write(headOf(m_head) + "\n");
            m_marker = name;
        }
    }
    return true;
}

bool RunRecorder::row(int number, const AuditRow &r, QString *error)
{
    if (!m_active || number < 1 || size_t(number) > m_written.size() || m_written[size_t(number - 1)])
        return true;
    m_written[size_t(number - 1)] = true;
    return appendLines(rowLine(m_head, number, r), error);
}

bool RunRecorder::finish(const AuditRun &run, QString *error)
{
    if (!m_active)
        return true;
    m_active = false;
    QByteArray lines;
    for (size_t i = 0; i < run.rows.size(); ++i)
        if (i >= m_written.size() || !m_written[i])
            lines += rowLine(m_head, int(i + 1), run.rows[i]);
    AuditRun whole = m_head;
    whole.rows = run.rows;
    whole.interruption = run.interruption;
    lines += summaryLine(whole);
    if (!appendLines(lines, error))
        return false; // the marker stays: a later append says the run was not closed
    dropMarker();
    return true;
}

void RunRecorder::dropMarker()
{
    if (!m_marker.isEmpty())
        QFile::remove(std::exchange(m_marker, QString()));
}

} // namespace kaspen::audit
