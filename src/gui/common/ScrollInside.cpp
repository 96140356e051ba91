#include "gui/common/ScrollInside.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kaspen::ui {

QScrollArea *scrollInside(QWidget *page)
{
    auto *inner = new QWidget;
    inner->setObjectName(page->objectName() + QStringLiteral("Contents"));
    // The page's layout, with every control under it, moves to the inner widget.
    if (QLayout *layout = page->layout())
        inner->setLayout(layout);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    // One line is 10 pixels, one page 50, as the window scrolls.
    scroll->verticalScrollBar()->setSingleStep(10);
    scroll->horizontalScrollBar()->setSingleStep(10);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return scroll;
}

} // namespace kaspen::ui
