#include "pages/LoggerReads.h"

#include "session/MainModel.h"

#include <QTimer>
#include <algorithm>
#include <set>

namespace kaspen {

LoggerReads::LoggerReads(MainModel &model, QObject *parent) : QObject(parent), m_model(model) {}

LoggerReads::~LoggerReads()
{
    m_model.session().replyRoutes().remove(this);
}

std::vector<settings::ReadRequest> LoggerReads::readsFor(const std::vector<const settings::Entry *> &entries)
{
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
    if (running() || reads.empty())
        return false;
    m_reads = reads;
    m_texts.clear();
    m_result = 0;
    m_failed = {};
    m_step = 0;
    ReplyRoutes &routes = m_model.session().replyRoutes();
    for (const settings::ReadRequest &r : m_reads)
        routes.add(settings::readCode(r), this);
    m_finishedConnection = connect(&m_model, &MainModel::exchangeFinished, this, [this](int, int result, const QString &) {
        if (!m_waiting)
            return;
        m_waiting = false;
        if (result != 0) {
            m_failed = m_reads[size_t(m_step)];
            end(result);
            return;
        }
        ++m_step;
        next();
    });
    next();
    return true;
}

void LoggerReads::takeReply(int code, const QByteArray &text)
{
    if (running() && m_step < int(m_reads.size()) && settings::readCode(m_reads[size_t(m_step)]) == code)
        m_texts[m_reads[size_t(m_step)]] = text;
}

void LoggerReads::next()
{
    if (m_step >= int(m_reads.size())) {
        end(0);
        return;
    }
    m_waiting = true;
    m_model.readSettings(m_reads[size_t(m_step)]);
    // The exchange of a sent read starts once the posted start has run; a
    // read that was refused started none.
    const int step = m_step;
    QTimer::singleShot(0, this, [this, step] {
        QTimer::singleShot(0, this, [this, step] {
            if (m_waiting && m_step == step && !m_model.exchange().running()) {
                m_waiting = false;
                m_failed = m_reads[size_t(step)];
                end(-1);
            }
        });
    });
}

void LoggerReads::end(int result)
{
    disconnect(m_finishedConnection);
    m_model.session().replyRoutes().remove(this);
    m_result = result;
    m_step = -1;
    emit finished();
}

} // namespace kaspen
