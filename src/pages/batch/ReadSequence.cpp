/*
 * Runs a list of reads one at a time over the model's exchange, on the event loop. start connects
 * to the model's exchangeFinished, and next sends the current step's read. Each finished exchange
 * then either records the step and moves on, or ends the run. A failing reply ends the run with
 * its result code, a stop request ends it as Stopped, and a read that started no exchange ends it
 * as Refused.
 */
#include "pages/batch/ReadSequence.h"

#include "session/MainModel.h"

#include <QTimer>

namespace kaspen {

ReadSequence::ReadSequence(MainModel &model, QObject *parent) : QObject(parent), m_model(model) {}

bool ReadSequence::start(std::vector<Step> steps)
{
    if (running() || steps.empty())
        return false;
    m_steps = std::move(steps);
    m_result = 0;
    m_endedAt = -1;
    m_stopRequested = false;
    m_step = 0;
    // The connection lasts one run, because end disconnects it; m_waiting makes it ignore
    // exchanges this sequence did not start.
    m_finishedConnection = connect(&m_model, &MainModel::exchangeFinished, this,
                                   [this](int, int result, const QString &status) {
                                       if (!m_waiting)
                                           return;
                                       m_waiting = false;
                                       const Step &step = m_steps[size_t(m_step)];
                                       emit stepFinished(m_step, step.label, result, status);
                                       if (m_stopRequested) {
                                           end(Stopped);
                                           return;
                                       }
                                       if (result != 0) {
                                           end(result);
                                           return;
                                       }
                                       // record runs only after a successful reply and before the
                                       // next step is sent.
                                       if (step.record)
                                           step.record();
                                       ++m_step;
                                       next();
                                   });
    next();
    return true;
}

void ReadSequence::stop()
{
    if (!running())
        return;
    m_stopRequested = true;
    m_model.stop();
}

void ReadSequence::next()
{
    if (m_step >= int(m_steps.size())) {
        end(0);
        return;
    }
    if (m_stopRequested) {
        end(Stopped);
        return;
    }
    m_waiting = true;
    const int step = m_step;
    emit stepStarted(step, int(m_steps.size()), m_steps[size_t(step)].label);
    m_steps[size_t(step)].read();
    // The exchange of a sent command starts once the posted start has run;
    // a read that was refused started none.
    QTimer::singleShot(0, this, [this, step] {
        QTimer::singleShot(0, this, [this, step] {
            if (m_waiting && m_step == step && !m_model.exchange().running()) {
                m_waiting = false;
                end(Refused);
            }
        });
    });
}

QList<QByteArray> ReadSequence::unread() const
{
    QList<QByteArray> labels;
    // After success m_endedAt is -1, so the list is empty; a failure at step 2 of 5 lists steps 2,
    // 3 and 4, the failed one included.
    for (int i = m_endedAt; i >= 0 && i < int(m_steps.size()); ++i)
        labels << m_steps[size_t(i)].label;
    return labels;
}

void ReadSequence::end(int result)
{
    disconnect(m_finishedConnection);
    m_waiting = false;
    m_result = result;
    m_endedAt = result == 0 ? -1 : m_step;
    m_step = -1;
    emit finished(result);
}

} // namespace kaspen
