#include "pages/batch/CompareRun.h"

#include "session/MainModel.h"

namespace kaspen {

CompareRun::CompareRun(MainModel &model, QObject *parent) : QObject(parent), m_model(model), m_reads(model)
{
    connect(&m_reads, &LoggerReads::finished, this, &CompareRun::end);
}

bool CompareRun::start(const std::vector<std::pair<int, QByteArray>> &fileRows)
{
    if (running() || fileRows.empty())
        return false;
    m_fileRows = fileRows;
    m_rows.clear();
    m_readResult = 0;
    m_running = true;
    // Rows that no read reports (or actions alone) need no read at all.
    m_reading = m_reads.start(compare::readsFor(fileRows));
    if (!m_reading)
        QTimer::singleShot(0, this, &CompareRun::end);
    return true;
}

void CompareRun::end()
{
    // The reads recorded what the logger holds; the file's rows go back
    // where they were, for the run that may follow.
    m_model.session().batchTable().replaceAll(m_fileRows);
    m_readResult = m_reading ? m_reads.result() : 0;
    if (m_readResult == 0) {
        std::map<settings::ReadRequest, QByteArray> texts;
        for (const settings::ReadRequest &r : compare::readsFor(m_fileRows))
            texts[r] = m_reads.text(r);
        const QByteArray pw = m_model.session().currentEntry().setupPassword;
        std::map<int, QByteArray> why;
        const std::map<int, QByteArray> logger = compare::loggerTexts(m_fileRows, texts, pw, &why);
        m_rows = compare::compareRows(m_fileRows, logger, pw, why);
    }
    m_running = false;
    emit finished();
}

} // namespace kaspen
