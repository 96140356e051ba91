/*
 * Finds the guide's start page from the program's folder, maps a page widget to a section, and
 * opens the resulting address. UserGuide::open first tries m_browser, which is desktopBrowser
 * unless a test replaces it. Only when that reports failure does open fall back to a GuideViewer,
 * created on first need and reused afterwards. On Unix desktops other than macOS, desktopBrowser
 * answers later through its callback, so the fallback can happen after open has returned.
 */
#include "gui/help/UserGuide.h"
#include "gui/help/GuideViewer.h"
#include "base/MessageSink.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace kaspen {

namespace guide {

QString indexPath(const QString &executableDir)
{
    const QDir exe(executableDir);
    QStringList candidates = {
        exe.filePath(QStringLiteral("../share/doc/kaspen-setup/guide/index.html")), // installed
        exe.filePath(QStringLiteral("guide/index.html")),                          // an unpacked folder
        exe.filePath(QStringLiteral("../guide/index.html")),                       // the build tree
    };
    // The system data folders are added after the three paths beside the program, so a guide next
    // to the executable is found first.
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates << QDir(dir).filePath(QStringLiteral("doc/kaspen-setup/guide/index.html"));
    for (const QString &c : candidates) {
        // The first candidate that exists as a file wins. canonicalFilePath removes the ".." parts
        // and follows links.
        if (QFileInfo(c).isFile())
            return QFileInfo(c).canonicalFilePath();
    }
    // An empty result makes open show its "not installed" message.
    return QString();
}

QString topicOf(const QWidget *page)
{
    if (!page)
        return QString();
    // Widget class (or object name) of a page, and its section.
    static const char *const topics[][2] = {
        {"kaspen::DeviceSetupPage", "settings.html#device-setup"},
        {"kaspen::AnalogChannelPage", "settings.html#analog-channel"},
        {"kaspen::DigitalChannelPage", "settings.html#digital-pulse-channel"},
        {"kaspen::RelayOutputPage", "settings.html#relay-output"},
        {"kaspen::AlarmMessagePage", "settings.html#alarm-messages"},
        {"kaspen::DataRecordPage", "records.html"},
        {"kaspen::BatchSetupPage", "batch.html"},
        {"kaspen::PhoneBookPage", "phone-book.html"},
        {"kaspen::EthernetSettingPage", "ethernet.html#network-page"},
        {"dataLogs", "troubleshooting.html#data-logs"},
    };
    for (const auto &t : topics) {
        // A page matches by class through inherits, so subclasses also match, or by object name.
        // The first matching row in the table wins.
        if (page->inherits(t[0]) || page->objectName() == QLatin1String(t[0]))
            return QString::fromLatin1(t[1]);
    }
    return QString();
}

QUrl urlOf(const QString &indexPath, const QString &topic)
{
    const QUrl index = QUrl::fromLocalFile(indexPath);
    // The topic is resolved against the start page. For example, ".../guide/index.html" with
    // "batch.html" gives ".../guide/batch.html", and any #section in the topic is kept.
    return topic.isEmpty() ? index : index.resolved(QUrl(topic));
}

} // namespace guide

UserGuide::UserGuide(QWidget *window)
    : QObject(window), m_window(window), m_browser(&UserGuide::desktopBrowser),
      m_executableDir(QCoreApplication::applicationDirPath())
{
}

UserGuide::~UserGuide() = default;

void UserGuide::open(const QString &topic)
{
    const QString index = guide::indexPath(m_executableDir);
    if (index.isEmpty()) {
        // The message names only the installed location, although the other candidates were
        // searched as well.
        showMessage(QStringLiteral("The user guide is not installed: it was looked for in %1.")
                        .arg(QDir(m_executableDir).absoluteFilePath(QStringLiteral("../share/doc/kaspen-setup/guide"))));
        return;
    }
    const QUrl url = guide::urlOf(index, topic);
    // The answer may come after this object is deleted. The QPointer then reads null, and the
    // callback does nothing.
    QPointer<UserGuide> self(this);
    m_browser(url, [self, url](bool opened) {
        if (self && !opened)
            self->showInViewer(url);
    });
}

void UserGuide::showInViewer(const QUrl &url)
{
    // m_viewer is a QPointer, so a viewer deleted together with the window is made again here.
    if (!m_viewer)
        m_viewer = new GuideViewer(m_window);
    m_viewer->show(url);
}

void UserGuide::desktopBrowser(const QUrl &url, std::function<void(bool)> done)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A desktop without a browser for HTML files has no answer here; the
    // question runs beside the window, which never waits for it.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // A missing xdg-mime or xdg-open counts as having no browser, and done(false) is called at
    // once.
    if (xdgMime.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        done(false);
        return;
    }
    auto *ask = new QProcess;
    // The flag is shared by the three ways the question can end: finished, error and time-out.
    // Together with the check below, done runs exactly once.
    auto answered = std::make_shared<bool>(false);
    auto finish = [ask, answered, url, done](bool browser) {
        // exchange returns the old value. The first caller sees false and goes on; every later
        // caller sees true and returns.
        if (std::exchange(*answered, true))
            return;
        // deleteLater also removes the connections and the timer that use the process as their
        // context.
        ask->deleteLater();
        done(browser && QDesktopServices::openUrl(url));
    };
    QObject::connect(ask, &QProcess::finished, ask, [ask, finish](int code, QProcess::ExitStatus status) {
        // A browser counts as found only if xdg-mime exits normally with code 0 and prints a
        // non-empty name.
        finish(status == QProcess::NormalExit && code == 0 && !ask->readAllStandardOutput().trimmed().isEmpty());
    });
    QObject::connect(ask, &QProcess::errorOccurred, ask, [finish](QProcess::ProcessError) { finish(false); });
    // The timer is tied to the process, so it is cancelled if the process is deleted first. If it
    // fires, the process is killed; a later finished signal then meets the flag that is already
    // set.
    QTimer::singleShot(3000, ask, [ask, finish] {
        ask->kill();
        finish(false);
    });
    ask->start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
#else
    // On other platforms, Qt's return value alone decides whether the fallback is needed.
    done(QDesktopServices::openUrl(url));
#endif
}

} // namespace kaspen
