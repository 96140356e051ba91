/*
 * Builds and runs the program's main window: the connection controls for the serial, GSM modem and
 * Ethernet links, the read buttons, the status area, and the tabbed containers for the phone book,
 * the settings sheet, the Ethernet Setting page and the data logs. The window turns user actions
 * into MainModel calls, and redraws itself from the model's signals: status, log panes, serial
 * state and connection lists. The constructor builds everything first, then wires the model, then
 * calls applyModel, watchUnsentEdits, connectRunProgress, restoreChoices and buildGuidance in that
 * order. restoreChoices relies on the start link and port list that applyModel has just set. Tab
 * switching goes through selectTopTab, onTopTabChanged and ShowTab, which show one container and
 * hide the others.
 */
#include "gui/MainWindow.h"
#include "gui/PreferencesDialog.h"
#include "gui/pages/EthernetSettingPage.h"
#include "base/MessageSink.h"
#include "links/PortCatalog.h"
#include "links/SerialLine.h"
#include "gui/pages/DeviceSetupPage.h"
#include "gui/pages/AnalogChannelPage.h"
#include "gui/pages/DigitalChannelPage.h"
#include "pages/batch/BackupRun.h"
#include "pages/batch/CompareRun.h"
#include "pages/channels/AnalogChannelModel.h"
#include "gui/pages/RelayOutputPage.h"
#include "gui/pages/AlarmMessagePage.h"
#include "gui/pages/BatchSetupPage.h"
#include "gui/pages/PhoneBookPage.h"
#include "gui/pages/DataRecordPage.h"
#include "pages/datarecord/DataRecordModel.h"
#include "pages/alarms/AlarmMessageModel.h"
#include "pages/channels/DigitalChannelModel.h"
#include "pages/device/DeviceSetupModel.h"
#include "pages/device/RelayOutputModel.h"
#include "pages/ethernet/EthernetSettingModel.h"
#include "base/Clock.h"
#include "session/LogPanes.h"
#include "gui/common/ConnectionList.h"
#include "gui/common/Pictures.h"
#include "gui/common/QueuedMessages.h"
#include "records/PhoneBook.h"
#include "gui/common/Accessibility.h"
#include "gui/common/Preferences.h"
#include "gui/common/StatusLine.h"
#include "gui/common/UnsentEdits.h"
#include "gui/common/FileFolders.h"
#include "gui/common/ScrollInside.h"
#include "gui/SaveLogDialog.h"
#include "protocol/PasswordMask.h"
#include "gui/help/UserGuide.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QFileDialog>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace kaspen {

namespace {

// The settings sheet's tabs, in order.
const char *const kSheetTabs[] = {
    "    Device Setup   ", "  Analog Channel   ", " Digital/Pulse Channel ", "  Relay Output  ",
    " AD Alarm Message ",  " IN Alarm Message ", "  Data Record  ",          "  Batch Setup  ",
};

// Every button is made with auto-default off, so Enter does not press whichever button has focus.
// Only the #1 read button is made the default, in buildReadGroup.
QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent)
{
    // The caption goes through ui::setCaption rather than setText, and the object name lets
    // button() and findChild look the button up later.
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    ui::setCaption(b, text);
    b->setAutoDefault(false);
    return b;
}

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    return l;
}

// Reads the log bytes in the local 8-bit encoding and turns each CR LF pair into a single newline,
// so a line ending counts once in the pane.
QString paneText(const QByteArray &bytes)
{
    QString s = QString::fromLocal8Bit(bytes);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// Shows a log pane's text, newest entry on top, the password part of every
// command as dots. Entries are only ever put in front of what the pane shows,
// so only they are inserted: setting the whole text again would cost the
// window more with every entry of a long session.
void showPane(QPlainTextEdit *pane, const QByteArray &all, QByteArray &shown)
{
    // Example: if shown holds 10 bytes and all is 14 bytes ending with those same 10, only the
    // first 4 bytes are masked and inserted at the top. The first fill (shown empty) or a log that
    // no longer ends with what is shown (after a clear, say) takes the setPlainText branch
    // instead.
    if (all.size() > shown.size() && !shown.isEmpty() && all.endsWith(shown)) {
        // A cursor made on the document starts at position 0, so the new entries land above the
        // old ones.
        QTextCursor top(pane->document());
        top.insertText(maskPasswords(paneText(all.left(all.size() - shown.size()))));
    } else if (all != shown) {
        pane->setPlainText(maskPasswords(paneText(all)));
    }
    // Runs on every branch, so the next call compares against what the pane now holds; an
    // unchanged log only moves the cursor back to the top.
    shown = all;
    pane->moveCursor(QTextCursor::Start);
}

} // namespace

