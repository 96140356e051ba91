#pragma once
// "Compare with Logger": reads what the file's rows need of the logger ("#1"
// to "#3", the alarm delays of "#CHEACK4#", the relays' states in the status
// record, the message slots the file holds), one read after another, and
// compares each row with the command its entry of the catalogue rebuilds
// from the read. The page models take the replies as they take any; the
// file's rows are put back into the batch command table afterwards. Runs on
// the event loop, never waiting in place.

#include "pages/LoggerReads.h"
#include "pages/batch/ConfigCompare.h"
#include "pages/batch/ReadSequence.h"

#include <QObject>

#include <utility>
#include <vector>

namespace kaspen {

class MainModel;

class CompareRun : public QObject {
    Q_OBJECT
public:
    explicit CompareRun(MainModel &model, QObject *parent = nullptr);

    // Compares these file rows (code, text). False when there is nothing to
    // compare or a comparison is already running.
    bool start(const std::vector<std::pair<int, QByteArray>> &fileRows);
    bool running() const { return m_running; }

    const std::vector<CompareRow> &rows() const { return m_rows; }
    // The result code of the read that failed (-1 when one was refused
    // before sending), or 0 when every read succeeded.
    int readResult() const { return m_readResult; }

signals:
    void finished();

private:
    void end();

    MainModel &m_model;
    LoggerReads m_reads;
    std::vector<std::pair<int, QByteArray>> m_fileRows;
    std::vector<CompareRow> m_rows;
    bool m_running = false;
    bool m_reading = false; // the rows needed reads
    int m_readResult = 0;
};

} // namespace kaspen
