/*
 * Builds the record list as columns and rows. addPacket expands one history packet into one row
 * per record, and addLiveRow adds one row per status record. Both then hand the packet to
 * addChannelValues, which fills row values by channel key and may append a column for each channel
 * not seen before. Columns start as the five base columns from reset, whose positions cell relies
 * on; channel columns are appended in the order they are met, and sortChannelColumns regroups
 * them. cell reads one value, and table and csv write every row over the current columns.
 */
#include "pages/datarecord/RecordTable.h"
#include "pages/datarecord/HistoryRecords.h"
#include "base/Clock.h"
#include "base/CsvField.h"
#include "protocol/ReplyItems.h"
#include "session/LogJournal.h"

#include <QStringList>
#include <algorithm>

namespace kaspen {

using namespace history;

namespace {
QByteArray two(int n)
{
    // Pads channel numbers to two digits: 5 gives "05", so keys like "A05" sort before "A10" by
    // bytes. Three-digit numbers are left as they are.
    return QByteArray::number(n).rightJustified(2, '0');
}

RecordTable::Column baseColumn(const char *title, int width, bool centred)
{
    RecordTable::Column c;
    c.title = QString::fromLatin1(title);
    c.width = width;
    c.centred = centred;
    c.kind = RecordTable::Column::Base;
    return c;
}

// A time that cannot be a time is shown as it came, and said to be one.
void markInvalidTime(RecordTable::Row &r, const TimeStamp &ts, const ItemValue &tm)
{
    // when is cleared so that csv keeps the shown Date and Time instead of ISO text. A formatted
    // date already placed in r.date is kept; otherwise Date shows the raw "TM:" value, or "no TM"
    // when that item is absent.
    r.invalidTime = true;
    r.when = QDateTime();
    if (ts.form != TimeStamp::Formatted || r.date.isEmpty())
        r.date = tm.position >= 0 ? QStringLiteral("TM:") + QString::fromLocal8Bit(tm.value) : QStringLiteral("no TM");
    r.time = QString::fromLatin1(RecordTable::InvalidTimeText);
}
} // namespace

RecordTable::RecordTable()
{
    reset();
}

void RecordTable::reset()
{
    m_rows.clear();
    m_columns.clear();
    // The order of these five columns is fixed: cell maps base columns by index 0 to 4, and
    // sortChannelColumns keeps them in front.
    m_columns << baseColumn("Count", 60, true) << baseColumn("Header", 65, true) << baseColumn("Station ID", 90, false)
              << baseColumn("Date", 100, false) << baseColumn("Time", 90, false);
}

int RecordTable::columnOf(const QByteArray &key) const
{
    // A linear search by key; base columns have an empty key.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).key == key)
            return i;
    }
    return -1;
}

bool RecordTable::addChannelValues(const QByteArray &packet, bool live, int firstRow, int rowsInPacket, bool create)
{
    // Compared at the end to report whether any column was added.
    const int columnsBefore = int(m_columns.size());
    auto place = [&](const QByteArray &key, const QString &title, int width, Column::Kind kind, const QList<QByteArray> &parts) {
        // A new key gets a column only when create is set; otherwise that channel's values are
        // dropped for these rows.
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
        // Writes one '|'-separated part to each row from firstRow onward. Parts beyond
        // rowsInPacket are ignored, and a short list leaves the later rows without a value, so
        // their cells read empty.
        for (int i = 0; i < rowsInPacket && i < parts.size(); ++i)
            m_rows[firstRow + i].values.insert(key, QString::fromLocal8Bit(parts.at(i)));
    };
    // Analog channels A00 ... A59 and pulse channels P01 ... P59, each a
    // list of one value per record, titled by the channel.
    const auto channels = [&](char letter, int first, QString (*titleOf)(int), Column::Kind kind) {
        for (int n = first; n <= 59; ++n) {
            const QByteArray key = letter + two(n);
            // Each key is looked up in turn, so only channels with a non-empty value get a column.
            // Analog channels start at A00 and pulse channels at P01.
            const QByteArray v = GetItemValue(packet, key + ':').value;
            if (v.isEmpty())
                continue;
            QString title = titleOf(n);
            if (title.isEmpty())
                title = QString::fromLatin1(key);
            const bool wide = title.contains(QLatin1String("Humidity")) || title.contains(QLatin1String("Temperature"));
            // Widths are 80 for a pulse channel, 100 for a title naming humidity or temperature,
            // and 60 otherwise.
            place(key, title, kind == Column::Pulse ? 80 : wide ? 100 : 60, kind, v.split('|'));
        }
    };
    channels('A', 0, &analogTitle, Column::Analog);
    channels('P', 1, &pulseTitle, Column::Pulse);
    // Only status rows give digital and relay titles a trailing colon.
    const char *suffix = live ? ":" : "";
    for (int which = 0; which < 2; ++which) {
        const bool digital = which == 0;
        const ItemValue item = GetItemValue(packet, digital ? "K01:" : "O01:");
        if (item.position < 0 || item.value.isEmpty())
            continue;
        // For each row, the K01 or O01 value is a string of state characters, one per channel.
        // "0110" gives K00=0, K01=1, K02=1 and K03=0; for relays the first character goes to O01.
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
                // The cell holds the single state character as it came.
                m_rows[firstRow + i].values.insert(key, QString(QLatin1Char(states.at(j))));
            }
        }
    }
    return m_columns.size() != columnsBefore;
}

