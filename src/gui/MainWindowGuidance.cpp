// What leads a newcomer through the window: where the focus starts, the
// last logger offered again, the line that says whose values the pages show,
// Enter kept in text fields, and Back up / Restore / Commissioning Report in
// the File menu.

#include "gui/MainWindow.h"

#include "gui/EthernetOnboarding.h"
#include "gui/ReportMenu.h"
#include "gui/common/ConnectionList.h"
#include "gui/common/EnterKeyGuard.h"
#include "gui/common/LastLogger.h"
#include "gui/common/ShowWatch.h"
#include "gui/pages/BatchSetupPage.h"
#include "links/PortCatalog.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace kaspen {

void MainWindow::buildGuidance()
{
    new ui::EnterKeyGuard(this);

    // Whose values the pages show once their logger is gone.
    m_valuesLine = new QLabel(m_content);
    m_valuesLine->setObjectName(QStringLiteral("valuesLine"));
    m_valuesLine->setAccessibleName(QStringLiteral("Values"));
    m_valuesLine->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    m_valuesLine->hide();
    if (auto *column = qobject_cast<QBoxLayout *>(m_content->layout()))
        column->insertWidget(column->indexOf(m_topTabs), m_valuesLine);
    connect(&m_model, &MainModel::valuesOriginChanged, this, [this] {
        const QString line = m_model.valuesLine();
        m_valuesLine->setText(line);
        m_valuesLine->setVisible(!line.isEmpty());
    });

    // Back up Logger... and Restore to Logger... in the File menu.
    if (auto *bar = findChild<QMenuBar *>(); bar && !bar->actions().isEmpty()) {
        QMenu *file = bar->actions().first()->menu();
        QAction *exit = file->actions().value(0);
        QAction *backup = new QAction(QStringLiteral("&Back up Logger..."), file);
        QAction *restore = new QAction(QStringLiteral("&Restore to Logger..."), file);
        file->insertAction(exit, backup);
        file->insertAction(exit, restore);
        // File > Commissioning Report...: the PDF for the customer.
        file->insertAction(exit, (new ReportMenu(m_pages, this))->action());
        file->insertSeparator(exit);
        connect(backup, &QAction::triggered, this, [this] {
            showSheetPage(7);
            m_batchSetupPage->backupLogger();
        });
        connect(restore, &QAction::triggered, this, [this] {
            showSheetPage(7);
            m_batchSetupPage->restoreToLogger();
        });
    }

    // The logger verified last is the one offered at the next start.
    connect(&m_model, &MainModel::deviceVerified, this, [this] {
        Session &s = m_model.session();
        ui::lastlogger::remember(m_model.modelCode(), s.link(), s.currentEntry().id);
        m_lastOffer->hide();
    });
    offerLastLogger();
    // Once, when the window is first shown (after the window system has
    // given it the focus).
    ui::onShowHide(this, [this, done = false](bool shown) mutable {
        if (shown && !std::exchange(done, true))
            QTimer::singleShot(0, this, [this] { focusFirstControl(); });
    });
}

void MainWindow::offerLastLogger()
{
    m_lastOffer = new QPushButton(m_connect->parentWidget());
    m_lastOffer->setObjectName(QStringLiteral("connectLastLogger"));
    m_lastOffer->setAccessibleName(QStringLiteral("Connect to the last logger"));
    m_lastOffer->hide();
    if (auto *grid = qobject_cast<QGridLayout *>(m_connect->parentWidget()->layout()))
        grid->addWidget(m_lastOffer, 4, 0, 1, 4);
    const ui::lastlogger::Choice last = ui::lastlogger::last(m_model.modelCode());
    const Session &s = m_model.session();
    if (last.id.isEmpty() || last.link != s.link())
        return;
    const QString id = QString::fromLocal8Bit(last.id);
    QString where = linkName(last.link);
    if (last.link != LinkEthernet) {
        if (m_portList->currentText().isEmpty())
            return;
        where += QStringLiteral(", ") + m_portList->currentText();
        refillConnectionList();
        m_connectionList->setCurrentIndex(m_connectionList->findText(id));
        if (m_connectionList->currentIndex() < 0)
            return; // no longer in the phone book
    } else {
        m_ethConnectionList->clear();
        for (const QByteArray &known : m_model.ethernetConnectionIds())
            m_ethConnectionList->addItem(QString::fromLocal8Bit(known));
        m_ethConnectionList->setCurrentIndex(m_ethConnectionList->findText(id));
        if (m_ethConnectionList->currentIndex() < 0)
            return;
    }
    m_lastOffer->setText(QStringLiteral("Connect to logger %1 (%2)").arg(id, where));
    m_lastOffer->setAccessibleName(m_lastOffer->text());
    m_lastOffer->setToolTip(QStringLiteral("The logger you were connected to last time; Enter connects"));
    // Enter or Space on it connects: it is what the focus starts on.
    m_lastOffer->setAutoDefault(true);
    m_lastOffer->show();
    connect(m_lastOffer, &QPushButton::clicked, this, [this, last] { connectToLastLogger(last.id); });
    // Another choice of the user withdraws the offer.
    connect(m_linkGroup, &QButtonGroup::idToggled, m_lastOffer, &QWidget::hide);
    connect(&m_model, &MainModel::serialStateChanged, m_lastOffer, &QWidget::hide);
    connect(&m_model.ethernet(), &EthernetConnection::connectionChanged, m_lastOffer, &QWidget::hide);
}

void MainWindow::connectToLastLogger(const QByteArray &id)
{
    m_lastOffer->hide();
    if (m_model.session().onEthernet()) {
        m_ethConnectionList->setCurrentIndex(m_ethConnectionList->findText(QString::fromLocal8Bit(id)));
        m_onboarding->connectClicked();
        return;
    }
    if (!m_model.serialOpen())
        onConnectClicked();
    if (!m_model.serialOpen())
        return;
    refillConnectionList();
    m_connectionList->setCurrentIndex(m_connectionList->findText(QString::fromLocal8Bit(id)));
    m_model.chooseSerialDevice(id);
}

void MainWindow::focusFirstControl()
{
    // The offer of the last logger, else the first control of Connection
    // Setup a key can reach; as if tabbed to, so that its focus ring shows.
    activateWindow();
    // The ring shows once the window counts the focus as the keyboard's,
    // whether or not the window system has activated it yet.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (m_lastOffer->isVisible()) {
        m_lastOffer->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget *group = m_connect->parentWidget();
    for (QWidget *w = group->nextInFocusChain(); w && w != group && group->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            // Of the link radios, the one checked.
            if (auto *radio = qobject_cast<QRadioButton *>(w); radio && !radio->isChecked())
                continue;
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace kaspen
