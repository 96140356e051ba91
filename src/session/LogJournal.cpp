/*
 * Keeps the session's sent and received bytes in a bounded deque and renders them as text lines
 * for export and saving, with control bytes escaped and passwords optionally masked.
 */
#include "session/LogJournal.h"

#include "base/DurableFile.h"
#include "protocol/PasswordMask.h"

namespace kaspen {

void LogJournal::add(Direction d, const QString &link, const QByteArray &bytes, const QDateTime &when)
{
    // At MaxEntries the oldest entry is dropped before the new one is added, so the journal never
    // holds more than 100000 entries.
    if (m_entries.size() >= MaxEntries)
        m_entries.pop_front();
    m_entries.push_back(Entry{when, d, link, bytes});
}

QByteArray LogJournal::escapedText(const QString &text)
{
    QByteArray out;
    // Runs of plain characters are converted to the local encoding in one piece; only a character
    // that needs escaping breaks a run.
    qsizetype plainFrom = 0; // the run of plain characters not written yet
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        // C1 controls (U+0080 to U+009F) become \x with uppercase hex, so U+0085 gives \x85; lower
        // controls, DEL and backslash go through escaped().
        const bool c1 = u >= 0x80 && u < 0xa0;
        if (u >= 0x20 && u != 0x7f && u != '\\' && !c1)
            continue;
        out += text.mid(plainFrom, i - plainFrom).toLocal8Bit();
        out += c1 ? "\\x" + QByteArray::number(u, 16).toUpper() : escaped(QByteArray(1, char(u)));
        plainFrom = i + 1;
    }
    return out + text.mid(plainFrom).toLocal8Bit();
}

QByteArray LogJournal::escaped(const QByteArray &bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // Every byte of a multi-byte UTF-8 character lies outside this range, so non-ASCII
            // text comes out as \xHH pairs, such as 0xC2 0xB0 giving \xC2\xB0.
            if (c >= 0x20 && c <= 0x7E) {
                out += char(c);
            } else {
                out += "\\x";
                out += Hex[c >> 4];
                out += Hex[c & 0xF];
            }
        }
    }
    return out;
}

QByteArray LogJournal::lineOf(const Entry &e)
{
    // Converting to the entry's own UTC offset makes the ISO time carry that offset.
    const QDateTime t = e.when.toOffsetFromUtc(e.when.offsetFromUtc());
    return t.toString(Qt::ISODateWithMs).toUtf8() + ' ' + (e.direction == Sent ? "\u2192" : "\u2190") + ' '
        + e.link.toUtf8() + ' ' + escaped(e.bytes);
}

QByteArray LogJournal::exportText(bool maskPasswords) const
{
    QByteArray out;
    for (const Entry &e : m_entries)
        out += (maskPasswords ? kaspen::maskPasswords(lineOf(e)) : lineOf(e)) + '\n';
    return out;
}

bool LogJournal::save(const QString &path, QString *error, bool maskPasswords) const
{
    return writeFileDurably(path, exportText(maskPasswords), error);
}

} // namespace kaspen
