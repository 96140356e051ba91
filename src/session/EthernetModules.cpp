/*
 * Keeps the table of Ethernet modules found by Auto Scan and the configuration rows read from
 * them, and runs the module operations through a ModuleClient that sends through a demo transport
 * wrapped around the UDP one. beginOperation and finishOperation bracket each operation: they set
 * the running flag and the Ethernet record's inProgress flag, drive the progress timer, and set
 * the status text and result picture. Auto Scan starts a search, and a timer then polls the client
 * for ScanRounds rounds before the finds are merged into the phone book. Choosing a Connection ID
 * looks up its MAC, finds the discovered module with that MAC and runs the client assignment. The
 * assignment is a chain of asynchronous key reads followed by one modify call that adds the PC as
 * a client, and the row is stored only when the module answered.
 */
#include "session/EthernetModules.h"

#include "base/MessageSink.h"
#include "links/DemoModule.h"
#include "protocol/ModuleProtocol.h"
#include "session/Session.h"
#include "session/ScanReport.h"

#include <memory>

namespace kaspen {

const std::array<const char *, ModuleConfigRow::KeyCount> &ModuleConfigRow::keys()
{
    // A value's index in values[] is its key's position in this list, because value() and
    // setValue() both look the key up here.
    static const std::array<const char *, KeyCount> k = {"IP",         "C1_PORT",    "MARK",       "GATEWAY",   "DNS",
                                                        "C1_CLI_IP1", "C1_CLI_PP1", "C1_CLI_IP2", "C1_CLI_PP2",
                                                        "C1_CLI_IP3", "C1_CLI_PP3", "C1_CLI_IP4", "C1_CLI_PP4"};
    return k;
}

const std::array<const char *, ModuleConfigRow::KeyCount> &ModuleConfigRow::readOrder()
{
    // Each port key is read before its address key (C1_PORT before IP, C1_CLI_PPn before
    // C1_CLI_IPn), and MARK, GATEWAY and DNS come last; assignNext walks this list by index.
    static const std::array<const char *, KeyCount> k = {"C1_PORT",    "IP",         "C1_CLI_PP1", "C1_CLI_IP1",
                                                        "C1_CLI_PP2", "C1_CLI_IP2", "C1_CLI_PP3", "C1_CLI_IP3",
                                                        "C1_CLI_PP4", "C1_CLI_IP4", "MARK",       "GATEWAY",
                                                        "DNS"};
    return k;
}

bool ModuleConfigRow::isAddressKey(const QByteArray &key)
{
    // C1_CLI_IP1 to C1_CLI_IP4 match by prefix, plus the three named keys; IP is not among them,
    // so an "invalid" IP is stored exactly as read.
    return key.startsWith("C1_CLI_IP") || key == "MARK" || key == "GATEWAY" || key == "DNS";
}

QByteArray ModuleConfigRow::value(const QByteArray &key) const
{
    // Linear search over the thirteen keys; an unknown key gives an empty array, the same as a
    // known key that was never set.
    for (int i = 0; i < KeyCount; ++i) {
        if (key == keys()[i])
            return values[i];
    }
    return {};
}

void ModuleConfigRow::setValue(const QByteArray &key, const QByteArray &v)
{
    // An unknown key leaves the row unchanged.
    for (int i = 0; i < KeyCount; ++i) {
        if (key == keys()[i])
            values[i] = v;
    }
}

QString moduleOutcomeText(int outcome)
{
    // Any value other than 0, 2 or 3 reads as success, including out-of-range values such as 7.
    switch (outcome) {
    case OutcomeFail: return QStringLiteral("Command Fail");
    case OutcomeConnectError: return QStringLiteral("Ethernet Connect Error");
    case OutcomeUnknown: return QStringLiteral("Unknown Error");
    default: return QStringLiteral("Command Success");
    }
}

EthernetModules::EthernetModules(Session &session, QObject *parent)
    : QObject(parent), m_session(session)
{
    // The client always talks through the demo transport, which wraps the UDP one; setDemoModule
    // switches it on m_demo without rebuilding the client.
    m_demo = new DemoModuleTransport(new UdpModuleTransport);
    m_client = new ModuleClient(m_demo, this);
    // 100 rounds of 10 ms give a search window of about one second.
    m_scanTimer.setInterval(ScanRoundMs);
    connect(&m_scanTimer, &QTimer::timeout, this, &EthernetModules::scanRound);
    // Each 10 ms tick raises m_tick: progressPosition divides by 400 ticks, and stopText counts
    // down from 30 in steps of 10 ticks, so tick 150 gives position 37 and "Stop 15".
    m_progressTimer.setInterval(ProgressTickMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &EthernetModules::progressTick);
}

void EthernetModules::progressTick()
{
    ++m_tick;
    emit progressChanged();
}

EthernetModules::~EthernetModules() = default;

void EthernetModules::setDemoModule(bool on)
{
    m_demo->setEnabled(on);
}

bool EthernetModules::isDemoModule(const QByteArray &ip) const
{
    // Only the demo module's own address matches, and only while the demo transport is enabled.
    return m_demo->enabled() && ip == demoModuleIp();
}

const DiscoveredModule *EthernetModules::discoveredByNumber(int number) const
{
    // scanRound numbers finds 1, 2, ..., so the first match is the only one; null when the last
    // scan found no module with that number.
    for (const DiscoveredModule &d : m_discovered) {
        if (d.number == number)
            return &d;
    }
    return nullptr;
}

DiscoveredModule *EthernetModules::discoveredByNumber(int number)
{
    for (DiscoveredModule &d : m_discovered) {
        if (d.number == number)
            return &d;
    }
    return nullptr;
}

const DiscoveredModule *EthernetModules::discoveredByMac(const QByteArray &mac) const
{
    // Found MACs are in their stored spelling; a book may hold another.
    const QByteArray wanted = module::canonicalMac(mac);
    // If canonicalMac gives an empty array, nothing matches, not even an entry whose stored MAC is
    // empty.
    for (const DiscoveredModule &d : m_discovered) {
        if (!wanted.isEmpty() && d.mac == wanted)
            return &d;
    }
    return nullptr;
}

const ModuleConfigRow *EthernetModules::config(int number) const
{
    // A row exists only for a module whose assignment finished with reachable true.
    const auto it = m_configs.find(number);
    return it == m_configs.end() ? nullptr : &it->second;
}

ModuleConfigRow *EthernetModules::config(int number)
{
    const auto it = m_configs.find(number);
    return it == m_configs.end() ? nullptr : &it->second;
}

QByteArray EthernetModules::pcIp() const
{
    const DiscoveredModule *d = discoveredByNumber(m_chosen);
    // With no module chosen (m_chosen 0), or with a number missing from the last scan, the
    // configured destination host is used instead.
    return pcAddressFor(d ? d->ip : destinationHost);
}

bool EthernetModules::beginOperation()
{
    // Either flag refuses, so an operation already marked on the Ethernet record blocks this one,
    // and so does a client assignment, which sets m_running.
    if (m_running || m_session.ethernetRecord().inProgress) {
        showMessage(QStringLiteral("Command is in progress..."));
        return false;
    }
    m_running = true;
    m_session.ethernetRecord().inProgress = true;
    // The countdown restarts: progressPosition goes back to 0 and stopText to "Stop 30".
    m_tick = 0;
    m_progressShown = true;
    m_status = QStringLiteral("Command in Progress");
    // Picture 140 shows while running and after any outcome other than success; finishOperation
    // switches to 141 only on success.
    m_picture = 140;
    m_progressTimer.start();
    emit operationStarted();
    emit progressChanged();
    return true;
}

void EthernetModules::endOperation(int outcome, const QString &reason)
{
    // With a reason, outcome 2 and reason "timeout" give the status "Ethernet Connect Error:
    // timeout".
    finishOperation(outcome, reason.isEmpty() ? moduleOutcomeText(outcome) : moduleOutcomeText(outcome) + QStringLiteral(": ") + reason);
}

void EthernetModules::finishOperation(int outcome, const QString &status)
{
    // Clears both flags that beginOperation set, so the next operation may start; progressVisible
    // turns false at once.
    m_running = false;
    m_session.ethernetRecord().inProgress = false;
    m_progressTimer.stop();
    m_progressShown = false;
    m_status = status;
    m_picture = outcome == OutcomeSuccess ? 141 : 140;
    emit operationFinished(outcome);
    emit progressChanged();
}

bool EthernetModules::autoScan(std::function<void(int)> done)
{
    // This check comes before beginOperation, so a refusal leaves no operation running.
    if (m_session.ethernetConnected()) {
        showMessage(QStringLiteral("Before Select Auto Scan,Please Disconnect First!"));
        return false;
    }
    if (!beginOperation())
        return false;
    // Emptying the table restarts numbering at 1, and pointers taken earlier from
    // discoveredByNumber no longer hold.
    m_discovered.clear();
    // Kept until the last round; std::exchange takes it out before the call, so a callback that
    // starts a new scan gets a free slot.
    m_scanDone = std::move(done);
    m_client->searchAll();
    // The counter is reset after searchAll, so the timer's first timeout counts as round one.
    m_scanRound = 0;
    m_scanTimer.start();
    return true;
}

void EthernetModules::scanRound()
{
    FoundModule f;
    // Drains everything queued since the last round; each find gets the next number, so numbers
    // follow arrival order across rounds.
    while (m_client->getSearchDev(&f)) {
        DiscoveredModule d;
        d.number = int(m_discovered.size()) + 1;
        d.searchByte = f.searchByte;
        d.searchNumber = f.searchNumber;
        d.ip = f.ip;
        d.secondText = f.name;
        d.mac = f.mac;
        m_discovered.append(d);
    }
    // Returns until the hundredth round; the result is judged only once, at the end.
    if (++m_scanRound < ScanRounds)
        return;
    m_scanTimer.stop();
    const int found = int(m_discovered.size());
    // With nothing found, the phone book is left as it was and ethernetBookChanged is not emitted.
    if (found == 0) {
        // The status area tells what the search found, not only that it ran.
        finishOperation(OutcomeConnectError, foundModulesText(found));
        showMessage(QStringLiteral("No search to the Nodal equipment\r\nPlease check the Ethernet network!"));
    } else {
        finishOperation(OutcomeSuccess, foundModulesText(found));
        // The client kept only the first module::MaxModulesPerSearch answers, and this message
        // tells the user so.
        if (m_client->searchOverflowed())
            showMessage(QStringLiteral("More than %1 modules answered the search: the first %1 are listed and kept in "
                                       "the Ethernet phone book, the others were left out.")
                            .arg(module::MaxModulesPerSearch));
        QList<DiscoveredDevice> devices;
        for (const DiscoveredModule &d : std::as_const(m_discovered))
            devices.append({d.number, d.ip, d.mac});
        // The merge takes the number, IP and MAC, and the table is then reloaded so readers of the
        // book see the merged entries.
        m_session.phoneBook().MergeDiscoveredDevices(devices);
        m_session.phoneBook().LoadEthernetTable();
        emit ethernetBookChanged();
    }
    // Emitted on both paths, before the callback runs.
    emit scanFinished(found);
    if (auto done = std::exchange(m_scanDone, {}))
        done(found);
}

bool EthernetModules::chooseConnectionId(const QByteArray &connectId, std::function<void(bool)> done)
{
    // This refusal returns before setVerified, so a connected device keeps its verification.
    if (m_session.ethernetConnected()) {
        showMessage(QStringLiteral("Before Select Connection,Please Disconnect First!"));
        return false;
    }
    // From here on the device counts as unverified, even when a later check refuses.
    m_session.setVerified(false);
    // An empty ID, or a book entry without a MAC, returns false with no message, and done is not
    // called.
    if (connectId.isEmpty())
        return false;
    PhoneBook &book = m_session.phoneBook();
    // The book selection and the record's device ID change before the MAC lookup, so they change
    // even when no module is found below.
    book.SelectEthernetEntry(connectId);
    m_session.ethernetRecord().deviceId = connectId;
    QByteArray mac;
    for (const EthernetEntry &e : book.ethernetTable()) {
        if (e.connectId == connectId) {
            mac = e.deviceMac;
            break;
        }
    }
    if (mac.isEmpty())
        return false;
    // Only a module from the last Auto Scan can be assigned.
    const DiscoveredModule *d = discoveredByMac(mac);
    if (!d) {
        showMessage(QStringLiteral("Invalid Connectino ID,Please Check Device Network!"));
        return false;
    }
    // The busy check comes after the lookup, so the busy message shows only for a usable ID.
    if (m_running || m_session.ethernetRecord().inProgress) {
        showMessage(QStringLiteral("Command is in progress..."));
        return false;
    }
    // Copied by value, because the callback outlives this call and a later scan may clear
    // m_discovered.
    const DiscoveredModule module = *d;
    // Set even if the module then does not answer; pcIp follows it at once.
    m_chosen = module.number;
    assignClient(module, [this, module, done = std::move(done)](bool reachable) {
        // finishAssignment stores the row before calling done, so a reachable module's row read
        // here is the one just assembled.
        moduleReachable = reachable;
        if (reachable) {
            if (const ModuleConfigRow *row = config(module.number)) {
                destinationHost = row->value("IP");
                destinationPort = row->value("C1_PORT").toInt();
                localIpSetting = row->value("C1_CLI_IP4");
                // C1_CLI_IP4 holds the PC's address when the modify call succeeded, and otherwise
                // the value read from the module.
                localPortSetting = row->value("C1_CLI_PP4");
            }
            emit showModule(module.number);
        }
        if (done)
            done(reachable);
    });
    return true;
}

void EthernetModules::assignClient(const DiscoveredModule &m, std::function<void(bool)> done)
{
    // The assignment runs while the user waits for the Connection ID: it is
    // guarded like a module operation, but shows no progress of its own.
    m_running = true;
    // Held by a shared_ptr so each pending client callback keeps the run alive; it is freed when
    // the last callback returns without starting another.
    auto run = std::make_shared<AssignRun>();
    run->module = m;
    run->done = std::move(done);
    // A key that cannot be read keeps what this module's row held before
    // (never another module's value).
    if (const ModuleConfigRow *old = config(m.number))
        run->row = *old;
    // Set after the copy, because a module with no stored row starts from a default row numbered
    // 0.
    run->row.number = m.number;
    // unread lists only this assignment's failures.
    run->row.unread.clear();
    m_client->selectDevice(m.mac, m.ip, m.searchByte, [this, run](const ModuleResult &r) {
        // A failed select ends the assignment as unreachable: m_running clears and any stored row
        // stays as it was.
        if (!r.ok()) {
            finishAssignment(*run, false);
            return;
        }
        assignNext(run);
    });
}

// Each step is started by the answer to the one before; only the callback in
// flight holds the run, so no closure has to free itself.
void EthernetModules::assignNext(const std::shared_ptr<AssignRun> &run)
{
    // next indexes readOrder; once all thirteen keys have been read, control falls through to the
    // modify step.
    if (run->next < ModuleConfigRow::KeyCount) {
        const QByteArray key = ModuleConfigRow::readOrder()[run->next++];
        m_client->getDevConfig(key, [this, run, key](const ModuleResult &r) {
            // A failed read goes into unread and the chain goes on; the key keeps the value the
            // row held before.
            if (r.ok()) {
                QByteArray v = r.value;
                if (ModuleConfigRow::isAddressKey(key) && v == "invalid")
                    v = "0.0.0.0";
                run->row.setValue(key, v);
            } else {
                run->row.unread.append({key, r.reason()});
            }
            assignNext(run);
        });
        return;
    }
    // Make the PC the module's fourth client.
    const QByteArray pc = pcAddressFor(run->module.ip);
    // Pending modify entries are cleared first, so only these four keys go out with this modify
    // call.
    m_client->resetModifyConfig();
    m_client->setModifyConfig("C1_OP", "3");
    m_client->setModifyConfig("C1_BAUD", "9600");
    m_client->setModifyConfig("C1_SER_LEN", "1024");
    m_client->setModifyConfig("C1_CLI_IP4", pc);
    // Reachable is reported true even when the modify call fails; only the row's C1_CLI_IP4
    // depends on its result.
    m_client->modifyDevice(run->module.mac, run->module.ip, Password, run->module.searchByte,
                           [this, run, pc](const ModuleResult &r) {
                               if (r.ok())
                                   run->row.setValue("C1_CLI_IP4", pc);
                               finishAssignment(*run, true);
                           });
}

void EthernetModules::finishAssignment(const AssignRun &run, bool reachable)
{
    // Clears the busy flag that assignClient set, whatever the outcome.
    m_running = false;
    if (reachable)
        m_configs[run.module.number] = run.row;
    if (run.done)
        run.done(reachable);
}

} // namespace kaspen
