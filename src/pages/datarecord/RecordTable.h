#pragma once
// The Data Record page's result list without its page: columns (the base
// columns, then one per channel a packet reports) and rows (one per record),
// filled from history packets ("#STD:"), status records ("#STA:") or a
// download file, and written out as a table or CSV. The page's query and
// kaspen-cli convert both fill one.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace kaspen {

class RecordTable {
public:
    struct Column {
        enum Kind { Base, Analog, Pulse, Digital, Relay };
        QString title;
        QByteArray key; // "A05", "P01", "K00", "O01"; empty for base columns
        int width = 60;
        bool centred = false;
        Kind kind = Base;
    };
    // Base cells are kept by title, channel cells by key.
    struct Row {
        QString count, header, stationId, date, time;
        QDateTime when; // logger wall clock; invalid when the time cannot be read
        // The record's time cannot be read: Date holds the raw "TM:" value
        // (or "no TM"; a formatted date as it came), Time says
        // InvalidTimeText.
        bool invalidTime = false;
        QHash<QByteArray, QString> values;
        bool live = false;
    };
    // The Time cell of a record whose time cannot be read.
    static constexpr const char *InvalidTimeText = "invalid time";

    RecordTable();

    const QList<Column> &columns() const { return m_columns; }
    const QList<Row> &rows() const { return m_rows; }
    QString cell(int row, int column) const;

    // Only the base columns, no rows.
    void reset();
    // No rows; the columns stay.
    void clearRows() { m_rows.clear(); }

    // The rows of one history packet (one "#STD:" piece): ";T:" records, the
    // first at "TM:", the next one logging interval (";D:") later each.
    // Channel columns the packet reports are added when createColumns is
    // set; otherwise a channel without a column is left out. Returns the
    // number of rows added; *columnsAdded tells whether columns were.
    int addPacket(const QByteArray &packet, bool createColumns, bool *columnsAdded = nullptr);
    // One row of a status record ("#STA:"), numbered `number`; its digital
    // and relay columns are titled "K00:", "O01:".
    void addLiveRow(const QByteArray &status, int number, bool createColumns, bool *columnsAdded = nullptr);

    // The channel columns in the order one packet has them: analog, pulse,
    // inputs, relays, each by number (after packets with other channels).
    void sortChannelColumns();

    // Tab-separated: a header line of the column titles, then one line per
    // row, each cell with its control bytes escaped (LogJournal::escaped).
    QByteArray table() const;
    // CSV (RFC 4180, UTF-8): the columns as shown, Date and Time in ISO 8601;
    // a logger's text that a spreadsheet would take for a formula is written
    // as text (see base/CsvField.h).
    QByteArray csv() const;

private:
    int columnOf(const QByteArray &key) const;
    bool addChannelValues(const QByteArray &packet, bool live, int firstRow, int rowsInPacket, bool create);

    QList<Column> m_columns;
    QList<Row> m_rows;
};

} // namespace kaspen
