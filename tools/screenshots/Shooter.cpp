/*
 * Drives the running application like a person for a screenshot tour: finds visible widgets by
 * caption or accessible name, presses buttons, picks list entries, switches tabs and writes PNG
 * pictures into the output folder. Waiting polls with short nested event loops, so the interface
 * keeps running between checks. A 40 ms timer runs watch beside every wait, even inside a modal
 * box's own loop, matching open menus and message boxes against the list filled by expectBox and
 * expectMenu; each match is pictured if asked, answered and removed. Anything unexpected or
 * failing goes into m_problems, and the next waitUntil throws it as a Failure, which stops the
 * tour.
 */
#include "Shooter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>

namespace kaspen::shots {

namespace {

// Drops the & mnemonic markers and outer spaces, so "&Save " compares equal to "Save".
QString plain(QString caption)
{
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

// What a person reads on a widget, or a screen reader hears.
bool named(const QWidget *w, const QString &name)
{
    // The accessible name is tried first; only buttons fall back to their visible text, other
    // widgets match by accessible name alone.
    if (plain(w->accessibleName()) == name)
        return true;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return plain(b->text()) == name;
    return false;
}

} // namespace

Shooter::Shooter(const QString &outDir) : m_dir(outDir)
{
    // The folder is created up front so shoot can save into it.
    QDir().mkpath(m_dir);
    connect(&m_watch, &QTimer::timeout, this, &Shooter::watch);
    // The timer fires during every nested loop that settle and waitUntil start, so watch keeps
    // running while the tour waits.
    m_watch.start(40);
}

// Searches the given root, or every top-level window, including the top itself, for a visible
// widget of the type or a subclass with the matching name, retrying until waitMs; the first match
// wins. On timeout waitUntil throws, so a returned pointer is not null.
QWidget *Shooter::findWidget(const QMetaObject &type, const QString &name, QWidget *root, int waitMs)
{
    QWidget *found = nullptr;
    auto look = [&] {
        const QWidgetList tops = root ? QWidgetList{root} : QApplication::topLevelWidgets();
        for (QWidget *top : tops) {
            QList<QWidget *> all = top->findChildren<QWidget *>();
            all.prepend(top);
            for (QWidget *w : all) {
                if (w->metaObject()->inherits(&type) && w->isVisible() && named(w, name)) {
                    found = w;
                    return true;
                }
            }
        }
        return false;
    };
    waitUntil(look, waitMs, QStringLiteral("\"%1\" (%2)").arg(name, QLatin1String(type.className())));
    return found;
}

void Shooter::press(const QString &button, QWidget *root)
{
    QAbstractButton *b = find<QAbstractButton>(button, root);
    // A found button may still be disabled while its page loads, so the click waits up to 10 s for
    // it to become enabled.
    waitUntil([b] { return b->isEnabled(); }, 10000, QStringLiteral("\"%1\" enabled").arg(button));
    b->click();
}

void Shooter::choose(const QString &list, const QString &text, QWidget *root)
{
    QComboBox *c = find<QComboBox>(list, root);
    int i = -1;
    // The assignment inside the check keeps the index from the successful findText.
    waitUntil([&] { return (i = c->findText(text)) >= 0; }, 10000, QStringLiteral("\"%1\" in \"%2\"").arg(text, list));
    c->setCurrentIndex(i);
    // A list acts when a person picks an entry (activated) as well.
    emit c->activated(i);
}

// Finds an enabled tab with the caption among visible tab bars and selects it, then pauses 150 ms
// for the page to draw.
void Shooter::showTab(const QString &caption, QWidget *root)
{
    QTabBar *bar = nullptr;
    int index = -1;
    waitUntil(
        [&] {
            const QWidgetList tops = root ? QWidgetList{root} : QApplication::topLevelWidgets();
            for (QWidget *top : tops) {
                for (QTabBar *b : top->findChildren<QTabBar *>()) {
                    if (!b->isVisible())
                        continue;
                    for (int i = 0; i < b->count(); ++i) {
                        if (plain(b->tabText(i)) == caption && b->isTabEnabled(i)) {
                            bar = b;
                            index = i;
                            return true;
                        }
                    }
                }
            }
            return false;
        },
        5000, QStringLiteral("the tab \"%1\"").arg(caption));
    bar->setCurrentIndex(index);
    settle(150);
}

void Shooter::settle(int ms)
{
    // A local event loop quit by a single-shot timer keeps timers and painting running during the
    // pause; the timer's context is the loop, so it cannot fire after the loop is gone.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Shooter::waitUntil(const std::function<bool()> &done, int waitMs, const QString &what)
{
    QElapsedTimer t;
    t.start();
    // done is checked first, so a condition already true returns at once; problems recorded by
    // watch abort the wait at the next 30 ms step.
    while (!done()) {
        // For example, a 10000 ms wait that runs out reports "waited 10 s for ...".
        if (t.elapsed() > waitMs)
            throw Failure(QStringLiteral("waited %1 s for %2").arg(waitMs / 1000.0).arg(what).toStdString());
        if (!m_problems.isEmpty())
            throw Failure(m_problems.constFirst().toStdString());
        settle(30);
    }
}

void Shooter::expectBox(const QString &text, const QString &answer, const QString &picture)
{
    // A box expectation matches any box whose text contains this text; seenTicks starts at 0 and
    // counts watch ticks.
    m_expected.append({text, answer, picture, false, 0});
}

void Shooter::expectMenu(const QString &picture, const QString &choose)
{
    // A menu expectation has no text: watch uses the first menu expectation for whatever popup
    // menu is open.
    m_expected.append({QString(), choose, picture, true, 0});
}

void Shooter::checkExpectations()
{
    // Returns once watch has handled every expected box and menu, and throws after 10 s otherwise.
    waitUntil([this] { return m_expected.isEmpty(); }, 10000, QStringLiteral("the message boxes expected"));
}

// The class is matched by its name string; only a visible main window is returned, and null when
// there is none.
QWidget *Shooter::mainWindow() const
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("kaspen::MainWindow"))
            return w;
    }
    return nullptr;
}

