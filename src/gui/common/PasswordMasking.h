#pragma once
// Passwords shown as dots until the user asks to see them. One switch serves
// the whole window: every "Show passwords" box, password field and password
// column follows it, and it starts off at every start of the program.

#include <QByteArray>
#include <QCheckBox>
#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace kaspen::ui {

class PasswordReveal : public QObject {
    Q_OBJECT
public:
    static PasswordReveal &instance();
    bool shown() const { return m_shown; }
    void setShown(bool shown);

signals:
    void changed(bool shown);

private:
    using QObject::QObject;
    bool m_shown = false;
};

// The field shows dots while passwords are hidden.
void maskPasswordField(QLineEdit *field);
// A "Show passwords" box bound to the switch.
QCheckBox *showPasswordsBox(QWidget *parent);
// A password as a list cell shows it: dots while hidden (an empty one stays
// empty, so a missing password is still seen).
QString passwordCell(const QByteArray &password);

} // namespace kaspen::ui
