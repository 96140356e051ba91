/*
 * Drives the main window against the demo port for both logger models, starting each pass from an
 * empty phone book. Each pass connects and expects exactly one question, which offers "000001" and
 * adds it to the book. It then picks that entry from the Connection list, waits for the first
 * exchange to end, and presses "read1". The pass checks that the station ID reaches the Device
 * Setup page and that no message was shown. A RecordingSink collects the questions and shown
 * messages, and screenshots are written only when KASPEN_SCREENSHOT_DIR is set.
 */
#include "gui/MainWindow.h"
#include "links/SerialLine.h"
#include "pages/device/DeviceSetupModel.h"
#include "gui/pages/DeviceSetupPage.h"
#include "session/LogPanes.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimPeer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::waitUntil;

namespace {
// Saves a grab of the widget under the given name in the directory from KASPEN_SCREENSHOT_DIR;
// with the variable unset or empty nothing is written.
void screenshot(QWidget &w, const QString &name)
{
    const QByteArray dir = qgetenv("KASPEN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Pending events are processed first so the grab shows what the last clicks produced.
    QCoreApplication::processEvents();
    w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}
} // namespace

// A new user without hardware: connect to the demo port, add the demo logger
// when offered, choose it, read "#1".
TEST(Demo, FirstStepsWithoutHardware)
{
    QTemporaryDir dir;
    test::emptyPhoneBook(dir.path());
    // SetupLog writes into the temporary directory for the whole test and is reset to an empty
    // path at its end.
    SetupLog::setPath(dir.filePath("SetupLog.txt"));
    test::RecordingSink sink;
    for (int model : {ModelOrvelA, ModelOrvelB}) {
        SCOPED_TRACE(model);
        // Each model starts from an empty book and a cleared sink, so the one-question check
        // counts only this pass.
        test::emptyPhoneBook(dir.path());
        sink.clear();
        MainWindow w(model);
        w.show();
        if (model == ModelOrvelB)
            w.selectLinkRadio(LinkGsmModem);
        w.portList()->setCurrentText(demoPortName());
        w.connectButton()->click();
        // If the port fails to open, the sink's last message is printed to say why.
        ASSERT_TRUE(w.session().serialOpen()) << sink.last().toStdString();
        ASSERT_EQ(sink.questions.size(), 1);
        EXPECT_TRUE(sink.questions[0].contains("000001"));
        PhoneBook &book = w.session().phoneBook();
        ASSERT_TRUE(book.GsmIdExists("000001"));

        // Opening the Connection list refills it from the book.
        w.connectionList()->showPopup();
        w.connectionList()->hidePopup();
        ASSERT_EQ(w.connectionList()->count(), 1);
        w.connectionList()->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's
        // choice would.
        emit w.connectionList()->activated(0);
        ASSERT_TRUE(w.model().exchange().running());
        const int waitMs = model == ModelOrvelB ? 30000 : 10000;
        ASSERT_TRUE(waitUntil([&] { return !w.model().exchange().running(); }, waitMs));
        EXPECT_EQ(w.statusText()->text(), "Command Success");
        EXPECT_TRUE(w.settingsSheet()->isEnabled());

        w.button("read1")->click();
        // The read starts from a posted event, so waiting for !running at once could pass before
        // the exchange had begun.
        ASSERT_TRUE(waitUntil([&] { return w.model().exchange().running(); }, 1000)); // the start is posted
        ASSERT_TRUE(waitUntil([&] { return !w.model().exchange().running(); }, waitMs));
        EXPECT_EQ(w.statusText()->text(), "Command Success");
        EXPECT_EQ(w.deviceSetupPage()->model().stationId(), "000001");
        EXPECT_TRUE(sink.shown.isEmpty()) << sink.last().toStdString();
        screenshot(w, model == ModelOrvelA ? "demo-orvel-a.png" : "demo-orvel-b.png");
        w.connectButton()->click();
    }
    SetupLog::setPath(QString());
}
