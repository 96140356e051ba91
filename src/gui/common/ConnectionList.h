#pragma once
// A drop-down list of loggers that always holds its entries: it is refilled
// whenever its phone book file changes (an Add or Delete on the Phone Book
// page, a rename after a new station ID, Auto Scan, kaspen-cli in another
// process), not only when it opens. So a screen reader finds every entry and
// chooses one with the list closed, as a mouse or the keyboard does.

#include <QByteArray>
#include <QComboBox>
#include <QList>
#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace kaspen::ui {

class ConnectionList : public QComboBox {
    Q_OBJECT
public:
    explicit ConnectionList(QWidget *parent = nullptr);

    // ids gives the entries; the list refills from it now and whenever the
    // file bookPath (or its folder) changes.
    void setSource(std::function<QList<QByteArray>()> ids, const QString &bookPath);
    // Reads the entries again. The entry shown stays shown while it is
    // offered; nothing is chosen (activated() is not emitted).
    void refill();
    // Puts entries in (when they differ from those held) and shows keep
    // when it is one of them, else nothing.
    void setEntries(const QStringList &entries, const QString &keep);
    // Opening reads the book once more (a change may not have been told yet).
    void showPopup() override;

private:
    void watch();

    std::function<QList<QByteArray>()> m_ids;
    QString m_bookPath;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settle = nullptr;
};

} // namespace kaspen::ui
