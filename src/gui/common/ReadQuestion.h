#pragma once
// The question before a run that reads a whole logger (Back up Logger,
// Commissioning Report): what it does, and whether the 52 alarm message
// slots are read too.

#include <QString>

class QWidget;

namespace kaspen::ui {

// False when cancelled; else *messages says whether the slots are read.
bool askWholeRead(QWidget *parent, const QString &title, const QString &text, const QString &okText, bool *messages);

} // namespace kaspen::ui
