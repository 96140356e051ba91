/*
 * Reads every setting through a report run, waits for it to end, then writes the PDF from the
 * facts gathered and prints how many settings it holds. A read that failed still gets its partial
 * report written, and its result code is returned after the reads not made are listed.
 */
#include "cli/ReportCommand.h"

#include "base/MessageSink.h"
#include "cli/CliApp.h"
#include "pages/PageSet.h"
#include "pages/report/CommissioningReport.h"
#include "session/MainModel.h"

#include <QDir>

namespace kaspen::reportcli {

int report(PageSet &pages, const QString &path, bool messages, const batchcli::Output &out)
{
    report::ReportRun run(pages);
    if (!run.start(messages))
        return cli::ExitRefused;
    // Blocks until the run has ended, so result() and facts() are read only once it is done.
    batchcli::waitUntil([&] { return !run.running(); });
    if (run.result() < 0)
        return cli::ExitRefused;
    const report::Facts facts = run.facts();
    QString error;
    if (!report::writePdf(facts, path, &error)) {
        showMessage(QStringLiteral("Cannot write the report %1: %2").arg(QDir::toNativeSeparators(path), error));
        return cli::ExitWriteFailed;
    }
    out(QByteArray::number(qsizetype(facts.settings.size())) + " settings written to "
        + QDir::toNativeSeparators(path).toLocal8Bit() + '\n');
    if (run.result() != 0) {
        out("Incomplete: not read: " + facts.notRead.join(QStringLiteral("; ")).toLocal8Bit() + '\n');
        return run.result();
    }
    return 0;
}

} // namespace kaspen::reportcli
