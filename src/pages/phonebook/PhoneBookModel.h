#pragma once
// The Phone Book page without its widgets: which book it shows, the session's
// phone book it edits, the checks of the four edit fields, the button checks,
// the rows shown in the two lists and the header-click sorting.

#include "protocol/CommandText.h"
#include "records/PhoneBook.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace kaspen {

class Session;

// The page shows one of the two books.
using PhoneBookView = BookKind;

using PhoneBookRow = QList<QByteArray>;

class PhoneBookModel : public QObject {
    Q_OBJECT
public:
    // The page of the session's phone book; ORVEL-B starts in the Ethernet
    // view, every other model in the GSM view.
    explicit PhoneBookModel(Session &session, QObject *parent = nullptr);

    Session &session() { return m_session; }
    PhoneBook &book();
    PhoneBookView view() const { return m_view; }
    void setView(PhoneBookView view);
    // The link chose another link: the Ethernet book on Ethernet, the GSM
    // book on the serial links.
    void followLink(Link link);
    // A book changed on disk: the page reloads it.
    void bookChanged(BookKind book);

    // --- Field checks on leaving a field (and on every phone change) ------
    // Connection No / Connect ID: a non-empty text shorter than six
    // characters is padded on the left with "0" ("12" -> "000012").
    static QByteArray padConnectionNo(const QByteArray &text);
    // Phone Number: "+" or a digit first, then digits; empty passes. On
    // failure the page shows "PhoneNumber is error !" and empties the field.
    static bool phoneNumberValid(const QByteArray &text);
    static QString phoneNumberError() { return QStringLiteral("PhoneNumber is error !"); }
    // Phone Number, on every change: more than 19 characters shows
    // "Phone Number over 19 Number!" and empties the field.
    static bool phoneNumberTooLong(const QByteArray &text) { return text.size() > 19; }
    static QString phoneNumberTooLongError() { return QStringLiteral("Phone Number over 19 Number!"); }
    // Passwords: empty or exactly six characters; otherwise the field is
    // emptied and then the message is shown.
    static bool passwordValid(const QByteArray &text) { return text.isEmpty() || text.size() == 6; }
    static QString enquiryPasswordError() { return QStringLiteral("GSM Quiry Password Is 6 Number!"); }
    static QString setupPasswordError() { return QStringLiteral("GSM Setup Password Is 6 Number!"); }

    // --- Buttons ------------------------------------------------------------
    // The message for the first empty field (ID, phone, Enquiry, Setup), or
    // an empty text when all four are filled.
    static QString missingFieldMessage(PhoneBookView view, const QByteArray &id, const QByteArray &phone,
                                       const QByteArray &enquiry, const QByteArray &setup);

    // The field checks the page makes on leaving each field, then those of
    // its buttons, for an entry typed in at once: the first refusal, or an
    // empty text.
    static QString entryRefusal(PhoneBookView view, const QByteArray &id, const QByteArray &phone,
                                const QByteArray &enquiry, const QByteArray &setup);

    // Everything the page would refuse of a GSM entry typed in at once (the
    // field checks, then the buttons'), for front-ends without the page: the
    // first refusal, or an empty text. For delete only the ID is needed.
    static QString gsmEntryRefusal(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry,
                                   const QByteArray &setup, bool deleteOnly = false);

    // --- Lists --------------------------------------------------------------
    static QStringList columnTitles(PhoneBookView view);
    // Column widths for a list of width w.
    static QList<int> columnWidths(PhoneBookView view, int w);
    static QList<PhoneBookRow> rows(const QList<GsmEntry> &table);
    static QList<PhoneBookRow> rows(const QList<EthernetEntry> &table);

    // A header click on this column: true for ascending order. A click on
    // the column clicked last reverses the order, any other sorts ascending.
    // One state serves both lists.
    bool headerClicked(int column);
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }
    // Byte-wise comparison of the cell texts ("10" before "9").
    static void sortRows(QList<PhoneBookRow> &rows, int column, bool ascending);

signals:
    void viewChanged(kaspen::PhoneBookView view);
    void reloadRequested(kaspen::PhoneBookView book);

private:
    Session &m_session;
    PhoneBookView m_view = PhoneBookView::Gsm;
    int m_sortColumn = -1;
    bool m_ascending = true;
};

} // namespace kaspen
