#pragma once
// A page that cannot shrink below its controls scrolls inside itself on a
// small screen instead of squeezing them: its layout moves into a scroll
// area that fills the page. The page stays the same widget (tabs and tests
// still find it), and on a large screen its controls take the whole room.

class QScrollArea;
class QWidget;

namespace kaspen::ui {

// Returns the scroll area now holding page's controls.
QScrollArea *scrollInside(QWidget *page);

} // namespace kaspen::ui
