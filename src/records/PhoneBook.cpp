#include "records/PhoneBook.h"

#include "base/MessageSink.h"
#include "base/Clock.h"
#include "base/DurableFile.h"
#include "base/InstallPaths.h"
#include "records/XmlDocument.h"
#include "protocol/ModuleProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace kaspen {

namespace {

const char *const kRoot = "HEALTHCHECK";
const char *const kRecord = "Records";

// Attribute names in the order the add operations write them.
const QByteArray kGsmNames[] = {"ID", "Phone", "EnquiryPassword", "SetupPassword"};
const QByteArray kEthNames[] = {"Connect_ID", "Phone_Number", "EnquiryPassword", "SetupPassword", "Device_IP", "Device_MAC"};

// What tells the two books apart: the file and the fields of a record.
struct BookFormat {
    const char *fileName;
    const QByteArray *names;
    int fields;
};
const BookFormat kGsmBook{"addressbook.xml", kGsmNames, 4};
const BookFormat kEthernetBook{"addressbookEx.xml", kEthNames, 6};

const BookFormat &formatOf(BookKind book)
{
    return book == BookKind::Gsm ? kGsmBook : kEthernetBook;
}

// Fields by position.
enum Field { Key = 0, Phone = 1, Enquiry = 2, Setup = 3, DeviceIp = 4, DeviceMac = 5 };

QString &dataDirectorySetting()
{
    static QString dir;
    return dir;
}

const QString kIdExists = QStringLiteral("The ID is exist !");
const QString kIdNotExists = QStringLiteral("The ID is not exist !");

enum class BookState { Ok, Missing, Unreadable, OtherRoot };

// Reads a book; with Ok the position is on the root element.
BookState readBook(XmlDocument &doc, const QString &path)
{
    if (!QFileInfo::exists(path)) {
        doc.LoadFile(path); // for the status text
        return BookState::Missing;
    }
    if (!doc.LoadFile(path))
        return BookState::Unreadable;
    doc.ResetPos();
    if (!doc.FindElement(kRoot))
        return BookState::OtherRoot;
    return BookState::Ok;
}

// With the position inside the root: moves to the first "Records" whose
// position-0 value equals the key.
bool findRecord(XmlDocument &doc, const QByteArray &key)
{
    while (doc.FindElement(kRecord)) {
        if (doc.GetAttribute(doc.AttributeName(0)) == key)
            return true;
    }
    return false;
}

bool idExists(const QString &path, const QByteArray &key)
{
    XmlDocument doc;
    if (readBook(doc, path) != BookState::Ok)
        return false;
    doc.EnterElement();
    return findRecord(doc, key);
}

// Declaration and an empty root, positioned inside the root.
void startNewBook(XmlDocument &doc)
{
    doc.SetDoc(QByteArray());
    doc.AddProcessingInstruction("xml");
    doc.SetAttribute("version", "1.0");
    doc.SetAttribute("encoding", "ISO-8859-1");
    doc.AddElement(kRoot);
    doc.EnterElement();
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Keeps an unreadable book beside itself before a new one replaces it.
// False when it could not be kept: then nothing may be written over it.
bool keepUnreadableBook(const QString &path)
{
    const QFileInfo info(path);
    if (info.size() == 0 && info.isReadable())
        return true; // an empty file holds nothing to keep
    const QString stem = path + QStringLiteral(".unreadable-") + QString::fromLatin1(formatTime(clock().now(), "%Y%m%d-%H%M%S"));
    QString backup = stem;
    for (int n = 1; QFileInfo::exists(backup); ++n)
        backup = stem + QLatin1Char('-') + QString::number(n);
    QFile source(path);
    if (!source.copy(backup)) {
        showError(QStringLiteral("The phone book %1 could not be read, and it could not be kept aside (%2). "
                                 "It was left as it is and nothing was saved.")
                      .arg(nativePath(path), source.errorString()));
        return false;
    }
    showMessage(QStringLiteral("The phone book %1 could not be read. It was kept as %2 and a new phone book was started.")
                    .arg(nativePath(path), nativePath(backup)));
    return true;
}

// What to tell about a book that exists but cannot be used; empty for a
// usable or missing book.
QString bookProblem(const QString &path, BookState state, const XmlDocument &doc)
{
    switch (state) {
    case BookState::Unreadable:
        return QStringLiteral("The phone book %1 could not be read (%2). It was left as it is and nothing was changed.")
            .arg(nativePath(path), doc.StatusText());
    case BookState::OtherRoot:
        return QStringLiteral("The file %1 is not a phone book (its root element is not \"%2\"). "
                              "It was left as it is and nothing was changed.")
            .arg(nativePath(path), QString::fromLatin1(kRoot));
    case BookState::Ok:
    case BookState::Missing: break;
    }
    return QString();
}

QString bookProblem(const QString &path)
{
    XmlDocument doc;
    const BookState state = readBook(doc, path);
    return bookProblem(path, state, doc);
}

// Edits and deletes need a usable book: otherwise the reason is shown (not
// "The ID is not exist !") and false returned.
bool usableForChange(const QString &path)
{
    const QString problem = bookProblem(path);
    if (problem.isEmpty())
        return true;
    showMessage(problem);
    return false;
}

enum class AddStart { Ready, OtherRoot, Refused };

// Reads a book for an add or a merge. Ready: positioned inside the root,
// either of the file or of a new book (an unreadable file kept aside first).
AddStart startAdd(XmlDocument &doc, const QString &path, bool *existing = nullptr)
{
    const BookState state = readBook(doc, path);
    if (existing)
        *existing = state == BookState::Ok;
    switch (state) {
    case BookState::Ok: doc.EnterElement(); return AddStart::Ready;
    case BookState::OtherRoot: showMessage(bookProblem(path, state, doc)); return AddStart::OtherRoot;
    case BookState::Unreadable:
        if (!keepUnreadableBook(path))
            return AddStart::Refused;
        [[fallthrough]];
    case BookState::Missing: startNewBook(doc); return AddStart::Ready;
    }
    return AddStart::Refused;
}

bool writeBook(XmlDocument &doc, const QString &path)
{
    doc.ResetPos();
    if (doc.SaveFile(path))
        return true;
    showError(QStringLiteral("The phone book could not be saved to %1: %2").arg(nativePath(path), doc.StatusText()));
    return false;
}

void appendRecord(XmlDocument &doc, const QByteArray *names, const QList<QByteArray> &values)
{
    doc.AddElement(kRecord, QByteArray(), XmlDocument::Insert | XmlDocument::SpaceBeforeSlash);
    for (int i = 0; i < values.size(); ++i)
        doc.SetAttribute(names[i], values[i]);
}

// Reads a book and moves to the record with this key; false (nothing to
// change) when the book is unusable or the key absent.
bool openRecord(XmlDocument &doc, const QString &path, const QByteArray &key)
{
    if (readBook(doc, path) != BookState::Ok)
        return false;
    doc.EnterElement();
    return findRecord(doc, key);
}

// Every change of a book holds this from its checks through the read, the
// change and the write to the table reload, so that a second process
// (kaspen-cli beside the window, two kaspen-cli runs) never writes over a
// change it has not read. A lock another writer keeps for a few seconds
// leaves the book as it is, and says so.
class BookLock {
public:
    explicit BookLock(const QString &path) : m_lock(path)
    {
        if (m_lock.lock())
            return;
        showError(m_lock.busy() ? m_lock.error()
                                : QStringLiteral("The phone book could not be saved to %1: %2").arg(nativePath(path), m_lock.error()));
    }
    explicit operator bool() const { return m_lock.isLocked(); }

private:
    FileLock m_lock;
};

} // namespace

// ---------------------------------------------------------------------------

PhoneBook::PhoneBook(const QString &directory) : m_directory(directory.isEmpty() ? dataDirectory() : directory) {}

void PhoneBook::setDataDirectory(const QString &dir)
{
    dataDirectorySetting() = dir;
}

QString PhoneBook::dataDirectory()
{
    const QString &set = dataDirectorySetting();
    return set.isEmpty() ? defaultDirectory(QCoreApplication::applicationDirPath()) : set;
}

QString PhoneBook::defaultDirectory(const QString &executableDir)
{
    // An installed program's directory may be writable (run as root) but is
    // never the place for the user's files.
    const QFileInfo exe(executableDir);
    if (!executableDir.isEmpty() && exe.isDir() && exe.isWritable() && !isInstalled(executableDir))
        return executableDir;
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.kaspen-setup");
    QDir().mkpath(data);
    return data;
}

QString PhoneBook::bookPath(BookKind book) const
{
    return QDir(m_directory).filePath(QString::fromLatin1(formatOf(book).fileName));
}

QString PhoneBook::bookProblem(BookKind book) const
{
    return kaspen::bookProblem(bookPath(book));
}

// --- Both books --------------------------------------------------------------

bool PhoneBook::idExists(BookKind book, const QByteArray &id) const
{
    return kaspen::idExists(bookPath(book), id);
}

bool PhoneBook::addRecord(BookKind book, const Row &values, bool unique)
{
    const BookLock lock(bookPath(book));
    if (!lock)
        return false;
    if (unique && idExists(book, values.value(Key))) {
        showMessage(kIdExists);
        return false;
    }
    const QString path = bookPath(book);
    XmlDocument doc;
    bool ok = true;
    switch (startAdd(doc, path)) {
    case AddStart::Refused: return false;
    case AddStart::OtherRoot: ok = false; break; // not a phone book: left as it is (told)
    case AddStart::Ready:
        appendRecord(doc, formatOf(book).names, values);
        ok = writeBook(doc, path);
        break;
    }
    book == BookKind::Gsm ? LoadGsmTable() : LoadEthernetTable();
    return ok;
}

bool PhoneBook::changeRecord(BookKind book, const QByteArray &id, const QList<QPair<int, QByteArray>> &fields, bool checked)
{
    const QString path = bookPath(book);
    const BookLock lock(path);
    if (!lock)
        return false;
    if (checked) {
        if (!usableForChange(path))
            return false;
        if (!idExists(book, id)) {
            showMessage(kIdNotExists);
            return false;
        }
    }
    XmlDocument doc;
    bool ok = false;
    if (openRecord(doc, path, id)) {
        for (const auto &[field, value] : fields)
            doc.SetAttribute(formatOf(book).names[field], value);
        ok = writeBook(doc, path);
    }
    book == BookKind::Gsm ? LoadGsmTable() : LoadEthernetTable();
    return ok;
}

bool PhoneBook::removeRecord(BookKind book, const QByteArray &id)
{
    const QString path = bookPath(book);
    const BookLock lock(path);
    if (!lock)
        return false;
    if (!usableForChange(path))
        return false;
    if (!idExists(book, id)) {
        showMessage(kIdNotExists);
        return false;
    }
    XmlDocument doc;
    bool ok = false;
    if (openRecord(doc, path, id)) {
        doc.RemoveElement();
        ok = writeBook(doc, path);
    }
    book == BookKind::Gsm ? LoadGsmTable() : LoadEthernetTable();
    return ok;
}

QList<PhoneBook::Row> PhoneBook::readRows(BookKind book) const
{
    QList<Row> rows;
    XmlDocument doc;
    if (readBook(doc, bookPath(book)) != BookState::Ok)
        return rows;
    doc.EnterElement();
    while (doc.FindElement(kRecord)) {
        Row row;
        for (int i = 0; i < formatOf(book).fields; ++i)
            row << doc.GetAttribute(doc.AttributeName(i));
        rows << row;
    }
    return rows;
}

// --- GSM book ----------------------------------------------------------------

bool PhoneBook::GsmIdExists(const QByteArray &id)
{
    return idExists(BookKind::Gsm, id);
}

bool PhoneBook::AddGsmEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry, const QByteArray &setup)
{
    return addRecord(BookKind::Gsm, {id, phone, enquiry, setup}, true);
}

