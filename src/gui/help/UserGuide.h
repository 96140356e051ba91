#pragma once
// The user guide: where its HTML is (installed, or in the build tree), which
// of its sections tells about a page of the window, and how it is shown: in
// the desktop's browser, or in the built-in viewer where the desktop has
// none.

#include "gui/help/GuideViewer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace kaspen {

namespace guide {

// The guide's start page for a program in executableDir: the installed
// <prefix>/share/doc/kaspen-setup/guide/index.html, a guide/ beside the
// program (an unpacked folder), the build tree's guide/ beside bin/, or
// doc/kaspen-setup/guide/ in the system's data directories. Empty when
// there is none.
QString indexPath(const QString &executableDir);

// The section of the guide about a page of the window, by the page's
// widget ("records.html#data-record"); empty for none (the start page).
QString topicOf(const QWidget *page);

// The address of a topic ("" for the start page) in the guide at indexPath.
QUrl urlOf(const QString &indexPath, const QString &topic);

} // namespace guide

class UserGuide : public QObject {
    Q_OBJECT
public:
    explicit UserGuide(QWidget *window);
    ~UserGuide() override;

    // Shows a topic of the guide ("" for its start page).
    void open(const QString &topic);

    // Asks the desktop to show url; calls done(false) when the desktop has no
    // browser for it. Tests replace it.
    using Browser = std::function<void(const QUrl &url, std::function<void(bool opened)> done)>;
    void setBrowser(Browser browser) { m_browser = std::move(browser); }
    // Where the program is (the guide is found from there); tests replace it.
    void setExecutableDir(const QString &dir) { m_executableDir = dir; }

    // The built-in viewer, once it has been needed.
    GuideViewer *viewer() const { return m_viewer; }

    // The desktop's own way: xdg-mime names the browser for HTML (asked
    // without waiting), then Qt hands the address to it.
    static void desktopBrowser(const QUrl &url, std::function<void(bool opened)> done);

private:
    void showInViewer(const QUrl &url);

    QWidget *m_window;
    Browser m_browser;
    QString m_executableDir;
    QPointer<GuideViewer> m_viewer;
};

} // namespace kaspen
