#include "pages/datarecord/DataRecordModel.h"
#include "pages/datarecord/HistoryRecords.h"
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

namespace {
QByteArray two(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

DataRecordModel::Column baseColumn(const char *title, int width, bool centred)
{
    DataRecordModel::Column c;
    c.title = QString::fromLatin1(title);
    c.width = width;
    c.centred = centred;
    c.kind = DataRecordModel::Column::Base;
    return c;
}
} // namespace

DataRecordModel::DataRecordModel(Session &session, Clock *clock, QObject *parent)
    : QObject(parent), m_session(session), m_clock(clock)
{
    const QDate today = now().date();
    m_queryDate = today;
    m_startDate = today;
    m_endDate = today;
    m_session.replyRoutes().add(codes::Status, this);
}


void DataRecordModel::setReplyFlow(Flow flow)
{
    m_flow = flow;
    if (flow == Flow::None)
        m_session.replyRoutes().replace(Code, nullptr);
    else
        m_session.replyRoutes().replace(Code, flow == Flow::Query ? &m_queryFlow : &m_downloadFlow);
}

void DataRecordModel::FlowHandler::takeReply(int, const QByteArray &text)
{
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
    ReplyRoutes &routes = m_session.replyRoutes();
    routes.remove(this);
    routes.remove(&m_queryFlow);
    routes.remove(&m_downloadFlow);
    // The window goes in the middle of a download: what came is kept.
    if (m_active) {
        Outcome outcome = Outcome::Cancelled;
        QString text;
        finishFile(outcome, text);
    }
}

QDateTime DataRecordModel::now() const
{
    return wallClock(m_clock ? m_clock->now() : kaspen::clock().now());
}

// ---- guard ---------------------------------------------------------------

bool DataRecordModel::commandGuard()
{
    CommandGuard g;
    g.notConnectedSerial = QStringLiteral("Before Setup Command ,please Connect!");
    g.notConnectedEthernet = QStringLiteral("Before Setup Command ,please Connect First!");
    return m_session.guard(g);
}

// ---- query ---------------------------------------------------------------

QStringList DataRecordModel::countChoices() const
{
    QStringList c;
    const int n = m_session.link() == LinkGsmModem ? 1 : MaxCount;
    for (int i = 1; i <= n; ++i)
        c << QString::number(i);
    return c;
}

void DataRecordModel::resetList()
{
    m_rows.clear();
    m_columns.clear();
    m_columns << baseColumn("Count", 60, true) << baseColumn("Header", 65, true) << baseColumn("Station ID", 90, false)
              << baseColumn("Date", 100, false) << baseColumn("Time", 90, false);
    emit listReset();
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
    m_asked = count;
    const bool sent = m_session.SubmitCommand(Code, text);
    resetList();
    m_rowCounter = 0;
    m_columnsPending = true;
    m_liveCounter = 0;
    m_liveFirst = true;
    return sent;
}

int DataRecordModel::columnOf(const QByteArray &key) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).key == key)
            return i;
    }
    return -1;
}

