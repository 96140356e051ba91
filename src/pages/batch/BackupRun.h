#pragma once
// "Back up Logger": reads everything a configuration file can hold from the
// logger, then saves it as one. The window's Back up Logger and kaspen-cli
// backup run this one sequence:
//
//  "#1", "#2", "#3", then "#CHEACK4#", whose alarm delays are recorded as
//  the TD commands that would set them; with the alarm messages, every
//  message slot (00 ... 51) too, recorded as the SMSSET command that would
//  set it (one read per slot: over the GSM modem every read is an SMS, so
//  only on request). The batch command table is emptied first, so that it
//  holds only what this logger answered.
//
// Saving lists the table with every row checked (as the main window's Batch
// button does) and writes it as Save Configure File does.

#include "pages/batch/ReadSequence.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

namespace kaspen {

class PageSet;

class BackupRun : public QObject {
    Q_OBJECT
public:
    explicit BackupRun(PageSet &pages, QObject *parent = nullptr);

    // The reads every backup and Compare with Logger make: "#1" to "#3" and
    // the alarm delays.
    static std::vector<ReadSequence::Step> loggerReads(PageSet &pages);

    // False when a backup is already running or the first read was refused
    // at once (nothing was started).
    bool start(bool messages);
    void stop() { m_reads.stop(); }
    bool running() const { return m_reads.running(); }
    // 0 when every read succeeded; else the failing read's result code,
    // ReadSequence::Refused or ReadSequence::Stopped.
    int result() const { return m_reads.result(); }
    int stepCount() const { return m_reads.stepCount(); }
    // A read went unanswered (or failed) after others had been read: what
    // was read can still be saved, and missing() names what is not in it.
    bool incomplete() const;
    QList<QByteArray> missing() const { return m_reads.unread(); }
    // "#CHEACK4# (Command Time Out)": the read that failed, and those not
    // made after it.
    QString missingText() const;

    // The logger's station ID as "#1" read it (empty before).
    QByteArray stationId() const;
    // "<station ID>-<yyyy-MM-dd>.cfg", by the program's clock.
    QString suggestedFileName() const;

    // After a successful backup: lists the table with every row checked and
    // saves it to path (".cfg" appended when missing). The number of rows
    // saved, 0 when there was nothing to save, -1 when the file could not
    // be written (the user has been told why).
    int save(const QString &path);

signals:
    void stepStarted(int index, int count, const QByteArray &label);
    void stepFinished(const QByteArray &label, int result, const QString &status);
    // A message slot was read but could not be recorded as a command.
    void slotNotRecorded(int slot);
    void finished(int result);

private:
    PageSet &m_pages;
    ReadSequence m_reads;
};

} // namespace kaspen
