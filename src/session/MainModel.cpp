/*
 * Ties the session, command exchange, reply dispatcher, Ethernet modules and Ethernet connection
 * together, and serves the main window's commands. The constructor routes the session's sent and
 * received text to the dispatcher, the exchange, the log journal and the SMS tracker, and keeps
 * the two log panes by prepending each entry. The model tracks which logger the shown values
 * belong to and when they were read, so that a line can name them once the link is gone. The other
 * methods check the link and port state, show a message when they refuse, and build an Outgoing
 * for Session::send; runToEnd waits in a local event loop until the exchange finishes.
 */
#include "session/MainModel.h"
#include "base/MessageSink.h"
#include "base/Clock.h"
#include "protocol/CommandCodes.h"
#include "session/LogPanes.h"
#include "records/ConfigFile.h"
#include "links/SerialLine.h"

#include <QDir>
#include <QFileInfo>
#include "sim/Demo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>

namespace kaspen {

MainModel::MainModel(int modelCode, QObject *parent)
    : QObject(parent), m_session(modelCode), m_exchange(m_session), m_dispatcher(m_session), m_modules(m_session),
      m_ethernetLink(m_session, m_modules)
{
    // Both records start with no command code, and humidity calibration starts off.
    m_session.serialRecord().commandCode = codes::None;
    m_session.ethernetRecord().commandCode = codes::None;
    m_session.profile().humidityCalibration = false;

    // WM_USER+2 (posted by the sender)
    connect(&m_session, &Session::commandSent, &m_exchange, &CommandExchange::StartCommandExchange);
    // WM_USER+20
    connect(&m_session, &Session::progressRequested, &m_exchange, &CommandExchange::showProgress);
    // WM_USER+30
    connect(&m_session, &Session::sendLogEntry, this, &MainModel::addSendLogEntry);
    // WM_USER+1 from the serial line
    connect(&m_session, &Session::serialTextReceived, &m_dispatcher, &ReplyDispatcher::intake);
    // onLineLost ends any serial exchange still waiting and closes the port.
    connect(&m_session, &Session::serialLineLost, this, &MainModel::onLineLost);
    // WM_USER+1 from the Ethernet link
    connect(&m_session, &Session::ethernetTextReceived, &m_dispatcher, &ReplyDispatcher::intake);
    // After the intake: a reply that ended its command ends the exchange now.
    connect(&m_session, &Session::serialTextReceived, &m_exchange, &CommandExchange::replyTaken);
    connect(&m_session, &Session::ethernetTextReceived, &m_exchange, &CommandExchange::replyTaken);

    connect(&m_exchange, &CommandExchange::statusChanged, this, &MainModel::statusChanged);
    // Parts left over from a reply that never completed must not join the
    // next one.
    connect(&m_exchange, &CommandExchange::started, this, [this] { m_dispatcher.accumulator().reset(); });
    connect(&m_exchange, &CommandExchange::finished, this, &MainModel::exchangeFinished);

    // The journal of everything on the wire, and the state of each SMS.
    connect(&m_session, &Session::bytesWritten, this, [this](const QByteArray &bytes) {
        // One clock reading serves both the journal and the SMS tracker, so their times agree.
        const QDateTime now = clock().now();
        m_journal.add(LogJournal::Sent, linkName(m_session.link()), bytes, now);
        // Only AT+BJSD= writes on the GSM modem link are passed to the SMS tracker.
        if (m_session.link() == LinkGsmModem && bytes.startsWith("AT+BJSD="))
            m_sms.commandWritten(bytes, now);
    });
    connect(&m_session, &Session::ethernetTextReceived, this, [this](const QByteArray &text) {
        // Ethernet replies are labelled Ethernet, whichever link is selected.
        m_journal.add(LogJournal::Received, linkName(LinkEthernet), text, clock().now());
    });
    connect(&m_session, &Session::serialTextReceived, this, [this](const QByteArray &text) {
        const QDateTime now = clock().now();
        m_journal.add(LogJournal::Received, linkName(m_session.link()), text, now);
        // A true return from the tracker marks the text as a late reply, and only such text gets a
        // pane entry here.
        if (m_session.link() == LinkGsmModem && m_sms.textReceived(text, now)) {
            // A reply after its time-out: shown, not lost.
            const QByteArray copy = "(late reply) " + dataLogsCopy(text);
            m_dataLogs = prependPaneEntry(m_dataLogs, copy, now);
            emit dataLogAdded(copy);
            emit panesChanged();
        }
    });
    // The reply to a text sent without an exchange ("#SE:0#"): shown, never
    // taken as a command's answer.
    connect(&m_session, &Session::asideTextReceived, this, [this](const QByteArray &sent, const QByteArray &reply) {
        const QDateTime now = clock().now();
        m_journal.add(LogJournal::Received, linkName(m_session.link()), reply, now);
        const QByteArray copy = "(reply to " + sent + ") " + dataLogsCopy(reply);
        m_dataLogs = prependPaneEntry(m_dataLogs, copy, now);
        emit dataLogAdded(copy);
        emit panesChanged();
    });
    connect(&m_exchange, &CommandExchange::finished, this, [this](int, int result, const QString &) {
        // Results reach the SMS tracker only while the GSM modem link is selected.
        if (m_session.link() == LinkGsmModem)
            m_sms.exchangeFinished(result, clock().now());
    });
    connect(&m_sms, &SmsTracker::stepReached, this, [this](const QString &line) {
        // SMS step lines go to the Send Command pane, converted to Latin-1.
        m_sendLogs = prependPaneEntry(m_sendLogs, line.toLatin1(), clock().now());
        emit panesChanged();
        emit smsStateChanged(line);
    });

    connect(&m_dispatcher, &ReplyDispatcher::firstStatusAccepted, this, &MainModel::firstStatusAccepted);
    connect(&m_dispatcher, &ReplyDispatcher::phoneBookChanged, this, &MainModel::phoneBookChanged);
    connect(&m_dispatcher, &ReplyDispatcher::dataLogEntry, this, [this](const QByteArray &copy) {
        m_dataLogs = prependPaneEntry(m_dataLogs, copy, clock().now());
        emit dataLogAdded(copy);
        emit panesChanged();
    });
    connect(&m_dispatcher, &ReplyDispatcher::connectionListChanged, this, &MainModel::connectionListChanged);
    connect(&m_dispatcher, &ReplyDispatcher::showSheetPage, this, &MainModel::showSheetPage);
    connect(&m_dispatcher, &ReplyDispatcher::enableSettingsSheet, this, [this] { emit settingsSheetEnabled(true); });
    connect(&m_dispatcher, &ReplyDispatcher::deviceVerified, this, &MainModel::deviceVerified);

    // Ethernet: what the UDP link ignored goes to the Data Logs; the end of
    // an unverified connect closes it. (The setup log's notices go to the
    // Data Logs the same way.)
    const auto addDataLog = [this](const QByteArray &what) {
        m_dataLogs = prependPaneEntry(m_dataLogs, what, clock().now());
        emit dataLogAdded(what);
        emit panesChanged();
    };
    connect(&m_ethernetLink, &EthernetConnection::ignoredDatagram, this, addDataLog);
    connect(&m_exchange, &CommandExchange::setupLogNotice, this, addDataLog);
    connect(&m_exchange, &CommandExchange::ethernetConnectTimedOut, &m_ethernetLink, &EthernetConnection::connectTimedOut);
    // deviceVerified also reaches MainModel's own signal and valuesOriginChanged.
    connect(&m_dispatcher, &ReplyDispatcher::deviceVerified, &m_ethernetLink, &EthernetConnection::verified);
    connect(&m_modules, &EthernetModules::ethernetBookChanged, this,
            [this] { emit phoneBookChanged(BookKind::Ethernet); });

    // The time of the values the pages show, and whether their logger is
    // still there.
    // (The connect-time query only verifies the logger: it reads no page's values.)
    connect(&m_exchange, &CommandExchange::finished, this, [this](int code, int result, const QString &) {
        // The values time moves only after a successful command that is not the connect-time
        // status query, while verified and with a logger chosen.
        if (result == ResultSuccess && code != codes::ConnectStatus && m_session.verified() && !m_valuesOf.isEmpty()) {
            m_valuesAt = clock().now();
            emit valuesOriginChanged();
        }
    });
    connect(&m_dispatcher, &ReplyDispatcher::deviceVerified, this, &MainModel::valuesOriginChanged);
    connect(&m_ethernetLink, &EthernetConnection::connectionChanged, this, &MainModel::valuesOriginChanged);
    // valuesLine depends on verification, so each change of link state asks for it again.
    connect(this, &MainModel::serialStateChanged, this, &MainModel::valuesOriginChanged);
}

void MainModel::loggerChosen(BookKind book, const QByteArray &id)
{
    // Choosing the same logger in the same book again keeps its values time; an empty ID is
    // ignored.
    if (id.isEmpty() || (book == m_valuesBook && id == m_valuesOf))
        return;
    const bool another = !m_valuesOf.isEmpty();
    m_valuesBook = book;
    m_valuesOf = id;
    // The time stays invalid until a command succeeds, so valuesLine is empty for the new logger.
    m_valuesAt = QDateTime();
    // Never one logger's values under another's ID.
    if (another)
        emit pagesCleared();
    emit valuesOriginChanged();
}

QString MainModel::valuesLine()
{
    // Empty while verified: the line speaks only of values kept after the link has gone.
    if (m_valuesOf.isEmpty() || !m_valuesAt.isValid() || m_session.verified())
        return QString();
    const QDateTime now = clock().now();
    // Values read today show only HH:mm; values from another day add the date in yyyy-MM-dd form.
    const QString at = m_valuesAt.date() == now.date() ? m_valuesAt.toString(QStringLiteral("HH:mm"))
                                                       : m_valuesAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return QStringLiteral("Values read from %1 at %2 \u2014 not connected").arg(QString::fromLocal8Bit(m_valuesOf), at);
}

bool MainModel::chooseEthernetDevice(const QByteArray &connectId, std::function<void(bool)> done)
{
    // A refusal (still connected) chooses nothing.
    if (!m_session.ethernetConnected() && !connectId.isEmpty())
        loggerChosen(BookKind::Ethernet, connectId);
    // Called even when the loggerChosen step was skipped, so chooseConnectionId can show its
    // refusal message.
    return m_modules.chooseConnectionId(connectId, std::move(done));
}

QList<QByteArray> MainModel::ethernetConnectionIds()
{
    PhoneBook &book = m_session.phoneBook();
    // The table is reloaded before listing, so IDs merged by a scan appear.
    book.LoadEthernetTable();
    QList<QByteArray> ids;
    for (const EthernetEntry &e : book.ethernetTable())
        ids << e.connectId;
    return ids;
}

MainModel::~MainModel()
{
    // The line is taken out of the session before it is closed.
    if (auto line = m_session.takeSerialLine())
        line->close();
}

void MainModel::selectLink(Link link)
{
    m_session.setLink(link);
    // The network tab follows whether Ethernet is the selected link.
    m_networkTab = link == LinkEthernet;
    emit linkChanged(link);
}

void MainModel::closeSerial()
{
    m_session.profile().humidityCalibration = false;
    if (auto line = m_session.takeSerialLine()) {
        line->close();
        // A lost line tells so from inside its own code: let it return first.
        line.release()->deleteLater();
    }
    // Only a serial verification is cleared; a verified Ethernet link stays verified.
    if (m_session.verified() && !m_session.onEthernet()) {
        m_session.setVerified(false);
        emit settingsSheetEnabled(false);
    }
    emit serialStateChanged(false);
}

namespace {
// Why a port could not be opened, with its name, as far as the file system
// tells.
QString portProblem(const QString &portText)
{
    const QString shown = QDir::toNativeSeparators(portText);
    // Relative names are not looked up on disk, only reported.
    if (!QDir::isAbsolutePath(portText))
        return QStringLiteral("%1 could not be opened as a serial port").arg(shown);
    const QFileInfo info(portText);
    if (!info.exists())
        return QStringLiteral("%1: no such file or device").arg(shown);
    if (info.isDir())
        return QStringLiteral("%1 is a directory, not a serial port").arg(shown);
    if (info.isFile())
        return QStringLiteral("%1 is a regular file, not a serial port").arg(shown);
    // The checks run from existence to permission; the last message covers a node that exists and
    // can be read and written.
    if (!info.isReadable() || !info.isWritable())
        return QStringLiteral("%1: no permission to read and write it").arg(shown);
    return QStringLiteral("%1 could not be opened as a serial port (in use, or not a terminal)").arg(shown);
}
} // namespace

bool MainModel::toggleSerialConnection(const QString &portText)
{
    if (m_session.serialOpen()) {
        // Disconnecting is refused in the middle of a command; connecting has no such check.
        if (m_session.serialRecord().inProgress) {
            showMessage(QStringLiteral("Command is Progress , Don't Disconnect!"));
            return false;
        }
        closeSerial();
        return true;
    }
    if (portText.trimmed().isEmpty()) {
        showMessage(QStringLiteral("Before Connect ,please select COM Port!"));
        return false;
    }
    // Fixed at 9600 baud; open() must return exactly 1 for the port to count as open.
    auto line = createSerialLine(portText, 9600, modelCode());
    if (!line || line->open() != 1) {
        showMessage(QStringLiteral("Connect Error,Port Invalid! (%1)").arg(portProblem(portText)));
        return false;
    }
    // Compared before the line moves into the session; the demo offer comes after
    // serialStateChanged, so the port already shows as open.
    const bool demo = portText == demoPortName();
    m_session.setSerialLine(std::move(line));
    m_session.serialRecord().link = m_session.link();
    emit serialStateChanged(true);
    if (demo)
        offerDemoLogger();
    return true;
}

void MainModel::offerDemoLogger()
{
    const sim::DemoIdentity demo = sim::demoIdentity(modelCode());
    PhoneBook &book = m_session.phoneBook();
    // The offer is made only while the demo ID is missing from the book.
    if (book.GsmIdExists(demo.id))
        return;
    // Its passwords go into the book, not onto the screen.
    const QString question =
        QStringLiteral("The demo logger %1 (phone %2) is not in the phone book yet. Add it, with its passwords?")
            .arg(QString::fromLatin1(demo.id), QString::fromLatin1(demo.phone));
    // Adding it is what a newcomer wants: Enter says Yes.
    if (!messages().confirmYesByDefault(QStringLiteral("Demo logger"), question))
        return;
    if (book.AddGsmEntry(demo.id, demo.phone, demo.enquiry, demo.setup))
        emit phoneBookChanged(BookKind::Gsm);
}

void MainModel::onLineLost(const QString &reason)
{
    // The name is read before closeSerial takes the line away.
    QString name = m_session.serialLine() ? m_session.serialLine()->name() : QString();
    // m_describePort, when set, turns the raw port name into the name shown.
    if (m_describePort && !name.isEmpty())
        name = m_describePort(name);
    // No reply can come any more: the running exchange ends now, not at
    // its time-out.
    CommandRecord &record = m_session.serialRecord();
    // Only a serial exchange that is still waiting is ended; an Ethernet exchange goes on.
    const bool waiting = m_exchange.running() && !m_session.onEthernet() && record.inProgress;
    if (waiting) {
        record.resultCode = ResultLineLost;
        record.inProgress = false;
        // Leftover parts of the broken reply are dropped so that they cannot join a later one.
        m_dispatcher.accumulator().reset();
    }
    closeSerial();
    // tick() after closing lets the exchange see the finished record with ResultLineLost at once.
    if (waiting)
        m_exchange.tick();
    QString text = QStringLiteral("The serial port %1 was lost and has been closed.").arg(name);
    if (!reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(reason);
    showMessage(text);
}

QList<QByteArray> MainModel::serialConnectionIds()
{
    PhoneBook &book = m_session.phoneBook();
    book.LoadGsmTable();
    QList<QByteArray> ids;
    for (const GsmEntry &e : book.gsmTable())
        ids << e.id;
    return ids;
}

void MainModel::chooseSerialDevice(const QByteArray &id)
{
    // The checks run in order (ID, busy, port open); each refusal shows its own message and sends
    // nothing.
    if (id.isEmpty()) {
        showMessage(QStringLiteral("Before Query Command ,please Select Device ID!"));
        return;
    }
    if (m_session.serialRecord().inProgress) {
        showMessage(QStringLiteral("Command is in progress"));
        return;
    }
    if (!m_session.serialOpen()) {
        showMessage(QStringLiteral("First please Select Port to Connect!"));
        return;
    }
    PhoneBook &book = m_session.phoneBook();
    // The previous ID is kept to tell whether the logger changed.
    const QByteArray previous = m_session.serialRecord().deviceId;
    book.SelectGsmEntry(id);
    loggerChosen(BookKind::Gsm, id);
    m_session.serialRecord().deviceId = id;
    // Another logger on the same line must answer its own status query.
    if (m_session.verified() && previous != id) {
        m_session.setVerified(false);
        emit settingsSheetEnabled(false);
    }
    // The same logger is already verified, so nothing is sent.
    if (m_session.verified())
        return;
    if (!m_session.serialCommandGuard())
        return;
    // A ConnectStatus query with the enquiry password starts at once on the serial route; its code
    // leaves the values time unchanged.
    Outgoing status;
    status.code = codes::ConnectStatus;
    status.text = formatTemplate(templates::Status, {book.CurrentGsmEntry().enquiryPassword});
    status.route = Route::Serial;
    status.start = Outgoing::Start::AtOnce;
    m_session.send(status);
}

bool MainModel::sendModem(const char *modemCommand, bool log)
{
    // The modem's own commands go to the modem as they are.
    Outgoing c;
    // Tagged with codes::Version; AsIs framing sends the modem command text unchanged.
    c.code = codes::Version;
    c.text = modemCommand;
    c.framing = Outgoing::Framing::AsIs;
    // The batch button's ModemTest is logged; the modem version query is not.
    c.log = log ? Outgoing::Log::AsGiven : Outgoing::Log::None;
    c.closedMessage = QStringLiteral("First please Select Port to Connect!");
    return m_session.send(c);
}

void MainModel::query(int code, const char *tmpl, int page)
{
    sendQuery(code, formatTemplate(tmpl, {m_session.currentEntry().enquiryPassword}), page);
}

void MainModel::readSettings(const settings::ReadRequest &read)
{
    sendQuery(settings::readCode(read), settings::readCommand(read, m_session.currentEntry().enquiryPassword), -1);
}

void MainModel::sendQuery(int code, const QByteArray &text, int page)
{
    // On Ethernet the connection is checked first; on the serial links the
    // send tells when the port is closed.
    if (!m_session.guard(CommandGuard::mainWindow(Route::Active, true)))
        return;
    // A negative page shows no sheet page.
    if (page >= 0)
        emit showSheetPage(page);
    Outgoing c;
    c.code = code;
    c.text = text;
    c.log = Outgoing::Log::AsGiven;
    c.closedMessage = QStringLiteral("First please Select Port to Connect!");
    m_session.send(c);
}

void MainModel::readBlock(int n)
{
    switch (n) {
    // Blocks 1 to 3 show pages 0, 1 and 3; any other n does nothing.
    case 1: query(codes::ReadBlock1, templates::ReadBlock1, 0); break;
    case 2: query(codes::ReadBlock2, templates::ReadBlock2, 1); break;
    case 3: query(codes::ReadBlock3, templates::ReadBlock3, 3); break;
    default: break;
    }
}

void MainModel::statusQuery()
{
    query(codes::Status, templates::Status, -1);
}

void MainModel::versionQuery()
{
    query(codes::Version, templates::Version, 0);
}

void MainModel::clearPages()
{
    if (!m_session.mainCommandGuard())
        return;
    emit pagesCleared();
}

void MainModel::batchButton()
{
    const int link = m_session.link();
    if (link == LinkGsmModem) {
        // On the GSM modem link the button tests the modem instead of listing batches.
        if (!modemReady())
            return;
        sendModem(ModemTest, true);
        return;
    }
    if (!m_session.guard(CommandGuard::mainWindow(Route::Active, true)))
        return;
    emit showSheetPage(7);
    emit batchListRequested();
}

bool MainModel::modemReady()
{
    if (!m_session.serialOpen()) {
        showMessage(QStringLiteral("Before Setup Command ,please Connect!"));
        return false;
    }
    if (m_session.serialRecord().inProgress) {
        showMessage(QStringLiteral("Command is in progress..."));
        return false;
    }
    return true;
}

void MainModel::modemVersion()
{
    if (m_session.link() != LinkGsmModem) {
        showMessage(QStringLiteral("Please select GSM Modem first."));
        return;
    }
    if (modemReady())
        sendModem(ModemVersion, false);
}

void MainModel::init()
{
    const int link = m_session.link();
    // Init does nothing on the GSM modem link.
    if (link == LinkGsmModem)
        return;
    if (!m_session.guard(CommandGuard::mainWindow(Route::Active, true)))
        return;
    // On Ethernet the guard alone checks the connection; the serial links also need an open port.
    if (link != LinkEthernet) {
        if (!m_session.serialOpen()) {
            showMessage(QStringLiteral("First please Select Port to Connect!"));
            emit connectionListSelectionCleared();
            return;
        }
    }
    // Nothing is sent here: after the user confirms, initConfirmed hands the run on.
    if (!messages().confirm(QStringLiteral("Init"), initQuestion()))
        return;
    emit initConfirmed(modelCode());
    emit showSheetPage(0);
    emit showSheetPage(7);
    m_session.profile().humidityCalibration = false;
}

QString MainModel::initQuestion()
{
    // The question names the logger, the link and what will be written.
    const QString name = modelName(modelCode());
    // The file the run loads, wherever the program finds it.
    const ConfigOpenResult file = readConfigFile(defaultConfigFile(modelCode()));
    QSet<int> codes;
    // Counts distinct codes with non-empty text, so entries (5,"a"), (5,"b") and (7,"") count as
    // 1.
    for (const auto &[code, text] : file.entries)
        if (!text.isEmpty())
            codes.insert(code);
    const char *link = m_session.link() == LinkEthernet ? "Ethernet" : m_session.link() == LinkGsmModem ? "GSM Modem" : "RS232";
    return QStringLiteral("Please confirm to initialize the device.\n\nLogger %1 on %2: %3 settings from %4.cfg are written.")
        .arg(QString::fromLocal8Bit(m_session.currentEntry().id), QLatin1String(link))
        .arg(codes.size())
        .arg(name);
}

void MainModel::resetShortcut()
{
    if (!m_session.serialCommandGuard())
        return;
    // The exchange starts at once here (no posted message). It runs on the
    // record of the active link, which is the serial one unless the program
    // is on Ethernet.
    Outgoing reset;
    reset.code = codes::Reset;
    // The reset uses the setup password of the current GSM entry, not that of the active link's
    // entry.
    reset.text = formatTemplate(templates::Reset, {m_session.phoneBook().CurrentGsmEntry().setupPassword});
    reset.route = Route::Serial;
    reset.start = Outgoing::Start::AtOnce;
    m_session.send(reset);
    emit showSheetPage(0);
    m_session.profile().humidityCalibration = false;
}

int MainModel::runToEnd(const std::function<void()> &send)
{
    int result = -1;
    bool finished = false;
    QEventLoop loop;
    // The locals are captured by reference; they outlive the connection, which is removed before
    // returning.
    const auto c = connect(this, &MainModel::exchangeFinished, &loop, [&](int, int code, const QString &) {
        result = code;
        finished = true;
        loop.quit();
    });
    send();
    // The start of a submitted command is posted.
    QCoreApplication::processEvents();
    // If the exchange finished during these passes, or never started, no loop runs.
    QCoreApplication::processEvents();
    if (!finished && m_exchange.running())
        loop.exec();
    disconnect(c);
    // -1 when no exchange finished.
    return result;
}

void MainModel::clearLogs()
{
    // Only the panes are cleared; the journal keeps its entries.
    m_dataLogs.clear();
    m_sendLogs.clear();
    emit panesChanged();
}

void MainModel::addSendLogEntry(const QByteArray &text)
{
    m_sendLogs = prependPaneEntry(m_sendLogs, text, clock().now());
    emit sendLogAdded(text);
    emit panesChanged();
}

} // namespace kaspen
