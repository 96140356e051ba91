#pragma once
// What the catalogue of settings says of a field, on its widget: the typing
// limit and digits-only validator of an edit, the unit written after it, and
// a tooltip with the values it takes and the field's help.

#include "protocol/SettingCatalogue.h"

class QLineEdit;
class QWidget;

namespace kaspen::settingwidgets {

// The field of an entry by its name (case-blind); the entry's first field
// when it has none of that name.
const settings::Field &field(int code, const QString &name);

// The edit takes at most the field's typing limit, digits only where the
// field takes nothing else.
void limitTyping(QLineEdit *edit, const settings::Field &f);
// The tooltip: the values the field takes (with its unit) and its help.
void describe(QWidget *widget, const settings::Field &f);
// The widget with the field's unit after it, for the layout; the widget
// itself when the field has no unit.
QWidget *withUnit(QWidget *widget, const settings::Field &f);

} // namespace kaspen::settingwidgets
