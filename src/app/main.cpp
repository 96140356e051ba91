// KASPEN Setup: model selection, then the main window.

#include "gui/MainWindow.h"
#include "gui/ModelSelectDialog.h"
#include "session/Session.h"
#include "gui/common/QtMessageSink.h"
#include "gui/common/Accessibility.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#ifndef KASPEN_VERSION
#define KASPEN_VERSION "0.0.0"
#endif

namespace {

const char kUsage[] =
    "Usage: kaspen-setup [--help] [--version] [Qt options]\n"
    "\n"
    "Keeps the phone book of ORVEL data loggers and reads and changes their\n"
    "settings over an RS232 cable, a GSM modem or Ethernet. The program starts\n"
    "with the model choice; the port \"Demo logger (simulated)\" talks to a\n"
    "simulated logger.\n"
    "\n"
    "Options:\n"
    "  -h, --help       print this text and exit\n"
    "  -v, --version    print the version and exit\n"
    "  Qt's own options (-platform, -style, ...) are passed on to Qt; any other\n"
    "  option or word is an error (exit 65).\n"
    "\n"
    "Environment:\n"
    "  QT_QPA_PLATFORM  the window system plug-in (\"offscreen\" runs without a display)\n"
    "  QT_SCALE_FACTOR  scales the whole window (2 for 200 %)\n"
    "  XDG_CONFIG_HOME  where the last choices are kept (kaspen-setup/kaspen-setup.ini)\n"
    "  XDG_DATA_HOME    where the phone books live when the program's own\n"
    "                   directory is not writable (kaspen-setup/)\n"
    "  TMPDIR           where the setup log is written\n"
    "  KASPEN_AUDIT_FILE  the audit trail of batch runs and Init, in place of\n"
    "                   audit.csv in the per-user data directory\n";

// --help and --version are answered before any window system is touched.
// Returns -1 when the program should start normally.
int answerInfoOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h") || !std::strcmp(a, "-?")) {
            std::fputs(kUsage, stdout);
            std::fflush(stdout);
            return 0;
        }
        if (!std::strcmp(a, "--version") || !std::strcmp(a, "-v")) {
            std::fputs("KASPEN Setup " KASPEN_VERSION "\n", stdout);
            std::fflush(stdout);
            return 0;
        }
    }
    return -1;
}

// Qt's own options: with a value, and without one.
const char *const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                       "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display",
                                       "geometry", "title", "name", "visual", "qmljsdebugger", "dialogs"};
const char *const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// An unknown option or a word the program does not take: one line saying
// what, one saying where to look, exit 65. Checked before any window system
// is touched, so it is told even where none can start. Returns -1 when the
// arguments are fine.
int refuseUnknownArguments(int argc, char **argv)
{
    auto refuse = [](const char *what, const char *arg) {
        std::fprintf(stderr, "kaspen-setup: %s '%s'\nTry 'kaspen-setup --help'.\n", what, arg);
        std::fflush(stderr);
        return 65;
    };
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (a[0] != '-' || !a[1])
            return refuse("unexpected word", a);
        const char *name = a + (a[1] == '-' ? 2 : 1); // Qt takes -style and --style
        const char *eq = std::strchr(name, '=');
        const std::size_t length = eq ? std::size_t(eq - name) : std::strlen(name);
        auto is = [&](const char *option) { return std::strlen(option) == length && !std::strncmp(name, option, length); };
        if (std::any_of(std::begin(kQtFlags), std::end(kQtFlags), is))
            continue;
        if (!std::any_of(std::begin(kQtValueOptions), std::end(kQtValueOptions), is))
            return refuse("unknown option", a);
        if (!eq && ++i >= argc) // the value follows as the next word
            return refuse("missing value after", a);
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = answerInfoOption(argc, argv); rc >= 0)
        return rc;
    if (const int rc = refuseUnknownArguments(argc, argv); rc >= 0)
        return rc;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kaspen-setup")); // also names the per-user data directory
    QApplication::setApplicationVersion(QStringLiteral(KASPEN_VERSION));
    kaspen::ui::installAccessibility();

    kaspen::ui::QtMessageSink sink;
    kaspen::setMessageSink(&sink);
    // Ties the windows to the desktop entry (its name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("kaspen-setup"));

    int model = 0;
    {
        kaspen::ModelSelectDialog select;
        if (select.exec() != QDialog::Accepted)
            return 0;
        model = select.modelCode();
    }
    if (model != kaspen::ModelOrvelA && model != kaspen::ModelOrvelB) {
        kaspen::startCompanionProgram();
        return 0;
    }
    kaspen::MainWindow window(model);
    sink.setParent(&window);
    window.show();
    const int rc = window.exec();
    kaspen::setMessageSink(nullptr);
    return rc == QDialog::Accepted || rc == QDialog::Rejected ? 0 : rc;
}