// Runs beside whatever waits (also inside a message box's own loop):
// answers the boxes and closes the menus it was told of, and stops at any
// other box with the words it shows.
void Shooter::watch()
{
    // A popup menu is handled before message boxes, and at most one menu or box is handled per
    // tick.
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        for (int i = 0; i < m_expected.size(); ++i) {
            Expected &e = m_expected[i];
            if (!e.menu)
                continue;
            // Six ticks of 40 ms, about 240 ms, pass before the menu is pictured or answered.
            if (++e.seenTicks < 6)
                return; // shown and painted first
            try {
                if (!e.picture.isEmpty())
                    shoot(mainWindow() ? mainWindow() : menu, e.picture, menu->geometry());
            } catch (const Failure &f) {
                m_problems << QString::fromStdString(f.what());
            }
            const QString choose = e.answer;
            // The expectation is removed before the menu is acted on, so it is used only once.
            m_expected.removeAt(i);
            for (QAction *a : menu->actions()) {
                if (!choose.isEmpty() && plain(a->text()) == choose) {
                    // As the keyboard chooses it: the menu's own run returns it.
                    menu->setActiveAction(a);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &enter);
                    return;
                }
            }
            if (!choose.isEmpty())
                m_problems << QStringLiteral("the menu has no entry \"%1\"").arg(choose);
            // With no entry to choose, or no entry of that name, the menu is closed without a
            // choice.
            menu->close();
            return;
        }
        return;
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->isVisible())
            continue;
        bool known = false;
        for (int i = 0; i < m_expected.size(); ++i) {
            Expected &e = m_expected[i];
            // A box takes the first box expectation whose text it contains.
            if (e.menu || !box->text().contains(e.text))
                continue;
            known = true;
            // known is set before the six-tick wait, so a box still being shown is not reported as
            // unexpected.
            if (++e.seenTicks < 6)
                break;
            answerBox(box, e);
            m_expected.removeAt(i);
            break;
        }
        if (!known) {
            m_problems << QStringLiteral("a message nobody expected: \"%1\"").arg(box->text());
            box->reject(); // whatever waits on it goes on, and the tour stops
        }
        // Only the first visible message box is handled per tick.
        return;
    }
}

void Shooter::answerBox(QMessageBox *box, Expected &e)
{
    if (!e.picture.isEmpty()) {
        try {
            shoot(mainWindow() ? mainWindow() : box, e.picture, box->frameGeometry());
        } catch (const Failure &f) {
            m_problems << QString::fromStdString(f.what());
        }
    }
    for (QAbstractButton *b : box->buttons()) {
        // Buttons compare by plain caption, so a button "&Yes" matches the answer "Yes".
        if (plain(b->text()) == e.answer) {
            b->click();
            return;
        }
    }
    // Without the named button the box is rejected so its caller goes on, and the recorded problem
    // stops the tour at the next wait.
    m_problems << QStringLiteral("the message \"%1\" has no button \"%2\"").arg(box->text(), e.answer);
    box->reject();
}

void Shooter::shoot(QWidget *window, const QString &picture, const QRect &extra)
{
    // The picture covers the window frame united with extra, such as a menu or box reaching
    // outside the window, clipped to the window's screen.
    QRect area = window->frameGeometry();
    if (extra.isValid())
        area = area.united(extra);
    QScreen *screen = window->screen();
    area = area.intersected(screen->geometry());
    // Window id 0 takes the rectangle from the screen itself, so menus and boxes on top of the
    // window appear in the picture.
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QDir(m_dir).filePath(picture);
    if (shot.isNull() || !shot.save(path, "PNG"))
        throw Failure(QStringLiteral("could not write %1").arg(path).toStdString());
    // m_written lists the pictures in the order they were saved; each name is also printed to
    // stderr as progress.
    m_written << picture;
    std::fprintf(stderr, "  %s\n", qPrintable(picture));
}

} // namespace kaspen::shots
