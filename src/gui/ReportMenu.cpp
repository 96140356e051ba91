/*
 * Runs the Commissioning Report from its menu action: reading the logger, asking where to save,
 * and writing the PDF. start checks the connection, asks the user, starts ReportRun and shows a
 * Stop progress dialog. ReportRun's finished signal leads to finished, which closes the progress,
 * proposes a file name and calls save. save writes the PDF on its own thread and reports the
 * outcome. m_run and m_writer together make up running, which blocks a second report.
 */
#include "gui/ReportMenu.h"

#include "base/Clock.h"
#include "base/MessageSink.h"
#include "gui/common/FileFolders.h"
#include "gui/common/ReadQuestion.h"
#include "pages/PageSet.h"
#include "pages/report/CommissioningReport.h"
#include "session/MainModel.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QThread>

#include <memory>
#include <utility>

namespace kaspen {

// The action is parented to the window, so it lives as long as the window.
ReportMenu::ReportMenu(PageSet &pages, QWidget *window)
    : QObject(window), m_pages(pages), m_window(window),
      m_action(new QAction(QStringLiteral("Commissioning Re&port..."), window)),
      m_run(std::make_unique<report::ReportRun>(pages))
{
    m_action->setObjectName(QStringLiteral("commissioningReport"));
    m_action->setToolTip(QStringLiteral("Reads every setting of the connected logger and saves a PDF report for the "
                                        "customer"));
    connect(m_action, &QAction::triggered, this, &ReportMenu::start);
    connect(m_run.get(), &report::ReportRun::finished, this, &ReportMenu::finished);
}

ReportMenu::~ReportMenu()
{
    // A report being written when the window closes is finished first.
    if (m_writer) {
        // Disconnected first so that the thread's finished lambda cannot run on this
        // half-destroyed object; wait blocks until writePdf has returned.
        m_writer->disconnect(this);
        m_writer->wait();
        delete m_writer;
    }
}

bool ReportMenu::running() const
{
    // m_writer is non-null from save until its thread has finished, so writing the PDF counts as
    // running too.
    return m_run->running() || m_writer;
}

bool ReportMenu::ask(bool *messages)
{
    // A test seam replaces the question when it is set.
    if (m_ask)
        return m_ask(messages);
    return ui::askWholeRead(m_window, QStringLiteral("Commissioning Report"),
                            QStringLiteral("Reads every setting of logger %1 and saves them, with the last batch run or "
                                           "Init of the audit trail, as a PDF report. Passwords are not shown.")
                                .arg(QString::fromLocal8Bit(m_pages.main().session().currentEntry().id)),
                            QStringLiteral("Read"), messages);
}

QString ReportMenu::choosePath(const QString &proposed)
{
    if (m_chooser)
        return m_chooser(proposed);
    // The dialog starts in the remembered folder, with the proposed name.
    const QString chosen = QFileDialog::getSaveFileName(m_window, QStringLiteral("Save Commissioning Report"),
                                                        ui::folders::inStart(proposed),
                                                        QStringLiteral("PDF Files(*.pdf)"));
    ui::folders::remember(chosen);
    return chosen;
}

void ReportMenu::start()
{
    // A second trigger during a report is ignored.
    if (running())
        return;
    CommandGuard g = CommandGuard::mainWindow(Route::Active, true);
    g.notConnectedSerial = g.notConnectedEthernet = QStringLiteral("Before Commissioning Report, please Connect!");
    // The session shows the not-connected text itself when the guard fails.
    if (!m_pages.main().session().guard(g))
        return;
    bool messages = false;
    // Cancelling the question or a refused start leaves no progress dialog and no state.
    if (!ask(&messages) || !m_run->start(messages))
        return;
    m_stopped = false;
    // Reading takes seconds on a cable and minutes over the GSM modem: the
    // window stays usable and the reads can be stopped.
    m_progress = new QProgressDialog(QStringLiteral("Reading the logger for the commissioning report..."),
                                     QStringLiteral("Stop"), 0, 0, m_window);
    m_progress->setWindowTitle(QStringLiteral("Commissioning Report"));
    // Deleted when closed, so finished only has to close it.
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_stopped = true;
        m_run->stop();
    });
    m_progress->show();
}

void ReportMenu::finished()
{
    if (m_progress) {
        // Disconnected before close because a closing QProgressDialog emits canceled, which would
        // otherwise count as Stop.
        m_progress->disconnect(this);
        m_progress->disconnect(m_run.get());
        m_progress->close();
        m_progress = nullptr;
    }
    if (m_run->result() < 0)
        return; // refused before sending: the user has been told why
    // Reads and clears the flag in one step, so the next report starts unstopped.
    if (std::exchange(m_stopped, false)) {
        showMessage(QStringLiteral("Commissioning Report stopped: nothing was saved."));
        return;
    }
    const report::Facts facts = m_run->facts();
    // The proposed name is the station id, "-report-", the day in year-month-day form and ".pdf";
    // for station "S12" it starts "S12-report-".
    const QString proposed = QStringLiteral("%1-report-%2.pdf")
                                 .arg(facts.stationId, clock().now().toString(QStringLiteral("yyyy-MM-dd")));
    QString path = choosePath(proposed);
    if (path.isEmpty())
        return;
    // "x.PDF" is kept as it is; "x" becomes "x.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    save(facts, path);
}

void ReportMenu::save(const report::Facts &facts, const QString &path)
{
    // Laying out and printing the pages takes about a tenth of a second:
    // off the window's thread, which keeps answering meanwhile.
    auto error = std::make_shared<QString>();
    // Shared between the writing thread and the finished handler: the thread fills them and the
    // handler reads them only after the thread has ended.
    auto written = std::make_shared<bool>(false);
    m_writer = QThread::create([facts, path, error, written] { *written = report::writePdf(facts, path, error.get()); });
    // With this as context the handler runs on this object's thread, not on the writer's.
    connect(m_writer, &QThread::finished, this, [this, facts, path, error, written] {
        // Clearing m_writer first ends running(); deleteLater frees the finished thread once
        // control is back in the event loop.
        std::exchange(m_writer, nullptr)->deleteLater();
        if (!*written) {
            showMessage(QStringLiteral("Cannot write the report %1: %2").arg(QDir::toNativeSeparators(path), *error));
            return;
        }
        QString text = QStringLiteral("The commissioning report of logger %1 is saved in %2.")
                           .arg(facts.stationId, QDir::toNativeSeparators(path));
        // Settings that could not be read are listed after the path, joined by "; ".
        if (!facts.notRead.isEmpty())
            text += QStringLiteral(" Not read: %1.").arg(facts.notRead.join(QStringLiteral("; ")));
        showMessage(text);
    });
    m_writer->start();
}

} // namespace kaspen
