/*
 * Drives the Data Record page's query, its live status row and the date-range download over one
 * data-record command code. setReplyFlow points that code's replies at one of two FlowHandlers,
 * which split them by the "#STD:" marker into records or status replies and call back into this
 * model. A download runs prepareDownload, then startDownload, then one downloadReply per answered
 * request, each sending the next request from m_cursor until the range end, a refusal or a cancel
 * reaches endDownload. m_active and m_awaiting gate every download step, and finishFile decides
 * once whether the lines gathered in m_file replace the chosen file.
 */
#include "pages/datarecord/DataRecordModel.h"
#include "pages/datarecord/HistoryRecords.h"
#include "pages/datarecord/DownloadFile.h"
#include "base/Clock.h"
#include "base/CsvField.h"
#include "base/DurableFile.h"
#include "base/MessageSink.h"
#include "protocol/ReplyItems.h"
#include "session/LogJournal.h"
#include "session/Session.h"

#include <QFileInfo>
#include <algorithm>

namespace kaspen {

using namespace history;


// All three dates start at today from now(), so an untouched download range is today from 00:00 to
// the current time.
DataRecordModel::DataRecordModel(Session &session, Clock *clock, QObject *parent)
    : QObject(parent), m_session(session), m_clock(clock)
{
    const QDate today = now().date();
    m_queryDate = today;
    m_startDate = today;
    m_endDate = today;
    // Status replies reach this object's own takeReply for its whole lifetime; the data-record
    // code is routed separately by setReplyFlow.
    m_session.replyRoutes().add(codes::Status, this);
}


void DataRecordModel::setReplyFlow(Flow flow)
{
    // Replacing the route means only one flow at a time receives the code's replies; Flow::None
    // hands them to no handler.
    m_flow = flow;
    if (flow == Flow::None)
        m_session.replyRoutes().replace(Code, nullptr);
    else
        m_session.replyRoutes().replace(Code, flow == Flow::Query ? &m_queryFlow : &m_downloadFlow);
}

void DataRecordModel::FlowHandler::takeReply(int, const QByteArray &text)
{
    // A reply holding "#STD:" carries history records; anything else under this code is treated as
    // a status record.
    const bool records = text.contains("#STD:");
    if (m_flow == Flow::Query) {
        if (records)
            m_page.showQueryReply(text); // WM_USER+14 (query)
        else
            m_page.showLiveRow(text); // WM_USER+10
    } else if (records) {
        m_page.downloadReply(text); // WM_USER+14 (download)
    } else {
        m_page.downloadEndedByStatus(); // WM_USER+14 (status during a download)
    }
}

QString DataRecordModel::FlowHandler::notAnswer(int, const QByteArray &text)
{
    // Only the download flow screens replies against the request that runs; the query flow takes
    // every reply as its own.
    return m_flow == Flow::Download ? m_page.notThisRequest(text) : QString();
}

void DataRecordModel::takeReply(int, const QByteArray &text)
{
    // The live row of "Status" while the query is the page's flow.
    if (m_flow == Flow::Query)
        showLiveRow(text);
}

DataRecordModel::~DataRecordModel()
{
    // The routes go first, so no reply reaches this object while it is being torn down.
    ReplyRoutes &routes = m_session.replyRoutes();
    routes.remove(this);
    routes.remove(&m_queryFlow);
    routes.remove(&m_downloadFlow);
    // The window goes in the middle of a download: what came is kept.
    if (m_active) {
        // With an empty text nothing is shown: saved records are committed, otherwise the
        // temporary lines are discarded.
        Outcome outcome = Outcome::Cancelled;
        QString text;
        finishFile(outcome, text);
    }
}

QDateTime DataRecordModel::now() const
{
    // An injected clock takes precedence over the global one, so dates and ranges can follow a
    // controlled time.
    return wallClock(m_clock ? m_clock->now() : kaspen::clock().now());
}

// ---- guard ---------------------------------------------------------------

bool DataRecordModel::commandGuard()
{
    // The guard gets separate not-connected texts for the serial and the Ethernet link.
    CommandGuard g;
    g.notConnectedSerial = QStringLiteral("Before Setup Command ,please Connect!");
    g.notConnectedEthernet = QStringLiteral("Before Setup Command ,please Connect First!");
    return m_session.guard(g);
}

// ---- query ---------------------------------------------------------------

QStringList DataRecordModel::countChoices() const
{
    QStringList c;
    // The GSM modem link offers only "1", matching the one record per reply that query() enforces.
    const int n = m_session.link() == LinkGsmModem ? 1 : MaxCount;
    for (int i = 1; i <= n; ++i)
        c << QString::number(i);
    return c;
}

void DataRecordModel::resetList()
{
    m_table.reset();
    setShownFile(QString());
    emit listReset();
}

void DataRecordModel::setShownFile(const QString &text)
{
    if (text == m_shownFile)
        return;
    m_shownFile = text;
    emit shownFileChanged(text);
}

bool DataRecordModel::openDownloadFile(const QString &path)
{
    DownloadFileContents contents;
    QString error;
    // A file that cannot be read, or holds no record, leaves the table and the shown file
    // untouched.
    if (!downloadfile::read(path, &contents, &error)) {
        showError(QStringLiteral("Cannot read the download file %1: %2").arg(path, error));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    if (contents.records == 0) {
        QString text = QStringLiteral("%1 holds no data records.").arg(path);
        if (!contents.damagedLines.isEmpty())
            text += QStringLiteral("\n%1 of its %2 lines are damaged (%3).")
                        .arg(contents.damagedLines.size())
                        .arg(contents.lines)
                        .arg(downloadfile::lineList(contents.damagedLines));
        showMessage(text);
        return false;
    }
    m_table = downloadfile::table(contents);
    // A live row of a query that still runs starts a list of its own.
    m_liveFirst = true;
    m_columnsPending = false;
    emit listReset();
    setShownFile(downloadfile::summary(contents, name));
    if (!contents.damagedLines.isEmpty())
        showMessage(QStringLiteral("%1.\nDamaged lines are not shown.").arg(m_shownFile));
    return true;
}

bool DataRecordModel::query()
{
    if (!commandGuard())
        return false;
    setReplyFlow(Flow::Query);
    if (m_hour < 0) {
        showMessage(QStringLiteral("Please Select Hour !"));
        return false;
    }
    if (m_minute < 0) {
        showMessage(QStringLiteral("Please Select Minute !"));
        return false;
    }
    if (m_count < 0) {
        showMessage(QStringLiteral("Please Select Number of Records !"));
        return false;
    }
    // The GSM modem carries one SMS per reply: one record.
    const int count = m_session.link() == LinkGsmModem ? 1 : std::clamp(m_count, 1, MaxCount);
    const QByteArray text =
        redeemCommand(m_session.currentEntry().enquiryPassword, redeemParameter(m_queryDate, m_hour, m_minute, count));
    // m_asked is the ceiling refuseClaim holds this query's replies to.
    m_asked = count;
    const bool sent = m_session.SubmitCommand(Code, text);
    // The list is emptied whether or not the command went out. m_columnsPending is passed true
    // only for the first reply packet after this.
    resetList();
    m_rowCounter = 0;
    m_columnsPending = true;
    m_liveCounter = 0;
    m_liveFirst = true;
    return sent;
}

qint64 DataRecordModel::claimedRecords(const QByteArray &reply)
{
    // Sums the "T:" count of every "#STD:" packet; a packet without "T:" adds nothing. Packets
    // with T:20 and T:5 give 25.
    qint64 sum = 0;
    for (const QByteArray &piece : splitPackets(reply, "#STD:")) {
        const ItemValue t = GetItemValue(piece, ";T:");
        if (t.position < 0)
            continue; // no count: no rows
        bool ok = false;
        const qint64 n = t.value.trimmed().toLongLong(&ok);
        // An unreadable or negative count gives -1 at once. A count above 99 is returned as it
        // stands so the message can name it: T:120 returns 120 without summing further.
        if (!ok || n < 0 || n > MaxCount)
            return ok && n > MaxCount ? n : -1;
        sum += n;
    }
    return sum;
}

bool DataRecordModel::refuseClaim(const QByteArray &reply, int asked)
{
    const qint64 claimed = claimedRecords(reply);
    // A claim from 0 up to asked is believed. -1 or more than asked is refused, and the active
    // exchange's result becomes a data error.
    if (claimed >= 0 && claimed <= asked)
        return false;
    // Nothing of it is believed: the exchange ends as a data error.
    m_session.activeRecord().resultCode = ResultDataError;
    showMessage(claimed < 0 ? QStringLiteral("The logger's reply gives no readable number of records (\"T:\"): "
                                             "nothing of it was taken.")
                            : QStringLiteral("The logger's reply claims %1 records where %2 were asked for: nothing "
                                             "of it was taken.")
                                  .arg(claimed)
                                  .arg(asked));
    return true;
}

void DataRecordModel::showQueryReply(const QByteArray &reply)
{
    if (refuseClaim(reply, m_asked))
        return;
    for (const QByteArray &piece : splitPackets(reply, "#STD:")) {
        // The row count before the packet is the index of its first new row, which rowsAdded
        // reports with the records added.
        const int first = int(m_table.rows().size());
        bool columnsAdded = false;
        const int records = m_table.addPacket(piece, m_columnsPending, &columnsAdded);
        m_rowCounter += records;
        m_columnsPending = false;
        if (columnsAdded)
            emit columnsChanged();
        if (records > 0)
            emit rowsAdded(first, records);
    }
}

void DataRecordModel::showLiveRow(const QByteArray &status)
{
    // The first live row after a query, a clear or an opened file empties the list, and create is
    // true for that row only.
    const bool create = m_liveFirst;
    if (m_liveFirst) {
        resetList();
        m_liveFirst = false;
    }
    const int first = int(m_table.rows().size());
    bool columnsAdded = false;
    // m_liveCounter numbers the live rows from 1 and restarts at each query or clear.
    m_table.addLiveRow(status, ++m_liveCounter, create, &columnsAdded);
    if (columnsAdded)
        emit columnsChanged();
    emit rowsAdded(first, 1);
}

bool DataRecordModel::exportCsv(const QString &path, QString *error) const
{
    return writeFileDurably(path, csv(), error);
}

// WM_USER+15: "Clear"
void DataRecordModel::clear()
{
    // Choices back at -1 make the next query() refuse until hour, minute and count are chosen
    // again.
    m_hour = m_minute = m_count = -1;
    m_table.clearRows();
    setShownFile(QString());
    m_rowCounter = 0;
    m_liveCounter = 0;
    m_liveFirst = true;
    emit listReset();
    emit cleared();
}

// ---- download ------------------------------------------------------------

int DataRecordModel::maxPerRequest() const
{
    return m_session.link() == LinkGsmModem ? 1 : MaxCount;
}

int DataRecordModel::perRequest() const
{
    // The stored choice is clamped on reading, so a stored 50 reads as 1 once the link is the GSM
    // modem.
    return std::clamp(m_perRequest, 1, maxPerRequest());
}

void DataRecordModel::rangeOf(QDateTime *start, QDateTime *end) const
{
    // When the end date is today the range stops at the current time rather than at a time still
    // ahead; other end dates run to 23:59:59.
    const QDateTime current = now();
    *start = QDateTime(m_startDate, QTime(0, 0), Qt::UTC);
    *end = m_endDate == current.date() ? current : QDateTime(m_endDate, QTime(23, 59, 59), Qt::UTC);
}

DataRecordModel::Estimate DataRecordModel::estimateDownload() const
{
    Estimate e;
    QDateTime start, end;
    rangeOf(&start, &end);
    // The interval of the last download reply wins over the profile's. A code that intervalSeconds
    // maps to 0 leaves the estimate at seconds -1.
    const int step = intervalSeconds(m_intervalCode ? m_intervalCode : m_session.profile().logIntervalCode);
    if (step == 0 || !start.isValid() || !end.isValid() || start > end)
        return e;
    const qint64 per = perRequest();
    // For a full day at 300 s the records are 86399 / 300 + 1 = 288. With 20 per request the
    // requests are 1 + (287 + 19) / 20 = 16, the first asking for one record.
    e.records = start.secsTo(end) / step + 1;
    // The first request asks for one record (its reply tells the interval).
    e.requests = 1 + (e.records - 1 + per - 1) / per;
    if (m_session.link() == LinkGsmModem) {
        e.seconds = e.requests * 6; // an SMS there and one or two back
        return e;
    }
    // What the line carries at 9600 baud (a request, a reply's head and
    // about 45 bytes a record), the logger's own time, and the wait after
    // each reply.
    const bool quiet = m_session.replyTiming() == ReplyTiming::QuietGap;
    const double afterReply = quiet ? (m_session.onEthernet() ? 0.1 : 0.2) : 0.01;
    // The line time counts 156 bytes a request and 45 a record at 960 bytes a second, plus 0.05 s
    // and the after-reply wait per request. For 288 records in 16 requests without the quiet gap:
    // 15456 / 960 = 16.1 s plus 16 × 0.06 s gives 17 s.
    const double seconds = double(e.requests * 156 + e.records * 45) / 960.0 + double(e.requests) * (0.05 + afterReply);
    e.seconds = qint64(seconds + 0.5);
    return e;
}

QString DataRecordModel::estimateText() const
{
    const Estimate e = estimateDownload();
    if (e.seconds < 0)
        return QStringLiteral("Estimated time: known once the logger has answered");
    // At least one second is shown, and minutes are rounded, so 90 s shows "2 min" and 3700 s "1 h
    // 02 min".
    const qint64 s = std::max<qint64>(1, e.seconds);
    const qint64 minutes = (s + 30) / 60;
    const QString time = s < 60 ? QStringLiteral("%1 s").arg(s)
        : minutes < 60          ? QStringLiteral("%1 min").arg(minutes)
                                : QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("Estimated time: about %1 (%2 records in %3 requests)").arg(time).arg(e.records).arg(e.requests);
}

QString DataRecordModel::prepareDownload()
{
    if (!commandGuard())
        return QString();
    setReplyFlow(Flow::Download);
    const QDate today = now().date();
    // The range is fixed here once and kept for the whole download; the cursor and every request
    // refer to it.
    rangeOf(&m_rangeStart, &m_rangeEnd);
    m_rangeLength = m_rangeStart.secsTo(m_rangeEnd);
    if (m_startDate > today) {
        showMessage(QStringLiteral("The \"Start Date\" you selected must before today!"));
        return QString();
    }
    if (m_endDate > today) {
        showMessage(QStringLiteral("The \"End Date\" you selected must before today!"));
        return QString();
    }
    if (m_startDate > m_endDate) {
        showMessage(QStringLiteral("The \"Start Date\" must before the \"End Date\"!"));
        return QString();
    }
    // The station id of the active record names the file; an empty one falls back to the current
    // entry's id.
    QByteArray station = m_session.activeRecord().stationIdText;
    if (station.isEmpty())
        station = m_session.currentEntry().id;
    return proposedFileName(station, m_startDate, m_endDate);
}

void DataRecordModel::abandonDownload()
{
    m_active = false;
    m_awaiting = false;
}

bool DataRecordModel::sendRequest(const QDateTime &at, int count)
{
    const QByteArray text = redeemCommand(m_session.currentEntry().enquiryPassword, redeemParameter(at, count));
    // m_awaiting records whether the command went out; the reply and status paths act only while
    // it is set.
    m_awaiting = m_session.SubmitCommand(Code, text);
    return m_awaiting;
}

bool DataRecordModel::startDownload(const QString &path)
{
    m_path = path;
    m_replies = 0;
    m_received = 0;
    m_total = 0;
    m_saved = 0;
    m_ignored = 0;
    // Every counter restarts and a fresh writer replaces any earlier one; the cursor begins at the
    // range start.
    m_file = std::make_unique<DurableWriter>(path);
    m_cursor = m_rangeStart;
    m_outcome = Outcome::None;
    m_active = true;
    // The first request asks for one record: its reply tells the interval.
    if (!sendRequest(m_rangeStart, 1)) {
        // An unsent first request ends the download at once with NotSent, before any progress
        // window opens.
        m_active = false;
        m_outcome = Outcome::NotSent;
        emit downloadEnded(m_outcome);
        return false;
    }
    emit progressOpened(m_total);
    return true;
}

bool DataRecordModel::appendLine(const QByteArray &line, QString *error)
{
    // The first line makes the temporary file; a line that cannot be written
    // whole leaves nothing of itself behind.
    if ((!m_file->isOpen() && !m_file->open()) || !m_file->write(line)) {
        *error = m_file->error();
        return false;
    }
    return true;
}

void DataRecordModel::finishFile(Outcome &outcome, QString &text)
{
    // Moving the writer out empties m_file on every path, and the local pointer releases it on
    // return.
    std::unique_ptr<DurableWriter> file = std::move(m_file);
    // Only a writer holding at least one saved record is committed over m_path; a successful
    // commit leaves the outcome and text as passed.
    if (m_saved > 0 && file && file->isOpen()) {
        if (file->commit())
            return;
        // A failed commit overrides the caller's outcome and replaces its text with the reason.
        outcome = Outcome::WriteFailed;
        text = QStringLiteral("Cannot write the download file %1: %2\nThe %3 records received could not be saved; the "
                              "file was left as it was.")
                   .arg(m_path, file->error())
                   .arg(m_saved);
        return;
    }
    // With nothing saved the temporary lines are dropped, and a file already at m_path stays as it
    // was.
    if (file)
        file->discard();
    // The note about the file is added only to a closing text that exists, so a caller with an
    // empty text stays silent.
    if (text.isEmpty())
        return;
    text += QLatin1Char('\n');
    text += QFileInfo::exists(m_path) ? QStringLiteral("No record was saved: %1 was left as it was.").arg(m_path)
                                      : QStringLiteral("No record was saved: %1 was not written.").arg(m_path);
}

void DataRecordModel::endDownload(Outcome outcome, const QString &message, bool closeWindow)
{
    QString text = message;
    // The file is settled before flags and signals, so downloadEnded already carries WriteFailed
    // when the commit failed.
    finishFile(outcome, text);
    m_active = false;
    m_awaiting = false;
    m_outcome = outcome;
    if (closeWindow)
        emit progressWindowClosed();
    emit downloadEnded(outcome);
    if (text.isEmpty())
        return;
    // A write failure is shown as an error, every other outcome as a message.
    if (outcome == Outcome::WriteFailed)
        showError(text);
    else
        showMessage(text);
}

namespace {
QString shown(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
} // namespace

QString DataRecordModel::notThisRequest(const QByteArray &reply)
{
    // An empty result lets the reply through: nothing awaited, no records, or an interval code
    // that downloadReply itself ends the download on.
    if (!m_active || !m_awaiting || !reply.contains("#STD:") || intervalSeconds(numberItem(reply, ";D:")) == 0)
        return QString(); // ends the download, or nothing waits for it
    const QList<QByteArray> packets = splitPackets(reply, "#STD:");
    int records = 0;
    for (const QByteArray &piece : packets)
        records += std::max(0, numberItem(piece, ";T:"));
    if (records == 0)
        return QString();
    const QDateTime first = parseTimeStamp(GetItemValue(packets.first(), "TM:").value).time;
    // The request asks from the cursor's minute on.
    const QDateTime asked(m_cursor.date(), QTime(m_cursor.time().hour(), m_cursor.time().minute()), Qt::UTC);
    // asked drops the cursor's seconds, so a cursor of 10:05:30 accepts records from 10:05:00. A
    // reply starting before that or after the range end is counted in m_ignored.
    QString why;
    if (!first.isValid())
        why = QStringLiteral("ignored: records whose time cannot be read");
    else if (first < asked || first > m_rangeEnd)
        why = QStringLiteral("ignored: records of %1, not of the time asked (%2)").arg(shown(first), shown(asked));
    if (!why.isEmpty())
        ++m_ignored;
    return why;
}

QString DataRecordModel::completedText() const
{
    if (m_ignored == 0)
        return QStringLiteral("Download completed!");
    return QStringLiteral("Download completed!\n%1 records written, %2 ignored: other times").arg(m_saved).arg(m_ignored);
}

void DataRecordModel::downloadReply(const QByteArray &reply)
{
    // A reply nobody of this download waits for (it ended, or it came after
    // its request was given up) is neither written nor answered.
    if (!m_awaiting)
        return;
    // Clearing m_awaiting first makes a second copy of this reply fall into the check above.
    m_awaiting = false;
    const int code = numberItem(reply, ";D:");
    // D:0 means the logger has no history package for the request.
    if (code == 0) {
        endDownload(Outcome::NoData, QStringLiteral("No history package data!"));
        return;
    }
    // A nonzero code without "#STD:" records leaves m_awaiting cleared, so no further request goes
    // out from here.
    if (!reply.contains("#STD:"))
        return;
    const int step = intervalSeconds(code);
    // A known interval is kept, so a later estimateDownload uses it instead of the profile's.
    if (step != 0)
        m_intervalCode = code;
    if (step == 0) {
        QString text =
            QStringLiteral("The logger sent history data with the unknown logging interval code %1: the download stopped.")
                .arg(code);
        if (m_saved > 0)
            text += QStringLiteral(" %1 records are saved in %2.").arg(m_saved).arg(m_path);
        endDownload(Outcome::UnknownInterval, text);
        return;
    }
    // No reply carries more than a request can ask for; more is not
    // believed (nor counted into the totals).
    if (refuseClaim(reply, MaxCount)) {
        // The ceiling is 99, not the count asked, so a reply holding fewer or more records than
        // requested is taken up to that limit.
        endDownload(Outcome::BadCount,
                    QStringLiteral("The download stopped. %1 records are saved in %2.").arg(m_saved).arg(m_path));
        return;
    }
    int records = 0;
    for (const QByteArray &piece : splitPackets(reply, "#STD:"))
        records += std::max(0, numberItem(piece, ";T:"));
    // m_total is recomputed from the range length and this reply's interval; a full day at 300 s
    // gives 288.
    m_total = int(m_rangeLength / step + 1);
    ++m_replies;
    // Records after a gap in the logger's log move the cursor to their time.
    const QDateTime first = parseTimeStamp(GetItemValue(reply, "TM:").value).time;
    // A first record later than the cursor but inside the range moves the cursor to it, skipping a
    // gap in the log.
    if (first.isValid() && first > m_cursor && first <= m_rangeEnd)
        m_cursor = first;
    // The cursor then steps past this reply's records, at least one interval even for none, so it
    // always advances. A cursor at 00:00 with 20 records at 300 s moves to 01:40.
    m_cursor = m_cursor.addSecs(qint64(std::max(records, 1)) * step);
    // limit lets the last reply run past the range end by its own records; a cursor beyond it
    // means the reply began after the range.
    const QDateTime limit = m_rangeEnd.addSecs(qint64(records) * step);
    if (m_cursor <= limit && m_active) {
        QString error;
        // Each reply becomes one line, prefixed with its running number and a colon and ended by
        // CR LF.
        if (!appendLine(QByteArray::number(m_replies) + ':' + reply + "\r\n", &error)) {
            QString text = QStringLiteral("Cannot write the download file %1: %2\nThe download stopped.").arg(m_path, error);
            if (m_saved > 0)
                text += QStringLiteral(" The %1 records received before are kept in it.").arg(m_saved);
            endDownload(Outcome::WriteFailed, text);
            return;
        }
        m_saved += records;
        m_received += records;
        emit progressChanged(m_received, m_total);
        // Reaching the range end after a write completes the download without another request.
        if (m_cursor >= m_rangeEnd) {
            endDownload(Outcome::Completed, completedText());
            return;
        }
    }
    // A reply past the limit is not written and ends the download as completed.
    if (m_cursor > limit) {
        endDownload(Outcome::Completed, completedText());
        return;
    }
    if (m_active) {
        // As many records as there are left before the range end, at most
        // the records per request.
        const qint64 left = (m_cursor.secsTo(m_rangeEnd) + step - 1) / step;
        // The next request asks for the records left before the range end, from 1 up to
        // perRequest(). Cursor 23:00, end 23:59:59 and 300 s give (3599 + 299) / 300 = 12 records.
        const int count = int(std::clamp<qint64>(left, 1, perRequest()));
        sendRequest(m_cursor, count);
    }
}

void DataRecordModel::downloadEndedByStatus()
{
    // A status reply under the data-record code ends a waiting download as completed; with nothing
    // awaited it is ignored.
    if (!m_awaiting)
        return;
    endDownload(Outcome::Completed, completedText());
}

void DataRecordModel::cancelDownload()
{
    // Cancel does nothing once the download has ended.
    if (!m_active)
        return;
    // The file keeps every whole line received so far and nothing after it.
    endDownload(Outcome::Cancelled, m_saved > 0 ? QStringLiteral("DownLoad Cancel Success!\n%1 records saved in %2")
                                                      .arg(m_saved)
                                                      .arg(m_path)
                                                : QStringLiteral("DownLoad Cancel Success!"));
}

void DataRecordModel::progressClosed()
{
    if (!m_active)
        return;
    // Unlike endDownload, progressWindowClosed is not emitted because the window is already
    // closing. With an empty text, only a failed commit produces a message.
    Outcome outcome = Outcome::Cancelled;
    QString text;
    finishFile(outcome, text);
    m_active = false;
    m_awaiting = false;
    m_outcome = outcome;
    emit downloadEnded(m_outcome);
    if (!text.isEmpty())
        showError(text);
}

// Only a failed exchange of this code while a download request is awaited is reported. m_awaiting
// is left set, so a reply that comes later still continues the download.
void DataRecordModel::exchangeFinished(int commandCode, int resultCode)
{
    // A reply that comes later still continues the download.
    if (commandCode == Code && m_active && m_awaiting && resultCode != ResultSuccess)
        emit requestUnanswered(resultCode);
}

// ---- messages ------------------------------------------------------------

} // namespace kaspen
