/*
 * Builds and drives a logger backup. A list of ReadSequence steps is handed to m_reads, which does
 * the stepping; its signals are passed on as this object's own. Each step is a label and two
 * callables, and the second is empty for "#1" to "#3". start() empties the batch command table and
 * adds one step per alarm message slot when asked. save() then lists that table with every row
 * checked and writes it through the batch setup page. The result, the unread labels and the file
 * name come from the sequence, the device page and the clock.
 */
#include "pages/batch/BackupRun.h"

#include "base/Clock.h"
#include "pages/PageSet.h"
#include "pages/alarms/AlarmMessageModel.h"
#include "protocol/AlarmSlots.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/channels/AnalogChannelModel.h"
#include "pages/device/DeviceSetupModel.h"
#include "session/MainModel.h"

#include <QStringList>

namespace kaspen {

BackupRun::BackupRun(PageSet &pages, QObject *parent) : QObject(parent), m_pages(pages), m_reads(pages.main())
{
    connect(&m_reads, &ReadSequence::stepStarted, this, &BackupRun::stepStarted);
    // The sequence's index argument is dropped here, because this object's stepFinished carries
    // only the label, result and status.
    connect(&m_reads, &ReadSequence::stepFinished, this,
            [this](int, const QByteArray &label, int result, const QString &status) {
                emit stepFinished(label, result, status);
            });
    connect(&m_reads, &ReadSequence::finished, this, &BackupRun::finished);
}

std::vector<ReadSequence::Step> BackupRun::loggerReads(PageSet &pages)
{
    std::vector<ReadSequence::Step> steps;
    MainModel &model = pages.main();
    // n is captured by value, so each step reads its own block; model is captured by reference, so
    // the MainModel must outlive the steps.
    for (int n = 1; n <= 3; ++n)
        steps.push_back({"#" + QByteArray::number(n), [&model, n] { model.readBlock(n); }, {}});
    // The alarm delays come only with "#CHEACK4#"; a backup holds them too.
    AnalogChannelModel &analog = pages.analogChannel();
    steps.push_back({"#CHEACK4#", [&analog] { analog.checkSensorSerialNumbers(); },
                     [&analog] { analog.recordAlarmDelays(); }});
    return steps;
}

bool BackupRun::start(bool messages)
{
    if (running())
        return false;
    std::vector<ReadSequence::Step> steps = loggerReads(m_pages);
    // With messages false the loop body never runs, and only the four logger reads are made.
    for (int slot = 0; messages && slot < alarmslots::SlotCount; ++slot) {
        int row = 0, column = 0;
        // alarmModelOf fills row and column for the slot; a slot without a page is skipped rather
        // than failed.
        AlarmMessageModel *page = m_pages.alarmModelOf(slot, &row, &column);
        if (!page)
            continue;
        steps.push_back({"SMS:" + alarmslots::slotText(alarmslots::slot(page->page(), row, column)),
                         [page, row, column] { page->sendRead(row, column); },
                         [this, page, row, column, slot] {
                             // A cell that cannot be recorded is only reported through
                             // slotNotRecorded; the lambda tells the sequence nothing.
                             if (!page->recordCell(row, column))
                                 emit slotNotRecorded(slot);
                         }});
    }
    // Only what this logger answers goes into the file.
    m_pages.main().session().batchTable().clear();
    // The table is cleared before the sequence starts, so even a refused start leaves it empty.
    return m_reads.start(std::move(steps));
}

bool BackupRun::incomplete() const
{
    // A result of 0 means every read succeeded, so this needs a code above zero, no run in
    // progress and at least one recorded entry.
    return !running() && result() > 0 && !m_pages.main().session().batchTable().isEmpty();
}

QString BackupRun::missingText() const
{
    QStringList parts;
    const QList<QByteArray> labels = missing();
    for (int i = 0; i < labels.size(); ++i)
        parts << (i == 0 ? QStringLiteral("%1 (%2)").arg(QString::fromLatin1(labels[i]), resultText(result(), false).trimmed())
                         : QString::fromLatin1(labels[i]));
    return parts.join(QStringLiteral(", "));
}

QByteArray BackupRun::stationId() const
{
    return m_pages.deviceSetup().stationId();
}

QString BackupRun::suggestedFileName() const
{
    QByteArray id = stationId();
    // Without a station ID from "#1", the session's current entry id is used; "logger" is used
    // when both are empty.
    if (id.isEmpty())
        id = m_pages.main().session().currentEntry().id;
    const QString date = clock().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    return (id.isEmpty() ? QStringLiteral("logger") : QString::fromLocal8Bit(id)) + QLatin1Char('-') + date
        + QStringLiteral(".cfg");
}

int BackupRun::save(const QString &path)
{
    BatchSetupModel &batch = m_pages.batchSetup();
    // As the main window's Batch button lists the table: every row checked.
    batch.listTable(true);
    if (!batch.canSave())
        return 0;
    // 0 when canSave refuses (no rows or an empty table), -1 when saveConfigFile fails after
    // showing its error, otherwise the list's row count.
    return batch.saveConfigFile(path) ? batch.list().rowCount() : -1;
}

} // namespace kaspen
