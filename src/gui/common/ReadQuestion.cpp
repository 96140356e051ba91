/*
 * Builds and runs a modal OK/Cancel dialog with an alarm-message check box, then reports the
 * user's choice.
 */
#include "gui/common/ReadQuestion.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaspen::ui {

bool askWholeRead(QWidget *parent, const QString &title, const QString &text, const QString &okText, bool *messages)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *box = new QCheckBox(QStringLiteral("Also read the &alarm messages (52 more reads; over the GSM modem each "
                                             "one is an SMS)"),
                              &dialog);
    // The spoken name leaves out the mnemonic and the cost note in brackets.
    box->setAccessibleName(QStringLiteral("Also read the alarm messages"));
    layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // okText replaces the OK caption; accepting or rejecting ends exec with that result.
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // On cancel, *messages is left untouched; it is written only on accept, from the check box,
    // before the dialog and its children go out of scope.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *messages = box->isChecked();
    return true;
}

} // namespace kaspen::ui
