/*
 * Keeps Enter and Return away from a dialog while the focused control handles that key itself. The
 * guard is a child of the window it watches, so it lives as long as the window; keepsEnter judges
 * the focused widget and eventFilter swallows the key.
 */
#include "gui/common/EnterKeyGuard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kaspen::ui {

EnterKeyGuard::EnterKeyGuard(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool EnterKeyGuard::keepsEnter(const QWidget *focus)
{
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus)
        || qobject_cast<const QPlainTextEdit *>(focus) || qobject_cast<const QTextEdit *>(focus)
        || qobject_cast<const QAbstractItemView *>(focus))
        return true;
    // The text field of an editable list, or a cell editor inside a list.
    for (const QWidget *w = focus->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
        if (const auto *combo = qobject_cast<const QComboBox *>(w); combo && combo->isEditable())
            return true;
    }
    // A focused combo box keeps Enter only when it is editable; in a plain one, Enter still
    // presses the default button.
    if (const auto *combo = qobject_cast<const QComboBox *>(focus))
        return combo->isEditable();
    return false;
}

bool EnterKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The key reaches the window only after the focused control let it pass.
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && keepsEnter(QApplication::focusWidget())) {
            // Accepting and returning true consumes the key, so the dialog never sees it and its
            // default button stays unpressed; every other key passes on unchanged.
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kaspen::ui
