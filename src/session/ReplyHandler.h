#pragma once
// How a page model takes the replies to its own commands.
//
// A model registers for the command codes it owns with the session's reply
// routes (Session::replyRoutes()). The reply intake sets the exchange's
// result and then hands the reply to the handlers of the running command's
// code, synchronously, in the order they registered; a reply to a code that
// nobody registered for reaches no page.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace kaspen {

class ReplyHandler {
public:
    // A whole reply (GSM parts joined) to a command sent under code.
    virtual void takeReply(int code, const QByteArray &text) = 0;
    // Asked first: why this reply is not the answer to the command that
    // runs (a record of another time), or an empty text when it is. A reply
    // that is not is shown with the reason and set aside; the command goes
    // on waiting for its answer.
    virtual QString notAnswer(int code, const QByteArray &text) { return QString(); }

protected:
    ~ReplyHandler() = default;
};

class ReplyRoutes {
public:
    void add(int code, ReplyHandler *handler) { add(code, code, handler); }
    void add(int first, int last, ReplyHandler *handler);
    // Makes handler the one handler of code (a page with two flows under one
    // code takes it for the flow that runs).
    void replace(int code, ReplyHandler *handler);
    // Forgets every route of handler (a model going away).
    void remove(ReplyHandler *handler);

    std::vector<ReplyHandler *> handlersOf(int code) const;
    // The first handler's reason why text is not the answer (empty: it is).
    QString notAnswer(int code, const QByteArray &text) const;
    bool owned(int code) const { return !handlersOf(code).empty(); }

    // Hands text to every handler of code, in the order of registration.
    void deliver(int code, const QByteArray &text) const;

    // Told after each handler has taken a reply (tests, tracing).
    using Observer = std::function<void(const ReplyHandler *, int code, const QByteArray &text)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }

private:
    struct Route {
        int first, last;
        ReplyHandler *handler;
    };
    std::vector<Route> m_routes;
    Observer m_observer;
};

} // namespace kaspen
