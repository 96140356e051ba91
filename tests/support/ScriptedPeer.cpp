/*
 * Serves one pseudo-terminal end at 9600 baud. Bytes are gathered until the line has been quiet
 * for 50 ms, and then go to the script as one command. The script's answers are queued and written
 * out one at a time, each after its own pause.
 */
#include "support/ScriptedPeer.h"

namespace kaspen::test {

ScriptedPeer::ScriptedPeer(const QString &path, Script script) : m_script(std::move(script))
{
    m_port.setPortName(path);
    m_port.setBaudRate(9600);
    if (!m_port.open(QIODevice::ReadWrite))
        return;
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(50);
    connect(&m_quiet, &QTimer::timeout, this, &ScriptedPeer::answer);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        m_pending += m_port.readAll();
        m_quiet.start();
    });
}

void ScriptedPeer::answer()
{
    const QByteArray command = std::exchange(m_pending, QByteArray());
    m_received << command;
    // Only an empty queue starts sendNext. While earlier answers are still going out, the running
    // chain of single shots takes up the newly queued ones after them.
    const bool idle = m_queue.isEmpty();
    m_queue += m_script(command);
    if (idle)
        sendNext();
}

void ScriptedPeer::sendNext()
{
    if (m_queue.isEmpty())
        return;
    QTimer::singleShot(m_queue.first().pauseMs, this, [this] {
        if (m_queue.isEmpty())
            return;
        m_port.write(m_queue.takeFirst().text);
        m_port.flush();
        sendNext();
    });
}

} // namespace kaspen::test
