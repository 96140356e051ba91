// The commissioning report: from the window's File menu against the demo
// logger, and from kaspen-cli against the simulated logger on a
// pseudo-terminal. The PDF is one or two A4 pages; its text names every
// setting the report lists, the logger's last batch run from the audit trail
// with the file's SHA-256, and no password.

#include "base/Clock.h"
#include "gui/MainWindow.h"
#include "gui/ReportMenu.h"
#include "links/SerialLine.h"
#include "pages/report/CommissioningReport.h"
#include "records/AuditTrail.h"
#include "session/LogPanes.h"
#include "sim/Demo.h"
#include "support/DemoWindow.h"
#include "support/Files.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimPeer.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::fileBytes;
using kaspen::test::waitUntil;

namespace {

// Counts page objects: "/Type /Page" followed by any character but 's', so the "/Type /Pages" tree
// node is left out. For example, "/Type/Page/" counts once and "/Type /Pages" not at all.
int pdfPages(const QByteArray &pdf)
{
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// Builds an audit-trail batch run for one logger, started at the given minute past ten. Its two
// rows give one success and one time-out, which the report summarises as one succeeded and one
// failed.
AuditRun batchRun(const QString &logger, const QString &file, int minute)
{
    AuditRun run;
    run.started = QDateTime(QDate(2026, 3, 5), QTime(10, minute, 0));
    run.kind = QStringLiteral("batch");
    run.loggerId = logger;
    run.link = QStringLiteral("RS232");
    run.fileName = file;
    // A fixed 64-character hex digest that the report must print as given.
    run.fileSha256 = QByteArray("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    run.rows = {{11002, "Station ID", logger.toLatin1(), QStringLiteral("Command Success")},
                {11005, "Data Logging Interval", "15 Minute", QStringLiteral("Command Time Out")}};
    return run;
}

} // namespace

TEST(CommissioningReport, FromTheWindowEverySettingTheLastRunAndNoPassword)
{
    // Phone book, setup log and audit trail all point into a scratch directory. The fixed clock
    // sets the time the report prints and the file name it proposes.
    test::ScratchBooks books;
    SetupLog::setPath(books.filePath("SetupLog.txt"));
    audit::setPath(books.filePath("audit.csv"));
    const QDateTime at(QDate(2026, 3, 5), QTime(11, 38, 0));
    FixedClock fixed(at);
    setClock(&fixed);
    test::RecordingSink sink;
    PhoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");
    ASSERT_TRUE(audit::append(batchRun("000001", "site-north.cfg", 0)));
    // A later run by another logger: the report must pick the connected logger's own run and leave
    // this one out.
    ASSERT_TRUE(audit::append(batchRun("000002", "other-site.cfg", 5))); // another logger's, later

    MainWindow w(ModelOrvelA);
    w.show();
    ASSERT_NO_FATAL_FAILURE(test::connectToDemo(w));

    // File > Commissioning Report...
    auto *menu = w.findChild<ReportMenu *>();
    ASSERT_NE(menu, nullptr);
    QMenu *file = w.findChild<QMenuBar *>()->actions().first()->menu();
    EXPECT_TRUE(file->actions().contains(menu->action()));
    EXPECT_EQ(menu->action()->text(), "Commissioning Re&port...");
    // Answers the report's question with yes and no messages, so no dialog blocks the test.
    menu->setAsk([](bool *messages) {
        *messages = false;
        return true;
    });
    const QString pdf = books.filePath("report.pdf");
    QString proposed;
    // Records the file name the menu proposes and saves to the scratch path instead.
    menu->setChooser([&](const QString &p) {
        proposed = p;
        return pdf;
    });
    menu->action()->trigger();
    // The report runs in the background: it is still running right after the trigger, and it is
    // done once the menu stops running and the sink shows the saved line.
    EXPECT_TRUE(menu->running());
    ASSERT_TRUE(waitUntil([&] { return !menu->running() && sink.last().startsWith("The commissioning"); }, 30000))
        << sink.texts().join('\n').toStdString();
    EXPECT_EQ(sink.last(), "The commissioning report of logger 000001 is saved in " + pdf + ".");
    // Proposed name: logger ID, "-report-", then the fixed clock's date.
    EXPECT_EQ(proposed, "000001-report-2026-03-05.pdf");
    const QByteArray bytes = fileBytes(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GE(pdfPages(bytes), 1);
    EXPECT_LE(pdfPages(bytes), 2);

    // The report's text, as the PDF lays it out.
    report::ReportRun run(w.pages());
    ASSERT_TRUE(run.start(false));
    ASSERT_TRUE(waitUntil([&] { return !run.running(); }, 30000));
    EXPECT_EQ(run.result(), 0);
    const report::Facts facts = run.facts();
    QTextDocument doc;
    doc.setHtml(report::html(facts));
    const QString text = doc.toPlainText();
    const auto entries = report::reportedEntries(ModelOrvelA, w.session().profile().relayCount, false);
    ASSERT_GT(entries.size(), 30u);
    // One setting line for each entry the report lists for this model and relay count. Each one
    // must carry a value read from the logger.
    ASSERT_EQ(facts.settings.size(), entries.size());
    for (const report::SettingLine &line : facts.settings) {
        EXPECT_TRUE(text.contains(line.name)) << qPrintable(line.name);
        EXPECT_NE(line.value, "(not read)") << qPrintable(line.name);
    }
    for (const QString &fact : {QStringLiteral("ORVEL-A"), QStringLiteral("000001"), QStringLiteral("0123456789"),
                                QStringLiteral("RS232"), QStringLiteral("2026-03-05 11:38"), QStringLiteral("site-north.cfg"),
                                QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"),
                                QStringLiteral("2 rows: 1 succeeded, 1 failed, 0 not sent"),
                                QStringLiteral("Command Time Out"), QStringLiteral("°C"),
                                QStringLiteral("Passwords are not shown")})
        EXPECT_TRUE(text.contains(fact)) << qPrintable(fact);
    EXPECT_FALSE(text.contains("other-site.cfg"));
    // The last two values of the phone-book entry must not show, because the report prints no
    // password.
    EXPECT_FALSE(text.contains("111111"));
    EXPECT_FALSE(text.contains("222222"));
    // The word "Password" may appear only in the note saying passwords are not shown.
    EXPECT_EQ(text.count("Password"), 1) << "only the note names them";

    // Puts the clock and the log paths back so later tests use the defaults.
    setClock(nullptr);
    audit::setPath({});
    SetupLog::setPath(QString());
}

TEST(CommissioningReport, KaspenCliWritesThePdfAfterReadingTheLogger)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir data;
    // A model B simulator that keeps its state in the temporary directory; the CLI talks to it
    // over the other end of the pty.
    test::SimProcess sim({"--port", pty.b(), "--model", "B", "--state", data.filePath("logger.json")});
    ASSERT_TRUE(sim.ok());
    // Registers logger 1 in the data directory so that "--device 1" below finds it.
    ASSERT_EQ(test::addLoggerOne(data.path()).exitCode, 0);
    const QString pdf = data.filePath("report.pdf");
    const test::CliRun run = test::runCli({"--data-dir", data.path(), "--model", "B", "--link", "rs232", "--port",
                                           pty.a(), "--device", "1", "report", "--out", pdf});
    ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    // The output line ends with the PDF path after the settings count.
    EXPECT_TRUE(run.out.endsWith(" settings written to " + pdf.toLocal8Bit() + "\n")) << run.out.constData();
    const QByteArray bytes = fileBytes(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GE(pdfPages(bytes), 1);
    EXPECT_LE(pdfPages(bytes), 2);

    // Without --out nothing is read.
    const test::CliRun usage = test::runCli({"--data-dir", data.path(), "--model", "B", "--link", "rs232", "--port",
                                             pty.a(), "--device", "1", "report"});
    // Exit code 65 is the usage error: with no --out, the CLI stops before it reads the logger.
    EXPECT_EQ(usage.exitCode, 65) << usage.err.constData();
}