void DataRecordModel::addChannelColumns(const QByteArray &packet, bool live, int firstRow, int rowsInPacket, bool create)
{
    const int columnsBefore = int(m_columns.size());
    auto place = [&](const QByteArray &key, const QString &title, int width, Column::Kind kind, const QList<QByteArray> &parts) {
        if (columnOf(key) < 0) {
            if (!create)
                return;
            Column c;
            c.title = title;
            c.key = key;
            c.width = width;
            c.kind = kind;
            m_columns.append(c);
        }
        for (int i = 0; i < rowsInPacket && i < parts.size(); ++i)
            m_rows[firstRow + i].values.insert(key, QString::fromLocal8Bit(parts.at(i)));
    };
    for (int n = 0; n <= 59; ++n) {
        const QByteArray key = 'A' + two(n);
        const QByteArray v = GetItemValue(packet, key + ':').value;
        if (v.isEmpty())
            continue;
        QString title = analogTitle(n);
        if (title.isEmpty())
            title = QString::fromLatin1(key);
        const bool wide = title.contains(QLatin1String("Humidity")) || title.contains(QLatin1String("Temperature"));
        place(key, title, wide ? 100 : 60, Column::Analog, v.split('|'));
    }
    for (int n = 1; n <= 59; ++n) {
        const QByteArray key = 'P' + two(n);
        const QByteArray v = GetItemValue(packet, key + ':').value;
        if (v.isEmpty())
            continue;
        QString title = pulseTitle(n);
        if (title.isEmpty())
            title = QString::fromLatin1(key);
        place(key, title, 80, Column::Pulse, v.split('|'));
    }
    const char *suffix = live ? ":" : "";
    for (int which = 0; which < 2; ++which) {
        const bool digital = which == 0;
        const ItemValue item = GetItemValue(packet, digital ? "K01:" : "O01:");
        if (item.position < 0 || item.value.isEmpty())
            continue;
        const QList<QByteArray> perRow = item.value.split('|');
        for (int i = 0; i < rowsInPacket && i < perRow.size(); ++i) {
            const QByteArray &states = perRow.at(i);
            for (int j = 0; j < states.size(); ++j) {
                const int number = digital ? j : j + 1;
                const QByteArray key = (digital ? 'K' : 'O') + two(number);
                if (columnOf(key) < 0) {
                    if (!create)
                        continue;
                    Column c;
                    c.title = QString::fromLatin1(key + suffix);
                    c.key = key;
                    c.width = digital ? 40 : 50;
                    c.kind = digital ? Column::Digital : Column::Relay;
                    m_columns.append(c);
                }
                m_rows[firstRow + i].values.insert(key, QString(QLatin1Char(states.at(j))));
            }
        }
    }
    if (m_columns.size() != columnsBefore)
        emit columnsChanged();
}

qint64 DataRecordModel::claimedRecords(const QByteArray &reply)
{
    qint64 sum = 0;
    for (const QByteArray &piece : splitPackets(reply, "#STD:")) {
        const ItemValue t = GetItemValue(piece, ";T:");
        if (t.position < 0)
            continue; // no count: no rows
        bool ok = false;
        const qint64 n = t.value.trimmed().toLongLong(&ok);
        if (!ok || n < 0 || n > MaxCount)
            return ok && n > MaxCount ? n : -1;
        sum += n;
    }
    return sum;
}

