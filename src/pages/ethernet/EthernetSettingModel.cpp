/*
 * Holds the Ethernet Setting page's field texts and runs its module requests through
 * EthernetModules. showModule fills the fields from a module's stored configuration row and
 * records its port values. set validates one field in checkField, writes its one key with
 * modifyDevice and, on success, afterSet copies the value into the connection state, discovered
 * entry, config row and phone book. check selects the device, then reads a list of keys one at a
 * time, each answer calling readNext for the next. Both call beginOperation first and endOperation
 * once the module answered, then emit operationDone.
 */
#include "pages/ethernet/EthernetSettingModel.h"

#include "base/MessageSink.h"
#include "protocol/ModuleProtocol.h"
#include "session/EthernetModules.h"
#include "session/Session.h"

#include <memory>

namespace kaspen {

// Built once on first call and returned by reference, so the pointers handed out by setOperation
// and setOperationForKey stay valid for the program's life. The list follows the page's order, not
// the codes: SetDns (5015) sits fifth. Only port entries carry an overMessage, and checkField
// reads it only for port fields.
const QList<EthernetSettingModel::SetOperation> &EthernetSettingModel::setOperations()
{
    static const QList<SetOperation> ops = {
        {SetDeviceIp, DeviceIp, "IP", "Device IP Address", "Ethernet IP value Can not be Null!", nullptr},
        {SetDevicePort, DevicePort, "C1_PORT", "Device Port", "Ethernet Port Can not be Null!",
         "Ethernet Port value Can not Over 65535!"},
        {SetSubnetMask, SubnetMask, "MARK", "Subnet Mask", "Ethernet Subnet Mask value Can not be Null!", nullptr},
        {SetGateway, Gateway, "GATEWAY", "Gateway", "Ethernet Gateway value Can not be Null!", nullptr},
        {SetDns, DnsServer, "DNS", "DNS Server", "Ethernet DNS Server value Can not be Null!", nullptr},
        {SetServer1, Server1Ip, "C1_CLI_IP1", "Server #1 IP/Domain", "The Server 1 IP/Domain Can not be Null!", nullptr},
        {SetServer1Port, Server1Port, "C1_CLI_PP1", "Server #1 Port", "The Server 1 Port Value Can not be Null!",
         "The Server 1 Port Value Can not Over 65535!"},
        {SetServer2Ip, Server2Ip, "C1_CLI_IP2", "Server #2 IP Address", "Nodal IP Can not be Null!", nullptr},
        {SetServer2Port, Server2Port, "C1_CLI_PP2", "Server #2 Port", "The Server 2 Port Value Can not be Null!",
         "The Server 2 Port Value Can not Over 65535!"},
        {SetServer3Ip, Server3Ip, "C1_CLI_IP3", "Server #3 IP Address", "Nodal IP Can not be Null!", nullptr},
        {SetServer3Port, Server3Port, "C1_CLI_PP3", "Server #3 Port", "The Server 3 Port Value Can not be Null!",
         "The Server 3 Port Value Can not Over 65535!"},
        {SetLocalIp, LocalIp, "C1_CLI_IP4", "Local IP Address", "Nodal IP Can not be Null!", nullptr},
        {SetLocalPort, LocalPort, "C1_CLI_PP4", "Local Port Number", "The Local Port Value Can not be Null!",
         "The Local Port Value Can not Over 65535!"},
    };
    return ops;
}

// Linear search over the thirteen entries. Any code without one gives nullptr, including the three
// Check codes, so set returns false for them.
const EthernetSettingModel::SetOperation *EthernetSettingModel::setOperation(int operation)
{
    for (const SetOperation &op : setOperations()) {
        if (op.operation == operation)
            return &op;
    }
    return nullptr;
}

// Compares the key bytes with each entry's key text, so "C1_PORT" finds SetDevicePort; an unknown
// key gives nullptr.
const EthernetSettingModel::SetOperation *EthernetSettingModel::setOperationForKey(const QByteArray &key)
{
    for (const SetOperation &op : setOperations()) {
        if (key == op.key)
            return &op;
    }
    return nullptr;
}

bool EthernetSettingModel::isPortField(Field f)
{
    return f == DevicePort || f == Server1Port || f == Server2Port || f == Server3Port || f == LocalPort;
}

QString EthernetSettingModel::fieldLabel(Field f)
{
    switch (f) {
    case DeviceIp: return QStringLiteral("Device Ethernet Properties Device IP Address");
    case DevicePort: return QStringLiteral("Device Ethernet Properties Device Port");
    case SubnetMask: return QStringLiteral("Device Ethernet Properties Subnet Mask");
    case Gateway: return QStringLiteral("Device Ethernet Properties Gateway");
    case DnsServer: return QStringLiteral("Device Ethernet Properties DNS Sserver");
    case Server1Ip: return QStringLiteral("Server #1 IP Address");
    case Server1Domain: return QStringLiteral("Server #1 Domain Name");
    case Server1Port: return QStringLiteral("Server #1 Port");
    case Server2Ip: return QStringLiteral("Server #2 IP Address");
    case Server2Port: return QStringLiteral("Server #2 Port");
    case Server3Ip: return QStringLiteral("Server #3 IP Address");
    case Server3Port: return QStringLiteral("Server #3 Port");
    case LocalIp: return QStringLiteral("Local PC Network Properties Local IP Address");
    case LocalPort: return QStringLiteral("Local PC Network Properties Local Port Number");
    // FieldCount, and any value outside the enum, falls through to an empty string.
    case FieldCount: break;
    }
    return QString();
}

EthernetSettingModel::EthernetSettingModel(EthernetModules &modules, QObject *parent)
    : QObject(parent), m_modules(modules)
{
    // Shown when a Connection ID has been chosen
    connect(&modules, &EthernetModules::showModule, this, &EthernetSettingModel::showModule);
}

void EthernetSettingModel::setField(Field f, const QByteArray &text)
{
    m_fields[f] = text;
}

void EthernetSettingModel::setServer1Mode(int mode)
{
    // Any mode other than 1 becomes 0, so setServer1Mode(7) selects the fixed IP mode.
    m_mode = mode == 1 ? 1 : 0;
    emit modeChanged(m_mode);
}

QString EthernetSettingModel::server1Label() const
{
    return m_mode == 0 ? QStringLiteral("IP Address :") : QStringLiteral("Domain Name :");
}

QByteArray EthernetSettingModel::recordedPort(int operation) const
{
    // Returns the port text last read or written for a port Set code. A code never recorded gives
    // an empty array, as does any code after showModule found no config row, since the records
    // were cleared.
    const auto it = m_recorded.find(operation);
    return it == m_recorded.end() ? QByteArray() : it->second;
}

void EthernetSettingModel::showServer1(const QByteArray &value)
{
    if (module::isDottedIpv4(value)) {
        m_fields[Server1Ip] = value;
        m_mode = 0;
    } else {
        m_fields[Server1Domain] = value;
        m_mode = 1;
    }
    emit modeChanged(m_mode);
}

// WM_USER+31
void EthernetSettingModel::showModule(int number)
{
    // Number 0 means no module chosen: nothing changes and no signal is emitted.
    if (number == 0)
        return;
    // The port records are rebuilt from the new module's row, so checkField's duplicate test
    // compares against this module's ports only. Without a config row they stay empty and the
    // fields keep their previous texts.
    m_recorded.clear();
    if (const ModuleConfigRow *row = m_modules.config(number)) {
        m_fields[DeviceIp] = row->value("IP");
        m_fields[DevicePort] = row->value("C1_PORT");
        m_recorded[SetDevicePort] = m_fields[DevicePort];
        m_fields[SubnetMask] = row->value("MARK");
        m_fields[Gateway] = row->value("GATEWAY");
        m_fields[DnsServer] = row->value("DNS");
        showServer1(row->value("C1_CLI_IP1"));
        m_fields[Server1Port] = row->value("C1_CLI_PP1");
        m_recorded[SetServer1Port] = m_fields[Server1Port];
        m_fields[Server2Ip] = row->value("C1_CLI_IP2");
        m_fields[Server2Port] = row->value("C1_CLI_PP2");
        m_recorded[SetServer2Port] = m_fields[Server2Port];
        m_fields[Server3Ip] = row->value("C1_CLI_IP3");
        m_fields[Server3Port] = row->value("C1_CLI_PP3");
        m_recorded[SetServer3Port] = m_fields[Server3Port];
        m_fields[LocalIp] = row->value("C1_CLI_IP4");
        m_fields[LocalPort] = row->value("C1_CLI_PP4");
        m_recorded[SetLocalPort] = m_fields[LocalPort];
        // The local IP and port are copied into EthernetModules' local settings as well as into
        // the fields.
        m_modules.localIpSetting = m_fields[LocalIp];
        m_modules.localPortSetting = m_fields[LocalPort];
    }
    emit fieldsChanged();
    // The identity used by later requests (MAC, IP, search byte) comes from the discovered-device
    // table. If the number is not there, the previous selection stays in effect.
    if (const DiscoveredModule *d = m_modules.discoveredByNumber(number)) {
        m_number = number;
        m_searchByte = d->searchByte;
        m_searchNumber = d->searchNumber;
        m_ip = d->ip;
        m_mac = d->mac;
    }
    emit containerEnabled();
}

// WM_USER+15: "Clear"
void EthernetSettingModel::clearFields()
{
    // DnsServer is not in this list, so Clear leaves its text in place.
    for (Field f : {DeviceIp, DevicePort, Server1Ip, Server1Domain, Server1Port, Server2Ip, Server2Port, Server3Ip,
                    Server3Port, LocalIp, LocalPort, SubnetMask, Gateway})
        m_fields[f].clear();
    emit fieldsChanged();
    emit cleared();
}

// WM_USER+39
void EthernetSettingModel::setLocked(bool locked)
{
    m_editable = !locked;
    emit editableChanged();
}

// WM_USER+39 with lParam 1
void EthernetSettingModel::lockLocalIp()
{
    // Nothing shown resets this flag, so Local IP stays read-only even after setLocked(false)
    // makes the other fields editable again.
    m_localIpLocked = true;
    emit editableChanged();
}

void EthernetSettingModel::applyMode(int mode)
{
    // WM_USER+40: the controls follow the mode (0 hides the domain edit).
    m_mode = mode == 1 ? 1 : 0;
    // Unlike setServer1Mode, this emits fieldsChanged rather than modeChanged.
    emit fieldsChanged();
}

void EthernetSettingModel::portTyped(Field f, const QByteArray &text)
{
    // Text that is not a number leaves ok false and shows nothing. "70000" shows the warning. The
    // field text itself is never changed here.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (isPortField(f) && ok && v > 65535)
        showMessage(QStringLiteral("Port Number can't over 65535!"));
}

bool EthernetSettingModel::checkField(const SetOperation &op, QByteArray *value)
{
    // In domain mode the Server #1 Set reads the domain field, which then skips the IP test below.
    const Field f = op.operation == SetServer1 && m_mode == 1 ? Server1Domain : op.field;
    // The trimmed text is both checked and returned, so " 502 " is written as "502".
    const QByteArray text = m_fields[f].trimmed();
    if (text.isEmpty()) {
        showError(QString::fromLatin1(op.emptyMessage));
        return false;
    }
    if (isPortField(f)) {
        for (char c : text) {
            if (c < '0' || c > '9') {
                showError(QStringLiteral("%1 takes digits only!").arg(QString::fromLatin1(op.label)));
                return false;
            }
        }
        // Five digits is the limit: "123456" fails on length and "70000" on value. Because of the
        // short-circuit, longer strings never reach toInt.
        if (text.size() > PortMaxLength || text.toInt() >= 65536) {
            showError(QString::fromLatin1(op.overMessage));
            return false;
        }
        // A port already recorded for another operation is refused. With Server #1 Port recorded
        // as "502", setting Server #2 Port to "502" shows the message and empties the field. The
        // operation's own record is skipped, so sending the same value again passes.
        for (const auto &[other, port] : m_recorded) {
            if (other != op.operation && port == text) {
                showMessage(QStringLiteral("Server Port is in use, please select other port number!"));
                m_fields[f].clear();
                emit fieldsChanged();
                return false;
            }
        }
    } else if (f != Server1Domain && !module::isDottedIpv4(text)) {
        showError(QStringLiteral("%1 \"%2\" is not an IP address (four numbers 0 to 255, such as 192.168.1.20)!")
                      .arg(QString::fromLatin1(op.label), QString::fromLatin1(text)));
        return false;
    }
    *value = text;
    return true;
}

bool EthernetSettingModel::set(int operation)
{
    const SetOperation *op = setOperation(operation);
    if (!op)
        return false;
    QByteArray value;
    if (!checkField(*op, &value))
        return false;
    // Validation comes before beginOperation, so a refused field never starts an operation. A
    // false from beginOperation ends the Set without any request.
    if (!m_modules.beginOperation())
        return false;
    // The callback reads these members rather than captured copies, so they must still hold this
    // Set's values when the answer arrives.
    m_pendingOp = operation;
    m_pendingKey = op->key;
    m_pendingValue = value;
    ModuleClient &c = m_modules.client();
    // The modify list is reset before the single key is added, so only this field is sent.
    c.resetModifyConfig();
    c.setModifyConfig(m_pendingKey, m_pendingValue);
    c.modifyDevice(m_mac, m_ip, EthernetModules::Password, m_searchByte, [this](const ModuleResult &r) {
        const int op = m_pendingOp;
        m_lastFailure = r.failure;
        if (!r.ok()) {
            // The page's text, and why: a module that refused is not a dead one.
            m_modules.endOperation(OutcomeConnectError, isModuleRefusal(r.failure) ? r.reason() : QString());
            emit operationDone(op, OutcomeConnectError);
            return;
        }
        // endOperation runs before afterSet, and operationDone is emitted last, so listeners see
        // the updated state.
        m_modules.endOperation(OutcomeSuccess);
        afterSet(op, m_pendingKey, m_pendingValue);
        emit operationDone(op, OutcomeSuccess);
    });
    return true;
}

// Copies a successful write into local state. SetDeviceIp moves the destination host, selected IP,
// discovered entry and current phone book entry to the new address. Port Sets update m_recorded so
// the duplicate test sees the new value. Every operation finally stores its key and value in the
// selected module's config row.
void EthernetSettingModel::afterSet(int operation, const QByteArray &key, const QByteArray &value)
{
    switch (operation) {
    case SetDeviceIp: {
        // The module answers at its new address from now on.
        m_modules.destinationHost = value;
        m_ip = value;
        if (DiscoveredModule *d = m_modules.discoveredByNumber(m_number))
            d->ip = value;
        if (ModuleConfigRow *row = m_modules.config(m_number))
            row->setValue("IP", value);
        PhoneBook &book = m_modules.session().phoneBook();
        const QByteArray id = book.CurrentEthernetEntry().connectId;
        // An empty connect ID means no current Ethernet entry, so the book is left unchanged.
        if (!id.isEmpty()) {
            book.UpdateEthernetIp(id, value);
            book.SelectEthernetEntry(id);
        }
        emit m_modules.ethernetBookChanged();
        break;
    }
    case SetDevicePort:
        // checkField has already limited the text to at most five digits below 65536, so toInt
        // yields the port.
        m_modules.destinationPort = value.toInt();
        m_recorded[operation] = value;
        break;
    case SetServer1Port:
    case SetServer2Port:
    case SetServer3Port:
        m_recorded[operation] = value;
        break;
    case SetLocalIp:
        m_modules.localIpSetting = value;
        break;
    case SetLocalPort:
        m_modules.localPortSetting = value;
        m_recorded[operation] = value;
        break;
    default:
        break;
    }
    if (ModuleConfigRow *row = m_modules.config(m_number))
        row->setValue(key, value);
}

QList<EthernetSettingModel::CheckRead> EthernetSettingModel::checkReads(int operation)
{
    // Pairs each key with the field its value lands in. These are the same key-to-field pairs that
    // showModule reads.
    switch (operation) {
    case CheckDevice:
        return {{"IP", DeviceIp}, {"C1_PORT", DevicePort}, {"MARK", SubnetMask}, {"GATEWAY", Gateway}, {"DNS", DnsServer}};
    case CheckLocal:
        return {{"C1_CLI_IP4", LocalIp}, {"C1_CLI_PP4", LocalPort}};
    case CheckServers:
        return {{"C1_CLI_IP1", Server1Ip}, {"C1_CLI_PP1", Server1Port}, {"C1_CLI_IP2", Server2Ip},
                {"C1_CLI_PP2", Server2Port}, {"C1_CLI_IP3", Server3Ip}, {"C1_CLI_PP3", Server3Port}};
    default:
        return {};
    }
}

bool EthernetSettingModel::check(int operation)
{
    const QList<CheckRead> reads = checkReads(operation);
    // Any code other than the three Check codes gives an empty list and returns false before
    // beginOperation.
    if (reads.isEmpty())
        return false;
    if (!m_modules.beginOperation())
        return false;
    auto run = std::make_shared<CheckRun>();
    run->operation = operation;
    run->reads = reads;
    // Reset here so a Check that fully succeeds reports None; set instead overwrites it with each
    // answer's failure.
    m_lastFailure = ModuleFailure::None;
    // The device is selected first, and the chain of key reads starts only on success. A failed
    // selection ends the operation with no key read.
    m_modules.client().selectDevice(m_mac, m_ip, m_searchByte, [this, run](const ModuleResult &r) {
        if (!r.ok()) {
            m_lastFailure = r.failure;
            endCheck(*run, OutcomeConnectError, isModuleRefusal(r.failure) ? r.reason() : QString());
            return;
        }
        readNext(run);
    });
    return true;
}

// The run is kept alive by the callback of the read in flight alone: no
// closure refers to itself, so ending the chain frees nothing that is
// still running.
void EthernetSettingModel::readNext(const std::shared_ptr<CheckRun> &run)
{
    // All keys have been requested, so the fields are refreshed once for the whole run.
    if (run->next >= run->reads.size()) {
        emit fieldsChanged();
        // Any key not read fails the Check: its field still shows what it
        // showed before, which the module did not confirm.
        if (run->failedKeys.isEmpty()) {
            endCheck(*run, OutcomeSuccess, QString());
            return;
        }
        // Example: CheckLocal with a failed port read ends as "1 of 2 keys not read (reason)",
        // where reason is the first failure's text.
        endCheck(*run, OutcomeFail,
                 QStringLiteral("%1 of %2 keys not read (%3)")
                     .arg(run->failedKeys.size())
                     .arg(run->reads.size())
                     .arg(run->firstReason));
        return;
    }
    // next advances before the request, so the callback continues with the following key.
    const CheckRead r = run->reads[run->next++];
    m_modules.client().getDevConfig(r.key, [this, run, r](const ModuleResult &res) {
        if (!res.ok()) {
            m_lastFailure = res.failure;
            // Only the first failure's reason is kept; later failures just add their key.
            if (run->failedKeys.isEmpty())
                run->firstReason = res.reason();
            run->failedKeys << r.key;
        } else {
            if (r.field == Server1Ip)
                showServer1(res.value); // and WM_USER+40 with the mode
            else
                m_fields[r.field] = res.value;
        }
        // Runs whether or not this key was read, so one failure does not stop the remaining reads.
        readNext(run);
    });
}

void EthernetSettingModel::endCheck(const CheckRun &run, int outcome, const QString &reason)
{
    // Ends the guarded operation before announcing it, the same order set uses.
    m_modules.endOperation(outcome, reason);
    emit operationDone(run.operation, outcome);
}

} // namespace kaspen
