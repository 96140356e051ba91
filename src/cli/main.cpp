#include "cli/CliApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The report lays out its PDF with Qt's text engine, which needs the GUI
// application object (off screen: no window is ever shown).
bool needsTextLayout(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "report") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> application;
    if (needsTextLayout(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("kaspen-setup")); // also names the per-user data directory
    QCoreApplication::setApplicationVersion(QStringLiteral(KASPEN_VERSION));
    if (app.arguments().contains(QLatin1String("--version"))) {
        std::printf("kaspen-cli %s\n", KASPEN_VERSION);
        return 0;
    }
    return kaspen::cli::run(app.arguments().mid(1));
}
