#include "session/ReplyDispatcher.h"
#include "base/MessageSink.h"
#include "session/Session.h"
#include "protocol/CommandCodes.h"
#include "protocol/SettingCatalogue.h"
#include "session/LogPanes.h"

namespace kaspen {

namespace {
bool in(int code, int lo, int hi)
{
    return code >= lo && code <= hi;
}

bool isBlock(const QByteArray &text, const char *name)
{
    return text.contains(name) && text.endsWith('#');
}

int genericResult(const QByteArray &text)
{
    if (text.contains("Set success!"))
        return ResultSuccess;
    if (text.contains("SET fail!"))
        return ResultRefused;
    return ResultDataError;
}
} // namespace

bool isGenericRuleCode(int code)
{
    return settings::replyRule(code) == settings::Reply::Generic;
}

ReplyDispatcher::ReplyDispatcher(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

void ReplyDispatcher::deliver(int code, const QByteArray &text)
{
    m_session.replyRoutes().deliver(code, text);
}

void ReplyDispatcher::setResult(int result, bool resultFinal, bool endExchange)
{
    CommandRecord &record = m_session.activeRecord();
    if (!resultFinal)
        record.resultCode = result;
    if (endExchange)
        record.inProgress = false;
}

void ReplyDispatcher::intake(const QByteArray &received)
{
    // 1. Empty text: ignore.
    if (received.isEmpty())
        return;
    // 2. No current command: ignore entirely.
    CommandRecord &record = m_session.activeRecord();
    const int code = record.commandCode;
    if (code == codes::None)
        return;
    // A text longer than any reply (a peer that never pauses, a runaway
    // line) is dropped: the exchange ends as a data error.
    if (received.size() > MaxReplyBytes) {
        refuseOversized(received.size());
        return;
    }
    // The GSM modem's own lines in front: a refusal ends the command at once
    // (the logger never got it); the acknowledgement is not the reply, but a
    // reply that came with it in one read is.
    const bool gsm = m_session.link() == LinkGsmModem;
    const ModemLines modem = splitModemLines(received, gsm);
    if (!modem.refusal.isEmpty()) {
        if (record.inProgress) {
            record.resultCode = ResultModemError;
            record.resultDetail = modem.refusal;
            record.inProgress = false;
        }
        m_gsm.reset();
        emit dataLogEntry(dataLogsCopy(received));
        return;
    }
    // 3. The two final error results.
    bool resultFinal = false;
    if (modem.reply == "SMS format is error!") {
        record.resultCode = ResultDataError;
        record.inProgress = false;
        resultFinal = true;
    } else if (modem.reply == "Password is error!") {
        record.resultCode = ResultPasswordError;
        record.inProgress = false;
        resultFinal = true;
    }
    QByteArray text = received;
    // 4. The GSM modem's acknowledgement alone is never dispatched.
    if (!modem.reply.isEmpty()) {
        // 5. GSM reassembly; 6. the accumulator starts afresh after a whole reply.
        text = m_gsm.take(modem.reply, gsm);
        if (m_gsm.overflowed()) {
            refuseOversized(MaxReplyBytes + 1);
            return;
        }
        if (text.isEmpty())
            return; // more parts expected
        // 7.
        if (setAside(code, text))
            return;
        dispatch(code, text, resultFinal);
    }
    // 8. Display copy.
    emit dataLogEntry(dataLogsCopy(text));
}

bool ReplyDispatcher::setAside(int code, const QByteArray &text)
{
    CommandRecord &record = m_session.activeRecord();
    const QByteArray station = stationOfRecord(text);
    const QByteArray chosen = chosenLogger();
    const bool connecting = !m_session.verified() && (code == codes::ConnectStatus || code == codes::Status);
    QByteArray why;
    if (!station.isEmpty() && !chosen.isEmpty() && station != chosen) {
        if (m_session.link() == LinkGsmModem) {
            // Other loggers' SMS reach the same modem: this one is not the answer.
            why = "from station " + station + ", not " + chosen + ": not this command's answer";
        } else if (!connecting) {
            // On a cable or Ethernet the logger on the line has changed.
            why = "from station " + station + ", not " + chosen;
            record.resultCode = ResultOtherLogger;
            record.inProgress = false;
        }
    }
    if (why.isEmpty())
        why = m_session.replyRoutes().notAnswer(code, text).toLocal8Bit();
    if (why.isEmpty())
        return false;
    emit dataLogEntry("(" + why + ") " + dataLogsCopy(text));
    return true;
}

QByteArray ReplyDispatcher::chosenLogger() const
{
    // The logger this session talks to: the one verified (its station ID
    // follows a confirmed change), else the one chosen from the book. The
    // Ethernet book is keyed by the module's Connect ID, which names no
    // logger: there the logger is known once it has answered.
    const CommandRecord &record = m_session.activeRecord();
    if (m_session.verified() && !record.stationIdText.isEmpty())
        return record.stationIdText;
    return m_session.onEthernet() ? QByteArray() : record.deviceId;
}

bool ReplyDispatcher::goOnWithOtherLogger(const QByteArray &station, const QByteArray &chosen)
{
    if (m_session.acceptsOtherLogger())
        return true;
    const QString mismatch = QStringLiteral("The logger on this line is %1, not %2.")
                                 .arg(QString::fromLatin1(station), QString::fromLatin1(chosen));
    return messages().confirm(QStringLiteral("Connection"),
                              mismatch + QStringLiteral("\n\nGo on with logger %1? No stops here: nothing is read "
                                                        "from it or set on it.")
                                             .arg(QString::fromLatin1(station)));
}

void ReplyDispatcher::refuseOversized(qsizetype size)
{
    CommandRecord &record = m_session.activeRecord();
    record.resultCode = ResultDataError;
    record.inProgress = false;
    m_gsm.reset();
    emit dataLogEntry("(" + QByteArray::number(size) + " bytes or more arrived: longer than any reply of a logger, "
                      "they were dropped)");
}

void ReplyDispatcher::dispatch(int code, const QByteArray &text, bool resultFinal)
{
    if (code == codes::ConnectStatus || code == codes::Status) {
        connectTimeStatus(code, text, resultFinal);
    } else if (code == codes::Version) {
        setResult(ResultSuccess, resultFinal);
        deliver(code, text);
    } else if (code == codes::ReadBlock1) {
        if (isBlock(text, "#STC1:")) {
            setResult(ResultSuccess, resultFinal);
            deliver(code, text);
        } else {
            setResult(ResultDataError, resultFinal);
        }
    } else if (code == codes::ReadBlock2) {
        if (isBlock(text, "#STC2:")) {
            setResult(ResultSuccess, resultFinal);
            deliver(code, text);
        } else {
            setResult(ResultDataError, resultFinal);
        }
    } else if (code == codes::ReadBlock3) {
        if (isBlock(text, "#STC3:")) {
            setResult(ResultSuccess, resultFinal);
            deliver(code, text);
        } else {
            setResult(ResultDataError, resultFinal);
        }
    } else if (settings::replyRule(code) == settings::Reply::Accept) {
        setResult(ResultSuccess, resultFinal); // reset
    } else if (settings::replyRule(code) == settings::Reply::DeviceSetup) {
        deviceSetupFamily(code, text, resultFinal);
    } else if (code == codes::Calibration || code == codes::Calibration2) {
        setResult(genericResult(text), resultFinal);
        deliver(code, text);
    } else if (code == codes::CalibrationRead || code == codes::CalibrationRead2) {
        setResult(ResultSuccess, resultFinal);
        deliver(code, text);
    } else if (isGenericRuleCode(code)) {
        setResult(genericResult(text), resultFinal);
    } else if (code == codes::DataRecord) {
        // The Data Record page's query or download takes the code while it
        // runs; a record nobody asked for leaves the exchange waiting.
        const bool asked = m_session.replyRoutes().owned(code);
        if (text.contains("#STD:") || text.contains("STA")) {
            setResult(ResultSuccess, resultFinal, asked);
            deliver(code, text);
        } else {
            setResult(ResultDataError, resultFinal);
        }
    } else if (in(code, 19100, 19151)) {
        setResult(ResultSuccess, resultFinal);
        deliver(code, text);
    } else if (code == codes::ReadBlock4) {
        if (isBlock(text, "#STC4:")) {
            setResult(ResultSuccess, resultFinal);
            deliver(code, text);
        } else {
            setResult(ResultDataError, resultFinal);
        }
    }
    // Any other code: no handling; the exchange runs until its time-out.
}

void ReplyDispatcher::deviceSetupFamily(int code, const QByteArray &text, bool resultFinal)
{
    if (text.contains("Set success!")) {
        CommandRecord &record = m_session.activeRecord();
        PhoneBook &book = m_session.phoneBook();
        const bool ethernet = m_session.onEthernet();
        if (code == codes::StationId) {
            const int p = record.lastText.indexOf("#ST:");
            if (p >= 0) {
                const QByteArray newId = record.lastText.mid(p + 4, 6);
                // The entry moves with what the book holds now (another
                // program may have changed it since it was read).
                if (ethernet) {
                    book.LoadEthernetTable();
                    book.SelectEthernetEntry(book.CurrentEthernetEntry().connectId);
                    const EthernetEntry e = book.CurrentEthernetEntry();
                    if (newId != e.connectId && book.EthernetIdExists(newId)) {
                        showMessage(QStringLiteral("The station ID %1 is already in the phone book: the entry %2 was kept as it is.")
                                        .arg(QString::fromLocal8Bit(newId), QString::fromLocal8Bit(e.connectId)));
                    } else if (newId != e.connectId) {
                        book.DeleteEthernetEntry(e.connectId);
                        emit phoneBookChanged(BookKind::Ethernet);
                        book.AddEthernetEntry(newId, e.phone, e.enquiryPassword, e.setupPassword, e.deviceIp, e.deviceMac);
                        emit phoneBookChanged(BookKind::Ethernet);
                        emit connectionListChanged(1);
                        book.SelectEthernetEntry(newId);
                        m_session.ethernetRecord().deviceId = newId;
                    }
                } else {
                    book.LoadGsmTable();
                    book.SelectGsmEntry(book.CurrentGsmEntry().id);
                    const GsmEntry e = book.CurrentGsmEntry();
                    if (newId != e.id && book.GsmIdExists(newId)) {
                        showMessage(QStringLiteral("The station ID %1 is already in the phone book: the entry %2 was kept as it is.")
                                        .arg(QString::fromLocal8Bit(newId), QString::fromLocal8Bit(e.id)));
                    } else if (newId != e.id) {
                        book.DeleteGsmEntry(e.id);
                        emit phoneBookChanged(BookKind::Gsm);
                        book.AddGsmEntry(newId, e.phone, e.enquiryPassword, e.setupPassword);
                        emit phoneBookChanged(BookKind::Gsm);
                        emit connectionListChanged(0);
                        book.SelectGsmEntry(newId);
                        m_session.serialRecord().deviceId = newId;
                    }
                }
            }
        } else if (code == codes::Passwords) {
            // Only two well-formed passwords reach the book: anything else
            // would lock the book out of the logger.
            if (const auto pw = passwordsOfCommand(record.lastText)) {
                const QByteArray &enquiry = pw->enquiry;
                const QByteArray &setup = pw->setup;
                if (ethernet) {
                    book.UpdateEthernetPasswords(book.CurrentEthernetEntry().connectId, enquiry, setup);
                    emit phoneBookChanged(BookKind::Ethernet);
                } else {
                    book.UpdateGsmPasswords(book.CurrentGsmEntry().id, enquiry, setup);
                    emit phoneBookChanged(BookKind::Gsm);
                }
            }
        }
        setResult(ResultSuccess, resultFinal);
    } else if (text.contains("SET fail!")) {
        setResult(ResultRefused, resultFinal);
    } else if (text.contains("initialize succesed!")) {
        setResult(ResultSuccess, resultFinal);
    } else {
        setResult(ResultDataError, resultFinal);
    }
}

void ReplyDispatcher::connectTimeStatus(int code, const QByteArray &text, bool resultFinal)
{
    if (!text.contains("STA:")) {
        setResult(ResultDataError, resultFinal);
        return;
    }
    // Counts no logger can have: nothing is built from such a record.
    const qsizetype relays = GetItemValue(text, "O01:").value.size();
    const qsizetype inputs = GetItemValue(text, "K01:").value.size();
    if (relays > DeviceProfile::MaxRelays || inputs > DeviceProfile::MaxDigitalInputs) {
        setResult(ResultDataError, resultFinal);
        showMessage(relays > DeviceProfile::MaxRelays
                        ? QStringLiteral("The status record gives %1 relay outputs, more than a logger can have (%2): "
                                         "it was not used.")
                              .arg(relays)
                              .arg(DeviceProfile::MaxRelays)
                        : QStringLiteral("The status record gives %1 digital inputs, more than a logger can have (%2): "
                                         "it was not used.")
                              .arg(inputs)
                              .arg(DeviceProfile::MaxDigitalInputs));
        return;
    }
    if (!m_session.verified()) {
        // On a cable or Ethernet the logger that answers is the one on the
        // line: another than the chosen one is taken only when asked to.
        const QByteArray station = stationOfRecord(text);
        const QByteArray chosen = chosenLogger();
        if (!station.isEmpty() && !chosen.isEmpty() && station != chosen && !goOnWithOtherLogger(station, chosen)) {
            setResult(ResultOtherLogger, resultFinal);
            return;
        }
    }
    setResult(ResultSuccess, resultFinal);
    if (m_session.verified()) {
        // "Status" shows the Data Record page; a read of the status record
        // under the connect-time code (Compare with Logger, kaspen-cli get)
        // reaches only the reads that asked for it.
        if (code == codes::Status)
            emit showSheetPage(6);
        deliver(code, text);
        return;
    }
    DeviceProfile &profile = m_session.profile();
    profile.analogCount = 15;
    profile.digitalCount = int(GetItemValue(text, "K01:").value.size());
    profile.relayCount = int(GetItemValue(text, "O01:").value.size());
    profile.logIntervalCode = GetItemValue(text, ";D:").value.toInt();
    m_session.setVerified(true);
    emit deviceVerified();
    if (m_session.onEthernet()) {
        // "%s#SE:0#" once, under its own code, with an empty last text and
        // no exchange of its own.
        Outgoing setup;
        setup.code = codes::EthernetSetup;
        setup.text = formatTemplate(templates::SetupState, {m_session.phoneBook().CurrentEthernetEntry().setupPassword, 0});
        setup.keepText = false;
        setup.start = Outgoing::Start::None;
        m_session.send(setup);
    }
    emit firstStatusAccepted(text);
    emit enableSettingsSheet();
    m_session.activeRecord().stationIdText = text.mid(5, 6);
}

} // namespace kaspen
