#include "pages/batch/CompareRun.h"

#include "session/MainModel.h"

namespace kaspen {

CompareRun::CompareRun(MainModel &model, QObject *parent) : CompareRun(model, {}, parent)
{
    for (int n = 1; n <= 3; ++n)
        m_steps.push_back({"#" + QByteArray::number(n), [this, n] { m_model.readBlock(n); }, {}});
}

CompareRun::CompareRun(MainModel &model, std::vector<ReadSequence::Step> reads, QObject *parent)
    : QObject(parent), m_model(model), m_reads(model), m_steps(std::move(reads))
{
    connect(&m_reads, &ReadSequence::finished, this, &CompareRun::end);
}

bool CompareRun::start(const std::vector<std::pair<int, QByteArray>> &fileRows)
{
    if (running() || fileRows.empty())
        return false;
    m_fileRows = fileRows;
    m_rows.clear();
    m_readResult = 0;
    m_model.session().batchTable().clear();
    return m_reads.start(m_steps);
}

void CompareRun::end(int readResult)
{
    BatchCommandTable &table = m_model.session().batchTable();
    std::map<int, QByteArray> logger;
    for (const auto &[code, text] : table.entries())
        logger[code] = text;
    // The file's rows go back where they were, for the run that may follow.
    table.replaceAll(m_fileRows);
    // A stopped comparison counts as a read that was not answered.
    m_readResult = readResult == ReadSequence::Stopped ? ResultNoReply : readResult;
    if (readResult == 0)
        m_rows = compare::compareRows(m_fileRows, logger, m_model.session().currentEntry().setupPassword);
    emit finished();
}

} // namespace kaspen
