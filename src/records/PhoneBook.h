#pragma once
// The phone book: the installer's list of devices, in two books side by side.
//
//  - the GSM book "addressbook.xml", keyed by the six-digit Connection No,
//    used with the RS232 and GSM modem links;
//  - the Ethernet book "addressbookEx.xml", keyed by the Connect ID, which
//    also holds the IP and MAC address of the device's Ethernet module.
//
// One PhoneBook object stands for the two books of one data directory, with
// the tables last loaded and the current entry of each book. The session
// owns the one its commands take their passwords from; whoever else needs
// the books is handed that object.
//
// Every change reads the whole file, changes it, writes it back (crash-safe)
// and reloads that book's table, holding the book's lock from the read to the
// write: a second process changing the same book waits (a few seconds at
// most, then the change is refused with the reason, nothing written).
//
// Records are read by attribute position, not by name (position 0 is the
// key); they are written by name. A book that cannot be read is never
// overwritten silently: before an add or a merge starts a new book over it,
// the old file is kept beside it as "<name>.unreadable-YYYYMMDD-HHMMSS" and
// the user is told. Failed writes are reported in the "Error" box.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kaspen {

// The current GSM record: what commands take their phone number and
// passwords from on the RS232 and GSM modem links.
struct GsmEntry {
    QByteArray id, phone, enquiryPassword, setupPassword;
    bool operator==(const GsmEntry &) const = default;
};

// The current Ethernet record (Ethernet link).
struct EthernetEntry {
    QByteArray connectId, phone, enquiryPassword, setupPassword, deviceIp, deviceMac;
    bool operator==(const EthernetEntry &) const = default;
};

// One Ethernet module found on the network.
struct DiscoveredDevice {
    int connectionNumber = 0;
    QByteArray ip, mac;
};

// The two books.
enum class BookKind { Gsm = 0, Ethernet = 1 };

class PhoneBook {
public:
    // The books in directory; without one, in dataDirectory().
    explicit PhoneBook(const QString &directory = QString());

    // The directory a phone book uses when it is given none: the one set
    // (kaspen-cli --data-dir, tests), else defaultDirectory() of the
    // executable's directory.
    static void setDataDirectory(const QString &dir);
    static QString dataDirectory();
    // The default for a program in executableDir: that directory when it is
    // writable and not an install's bin/ (see isInstalled), else the per-user
    // application data directory (created).
    static QString defaultDirectory(const QString &executableDir);

    QString directory() const { return m_directory; }
    QString gsmBookPath() const { return bookPath(BookKind::Gsm); }
    QString ethernetBookPath() const { return bookPath(BookKind::Ethernet); }
    QString bookPath(BookKind book) const;

    // What to tell when a book exists but cannot be used (not well-formed,
    // or not a phone book): its path and the reason. Empty for a usable or a
    // missing book. Edits and deletes show it in place of "The ID is not
    // exist !"; an add over a file that is not a phone book shows it and
    // saves nothing.
    QString gsmBookProblem() const { return bookProblem(BookKind::Gsm); }
    QString ethernetBookProblem() const { return bookProblem(BookKind::Ethernet); }
    QString bookProblem(BookKind book) const;

    // --- GSM book ---------------------------------------------------------
    bool GsmIdExists(const QByteArray &id);
    // "The ID is exist !" when the ID is already in the book. New records
    // go first in the file.
    bool AddGsmEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry, const QByteArray &setup);
    // These three show "The ID is not exist !" for an unknown ID.
    bool EditGsmEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry, const QByteArray &setup);
    bool DeleteGsmEntry(const QByteArray &id);
    bool UpdateGsmPasswords(const QByteArray &id, const QByteArray &enquiry, const QByteArray &setup);
    void LoadGsmTable();
    // Copies the first row with this ID into the current record; no match
    // leaves it unchanged.
    void SelectGsmEntry(const QByteArray &id);
    GsmEntry CurrentGsmEntry() const;
    QList<GsmEntry> gsmTable() const;

    // --- Ethernet book ----------------------------------------------------
    bool EthernetIdExists(const QByteArray &id);
    // No duplicate check: the same Connect ID may appear twice, and then
    // edits, deletes and selections reach the first one.
    bool AddEthernetEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry, const QByteArray &setup,
                          const QByteArray &ip, const QByteArray &mac);
    bool EditEthernetEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry, const QByteArray &setup);
    bool DeleteEthernetEntry(const QByteArray &id);
    void UpdateEthernetPasswords(const QByteArray &id, const QByteArray &enquiry, const QByteArray &setup);
    void UpdateEthernetIp(const QByteArray &id, const QByteArray &ip);
    // A module whose MAC is in the book (in any letter case) gets the new IP
    // and the MAC's spelling given here, and keeps its Connect ID and
    // passwords; an unknown MAC gets a new record with empty phone number and
    // passwords; an empty one nothing. Writes the file; does not reload the
    // table. (The search gives MACs checked, in one spelling.)
    void MergeDiscoveredDevice(const QByteArray &id, const QByteArray &ip, const QByteArray &mac);
    // One merge per device, in ascending order of connection number, with
    // the Connect ID "%06d" of that number: each MAC once (in any letter
    // case), at most module::MaxModulesPerSearch devices (what one search
    // lists).
    void MergeDiscoveredDevices(const QList<DiscoveredDevice> &devices);
    void LoadEthernetTable();
    void SelectEthernetEntry(const QByteArray &id);
    EthernetEntry CurrentEthernetEntry() const;
    QList<EthernetEntry> ethernetTable() const;

private:
    using Row = QList<QByteArray>;
    bool idExists(BookKind book, const QByteArray &id) const;
    // An add: refused with "The ID is exist !" when unique and the ID is
    // there. Reloads the book's table.
    bool addRecord(BookKind book, const Row &values, bool unique);
    // Sets the named fields (by position) of the record id. checked: an
    // unusable book or an unknown ID is told and refused. Reloads the table.
    bool changeRecord(BookKind book, const QByteArray &id, const QList<QPair<int, QByteArray>> &fields, bool checked);
    bool removeRecord(BookKind book, const QByteArray &id);
    QList<Row> readRows(BookKind book) const;

    QString m_directory;
    QList<GsmEntry> m_gsm;
    QList<EthernetEntry> m_ethernet;
    GsmEntry m_currentGsm;
    EthernetEntry m_currentEthernet;
};

} // namespace kaspen
