#pragma once
// Reply intake: every text that arrives from a link (WM_USER+1) is matched
// against the current command code, sets the exchange's result and is handed
// to the page models that registered for that code (Session::replyRoutes()).
// What concerns several pages at once is a signal named for what happened.

#include "protocol/ReplyItems.h"

#include "records/PhoneBook.h"

#include <QByteArray>
#include <QObject>

namespace kaspen {

class Session;

class ReplyDispatcher : public QObject {
    Q_OBJECT
public:
    explicit ReplyDispatcher(Session &session, QObject *parent = nullptr);

    // WM_USER+1: the whole intake, in order.
    void intake(const QByteArray &text);

    GsmAccumulator &accumulator() { return m_gsm; }

signals:
    // WM_USER+11: the first status record of a logger was accepted; the
    // channel and relay pages rebuild their rows from it.
    void firstStatusAccepted(const QByteArray &record);
    // WM_USER+16: a book changed on disk (a confirmed station ID or password
    // change); the phone book page reloads it.
    void phoneBookChanged(kaspen::BookKind book);
    // The Data Logs display copy of a reply.
    void dataLogEntry(const QByteArray &copy);
    // After a confirmed station ID change: refill the Connection list of the
    // link (0 serial list, 1 Ethernet list) and select its first item.
    void connectionListChanged(int which);
    // First status record accepted: the device is verified.
    void deviceVerified();
    // Show page n of the settings sheet.
    void showSheetPage(int index);
    // Enable the settings sheet.
    void enableSettingsSheet();

private:
    void dispatch(int code, const QByteArray &text, bool resultFinal);
    void connectTimeStatus(int code, const QByteArray &text, bool resultFinal);
    // A reply that is not the running command's answer (a record of another
    // station, or one its page sets aside) is shown with the reason; true
    // when it was set aside.
    bool setAside(int code, const QByteArray &text);
    // The connect-time status of a logger other than the chosen one on the
    // cable or Ethernet: true to go on with it.
    bool goOnWithOtherLogger(const QByteArray &station, const QByteArray &chosen);
    QByteArray chosenLogger() const;
    void deviceSetupFamily(int code, const QByteArray &text, bool resultFinal);
    void setResult(int result, bool resultFinal, bool endExchange = true);
    void refuseOversized(qsizetype size);
    // Hands the reply to the page models of its code.
    void deliver(int code, const QByteArray &text);

    Session &m_session;
    GsmAccumulator m_gsm;
};

// Whether code falls under the generic "Set success!" / "SET fail!" rule.
bool isGenericRuleCode(int code);

} // namespace kaspen
