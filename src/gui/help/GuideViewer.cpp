/*
 * GuideBrowser shrinks oversized pictures as QTextBrowser loads them. GuideViewer places one in a
 * non-modal dialog with Back, Forward and Contents buttons. The browser does not follow links
 * itself: the anchorClicked handler decides between moving inside the guide and handing the link
 * to the desktop. show() derives the Contents target from the page it is given, so it must run
 * before Contents is useful.
 */
#include "gui/help/GuideViewer.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kaspen {

QVariant GuideBrowser::loadResource(int type, const QUrl &name)
{
    // The base class loads every resource; only images are changed, and all other types pass
    // through unchanged.
    const QVariant resource = QTextBrowser::loadResource(type, name);
    if (type != QTextDocument::ImageResource)
        return resource;
    QImage image;
    // An image can arrive as raw bytes or as a ready QImage, and both cases are handled.
    if (resource.canConvert<QByteArray>())
        image.loadFromData(resource.toByteArray());
    else
        image = resource.value<QImage>();
    // The page's margins and the list indents take some of the width.
    const int room = std::max(320, viewport()->width() - 140);
    if (image.isNull() || image.width() <= room)
        return resource;
    // The image keeps its aspect ratio. An image that fits, or one that failed to load, is
    // returned as it came.
    return image.scaledToWidth(room, Qt::SmoothTransformation);
}

GuideViewer::GuideViewer(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("KASPEN Setup User Guide"));
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 680);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_forward = new QPushButton(QStringLiteral("Forward"), this);
    auto *contents = new QPushButton(QStringLiteral("Contents"), this);
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    for (QPushButton *b : {m_back, m_forward, contents}) {
        b->setAccessibleName(b->text());
        // With auto-default off, pressing Return in the dialog does not click one of the buttons.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    layout->addLayout(bar);
    m_browser = new GuideBrowser(this);
    m_browser->setAccessibleName(QStringLiteral("User guide"));
    // Links within the guide stay here; others go to the desktop.
    m_browser->setOpenLinks(false);
    layout->addWidget(m_browser, 1);
    // The buttons start disabled and follow the browser's backwardAvailable and forwardAvailable
    // signals.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] { m_browser->setSource(m_home); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        // A relative link is resolved against the current page, such as "batch.html#x" from
        // ".../guide/index.html". A local file URL is already absolute, so resolving it leaves it
        // unchanged.
        if (link.isLocalFile() || link.isRelative())
            m_browser->setSource(m_browser->source().resolved(link));
        else
            QDesktopServices::openUrl(link);
    });
}

void GuideViewer::show(const QUrl &url)
{
    QUrl page = url;
    // The fragment is dropped, and index.html is resolved in the same folder as the page, which
    // gives the Contents target.
    page.setFragment(QString());
    m_home = page.resolved(QUrl(QStringLiteral("index.html")));
    m_browser->setSource(url);
    QDialog::show();
    // raise and activateWindow bring an already open viewer to the front when the user asks for
    // help again.
    raise();
    activateWindow();
}

} // namespace kaspen
