#pragma once
// The way from Auto Scan to a connected Ethernet logger, in one path:
//
//  - Auto Scan reports what it found (Connect ID, IP and MAC of each module)
//    and fills the Connection ID list with them;
//  - choosing a module whose book entry lacks the phone number or the
//    passwords asks for them first (EntryCompletionDialog), then reads the
//    module;
//  - Connect on a Connection ID not chosen yet chooses it first (searching
//    first when the module was not found in this run), then connects;
//  - the Network page is usable whenever a module is chosen and no logger
//    is connected over Ethernet, and says why when it is not.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QWidget;

namespace kaspen {

class MainModel;

class EthernetOnboarding : public QObject {
    Q_OBJECT
public:
    // idList: the Connection ID list; report: the line under the status
    // text that lists the found modules; lockLine: the line on the Network
    // page that says why it is locked; networkPage: the page's container.
    EthernetOnboarding(MainModel &model, QComboBox *idList, QLabel *report, QLabel *lockLine, QWidget *networkPage,
                       QWidget *dialogParent);

    // Choosing a Connection ID from the list; `then` gets whether the module
    // answered (not called when refused or cancelled).
    void choose(const QByteArray &connectId, std::function<void(bool reachable)> then = {});
    // The Ethernet Connect / Disconnect button.
    void connectClicked();
    // The Network page follows the module chosen and the connection.
    void refreshLock();
    QString lockReason() const;

    // Asks for what a book entry lacks (the dialog unless replaced; tests).
    using EntryPrompt = std::function<bool(const QByteArray &connectId)>;
    void setEntryPrompt(EntryPrompt prompt) { m_prompt = std::move(prompt); }

signals:
    // The status area: what runs (busy) or how it ended.
    void status(const QString &text, bool busy);

private:
    void scanFinished(int found);
    bool completeEntry(const QByteArray &connectId);
    bool moduleFound(const QByteArray &connectId) const;
    // Chooses the module (when found) and connects once it has been read.
    void goOnConnecting(const QByteArray &connectId);

    MainModel &m_model;
    QComboBox *m_list;
    QLabel *m_report;
    QLabel *m_lockLine;
    QWidget *m_networkPage;
    QWidget *m_dialogParent;
    EntryPrompt m_prompt;
    QByteArray m_chosen; // the Connection ID whose module was read last
    QByteArray m_connectAfterScan; // the ID to connect to once the search ends
};

} // namespace kaspen
