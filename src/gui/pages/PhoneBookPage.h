#pragma once
// The Phone Book page (tab "Phone Book"): lists the GSM or the Ethernet
// book, and adds, edits and deletes devices through four edit fields.
//
// It follows its model: the model tells it to reload a book that changed
// and which book to show. The rules behind the fields, buttons and sorting
// are in PhoneBookModel.

#include "records/PhoneBook.h"
#include "pages/phonebook/PhoneBookModel.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kaspen {

class Session;

class PhoneBookPage : public QWidget {
    Q_OBJECT
public:
    // Shows the view the model starts in. While a logger is connected, its
    // entry stays current when other entries are edited or deleted.
    explicit PhoneBookPage(PhoneBookModel &model, QWidget *parent = nullptr);

    PhoneBookModel &model() { return m_model; }
    PhoneBookView view() const { return m_view; }

    // Controls, for the main window and tests.
    QLineEdit *idEdit() const { return m_id; }          // Connection No / Connect ID
    QLineEdit *phoneEdit() const { return m_phone; }    // Phone Number
    QLineEdit *enquiryEdit() const { return m_enquiry; } // Enquiry Password
    QLineEdit *setupEdit() const { return m_setup; }    // Setup Password
    QPushButton *gsmAddButton() const { return m_gsmAdd; }
    QPushButton *gsmEditButton() const { return m_gsmEdit; }
    QPushButton *gsmDeleteButton() const { return m_gsmDelete; }
    QPushButton *ethernetAddButton() const { return m_ethAdd; }
    QPushButton *ethernetEditButton() const { return m_ethEdit; }
    // The Ethernet view's module address fields (for Add).
    QLineEdit *ipEdit() const { return m_ip; }
    QLineEdit *macEdit() const { return m_mac; }
    QPushButton *ethernetDeleteButton() const { return m_ethDelete; }
    QTableWidget *gsmList() const { return m_gsmList; }
    QTableWidget *ethernetList() const { return m_ethList; }
    QGroupBox *fieldsBox() const { return m_box; }
    bool fillEditsPending() const { return m_fillEdits; }

public slots:
    // Reloads a book into its list, then lets the next reload fill the edit
    // fields from the first row.
    void reloadBook(kaspen::PhoneBookView which);
    // Shows the GSM or the Ethernet view.
    void switchView(kaspen::PhoneBookView which);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reloadList(PhoneBookView which, bool mayFillEdits = true);
    // Before an edit: a book that another program changed since the list
    // was filled is read again, and an edit of an entry the list showed and
    // that changed there is stopped (the user sees the entry as it is now
    // and decides again).
    bool entryUnchangedOnDisk(PhoneBookView which, const QByteArray &id);
    void fillList(PhoneBookView which);
    void applyColumnWidths(PhoneBookView which);
    void fieldLeft(QLineEdit *edit);
    void phoneChanged();
    void selectionChanged(PhoneBookView which);
    void headerClicked(PhoneBookView which, int column);
    bool fieldsComplete(PhoneBookView which, QByteArray fields[4]);
    void selectEdited(PhoneBookView which, const QByteArray &id);
    bool mayDelete(PhoneBookView which, const QByteArray &id);
    void gsmAdd();
    void gsmEdit();
    void gsmDelete();
    void ethernetAdd();
    void ethernetEdit();
    void ethernetDelete();
    QTableWidget *list(PhoneBookView which) const { return which == PhoneBookView::Gsm ? m_gsmList : m_ethList; }

    PhoneBookModel &m_model;
    PhoneBookView m_view = PhoneBookView::Gsm;
    QList<PhoneBookRow> m_gsmRows, m_ethRows;
    QByteArray m_gsmStamp, m_ethStamp; // the book files the lists show
    bool m_fillEdits = false;
    bool m_checking = false;
    bool m_filling = false;

    QGroupBox *m_box = nullptr;
    QLineEdit *m_id = nullptr, *m_phone = nullptr, *m_enquiry = nullptr, *m_setup = nullptr;
    QPushButton *m_gsmAdd = nullptr, *m_gsmEdit = nullptr, *m_gsmDelete = nullptr;
    QPushButton *m_ethAdd = nullptr, *m_ethEdit = nullptr, *m_ethDelete = nullptr;
    QLineEdit *m_ip = nullptr, *m_mac = nullptr;
    QTableWidget *m_gsmList = nullptr, *m_ethList = nullptr;
};

} // namespace kaspen
