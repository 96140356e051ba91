#pragma once
// Message boxes that a field's rule shows while the field changes or is left
// come after that change has returned. Whoever changed the text (typing, a
// paste, a screen reader's edit call, a script, a test) is never kept
// waiting on a modal box; the box follows at once from the event loop with
// the same text and kind, in the same order, and the field is left exactly
// as the rule leaves it.

#include "base/MessageSink.h"

#include <type_traits>
#include <utility>

namespace kaspen::ui {

// While one lives, every message shown waits for the event loop. Questions
// are still asked at once: their answer is needed.
class MessagesAfterReturn : public MessageSink {
public:
    MessagesAfterReturn();
    ~MessagesAfterReturn() override;
    MessagesAfterReturn(const MessagesAfterReturn &) = delete;
    MessagesAfterReturn &operator=(const MessagesAfterReturn &) = delete;

    void show(MessageKind kind, const QString &text, const QString &caption) override;
    bool confirm(const QString &caption, const QString &text) override;

    // True while a box that waited is on the screen: the focus it takes is
    // not the user leaving a field.
    static bool showing();

private:
    MessageSink *m_previous;
};

// f wrapped so that the messages it shows come after it has returned; for
// the slots of textChanged, editingFinished, toggled and focus changes. f
// takes the signal's arguments or none.
template <typename F>
auto afterReturn(F f)
{
    return [f = std::move(f)](auto &&...args) {
        const MessagesAfterReturn later;
        if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
            f(std::forward<decltype(args)>(args)...);
        else
            f();
    };
}

} // namespace kaspen::ui
