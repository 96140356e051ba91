#pragma once
// kaspen-cli settings, get and set: every field of the catalogue of settings
// by its name (the field's accessible name on its page; for a row of several
// fields the row's name and the field's label, "Temperature Sensor_1 Alert
// High"). Names match case-blind.

#include "cli/BatchCommands.h"
#include "protocol/SettingCatalogue.h"

#include <QStringList>

namespace kaspen {

class PageSet;

namespace settingscli {

using batchcli::Output;

// The model's fields by name (every relay a logger may have).
settings::Models modelOf(int modelCode);

// Checks the names (get) or the NAME VALUE pairs (set) before anything is
// sent: an unknown name is a usage error (ExitUsage, the closest names
// told); a value that is none of the field's, or a field no value sets, is
// refused (ExitRefused, told why). 0 when every one is good.
int checkNames(int modelCode, const QStringList &names);
int checkPairs(int modelCode, const QStringList &pairs);

// settings: one line per field, tab-separated: name, code, unit, the values
// it takes; with pages (a connected logger, reads made) also its value now.
// Message slots are read only with messages (one read per slot).
int list(int modelCode, const Output &out);
int listRead(PageSet &pages, bool messages, const Output &out);

// get NAME...: reads what reports the fields, prints "name<TAB>value unit".
int get(PageSet &pages, const QStringList &names, const Output &out);

// set NAME VALUE...: for each row, reads its other fields from the logger,
// puts the values into its page and presses the page's set button.
int set(PageSet &pages, const QStringList &pairs, const Output &out);

} // namespace settingscli
} // namespace kaspen
