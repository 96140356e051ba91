/*
 * Carries the module protocol and runs its requests. UdpModuleTransport moves datagrams over one
 * UDP socket, and the free functions decide where a search looks and on which port. ModuleClient
 * encodes requests, matches answers and reports results. A request lives in one Pending record: it
 * is sent, then resent on each timeout until its tries run out. onDatagram either adds a search
 * answer to the found list or ends the pending request through finish(), which calls the callback.
 * Search answers are told apart from request answers by message type and sequence, so a search may
 * run while a request waits.
 */
#include "links/ModuleClient.h"

#include "protocol/ModuleProtocol.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace kaspen {

// Every enumerator has a text; a value outside the enum falls through to an empty string.
QString moduleFailureText(ModuleFailure f)
{
    switch (f) {
    case ModuleFailure::None: return QStringLiteral("done");
    case ModuleFailure::NoAnswer: return QStringLiteral("the module did not answer");
    case ModuleFailure::WrongPassword: return QStringLiteral("the module refused the configuration password");
    case ModuleFailure::UnknownKey: return QStringLiteral("the module has no such key");
    case ModuleFailure::BadValue: return QStringLiteral("the module did not take the value");
    case ModuleFailure::Refused: return QStringLiteral("the module refused the request");
    case ModuleFailure::WrongKey: return QStringLiteral("the module answered for another key");
    case ModuleFailure::NotSelected: return QStringLiteral("no module is selected");
    case ModuleFailure::Busy: return QStringLiteral("another module request is still waiting");
    case ModuleFailure::SocketError: return QStringLiteral("the PC's module socket cannot be used");
    }
    return QString();
}

// Examples: NoAnswer with the detail "not an IPv4 address: x" gives "the module did not answer
// (not an IPv4 address: x)". WrongPassword with any detail gives only its own text. WrongKey with
// a detail gives the detail alone, which already names both keys.
QString ModuleResult::reason() const
{
    // A refusal by its code says all; the module's own words are shown only
    // where the code alone would not tell what happened.
    if (failure == ModuleFailure::WrongKey && !detail.isEmpty())
        return detail;
    const QString text = moduleFailureText(failure);
    const bool plain = failure == ModuleFailure::WrongPassword || failure == ModuleFailure::UnknownKey
        || failure == ModuleFailure::BadValue;
    return plain || detail.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, detail);
}

// True for the five failures that come from a module's answer; NoAnswer, NotSelected, Busy and
// SocketError arise on the PC's side.
bool isModuleRefusal(ModuleFailure f)
{
    return f == ModuleFailure::WrongPassword || f == ModuleFailure::UnknownKey || f == ModuleFailure::BadValue
        || f == ModuleFailure::Refused || f == ModuleFailure::WrongKey;
}

// --- UDP transport ------------------------------------------------------

UdpModuleTransport::UdpModuleTransport(QObject *parent) : ModuleTransport(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpModuleTransport::readPending);
}

UdpModuleTransport::~UdpModuleTransport() = default;

bool UdpModuleTransport::ready(QString *why)
{
    // Binds lazily on first use, to any IPv4 address and port 0, so the system picks a free port.
    // A failed bind is tried again on the next call, and its error text is kept for why.
    if (!m_bound) {
        m_bound = m_socket->bind(QHostAddress::AnyIPv4, 0);
        if (!m_bound)
            m_bindError = m_socket->errorString();
    }
    if (!m_bound && why)
        *why = m_bindError;
    return m_bound;
}

bool UdpModuleTransport::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    if (!ready(nullptr))
        return false;
    // True only when the whole datagram was written; a partial write counts as nothing sent.
    return m_socket->writeDatagram(datagram, to, port) == datagram.size();
}

quint16 UdpModuleTransport::localPort() const
{
    return m_socket->localPort();
}

void UdpModuleTransport::readPending()
{
    // Drains every queued datagram in one pass; invalid ones are skipped.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (d.isValid())
            emit received(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

// --- where to look --------------------------------------------------------

bool parseScanAddresses(const QString &text, QList<QHostAddress> *out, QString *error)
{
    // out is emptied first and still holds the items read so far when false is returned, so a
    // caller must discard it on failure.
    out->clear();
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        // An item without a dash is a single address; an item with a dash is a range over the last
        // number.
        const int dash = item.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            QHostAddress a;
            if (!a.setAddress(item) || a.protocol() != QAbstractSocket::IPv4Protocol) {
                if (error)
                    *error = QStringLiteral("not an IPv4 address: \"%1\"").arg(item);
                return false;
            }
            out->append(a);
            continue;
        }
        // "a.b.c.N-M": the last number runs from N to M
        QHostAddress first;
        bool ok = false;
        const int last = item.mid(dash + 1).toInt(&ok);
        if (!first.setAddress(item.left(dash)) || first.protocol() != QAbstractSocket::IPv4Protocol || !ok) {
            if (error)
                *error = QStringLiteral("not an address range: \"%1\"").arg(item);
            return false;
        }
        const quint32 base = first.toIPv4Address();
        const int from = int(base & 0xff);
        if (last < from || last > 255) {
            if (error)
                *error = QStringLiteral("not an address range: \"%1\"").arg(item);
            return false;
        }
        // The upper three bytes of the first address are kept, and only the lowest byte runs.
        for (int n = from; n <= last; ++n)
            out->append(QHostAddress((base & 0xffffff00u) | quint32(n)));
    }
    return true;
}

