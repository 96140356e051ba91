/*
 * Maps command codes to the page-model handlers that take their replies, kept as a flat list of
 * code ranges searched on each reply. Lookup, the not-answer check and delivery all go through
 * handlersOf, so each handler is asked and served once per reply, in the order of its first
 * matching route.
 */
#include "session/ReplyHandler.h"

#include <algorithm>

namespace kaspen {

void ReplyRoutes::add(int first, int last, ReplyHandler *handler)
{
    if (handler)
        m_routes.push_back({first, last, handler});
}

void ReplyRoutes::replace(int code, ReplyHandler *handler)
{
    // Only single-code routes of exactly this code are dropped; a range that covers the code keeps
    // its handler, which then still gets the reply after the new one.
    std::erase_if(m_routes, [code](const Route &r) { return r.first == code && r.last == code; });
    add(code, handler);
}

void ReplyRoutes::remove(ReplyHandler *handler)
{
    std::erase_if(m_routes, [handler](const Route &r) { return r.handler == handler; });
}

std::vector<ReplyHandler *> ReplyRoutes::handlersOf(int code) const
{
    std::vector<ReplyHandler *> handlers;
    for (const Route &r : m_routes)
        if (code >= r.first && code <= r.last && std::find(handlers.begin(), handlers.end(), r.handler) == handlers.end())
            handlers.push_back(r.handler);
    return handlers;
}

QString ReplyRoutes::notAnswer(int code, const QByteArray &text) const
{
    for (ReplyHandler *handler : handlersOf(code))
        if (const QString why = handler->notAnswer(code, text); !why.isEmpty())
            return why;
    return QString();
}

void ReplyRoutes::deliver(int code, const QByteArray &text) const
{
    // A handler may change the routes while it takes the reply (a flow that
    // ends): the handlers are those of the moment the reply arrived.
    for (ReplyHandler *handler : handlersOf(code)) {
        handler->takeReply(code, text);
        if (m_observer)
            m_observer(handler, code, text);
    }
}

} // namespace kaspen
