#pragma once
// Reads of the logger, one after another on the event loop, for what is
// rebuilt from them by the catalogue of settings: Compare with Logger and
// kaspen-cli get, set and settings. Each read's reply goes to the page models
// as any reply does (they show and record it); the text is kept here too.

#include "pages/batch/ReadSequence.h"
#include "protocol/SettingCatalogue.h"
#include "session/ReplyHandler.h"

#include <QByteArray>
#include <QObject>

#include <map>
#include <vector>

namespace kaspen {

class MainModel;

class LoggerReads : public QObject, public ReplyHandler {
    Q_OBJECT
public:
    explicit LoggerReads(MainModel &model, QObject *parent = nullptr);
    ~LoggerReads() override;

    // The reads the entries need, each once, in the order the window's
    // buttons read ("#1" first, slots last); none for what no read reports.
    static std::vector<settings::ReadRequest> readsFor(const std::vector<const settings::Entry *> &entries);

    // Starts the reads; false when one is already running or there is none.
    bool start(const std::vector<settings::ReadRequest> &reads);
    bool running() const { return m_sequence.running(); }
    void stop() { m_sequence.stop(); }

    // 0 when every read succeeded, the result code of the read that did not,
    // or -1 when one was refused before sending (the message was shown).
    int result() const { return m_result; }
    // The read that failed (read None when none did).
    settings::ReadRequest failedRead() const { return m_failed; }
    // The reply of a read that succeeded; empty for any other.
    QByteArray text(const settings::ReadRequest &read) const;

signals:
    void finished();

private:
    void takeReply(int code, const QByteArray &text) override;
    void end(int result);

    MainModel &m_model;
    ReadSequence m_sequence; // one read after another, as a backup reads
    std::vector<settings::ReadRequest> m_reads;
    std::map<settings::ReadRequest, QByteArray> m_texts;
    int m_step = -1; // the read whose reply is awaited
    int m_result = 0;
    settings::ReadRequest m_failed;
};

} // namespace kaspen