QList<QHostAddress> moduleScanAddresses()
{
    QList<QHostAddress> out;
    // When the variable is set, it replaces the interface scan entirely.
    if (qEnvironmentVariableIsSet("KASPEN_SCAN_ADDRESSES")) {
        // A list that cannot be read scans nothing rather than the network.
        if (!parseScanAddresses(qEnvironmentVariable("KASPEN_SCAN_ADDRESSES"), &out))
            out.clear();
        return out;
    }
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        // Only interfaces that are up and can broadcast count, and each distinct broadcast address
        // is asked once.
        if (!(i.flags() & QNetworkInterface::IsUp) || !(i.flags() & QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull()
                && !out.contains(e.broadcast()))
                out.append(e.broadcast());
        }
    }
    return out;
}

quint16 moduleConfigPort()
{
    bool ok = false;
    const int p = qEnvironmentVariableIntValue("KASPEN_MODULE_PORT", &ok);
    // Only 1 to 65535 is taken; an unset, unparsable or out-of-range value falls back to the
    // protocol's port.
    return ok && p > 0 && p < 65536 ? quint16(p) : module::ConfigPort;
}

// --- client -----------------------------------------------------------------

struct ModuleAnswerView {
    // Refers to the decoded message, which is valid only during the onDatagram call that creates
    // the view.
    const module::Message &message;
};

// The one request in flight. It keeps the encoded datagram for resending, the address an answer
// must come from, the sequence it must carry and, for a read, the key the answer must name.
struct ModuleClient::Pending {
    int type = 0;
    quint16 sequence = 0;
    QHostAddress to;
    QByteArray datagram;
    int triesLeft = 0;
    QByteArray key; // a read's key
    Callback done;
    std::function<void(Pending &, const ModuleAnswerView &)> onAnswer;
};

// Delegates with a fresh UDP transport, which the other constructor takes as a child.
ModuleClient::ModuleClient(QObject *parent) : ModuleClient(new UdpModuleTransport, parent) {}

ModuleClient::ModuleClient(ModuleTransport *transport, QObject *parent)
    : QObject(parent), m_transport(transport), m_scan(moduleScanAddresses()), m_port(moduleConfigPort())
{
    m_transport->setParent(this);
    connect(m_transport, &ModuleTransport::received, this, &ModuleClient::onDatagram);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ModuleClient::onTimeout);
}

ModuleClient::~ModuleClient() = default;

void ModuleClient::trace(const QString &text)
{
    if (m_trace)
        m_trace(text);
}

bool ModuleClient::searchAll()
{
    m_found.clear();
    m_foundMacs.clear();
    m_searchOverflow = false;
    m_searching = true;
    // Each search takes a new sequence, so late answers to an earlier search are dropped in
    // onDatagram.
    m_searchSequence = ++m_sequence;
    module::Message m;
    m.type = module::Message::Discover;
    m.sequence = m_searchSequence;
    const QByteArray d = module::encode(m);
    bool any = false;
    for (const QHostAddress &a : std::as_const(m_scan))
        any = m_transport->send(d, a, m_port) || any;
    for (const QHostAddress &a : m_transport->extraSearchAddresses())
        any = m_transport->send(d, a, m_port) || any;
    return any;
}

bool ModuleClient::getSearchDev(FoundModule *out)
{
    if (m_found.isEmpty())
        return false;
    *out = m_found.takeFirst();
    return true;
}

void ModuleClient::setModifyConfig(const QByteArray &key, const QByteArray &value)
{
    // A key already listed gets the new value in its old place; the list stays until
    // resetModifyConfig.
    for (auto &kv : m_toWrite) {
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    }
    m_toWrite.append({key, value});
}

