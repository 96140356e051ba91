#include "links/CommandLink.h"
#include "protocol/ReplyFrame.h"
#include "protocol/ReplyItems.h"

#include <QPointer>

#include <utility>

namespace kaspen {

CommandLink::CommandLink(QObject *parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        m_dropping = false;
        if (!m_collected.isEmpty())
            hand(std::exchange(m_collected, {}), Delivery::QuietGap);
    });
    m_guard.setSingleShot(true);
    m_guard.setTimerType(Qt::PreciseTimer);
    connect(&m_guard, &QTimer::timeout, this, [this] {
        m_quiet.stop();
        if (!m_collected.isEmpty())
            hand(std::exchange(m_collected, {}), Delivery::Complete);
    });
    m_awaitQuiet.setSingleShot(true);
    m_awaitQuiet.setInterval(QuietMs);
    connect(&m_awaitQuiet, &QTimer::timeout, this, [this] {
        // The line has been quiet since the text without an exchange: what
        // came is its reply, and the next text may go.
        if (!m_collected.isEmpty()) {
            m_quiet.stop();
            m_guard.stop();
            m_dropping = false;
            hand(std::exchange(m_collected, {}), Delivery::QuietGap);
            return;
        }
        endAwaiting();
        releaseHeld();
    });
}

CommandLink::~CommandLink() = default;

int CommandLink::guardMsAt(int baud)
{
    // Ten bits per character (8N1), rounded up to whole milliseconds.
    const int bitsPerSecond = baud > 0 ? baud : 9600;
    return (GuardCharacters * 10 * 1000 + bitsPerSecond - 1) / bitsPerSecond;
}

int CommandLink::guardMs() const
{
    return guardMsAt(9600);
}

void CommandLink::collect(const QByteArray &chunk)
{
    m_quiet.start(); // delivered at the latest once the line has been quiet for 200 ms
    lineActive();
    if (m_dropping)
        return;
    m_collected += chunk;
    if (m_collected.size() > MaxReplyBytes) {
        m_collected.truncate(MaxReplyBytes + 1);
        m_dropping = true;
        m_guard.stop();
        hand(std::exchange(m_collected, {}), Delivery::Overflow); // refused by the intake as too long
        return;
    }
    // A whole reply goes after the guard; bytes that follow within it are
    // taken along, or show that it was not whole after all.
    if (m_timing == ReplyTiming::WhenComplete && replyFrame(m_collected) == ReplyFrame::Complete)
        m_guard.start(guardMs());
    else
        m_guard.stop();
}

void CommandLink::flush()
{
    m_quiet.stop();
    m_guard.stop();
    m_dropping = false;
    if (m_collected.isEmpty())
        return;
    hand(std::exchange(m_collected, {}), Delivery::Closing);
}

void CommandLink::discardCollected()
{
    m_quiet.stop();
    m_guard.stop();
    m_collected.clear();
    m_dropping = false;
    endAwaiting();
    m_held.clear();
}

void CommandLink::deliver(const QByteArray &reply, bool afterWait)
{
    hand(reply, afterWait ? Delivery::DatagramAfterWait : Delivery::Datagram);
}

bool CommandLink::takenAtOnce(const QByteArray &datagram) const
{
    return m_timing == ReplyTiming::WhenComplete && replyFrame(datagram) == ReplyFrame::Complete;
}

void CommandLink::lineActive()
{
    if (m_awaiting)
        m_awaitQuiet.start();
}

void CommandLink::hand(const QByteArray &text, Delivery why)
{
    m_lastDelivery = why;
    if (!m_awaiting) {
        emit replyReceived(text); // WM_USER+1
        return;
    }
    // The reply to the text without an exchange: shown, and the texts held
    // behind it may go now.
    const QByteArray sent = m_awaited;
    endAwaiting();
    const QPointer<CommandLink> self(this);
    emit asideReceived(sent, text);
    if (self)
        releaseHeld();
}

void CommandLink::endAwaiting()
{
    m_awaiting = false;
    m_awaited.clear();
    m_awaitQuiet.stop();
}

void CommandLink::awaitReplyTo(const QByteArray &sent)
{
    m_awaiting = true;
    m_awaited = sent;
    m_awaitQuiet.start();
}

void CommandLink::releaseHeld()
{
    if (!isOpen())
        m_held.clear();
    while (!m_awaiting && !m_held.isEmpty()) {
        const Held next = m_held.takeFirst();
        if (write(next.bytes) == 1 && !next.exchangeFollows)
            awaitReplyTo(next.bytes);
    }
}

int CommandLink::writeText(const QByteArray &bytes, bool exchangeFollows)
{
    if (!isOpen())
        return 0;
    if (m_awaiting) {
        m_held.append({bytes, exchangeFollows});
        return 1;
    }
    const int written = write(bytes);
    if (written == 1 && !exchangeFollows)
        awaitReplyTo(bytes);
    return written;
}

} // namespace kaspen
