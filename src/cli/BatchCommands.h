#pragma once
// Fleet provisioning without windows (kaspen-cli "backup" and "apply"):
// read a logger's parameter blocks into the batch command table and save it
// as a ".cfg" file, or open a ".cfg" file and run every row through the
// batch runner.
//
// Both work on the page set of a MainModel whose device has been chosen and
// verified (the connect-time status query answered): the same page models
// the window shows.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

namespace kaspen {

class PageSet;
class MainModel;

namespace batchcli {

// Exit codes besides the exchange's result codes (0, 1, 2, 3, 5).
inline constexpr int ExitRefused = 64; // refused before sending (the message was shown)
inline constexpr int ExitNotSent = 66; // a row could not be sent, or the link went away
// A backup whose reads ended early: what was read is saved, the rest named.
inline constexpr int ExitIncomplete = 67;

using Output = std::function<void(const QByteArray &)>;

// Runs the event loop until cond holds; cond is looked at whenever something
// happened and at least every 100 ms.
void waitUntil(const std::function<bool()> &cond);

// Back up Logger (BackupRun, the window's sequence): "#1", "#2", "#3" and
// "#CHEACK4#" (with messages every alarm message slot too), each block
// decoded by the page models and recorded in the batch command table; then
// the table is listed with every row checked and saved to path as Save
// Configure File does. Prints one line per read (label and status text) and
// one per saved row ("No.", Object, Parameters). Returns 0; ExitIncomplete
// when a read failed after others were read (those are saved, and the reads
// not made are named); the result code of a first read that failed; or
// ExitRefused.
int backup(PageSet &pages, const QString &path, const Output &out, bool messages = false);

// "message read NN": reads slot NN through its page model and prints the
// slot as the page shows it: "NN", the slot's name, the "Text" box (1 or 0)
// and the message content, tab-separated. Returns the read's result code,
// ExitRefused when it was refused before sending.
int readMessage(PageSet &pages, int slot, const Output &out);
// "message set NN": the slot's set button with the box and text given
// (ticked with text, or clear); the page's checks run first.
int setMessage(PageSet &pages, int slot, bool ticked, const QByteArray &text, const Output &out);

// Opens path as Open Configure File does, checks every row and runs them as
// the "Batch Setup" button does (Auto Station ID when asked). Prints one line
// per row as its result arrives: number, Object, Parameters, result text,
// separated by tabs. Returns 0 when every row succeeded, otherwise the result
// code of the first row that did not (ExitNotSent for one never sent).
// The run's record goes to the audit trail as "apply"; pages.batchSetup().lastRun()
// holds it afterwards (kaspen-cli apply --report).
// stop, when given, is asked while the run goes: how many times the user
// asked to stop (Ctrl+C, SIGTERM) and why. The first stops the run after the
// row out now, the second at once; the record then says "interrupted".
using StopCheck = std::function<std::pair<int, QString>()>;
int apply(PageSet &pages, const QString &path, bool autoStationId, const Output &out, const StopCheck &stop = {});

// Compares the rows of the file at path with the logger (Compare with
// Logger): reads the logger, then prints one tab-separated line per row
// (number, same / different / not readable, Object, file value, logger
// value; passwords never shown). Returns 0 when every row is the same,
// ExitDiffers when one is not, the result code of a read that failed, or
// ExitRefused.
inline constexpr int ExitDiffers = 1;
int diff(PageSet &pages, const QString &path, const Output &out);

} // namespace batchcli
} // namespace kaspen