bool DataRecordModel::refuseClaim(const QByteArray &reply, int asked)
{
    const qint64 claimed = claimedRecords(reply);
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

void DataRecordModel::markTime(Row &r, const TimeStamp &ts, const QByteArray &tm, bool hasTm)
{
    // A time that cannot be a time is shown as it came, and said to be one.
    if (r.when.isValid())
        return;
    r.invalidTime = true;
    if (ts.form != TimeStamp::Formatted || r.date.isEmpty())
        r.date = hasTm ? QStringLiteral("TM:") + QString::fromLocal8Bit(tm) : QStringLiteral("no TM");
    r.time = InvalidTimeText;
}

void DataRecordModel::showQueryReply(const QByteArray &reply)
{
    if (refuseClaim(reply, m_asked))
        return;
    for (const QByteArray &piece : splitPackets(reply, "#STD:")) {
        const QString station = QString::fromLocal8Bit(stationIdOf(piece, "#STD:"));
        const int step = intervalSeconds(numberItem(piece, ";D:"));
        const int records = std::max(0, numberItem(piece, ";T:"));
        const ItemValue tm = GetItemValue(piece, "TM:");
        const TimeStamp ts = parseTimeStamp(tm.value);
        const int first = int(m_rows.size());
        for (int k = 0; k < records; ++k) {
            Row r;
            r.count = QString::number(m_rows.size() + 1);
            r.header = QStringLiteral("STD");
            r.stationId = station;
            if (ts.time.isValid())
                r.when = ts.time.addSecs(qint64(k) * step);
            if (ts.form == TimeStamp::Formatted && (k == 0 || !r.when.isValid())) {
                r.date = ts.dateText;
                r.time = ts.timeText;
            } else if (r.when.isValid()) {
                r.date = QString::fromLatin1(formatTime(r.when, "%m/%d/%Y"));
                r.time = QString::fromLatin1(formatTime(r.when, "%X"));
            }
            markTime(r, ts, tm.value, tm.position >= 0);
            m_rows.append(r);
            ++m_rowCounter;
        }
        addChannelColumns(piece, false, first, records, m_columnsPending);
        m_columnsPending = false;
        if (records > 0)
            emit rowsAdded(first, records);
    }
}

void DataRecordModel::showLiveRow(const QByteArray &status)
{
    const bool create = m_liveFirst;
    if (m_liveFirst) {
        resetList();
        m_liveFirst = false;
    }
    const ItemValue tm = GetItemValue(status, "TM:");
    const TimeStamp ts = parseTimeStamp(tm.value);
    Row r;
    r.live = true;
    r.count = QString::number(++m_liveCounter);
    r.header = QStringLiteral("STA");
    r.stationId = QString::fromLocal8Bit(stationIdOf(status, "#STA:"));
    r.when = ts.time;
    switch (ts.form) {
    case TimeStamp::Seconds:
        r.date = QString::fromLatin1(formatTime(ts.time, "%m/%d/%y"));
        r.time = QString::fromLatin1(formatTime(ts.time, "%H:%M:%S"));
        break;
    case TimeStamp::Minutes:
        r.date = QString::fromLatin1(formatTime(ts.time, "%m/%d/%y"));
        r.time = QString::fromLatin1(formatTime(ts.time, "%H:%M"));
        break;
    case TimeStamp::Formatted:
        r.date = ts.dateText;
        r.time = ts.timeText;
        break;
    case TimeStamp::None:
        break;
    }
    markTime(r, ts, tm.value, tm.position >= 0);
    const int first = int(m_rows.size());
    m_rows.append(r);
    addChannelColumns(status, true, first, 1, create);
    emit rowsAdded(first, 1);
}

QString DataRecordModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QString();
    const Row &r = m_rows.at(row);
    const Column &c = m_columns.at(column);
    if (c.kind != Column::Base)
        return r.values.value(c.key);
    switch (column) {
    case 0: return r.count;
    case 1: return r.header;
    case 2: return r.stationId;
    case 3: return r.date;
    case 4: return r.time;
    default: return QString();
    }
}

QByteArray DataRecordModel::table() const
{
    QByteArray out;
    QStringList titles;
    for (const Column &c : m_columns)
        titles << c.title;
    out += titles.join(QLatin1Char('\t')).toLocal8Bit() + '\n';
    // Cells hold the logger's texts: escaped, so none can break a line or
    // reach a terminal as a control sequence.
    for (int r = 0; r < m_rows.size(); ++r) {
        QList<QByteArray> cells;
        for (int c = 0; c < m_columns.size(); ++c)
            cells << LogJournal::escaped(cell(r, c).toLocal8Bit());
        out += cells.join('\t') + '\n';
    }
    return out;
}

QByteArray DataRecordModel::csv() const
{
    QByteArray out;
    QList<QByteArray> fields;
    for (const Column &c : m_columns)
        fields << csvField(c.title);
    out += fields.join(',') + "\r\n";
    for (int r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows.at(r);
        fields.clear();
        for (int c = 0; c < m_columns.size(); ++c) {
            QString text = cell(r, c);
            if (row.when.isValid() && m_columns.at(c).kind == Column::Base) {
                if (c == 3)
                    text = row.when.toString(QStringLiteral("yyyy-MM-dd"));
                else if (c == 4)
                    text = row.when.toString(QStringLiteral("HH:mm:ss"));
            }
            fields << csvField(text);
        }
        out += fields.join(',') + "\r\n";
    }
    return out;
}

bool DataRecordModel::exportCsv(const QString &path, QString *error) const
{
    return writeFileDurably(path, csv(), error);
}

// WM_USER+15: "Clear"
void DataRecordModel::clear()
{
    m_hour = m_minute = m_count = -1;
    m_rows.clear();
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
    return std::clamp(m_perRequest, 1, maxPerRequest());
}

