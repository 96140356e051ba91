/*
 * A modal dialog that shows an Ethernet phone book entry's module and asks for its missing phone
 * number and two passwords. complete finds the entry by connect ID, opens the dialog only when
 * something is missing, and writes what was typed back to the book. accept keeps the dialog open
 * until PhoneBookModel's entry checks pass.
 */
#include "gui/EntryCompletionDialog.h"

#include "base/MessageSink.h"
#include "gui/common/PasswordMasking.h"
#include "pages/phonebook/PhoneBookModel.h"

#include <QDialogButtonBox>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kaspen {

namespace {
// Password fields take only digits, at most 6 of them, and are masked; the phone field takes any
// text.
QLineEdit *field(const QString &name, const QByteArray &text, bool password, QWidget *parent)
{
    auto *e = new QLineEdit(QString::fromLocal8Bit(text), parent);
    e->setAccessibleName(name);
    if (password) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setMaxLength(6);
        ui::maskPasswordField(e);
    }
    return e;
}
} // namespace

EntryCompletionDialog::EntryCompletionDialog(const EthernetEntry &entry, QWidget *parent)
    : QDialog(parent), m_entry(entry)
{
    setWindowTitle(QStringLiteral("Complete the phone book entry"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("The Ethernet phone book has no phone number or passwords for %1 yet. "
                                            "Enter the logger's, as set on the logger, to go on.")
                                 .arg(QString::fromLocal8Bit(entry.connectId)),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    auto addRow = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    // The module's IP and MAC are shown read-only but selectable, so they can be copied.
    auto *module = new QLabel(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(entry.deviceIp),
                                                          QString::fromLatin1(entry.deviceMac)),
                              this);
    module->setAccessibleName(QStringLiteral("Module"));
    module->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Connect ID %1").arg(QString::fromLocal8Bit(entry.connectId)), module);
    m_phone = field(QStringLiteral("Phone Number"), entry.phone, false, this);
    m_enquiry = field(QStringLiteral("Enquiry Password"), entry.enquiryPassword, true, this);
    m_setup = field(QStringLiteral("Setup Password"), entry.setupPassword, true, this);
    addRow(QStringLiteral("&Phone Number"), m_phone);
    addRow(QStringLiteral("&Enquiry Password"), m_enquiry);
    addRow(QStringLiteral("&Setup Password"), m_setup);
    // The showPasswordsBox widget sits under the fields in a row with no label of its own.
    form->addRow(static_cast<QWidget *>(nullptr), ui::showPasswordsBox(this));
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Save and go on"));
    connect(buttons, &QDialogButtonBox::accepted, this, &EntryCompletionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EntryCompletionDialog::reject);
    layout->addWidget(buttons);

    // The first field that is still empty takes the focus.
    for (QLineEdit *e : {m_phone, m_enquiry, m_setup}) {
        if (e->text().isEmpty()) {
            e->setFocus();
            break;
        }
    }
}

// Starts from the entry given to the constructor, so the connect ID, IP and MAC stay as they were;
// only the three typed fields are replaced.
EthernetEntry EntryCompletionDialog::entry() const
{
    EthernetEntry e = m_entry;
    e.phone = m_phone->text().toLocal8Bit();
    e.enquiryPassword = m_enquiry->text().toLocal8Bit();
    e.setupPassword = m_setup->text().toLocal8Bit();
    return e;
}

bool EntryCompletionDialog::incomplete(const EthernetEntry &entry)
{
    // An entry counts as incomplete when any one of the three is empty.
    return entry.phone.isEmpty() || entry.enquiryPassword.isEmpty() || entry.setupPassword.isEmpty();
}

void EntryCompletionDialog::accept()
{
    const EthernetEntry e = entry();
    // The same refusal check the phone book model applies to Ethernet entries; on a refusal the
    // dialog stays open with what was typed.
    const QString refusal =
        PhoneBookModel::entryRefusal(PhoneBookView::Ethernet, e.connectId, e.phone, e.enquiryPassword, e.setupPassword);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    QDialog::accept();
}

bool EntryCompletionDialog::complete(PhoneBook &book, const QByteArray &connectId, QWidget *parent)
{
    // The table is reloaded first, so the entry is looked up in what the book holds now.
    book.LoadEthernetTable();
    EthernetEntry current;
    for (const EthernetEntry &e : book.ethernetTable()) {
        if (e.connectId == connectId) {
            current = e;
            break;
        }
    }
    // An empty connect ID after the search means no entry matched; that, like a complete entry,
    // returns true without asking.
    if (current.connectId.isEmpty() || !incomplete(current))
        return true; // nothing to ask: the checks that follow speak for an unknown ID
    EntryCompletionDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const EthernetEntry e = dialog.entry();
    // The result of the edit decides the return, so a book that cannot be written gives false just
    // as a cancel does.
    return book.EditEthernetEntry(e.connectId, e.phone, e.enquiryPassword, e.setupPassword);
}

} // namespace kaspen
