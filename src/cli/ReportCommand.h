#pragma once
// kaspen-cli report --out FILE.pdf: the commissioning report of the logger
// on the line, as File > Commissioning Report... writes it.

#include "cli/BatchCommands.h"

namespace kaspen {

class PageSet;

namespace reportcli {

// Reads every setting (the message slots with messages), then writes the
// PDF. 0 when everything was read and written; the result code of a read
// that failed (the report is written with what was read, the read named); the
// write failure's code when the file cannot be written.
int report(PageSet &pages, const QString &path, bool messages, const batchcli::Output &out);

} // namespace reportcli
} // namespace kaspen