void ModuleClient::selectDevice(const QByteArray &mac, const QByteArray &ip, int searchByte, Callback done)
{
    // The lambda runs only for a matching answer of the right kind, so a failed select leaves the
    // earlier selection as it was.
    request(module::Message::Select, ip, {{"mac", mac}, {"ip", ip}}, std::move(done),
            [this, mac, ip](Pending &, const ModuleAnswerView &) {
                m_selectedMac = mac;
                m_selectedIp = ip;
            });
}

void ModuleClient::getDevConfig(const QByteArray &key, Callback done)
{
    // Reported through done before this call returns, as are all failures found before sending.
    if (m_selectedMac.isEmpty()) {
        ModuleResult r;
        r.failure = ModuleFailure::NotSelected;
        done(r);
        return;
    }
    request(module::Message::Read, m_selectedIp, {{"mac", m_selectedMac}, {"key", key}}, std::move(done));
}

void ModuleClient::modifyDevice(const QByteArray &mac, const QByteArray &ip, const QByteArray &password,
                                int searchByte, Callback done)
{
    // mac and password come first, then the listed keys in their order; the list is not cleared by
    // the write.
    QList<QPair<QByteArray, QByteArray>> fields{{"mac", mac}, {"password", password}};
    fields += m_toWrite;
    request(module::Message::Write, ip, fields, std::move(done));
}

void ModuleClient::request(int type, const QByteArray &ip, QList<QPair<QByteArray, QByteArray>> fields, Callback done,
                           std::function<void(Pending &, const ModuleAnswerView &)> onAnswer)
{
    ModuleResult r;
    // Checks run in this order: busy, address, encoding, socket. Each one calls done at once, so
    // the callback can run inside this call.
    if (m_pending) {
        r.failure = ModuleFailure::Busy;
        done(r);
        return;
    }
    QHostAddress to;
    if (!to.setAddress(QString::fromLatin1(ip)) || to.protocol() != QAbstractSocket::IPv4Protocol) {
        r.failure = ModuleFailure::NoAnswer;
        r.detail = QStringLiteral("not an IPv4 address: %1").arg(QString::fromLatin1(ip));
        done(r);
        return;
    }
    module::Message m;
    m.type = module::Message::Type(type);
    // The quint16 sequence wraps after 65535 and is shared by searches and requests.
    m.sequence = ++m_sequence;
    m.fields = std::move(fields);
    const QByteArray d = module::encode(m);
    if (d.isEmpty()) {
        r.failure = ModuleFailure::BadValue;
        r.detail = QStringLiteral("a key or value cannot be sent");
        done(r);
        return;
    }
    QString why;
    if (!m_transport->ready(&why)) {
        r.failure = ModuleFailure::SocketError;
        r.detail = why;
        done(r);
        return;
    }
    m_pending = std::make_unique<Pending>();
    m_pending->type = type;
    m_pending->sequence = m.sequence;
    m_pending->to = to;
    m_pending->datagram = d;
    // Empty for requests without a key field; only a ReadAnswer is checked against it.
    m_pending->key = m.value("key");
    // A request gets at least one try even when the tries are set to zero or below.
    m_pending->triesLeft = qMax(1, m_tries);
    m_pending->done = std::move(done);
    m_pending->onAnswer = std::move(onAnswer);
    sendPending();
}

void ModuleClient::sendPending()
{
    // Counted before each send. With 3 tries, triesLeft becomes 2 on the first send, then 1 and 0
    // on the resends. The timeout after the third send reports NoAnswer, about 1200 ms after the
    // request with the default 400 ms.
    --m_pending->triesLeft;
    m_transport->send(m_pending->datagram, m_pending->to, m_port);
    m_timer.start(m_timeoutMs);
}

void ModuleClient::onTimeout()
{
    // A timeout that arrives after finish has cleared the request does nothing.
    if (!m_pending)
        return;
    if (m_pending->triesLeft > 0) {
        sendPending();
        return;
    }
    ModuleResult r;
    r.failure = ModuleFailure::NoAnswer;
    finish(r);
}

void ModuleClient::finish(const ModuleResult &r)
{
    m_timer.stop();
    // The timer is stopped and m_pending emptied before the callback runs, so done may start the
    // next request without getting Busy or an old timeout.
    std::unique_ptr<Pending> p = std::move(m_pending);
    if (p && p->done)
        p->done(r); // may start the next request
}

