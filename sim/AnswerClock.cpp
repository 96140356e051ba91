#include "sim/AnswerClock.h"

#include <QFile>
#include <QSaveFile>

namespace kaspen::sim {

void AnswerClock::received(qint64 bytes)
{
    m_lastInMs = m_clock.elapsed();
    m_stats.receivedBytes += bytes;
}

void AnswerClock::sending(qint64 bytes)
{
    if (m_awaiting) {
        m_awaiting = false;
        ++m_stats.answers;
        m_stats.answerMs += m_clock.elapsed() - m_lastInMs;
    }
    m_stats.sentBytes += bytes;
}

QByteArray AnswerClock::text() const
{
    return "answers " + QByteArray::number(m_stats.answers) + "\nanswer_ms " + QByteArray::number(m_stats.answerMs)
        + "\nreceived_bytes " + QByteArray::number(m_stats.receivedBytes) + "\nsent_bytes "
        + QByteArray::number(m_stats.sentBytes) + "\n";
}

bool AnswerClock::writeTo(const QString &path, QString *error) const
{
    QSaveFile f(path);
    const QByteArray t = text();
    if (!f.open(QIODevice::WriteOnly) || f.write(t) != t.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool AnswerClock::readFrom(const QString &path, AnswerStats *stats)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    AnswerStats s;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> kv = line.split(' ');
        if (kv.size() != 2)
            continue;
        const qint64 v = kv.at(1).toLongLong();
        if (kv.at(0) == "answers")
            s.answers = int(v);
        else if (kv.at(0) == "answer_ms")
            s.answerMs = v;
        else if (kv.at(0) == "received_bytes")
            s.receivedBytes = v;
        else if (kv.at(0) == "sent_bytes")
            s.sentBytes = v;
    }
    *stats = s;
    return true;
}

} // namespace kaspen::sim
