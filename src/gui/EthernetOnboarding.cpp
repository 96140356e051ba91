/*
 * Keeps the Ethernet network page, its lock line, the connect ID list and the scan report in step
 * with the model's Ethernet state, and drives connecting to a module. connectClicked either
 * toggles the connection, scans first and keeps the ID for scanFinished, or goes through choose.
 * choose completes the phone book entry, reads the module's settings and then hands on to a
 * continuation that may toggle the connection. refreshLock runs on each change of scan,
 * connection, link, verification and page visibility.
 */
#include "gui/EthernetOnboarding.h"

#include "base/MessageSink.h"
#include "gui/EntryCompletionDialog.h"
#include "gui/common/ShowWatch.h"
#include "session/MainModel.h"
#include "session/ScanReport.h"

#include <QComboBox>
#include <QLabel>

namespace kaspen {

EthernetOnboarding::EthernetOnboarding(MainModel &model, QComboBox *idList, QLabel *report, QLabel *lockLine,
                                       QWidget *networkPage, QWidget *dialogParent)
    : QObject(dialogParent), m_model(model), m_list(idList), m_report(report), m_lockLine(lockLine),
      m_networkPage(networkPage), m_dialogParent(dialogParent)
{
    EthernetModules &modules = m_model.ethernetModules();
    connect(&modules, &EthernetModules::scanFinished, this, &EthernetOnboarding::scanFinished);
    connect(&modules, &EthernetModules::showModule, this, &EthernetOnboarding::refreshLock);
    connect(&m_model.ethernet(), &EthernetConnection::connectionChanged, this, &EthernetOnboarding::refreshLock);
    connect(&m_model, &MainModel::deviceVerified, this, &EthernetOnboarding::refreshLock);
    // Leaving Ethernet hides the scan report, which speaks only of Ethernet modules.
    connect(&m_model, &MainModel::linkChanged, this, [this](Link link) {
        if (link != LinkEthernet)
            m_report->hide();
        refreshLock();
    });
    // The lock line shows and hides with the page it explains.
    ui::onShowHide(m_networkPage, [this](bool) { refreshLock(); });
    m_report->hide();
    m_lockLine->setWordWrap(true);
    refreshLock();
}

QString EthernetOnboarding::lockReason() const
{
    Session &s = m_model.session();
    if (s.ethernetConnected()) {
        const QByteArray id = s.phoneBook().CurrentEthernetEntry().connectId;
        return QStringLiteral("Locked while logger %1 is connected over Ethernet: Disconnect to change its module's "
                              "settings.")
            .arg(QString::fromLocal8Bit(id));
    }
    const EthernetModules &modules = m_model.ethernetModules();
    // With no chosen module that answered there is nothing to show, so the page stays locked.
    if (modules.chosenNumber() == 0 || !modules.moduleReachable)
        return QStringLiteral("Choose a Connection ID (Auto Scan finds the modules) to see and change its module's "
                              "settings.");
    return QString();
}

void EthernetOnboarding::refreshLock()
{
    const QString reason = lockReason();
    m_networkPage->setEnabled(reason.isEmpty());
    m_lockLine->setText(reason);
    m_lockLine->setVisible(!reason.isEmpty() && m_networkPage->isVisible());
}

void EthernetOnboarding::scanFinished(int found)
{
    const QList<FoundModuleLine> modules =
        foundModules(m_model.ethernetModules().discovered(), m_model.session().phoneBook().ethernetTable());
    QStringList lines;
    for (const FoundModuleLine &m : modules)
        lines << lineOf(m);
    // With nothing found the report is emptied; it shows only when found is positive and the
    // session is on Ethernet.
    m_report->setText(found ? foundModulesText(found) + QLatin1Char(':') + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
                            : QString());
    m_report->setVisible(found > 0 && m_model.session().onEthernet());

    // The list holds the book's IDs; the first module found is chosen in it.
    m_list->clear();
    for (const QByteArray &id : m_model.ethernetConnectionIds())
        m_list->addItem(QString::fromLocal8Bit(id));
    // std::exchange takes the pending ID and clears it, so a scan started by connectClicked goes
    // on to connect only once.
    const QByteArray pending = std::exchange(m_connectAfterScan, QByteArray());
    // The pending ID wins over the first module found; with neither, the list's current item is
    // left as filling it set it.
    const QByteArray shown = !pending.isEmpty() ? pending : modules.isEmpty() ? QByteArray() : modules.first().connectId;
    if (!shown.isEmpty())
        m_list->setCurrentIndex(m_list->findText(QString::fromLocal8Bit(shown)));
    // A scan that found nothing drops the pending connect without a further message.
    if (!pending.isEmpty() && found > 0)
        goOnConnecting(pending);
}

void EthernetOnboarding::goOnConnecting(const QByteArray &connectId)
{
    if (!moduleFound(connectId)) {
        m_model.chooseEthernetDevice(connectId); // says why it cannot be chosen
        return;
    }
    // The connection toggles once the choice has finished; the reachable flag passed in is not
    // looked at.
    choose(connectId, [this, connectId](bool) { m_model.ethernet().toggle(connectId); });
}

bool EthernetOnboarding::completeEntry(const QByteArray &connectId)
{
    PhoneBook &book = m_model.session().phoneBook();
    // m_prompt, when set, stands in for the dialog; any success tells listeners that the Ethernet
    // book changed.
    const bool ok = m_prompt ? m_prompt(connectId) : EntryCompletionDialog::complete(book, connectId, m_dialogParent);
    if (ok)
        emit m_model.phoneBookChanged(BookKind::Ethernet);
    return ok;
}

bool EthernetOnboarding::moduleFound(const QByteArray &connectId) const
{
    Session &s = m_model.session();
    // Reloads the table, then checks the first entry with this ID: it counts only with a MAC that
    // this run's discovery knows.
    s.phoneBook().LoadEthernetTable();
    for (const EthernetEntry &e : s.phoneBook().ethernetTable())
        if (e.connectId == connectId)
            return !e.deviceMac.isEmpty() && m_model.ethernetModules().discoveredByMac(e.deviceMac);
    return false;
}

void EthernetOnboarding::choose(const QByteArray &connectId, std::function<void(bool)> then)
{
    // An empty ID or an open connection goes to chooseEthernetDevice without a callback, so that
    // it can refuse.
    if (connectId.isEmpty() || m_model.session().ethernetConnected()) {
        m_model.chooseEthernetDevice(connectId); // shows the refusal
        return;
    }
    if (!completeEntry(connectId))
        return;
    const QString id = QString::fromLocal8Bit(connectId);
    emit status(QStringLiteral("Reading the settings of module %1").arg(id), true);
    const bool started = m_model.chooseEthernetDevice(connectId, [this, connectId, id, then](bool reachable) {
        // m_chosen records only a module that answered; connectClicked uses it to skip reading the
        // settings again.
        m_chosen = reachable ? connectId : QByteArray();
        emit status(reachable ? QStringLiteral("Module %1 is ready: Connect").arg(id)
                              : QStringLiteral("Module %1 did not answer").arg(id),
                    false);
        refreshLock();
        if (then)
            then(reachable);
    });
    // If the choice never started, the busy status set above is cleared.
    if (!started)
        emit status(QString(), false);
}

void EthernetOnboarding::connectClicked()
{
    EthernetConnection &eth = m_model.ethernet();
    const QByteArray id = m_list->currentText().toLocal8Bit();
    if (eth.isOpen() || id.trimmed().isEmpty()) {
        eth.toggle(id); // Disconnect, or the refusal of an empty ID
        return;
    }
    // A module already chosen and reachable is connected after the entry check alone, without
    // reading its settings again.
    if (id == m_chosen && m_model.ethernetModules().moduleReachable) {
        if (completeEntry(id))
            eth.toggle(id);
        return;
    }
    // An ID that discovery does not know starts an Auto Scan, and the ID is kept for scanFinished
    // only if the scan started.
    if (!moduleFound(id)) {
        // Not found in this run of the program: search first, then go on.
        if (m_model.ethernetModules().autoScan())
            m_connectAfterScan = id;
        return;
    }
    goOnConnecting(id);
}

} // namespace kaspen