MainWindow::MainWindow(int modelCode, QWidget *parent) : QDialog(parent), m_model(modelCode)
{
    // Runs before any widget is built, so the remembered preferences are already in the session
    // when the pages first read it.
    PreferencesDialog::applyRemembered(m_model.session());
    ui::installAccessibility();
    setWindowIcon(ui::applicationIcon());
    // Lists the flags explicitly, which gives this QDialog minimize and maximize buttons like a
    // main window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // There is no system menu to extend on every platform: "About" lives in a
    // Help menu as well.
    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"));
    exit->setShortcut(QKeySequence::Quit);
    // Exit goes through reject, the same path as Esc and the close button, so the busy check
    // applies to it as well.
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
    QAction *preferences = edit->addAction(QStringLiteral("&Preferences..."));
    preferences->setShortcut(QKeySequence::Preferences);
    // The dialog is made on the stack and exec'd, so it is modal and destroyed as soon as it
    // closes.
    connect(preferences, &QAction::triggered, this, [this] {
        PreferencesDialog dialog(m_model.session(), this);
        dialog.exec();
    });
    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    m_guide = new UserGuide(this);
    QAction *guide = help->addAction(QStringLiteral("User Guide"));
    guide->setShortcut(QKeySequence::HelpContents);
    // WindowShortcut lets the help key work from any widget in this window, not only the menu bar.
    guide->setShortcutContext(Qt::WindowShortcut);
    connect(guide, &QAction::triggered, this, &MainWindow::openUserGuide);
    QAction *about = help->addAction(QStringLiteral("About KASPEN_Setup..."));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    // "?" at the end of the menu bar: the guide at the page shown.
    auto *pageHelp = new QToolButton(menuBar);
    pageHelp->setText(QStringLiteral("?"));
    pageHelp->setAccessibleName(QStringLiteral("Help on this page"));
    pageHelp->setToolTip(QStringLiteral("Help on this page (F1)"));
    pageHelp->setAutoRaise(true);
    connect(pageHelp, &QToolButton::clicked, this, &MainWindow::openUserGuide);
    menuBar->setCornerWidget(pageHelp, Qt::TopRightCorner);
    outer->setMenuBar(menuBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // These policies are only a start: applyScreenSize sets them again for the screen it finds.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One line is 10 pixels, one page 50.
    m_scroll->verticalScrollBar()->setSingleStep(10);
    m_scroll->verticalScrollBar()->setPageStep(50);
    m_scroll->horizontalScrollBar()->setSingleStep(10);
    m_scroll->horizontalScrollBar()->setPageStep(50);
    outer->addWidget(m_scroll);

    m_content = new QWidget(m_scroll);
    // No smaller than its controls: a fixed minimum would squeeze them. The
    // pages scroll inside themselves, so the window fits 1024 x 700.
    m_scroll->setWidget(m_content);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(7, 6, 7, 6);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    layout->addLayout(top);

    auto *connectionGroup = new QGroupBox(QStringLiteral("Connection Setup:"), m_content);
    buildConnectionGroup(connectionGroup);
    top->addWidget(connectionGroup, 3);

    auto *readGroup = new QGroupBox(QStringLiteral("Read Parameters"), m_content);
    buildReadGroup(readGroup);
    top->addWidget(readGroup, 3);

    // The status area and the program's name.
    auto *statusColumn = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *title = makeLabel(QStringLiteral("KASPEN_Setup"), m_content);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    nameRow->addWidget(title);
    nameRow->addWidget(makeLabel(QStringLiteral("Version 1.0.4"), m_content));
    nameRow->addStretch();
    m_saveExit = makeButton(QStringLiteral("Save && Exit"), QStringLiteral("saveExit"), m_content);
    m_saveExit->setToolTip(QStringLiteral("Tells the logger to save its settings, then ends the program"));
    nameRow->addWidget(m_saveExit);
    statusColumn->addLayout(nameRow);

    auto *statusRow = new QHBoxLayout;
    m_resultPicture = new QLabel(m_content);
    m_resultPicture->setAccessibleName(QStringLiteral("Result"));
    // All three state pictures start idle; applyModel sets them again, and refreshStatus takes
    // over the result picture.
    m_resultPicture->setPixmap(ui::stateBitmap(BitmapIdle));
    statusRow->addWidget(m_resultPicture);
    m_statusText = new ui::StatusText(QStringLiteral("Status"), m_content);
    // Keeps the status text readable when the three columns of the top row share a narrow window.
    m_statusText->setMinimumWidth(160);
    // A result with its reason ("Modem Error: +CMS ERROR: 500", a module's
    // refusal) takes a second line rather than being cut.
    m_statusText->setWordWrap(true);
    QFont statusFont = m_statusText->font();
    statusFont.setBold(true);
    m_statusText->setFont(statusFont);
    statusRow->addWidget(m_statusText, 1);
    statusColumn->addLayout(statusRow);
    // Where the last command over the GSM modem has got to.
    auto *smsState = new ui::StatusText(QStringLiteral("SMS state"), m_content);
    // The GSM line stays hidden until the model first reports a state for it.
    m_smsState = smsState;
    m_smsState->hide();
    statusColumn->addWidget(m_smsState);
    connect(&m_model, &MainModel::smsStateChanged, this, [this, smsState](const QString &line) {
        smsState->showText(maskPasswords(line));
        // Re-checked on every update, so the line disappears once the link moves away from the GSM
        // modem.
        m_smsState->setVisible(m_model.session().link() == LinkGsmModem);
    });

    auto *progressRow = new QHBoxLayout;
    m_progress = new QProgressBar(m_content);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Command progress"));
    m_progress->hide();
    progressRow->addWidget(m_progress, 1);
    m_stop = makeButton(QStringLiteral("Stop"), QStringLiteral("stop"), m_content);
    m_stop->hide();
    progressRow->addWidget(m_stop);
    statusColumn->addLayout(progressRow);
    statusColumn->addStretch();
    // The stretch factors 3, 3 and 2 split the top row's spare width between the connection group,
    // the read group and the status column.
    top->addLayout(statusColumn, 2);

    buildTabs(m_content);
    // Every container is added to the layout, but buildTabs leaves all except the top bar hidden
    // until a tab shows one of them.
    layout->addWidget(m_topTabs);
    layout->addWidget(m_phoneBookTabs, 1);
    layout->addWidget(m_sheet, 1);
    layout->addWidget(m_ethernetTabs, 1);
    layout->addWidget(m_logView, 1);

    m_statusLine = new ui::StatusLine(m_model, this);
    outer->addWidget(m_statusLine);

    // Model wiring
    // The Data Record page's lists hold what the link allows.
    connect(&m_model, &MainModel::linkChanged, m_dataRecordPage, &DataRecordPage::refillChoices);
    connect(&m_model, &MainModel::showSheetPage, this, &MainWindow::showSheetPage);
    connect(&m_model, &MainModel::settingsSheetEnabled, m_sheet, &QWidget::setEnabled);
    connect(&m_model, &MainModel::serialStateChanged, this, &MainWindow::onSerialStateChanged);
    // Only list 0, the serial connection list, is handled here. Its current item becomes the first
    // entry, or none (-1) when the list is empty.
    connect(&m_model, &MainModel::connectionListChanged, this, [this](int which) {
        if (which == 0) {
            refillConnectionList();
            m_connectionList->setCurrentIndex(m_connectionList->count() > 0 ? 0 : -1);
        }
    });
    // Index -1 leaves the combo with no selection rather than pointing at a stale entry.
    connect(&m_model, &MainModel::connectionListSelectionCleared, this, [this] { m_connectionList->setCurrentIndex(-1); });
    connect(&m_model, &MainModel::statusChanged, this, &MainWindow::refreshStatus);
    connect(&m_model, &MainModel::panesChanged, this, &MainWindow::refreshPanes);
    // Stop goes straight to the model. The button is only visible while refreshStatus reports
    // progress.
    connect(m_stop, &QPushButton::clicked, &m_model, &MainModel::stop);
    wireEthernet();

    // applyModel sets the start link with signals blocked, and restoreChoices then compares the
    // remembered link against it. Reversing these two would lose that comparison.
    applyModel();
    watchUnsentEdits();
    connectRunProgress();
    restoreChoices();
    buildGuidance();
    // With no primary screen the size passed is invalid, and applyScreenSize then leaves the
    // window at its default size.
    applyScreenSize(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize());
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // Removed first, so no key event reaches a window that is being torn down.
    qApp->removeEventFilter(this);
    // The pages and helpers below the window refer to the model and the page
    // set, which are members and go before the window's children would: the
    // children go first, while both are there (a page hidden on the way out
    // still asks the model what to show).
    QList<QPointer<QObject>> below;
    // Copying the children into QPointers means a child already deleted along with an earlier
    // sibling becomes null. delete on null does nothing, so nothing is deleted twice.
    for (QObject *child : children())
        below << child;
    for (const QPointer<QObject> &child : std::as_const(below))
        delete child.data();
}

void MainWindow::buildConnectionGroup(QWidget *group)
{
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);

    // All three radios exist for every model; applyModel and showLink hide the ones the model's
    // layout does not use.
    m_rs232 = new QRadioButton(QStringLiteral("RS232"), group);
    m_gsm = new QRadioButton(QStringLiteral("GSM Modem"), group);
    m_ethernet = new QRadioButton(QStringLiteral("Ethernet"), group);
    for (QRadioButton *r : {m_rs232, m_gsm, m_ethernet})
        r->setAccessibleName(r->text());
    // The link ids used as button ids are what idToggled, idClicked and button(start) hand back.
    m_linkGroup = new QButtonGroup(this);
    m_linkGroup->addButton(m_rs232, LinkRs232);
    m_linkGroup->addButton(m_gsm, LinkGsmModem);
    m_linkGroup->addButton(m_ethernet, LinkEthernet);
    // A radio acts on its checked state, however it came (mouse, keyboard, a
    // screen reader's toggle action, setChecked). A click on the radio that
    // is already checked chooses its link again, as a click always did.
    connect(m_linkGroup, &QButtonGroup::idToggled, this, ui::afterReturn([this](int link, bool checked) {
        // An unchecked toggle is the radio losing its check to another radio, and needs no action.
        if (!checked)
            return;
        // The flag marks that this toggle has acted. The zero-delay timer clears it on the next
        // pass of the event loop, so it only catches the click that belongs to this same toggle.
        m_linkToggled = true;
        QTimer::singleShot(0, this, [this] { m_linkToggled = false; });
        onLinkRadio(link);
    }));
    // A click on the radio that is already checked toggles nothing, so the flag is false and the
    // link is chosen again here.
    connect(m_linkGroup, &QButtonGroup::idClicked, this, [this](int link) {
        if (std::exchange(m_linkToggled, false))
            return; // this click has just checked it
        onLinkRadio(link);
    });
    // The Ethernet radio takes the RS232 radio's place; one of them is hidden.
    grid->addWidget(m_rs232, 0, 0, 1, 2);
    // Both radios take the same cell, columns 0 and 1 of row 0. This only works because applyModel
    // always hides one of them.
    grid->addWidget(m_ethernet, 0, 0, 1, 2);
    grid->addWidget(m_gsm, 0, 2, 1, 2);

    m_portLabel = makeLabel(QStringLiteral("Port:"), group);
    // The list is read again whenever it opens, besides the light poll.
    class PortCombo : public QComboBox {
    public:
        using QComboBox::QComboBox;
        // Set just after the combo is made; while it is empty, the popup opens without a fresh
        // poll.
        std::function<void()> beforePopup;
        void showPopup() override
        {
            if (beforePopup)
                beforePopup();
            QComboBox::showPopup();
        }
    };
    auto *portCombo = new PortCombo(group);
    m_portList = portCombo;
    // The watcher is built on ports::systemPorts. Its changed signal rebuilds the list, and
    // appeared can select the returning cable.
    m_portWatcher = new PortWatcher(ports::systemPorts, this);
    portCombo->beforePopup = [this] { m_portWatcher->poll(); };
    connect(m_portWatcher, &PortWatcher::changed, this, &MainWindow::fillPortList);
    connect(m_portWatcher, &PortWatcher::appeared, this, [this](const PortDescription &p) {
        // The logger's cable, plugged in again under another name.
        if (!m_model.serialOpen() && !m_lastCableSerial.isEmpty() && p.serialNumber == m_lastCableSerial) {
            const int i = m_portList->findText(ports::label(p));
            if (i >= 0)
                m_portList->setCurrentIndex(i);
        }
    });
    m_model.setPortDescriber([this](const QString &path) {
        const PortDescription p = m_portWatcher->byPath(path);
        // A path the watcher does not know is described by the path itself.
        return p.path.isEmpty() ? path : ports::whatItWas(p);
    });
    m_portList->setEditable(true);
    m_portList->setMinimumWidth(200);
    // NoInsert keeps a typed path out of the list: it stays edit text, which ports::pathOf reads
    // when connecting.
    m_portList->setInsertPolicy(QComboBox::NoInsert);
    m_portLabel->setBuddy(m_portList);
    m_portList->setAccessibleName(QStringLiteral("Port:"));
    m_connect = makeButton(QStringLiteral("Connect"), QStringLiteral("connect"), group);
    m_serialState = new QLabel(group);
    m_serialState->setAccessibleName(QStringLiteral("Serial connection state"));
    grid->addWidget(m_portLabel, 1, 0);
    grid->addWidget(m_portList, 1, 1);
    grid->addWidget(m_connect, 1, 2);
    grid->addWidget(m_serialState, 1, 3);

    m_connectionLabel = makeLabel(QStringLiteral("Connection"), group);
    m_connectionList = new ui::ConnectionList(group);
    m_connectionList->setAccessibleName(QStringLiteral("Connection"));
    m_connectionLabel->setBuddy(m_connectionList);
    grid->addWidget(m_connectionLabel, 2, 0);
    grid->addWidget(m_connectionList, 2, 1);

    // Ethernet layout (same places)
    m_ethConnectionLabel = makeLabel(QStringLiteral("Connection"), group);
    m_ethConnectionList = new ui::ConnectionList(group);
    m_ethConnectionList->setAccessibleName(QStringLiteral("Connection ID"));
    m_ethConnectionLabel->setBuddy(m_ethConnectionList);
    m_ethConnect = makeButton(QStringLiteral("Connect"), QStringLiteral("ethernetConnect"), group);
    m_ethConnect->setAccessibleName(QStringLiteral("Ethernet Connect"));
    m_ethState = new QLabel(group);
    m_ethState->setAccessibleName(QStringLiteral("Ethernet connection state"));
    m_autoScan = makeButton(QStringLiteral("Auto Scan"), QStringLiteral("autoScan"), group);
    // The Ethernet controls take the same grid cells as the serial ones (row 1) and the connection
    // row (row 2); applyModel and showLink show only one set.
    grid->addWidget(m_ethConnectionLabel, 1, 0);
    grid->addWidget(m_ethConnectionList, 1, 1);
    grid->addWidget(m_ethConnect, 1, 2);
    grid->addWidget(m_ethState, 1, 3);
    grid->addWidget(m_autoScan, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(m_connect, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
    // The list fills itself from the model's serial connection ids, and it is also given the GSM
    // book path.
    m_connectionList->setSource([this] { return m_model.serialConnectionIds(); }, m_model.session().phoneBook().gsmBookPath());
    // activated fires only on a user choice, not on setCurrentIndex, so refilling or clearing the
    // list never chooses a device.
    connect(m_connectionList, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_model.chooseSerialDevice(m_connectionList->itemText(index).toLocal8Bit()); });
}

void MainWindow::buildReadGroup(QWidget *group)
{
    auto *grid = new QGridLayout(group);
    // Each button is also stored by object name in m_buttons, which button() searches before
    // falling back to findChild.
    auto add = [&](const QString &text, const QString &name, int row, int col) {
        QPushButton *b = makeButton(text, name, group);
        b->setMinimumWidth(64);
        grid->addWidget(b, row, col);
        m_buttons.insert(name, b);
        return b;
    };
    QPushButton *read1 = add(QStringLiteral("#1"), QStringLiteral("read1"), 0, 0);
    // With auto-default off on every other button, Enter always reads block 1, whatever has focus.
    read1->setDefault(true); // Enter triggers "#1"
    read1->setAutoDefault(true);
    read1->setAccessibleName(QStringLiteral("#1"));
    QPushButton *read2 = add(QStringLiteral("#2"), QStringLiteral("read2"), 0, 1);
    QPushButton *read3 = add(QStringLiteral("#3"), QStringLiteral("read3"), 0, 2);
    QPushButton *status = add(QStringLiteral("  Status"), QStringLiteral("status"), 0, 3);
    QPushButton *clear = add(QStringLiteral("Clear"), QStringLiteral("clear"), 1, 0);
    QPushButton *ver = add(QStringLiteral("Ver"), QStringLiteral("ver"), 1, 1);
    m_batch = add(QStringLiteral(" Batch"), QStringLiteral("batch"), 1, 2);
    m_init = add(QStringLiteral("Init"), QStringLiteral("init"), 1, 3);
    // Init and M ver share cell (1, 3); showLink shows Init for RS232 and Ethernet and M ver for
    // the GSM modem.
    m_modemVersion = add(QStringLiteral("M ver"), QStringLiteral("modemVersion"), 1, 3);
    m_modemVersion->hide();

    // The read buttons go through readBlock, which asks before unsent edits are overwritten; the
    // other buttons call the model directly.
    connect(read1, &QPushButton::clicked, this, [this] { readBlock(1); });
    connect(read2, &QPushButton::clicked, this, [this] { readBlock(2); });
    connect(read3, &QPushButton::clicked, this, [this] { readBlock(3); });
    connect(status, &QPushButton::clicked, &m_model, &MainModel::statusQuery);
    connect(clear, &QPushButton::clicked, &m_model, &MainModel::clearPages);
    connect(ver, &QPushButton::clicked, &m_model, &MainModel::versionQuery);
    connect(m_batch, &QPushButton::clicked, &m_model, &MainModel::batchButton);
    connect(m_init, &QPushButton::clicked, &m_model, &MainModel::init);
    connect(m_modemVersion, &QPushButton::clicked, &m_model, &MainModel::modemVersion);
}

void MainWindow::buildTabs(QWidget *parent)
{
    m_topTabs = new QTabBar(parent);
    m_topTabs->setAccessibleName(QStringLiteral("Views"));
    m_topTabs->setExpanding(false);
    m_topTabs->setDrawBase(true);
    // Top tab indices are fixed: 0 phone book, 1 the model's own sheet, 2 data logs. Index 3 is
    // the Network tab, added only for ModelOrvelB or when Ethernet is chosen. onTopTabChanged and
    // ShowTab rely on these numbers.
    m_topTabs->addTab(ui::tabIcon(false), QStringLiteral("Phone Book  "));
    m_topTabs->addTab(ui::tabIcon(false), modelName(m_model.modelCode()) + QStringLiteral("  "));
    m_topTabs->addTab(ui::tabIcon(false), QStringLiteral("Data Logs "));

    // Phone book container
    m_phoneBookTabs = new QTabWidget(parent);
    m_phoneBookTabs->setAccessibleName(QStringLiteral("Phone Book"));
    m_phoneBookPage = new PhoneBookPage(m_pages.phoneBook(), m_phoneBookTabs);
    m_phoneBookTabs->addTab(m_phoneBookPage, QStringLiteral("  Phone Number  "));

    buildSheet(parent);

    // Ethernet Setting container
    m_ethernetTabs = new QTabWidget(parent);
    m_ethernetTabs->setAccessibleName(QStringLiteral("Ethernet Setting"));
    m_ethernetPage = new EthernetSettingPage(m_pages.ethernetSetting(), m_ethernetTabs);
    ui::scrollInside(m_ethernetPage);
    m_ethernetTabs->addTab(m_ethernetPage, QStringLiteral("   Ethernet Setting   "));
    // Hidden until the Network tab (index 3) is shown.
    m_ethernetTabs->hide();

    buildLogView(parent);
    connect(m_topTabs, &QTabBar::currentChanged, this, &MainWindow::onTopTabChanged);
}

void MainWindow::buildSheet(QWidget *parent)
{
    m_sheet = new QTabWidget(parent);
    m_sheet->setAccessibleName(QStringLiteral("Settings"));
    m_sheet->setUsesScrollButtons(true);
    {
        // Eight tabs must fit on a 1024 pixel wide window.
        QFont f = m_sheet->tabBar()->font();
        // Shrinks the tab font to 90% and turns eliding off, so the labels stay whole and the
        // scroll buttons cover any overflow.
        f.setPointSizeF(f.pointSizeF() * 0.9);
        m_sheet->tabBar()->setFont(f);
        m_sheet->tabBar()->setElideMode(Qt::ElideNone);
    }
    // Each page is built on its own model from the page set, and the page set outlives the pages,
    // as the destructor's comment explains.
    m_deviceSetupPage = new DeviceSetupPage(m_pages.deviceSetup(), m_sheet);
    m_analogChannelPage = new AnalogChannelPage(m_pages.analogChannel(), m_sheet);
    m_digitalChannelPage = new DigitalChannelPage(m_pages.digitalChannel(), m_sheet);
    m_relayOutputPage = new RelayOutputPage(m_pages.relayOutput(), m_sheet);
    m_adAlarmPage = new AlarmMessagePage(m_pages.adAlarmMessage(), m_sheet);
    m_inAlarmPage = new AlarmMessagePage(m_pages.inAlarmMessage(), m_sheet);
    m_dataRecordPage = new DataRecordPage(m_pages.dataRecord(), m_sheet);
    m_batchSetupPage = new BatchSetupPage(m_pages.batchSetup(), &m_pages.compareRun(), m_sheet);
    m_batchSetupPage->setBackupRun(&m_pages.backupRun());
    const QWidget *pages[] = {m_deviceSetupPage,    m_analogChannelPage, m_digitalChannelPage, m_relayOutputPage,
                              m_adAlarmPage,        m_inAlarmPage,       m_dataRecordPage,     m_batchSetupPage};
    // pages and kSheetTabs are walked with the same index i, so their orders must match.
    for (int i = 0; i < int(std::size(pages)); ++i) {
        ui::scrollInside(const_cast<QWidget *>(pages[i]));
        m_sheet->addTab(const_cast<QWidget *>(pages[i]), QString::fromLatin1(kSheetTabs[i]));
    }
    m_sheet->hide();
}

void MainWindow::buildLogView(QWidget *parent)
{
    m_logView = new QWidget(parent);
    m_logView->setObjectName(QStringLiteral("dataLogs"));
    auto *logs = new QVBoxLayout(m_logView);
    logs->setContentsMargins(0, 0, 0, 0);
    const QDateTime now = clock().now();
    // Both headers are stamped with a time taken once, when the view is built.
    m_dataLogsHeader = makeLabel(QString::fromLatin1(formatTime(now, DataLogsHeader)), m_logView);
    m_dataLogs = new QPlainTextEdit(m_logView);
    m_dataLogs->setReadOnly(true);
    m_dataLogs->setAccessibleName(QStringLiteral("Data logs"));
    m_dataLogsHeader->setBuddy(m_dataLogs);
    m_sendLogsHeader = makeLabel(QString::fromLatin1(formatTime(now, SendLogsHeader)), m_logView);
    m_sendLogs = new QPlainTextEdit(m_logView);
    m_sendLogs->setReadOnly(true);
    m_sendLogs->setAccessibleName(QStringLiteral("Send Command logs"));
    m_sendLogsHeader->setBuddy(m_sendLogs);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_dataLogs->setFont(mono);
    m_sendLogs->setFont(mono);
    // Read-only panes that only grow: no undo history.
    m_dataLogs->document()->setUndoRedoEnabled(false);
    m_sendLogs->document()->setUndoRedoEnabled(false);
    m_bufferClear = makeButton(QStringLiteral("Buffer Clear"), QStringLiteral("bufferClear"), m_logView);
    logs->addWidget(m_dataLogsHeader);
    logs->addWidget(m_dataLogs, 3);
    logs->addWidget(m_sendLogsHeader);
    logs->addWidget(m_sendLogs, 2);
    m_saveLog = makeButton(QStringLiteral("Save Log..."), QStringLiteral("saveLog"), m_logView);
    m_saveLog->setToolTip(QStringLiteral("Save every sent and received text of this session to a file (Ctrl+S)"));
    auto *clearRow = new QHBoxLayout;
    clearRow->addStretch();
    clearRow->addWidget(m_saveLog);
    clearRow->addWidget(m_bufferClear);
    logs->addLayout(clearRow);
    m_logView->hide();
    connect(m_bufferClear, &QPushButton::clicked, &m_model, &MainModel::clearLogs);
    // The default file name carries a yyyyMMdd-HHmmss stamp and is placed in the start folder. A
    // cancelled dialog saves nothing, and the folder is remembered only after a choice is made.
    auto chooseAndSave = [this] {
        const QString stamp = clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        SaveLogDialog dialog(ui::folders::inStart(QStringLiteral("kaspen-log-%1.txt").arg(stamp)), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        ui::folders::remember(dialog.path());
        saveLog(dialog.path(), dialog.includePasswords());
    };
    connect(m_saveLog, &QPushButton::clicked, this, chooseAndSave);
    // Anywhere on the Data Logs tab, the tab itself included.
    auto *saveShortcut = new QShortcut(QKeySequence::Save, this);
    saveShortcut->setContext(Qt::WindowShortcut);
    connect(saveShortcut, &QShortcut::activated, this, [this, chooseAndSave] {
        // The window-wide shortcut also fires on other tabs, where it does nothing.
        if (m_logView->isVisible())
            chooseAndSave();
    });
}

void MainWindow::applyModel()
{
    const int model = m_model.modelCode();
    // The start-up radio is the model's layout, not a choice of the user.
    const QSignalBlocker quiet(m_linkGroup);
    const Link start = startLinkOf(model);
    // The link is set in the session directly as well as by checking its radio, since the signal
    // blocker keeps the radio's toggle from reaching onLinkRadio.
    m_model.session().setLink(start);
    m_linkGroup->button(start)->setChecked(true);
    // Both records start with codes::None, which marks that no command has been sent on either
    // link.
    m_model.session().serialRecord().commandCode = codes::None;
    m_model.session().ethernetRecord().commandCode = codes::None;
    // Model specific layout
    if (start != LinkEthernet) {
        for (QWidget *w : {static_cast<QWidget *>(m_ethernet), static_cast<QWidget *>(m_autoScan),
                           static_cast<QWidget *>(m_ethConnect), static_cast<QWidget *>(m_ethConnectionList),
                           static_cast<QWidget *>(m_ethConnectionLabel), static_cast<QWidget *>(m_ethState),
                           static_cast<QWidget *>(m_saveExit)})
            w->hide();
    } else {
        m_rs232->hide();
        m_portLabel->setText(QStringLiteral(" IP: "));
        for (QWidget *w : {static_cast<QWidget *>(m_portLabel), static_cast<QWidget *>(m_portList),
                           static_cast<QWidget *>(m_connect), static_cast<QWidget *>(m_connectionLabel),
                           static_cast<QWidget *>(m_serialState), static_cast<QWidget *>(m_connectionList)})
            w->hide();
    }
    m_serialState->setPixmap(ui::stateBitmap(BitmapIdle));
    m_ethState->setPixmap(ui::stateBitmap(BitmapIdle));
    m_resultPicture->setPixmap(ui::stateBitmap(BitmapIdle));

    // Adapters that come and go show up within two seconds.
    m_portWatcher->start(2000);
    fillPortList();

    // Tabs: ORVEL-B gets the Network tab and starts on it, then tab 1 is chosen.
    if (model == ModelOrvelB) {
        m_topTabs->insertTab(3, ui::tabIcon(false), QStringLiteral("  Network    "));
        m_model.setNetworkTab(true);
        selectTopTab(3);
    }
    // Tab 0 gets the selected icon here, but selectTopTab below sets every icon again from the tab
    // actually chosen.
    m_topTabs->setTabIcon(0, ui::tabIcon(true));
    m_pages.phoneBook().followLink(start);
    if (model == ModelOrvelB)
        m_pages.ethernetSetting().lockLocalIp();

    selectTopTab(1);
    setWindowTitle(QStringLiteral("KASPEN Setup -  ") + modelName(model));

    // The start notice: the batch list shows the (empty) table.
    m_pages.batchSetup().listTable(false);

    // Both page sets stay disabled until the model's settingsSheetEnabled signal (for the sheet)
    // or other code turns them on.
    m_sheet->setEnabled(false);
    m_ethernetTabs->setEnabled(false);
    refreshStatus();
}

void MainWindow::fillPortList()
{
    // A path the user typed (or the port chosen) stays chosen.
    const QString keep = m_portList->count() ? ports::pathOf(m_portList->currentText()) : QString();
    m_portList->clear();
    // The demo port is always item 0, which is also the fallback when nothing matches.
    m_portList->addItem(demoPortName());
#ifdef Q_OS_WIN
    // On Windows, COM1 to COM16 are always listed whether or not they exist, and one the watcher
    // knows is shown with its description.
    for (int i = 1; i <= 16; ++i) {
        const QString name = QStringLiteral("COM%1").arg(i);
        const PortDescription known = m_portWatcher->byPath(name);
        m_portList->addItem(known.path.isEmpty() ? name : ports::label(known));
    }
#else
    for (const PortDescription &p : m_portWatcher->ports())
        m_portList->addItem(ports::label(p));
#endif
    int index = 0;
    // There is no break, so when several items share the path, the last one wins. An empty keep
    // skips the loop.
    for (int i = 0; !keep.isEmpty() && i < m_portList->count(); ++i)
        if (ports::pathOf(m_portList->itemText(i)) == keep)
            index = i;
    m_portList->setCurrentIndex(index);
    if (!keep.isEmpty() && ports::pathOf(m_portList->currentText()) != keep)
        m_portList->setEditText(keep);
}

bool MainWindow::saveLog(const QString &path, bool includePasswords)
{
    QString error;
    // The third argument is true when the user left passwords out of the file.
    if (m_model.journal().save(path, &error, !includePasswords))
        return true;
    // On failure the error text is shown with the path in the platform's separators, and false is
    // returned to the caller.
    showError(QStringLiteral("Cannot save the log %1 !\n%2").arg(QDir::toNativeSeparators(path), error));
    return false;
}

QLabel *MainWindow::statusText() const
{
    return m_statusText;
}

QComboBox *MainWindow::connectionList() const
{
    return m_connectionList;
}

QPushButton *MainWindow::button(const QString &objectName) const
{
    // Read-group buttons are found in the map; any other button by object name among the window's
    // children; otherwise null.
    if (QPushButton *b = m_buttons.value(objectName))
        return b;
    return findChild<QPushButton *>(objectName);
}

void MainWindow::ShowTab(int n)
{
    // Hides all four containers, the log view included, then shows one: 0 the phone book, 3 the
    // Ethernet pages, any other number the sheet.
    for (QWidget *w : {static_cast<QWidget *>(m_phoneBookTabs), static_cast<QWidget *>(m_sheet),
                       static_cast<QWidget *>(m_ethernetTabs), m_logView})
        w->hide();
    if (n == 0)
        m_phoneBookTabs->show();
    else if (n == 3)
        m_ethernetTabs->show();
    else
        m_sheet->show();
}

void MainWindow::selectTopTab(int index)
{
    // setCurrentIndex emits currentChanged only when the index changes, so a tab already current
    // is handled directly. This keeps the containers in step after a layout change.
    if (m_topTabs->currentIndex() == index)
        onTopTabChanged(index);
    else
        m_topTabs->setCurrentIndex(index);
}

void MainWindow::onTopTabChanged(int index)
{
    switch (index) {
    case 0: ShowTab(0); break;
    // Passes 1 plus the model code, so which container shows depends on the code: a sum of 0 or 3
    // picks the phone book or the Ethernet pages, any other sum the sheet.
    case 1: ShowTab(1 + m_model.modelCode()); break;
    // The log view is not a ShowTab case, so it is shown here after the other three are hidden.
    case 2:
        for (QWidget *w : {static_cast<QWidget *>(m_phoneBookTabs), static_cast<QWidget *>(m_sheet),
                           static_cast<QWidget *>(m_ethernetTabs)})
            w->hide();
        m_logView->show();
        break;
    case 3: ShowTab(3); break;
    default: break;
    }
    // Only the current tab gets the selected icon; every other tab is reset.
    for (int i = 0; i < m_topTabs->count(); ++i)
        m_topTabs->setTabIcon(i, ui::tabIcon(i == index));
}

void MainWindow::selectLinkRadio(int link)
{
    // Any link other than RS232 or the GSM modem selects the Ethernet radio.
    QRadioButton *radio = link == LinkRs232 ? m_rs232 : link == LinkGsmModem ? m_gsm : m_ethernet;
    // The RS232 and GSM radios are disabled while a serial port is open, so a remembered or
    // requested link cannot change the link under an open port.
    if (!radio->isEnabled())
        return;
    // setChecked on a checked radio toggles nothing, so the link would never be chosen without
    // this direct call.
    if (radio->isChecked())
        onLinkRadio(link);
    else
        radio->setChecked(true); // the toggle chooses the link
}

void MainWindow::onLinkRadio(int link)
{
    // The session's link is read after showLink, so it reflects what the model's selectLink did.
    showLink(link);
    // The serial links are remembered once a port has opened on them.
    if (m_model.session().link() == LinkEthernet)
        ui::prefs::setLastLink(m_model.modelCode(), LinkEthernet);
    m_statusLine->refresh();
}

void MainWindow::showLink(int link)
{
    const bool orvelB = m_model.modelCode() == ModelOrvelB;
    auto removeNetworkTab = [this] {
        // A count above 3 means index 3, the Network tab, exists.
        if (m_topTabs->count() > 3)
            m_topTabs->removeTab(3);
    };
    switch (link) {
    // RS232 shows Init and Batch, and hides M ver, the Ethernet pages and the Network tab, before
    // the model switches links and tab 1 is shown.
    case LinkRs232:
        m_init->show();
        m_batch->show();
        ui::setCaption(m_batch, QStringLiteral("Batch"));
        m_modemVersion->hide();
        m_ethernetTabs->hide();
        removeNetworkTab();
        m_model.selectLink(LinkRs232);
        selectTopTab(1);
        break;
    case LinkGsmModem:
        m_init->hide();
        m_batch->show();
        // On the GSM modem the Batch button is captioned M test; RS232 and Ethernet set it back to
        // Batch.
        ui::setCaption(m_batch, QStringLiteral("M test"));
        m_modemVersion->show();
        removeNetworkTab();
        selectTopTab(1);
        // Only ModelOrvelB swaps the serial row in for the Ethernet row. Other models already show
        // the serial row from applyModel.
        if (orvelB) {
            m_portLabel->setText(QStringLiteral(" Port: "));
            for (QWidget *w : {static_cast<QWidget *>(m_portLabel), static_cast<QWidget *>(m_portList),
                               static_cast<QWidget *>(m_connect), static_cast<QWidget *>(m_connectionLabel),
                               static_cast<QWidget *>(m_serialState), static_cast<QWidget *>(m_connectionList)})
                w->show();
            for (QWidget *w : {static_cast<QWidget *>(m_saveExit), static_cast<QWidget *>(m_autoScan),
                               static_cast<QWidget *>(m_ethConnectionList), static_cast<QWidget *>(m_ethConnect),
                               static_cast<QWidget *>(m_ethConnectionLabel), static_cast<QWidget *>(m_ethState)})
                w->hide();
        }
        m_model.selectLink(LinkGsmModem);
        break;
    case LinkEthernet: {
        // Models other than ModelOrvelB have no Ethernet layout, and the call changes nothing.
        if (!orvelB)
            return;
        m_init->show();
        ui::setCaption(m_batch, QStringLiteral("Batch"));
        m_modemVersion->hide();
        // Whether the model already has the Network tab is read before the link changes. The tab
        // is inserted at index 3 and shown only when the model had none.
        const bool addTab = !m_model.networkTab();
        m_model.selectLink(LinkEthernet);
        if (addTab) {
            m_topTabs->insertTab(3, ui::tabIcon(false), QStringLiteral("   Network    "));
            selectTopTab(3);
        }
        m_portLabel->setText(QStringLiteral(" IP: "));
        for (QWidget *w : {static_cast<QWidget *>(m_portLabel), static_cast<QWidget *>(m_portList),
                           static_cast<QWidget *>(m_connect), static_cast<QWidget *>(m_connectionLabel),
                           static_cast<QWidget *>(m_serialState), static_cast<QWidget *>(m_connectionList)})
            w->hide();
        for (QWidget *w : {static_cast<QWidget *>(m_autoScan), static_cast<QWidget *>(m_ethConnectionList),
                           static_cast<QWidget *>(m_ethConnect), static_cast<QWidget *>(m_ethConnectionLabel),
                           static_cast<QWidget *>(m_ethState), static_cast<QWidget *>(m_saveExit)})
            w->show();
        break;
    }
    default:
        break;
    }
}

void MainWindow::onConnectClicked()
{
    const QString path = ports::pathOf(m_portList->currentText());
    // Read before the toggle, because the toggle changes the open state.
    const bool opening = !m_model.serialOpen();
    // Only a successful open records the cable's serial number (for the appeared handler), the
    // link and the port. A close records nothing.
    if (m_model.toggleSerialConnection(path) && opening) {
        m_lastCableSerial = m_portWatcher->byPath(path).serialNumber;
        ui::prefs::setLastLink(m_model.modelCode(), m_model.session().link());
        // The port is remembered together with the fixed 9600 that is passed here.
        ui::prefs::setLastPort(m_model.modelCode(), path, 9600);
    }
}

void MainWindow::onSerialStateChanged(bool open)
{
    ui::setCaption(m_connect, open ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    m_serialState->setPixmap(ui::stateBitmap(open ? BitmapSuccess : BitmapIdle));
    // An open port locks the serial radios and the port list, so the link and port cannot change
    // under it. The Ethernet radio is left as it is.
    m_rs232->setEnabled(!open);
    m_gsm->setEnabled(!open);
    m_portList->setEnabled(!open);
}

void MainWindow::refillConnectionList()
{
    m_connectionList->refill();
}

void MainWindow::refreshStatus()
{
    const CommandExchange &x = m_model.exchange();
    // Example: when the activity is "Reading", the first tick finds no "Reading…" at the start of
    // the text and calls showText. Later ticks find it and only replace the text with setText.
    if (x.running()) {
        // What runs and how long it has waited, from its first moment on;
        // announced once, then only the seconds move.
        const QString busy = x.busyText();
        if (!m_statusText->text().startsWith(x.activity() + QChar(0x2026)))
            m_statusText->showText(busy);
        else
            m_statusText->setText(busy);
        m_statusText->setToolTip(x.waitingText());
    } else {
        m_statusText->showText(x.statusText());
        m_statusText->setToolTip(QString());
    }
    m_resultPicture->setPixmap(ui::stateBitmap(x.resultPicture()));
    m_resultPicture->setAccessibleDescription(x.statusText());
    m_progress->setVisible(x.progressVisible());
    // Clamped to 0–100, the bar's range, so 130 shows as full and -5 as empty.
    m_progress->setValue(qBound(0, x.progressPosition(), 100));
    m_stop->setVisible(x.progressVisible());
    // An empty caption leaves the Stop button with the last caption it was given.
    if (!x.stopButtonText().isEmpty())
        ui::setCaption(m_stop, x.stopButtonText());
}

void MainWindow::refreshPanes()
{
    // Each pane keeps its own shown buffer, so showPane can insert only what is new in that pane.
    showPane(m_dataLogs, m_model.dataLogs(), m_dataLogsShown);
    showPane(m_sendLogs, m_model.sendLogs(), m_sendLogsShown);
}

void MainWindow::showSheetPage(int index)
{
    // A backup or comparison reads block after block: the Batch Setup page,
    // with its progress, stays in view.
    if (m_pages.backupRun().running() || m_pages.compareRun().running())
        return;
    // Indices outside the sheet are ignored.
    if (index >= 0 && index < m_sheet->count())
        m_sheet->setCurrentIndex(index);
}

void MainWindow::applyScreenSize(const QSize &screen)
{
    const int h = screen.height();
    const int w = screen.width();
    // Example: 1920 x 1080 gives 1632 x 918 (85% each way). 1280 x 800 gives 1088 x 768, since 85%
    // of 800 is only 680.
    if (h > 720 && w >= 1024) {
        // Room to spare: most of the screen, never less than 1024 x 768.
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        resize(qMax(1024, w * 85 / 100), qMax(768, h * 85 / 100));
    } else if (h == 720) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        resize(1024, 720);
    } else if (h == 600 && w == 800) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        resize(800, 600);
    } else if (h == 600 && w == 1280) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        resize(1024, 600);
    } else if (screen.isValid()) {
        // Any other screen (a small one, or a large one at a high scale):
        // the whole of it, scrolled where the content does not fit.
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        resize(screen);
    }
}