bool PhoneBook::EditGsmEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry, const QByteArray &setup)
{
    return changeRecord(BookKind::Gsm, id, {{Phone, phone}, {Enquiry, enquiry}, {Setup, setup}}, true);
}

bool PhoneBook::DeleteGsmEntry(const QByteArray &id)
{
    return removeRecord(BookKind::Gsm, id);
}

bool PhoneBook::UpdateGsmPasswords(const QByteArray &id, const QByteArray &enquiry, const QByteArray &setup)
{
    const bool ok = changeRecord(BookKind::Gsm, id, {{Enquiry, enquiry}, {Setup, setup}}, true);
    if (ok || idExists(BookKind::Gsm, id))
        SelectGsmEntry(id);
    return ok;
}

void PhoneBook::LoadGsmTable()
{
    m_gsm.clear();
    for (const Row &r : readRows(BookKind::Gsm))
        m_gsm.append(GsmEntry{r[Key], r[Phone], r[Enquiry], r[Setup]});
}

void PhoneBook::SelectGsmEntry(const QByteArray &id)
{
    auto find = [&] { return std::find_if(m_gsm.cbegin(), m_gsm.cend(), [&](const GsmEntry &e) { return e.id == id; }); };
    // An ID the table does not hold (yet): the book as it is on disk.
    if (find() == m_gsm.cend())
        LoadGsmTable();
    const auto it = find();
    if (it != m_gsm.cend())
        m_currentGsm = *it;
}

