/*
 * Puts a simulated module and a simulated logger behind the Ethernet code paths.
 * DemoModuleTransport answers datagrams sent to the demo module's address itself and passes every
 * other datagram to the transport it wraps. DemoEthernetLink answers written texts from a shared
 * simulated logger. Both hand their answers back later from the event loop, never inside the send
 * or write call, so callers see answers in the same order as over a real network.
 */
#include "links/DemoModule.h"

#include "sim/Demo.h"
#include "sim/Logger.h"
#include "sim/Module.h"

#include <QPointer>

namespace kaspen {

namespace {

// A function-local static, so one module and its state live for the whole program run and keep
// their changes across searches and transports.
sim::Module &demoModule()
{
    static sim::Module module([] {
        sim::ModuleState st = sim::ModuleState::defaults(demoModuleIp());
        st.mac = "00-4B-53-DE-40-01";
        st.name = demoModuleName().toLatin1();
        st.number = 1;
        st.keys["C1_CLI_IP4"] = "0.0.0.0"; // not this PC until the client assignment
        return st;
    }());
    return module;
}

constexpr int AnswerMs = 20;  // the demo logger's time to answer
constexpr int ReceiveWaitMs = 100;

} // namespace

QByteArray demoModuleIp()
{
    return "127.0.0.254";
}

QString demoModuleName()
{
    return QStringLiteral("Demo module (simulated)");
}

DemoModuleTransport::DemoModuleTransport(ModuleTransport *inner, QObject *parent)
    : ModuleTransport(parent), m_inner(inner)
{
    // The wrapped transport becomes a child, so it is deleted with this one, and its received
    // datagrams are forwarded as this transport's own.
    m_inner->setParent(this);
    connect(m_inner, &ModuleTransport::received, this, &ModuleTransport::received);
}

bool DemoModuleTransport::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    // When the demo is disabled, or the address is any other, the datagram goes to the real
    // transport.
    if (!m_enabled || to != QHostAddress(QString::fromLatin1(demoModuleIp())))
        return m_inner->send(datagram, to, port);
    const QByteArray answer = demoModule().handle(datagram);
    if (!answer.isEmpty()) {
        QPointer<DemoModuleTransport> self(this);
        // The QPointer drops the answer if this transport is deleted before the timer fires.
        QTimer::singleShot(2, this, [self, answer, to, port] {
            if (self)
                emit self->received(answer, to, port);
        });
    }
    return true;
}

bool DemoModuleTransport::ready(QString *why)
{
    // The demo module needs no socket; the network part may still fail.
    return m_inner->ready(why) || m_enabled;
}

QList<QHostAddress> DemoModuleTransport::extraSearchAddresses() const
{
    if (!m_enabled)
        return {};
    return {QHostAddress(QString::fromLatin1(demoModuleIp()))};
}

int DemoEthernetLink::open()
{
    m_open = true;
    return 1;
}

int DemoEthernetLink::close()
{
    m_open = false;
    return 1;
}

int DemoEthernetLink::write(const QByteArray &bytes)
{
    if (!m_open)
        return 0;
    const QByteArray answer = sim::demoLogger(13).answer(bytes);
    if (!answer.isEmpty()) {
        QPointer<DemoEthernetLink> self(this);
        // A whole reply is taken as it arrives; anything else after the
        // receive wait, as the UDP link does.
        const int wait = takenAtOnce(answer) ? 0 : ReceiveWaitMs;
        // The check on m_open drops an answer to a text written before close().
        QTimer::singleShot(AnswerMs + wait, this, [self, answer, wait] {
            if (self && self->m_open)
                self->deliver(answer, wait > 0); // WM_USER+1
        });
    }
    return 1;
}

QString DemoEthernetLink::name() const
{
    return demoModuleName();
}

} // namespace kaspen
