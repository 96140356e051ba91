/*
 * Reads a download file back into history packets: parse splits the text into replies, joining a
 * line without a reply number onto an unfinished reply before it, and checks each whole reply with
 * lineProblem. lineProblem splits a reply into "#STD:" packets and checks every packet's interval
 * code, its record count and, through valuesProblem, its channel value counts. Packets of good
 * replies are collected in file order along with their record total; a reply with any problem adds
 * nothing, and only the number of its starting line is kept. read adds the size and I/O checks,
 * table turns the packets into a RecordTable, and summary with lineList phrases the outcome.
 */
#include "pages/datarecord/DownloadFile.h"
#include "pages/datarecord/HistoryRecords.h"
#include "protocol/ReplyItems.h"

#include <QFile>
#include <QStringList>

namespace kaspen::downloadfile {

namespace {

constexpr int MaxRecordsPerPacket = 99; // what one request can ask for

// The length of the reply number and its ":" at the start of a line; 0 when
// there is none.
int numberPrefix(const QByteArray &line)
{
    // Counts up to ten leading digits. "12:#STD..." has two digits and returns 3, while "12#" or
    // ":x" return 0 because a ':' must follow at least one digit; eleven digits also give 0.
    int i = 0;
    while (i < line.size() && i < 10 && line.at(i) >= '0' && line.at(i) <= '9')
        ++i;
    return i > 0 && i < line.size() && line.at(i) == ':' ? i + 1 : 0;
}

// Every channel of a packet carries one value per record.
QString valuesProblem(const QByteArray &packet, int records)
{
    int from = 0;
    while (true) {
        // Walks the packet item by item from each ';'. An item whose ':' lies past the next ';'
        // has no key and is passed over. For example, with "...;T:3;A00:1|2|3;..." and 3 records
        // the packet passes, while "A00:1|2" gives "A00 has 2 values for 3 records".
        const int semicolon = packet.indexOf(';', from);
        if (semicolon < 0)
            return QString();
        // Items are KEY:value; the channel items are A00 ... P59, K01, O01.
        const int colon = packet.indexOf(':', semicolon + 1);
        const int next = packet.indexOf(';', semicolon + 1);
        from = semicolon + 1;
        if (colon < 0 || (next >= 0 && colon > next))
            continue;
        const QByteArray key = packet.mid(semicolon + 1, colon - semicolon - 1).trimmed();
        // Only three-character keys that start with A or P and end in two digits, or that are
        // exactly K01 or O01, count as channels. An empty value is not checked, and neither is the
        // last item, which has no ';' after it.
        const bool channel = key.size() == 3 && (key.at(0) == 'A' || key.at(0) == 'P' || key == "K01" || key == "O01")
            && key.at(1) >= '0' && key.at(1) <= '9' && key.at(2) >= '0' && key.at(2) <= '9';
        if (!channel || next < 0)
            continue;
        const QByteArray value = packet.mid(colon + 1, next - colon - 1);
        if (value.isEmpty())
            continue;
        if (value.count('|') + 1 != records)
            return QStringLiteral("%1 has %2 values for %3 records").arg(QString::fromLatin1(key)).arg(value.count('|') + 1).arg(records);
    }
}

} // namespace

QString lineProblem(const QByteArray &line, QList<QByteArray> *packets)
{
    const int prefix = numberPrefix(line);
    // The checks run in this order and the first one that fails is the reason returned. Nothing is
    // appended to *packets unless every packet passes, so a good line adds all its packets and a
    // damaged one adds none.
    if (prefix == 0)
        return QStringLiteral("no reply number");
    const QByteArray reply = line.mid(prefix).trimmed();
    const QList<QByteArray> pieces = history::splitPackets(reply, "#STD:");
    if (pieces.isEmpty())
        return QStringLiteral("no history record");
    // A reply without any history packet is reported as such even when it also lacks its closing
    // '#'.
    if (!reply.endsWith('#'))
        return QStringLiteral("cut off");
    for (const QByteArray &piece : pieces) {
        const int code = history::numberItem(piece, ";D:");
        // An interval code that intervalSeconds maps to 0 would give every record the same time in
        // RecordTable::addPacket, so the line is refused.
        if (history::intervalSeconds(code) == 0)
            return QStringLiteral("logging interval code %1").arg(code);
        const int records = history::numberItem(piece, ";T:");
        // A count of 0, a negative count or one above 99 is refused. The same count is what
        // valuesProblem then checks every channel against.
        if (records < 1 || records > MaxRecordsPerPacket)
            return QStringLiteral("record count %1").arg(records);
        const QString values = valuesProblem(piece, records);
        if (!values.isEmpty())
            return values;
    }
    if (packets)
        *packets += pieces;
    return QString();
}

DownloadFileContents parse(const QByteArray &text)
{
    // Whole replies with the number of the line each starts on.
    struct Reply {
        QByteArray text;
        int line;
    };
    QList<Reply> replies;
    // A numbered line always starts a new reply. An unnumbered line joins the previous reply, with
    // its line break restored, only while that reply is open; otherwise it becomes a reply of its
    // own, which lineProblem rejects for having no reply number. For example, "5:#STD:...;A00:1|"
    // followed by "2|3;...#" make one reply, kept under the first line's number.
    bool open = false; // the last reply, numbered, has not had its closing '#'
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Drops the CR of a CR LF line end so that a trailing '#' is seen as the last character.
        if (line.endsWith('\r'))
            line.chop(1);
        // Blank lines are skipped without closing an open reply. i still advances past them, so
        // the stored numbers remain file line numbers.
        if (line.trimmed().isEmpty())
            continue;
        const bool numbered = numberPrefix(line) > 0;
        if (!numbered && open) {
            replies.last().text += '\n' + line;
        } else {
            // i + 1 makes the line numbers start from 1.
            replies.append({line, i + 1});
            open = numbered;
        }
        // A closing '#' ends the reply even when the line itself had no number.
        if (line.trimmed().endsWith('#'))
            open = false;
    }
    DownloadFileContents c;
    // Counts replies, so a reply spread over several lines counts once.
    c.lines = int(replies.size());
    for (const Reply &r : replies) {
        QList<QByteArray> packets;
        if (!lineProblem(r.text, &packets).isEmpty()) {
            c.damagedLines.append(r.line);
            continue;
        }
        for (const QByteArray &p : packets)
            c.records += history::numberItem(p, ";T:");
        c.packets += packets;
    }
    return c;
}

