/*
 * Reads items out of logger replies and removes a GSM modem's own lines from received text before
 * it goes on as a reply. take is the entry point: splitModemLines strips the echo, "OK" and
 * refusal lines at the head. On the GSM link, ReassembleGsmText then collects the parts of a
 * record reply in m_buffer until its announced length is passed, after which take resets the
 * accumulator. GetItemValue, recordItemValue and splitFields read "KEY:value;" items and their
 * comma-separated fields.
 */
#include "protocol/ReplyItems.h"

#include <QRegularExpression>

namespace kaspen {

QByteArray stationOfRecord(const QByteArray &text)
{
    static const QRegularExpression record(QStringLiteral("#ST(?:A|B|C[1-4]|D|S):([0-9]{6})"));
    const QRegularExpressionMatch m = record.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

ItemValue GetItemValue(const QByteArray &text, const QByteArray &key, int start)
{
    ItemValue r;
    if (start < 0)
        start = 0;
    // Example: in "#STA:000001,ORV-A;L:300;" the key "L:" is found at 18 and the value is "300". A
    // key with no ';' after it keeps its position but gets an empty value.
    const int p = text.indexOf(key, start);
    if (p < 0)
        return r;
    r.position = p;
    const int from = p + int(key.size());
    const int end = text.indexOf(';', from);
    if (end >= 0)
        r.value = text.mid(from, end - from);
    return r;
}

QByteArray GsmAccumulator::ReassembleGsmText(const QByteArray &text)
{
    // Only records come in parts. A text that merely holds the letters (an
    // alarm message such as "1,STATION DOWN") is a reply of its own.
    if (!text.contains("#STA") && !text.contains("#STC") && !text.contains("#STD") && !text.contains("#STB"))
        return text;

    // Checked before anything is kept. The overflow flag stays set until reset, and take calls
    // reset only when it hands on a reply.
    if (m_buffer.size() + text.size() > MaxReplyBytes) {
        // No logger reply is that long: drop what was held, keep nothing.
        m_buffer.clear();
        m_expected = 0;
        m_overflow = true;
        return QByteArray();
    }
    const ItemValue length = GetItemValue(text, "L:");
    // Only an "L:" found at positions 12 to 19, just after a short record head, counts as the
    // announced length. A first part shorter than that length replaces whatever m_buffer held.
    if (!length.value.isEmpty() && length.position >= 12 && length.position <= 19) {
        m_expected = length.value.toInt();
        if (text.size() < m_expected) {
            m_buffer = text;
            return QByteArray();
        }
    }

    QByteArray part = text;
    // For a part whose "STA:" value is exactly six characters, everything up to the first ';'
    // after index 3 is dropped, so only the part's items are appended.
    if (GetItemValue(text, "STA:").value.size() == 6) {
        const int semicolon = text.indexOf(';', 3);
        if (semicolon >= 0)
            part = text.mid(semicolon + 1);
    }
    m_buffer += part;
    // Nothing comes back until a length has been announced and the buffer has passed it. While
    // m_expected is 0, each part is only held.
    if (m_expected > 0 && m_buffer.size() > m_expected)
        return m_buffer;
    return QByteArray();
}

bool isModemEcho(const QByteArray &text)
{
    return text.contains("AT+BJSD") || text.contains("message send");
}

namespace {
bool isModemRefusal(const QByteArray &line)
{
    return line == "ERROR" || line.startsWith("+CMS ERROR") || line.startsWith("+CME ERROR");
}
} // namespace

ModemLines splitModemLines(const QByteArray &text, bool gsmModem)
{
    ModemLines out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != '\r' && text.at(end) != '\n')
            ++end;
        const QByteArray line = text.mid(pos, end - pos).trimmed();
        const bool echo = line.startsWith("AT+BJSD") || line == "message send";
        const bool modem = gsmModem && (line == "OK" || isModemRefusal(line));
        // The loop stops at the first line that is not blank, not an echo and (on the GSM link)
        // neither OK nor a refusal. pos still points at the start of that line.
        if (!line.isEmpty() && !echo && !modem)
            break; // the reply begins here
        if (modem && line != "OK")
            out.refusal += (out.refusal.isEmpty() ? "" : " ") + line;
        pos = end;
        while (pos < text.size() && (text.at(pos) == '\r' || text.at(pos) == '\n'))
            ++pos;
    }
    // The reply is the rest of the text as received, later modem lines included. If only modem
    // lines came, pos is at the end and the reply is empty.
    out.reply = text.mid(pos);
    if (isModemEcho(out.reply))
        out.reply.clear();
    return out;
}

QByteArray GsmAccumulator::take(const QByteArray &received, bool gsmModem)
{
    const QByteArray reply = splitModemLines(received, gsmModem).reply;
    if (reply.isEmpty())
        return {};
    const QByteArray text = gsmModem ? ReassembleGsmText(reply) : reply;
    if (text.isEmpty())
        return {}; // more parts expected
    reset();
    return text;
}

void GsmAccumulator::reset()
{
    m_buffer.clear();
    m_expected = 0;
    m_overflow = false;
}

QByteArray recordItemValue(const QByteArray &record, const QByteArray &key)
{
    const QByteArray v = GetItemValue(record, key).value;
    // A key separator or a record mark inside the value means the item had
    // no ";" and the value ran on into what follows.
    if (v.contains(':') || v.contains('#'))
        return QByteArray();
    return v;
}

QList<QByteArray> splitFields(const QByteArray &value, int count)
{
    QList<QByteArray> fields;
    int from = 0;
    for (int i = 0; i < count; ++i) {
        if (from > value.size()) {
            fields.append(QByteArray());
            continue;
        }
        // The last field looks for no comma, so it keeps the rest: "a,b,c,d" with count 3 gives
        // "a", "b", "c,d". Setting from past the end makes later fields empty, so "a" with count 3
        // gives "a", "", "".
        const int comma = i == count - 1 ? -1 : int(value.indexOf(',', from));
        if (comma < 0) {
            fields.append(value.mid(from));
            from = int(value.size()) + 1;
        } else {
            fields.append(value.mid(from, comma - from));
            from = comma + 1;
        }
    }
    return fields;
}

} // namespace kaspen
