/*
 * Builds the two preset guards. The main window's checks the connection only on request, with its
 * own texts. The settings pages' checks both carriers and lets a "NULL" phone pass.
 */
#include "session/CommandGuard.h"

namespace kaspen {

CommandGuard CommandGuard::mainWindow(Route route, bool connectFirst)
{
    CommandGuard g;
    g.route = route;
    if (connectFirst)
        g.notConnectedEthernet = QStringLiteral("Before Setup Command ,please Connect First!");
    g.inProgress = QStringLiteral("Command is Progress , Don't Disconnect!");
    g.selectIdEthernet = QStringLiteral("Before Setup Command ,please Select Connection ID!");
    return g;
}

CommandGuard CommandGuard::settingsPage()
{
    CommandGuard g;
    g.notConnectedSerial = QStringLiteral("Before Setup Command ,please Connect!");
    g.notConnectedEthernet = QStringLiteral("Before Setup Command ,please Connect First!");
    g.nullPhonePasses = true;
    return g;
}

} // namespace kaspen