int RecordTable::addPacket(const QByteArray &packet, bool createColumns, bool *columnsAdded)
{
    // Count continues from the rows already in the table, so rows are numbered 1, 2, 3 and onward
    // across packets added one after another.
    const QString station = QString::fromLocal8Bit(stationIdOf(packet, "#STD:"));
    const int step = intervalSeconds(numberItem(packet, ";D:"));
    // A missing or negative ";T:" count adds no rows.
    const int records = std::max(0, numberItem(packet, ";T:"));
    const ItemValue tm = GetItemValue(packet, "TM:");
    const TimeStamp ts = parseTimeStamp(tm.value);
    const int first = int(m_rows.size());
    for (int k = 0; k < records; ++k) {
        Row r;
        r.count = QString::number(m_rows.size() + 1);
        r.header = QStringLiteral("STD");
        r.stationId = station;
        // An unreadable time marks every row of the packet. A formatted stamp's texts are copied
        // first so that markInvalidTime keeps them.
        if (!ts.time.isValid()) {
            if (ts.form == TimeStamp::Formatted) {
                r.date = ts.dateText;
                r.time = ts.timeText;
            }
            markInvalidTime(r, ts, tm);
        } else {
            // Record k lies k logging intervals after TM. With a 60-second interval and TM at
            // 10:00:00, records 0, 1 and 2 fall at 10:00:00, 10:01:00 and 10:02:00. An interval of
            // 0 gives every row the first time.
            r.when = ts.time.addSecs(qint64(k) * step);
            // Only the first record of a formatted stamp keeps the logger's own text. Later
            // records are written from the computed time, with a four-digit year.
            if (ts.form == TimeStamp::Formatted && k == 0) {
                r.date = ts.dateText;
                r.time = ts.timeText;
            } else {
                r.date = QString::fromLatin1(formatTime(r.when, "%m/%d/%Y"));
                r.time = QString::fromLatin1(formatTime(r.when, "%X"));
            }
        }
        m_rows.append(r);
    }
    // The rows must already exist, because channel values are placed into them by index.
    const bool added = addChannelValues(packet, false, first, records, createColumns);
    if (columnsAdded)
        *columnsAdded = added;
    return records;
}

void RecordTable::addLiveRow(const QByteArray &status, int number, bool createColumns, bool *columnsAdded)
{
    // Unlike addPacket, the row number here comes from the caller, not from the table size.
    const ItemValue tm = GetItemValue(status, "TM:");
    const TimeStamp ts = parseTimeStamp(tm.value);
    Row r;
    r.live = true;
    r.count = QString::number(number);
    r.header = QStringLiteral("STA");
    r.stationId = QString::fromLocal8Bit(stationIdOf(status, "#STA:"));
    r.when = ts.time;
    switch (ts.form) {
    // Stamps read as seconds or minutes are written with a two-digit year, with or without
    // seconds. A stamp of no form leaves Date and Time for markInvalidTime to fill when its time
    // is invalid.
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
    if (!ts.time.isValid())
        markInvalidTime(r, ts, tm);
    const int first = int(m_rows.size());
    m_rows.append(r);
    const bool added = addChannelValues(status, true, first, 1, createColumns);
    if (columnsAdded)
        *columnsAdded = added;
}

void RecordTable::sortChannelColumns()
{
    // The kinds are declared in this order; base columns stay first.
    std::stable_sort(m_columns.begin(), m_columns.end(), [](const Column &a, const Column &b) {
        // Any base column comes before any channel column, and two base columns compare equal, so
        // the stable sort keeps their order. Channel columns go by kind in enum order (analog,
        // pulse, digital, relay) and then by key, e.g. A00, A05, P01, K00, O01.
        if (a.kind == Column::Base || b.kind == Column::Base)
            return a.kind == Column::Base && b.kind != Column::Base;
        return a.kind != b.kind ? a.kind < b.kind : a.key < b.key;
    });
}

QString RecordTable::cell(int row, int column) const
{
    // Indexes out of range give an empty text rather than failing.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QString();
    const Row &r = m_rows.at(row);
    const Column &c = m_columns.at(column);
    // A channel with no value for this row gives an empty cell.
    if (c.kind != Column::Base)
        return r.values.value(c.key);
    // Base cells are picked by position, which holds only while the base columns keep indexes 0 to
    // 4.
    switch (column) {
    case 0: return r.count;
    case 1: return r.header;
    case 2: return r.stationId;
    case 3: return r.date;
    case 4: return r.time;
    default: return QString();
    }
}

QByteArray RecordTable::table() const
{
    QByteArray out;
    QStringList titles;
    for (const Column &c : m_columns)
        titles << c.title;
    // Column titles are written as they are; only row cells go through escaping.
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

QByteArray RecordTable::csv() const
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
            // Rows with a readable time get Date as yyyy-MM-dd and Time as HH:mm:ss, both taken
            // from when. Rows with an invalid time keep their shown text, such as "invalid time".
            if (row.when.isValid() && m_columns.at(c).kind == Column::Base) {
                if (c == 3)
                    text = row.when.toString(QStringLiteral("yyyy-MM-dd"));
                else if (c == 4)
                    text = row.when.toString(QStringLiteral("HH:mm:ss"));
            }
            fields << csvField(text);
        }
        // Every record ends in CR LF, the last one included.
        out += fields.join(',') + "\r\n";
    }
    return out;
}

} // namespace kaspen