QWidget *MainWindow::shownPage() const
{
    // isVisibleTo(this) answers even before the window itself is shown. The sheet is tried first,
    // and the log view is the answer when no container is visible.
    for (const QTabWidget *container : {m_sheet, m_phoneBookTabs, m_ethernetTabs}) {
        if (container->isVisibleTo(this))
            return container->currentWidget();
    }
    return m_logView;
}

void MainWindow::openUserGuide()
{
    m_guide->open(guide::topicOf(shownPage()));
}

void MainWindow::showAbout()
{
    // A stack dialog run with exec; its labels and button box are its children and go with it when
    // the function returns.
    QDialog box(this);
    box.setWindowTitle(QStringLiteral("About KASPEN_Setup"));
    auto *layout = new QHBoxLayout(&box);
    auto *icon = new QLabel(&box);
    icon->setPixmap(ui::applicationIcon().pixmap(48, 48));
    layout->addWidget(icon);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("KASPEN_Setup Version 1.0.4"), &box));
    auto *ok = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    connect(ok, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    right->addWidget(ok);
    layout->addLayout(right);
    box.exec();
}

void MainWindow::watchUnsentEdits()
{
    m_unsent = new ui::UnsentEdits(this);
    // The Batch Setup page is not watched, so its edits never count as unsent.
    for (int i = 0; i < m_sheet->count(); ++i)
        if (m_sheet->widget(i) != m_batchSetupPage)
            m_unsent->watch(m_sheet->widget(i));
    m_unsent->watch(m_ethernetTabs);
    connect(&m_model.exchange(), &CommandExchange::started, m_unsent, &ui::UnsentEdits::commandStarted);
    // Marked edits count as set only when the exchange ends with ResultSuccess.
    connect(&m_model, &MainModel::exchangeFinished, m_unsent,
            [this](int, int result, const QString &) { m_unsent->commandFinished(result == ResultSuccess); });
    // A read reply or Clear puts the logger's values (or none) into the page.
    auto follow = [this](auto *model, auto signal, QWidget *page) {
        connect(model, signal, m_unsent, [this, page] { m_unsent->clear(page); });
    };
    follow(&m_pages.deviceSetup(), &DeviceSetupModel::valuesReplaced, m_deviceSetupPage);
    follow(&m_pages.analogChannel(), &AnalogChannelModel::valuesReplaced, m_analogChannelPage);
    follow(&m_pages.digitalChannel(), &DigitalChannelModel::valuesReplaced, m_digitalChannelPage);
    follow(&m_pages.relayOutput(), &RelayOutputModel::valuesReplaced, m_relayOutputPage);
    follow(&m_pages.adAlarmMessage(), &AlarmMessageModel::valuesReplaced, m_adAlarmPage);
    follow(&m_pages.inAlarmMessage(), &AlarmMessageModel::valuesReplaced, m_inAlarmPage);
    follow(&m_pages.dataRecord(), &DataRecordModel::cleared, m_dataRecordPage);
    follow(&m_pages.ethernetSetting(), &EthernetSettingModel::cleared, m_ethernetPage);
}

