/*
 * An event filter object, made a child of the watched widget, passes each Show and Hide event to
 * the callback. Because it is a child, it is deleted with the widget, and the calls stop then.
 */
#include "gui/common/ShowWatch.h"

#include <QEvent>
#include <QWidget>

namespace kaspen::ui {

namespace {
class ShowWatch : public QObject {
public:
    ShowWatch(QWidget *widget, std::function<void(bool)> changed) : QObject(widget), m_changed(std::move(changed))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            m_changed(event->type() == QEvent::Show);
        // The event is always passed on and never consumed.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_changed;
};
} // namespace

void onShowHide(QWidget *widget, std::function<void(bool)> changed)
{
    new ShowWatch(widget, std::move(changed));
}

} // namespace kaspen::ui
