// The main window's Ethernet controls: Auto Scan, the Connection ID list,
// Connect / Disconnect, Save & Exit and the module-operation progress.

#include "gui/MainWindow.h"
#include "gui/common/Accessibility.h"

#include "gui/EthernetOnboarding.h"
#include "gui/common/ConnectionList.h"
#include "gui/common/Pictures.h"
#include "gui/pages/EthernetSettingPage.h"
#include "records/PhoneBook.h"

#include <QBoxLayout>
#include <QGridLayout>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kaspen {

void MainWindow::wireEthernet()
{
    EthernetModules &modules = m_model.ethernetModules();
    EthernetConnection &eth = m_model.ethernet();
    // Auto Scan also finds the demo module, as the port list offers the demo logger.
    modules.setDemoModule(true);
    m_exit = [this] {
        done(QDialog::Accepted);
        QCoreApplication::exit(0);
    };

    connect(m_autoScan, &QPushButton::clicked, this, [&modules] { modules.autoScan(); });
    buildOnboarding();

    // The list holds the Ethernet book's IDs at all times.
    auto *list = static_cast<ui::ConnectionList *>(m_ethConnectionList);
    list->setSource([this] { return m_model.ethernetConnectionIds(); }, m_model.session().phoneBook().ethernetBookPath());
    connect(m_ethConnectionList, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_onboarding->choose(m_ethConnectionList->itemText(index).toLocal8Bit()); });
    connect(&m_model, &MainModel::connectionListChanged, this, [this](int which) {
        if (which == 1) {
            auto *list = static_cast<ui::ConnectionList *>(m_ethConnectionList);
            list->refill();
            list->setCurrentText(QString::fromLocal8Bit(m_model.session().phoneBook().CurrentEthernetEntry().connectId));
        }
    });

    connect(m_ethConnect, &QPushButton::clicked, m_onboarding, &EthernetOnboarding::connectClicked);
    connect(&eth, &EthernetConnection::connectionChanged, this, [this](bool open) {
        if (open)
            return; // "Disconnect" once the device is verified
        ui::setCaption(m_ethConnect, QStringLiteral("Connect"));
        m_ethConnect->setAccessibleName(QStringLiteral("Ethernet Connect"));
        m_ethState->setPixmap(ui::stateBitmap(BitmapIdle));
        m_gsm->setEnabled(true);
        m_sheet->setEnabled(false);
    });
    connect(&m_model, &MainModel::deviceVerified, this, [this] {
        if (!m_model.session().onEthernet())
            return;
        ui::setCaption(m_ethConnect, QStringLiteral("Disconnect"));
        m_ethConnect->setAccessibleName(QStringLiteral("Ethernet Disconnect"));
        m_ethState->setPixmap(ui::stateBitmap(BitmapSuccess));
        m_gsm->setEnabled(false);
    });
    // The PC's address the module was told to answer to, in the status area.
    connect(&eth, &EthernetConnection::statusNote, this, [this](const QString &note) {
        m_ethState->setToolTip(note);
        m_statusText->showText(note);
    });

    // Save & Exit: "%s#SE:1#" once on an open connection, then the end.
    connect(m_saveExit, &QPushButton::clicked, this, [this, &eth] {
        eth.saveAndExit();
        if (m_exit)
            m_exit();
    });

    connect(&modules, &EthernetModules::progressChanged, this, &MainWindow::refreshModuleStatus);
}

void MainWindow::buildOnboarding()
{
    // The found modules, under Auto Scan.
    auto *report = new QLabel(m_autoScan->parentWidget());
    report->setObjectName(QStringLiteral("scanReport"));
    report->setAccessibleName(QStringLiteral("Modules found"));
    report->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto *grid = qobject_cast<QGridLayout *>(m_autoScan->parentWidget()->layout()))
        grid->addWidget(report, 3, 0, 1, 4);
    // Why the Network page is locked, on top of it.
    auto *lockLine = new QLabel(m_content);
    lockLine->setObjectName(QStringLiteral("networkLockLine"));
    lockLine->setAccessibleName(QStringLiteral("Network page"));
    if (auto *column = qobject_cast<QBoxLayout *>(m_content->layout()))
        column->insertWidget(column->indexOf(m_ethernetTabs), lockLine);
    m_onboarding = new EthernetOnboarding(m_model, m_ethConnectionList, report, lockLine, m_ethernetTabs, this);
    connect(m_onboarding, &EthernetOnboarding::status, this, [this](const QString &text, bool busy) {
        if (!text.isEmpty())
            m_statusText->showText(busy ? text + QStringLiteral("\u2026") : text);
        // A busy bar: the module's answer has no known length.
        m_progress->setRange(0, busy ? 0 : 100);
        m_progress->setVisible(busy);
    });
}

void MainWindow::refreshModuleStatus()
{
    const EthernetModules &modules = m_model.ethernetModules();
    m_statusText->showText(modules.statusText());
    m_resultPicture->setPixmap(ui::stateBitmap(modules.resultPicture()));
    m_resultPicture->setAccessibleDescription(modules.statusText());
    const bool on = modules.progressVisible();
    m_progress->setVisible(on);
    m_stop->setVisible(on);
    if (on) {
        m_progress->setValue(qBound(0, modules.progressPosition(), 100));
        ui::setCaption(m_stop, modules.stopText());
    }
}

} // namespace kaspen
