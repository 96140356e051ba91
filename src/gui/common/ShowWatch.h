#pragma once
// Tells when a widget is shown or hidden.

#include <functional>

class QWidget;

namespace kaspen::ui {

// Calls changed(true) each time widget is shown and changed(false) each time
// it is hidden, for as long as widget lives.
void onShowHide(QWidget *widget, std::function<void(bool shown)> changed);

} // namespace kaspen::ui
