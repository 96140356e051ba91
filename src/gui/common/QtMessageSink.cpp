/*
 * Shows the message sink's texts and questions as modal Qt message boxes; each one blocks until
 * the user answers.
 */
#include "gui/common/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>

namespace kaspen::ui {

void QtMessageSink::show(MessageKind kind, const QString &text, const QString &caption)
{
    // Without a fixed parent, the box takes whichever window is active at that moment as its
    // parent, or none.
    QWidget *parent = m_parent ? m_parent : QApplication::activeWindow();
    switch (kind) {
    case MessageKind::Error:
        QMessageBox::critical(parent, caption.isEmpty() ? QStringLiteral("Error") : caption, text);
        break;
    case MessageKind::Warning:
        // Warning and Standard both show a warning box titled with the application title; only
        // Error falls back to the fixed title "Error".
        QMessageBox::warning(parent, caption.isEmpty() ? applicationTitle() : caption, text);
        break;
    case MessageKind::Standard:
        QMessageBox::warning(parent, caption.isEmpty() ? applicationTitle() : caption, text);
        break;
    }
}

bool QtMessageSink::confirm(const QString &caption, const QString &text)
{
    return ask(caption, text, false);
}

bool QtMessageSink::confirmYesByDefault(const QString &caption, const QString &text)
{
    return ask(caption, text, true);
}

bool QtMessageSink::ask(const QString &caption, const QString &text, bool yesByDefault)
{
    QWidget *parent = m_parent ? m_parent : QApplication::activeWindow();
    // No is preselected unless yesByDefault is set, so Enter alone declines a plain confirm; any
    // answer other than Yes reads as false.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 yesByDefault ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace kaspen::ui
