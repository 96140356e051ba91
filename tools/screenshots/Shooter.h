#pragma once
// What the guide's pictures are taken with: the program's own windows in
// this process on a real (virtual) screen, found as a person or a screen
// reader finds them (by caption or accessible name), pressed, waited on,
// and photographed from the screen, so that menus, lists and message boxes
// over a window are in its picture.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>

class QAbstractButton;
class QComboBox;
class QMessageBox;

namespace kaspen::shots {

// A step that could not be done: the tour stops with it.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Shooter : public QObject {
    Q_OBJECT
public:
    explicit Shooter(const QString &outDir);

    // The widget of type T under root (every top-level window when null),
    // shown, whose accessible name or caption is name.
    template <class T>
    T *find(const QString &name, QWidget *root = nullptr, int waitMs = 5000)
    {
        return qobject_cast<T *>(findWidget(T::staticMetaObject, name, root, waitMs));
    }
    QWidget *findWidget(const QMetaObject &type, const QString &name, QWidget *root, int waitMs);

    void press(const QString &button, QWidget *root = nullptr);
    // Chooses the entry text of the list named name.
    void choose(const QString &list, const QString &text, QWidget *root = nullptr);
    // The tab captioned caption (spaces around it do not count) of any tab bar.
    void showTab(const QString &caption, QWidget *root = nullptr);

    // Lets the event loop run for ms.
    void settle(int ms = 250);
    // Runs the event loop until done() holds; fails after waitMs.
    void waitUntil(const std::function<bool()> &done, int waitMs, const QString &what);

    // A message box whose text holds `text` is expected: it is photographed
    // as `picture` (with the window under it) when a name is given, and
    // answered with the button captioned `answer`. One expectation per box.
    void expectBox(const QString &text, const QString &answer, const QString &picture = QString());
    // A pop-up menu is expected: photographed (when a name is given), then
    // the entry `choose` is chosen, or the menu closed.
    void expectMenu(const QString &picture, const QString &choose = QString());
    // Every expected box and menu has come.
    void checkExpectations();

    // The screen where window is, with what lies over it, into picture.
    void shoot(QWidget *window, const QString &picture, const QRect &extra = QRect());
    QStringList written() const { return m_written; }

    // The failures seen by the watcher (message boxes nobody expected).
    QStringList problems() const { return m_problems; }

private:
    struct Expected {
        QString text, answer, picture; // a menu: answer is the entry chosen
        bool menu = false;
        int seenTicks = 0;
    };
    void watch();
    void answerBox(QMessageBox *box, Expected &e);
    QWidget *mainWindow() const;

    QString m_dir;
    QTimer m_watch;
    QList<Expected> m_expected;
    QStringList m_written;
    QStringList m_problems;
};

} // namespace kaspen::shots