GsmEntry PhoneBook::CurrentGsmEntry() const
{
    return m_currentGsm;
}

QList<GsmEntry> PhoneBook::gsmTable() const
{
    return m_gsm;
}

// --- Ethernet book -----------------------------------------------------------

bool PhoneBook::EthernetIdExists(const QByteArray &id)
{
    return idExists(BookKind::Ethernet, id);
}

bool PhoneBook::AddEthernetEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry,
                                 const QByteArray &setup, const QByteArray &ip, const QByteArray &mac)
{
    return addRecord(BookKind::Ethernet, {id, phone, enquiry, setup, ip, mac}, false);
}

bool PhoneBook::EditEthernetEntry(const QByteArray &id, const QByteArray &phone, const QByteArray &enquiry,
                                  const QByteArray &setup)
{
    return changeRecord(BookKind::Ethernet, id, {{Phone, phone}, {Enquiry, enquiry}, {Setup, setup}}, true);
}

bool PhoneBook::DeleteEthernetEntry(const QByteArray &id)
{
    return removeRecord(BookKind::Ethernet, id);
}

void PhoneBook::UpdateEthernetPasswords(const QByteArray &id, const QByteArray &enquiry, const QByteArray &setup)
{
    changeRecord(BookKind::Ethernet, id, {{Enquiry, enquiry}, {Setup, setup}}, false);
    SelectEthernetEntry(id);
}

