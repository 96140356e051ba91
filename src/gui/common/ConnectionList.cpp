#include "gui/common/ConnectionList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace kaspen::ui {

ConnectionList::ConnectionList(QWidget *parent) : QComboBox(parent)
{
    // A book is written as a new file renamed over the old one: several
    // events come at once, one refill follows them.
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(50);
    connect(m_settle, &QTimer::timeout, this, &ConnectionList::refill);
}

void ConnectionList::setSource(std::function<QList<QByteArray>()> ids, const QString &bookPath)
{
    m_ids = std::move(ids);
    m_bookPath = bookPath;
    delete m_watcher;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    refill();
}

void ConnectionList::refill()
{
    watch();
    if (!m_ids)
        return;
    QStringList entries;
    for (const QByteArray &id : m_ids())
        entries << QString::fromLocal8Bit(id);
    setEntries(entries, currentText());
}

void ConnectionList::setEntries(const QStringList &entries, const QString &keep)
{
    QStringList held;
    for (int i = 0; i < count(); ++i)
        held << itemText(i);
    if (held != entries) {
        clear();
        addItems(entries);
    }
    setCurrentIndex(findText(keep));
}

void ConnectionList::showPopup()
{
    refill();
    QComboBox::showPopup();
}

void ConnectionList::watch()
{
    // The file drops out of the watch when it is replaced or removed, and
    // may not be there yet: the folder is watched as well.
    if (!m_watcher || m_bookPath.isEmpty())
        return;
    const QFileInfo book(m_bookPath);
    if (book.exists() && !m_watcher->files().contains(book.filePath()))
        m_watcher->addPath(book.filePath());
    if (book.dir().exists() && !m_watcher->directories().contains(book.absolutePath()))
        m_watcher->addPath(book.absolutePath());
}

} // namespace kaspen::ui
