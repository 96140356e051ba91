#pragma once
// "Complete the phone book entry": a module found by Auto Scan has an entry
// in the Ethernet book without the logger's phone number or passwords. The
// dialog asks for them with the Phone Book page's checks and saves them to
// the Ethernet book, so that choosing the module can go on.

#include "records/PhoneBook.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kaspen {

class EntryCompletionDialog : public QDialog {
    Q_OBJECT
public:
    EntryCompletionDialog(const EthernetEntry &entry, QWidget *parent = nullptr);

    // The entry with what was typed.
    EthernetEntry entry() const;
    QLineEdit *phoneEdit() const { return m_phone; }
    QLineEdit *enquiryEdit() const { return m_enquiry; }
    QLineEdit *setupEdit() const { return m_setup; }

    // Whether an entry lacks what a command needs (phone number, passwords).
    static bool incomplete(const EthernetEntry &entry);
    // Asks for what the entry lacks and saves it to book: false when the user
    // cancelled or the book could not be written.
    static bool complete(PhoneBook &book, const QByteArray &connectId, QWidget *parent);

public slots:
    // OK: refuses (with the page's message) until the fields pass the checks.
    void accept() override;

private:
    EthernetEntry m_entry;
    QLineEdit *m_phone;
    QLineEdit *m_enquiry;
    QLineEdit *m_setup;
};

} // namespace kaspen
