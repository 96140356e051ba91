#pragma once
// Setting one row of the catalogue of settings through its page, as a person
// would: the values go into the page model's fields, the rules that run when
// a field is left run on each, and the page's set button sends the command
// with its own guard and checks (kaspen-cli set).

#include "protocol/SettingCatalogue.h"

namespace kaspen {

class PageSet;

namespace settingcontrols {

// Puts values (one per field of the entry, as the command carries them) into
// the page and presses its set button. False when a field's rule or the set
// button refused (the page's message was shown), or no page sets the entry.
bool sendThroughPage(PageSet &pages, const settings::Entry &e, const settings::Values &values);

} // namespace settingcontrols
} // namespace kaspen
