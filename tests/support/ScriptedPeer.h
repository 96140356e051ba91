#pragma once
// A peer on one end of a pseudo-terminal pair that answers each command by a
// script: the test says what comes back for what was written, as a broken or
// hostile logger would answer. What arrives is taken as one command once the
// line has been quiet for a moment; each answer in the list goes out after
// the pause before it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <functional>

namespace kaspen::test {

class ScriptedPeer : public QObject {
public:
    struct Answer {
        QByteArray text;
        int pauseMs = 0; // before this answer goes out
    };
    using Script = std::function<QList<Answer>(const QByteArray &command)>;

    ScriptedPeer(const QString &path, Script script);
    bool ok() const { return m_port.isOpen(); }
    // Every command received, in order.
    const QList<QByteArray> &received() const { return m_received; }

private:
    void answer();
    void sendNext();

    QSerialPort m_port;
    Script m_script;
    QByteArray m_pending;
    QTimer m_quiet;
    QList<Answer> m_queue;
    QList<QByteArray> m_received;
};

} // namespace kaspen::test