void MainWindow::readBlock(int n)
{
    // The pages that take the block's reply, and what they hold unsent.
    const int code = n == 1 ? codes::ReadBlock1 : n == 2 ? codes::ReadBlock2 : codes::ReadBlock3;
    const std::pair<const ReplyHandler *, QWidget *> readers[] = {
        {&m_pages.deviceSetup(), m_deviceSetupPage},   {&m_pages.analogChannel(), m_analogChannelPage},
        {&m_pages.digitalChannel(), m_digitalChannelPage}, {&m_pages.relayOutput(), m_relayOutputPage}};
    QStringList names;
    // Only pages whose reply handler is routed for this block's code are checked. Example: if #1
    // feeds the Device Setup and Analog Channel pages and only the latter has marked edits, the
    // question lists just that page's marked names.
    for (const ReplyHandler *handler : m_model.session().replyRoutes().handlersOf(code))
        for (const auto &[reader, page] : readers)
            if (reader == handler)
                names << m_unsent->marked(page);
    if (!names.isEmpty()) {
        const QString question = QStringLiteral("These changes are not set yet:\n%1\n\n#%2 reads the logger's values "
                                                "and replaces them. Read anyway?")
                                     .arg(names.join(QStringLiteral(", ")))
                                     .arg(n);
        // Declining leaves the unsent edits in place and sends nothing.
        if (!messages().confirm(QStringLiteral("#%1").arg(n), question))
            return;
    }
    m_model.readBlock(n);
}

