#pragma once
// The commissioning report: what an installer hands the customer once a
// logger is set up. Who the logger is, every setting read from it with its
// unit, and the last batch run or Init written to it with each row's result
// and the file's SHA-256 (from the audit trail), on one or two A4 pages of
// PDF. Passwords never appear in it: the phone book's are not read, the
// logger's are left out, and the audit trail holds none.

#include "pages/LoggerReads.h"
#include "protocol/SettingCatalogue.h"
#include "records/AuditTrail.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kaspen {

class PageSet;

namespace report {

// One row of the settings table: a row of the catalogue (a channel, a relay,
// an alarm phone) and its values as people read them, each field named and
// with its unit where the row has several.
struct SettingLine {
    QString name;
    QString value;
};

struct Facts {
    QString model;     // "ORVEL-B"
    QString stationId; // as the logger reported it (the chosen ID before a read)
    QString phone;     // the phone book's number of the logger
    QString link;      // "RS232, /dev/ttyUSB0", "Ethernet, 192.168.1.20"
    QDateTime made;    // by the program's clock
    QString version;   // the program's version
    std::vector<SettingLine> settings;
    // What could not be read, and why ("#3 (Command Time Out)").
    QStringList notRead;
    // The last batch run, Init or apply of this logger in the audit trail.
    std::optional<audit::LoggedRun> lastRun;
};

// The entries a report lists for a logger of the model with relayCount
// relays: every row a page sets, in page order, except the passwords and the
// actions; the alarm message slots only with messages.
std::vector<const settings::Entry *> reportedEntries(int modelCode, int relayCount, bool messages);

// The settings rows from the read texts (textOf gives the reply of a read,
// empty when it was not made or failed).
std::vector<SettingLine> settingLines(const std::vector<const settings::Entry *> &entries,
                                      const std::function<QByteArray(const settings::ReadRequest &)> &textOf);

// The report as HTML for QTextDocument (every text escaped).
QString html(const Facts &facts);

// Writes the report as an A4 PDF to path, crash-safe. False, with the reason
// in *error, when it cannot be written. Needs a QGuiApplication.
bool writePdf(const Facts &facts, const QString &path, QString *error = nullptr);

// Reads everything the report shows from the connected logger, one read
// after another, and gathers the facts.
class ReportRun : public QObject {
    Q_OBJECT
public:
    explicit ReportRun(PageSet &pages, QObject *parent = nullptr);

    // False when nothing was started (a run is going, or the first read was
    // refused: the message was shown).
    bool start(bool messages);
    void stop() { m_reads.stop(); }
    bool running() const { return m_reads.running(); }
    // As LoggerReads::result: 0 when every read succeeded.
    int result() const { return m_reads.result(); }
    // The facts of the logger, with whatever was read (after finished()).
    Facts facts() const;

signals:
    void finished();

private:
    PageSet &m_pages;
    LoggerReads m_reads;
    std::vector<const settings::Entry *> m_entries;
};

} // namespace report
} // namespace kaspen
