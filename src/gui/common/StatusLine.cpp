/*
 * A status bar of five StatusText parts filled from MainModel's session and command exchange.
 * refresh rebuilds the link, place and logger texts on every model signal about status, serial
 * state, verification or value origin. The result part is written by resultShown after an exchange
 * or an Ethernet module operation ends, and by refresh only while an exchange is running. showRun
 * is called from outside and only controls the run part.
 */
#include "gui/common/StatusLine.h"

#include "base/Clock.h"
#include "gui/common/Accessibility.h"
#include "session/EthernetModules.h"
#include "session/MainModel.h"

#include <QLabel>

namespace kaspen::ui {

namespace {
// A part is named by what it tells ("Link"); what it shows is its text, read
// out when it changes.
StatusText *part(const QString &name, QWidget *parent)
{
    // The name given here becomes the part's accessible name; the text shown is set later through
    // showText.
    auto *l = new StatusText(name, parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setContentsMargins(6, 0, 6, 0);
    // Screen readers read the status bar on their own command; the parts
    // are no stops of the Tab key.
    l->setFocusPolicy(Qt::NoFocus);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

StatusLine::StatusLine(MainModel &model, QWidget *parent) : QStatusBar(parent), m_model(model)
{
    setAccessibleName(QStringLiteral("Status bar"));
    setSizeGripEnabled(true);
    m_link = part(QStringLiteral("Link"), this);
    m_place = part(QStringLiteral("Port"), this);
    m_logger = part(QStringLiteral("Logger"), this);
    m_result = part(QStringLiteral("Last result"), this);
    m_run = part(QStringLiteral("Run"), this);
    addWidget(m_link);
    addWidget(m_place);
    addWidget(m_logger);
    // The stretch of 1 gives the spare width to the result part, which holds the longest texts.
    addWidget(m_result, 1);
    // A permanent widget sits at the right end, and QStatusBar's temporary messages never cover
    // it.
    addPermanentWidget(m_run);
    // It stays hidden until showRun receives a row count above zero.
    m_run->hide();

    connect(&m_model, &MainModel::statusChanged, this, &StatusLine::refresh);
    connect(&m_model, &MainModel::serialStateChanged, this, &StatusLine::refresh);
    connect(&m_model, &MainModel::deviceVerified, this, &StatusLine::refresh);
    connect(&m_model, &MainModel::valuesOriginChanged, this, &StatusLine::refresh);
    // The two int arguments of exchangeFinished are ignored; only the status text is shown.
    connect(&m_model, &MainModel::exchangeFinished, this,
            [this](int, int, const QString &status) { resultShown(status); });
    // Auto Scan and the module operations end with a result of their own.
    EthernetModules &modules = m_model.ethernetModules();
    connect(&modules, &EthernetModules::operationFinished, this,
            [this, &modules](int) { resultShown(modules.statusText()); });
    // The first fill, so the bar shows the current state before any model signal arrives.
    refresh();
}

QString StatusLine::linkText() const { return m_link->text(); }
QString StatusLine::placeText() const { return m_place->text(); }
QString StatusLine::loggerText() const { return m_logger->text(); }
QString StatusLine::resultText() const { return m_result->text(); }
// Returns empty while the part is hidden, whatever text it still holds.
QString StatusLine::runText() const { return m_run->isHidden() ? QString() : m_run->text(); }

void StatusLine::refresh()
{
    Session &s = m_model.session();
    switch (s.link()) {
    case LinkRs232: m_link->showText(QStringLiteral("RS232")); break;
    case LinkGsmModem: m_link->showText(QStringLiteral("GSM Modem")); break;
    // Any link other than RS232 or GSM, LinkEthernet included, is shown as "Ethernet".
    default: m_link->showText(QStringLiteral("Ethernet")); break;
    }
    if (s.onEthernet()) {
        // The address is read even when not connected, but it is only shown once connected. An
        // empty address gives the plain "Connected".
        const QByteArray ip = s.phoneBook().CurrentEthernetEntry().deviceIp;
        if (!s.ethernetConnected())
            m_place->showText(QStringLiteral("Not connected"));
        else
            m_place->showText(ip.isEmpty() ? QStringLiteral("Connected") : QStringLiteral("Module %1").arg(QString::fromLatin1(ip)));
    } else {
        // A port name is shown only when the port is open and a line object exists. Otherwise the
        // text is "Not connected".
        m_place->showText(s.serialOpen() && s.serialLine() ? QStringLiteral("Port %1").arg(s.serialLine()->name())
                                                         : QStringLiteral("Not connected"));
    }
    // A logger is named only while its link is open: after Disconnect the
    // bar shows neither the module nor the logger.
    const QByteArray id = s.currentEntry().id;
    // Whether the logger's link is open depends on the current link: the Ethernet connection or
    // the serial port.
    const bool open = s.onEthernet() ? s.ethernetConnected() : s.serialOpen();
    m_logger->showText(id.isEmpty() ? QStringLiteral("No logger chosen")
                       : open       ? QStringLiteral("Logger %1").arg(QString::fromLocal8Bit(id))
                                    : QStringLiteral("No logger connected"));
    const CommandExchange &x = m_model.exchange();
    if (x.running()) {
        // What is waiting, and how long at most.
        const int link = s.activeRecord().link;
        // The time-out belongs to the link of the active record, which may differ from the link
        // chosen in the session.
        const int limit = link == LinkGsmModem ? CommandExchange::GsmTimeoutTicks
                          : link == LinkEthernet ? CommandExchange::EthernetTimeoutTicks
                                                 : CommandExchange::Rs232TimeoutTicks;
        // The ticks left are divided by 10 to give the seconds shown, using integer division. For
        // example, a limit of 300 with 125 ticks gone gives 17. qMax keeps the value at 0 once the
        // limit has passed.
        const int left = qMax(0, (limit - x.tickCount()) / 10);
        m_result->showText(QStringLiteral("%1, time-out in %2 s").arg(x.statusText()).arg(left));
    }
}

void StatusLine::resultShown(const QString &status)
{
    // refresh runs first, so any "time-out in" text it writes for a running exchange is then
    // replaced by the result.
    refresh();
    const QString time = QString::fromLatin1(formatTime(clock().now(), "%H:%M:%S"));
    // An empty status clears the part. Otherwise the trimmed status is shown with the clock time
    // as hours, minutes and seconds.
    m_result->showText(status.isEmpty() ? QString() : QStringLiteral("%1 at %2").arg(status.trimmed(), time));
}

void StatusLine::showRun(int row, int rows)
{
    // A row count of zero or less hides the part and also empties its text.
    m_run->setVisible(rows > 0);
    m_run->showText(rows > 0 ? QStringLiteral("Row %1 of %2").arg(row).arg(rows) : QString());
}

} // namespace kaspen::ui
