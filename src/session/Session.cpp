/*
 * Holds the per-window state and the one path that commands take out: guard checks the carrier and
 * the phone book entry, send frames, records, writes and starts the exchange, and the carriers'
 * replies come back as the session's signals. Serial and Ethernet each have their own carrier slot
 * and command record. The Ethernet side is picked only when a command's route is Active and the
 * link is Ethernet; any other case uses the serial side. installLink wires a carrier's signals to
 * the session and takeLink unwires them.
 */
#include "session/Session.h"
#include "base/MessageSink.h"

#include <QMetaObject>

namespace kaspen {

QString Session::endpointName() const
{
    const CommandLink *link = activeCarrier();
    return link ? link->name() : QString();
}

Session::Session(int modelCode, QObject *parent) : QObject(parent)
{
    m_profile.modelCode = modelCode;
    m_serial.modelCode = modelCode;
    m_ethernet.modelCode = modelCode;
    // The Ethernet record is tagged Ethernet whatever the starting link; the session's own link
    // comes from the model code.
    m_ethernet.link = LinkEthernet;
    m_link = startLinkOf(modelCode);
}

Session::~Session() = default;

CurrentEntry Session::currentEntry()
{
    if (onEthernet()) {
        const EthernetEntry e = m_phoneBook.CurrentEthernetEntry();
        return {e.connectId, e.phone, e.enquiryPassword, e.setupPassword};
    }
    const GsmEntry e = m_phoneBook.CurrentGsmEntry();
    return {e.id, e.phone, e.enquiryPassword, e.setupPassword};
}

void Session::installLink(std::unique_ptr<CommandLink> link)
{
    if (!link)
        return;
    const bool ethernet = link->kind() == LinkKind::Ethernet;
    std::unique_ptr<CommandLink> &slot = ethernet ? m_ethernetLink : m_serialLine;
    // The old carrier's connections to the session are dropped before the move destroys it and the
    // new carrier takes the slot.
    if (slot)
        slot->disconnect(this);
    slot = std::move(link);
    // A timing set before the install still applies to the new carrier.
    slot->setReplyTiming(m_replyTiming);
    // Shown without the password in front (and the modem's wrapping).
    connect(slot.get(), &CommandLink::asideReceived, this, [this](const QByteArray &sent, const QByteArray &reply) {
        // Example: sent "1234#SE:0#" is shown as "#SE:0#"; a text with no '#' is shown as empty.
        const qsizetype hash = sent.indexOf('#');
        emit asideTextReceived(hash < 0 ? QByteArray() : sent.mid(hash).trimmed(), reply);
    });
    if (ethernet) {
        connect(slot.get(), &CommandLink::replyReceived, this, &Session::ethernetTextReceived);
        connect(slot.get(), &CommandLink::lost, this, &Session::ethernetLinkLost);
    } else {
        connect(slot.get(), &CommandLink::replyReceived, this, &Session::serialTextReceived);
        connect(slot.get(), &CommandLink::lost, this, &Session::serialLineLost);
    }
}

void Session::setReplyTiming(ReplyTiming timing)
{
    m_replyTiming = timing;
    for (CommandLink *link : {m_serialLine.get(), m_ethernetLink.get()})
        if (link)
            link->setReplyTiming(timing);
}

std::unique_ptr<CommandLink> Session::takeLink(LinkKind kind)
{
    std::unique_ptr<CommandLink> &slot = kind == LinkKind::Ethernet ? m_ethernetLink : m_serialLine;
    // The taken carrier no longer feeds replies or loss to the session, and the slot is left null.
    if (slot)
        slot->disconnect(this);
    return std::move(slot);
}

CommandLink *Session::carrier(LinkKind kind) const
{
    return kind == LinkKind::Ethernet ? m_ethernetLink.get() : m_serialLine.get();
}

bool Session::ethernetConnected() const
{
    return m_ethernetLink && m_ethernetLink->isOpen();
}

bool Session::guard(const CommandGuard &rules)
{
    // A route other than Active is checked against the serial line and the serial record even on
    // Ethernet.
    const bool ethernet = rules.route == Route::Active && onEthernet();
    const CommandLink *link = carrier(ethernet ? LinkKind::Ethernet : LinkKind::Serial);
    const QString &notConnected = ethernet ? rules.notConnectedEthernet : rules.notConnectedSerial;
    // An empty not-connected message skips the open check for that side.
    if (!notConnected.isEmpty() && !(link && link->isOpen())) {
        showMessage(notConnected);
        return false;
    }
    // A command still in progress on the chosen record refuses the new one, even when checkEntry
    // is off.
    if ((ethernet ? m_ethernet : m_serial).inProgress) {
        showMessage(rules.inProgress);
        return false;
    }
    if (!rules.checkEntry)
        return true;
    CurrentEntry e;
    if (ethernet) {
        const EthernetEntry x = m_phoneBook.CurrentEthernetEntry();
        e = {x.connectId, x.phone, x.enquiryPassword, x.setupPassword};
    } else {
        const GsmEntry x = m_phoneBook.CurrentGsmEntry();
        e = {x.id, x.phone, x.enquiryPassword, x.setupPassword};
    }
    const QString &missing = ethernet ? rules.missingEthernet : rules.missingSerial;
    // Fields are checked in the order ID, phone, query password, setup password; only the first
    // missing one is reported.
    if (e.id.isEmpty()) {
        showMessage(ethernet ? rules.selectIdEthernet : rules.selectIdSerial);
        return false;
    }
    if (e.phone.isEmpty()) {
        showMessage(QStringLiteral("Device Phone Number is %1 ,please Edit Phone Book!").arg(missing));
        return false;
    }
    // On serial with nullPhonePasses, the phone "NULL" passes without any password check and still
    // shows "command success".
    if (rules.nullPhonePasses && !ethernet && e.phone == "NULL") {
        showMessage(QStringLiteral("command success"));
        return true;
    }
    if (e.enquiryPassword.isEmpty()) {
        showMessage(QStringLiteral("Device QueryPassword is %1 ,please Edit Phone Book!").arg(missing));
        return false;
    }
    if (e.setupPassword.isEmpty()) {
        showMessage(QStringLiteral("Device SetupPassword is %1 ,please Edit Phone Book!").arg(missing));
        return false;
    }
    return true;
}

QByteArray Session::framed(const QByteArray &text)
{
    // The phone comes from the active link's entry, whatever route the command takes.
    return frameForLink(m_link, currentEntry().phone, text);
}

bool Session::send(const Outgoing &c)
{
    const bool ethernet = c.route == Route::Active && onEthernet();
    CommandLink *link = carrier(ethernet ? LinkKind::Ethernet : LinkKind::Serial);
    CommandRecord &record = ethernet ? m_ethernet : m_serial;
    const QByteArray sent = c.framing == Outgoing::Framing::ForLink ? framed(c.text) : c.text;
    // Code and text are stored before the carrier is checked, so a refused send still overwrites
    // the record's code and last text.
    record.lastText = c.keepText ? sent : QByteArray();
    record.commandCode = c.code;
    if (!link || !link->isOpen()) {
        if (!c.closedMessage.isEmpty())
            showMessage(c.closedMessage);
        return false;
    }
    QByteArray bytes = sent;
    // A hex form replaces the framed text on the wire, while the record and the AsSent log keep
    // the framed text; a hex form flagged too long sends nothing.
    if (!c.hexForm.isEmpty()) {
        const HexConversion h = hexToBytes(c.hexForm);
        if (h.tooLong)
            return false;
        bytes = h.bytes;
    }
    // A text without an exchange of its own holds the next text back until
    // its reply has come (or the line has been quiet): two texts never run
    // together on the line.
    const bool exchangeFollows = c.start != Outgoing::Start::None;
    // Only a result of 1 counts as written; anything else returns before any signal, station ID or
    // log entry.
    if (link->writeText(bytes, exchangeFollows) != 1)
        return false;

    emit bytesWritten(bytes);
    if (!c.stationIdText.isEmpty())
        record.stationIdText = c.stationIdText;
    switch (c.start) {
    case Outgoing::Start::Posted:
        // WM_USER+2 is posted: the exchange starts once this handler returns.
        QMetaObject::invokeMethod(this, &Session::commandSent, Qt::QueuedConnection);
        break;
    case Outgoing::Start::AtOnce:
        emit commandSent(); // WM_USER+2, sent
        break;
    case Outgoing::Start::None:
        break;
    }
    if (c.log == Outgoing::Log::AsSent)
        emit sendLogEntry(sent); // WM_USER+30
    else if (c.log == Outgoing::Log::AsGiven)
        emit sendLogEntry(c.text); // WM_USER+30
    return true;
}

bool Session::SubmitCommand(int code, const QByteArray &text, bool log)
{
    Outgoing c;
    c.code = code;
    c.text = text;
    c.log = log ? Outgoing::Log::AsSent : Outgoing::Log::None;
    const bool sent = send(c);
    // WM_USER+33: on Ethernet the record keeps the Setup state texts with the
    // current entry's Setup password in front (the text goes out as given).
    if (onEthernet() && (code == codes::SaveAndExit || code == codes::EthernetSetup))
        m_ethernet.lastText = m_phoneBook.CurrentEthernetEntry().setupPassword + text;
    return sent;
}

} // namespace kaspen