void MainWindow::connectRunProgress()
{
    BatchSetupModel &batch = m_batchSetupPage->model();
    connect(&batch, &BatchSetupModel::runProgress, m_statusLine, &ui::StatusLine::showRun);
}

void MainWindow::restoreChoices()
{
    const int model = m_model.modelCode();
    const int link = ui::prefs::lastLink(model);
    // A remembered link is applied only when the model offers it: RS232 or GSM for ModelOrvelA,
    // GSM or Ethernet for any other model. Any other value is ignored.
    const bool allowed = model == ModelOrvelA ? (link == LinkRs232 || link == LinkGsmModem)
                                              : (link == LinkGsmModem || link == LinkEthernet);
    if (allowed && link != m_model.session().link())
        selectLinkRadio(link);
    const QString port = ui::prefs::lastPort(model);
    if (!port.isEmpty()) {
        int i = -1;
        // Matching is by path, so a port remembered under one label still matches after its
        // description changes. A port no longer listed is restored as edit text.
        for (int n = 0; n < m_portList->count() && i < 0; ++n)
            if (ports::pathOf(m_portList->itemText(n)) == ports::pathOf(port))
                i = n;
        if (i >= 0)
            m_portList->setCurrentIndex(i);
        else
            m_portList->setEditText(port);
    }
}