bool read(const QString &path, DownloadFileContents *contents, QString *error)
{
    QFile f(path);
    // On any failure *contents is left untouched and *error holds the reason.
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    // The size is checked before readAll, so an oversized file is never loaded. MaxBytes >> 20
    // turns bytes into megabytes, which gives 256 here.
    if (f.size() > MaxBytes) {
        *error = QStringLiteral("the file is larger than %1 MB, too large for a download file").arg(MaxBytes >> 20);
        return false;
    }
    const QByteArray text = f.readAll();
    // A read error after a successful open is reported instead of parsing whatever text came back.
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return false;
    }
    *contents = parse(text);
    return true;
}

RecordTable table(const DownloadFileContents &contents)
{
    RecordTable t;
    // Every packet may create columns; the sort afterwards puts the channels from all packets into
    // one order.
    for (const QByteArray &packet : contents.packets)
        t.addPacket(packet, true);
    t.sortChannelColumns();
    return t;
}

QString summary(const DownloadFileContents &contents, const QString &fileName)
{
    QString text = QStringLiteral("%1 %2 from %3")
                       .arg(contents.records)
                       .arg(contents.records == 1 ? QStringLiteral("record") : QStringLiteral("records"), fileName);
    const int damaged = int(contents.damagedLines.size());
    // The damaged part is added only when at least one line was skipped. A single record or a
    // single line takes the singular word.
    if (damaged > 0)
        text += QStringLiteral("; %1 damaged %2 skipped (%3)")
                    .arg(damaged)
                    .arg(damaged == 1 ? QStringLiteral("line") : QStringLiteral("lines"), lineList(contents.damagedLines));
    return text;
}

QString lineList(const QList<int> &lines)
{
    QStringList shown;
    for (int i = 0; i < lines.size() && i < 10; ++i)
        shown << QString::number(lines.at(i));
    QString text = lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ");
    if (lines.size() > 10)
        return text + shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(lines.size() - 10);
    // The last number is taken out so it can be joined with "and" instead of a comma.
    if (shown.size() > 1) {
        const QString last = shown.takeLast();
        return text + shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }
    return text + shown.value(0);
}

} // namespace kaspen::downloadfile
