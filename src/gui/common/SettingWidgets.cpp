/*
 * Helpers that put what the settings catalogue says about one field onto its widget. field() looks
 * a field up by name in a catalogue entry. The other three take that Field and add its typing
 * limit and digits-only validator, its tooltip, or a unit label beside the widget.
 */
#include "gui/common/SettingWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kaspen::settingwidgets {

const settings::Field &field(int code, const QString &name)
{
    const settings::Entry &e = settings::at(code);
    const int i = e.fieldIndex(name);
    // fieldIndex gives a negative number when no field has the name, and field 0 is used instead.
    return e.fields[size_t(i < 0 ? 0 : i)];
}

void limitTyping(QLineEdit *edit, const settings::Field &f)
{
    // A limit of zero or less leaves the edit's own maximum length unchanged.
    if (f.typingLimit > 0)
        edit->setMaxLength(f.typingLimit);
    if (f.digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void describe(QWidget *widget, const settings::Field &f)
{
    widget->setToolTip(settings::tooltip(f));
}

QWidget *withUnit(QWidget *widget, const settings::Field &f)
{
    if (f.unit.isEmpty())
        return widget;
    // The box is created under the widget's current parent before the widget moves into it, so the
    // caller must put the returned box in its layout, not the widget.
    auto *box = new QWidget(widget->parentWidget());
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    widget->setParent(box);
    row->addWidget(widget);
    auto *unit = new QLabel(f.unit, box);
    // The label is named after the widget's object name plus "Unit", and stays unnamed when the
    // widget has none.
    unit->setObjectName(widget->objectName().isEmpty() ? QString() : widget->objectName() + QStringLiteral("Unit"));
    // Read after the field's name by a screen reader, not as a field of its own.
    unit->setAccessibleName(f.unit);
    row->addWidget(unit);
    return box;
}

} // namespace kaspen::settingwidgets