bool MainWindow::busy()
{
    Session &s = m_model.session();
    // Any open or running state counts: an open serial port, an Ethernet connection, a running
    // exchange, a record in progress on either link, or a running batch.
    return s.serialOpen() || s.ethernetConnected() || m_model.exchange().running() || s.serialRecord().inProgress
        || s.ethernetRecord().inProgress || m_batchSetupPage->model().running();
}

void MainWindow::reject()
{
    // Esc, the window's close button and File > Exit all end here.
    if (busy() && !messages().confirm(QStringLiteral("KASPEN Setup"), QStringLiteral("Disconnect and close KASPEN Setup?")))
        return;
    // When nothing is busy, the window closes without a question.
    QDialog::reject();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+I sends the reset command; the key is then processed normally.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat is skipped, so holding the keys sends the command once.
        if (key->key() == Qt::Key_I && (key->modifiers() & Qt::ControlModifier) && !key->isAutoRepeat()) {
            // The filter sees the key once per widget it travels through:
            // act on its first receiver only.
            QWidget *focus = QApplication::focusWidget();
            QWidget *target = focus ? focus : this;
            if (watched == target && (target == this || isAncestorOf(target)))
                m_model.resetShortcut();
        }
    }
    // The base class's result is returned rather than true, so the key goes on to its receivers.
    return QDialog::eventFilter(watched, event);
}

} // namespace kaspen
