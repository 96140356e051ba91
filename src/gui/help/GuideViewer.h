#pragma once
// The built-in viewer of the user guide, for a desktop without a browser:
// the guide's HTML pages and pictures, its links, Back, Forward and
// Contents. Links out of the guide go to the desktop.

#include <QDialog>
#include <QTextBrowser>
#include <QUrl>

class QPushButton;

namespace kaspen {

// The guide's pages as a browser shows them: pictures wider than the page
// are shown smaller.
class GuideBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override;
};

class GuideViewer : public QDialog {
    Q_OBJECT
public:
    explicit GuideViewer(QWidget *parent = nullptr);

    // Shows a page of the guide, scrolled to the url's section.
    void show(const QUrl &url);
    QTextBrowser *browser() const { return m_browser; }

private:
    GuideBrowser *m_browser;
    QPushButton *m_back;
    QPushButton *m_forward;
    QUrl m_home;
};

} // namespace kaspen
