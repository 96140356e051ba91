#pragma once
// A carrier of command texts to one logger: the serial port (RS232 cable or
// GSM modem), the demo line with its in-process logger, the UDP link through
// the logger's Ethernet module. The session holds one per carrier and sends
// through the active one; nobody else writes to a carrier.
//
// The carrier owns reply delivery: whatever arrives is handed on as one reply
// text with replyReceived() (WM_USER+1 to the main window). A byte stream
// (serial port, demo line) feeds collect(): the text is delivered as soon as
// the reply grammar says it is whole (ReplyFrame.h), after a guard of a few
// character times that takes a trailing CR LF with it, and in any case once
// the line has been quiet for QuietMs. A GSM modem's SMS parts are each a
// text of their own; the reply intake joins them. A carrier that receives
// whole replies (one datagram each) calls deliver() instead.
//
// ReplyTiming::QuietGap restores the older timing, for loggers that answer
// in ways the grammar does not foresee: every text is delivered only once the
// line has been quiet (datagram links keep their receive wait).
//
// Two texts never run together on the line: after a text that no exchange
// waits for (writeText with exchangeFollows false), the next text is held
// until that text's reply has come or the line has been quiet for QuietMs
// after its last byte. That reply is handed on with asideReceived(), never as
// the answer to a command.
//
// A new carrier derives from this class, implements open/close/isOpen/write/
// name and kind(), feeds what it receives to collect() or deliver(), and
// reports a loss with lost(). Session::installLink() takes it into the slot
// of its kind; Session::send() writes to it when its kind is the active one.
//
// Everything runs on the thread that owns the object; nothing blocks.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kaspen {

// Which carrier a link is, and so which command record and phone book its
// commands use: Serial (RS232 and GSM modem, the real port or the demo line)
// or Ethernet (the UDP link to the module).
enum class LinkKind { Serial, Ethernet };

// When a reply is handed on: as soon as it is whole (the default), or only
// once the line has been quiet (the older timing).
enum class ReplyTiming { WhenComplete, QuietGap };

class CommandLink : public QObject {
    Q_OBJECT
public:
    explicit CommandLink(QObject *parent = nullptr);
    ~CommandLink() override;

    virtual LinkKind kind() const = 0;
    // 1 when the link is open and receiving, 0 otherwise (closed again).
    virtual int open() = 0;
    // Stops receiving and closes the link. Text collected so far is
    // delivered first (flush()), so nothing that arrived is lost. Returns 1.
    // (A link that is lost forgets it instead: a reply cut off by the loss
    // is not a reply.)
    virtual int close() = 0;
    virtual bool isOpen() const = 0;
    // Writes the bytes now: 1 if written, 0 if the link is closed or the
    // write failed at once.
    virtual int write(const QByteArray &bytes) = 0;
    // Human-readable name ("/dev/pts/3", "COM4", the demo port's text, an
    // address and port).
    virtual QString name() const = 0;

    // A text of the session (Session::send). Written at once, or held while
    // the reply to an earlier text without an exchange is awaited (1 then,
    // as it will go out). exchangeFollows false: no exchange waits for this
    // text's reply, so the next text waits for it (see above).
    int writeText(const QByteArray &bytes, bool exchangeFollows = true);
    // Texts held back until the awaited reply has come (tests).
    int heldTexts() const { return int(m_held.size()); }

    void setReplyTiming(ReplyTiming timing) { m_timing = timing; }
    ReplyTiming replyTiming() const { return m_timing; }

    // Why the last text was handed on (tests, diagnostics).
    enum class Delivery { None, Complete, QuietGap, Overflow, Closing, Datagram, DatagramAfterWait };
    Delivery lastDelivery() const { return m_lastDelivery; }

    // The quiet gap after which collected text is delivered.
    static constexpr int QuietMs = 200;
    // The guard after a whole reply, in character times of the line.
    static constexpr int GuardCharacters = 5;

signals:
    void replyReceived(const QByteArray &text); // WM_USER+1
    // The reply to a text that no exchange waits for (sent: that text as
    // written): shown, never taken as a command's answer.
    void asideReceived(const QByteArray &sent, const QByteArray &reply);
    // The link went away by itself (cable pulled, peer gone); it is closed.
    void lost(const QString &reason);

protected:
    // A chunk of a byte stream: delivered with what came before once it makes
    // a whole reply (after the guard) or once the link has been quiet for
    // QuietMs. What grows past MaxReplyBytes is no reply a logger sends: the
    // first MaxReplyBytes + 1 bytes are delivered at once (the intake
    // refuses them as a data error), and everything after them is dropped
    // until the link has been quiet, so memory stays bounded whatever a peer
    // sends.
    void collect(const QByteArray &chunk);
    // Delivers what has been collected now (nothing when empty).
    void flush();
    // Stops the timers, forgets what was collected and any text held back
    // (a fresh open, a lost line).
    void discardCollected();
    // One whole reply (a datagram), delivered now; afterWait: it waited for
    // the receive wait first.
    void deliver(const QByteArray &reply, bool afterWait = false);
    // Whether a datagram is taken without the receive wait: a whole reply
    // by the grammar, unless the older timing is asked for.
    bool takenAtOnce(const QByteArray &datagram) const;
    // Something arrived on a link that does not collect() (a datagram): the
    // line is not quiet yet for a reply still awaited.
    void lineActive();
    // The guard in milliseconds; a stream link at another speed than 9600
    // baud says its own.
    virtual int guardMs() const;
    static int guardMsAt(int baud);

private:
    void hand(const QByteArray &text, Delivery why);
    void awaitReplyTo(const QByteArray &sent);
    void endAwaiting();
    void releaseHeld();

    QByteArray m_collected;
    QTimer m_quiet;
    QTimer m_guard;
    bool m_dropping = false; // past MaxReplyBytes: dropping until quiet
    ReplyTiming m_timing = ReplyTiming::WhenComplete;
    Delivery m_lastDelivery = Delivery::None;
    // The reply to a text without an exchange is awaited until it has come
    // or the line has been quiet this long; later texts wait in m_held.
    QTimer m_awaitQuiet;
    bool m_awaiting = false;
    QByteArray m_awaited; // the text whose reply is awaited
    struct Held {
        QByteArray bytes;
        bool exchangeFollows;
    };
    QList<Held> m_held;
};

} // namespace kaspen
