/*
 * While a MessagesAfterReturn is installed, shown messages are deferred through the event loop,
 * and the boxes being shown are counted so that focus handlers can tell them apart from the user.
 */
#include "gui/common/QueuedMessages.h"

#include <QCoreApplication>

namespace kaspen::ui {

namespace {
int g_showing = 0;
}

MessagesAfterReturn::MessagesAfterReturn() : m_previous(installedMessageSink())
{
    // Instances stack: each one restores the sink it found, so they must end in the reverse order
    // of their creation.
    setMessageSink(this);
}

MessagesAfterReturn::~MessagesAfterReturn()
{
    setMessageSink(m_previous);
}

void MessagesAfterReturn::show(MessageKind kind, const QString &text, const QString &caption)
{
    auto deliver = [kind, text, caption] {
        ++g_showing;
        messages().show(kind, text, caption);
        --g_showing;
    };
    // Without an application object there is no event loop, so the message goes out at once.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
    else
        deliver();
}

bool MessagesAfterReturn::confirm(const QString &caption, const QString &text)
{
    // The sink that was there before answers (the default one too).
    setMessageSink(m_previous);
    const bool yes = messages().confirm(caption, text);
    setMessageSink(this);
    return yes;
}

bool MessagesAfterReturn::showing()
{
    return g_showing > 0;
}

} // namespace kaspen::ui