void PhoneBook::UpdateEthernetIp(const QByteArray &id, const QByteArray &ip)
{
    changeRecord(BookKind::Ethernet, id, {{DeviceIp, ip}}, false);
}

void PhoneBook::MergeDiscoveredDevice(const QByteArray &id, const QByteArray &ip, const QByteArray &mac)
{
    if (mac.isEmpty())
        return;
    const QString path = ethernetBookPath();
    const BookLock lock(path);
    if (!lock)
        return;
    XmlDocument doc;
    bool existing = false;
    switch (startAdd(doc, path, &existing)) {
    case AddStart::Refused:
    case AddStart::OtherRoot: return;
    case AddStart::Ready: break;
    }
    bool matched = false;
    if (existing) {
        while (doc.FindElement(kRecord)) {
            // The same module in another letter case is the same entry; it
            // keeps the spelling the search reported.
            if (doc.GetAttribute(doc.AttributeName(DeviceMac)).toUpper() != mac.toUpper())
                continue;
            // A known module: its Connect ID and passwords stay, its IP changes.
            for (const int field : {Phone, Enquiry, Setup})
                doc.SetAttribute(kEthNames[field], doc.GetAttribute(doc.AttributeName(field)));
            doc.SetAttribute(kEthNames[DeviceIp], ip);
            doc.SetAttribute(kEthNames[DeviceMac], mac);
            matched = true;
            break;
        }
    }
    if (!matched) {
        // Placed before the record the walk stopped at (the last one), or
        // first in an empty book.
        appendRecord(doc, kEthNames, {id, QByteArray(), QByteArray(), QByteArray(), ip, mac});
    }
    writeBook(doc, path);
}

void PhoneBook::MergeDiscoveredDevices(const QList<DiscoveredDevice> &devices)
{
    const BookLock lock(ethernetBookPath());
    if (!lock)
        return;
    QList<DiscoveredDevice> sorted = devices;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DiscoveredDevice &a, const DiscoveredDevice &b) { return a.connectionNumber < b.connectionNumber; });
    // Each module once, and no more of them than one search lists.
    QList<QByteArray> seen;
    for (const DiscoveredDevice &d : sorted) {
        const QByteArray mac = d.mac.toUpper();
        if (mac.isEmpty() || seen.contains(mac))
            continue;
        if (seen.size() >= module::MaxModulesPerSearch)
            break;
        seen.append(mac);
        MergeDiscoveredDevice(QString::asprintf("%06d", d.connectionNumber).toLatin1(), d.ip, d.mac);
    }
}

void PhoneBook::LoadEthernetTable()
{
    m_ethernet.clear();
    for (const Row &r : readRows(BookKind::Ethernet))
        m_ethernet.append(EthernetEntry{r[Key], r[Phone], r[Enquiry], r[Setup], r[DeviceIp], r[DeviceMac]});
}

void PhoneBook::SelectEthernetEntry(const QByteArray &id)
{
    auto find = [&] {
        return std::find_if(m_ethernet.cbegin(), m_ethernet.cend(), [&](const EthernetEntry &e) { return e.connectId == id; });
    };
    // An ID the table does not hold (yet): the book as it is on disk.
    if (find() == m_ethernet.cend())
        LoadEthernetTable();
    const auto it = find();
    if (it != m_ethernet.cend())
        m_currentEthernet = *it;
}

EthernetEntry PhoneBook::CurrentEthernetEntry() const
{
    return m_currentEthernet;
}

QList<EthernetEntry> PhoneBook::ethernetTable() const
{
    return m_ethernet;
}

} // namespace kaspen
