#pragma once
// Enter in a text field (or a list, or a log pane) is that control's own
// business: it never reaches the window, where it would press the default
// button ("#1") and send a command. Enter elsewhere in the window still
// presses the default button.

#include <QObject>

class QWidget;

namespace kaspen::ui {

class EnterKeyGuard : public QObject {
public:
    // Watches window (a dialog with a default button).
    explicit EnterKeyGuard(QWidget *window);
    // Whether Enter in this control stays in it.
    static bool keepsEnter(const QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};

} // namespace kaspen::ui
