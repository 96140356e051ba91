/*
 * Builds the Compare with Logger result from plain data, with no device traffic and no state of
 * its own. readsFor picks the reads the file's rows need, and loggerTexts turns each read's reply
 * into the command that row's catalogue entry would build. compareRows then sets each file row
 * against that rebuilt text by code, after both sides are brought into the entry's canonical form
 * with the current password. differingCount and lineOf summarise or print the resulting rows.
 */
#include "pages/batch/ConfigCompare.h"
#include "session/LogJournal.h"

#include "pages/LoggerReads.h"
#include "pages/batch/BatchList.h"
#include "records/CommandDescription.h"

namespace kaspen::compare {

namespace {
// Shown in place of both values of a password row, so neither value reaches the table or a printed
// line.
const QByteArray Hidden = "(passwords)";

// The text in its entry's own form (a text of no entry stays as it is).
QByteArray comparable(int code, const QByteArray &text, const QByteArray &pw)
{
    // The current password goes in before the canonical form is taken; a code with no catalogue
    // entry is compared as its raw text.
    const QByteArray mine = withCurrentPassword(text, pw);
    const settings::Entry *e = settings::find(code);
    return e ? settings::canonical(*e, mine) : mine;
}
} // namespace

// Unreadable falls through to the final return, so any value outside the enum also reads "not
// readable".
const char *outcomeText(CompareRow::Outcome o)
{
    switch (o) {
    case CompareRow::Same:
        return "same";
    case CompareRow::Different:
        return "different";
    case CompareRow::Action:
        return "action";
    case CompareRow::Unreadable:
        break;
    }
    return "not readable";
}

// Only the text decides: bytes 6 to 9 must be "#PS:", whatever the code, and a text shorter than
// 10 bytes never matches.
bool isPasswordCode(int, const QByteArray &text)
{
    return text.mid(6, 4) == "#PS:";
}

std::vector<settings::ReadRequest> readsFor(const std::vector<std::pair<int, QByteArray>> &fileRows)
{
    std::vector<const settings::Entry *> wanted;
    for (const auto &row : fileRows) {
        // Codes with no entry and action entries need no read; LoggerReads decides which reads
        // cover the rest.
        const settings::Entry *e = settings::find(row.first);
        if (e && !e->action)
            wanted.push_back(e);
    }
    return LoggerReads::readsFor(wanted);
}

std::map<int, QByteArray> loggerTexts(const std::vector<std::pair<int, QByteArray>> &fileRows,
                                      const std::map<settings::ReadRequest, QByteArray> &reads, const QByteArray &pw,
                                      std::map<int, QByteArray> *why)
{
    std::map<int, QByteArray> out;
    for (const auto &row : fileRows) {
        const int code = row.first;
        const settings::Entry *e = settings::find(code);
        QByteArray reason;
        // The reason follows this order: an unknown code, an action (its help text says what it
        // does), an entry no read reports, or a read whose reply is absent or unusable.
        if (!e) {
            reason = "(no read of this program reports it)";
        } else if (e->action) {
            reason = "(" + e->help.toLocal8Bit() + ")";
        } else if (e->read == settings::Read::None) {
            reason = "(no read reports it)";
        } else {
            const settings::ReadRequest r = settings::readOf(*e);
            const auto it = reads.find(r);
            // A read that failed has no reply in reads and gets the same reason as a reply that
            // fromRead could not parse.
            const auto values = it == reads.end() ? std::nullopt : settings::fromRead(*e, it->second);
            if (values)
                out[code] = settings::build(*e, pw, *values);
            else
                reason = "(" + settings::readName(r).toLatin1() + " did not report it)";
        }
        // why may be null when the caller wants only the texts.
        if (why && !reason.isEmpty())
            (*why)[code] = reason;
    }
    return out;
}

std::vector<CompareRow> compareRows(const std::vector<std::pair<int, QByteArray>> &fileRows,
                                    const std::map<int, QByteArray> &loggerTable, const QByteArray &pw,
                                    const std::map<int, QByteArray> &why)
{
    std::vector<CompareRow> out;
    out.reserve(fileRows.size());
    for (const auto &[code, text] : fileRows) {
        CompareRow row;
        row.code = code;
        row.fileText = text;
        // The first 6 bytes are dropped before describing, the same offset used for the logger's
        // text and the "#PS:" check.
        const CommandDescription file = describeCommand(code, text.mid(6));
        row.object = showCommand(code, text.mid(6)).object.toLocal8Bit();
        const bool secret = isPasswordCode(code, text);
        row.fileValue = secret ? Hidden : file.parameters;
        const auto reason = why.find(code);
        if (reason != why.end())
            row.reason = reason->second;
        const settings::Entry *e = settings::find(code);
        const auto it = loggerTable.find(code);
        // An action row stays Action even when loggerTable holds a text for its code.
        if (e && e->action) {
            row.outcome = CompareRow::Action;
        } else if (it == loggerTable.end() || it->second.isEmpty()) {
            row.outcome = CompareRow::Unreadable;
        } else {
            const bool same = comparable(code, text, pw) == comparable(code, it->second, pw);
            row.outcome = same ? CompareRow::Same : CompareRow::Different;
            // loggerValue is filled only for compared rows; lineOf shows the reason for the
            // others.
            row.loggerValue = secret ? Hidden : describeCommand(code, it->second.mid(6)).parameters;
        }
        out.push_back(std::move(row));
    }
    return out;
}

int differingCount(const std::vector<CompareRow> &rows)
{
    int n = 0;
    for (const CompareRow &r : rows)
        n += r.outcome != CompareRow::Same && r.outcome != CompareRow::Action;
    return n;
}

QByteArray lineOf(int number, const CompareRow &row)
{
    // Values from the file and the logger with their control bytes escaped:
    // one line per row, whatever they hold.
    const bool compared = row.outcome == CompareRow::Same || row.outcome == CompareRow::Different;
    // The number is padded to two digits: 7 gives "07", while 12 and 123 stay as they are.
    return QByteArray::number(number).rightJustified(2, '0') + '\t' + outcomeText(row.outcome) + '\t' + row.object
        + '\t' + LogJournal::escaped(row.fileValue) + '\t'
        + (compared ? LogJournal::escaped(row.loggerValue) : row.reason);
}

} // namespace kaspen::compare
