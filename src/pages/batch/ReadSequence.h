#pragma once
// Reads a logger one exchange after another on the event loop: each step
// sends one read (through a page model or the main window's buttons) and,
// once its reply was a success, may record what it read. The sequence ends
// at the first read that failed, was refused before sending, or was stopped.
// Compare with Logger and Back up Logger both run on one.

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace kaspen {

class MainModel;

class ReadSequence : public QObject {
    Q_OBJECT
public:
    // A read refused before sending (the user has been told why).
    static constexpr int Refused = -1;
    // Stop was pressed.
    static constexpr int Stopped = -2;

    struct Step {
        QByteArray label;             // "#1", "#CHEACK4#", "SMS:05"
        std::function<void()> read;   // sends the read
        std::function<void()> record; // after a success (may be empty)
    };

    explicit ReadSequence(MainModel &model, QObject *parent = nullptr);

    // False when there are no steps or a sequence is already running.
    bool start(std::vector<Step> steps);
    // Stops the exchange under way; the sequence ends with Stopped.
    void stop();
    bool running() const { return m_step >= 0; }
    // 0 when every read succeeded, else the failing read's result code,
    // Refused or Stopped.
    int result() const { return m_result; }
    int stepCount() const { return int(m_steps.size()); }
    // The reads the last sequence did not complete: the one it ended at and
    // those after it (empty when every read succeeded).
    QList<QByteArray> unread() const;

signals:
    // Step index (0-based) of count has been sent.
    void stepStarted(int index, int count, const QByteArray &label);
    // A read ended with result (the exchange's result code) and the status
    // text it showed; emitted before the step records what it read.
    void stepFinished(int index, const QByteArray &label, int result, const QString &status);
    void finished(int result);

private:
    void next();
    void end(int result);

    MainModel &m_model;
    std::vector<Step> m_steps;
    int m_step = -1;
    int m_endedAt = -1; // the step the last sequence ended at, -1 at its end
    int m_result = 0;
    bool m_waiting = false;
    bool m_stopRequested = false;
    QMetaObject::Connection m_finishedConnection;
};

} // namespace kaspen
