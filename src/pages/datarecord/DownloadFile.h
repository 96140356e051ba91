#pragma once
// Reading back a download file, as the Data Record page writes it: one line
// per reply of the logger, its number in the download, ":", the reply text
// as received and CR LF. A reply holds one or more history packets
// ("#STD:"), each of several records.
//
// A line that cannot be trusted whole is skipped and counted, never half
// shown: no reply number, no history packet, cut off before its closing
// "#", an unknown logging interval, a record count out of range, or a
// channel with another number of values than the packet has records. A
// record whose time cannot be read is kept (the list shows it as such).

#include "pages/datarecord/RecordTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kaspen {

struct DownloadFileContents {
    QList<QByteArray> packets; // every "#STD:" packet of the good lines, in file order
    int lines = 0;             // lines with a reply (blank lines do not count)
    QList<int> damagedLines;   // numbers (from 1) of the lines skipped
    int records = 0;           // records of the packets
};

namespace downloadfile {

// The largest file read (a download of years of one-minute records is far
// smaller).
constexpr qint64 MaxBytes = 256LL * 1024 * 1024;

// Why one reply line (without its line end) cannot be read; empty when it
// can. The packets of a good line go to *packets when given.
QString lineProblem(const QByteArray &line, QList<QByteArray> *packets = nullptr);

// The lines of a file's text. A line that does not start with a reply
// number continues the one before while that one has not had its closing
// "#" (a reply that held a line break).
DownloadFileContents parse(const QByteArray &text);

// Reads and parses path; false with the reason in *error when the file
// cannot be read or is too large.
bool read(const QString &path, DownloadFileContents *contents, QString *error);

// The list of the records: every packet's rows, a column for every channel
// of any packet.
RecordTable table(const DownloadFileContents &contents);

// What was read: "96 records from 000001_260305.txt", and when lines were
// skipped "; 2 damaged lines skipped (lines 3 and 7)".
QString summary(const DownloadFileContents &contents, const QString &fileName);

// "lines 3, 7 and 12" (at most ten numbers, then "and N more").
QString lineList(const QList<int> &lines);

} // namespace downloadfile
} // namespace kaspen
