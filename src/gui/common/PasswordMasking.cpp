/*
 * Holds one process-wide show-or-hide switch; fields, check boxes and cell texts are bound to it
 * through its changed signal.
 */
#include "gui/common/PasswordMasking.h"

#include "protocol/PasswordMask.h"

#include <QCheckBox>
#include <QLineEdit>

namespace kaspen::ui {

PasswordReveal &PasswordReveal::instance()
{
    // It is created on first use, with no parent and with passwords hidden, so each run starts
    // masked.
    static PasswordReveal reveal;
    return reveal;
}

void PasswordReveal::setShown(bool shown)
{
    // An unchanged value emits nothing, which ends the loop of toggled, setShown, changed and
    // setChecked between several boxes.
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit changed(shown);
}

void maskPasswordField(QLineEdit *field)
{
    PasswordReveal &reveal = PasswordReveal::instance();
    auto follow = [field](bool shown) { field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); };
    follow(reveal.shown());
    // The field is the connection's context, so the link is dropped when the field is destroyed.
    QObject::connect(&reveal, &PasswordReveal::changed, field, follow);
}

QCheckBox *showPasswordsBox(QWidget *parent)
{
    auto *box = new QCheckBox(QStringLiteral("Show passwords"), parent);
    box->setObjectName(QStringLiteral("showPasswords"));
    box->setAccessibleName(QStringLiteral("Show passwords"));
    PasswordReveal &reveal = PasswordReveal::instance();
    box->setChecked(reveal.shown());
    QObject::connect(box, &QCheckBox::toggled, &reveal, &PasswordReveal::setShown);
    QObject::connect(&reveal, &PasswordReveal::changed, box, [box](bool shown) {
        if (box->isChecked() != shown)
            box->setChecked(shown);
    });
    return box;
}

QString passwordCell(const QByteArray &password)
{
    // The returned text reflects the switch as it stood at the time of the call.
    if (password.isEmpty() || PasswordReveal::instance().shown())
        return QString::fromLocal8Bit(password);
    return maskedPassword();
}

} // namespace kaspen::ui
