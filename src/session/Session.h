#pragma once
// The program-wide records that the main window, the pages and the batch
// runner share: model, link, device profile, the two command records, the
// batch command table and the serial line. One Session per main window (and
// one per kaspen-cli run).

#include "links/CommandLink.h"
#include "protocol/CommandRecord.h"
#include "protocol/CommandText.h"
#include "records/BatchCommandTable.h"
#include "records/PhoneBook.h"
#include "session/CommandGuard.h"
#include "session/DeviceProfile.h"
#include "session/ModelCode.h"
#include "session/Outgoing.h"
#include "session/ReplyHandler.h"

#include <QObject>
#include <memory>

namespace kaspen {

// The current phone book entry of the active link, in one shape.
struct CurrentEntry {
    QByteArray id, phone, enquiryPassword, setupPassword;
};

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(int modelCode, QObject *parent = nullptr);
    ~Session() override;

    int modelCode() const { return m_profile.modelCode; }
    DeviceProfile &profile() { return m_profile; }
    const DeviceProfile &profile() const { return m_profile; }

    // Program-wide copy of the link: 0 RS232, 1 GSM modem, 2 Ethernet.
    Link link() const { return m_link; }
    void setLink(Link link) { m_link = link; }
    bool onEthernet() const { return m_link == LinkEthernet; }

    CommandRecord &serialRecord() { return m_serial; }
    CommandRecord &ethernetRecord() { return m_ethernet; }
    // The Ethernet record on the Ethernet link, the serial record otherwise.
    CommandRecord &activeRecord() { return onEthernet() ? m_ethernet : m_serial; }
    const CommandRecord &activeRecord() const { return m_link == LinkEthernet ? m_ethernet : m_serial; }

    // Set once the device has answered the connect-time status query.
    bool verified() const { return m_verified; }
    void setVerified(bool v) { m_verified = v; }

    // Whether the connect-time query goes on with a logger other than the
    // chosen one on the cable or Ethernet without asking (kaspen-cli
    // --accept-other-station); otherwise the user is asked.
    bool acceptsOtherLogger() const { return m_acceptOtherLogger; }
    void setAcceptsOtherLogger(bool on) { m_acceptOtherLogger = on; }

    // Set once the batch runner has sent an "#IP" command: a refused command
    // is then reported as "Command Success".
    bool ipCommandSent() const { return m_ipSent; }
    void setIpCommandSent(bool v) { m_ipSent = v; }

    PhoneBook &phoneBook() { return m_phoneBook; }
    BatchCommandTable &batchTable() { return m_batch; }
    // Which page model takes the replies to which command codes.
    ReplyRoutes &replyRoutes() { return m_routes; }

    // The current entry of the active link's book.
    CurrentEntry currentEntry();

    // The carriers: one per kind (the serial line, the Ethernet link), each
    // owned here. installLink replaces the carrier of the link's kind; the
    // session hands on what it receives (replyReceived, WM_USER+1) and its
    // loss. Null when there is none.
    void installLink(std::unique_ptr<CommandLink> link);
    std::unique_ptr<CommandLink> takeLink(LinkKind kind);
    CommandLink *carrier(LinkKind kind) const;
    // When the carriers hand a reply on: as soon as it is whole, or only once
    // the line has been quiet (the older timing, kaspen-cli --quiet-gap and
    // the window's preference). Applies to the carriers installed now and
    // later.
    void setReplyTiming(ReplyTiming timing);
    ReplyTiming replyTiming() const { return m_replyTiming; }

    // The carrier commands go on: the Ethernet link on Ethernet, the serial
    // line otherwise.
    CommandLink *activeCarrier() const { return carrier(onEthernet() ? LinkKind::Ethernet : LinkKind::Serial); }

    // The serial line (real port or demo logger); null when none is open.
    CommandLink *serialLine() const { return carrier(LinkKind::Serial); }
    void setSerialLine(std::unique_ptr<CommandLink> line) { installLink(std::move(line)); }
    std::unique_ptr<CommandLink> takeSerialLine() { return takeLink(LinkKind::Serial); }
    bool serialOpen() const { return serialLine() && serialLine()->isOpen(); }
    // Where the active link goes: the port's name, or the module's address
    // on Ethernet; empty when nothing is open.
    QString endpointName() const;

    // The Ethernet link is open.
    bool ethernetConnected() const;

    // The one command guard: shows the refusal and returns false, or
    // returns true.
    bool guard(const CommandGuard &rules);
    // The main window's guard, serial or Ethernet form by the link.
    bool mainCommandGuard() { return guard(CommandGuard::mainWindow()); }
    bool serialCommandGuard() { return guard(CommandGuard::mainWindow(Route::Serial)); }

    // The one send path: frames the text for the link, stores it (or an
    // empty text) and the code in the command record of the carrier, writes
    // it, starts the exchange as asked and adds the WM_USER+30 entry. False
    // (nothing started, nothing logged) when the carrier is missing or
    // closed, or the write failed.
    bool send(const Outgoing &command);

    // SubmitCommand, the pages' form: frames, stores, writes, posts
    // WM_USER+2 and logs the text as sent unless log is false.
    bool SubmitCommand(int code, const QByteArray &text, bool log = true);

    // The text as the active link would send it (wrapped on the GSM modem).
    QByteArray framed(const QByteArray &text);

signals:
    void commandSent();                                           // WM_USER+2 (posted)
    void progressRequested();                                     // WM_USER+20
    void sendLogEntry(const QByteArray &text);                    // WM_USER+30
    void serialTextReceived(const QByteArray &text);              // WM_USER+1 from the serial line
    void serialLineLost(const QString &reason);
    void ethernetTextReceived(const QByteArray &text);            // WM_USER+1 from the Ethernet link
    void ethernetLinkLost(const QString &reason);
    // Bytes went out on a carrier (every sender; the log journal's feed).
    void bytesWritten(const QByteArray &bytes);
    // The reply to a text sent without an exchange ("#SE:0#"): shown, never a
    // command's answer. sent is that text from its first "#" (no password).
    void asideTextReceived(const QByteArray &sent, const QByteArray &reply);

private:
    DeviceProfile m_profile;
    Link m_link = LinkRs232;
    CommandRecord m_serial;
    CommandRecord m_ethernet;
    bool m_verified = false;
    bool m_ipSent = false;
    bool m_acceptOtherLogger = false;
    PhoneBook m_phoneBook;
    BatchCommandTable m_batch;
    ReplyRoutes m_routes;
    std::unique_ptr<CommandLink> m_serialLine;
    std::unique_ptr<CommandLink> m_ethernetLink;
    ReplyTiming m_replyTiming = ReplyTiming::WhenComplete;
};

} // namespace kaspen
