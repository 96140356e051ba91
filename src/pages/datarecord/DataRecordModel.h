#pragma once
// The Data Record page without its windows: the query (one REDEEM for up to
// 99 records from a chosen time, shown as a list), the live row of a status
// record during a query, and the download of a date range into a text file,
// one request per reply, with its progress. DataRecordPage and kaspen-cli
// both drive it.

#include "pages/datarecord/RecordTable.h"
#include "session/ReplyHandler.h"
#include "protocol/CommandCodes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kaspen {

class Session;
class Clock;
class DurableWriter;

class DataRecordModel : public QObject, public ReplyHandler {
    Q_OBJECT
public:
    static constexpr int Code = codes::DataRecord;
    static constexpr int MaxCount = 99;
    // Records per request of a download where the link allows more than one.
    static constexpr int DefaultPerRequest = 20;

    using Column = RecordTable::Column;
    using Row = RecordTable::Row;

    explicit DataRecordModel(Session &session, Clock *clock = nullptr, QObject *parent = nullptr);
    ~DataRecordModel() override;

    // ---- query group
    // The choices of "Number of Records:" (refilled at every drop-down):
    // 1 ... 99 on RS232 and Ethernet, 1 only on the GSM modem link.
    QStringList countChoices() const;
    void setQueryDate(const QDate &d) { m_queryDate = d; }
    void setHour(int h) { m_hour = h; }     // -1: none chosen
    void setMinute(int m) { m_minute = m; } // -1: none chosen
    void setCount(int n) { m_count = n; }   // -1: none chosen
    QDate queryDate() const { return m_queryDate; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int count() const { return m_count; }
    bool query(); // "Query"

    // ---- the result list
    const QList<Column> &columns() const { return m_table.columns(); }
    const QList<Row> &rows() const { return m_table.rows(); }
    const RecordTable &records() const { return m_table; }
    QString cell(int row, int column) const { return m_table.cell(row, column); }
    // Tab-separated: a header line of the column titles, then one line per row.
    QByteArray table() const { return m_table.table(); }
    // CSV of the list as shown (RecordTable::csv).
    QByteArray csv() const { return m_table.csv(); }
    // Writes csv() crash-safe; false with the reason in *error.
    bool exportCsv(const QString &path, QString *error) const;
    void clear(); // "Clear"

    // ---- a download file in the list
    // "Open Download File...": every record of the file in the list, in
    // place of what it showed, with a column for every channel of any
    // record; damaged lines are skipped and said. False (the reason shown,
    // the list as it was) when the file cannot be read or holds no record.
    bool openDownloadFile(const QString &path);
    // What the list shows when it is a file's records ("96 records from
    // 000001_260305.txt"); empty for a query's.
    QString shownFile() const { return m_shownFile; }

    // ---- download group
    void setStartDate(const QDate &d) { m_startDate = d; }
    void setEndDate(const QDate &d) { m_endDate = d; }
    QDate startDate() const { return m_startDate; }
    QDate endDate() const { return m_endDate; }
    // "Records per request": 1 ... 99 on RS232 and Ethernet, 1 on the GSM modem.
    int maxPerRequest() const;
    void setPerRequest(int n) { m_perRequest = n; }
    int perRequest() const;

    // The download of the chosen range as it stands, estimated before it
    // starts from the logger's logging interval, the records per request and
    // the line: seconds is -1 while the interval is not known.
    struct Estimate {
        qint64 records = 0;
        qint64 requests = 0;
        qint64 seconds = -1;
    };
    Estimate estimateDownload() const;
    // "Estimated time: about 20 s (288 records in 16 requests)".
    QString estimateText() const;

    // "Retrieve", first half: guard, range and its checks. Returns the
    // proposed file name, or an empty text when refused (the message shown).
    QString prepareDownload();
    // The save dialog was cancelled.
    void abandonDownload();
    // "Retrieve", second half: the file was chosen; the first request goes out
    // and the progress window opens. False when the request could not be sent.
    // The lines go to a temporary file beside path, which replaces path when
    // the download ends with at least one record received: a download that
    // receives nothing leaves an existing file as it was (and says so).
    bool startDownload(const QString &path);
    void cancelDownload();   // WM_USER+24: Cancel in the progress window
    void progressClosed();   // WM_USER+23: the progress window is being closed
    // The exchange of a download request ended without its reply (time-out,
    // stop): the download waits for Cancel; kaspen-cli ends there.
    void exchangeFinished(int commandCode, int resultCode);

    // BadCount: a reply claimed more records than were asked for.
    enum class Outcome { None, Completed, Cancelled, NoData, UnknownInterval, WriteFailed, NotSent, BadCount };
    Q_ENUM(Outcome)
    bool downloadActive() const { return m_active; }
    Outcome lastOutcome() const { return m_outcome; }
    QString filePath() const { return m_path; }
    int received() const { return m_received; }
    int total() const { return m_total; }
    int replyCount() const { return m_replies; }
    int recordsSaved() const { return m_saved; }
    // Replies of this download set aside: records of another time than the
    // one asked (a repeated reply among them: the cursor has moved on).
    int repliesIgnored() const { return m_ignored; }
    // Why a download reply is not the answer to the request that runs (its
    // records lie before the time asked or after the range); empty when it
    // is.
    QString notThisRequest(const QByteArray &reply);
    QDateTime rangeStart() const { return m_rangeStart; }
    QDateTime rangeEnd() const { return m_rangeEnd; }
    QDateTime cursor() const { return m_cursor; }

    // What the query's and the download's replies do: a query shows its
    // records, and a status record as the live row; a download writes its
    // records, and ends at a status record.
    void showQueryReply(const QByteArray &reply);
    void showLiveRow(const QByteArray &status);
    void downloadReply(const QByteArray &reply);
    void downloadEndedByStatus();

    bool commandGuard();

    // The records a reply claims (the sum of its "T:" items); -1 when a
    // "T:" is no number or a negative one.
    static qint64 claimedRecords(const QByteArray &reply);

    // The query and the download are two flows under one command code: the
    // one that was started last (query(), prepareDownload()) takes the
    // code's replies, and only the query shows the live row of "Status".
    enum class Flow { None, Query, Download };
    Flow replyFlow() const { return m_flow; }
    void setReplyFlow(Flow flow);

signals:
    void listReset();                 // every row and column went
    void columnsChanged();            // columns were added
    void rowsAdded(int first, int count);
    void progressOpened(int total);   // the "File Download Status" window opens
    void progressChanged(int received, int total);
    void progressWindowClosed();           // it is destroyed
    void downloadEnded(kaspen::DataRecordModel::Outcome outcome);
    // Clear emptied the list and the query's choices.
    void cleared();
    // shownFile() changed.
    void shownFileChanged(const QString &text);
    // A download request's exchange ended without its reply (result code).
    void requestUnanswered(int resultCode);


private:
    class FlowHandler : public ReplyHandler {
    public:
        FlowHandler(DataRecordModel &page, Flow flow) : m_page(page), m_flow(flow) {}
        void takeReply(int code, const QByteArray &text) override;
        QString notAnswer(int code, const QByteArray &text) override;

    private:
        DataRecordModel &m_page;
        Flow m_flow;
    };
    // The reply to "Status".
    void takeReply(int code, const QByteArray &text) override;
    QDateTime now() const;
    // The range of the Start and End Date: 00:00 of the start, 23:59:59 of
    // the end or now when the end is today.
    void rangeOf(QDateTime *start, QDateTime *end) const;
    // True (the exchange made a data error, the message shown) when the reply
    // claims more than `asked` records or an unreadable number.
    bool refuseClaim(const QByteArray &reply, int asked);
    bool sendRequest(const QDateTime &at, int count);
    void resetList();
    void setShownFile(const QString &text);
    void endDownload(Outcome outcome, const QString &message, bool closeWindow = true);
    // "Download completed!", with what was set aside when anything was.
    QString completedText() const;
    bool appendLine(const QByteArray &line, QString *error);
    // Makes the lines received the file when they hold a record, else drops
    // them and adds to the closing text that the file was left as it was. A
    // file that cannot be replaced turns the outcome into WriteFailed and
    // the text into the reason.
    void finishFile(Outcome &outcome, QString &text);

    Session &m_session;
    Clock *m_clock;
    FlowHandler m_queryFlow{*this, Flow::Query};
    FlowHandler m_downloadFlow{*this, Flow::Download};
    Flow m_flow = Flow::None;

    QDate m_queryDate;
    int m_hour = -1, m_minute = -1, m_count = -1;
    int m_asked = 0; // records the last query asked for
    RecordTable m_table;
    QString m_shownFile;
    int m_rowCounter = 0;
    bool m_columnsPending = false;
    int m_liveCounter = 0;
    bool m_liveFirst = true;

    QDate m_startDate, m_endDate;
    int m_perRequest = DefaultPerRequest;
    int m_intervalCode = 0; // of the last download reply, 0 when none
    bool m_active = false;
    bool m_awaiting = false; // a request of this download is out and unanswered
    Outcome m_outcome = Outcome::None;
    QDateTime m_rangeStart, m_rangeEnd, m_cursor;
    qint64 m_rangeLength = 0;
    int m_replies = 0;
    int m_received = 0;
    int m_total = 0;
    int m_saved = 0;          // records in lines that are in the file
    int m_ignored = 0;        // replies set aside (notThisRequest)
    QString m_path;
    std::unique_ptr<DurableWriter> m_file; // the lines so far, beside m_path
};

} // namespace kaspen
