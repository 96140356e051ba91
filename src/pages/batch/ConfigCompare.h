#pragma once
// Compare with Logger: the rows of a configuration file against what the
// logger holds now.
//
// Each row's command is rebuilt from the read that reports it by the same
// catalogue entry that builds the command (protocol/SettingCatalogue.h), and
// both texts are compared in the entry's own form with the current Setup
// password (the batch list's substitution rule): "same" or "different". A
// row is "not readable" when no read reports it, or the read did not (the
// row says which); an action (the clock, a counter preset, reset) is not
// compared. Password rows are compared the same way and never shown: their
// values read "(passwords)".

#include "protocol/SettingCatalogue.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace kaspen {

struct CompareRow {
    enum Outcome { Same, Different, Unreadable, Action };
    int code = 0;
    QByteArray fileText;    // as in the file
    QByteArray object;      // description of the file's command
    QByteArray fileValue;   // Parameters of the file's command
    QByteArray loggerValue; // Parameters of the logger's command, empty when unreadable
    QByteArray reason;      // why a row is not readable, or what an action does
    Outcome outcome = Unreadable;
};

namespace compare {

// "same", "different", "not readable", "action"
const char *outcomeText(CompareRow::Outcome o);

// True for the commands that carry passwords as their value.
bool isPasswordCode(int code, const QByteArray &text);

// The reads the file's rows need (none for actions and what no read reports).
std::vector<settings::ReadRequest> readsFor(const std::vector<std::pair<int, QByteArray>> &fileRows);

// The logger's side of each file row: the command rebuilt from the text of
// its read (reads: the reply of each read that succeeded), with password pw;
// a row left out got its reason in *why.
std::map<int, QByteArray> loggerTexts(const std::vector<std::pair<int, QByteArray>> &fileRows,
                                      const std::map<settings::ReadRequest, QByteArray> &reads, const QByteArray &pw,
                                      std::map<int, QByteArray> *why);

// Compares every file row (in file order) with the logger's texts by code.
// pw is the device's current Setup password; why gives the reason of a row
// the logger's texts lack.
std::vector<CompareRow> compareRows(const std::vector<std::pair<int, QByteArray>> &fileRows,
                                    const std::map<int, QByteArray> &loggerTable, const QByteArray &pw,
                                    const std::map<int, QByteArray> &why = {});

// The number of rows that are neither the same nor an action.
int differingCount(const std::vector<CompareRow> &rows);

// One tab-separated line: number, outcome, Object, file value, logger value
// (or, for a row that is not readable or an action, why; the values with
// their control bytes escaped, LogJournal::escaped).
QByteArray lineOf(int number, const CompareRow &row);

} // namespace compare
} // namespace kaspen
