// Back up Logger and Restore to Logger from the window, against the demo
// logger: the window's file is byte for byte what kaspen-cli backup saves of
// the same logger, and a restore sends back only what has drifted.

#include "base/Clock.h"
#include "cli/CliApp.h"
#include "gui/MainWindow.h"
#include "gui/pages/BatchSetupPage.h"
#include "links/SerialLine.h"
#include "pages/batch/BackupRun.h"
#include "pages/batch/BatchSetupModel.h"
#include "session/LogPanes.h"
#include "sim/Demo.h"
#include "support/DemoWindow.h"
#include "support/Files.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimPeer.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::fileBytes;
using kaspen::test::waitUntil;

TEST(WindowBackup, SavesWhatKaspenCliSavesAndRestoreSendsOnlyTheDrift)
{
    test::ScratchBooks books;
    SetupLog::setPath(books.filePath("SetupLog.txt"));
    // One moment for the window, kaspen-cli and the demo logger's clock.
    const QDateTime at(QDate(2026, 3, 5), QTime(11, 38, 0));
    FixedClock fixed(at);
    setClock(&fixed);
    sim::demoLogger(ModelOrvelA).setClock([at] { return at; });
    const int interval = sim::demoLogger(ModelOrvelA).state().logInterval;
    test::RecordingSink sink;
    PhoneBook().AddGsmEntry("000001", "0123456789", "111111", "222222");

    MainWindow w(ModelOrvelA);
    w.show();
    ASSERT_NO_FATAL_FAILURE(test::connectToDemo(w));

    // Back up Logger: no alarm messages; the file dialog suggests
    // <station ID>-<date>.cfg.
    BatchSetupPage *page = w.batchSetupPage();
    BackupRun &run = w.pages().backupRun();
    page->setBackupQuestion([](bool *messages) {
        *messages = false;
        return true;
    });
    const QString fromWindow = books.filePath("window.cfg");
    page->setFileChooser([&](bool save) { return save ? fromWindow : QString(); });
    page->backupButton()->click();
    EXPECT_TRUE(run.running());
    EXPECT_FALSE(page->cancelButton()->isHidden());
    EXPECT_EQ(page->cancelButton()->text(), "Stop");
    ASSERT_TRUE(waitUntil([&] { return !run.running(); }, 30000));
    EXPECT_EQ(run.result(), 0);
    EXPECT_EQ(run.suggestedFileName(), "000001-2026-03-05.cfg");
    ASSERT_TRUE(sink.last().startsWith("Saved ")) << sink.last().toStdString();
    const QByteArray windowFile = fileBytes(fromWindow);
    ASSERT_FALSE(windowFile.isEmpty());
    EXPECT_TRUE(windowFile.contains("222222#SA:" + QByteArray::number(interval) + "#"));
    EXPECT_TRUE(windowFile.contains("#TD1:")) << windowFile.constData(); // the alarm delays of "#CHEACK4#"

    // kaspen-cli backup of the same logger.
    const QString fromCli = books.filePath("cli.cfg");
    ASSERT_EQ(cli::run({"--data-dir", books.path(), "--link", "rs232", "--port", demoPortName(), "--device",
                        "000001", "backup", "--out", fromCli}),
              0);
    setMessageSink(&sink);
    EXPECT_EQ(fileBytes(fromCli), windowFile);

    // The logger drifts in one setting...
    const QString drift = books.filePath("drift.cfg");
    ASSERT_TRUE(test::writeFile(drift, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DATALOG_SETUP>\r\n"
                                       "<Records No.=\"01\" Command=\"222222#SA:4#\" COM=\"11005\" />\r\n"
                                       "</DATALOG_SETUP>\r\n"));
    ASSERT_EQ(cli::run({"--data-dir", books.path(), "--link", "rs232", "--port", demoPortName(), "--device",
                        "000001", "apply", drift}),
              0);
    setMessageSink(&sink);
    ASSERT_EQ(sim::demoLogger(ModelOrvelA).state().logInterval, 4);

    // ... and Restore to Logger compares first, then asks to send that one.
    sink.clear();
    page->setFileChooser([&](bool save) { return save ? QString() : fromWindow; });
    page->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->model().running() && page->model().lastRun().rows.size() == 1; }, 30000))
        << sink.texts().join('\n').toStdString();
    EXPECT_EQ(sink.questions, QStringList{"Send 1 setting to logger 000001 on RS232?"});
    EXPECT_EQ(page->model().lastRun().rows.front().result, "Command Success");
    EXPECT_EQ(sim::demoLogger(ModelOrvelA).state().logInterval, interval);

    sim::demoLogger(ModelOrvelA).setClock([] { return QDateTime::currentDateTime(); });
    setClock(nullptr);
    SetupLog::setPath(QString());
}
