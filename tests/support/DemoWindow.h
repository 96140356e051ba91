#pragma once
// The main window connected to the demo logger over RS232 with a logger
// chosen and verified, as an installer does it: the port typed, Connect,
// the logger chosen from the Connection list.

#include "gui/MainWindow.h"
#include "links/SerialLine.h"
#include "support/SimPeer.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kaspen::test {

// Call inside ASSERT_NO_FATAL_FAILURE: a step that fails ends the test.
inline void connectToDemo(MainWindow &w, const QByteArray &id = "000001")
{
    w.portList()->setEditText(demoPortName());
    w.connectButton()->click();
    ASSERT_TRUE(w.model().serialOpen());
    w.model().chooseSerialDevice(id);
    ASSERT_TRUE(waitUntil([&] { return w.session().verified() && !w.model().exchange().running(); }, 5000));
}

} // namespace kaspen::test
