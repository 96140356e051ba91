#pragma once
// The one rule for a cell of every CSV file the program writes (query
// --csv, Export CSV, the audit trail and its reports).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kaspen {

// True for a plain decimal number: an optional sign, digits with an
// optional fraction, an optional exponent ("-12.5", "+3", "1e-3").
bool isCsvNumber(const QString &text);

// One field, UTF-8 (RFC 4180): quoted when it holds a comma, a quote, CR or
// LF. A text that is not a number and starts with "=", "+", "-", "@", a tab
// or CR gets a single quote in front: a spreadsheet shows it as the text it
// is and never evaluates it as a formula. Numbers stay numbers.
QByteArray csvField(const QString &text);

// The records of a CSV text written with csvField (RFC 4180: a quoted field
// may hold commas, quotes and line ends), each as its fields, the single
// quote csvField put in front of a formula-like text taken away again. A
// last record cut short (no closing quote) is left out.
QList<QStringList> csvRecords(const QByteArray &text);

} // namespace kaspen
