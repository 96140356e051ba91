#pragma once
// The simulated logger's own account of its time: how many commands it
// answered, how long it took from the last byte of each command to the first
// byte of its answer (its "thinking" and its wait for the end of the
// command), and the bytes each way. Benchmarks set a program's time against
// this and the line's.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

namespace kaspen::sim {

struct AnswerStats {
    int answers = 0;
    qint64 answerMs = 0;
    qint64 receivedBytes = 0;
    qint64 sentBytes = 0;
};

class AnswerClock {
public:
    AnswerClock() { m_clock.start(); }

    // Bytes of a command arrived (now: its last byte so far).
    void received(qint64 bytes);
    // A whole command was taken; its answer is awaited.
    void commandTaken() { m_awaiting = true; }
    // Bytes go out; the first after a command ends that command's answer time.
    void sending(qint64 bytes);

    const AnswerStats &stats() const { return m_stats; }
    // "answers 44\nanswer_ms 1834\nreceived_bytes 1110\nsent_bytes 749\n"
    QByteArray text() const;
    // Replaces FILE with text() (whole or not at all).
    bool writeTo(const QString &path, QString *error) const;
    // Reads such a file back; false when it cannot be read.
    static bool readFrom(const QString &path, AnswerStats *stats);

private:
    QElapsedTimer m_clock;
    qint64 m_lastInMs = 0;
    bool m_awaiting = false;
    AnswerStats m_stats;
};

} // namespace kaspen::sim