QString DataRecordModel::prepareDownload()
{
    if (!commandGuard())
        return QString();
    setReplyFlow(Flow::Download);
    const QDateTime current = now();
    const QDate today = current.date();
    m_rangeStart = QDateTime(m_startDate, QTime(0, 0), Qt::UTC);
    m_rangeEnd = m_endDate == today ? current : QDateTime(m_endDate, QTime(23, 59, 59), Qt::UTC);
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
    m_file = std::make_unique<DurableWriter>(path);
    m_cursor = m_rangeStart;
    m_outcome = Outcome::None;
    m_active = true;
    // The first request asks for one record: its reply tells the interval.
    if (!sendRequest(m_rangeStart, 1)) {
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
    std::unique_ptr<DurableWriter> file = std::move(m_file);
    if (m_saved > 0 && file && file->isOpen()) {
        if (file->commit())
            return;
        outcome = Outcome::WriteFailed;
        text = QStringLiteral("Cannot write the download file %1: %2\nThe %3 records received could not be saved; the "
                              "file was left as it was.")
                   .arg(m_path, file->error())
                   .arg(m_saved);
        return;
    }
    if (file)
        file->discard();
    if (text.isEmpty())
        return;
    text += QLatin1Char('\n');
    text += QFileInfo::exists(m_path) ? QStringLiteral("No record was saved: %1 was left as it was.").arg(m_path)
                                      : QStringLiteral("No record was saved: %1 was not written.").arg(m_path);
}

void DataRecordModel::endDownload(Outcome outcome, const QString &message, bool closeWindow)
{
    QString text = message;
    finishFile(outcome, text);
    m_active = false;
    m_awaiting = false;
    m_outcome = outcome;
    if (closeWindow)
        emit progressWindowClosed();
    emit downloadEnded(outcome);
    if (text.isEmpty())
        return;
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
    m_awaiting = false;
    const int code = numberItem(reply, ";D:");
    if (code == 0) {
        endDownload(Outcome::NoData, QStringLiteral("No history package data!"));
        return;
    }
    if (!reply.contains("#STD:"))
        return;
    const int step = intervalSeconds(code);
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
        endDownload(Outcome::BadCount,
                    QStringLiteral("The download stopped. %1 records are saved in %2.").arg(m_saved).arg(m_path));
        return;
    }
    int records = 0;
    for (const QByteArray &piece : splitPackets(reply, "#STD:"))
        records += std::max(0, numberItem(piece, ";T:"));
    m_total = int(m_rangeLength / step + 1);
    ++m_replies;
    // Records after a gap in the logger's log move the cursor to their time.
    const QDateTime first = parseTimeStamp(GetItemValue(reply, "TM:").value).time;
    if (first.isValid() && first > m_cursor && first <= m_rangeEnd)
        m_cursor = first;
    m_cursor = m_cursor.addSecs(qint64(std::max(records, 1)) * step);
    const QDateTime limit = m_rangeEnd.addSecs(qint64(records) * step);
    if (m_cursor <= limit && m_active) {
        QString error;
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
        if (m_cursor >= m_rangeEnd) {
            endDownload(Outcome::Completed, completedText());
            return;
        }
    }
    if (m_cursor > limit) {
        endDownload(Outcome::Completed, completedText());
        return;
    }
    if (m_active) {
        // As many records as there are left before the range end, at most
        // the records per request.
        const qint64 left = (m_cursor.secsTo(m_rangeEnd) + step - 1) / step;
        const int count = int(std::clamp<qint64>(left, 1, perRequest()));
        sendRequest(m_cursor, count);
    }
}

void DataRecordModel::downloadEndedByStatus()
{
    if (!m_awaiting)
        return;
    endDownload(Outcome::Completed, completedText());
}

void DataRecordModel::cancelDownload()
{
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

void DataRecordModel::exchangeFinished(int commandCode, int resultCode)
{
    // A reply that comes later still continues the download.
    if (commandCode == Code && m_active && m_awaiting && resultCode != ResultSuccess)
        emit requestUnanswered(resultCode);
}

// ---- messages ------------------------------------------------------------

} // namespace kaspen