void ModuleClient::onDatagram(const QByteArray &datagram, const QHostAddress &from, quint16 port)
{
    module::Message m;
    module::DecodeError e;
    if (!module::decode(datagram, &m, &e)) {
        trace(QStringLiteral("ignored from %1: %2").arg(from.toString(), module::decodeErrorText(e)));
        return;
    }
    // Requests, whether from another client or echoed back, are not answers and are dropped.
    if (!module::isAnswer(m.type)) {
        trace(QStringLiteral("ignored from %1: not an answer").arg(from.toString()));
        return;
    }
    if (m.type == module::Message::DiscoverAnswer) {
        // Only answers that carry the current search's sequence count.
        if (!m_searching || m.sequence != m_searchSequence)
            return;
        FoundModule f;
        f.mac = module::canonicalMac(m.value("mac"));
        f.ip = m.value("ip");
        f.name = m.value("name");
        f.searchByte = m.value("kind").toInt();
        f.secondByte = m.value("version").toInt();
        f.searchNumber = m.value("number").toInt();
        // An answer without a usable MAC or a dotted IPv4 address is traced and dropped.
        if (f.mac.isEmpty() || !module::isDottedIpv4(f.ip)) {
            trace(QStringLiteral("ignored from %1: no MAC and IP address of a module").arg(from.toString()));
            return;
        }
        // A repeated MAC is dropped before the limit check, so duplicates never set the overflow
        // flag.
        if (m_foundMacs.contains(f.mac))
            return;
        if (m_foundMacs.size() >= module::MaxModulesPerSearch) {
            m_searchOverflow = true;
            return;
        }
        m_foundMacs.append(f.mac);
        m_found.append(f);
        return;
    }
    // An answer to the request in flight: same sequence, from the module
    // it went to.
    if (!m_pending || m.sequence != m_pending->sequence || from.toIPv4Address() != m_pending->to.toIPv4Address()) {
        // Only the sequence and the sender's IPv4 address are compared, not the sender's port.
        trace(QStringLiteral("ignored from %1: answers no request").arg(from.toString()));
        return;
    }
    ModuleResult r;
    if (m.type == module::Message::Error) {
        // Module error codes that have no failure of their own become Refused; the module's text
        // goes to detail either way.
        const auto code = module::ErrorCode(m.value("code").toInt());
        r.detail = QString::fromLatin1(m.value("text"));
        switch (code) {
        case module::ErrorCode::WrongPassword: r.failure = ModuleFailure::WrongPassword; break;
        case module::ErrorCode::UnknownKey: r.failure = ModuleFailure::UnknownKey; break;
        case module::ErrorCode::BadValue: r.failure = ModuleFailure::BadValue; break;
        default: r.failure = ModuleFailure::Refused; break;
        }
        finish(r);
        return;
    }
    // An answer's type is its request's type with bit 0x80 set; any other answer type ends the
    // request as Refused.
    const int expected = m_pending->type | 0x80;
    if (m.type != expected) {
        r.failure = ModuleFailure::Refused;
        r.detail = QStringLiteral("an answer of the wrong kind");
        finish(r);
        return;
    }
    if (m.type == module::Message::ReadAnswer) {
        if (!m.has("value")) {
            r.failure = ModuleFailure::Refused;
            r.detail = QStringLiteral("an answer without a value");
            finish(r);
            return;
        }
        // A value is only the asked key's when the answer names that key.
        if (m.value("key") != m_pending->key) {
            r.failure = ModuleFailure::WrongKey;
            r.detail = QStringLiteral("the module answered for the key \"%1\", not \"%2\"")
                           .arg(QString::fromLatin1(m.value("key")), QString::fromLatin1(m_pending->key));
            finish(r);
            return;
        }
        r.value = m.value("value");
    }
    // onAnswer runs before finish empties m_pending, so it still gets the pending record; for a
    // select it stores the selected module.
    if (m_pending->onAnswer)
        m_pending->onAnswer(*m_pending, ModuleAnswerView{m});
    finish(r);
}

} // namespace kaspen

namespace kaspen {

// A module on a /24 network gets the local address that shares its first three numbers. An
// unparsable moduleIp skips the subnet test and yields the first non-loopback IPv4 address.
QByteArray pcAddressFor(const QByteArray &moduleIp)
{
    QHostAddress module;
    const bool known = module.setAddress(QString::fromLatin1(moduleIp))
                       && module.protocol() == QAbstractSocket::IPv4Protocol;
    if (known && module.isLoopback())
        return "127.0.0.1";
    QByteArray first;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (!(i.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.ip().isLoopback())
                continue;
            // A prefix length of 0 would put every address in the subnet, so such entries count
            // only as the first fallback.
            if (known && e.prefixLength() > 0 && module.isInSubnet(e.ip(), e.prefixLength()))
                return e.ip().toString().toLatin1();
            if (first.isEmpty())
                first = e.ip().toString().toLatin1();
        }
    }
    return first.isEmpty() ? QByteArray("127.0.0.1") : first;
}

} // namespace kaspen
