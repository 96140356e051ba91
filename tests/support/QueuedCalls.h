#pragma once
// The event loop's next moment for calls queued to it, such as the message
// box a field's rule shows after a text change has returned. Tests run it
// where a person's next moment would come: after a key, after leaving a field.

#include <QCoreApplication>
#include <QEvent>

namespace kaspen::test {

inline void runQueuedCalls()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace kaspen::test
