/*
 * Runs a list of settings reads one after another through a ReadSequence and keeps each read's
 * reply text. start registers this object for every read's reply code and turns each read into a
 * step that asks the model to read it. The stepStarted signal records which step is current, and
 * takeReply keeps a text only when its code matches that step's read. When the sequence finishes,
 * end removes the routes, notes the failed read and publishes the result.
 */
#include "pages/LoggerReads.h"

#include "session/MainModel.h"

#include <QTimer>
#include <algorithm>
#include <set>

namespace kaspen {

LoggerReads::LoggerReads(MainModel &model, QObject *parent) : QObject(parent), m_model(model), m_sequence(model)
{
    connect(&m_sequence, &ReadSequence::stepStarted, this, [this](int index) { m_step = index; });
    connect(&m_sequence, &ReadSequence::finished, this, &LoggerReads::end);
}

LoggerReads::~LoggerReads()
{
    // Routes stay registered while a run is active, so they are dropped here too in case the
    // object goes mid-run.
    m_model.session().replyRoutes().remove(this);
}

std::vector<settings::ReadRequest> LoggerReads::readsFor(const std::vector<const settings::Entry *> &entries)
{
    // The set drops duplicate requests and orders them by ReadRequest's comparison; the vector is
    // built in that order.
    std::set<settings::ReadRequest> reads;
    for (const settings::Entry *e : entries)
        if (e && e->read != settings::Read::None)
            reads.insert(settings::readOf(*e));
    return {reads.begin(), reads.end()};
}

QByteArray LoggerReads::text(const settings::ReadRequest &read) const
{
    const auto it = m_texts.find(read);
    return it == m_texts.end() ? QByteArray() : it->second;
}

bool LoggerReads::start(const std::vector<settings::ReadRequest> &reads)
{
    // An idle call with reads resets the previous run's texts, result and failed read; a refused
    // call leaves them as they were.
    if (running() || reads.empty())
        return false;
    m_reads = reads;
    m_texts.clear();
    m_result = 0;
    m_failed = {};
    std::vector<ReadSequence::Step> steps;
    ReplyRoutes &routes = m_model.session().replyRoutes();
    for (const settings::ReadRequest &r : m_reads) {
        routes.add(settings::readCode(r), this);
        steps.push_back({settings::readName(r).toLatin1(), [this, r] { m_model.readSettings(r); }, {}});
    }
    return m_sequence.start(std::move(steps));
}

void LoggerReads::takeReply(int code, const QByteArray &text)
{
    // A reply whose code is not the current step's read, or that arrives between steps (m_step
    // -1), is dropped.
    if (running() && m_step >= 0 && m_step < int(m_reads.size()) && settings::readCode(m_reads[size_t(m_step)]) == code)
        m_texts[m_reads[size_t(m_step)]] = text;
}

void LoggerReads::end(int result)
{
    m_model.session().replyRoutes().remove(this);
    if (result != 0 && m_step >= 0 && m_step < int(m_reads.size()))
        m_failed = m_reads[size_t(m_step)];
    // A stopped read counts as one that was not answered.
    m_result = result == ReadSequence::Stopped ? int(ResultNoReply) : result;
    // Back to -1 so a late reply after the end is not kept.
    m_step = -1;
    emit finished();
}

} // namespace kaspen
