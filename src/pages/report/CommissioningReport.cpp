/*
 * Builds the commissioning report as HTML and PDF from facts gathered off the connected logger.
 * ReportRun::start picks the entries with reportedEntries and starts LoggerReads for them. After
 * finished(), facts() reads the session, turns each read reply into a SettingLine through
 * settingLines, replaces the station ID with the one the logger reported, and adds the last audit
 * run. html() renders a Facts in a fixed order, and writePdf prints that HTML into memory before
 * the file is written. m_entries is shared by start and facts, so facts() reflects the entries of
 * the last start.
 */
#include "pages/report/CommissioningReport.h"

#include "base/Clock.h"
#include "base/DurableFile.h"
#include "pages/PageSet.h"
#include "session/MainModel.h"
#include "session/ModelCode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <set>

namespace kaspen::report {

namespace {

// A dummy password: the catalogue rebuilds a command from read values, and
// only the values of that command are shown.
const QByteArray NoPassword = "000000";

// Every text from the logger, the session or the audit trail passes through here, so a '<' or '&'
// in a name or value shows as text instead of becoming markup.
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

QString factRow(const QString &name, const QString &value)
{
    // An empty value shows as "-", so a fact row is never blank.
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(esc(name), esc(value.isEmpty() ? QStringLiteral("-") : value));
}

QString settingsTable(const Facts &f)
{
    QString out = QStringLiteral("<h2>Settings</h2><table class='grid' cellspacing='0' cellpadding='1' width='100%'>"
                                 "<tr><th align='left' width='27%'>Setting</th><th align='left'>Value</th></tr>");
    for (const SettingLine &line : f.settings)
        out += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(esc(line.name), esc(line.value));
    out += QStringLiteral("</table><p class='note'>Passwords are not shown in this report.");
    // The failed reads are joined with "; ", so ["#3 (Command Time Out)"] adds " Not read: #3
    // (Command Time Out)." to the note.
    if (!f.notRead.isEmpty())
        out += QStringLiteral(" Not read: %1.").arg(esc(f.notRead.join(QStringLiteral("; "))));
    return out + QStringLiteral("</p>");
}

QString kindText(const QString &kind)
{
    if (kind == QLatin1String("init"))
        return QStringLiteral("Init");
    if (kind == QLatin1String("apply"))
        return QStringLiteral("kaspen-cli apply");
    // Any kind other than "init" or "apply", including an empty one, is shown as a batch run.
    return QStringLiteral("Batch run");
}

QString runSection(const Facts &f)
{
    QString out = QStringLiteral("<h2>Last configuration written</h2>");
    if (!f.lastRun) {
        return out + QStringLiteral("<p>The audit trail holds no batch run or Init of logger %1.</p>").arg(esc(f.stationId));
    }
    const AuditRun &run = f.lastRun->run;
    out += QStringLiteral("<table cellspacing='0' cellpadding='1'>");
    out += factRow(QStringLiteral("Run"), kindText(run.kind));
    out += factRow(QStringLiteral("Started"), run.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The endpoint is appended after ", " only when it is non-empty.
    out += factRow(QStringLiteral("Link"), run.endpoint.isEmpty() ? run.link : run.link + QStringLiteral(", ") + run.endpoint);
    out += factRow(QStringLiteral("Configuration file"), run.fileName);
    out += factRow(QStringLiteral("SHA-256"), QString::fromLatin1(run.fileSha256));
    // An empty summary is taken to mean the run never finished.
    out += factRow(QStringLiteral("Result"),
                   f.lastRun->summary.isEmpty() ? QStringLiteral("not finished (no summary in the audit trail)")
                                                : f.lastRun->summary);
    // The rows side by side in two halves: the settings above already say
    // what each row holds, and the whole report stays within two pages.
    out += QStringLiteral("</table><table class='grid' cellspacing='0' cellpadding='1' width='100%'><tr>");
    // The header is written once for each half, giving six columns.
    for (int half = 0; half < 2; ++half)
        out += QStringLiteral("<th align='left'>No</th><th align='left'>Object</th><th align='left'>Result</th>");
    out += QStringLiteral("</tr>");
    const int count = int(run.rows.size());
    // The left half gets the larger share. With 5 rows, firstHalf is 3: the left half holds rows
    // 0..2 and the right half rows 3..4, and cells(5) pads the last line with empty cells. With 0
    // rows no body line is written.
    const int firstHalf = (count + 1) / 2;
    auto cells = [&](int i) {
        if (i >= count)
            return QStringLiteral("<td></td><td></td><td></td>");
        const AuditRow &r = run.rows[size_t(i)];
        // Rows are numbered from 1, and a row with no result shows as "Not sent".
        return QStringLiteral("<td>%1</td><td>%2</td><td>%3</td>")
            .arg(i + 1)
            .arg(esc(QString::fromUtf8(r.object)), esc(r.result.isEmpty() ? QStringLiteral("Not sent") : r.result));
    };
    for (int i = 0; i < firstHalf; ++i)
        out += QStringLiteral("<tr>") + cells(i) + cells(i + firstHalf) + QStringLiteral("</tr>");
    return out + QStringLiteral("</table>");
}

} // namespace

// Only ModelOrvelB selects the OrvelB fields; any other code falls back to OrvelA. A negative
// relayCount is treated as 0. The result keeps the catalogue's field order.
std::vector<const settings::Entry *> reportedEntries(int modelCode, int relayCount, bool messages)
{
    const settings::Models model = modelCode == ModelOrvelB ? settings::OrvelB : settings::OrvelA;
    std::vector<const settings::Entry *> out;
    std::set<const settings::Entry *> seen;
    for (const settings::FieldRef &r : settings::fieldsOf(model, std::max(relayCount, 0))) {
        const settings::Entry *e = r.entry;
        // An entry referenced by several fields is listed once, at its first position, because
        // insert reports false for a repeat. Actions and password entries are skipped before they
        // reach the set.
        if (e->action || e->family == settings::Family::Passwords || !seen.insert(e).second)
            continue;
        // Entries read per alarm message slot are dropped unless messages is set.
        if (e->read == settings::Read::Slot && !messages)
            continue;
        out.push_back(e);
    }
    return out;
}

// Each entry gives exactly one line, in the order given. The value is one of three things: a fixed
// text when the entry has no read, the parsed values, or "(not read)" when fromRead yields
// nothing.
std::vector<SettingLine> settingLines(const std::vector<const settings::Entry *> &entries,
                                      const std::function<QByteArray(const settings::ReadRequest &)> &textOf)
{
    std::vector<SettingLine> lines;
    for (const settings::Entry *e : entries) {
        SettingLine line;
        line.name = QString::fromLatin1(e->name);
        if (e->read == settings::Read::None) {
            line.value = QStringLiteral("(no read of the logger reports it)");
        } else if (const auto values = settings::fromRead(*e, textOf(settings::readOf(*e)))) {
            // The read values are rebuilt into the entry's command with NoPassword, and
            // readableParameters renders the parameters of that command.
            line.value = settings::readableParameters(*e, settings::build(*e, NoPassword, *values));
            if (line.value.isEmpty())
                line.value = QStringLiteral("(as the page always sends it)");
        } else {
            line.value = QStringLiteral("(not read)");
        }
        lines.push_back(line);
    }
    return lines;
}

QString html(const Facts &f)
{
    QString out = QStringLiteral(
        "<html><head><style>"
        "body { font-family: sans-serif; font-size: 7pt; }"
        "h1 { font-size: 13pt; margin-bottom: 2px; } h2 { font-size: 9pt; margin-top: 6px; margin-bottom: 2px; }"
        "table.grid { border-collapse: collapse; } table.grid td, table.grid th { border: 0.5px solid #999; }"
        "th { background-color: #e8e8e8; } p.note { color: #444; }"
        "</style></head><body>");
    out += QStringLiteral("<h1>Commissioning Report</h1><table cellspacing='0' cellpadding='1'>");
    out += factRow(QStringLiteral("Model"), f.model);
    out += factRow(QStringLiteral("Station ID"), f.stationId);
    out += factRow(QStringLiteral("Phone number"), f.phone);
    out += factRow(QStringLiteral("Link"), f.link);
    out += factRow(QStringLiteral("Date"), f.made.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    out += QStringLiteral("</table>");
    out += settingsTable(f);
    out += runSection(f);
    // The version gets a leading space only when it is present, so an empty version leaves "KASPEN
    // Setup." with no stray space.
    out += QStringLiteral("<p class='note'>Made by KASPEN Setup%1.</p></body></html>")
               .arg(f.version.isEmpty() ? QString() : QLatin1Char(' ') + esc(f.version));
    return out;
}

bool writePdf(const Facts &facts, const QString &path, QString *error)
{
    // The PDF is rendered into memory first. The file at path is only touched once the whole
    // document exists.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Commissioning Report %1").arg(facts.stationId));
        writer.setCreator(QStringLiteral("KASPEN Setup %1").arg(facts.version));
        QTextDocument doc;
        doc.setHtml(html(facts));
        doc.print(&writer);
    }
    // The result and *error come from writeFileDurably.
    return writeFileDurably(path, pdf.data(), error);
}

// --- ReportRun -----------------------------------------------------------------

ReportRun::ReportRun(PageSet &pages, QObject *parent) : QObject(parent), m_pages(pages), m_reads(pages.main())
{
    // This object's finished() simply relays the end of the reads.
    connect(&m_reads, &LoggerReads::finished, this, &ReportRun::finished);
}

// The entries are recomputed on every start from the session's model and relay count, and the
// reads requested are exactly those the entries need.
bool ReportRun::start(bool messages)
{
    const Session &s = m_pages.main().session();
    m_entries = reportedEntries(s.modelCode(), s.profile().relayCount, messages);
    return m_reads.start(LoggerReads::readsFor(m_entries));
}

Facts ReportRun::facts() const
{
    Session &s = m_pages.main().session();
    Facts f;
    f.model = modelName(s.modelCode());
    // This starts as the phone book entry's ID and is replaced below if the logger reported a
    // station ID.
    f.stationId = QString::fromLocal8Bit(s.currentEntry().id);
    f.phone = QString::fromLocal8Bit(s.currentEntry().phone);
    const QString endpoint = s.endpointName();
    f.link = endpoint.isEmpty() ? linkName(s.link()) : linkName(s.link()) + QStringLiteral(", ") + endpoint;
    f.made = clock().now();
    f.version = QCoreApplication::applicationVersion();
    // The lambda looks up each entry's reply in m_reads, so this must run after the reads finished
    // for the values to be present.
    f.settings = settingLines(m_entries, [this](const settings::ReadRequest &r) { return m_reads.text(r); });
    // The station ID as the logger reported it.
    const settings::Entry &station = settings::entryOf(settings::Family::StationId);
    // Only a successful parse with at least one value replaces the ID, and the first value is
    // used.
    if (const auto v = settings::fromRead(station, m_reads.text(settings::readOf(station))); v && !v->isEmpty())
        f.stationId = QString::fromLocal8Bit(v->first());
    // A read failure is listed only when the run failed and the failed read is a real read. The
    // entry pairs the read's name with the exchange's status text.
    if (m_reads.result() != 0 && m_reads.failedRead().read != settings::Read::None)
        f.notRead << QStringLiteral("%1 (%2)").arg(settings::readName(m_reads.failedRead()),
                                                   m_pages.main().exchange().statusText());
    // The audit lookup uses the phone book entry's ID, not the station ID read from the logger.
    f.lastRun = audit::lastRunOf(QString::fromLocal8Bit(s.currentEntry().id), audit::path());
    return f;
}

} // namespace kaspen::report
