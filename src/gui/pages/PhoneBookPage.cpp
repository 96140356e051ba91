/*
 * Shows the phone book as two tables, GSM and Ethernet, of which only the model's current view is
 * visible, above one row of entry fields that both views share. Each reload records the book
 * file's stamp, loads the table through the model's book and copies its rows into m_gsmRows or
 * m_ethRows. Those copies, not the cell texts, feed the list, the fields on selection and sorting,
 * because list cells may show passwords as dots. Add, Edit and Delete read the four main fields
 * and check that they are complete. Edit first compares the file stamp with the one taken at the
 * last reload to catch outside changes, and Delete asks for confirmation. Field checks run when a
 * field loses focus, through the event filter.
 */
#include "gui/pages/PhoneBookPage.h"
#include "base/DurableFile.h"
#include "gui/common/QueuedMessages.h"
#include "base/MessageSink.h"
#include "gui/common/PasswordMasking.h"
#include "pages/phonebook/ConnectedEntry.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kaspen {

namespace {

// digitsOnly adds a validator that accepts only digits, parented to the edit, and caps the length
// at 6. The connection number and both passwords use it; the phone number, IP and MAC accept any
// text.
QLineEdit *makeEdit(const QString &label, const char *objectName, bool digitsOnly, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(objectName));
    e->setAccessibleName(label);
    if (digitsOnly) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setMaxLength(6);
    }
    return e;
}

QPushButton *makeButton(const QString &label, const char *objectName, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(QLatin1String(objectName));
    b->setAccessibleName(label);
    return b;
}

// The column count and titles come from the model for the given view. Cells are read-only, and Qt
// sorting is off because headerClicked sorts the stored rows and refills the list instead.
QTableWidget *makeList(PhoneBookView view, const QString &name, const char *objectName, QWidget *parent)
{
    const QStringList titles = PhoneBookModel::columnTitles(view);
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(QLatin1String(objectName));
    t->setAccessibleName(name);
    t->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < titles.size(); ++c)
        t->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setShowGrid(true);                                    // grid lines
    t->setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row selection
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setSectionsMovable(true);         // header drag-and-drop
    t->horizontalHeader()->setSectionsClickable(true);
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSortingEnabled(false); // sorted by the page's own byte-wise rule
    return t;
}

// Uses the local 8-bit encoding, the reverse of the fromLocal8Bit calls used to fill the fields.
QByteArray bytes(const QLineEdit *e)
{
    return e->text().toLocal8Bit();
}

} // namespace

PhoneBookPage::PhoneBookPage(PhoneBookModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("PhoneBookPage"));

    // The accessible name uses the trimmed caption, without its leading and trailing spaces.
    static const QString caption = QStringLiteral(
        "Connection No                    Phone Number                   Enquiry Password              Setup Password");
    m_box = new QGroupBox(caption, this);
    m_box->setObjectName(QStringLiteral("fieldsBox"));
    m_box->setAccessibleName(caption.trimmed());

    m_id = makeEdit(QStringLiteral("Connection No"), "connectionNoEdit", true, m_box);
    m_phone = makeEdit(QStringLiteral("Phone Number"), "phoneNumberEdit", false, m_box);
    m_enquiry = makeEdit(QStringLiteral("Enquiry Password"), "enquiryPasswordEdit", true, m_box);
    m_setup = makeEdit(QStringLiteral("Setup Password"), "setupPasswordEdit", true, m_box);
    ui::maskPasswordField(m_enquiry);
    ui::maskPasswordField(m_setup);
    // The Ethernet view adds the module's address, for Add.
    m_ip = makeEdit(QStringLiteral("Device IP"), "deviceIpEdit", false, m_box);
    m_mac = makeEdit(QStringLiteral("Device MAC Address"), "deviceMacEdit", false, m_box);
    m_ip->setPlaceholderText(QStringLiteral("Device IP"));
    m_mac->setPlaceholderText(QStringLiteral("Device MAC Address"));
    auto *edits = new QHBoxLayout(m_box);
    // Only these four edits get the focus-out checks; IP and MAC are never checked when left.
    for (QLineEdit *e : {m_id, m_phone, m_enquiry, m_setup}) {
        edits->addWidget(e);
        e->installEventFilter(this);
    }
    edits->addWidget(m_ip);
    edits->addWidget(m_mac);

    m_gsmAdd = makeButton(QStringLiteral("Add"), "gsmAddButton", this);
    m_gsmEdit = makeButton(QStringLiteral("Edit"), "gsmEditButton", this);
    m_gsmDelete = makeButton(QStringLiteral("Delete"), "gsmDeleteButton", this);
    m_ethAdd = makeButton(QStringLiteral("Add"), "ethernetAddButton", this);
    m_ethEdit = makeButton(QStringLiteral("Edit"), "ethernetEditButton", this);
    m_ethDelete = makeButton(QStringLiteral("Delete"), "ethernetDeleteButton", this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ui::showPasswordsBox(this));
    buttons->addStretch(1);
    for (QPushButton *b : {m_gsmAdd, m_gsmEdit, m_gsmDelete, m_ethAdd, m_ethEdit, m_ethDelete})
        buttons->addWidget(b);

    m_gsmList = makeList(PhoneBookView::Gsm, QStringLiteral("GSM Phone Book"), "gsmList", this);
    m_ethList = makeList(PhoneBookView::Ethernet, QStringLiteral("Ethernet Phone Book"), "ethernetList", this);
    // The lists are filtered for Resize events, so their column widths are recomputed from their
    // new width.
    m_gsmList->installEventFilter(this);
    m_ethList->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    layout->addLayout(buttons);
    layout->addWidget(m_gsmList, 1); // both lists take the same place;
    layout->addWidget(m_ethList, 1); // one of them is hidden

    // The phone number is checked for length as it is typed; its other checks wait until the field
    // loses focus.
    connect(m_phone, &QLineEdit::textChanged, this, ui::afterReturn([this] { phoneChanged(); }));
    // Selecting a row in either list fills the fields from that list's stored rows.
    connect(m_gsmList, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(PhoneBookView::Gsm); });
    connect(m_ethList, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(PhoneBookView::Ethernet); });
    connect(m_gsmList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { headerClicked(PhoneBookView::Gsm, c); });
    connect(m_ethList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { headerClicked(PhoneBookView::Ethernet, c); });
    connect(m_gsmAdd, &QPushButton::clicked, this, [this] { gsmAdd(); });
    connect(m_gsmEdit, &QPushButton::clicked, this, [this] { gsmEdit(); });
    connect(m_gsmDelete, &QPushButton::clicked, this, [this] { gsmDelete(); });
    connect(m_ethAdd, &QPushButton::clicked, this, [this] { ethernetAdd(); });
    connect(m_ethEdit, &QPushButton::clicked, this, [this] { ethernetEdit(); });
    // The password columns follow the "Show passwords" switch.
    connect(&ui::PasswordReveal::instance(), &ui::PasswordReveal::changed, this, [this] {
        fillList(PhoneBookView::Gsm);
        fillList(PhoneBookView::Ethernet);
    });
    connect(m_ethDelete, &QPushButton::clicked, this, [this] { ethernetDelete(); });

    // The model drives which book is shown and when a book is reloaded.
    connect(&m_model, &PhoneBookModel::viewChanged, this, &PhoneBookPage::switchView);
    connect(&m_model, &PhoneBookModel::reloadRequested, this, &PhoneBookPage::reloadBook);
    // Applies the model's initial view; the lists themselves are filled when the page is shown.
    switchView(m_model.view());
}

void PhoneBookPage::switchView(PhoneBookView which)
{
    m_view = which;
    const bool eth = m_view == PhoneBookView::Ethernet;
    m_ethList->setVisible(eth);
    m_ethAdd->setVisible(eth);
    m_ip->setVisible(eth);
    m_mac->setVisible(eth);
    m_ethEdit->setVisible(eth);
    m_ethDelete->setVisible(eth);
    m_gsmList->setVisible(!eth);
    m_gsmAdd->setVisible(!eth);
    m_gsmEdit->setVisible(!eth);
    m_gsmDelete->setVisible(!eth);
    // The fields show this view's selected entry, never the other book's.
    selectionChanged(which);
}

void PhoneBookPage::reloadBook(PhoneBookView which)
{
    reloadList(which);
    // The flag is set after reloading, so this reload leaves the fields alone. The next reload
    // that may fill them, such as the GSM reload in showEvent, copies the first row into them.
    m_fillEdits = true; // takes effect at the next reload
}

void PhoneBookPage::showEvent(QShowEvent *event)
{
    // The base handler runs first, then both books are read from disk again.
    QWidget::showEvent(event);
    // WM_SHOWWINDOW: the GSM list is reloaded each time the page is shown.
    // The Ethernet list is refreshed too, so that an ORVEL-B page does not
    // show an empty book until the first search.
    reloadList(PhoneBookView::Gsm);
    // false keeps the Ethernet reload from consuming m_fillEdits, so only a GSM reload can fill
    // the fields on show.
    reloadList(PhoneBookView::Ethernet, false);
}

void PhoneBookPage::reloadList(PhoneBookView which, bool mayFillEdits)
{
    if (which == PhoneBookView::Gsm) {
        // The stamp is taken before loading, so a write landing between the two leaves a stamp
        // that no longer matches, and the next Edit rechecks instead of missing the change.
        m_gsmStamp = fileStamp(m_model.book().gsmBookPath());
        m_model.book().LoadGsmTable();
        m_gsmRows = PhoneBookModel::rows(m_model.book().gsmTable());
    } else {
        m_ethStamp = fileStamp(m_model.book().ethernetBookPath());
        m_model.book().LoadEthernetTable();
        m_ethRows = PhoneBookModel::rows(m_model.book().ethernetTable());
    }
    fillList(which);
    // Fills only the four main fields, never IP or MAC. rows.value(0) gives a default-constructed
    // row when the book is empty, and then the flag is cleared so this happens once.
    if (mayFillEdits && m_fillEdits) {
        const QList<PhoneBookRow> &rows = which == PhoneBookView::Gsm ? m_gsmRows : m_ethRows;
        const PhoneBookRow first = rows.value(0);
        m_id->setText(QString::fromLocal8Bit(first.value(0)));
        m_phone->setText(QString::fromLocal8Bit(first.value(1)));
        m_enquiry->setText(QString::fromLocal8Bit(first.value(2)));
        m_setup->setText(QString::fromLocal8Bit(first.value(3)));
        m_fillEdits = false;
    }
}

// Returns true at once when the file stamp equals the one taken at the last reload. Otherwise it
// finds the row shown under this id, reloads, and looks the id up again. Example: entry 001 was
// listed, and another program then changed its phone number. The two rows differ, so a message is
// shown and false is returned. If only another entry changed, the rows match and the edit may go
// ahead.
bool PhoneBookPage::entryUnchangedOnDisk(PhoneBookView which, const QByteArray &id)
{
    const bool gsm = which == PhoneBookView::Gsm;
    const QString path = m_model.book().bookPath(which);
    if (fileStamp(path) == (gsm ? m_gsmStamp : m_ethStamp))
        return true;
    auto rowOf = [&](const QList<PhoneBookRow> &rows) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const PhoneBookRow &r) { return r.value(0) == id; });
        return it == rows.end() ? PhoneBookRow() : *it;
    };
    // Taken before the reload, because reloadList replaces m_gsmRows and m_ethRows.
    const PhoneBookRow shown = rowOf(gsm ? m_gsmRows : m_ethRows);
    // false keeps m_fillEdits untouched, so the reload cannot overwrite the text the user is about
    // to save.
    reloadList(which, false);
    // An entry the list did not show was typed in, not taken from a row.
    if (shown.isEmpty() || rowOf(gsm ? m_gsmRows : m_ethRows) == shown)
        return true;
    showMessage(QStringLiteral("The entry %1 was changed by another program since the list was shown. The list shows "
                               "the phone book as it is now: check the entry and press Edit again.")
                    .arg(QString::fromLocal8Bit(id)));
    // The list now shows the book as it is on disk, so the user sees the other program's change
    // before trying again.
    return false;
}

void PhoneBookPage::fillList(PhoneBookView which)
{
    QTableWidget *t = list(which);
    const QList<PhoneBookRow> &rows = which == PhoneBookView::Gsm ? m_gsmRows : m_ethRows;
    // m_filling makes selectionChanged ignore the selection changes caused by clearing and
    // refilling, so the fields are not emptied by a refill.
    m_filling = true;
    t->clearSelection();
    // Setting the count to 0 first drops every old item before the new rows are created.
    t->setRowCount(0);
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < t->columnCount(); ++c) {
            // The two password columns show dots unless passwords are shown.
            const bool password = c == 2 || c == 3;
            const QByteArray v = rows[r].value(c);
            t->setItem(r, c, new QTableWidgetItem(password ? ui::passwordCell(v) : QString::fromLocal8Bit(v)));
        }
    }
    m_filling = false;
}

void PhoneBookPage::applyColumnWidths(PhoneBookView which)
{
    QTableWidget *t = list(which);
    // The model computes the widths from the table's current width, and this runs on every resize
    // of either list.
    const QList<int> widths = PhoneBookModel::columnWidths(which, t->width());
    for (int c = 0; c < widths.size(); ++c)
        t->setColumnWidth(c, widths[c]);
}

bool PhoneBookPage::eventFilter(QObject *watched, QEvent *event)
{
    // Any filtered QLineEdit losing focus is checked; the lists are filtered too, but the cast
    // gives null for them.
    if (event->type() == QEvent::FocusOut) {
        const ui::MessagesAfterReturn later;
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            fieldLeft(e);
    } else if (event->type() == QEvent::Resize) {
        if (watched == m_gsmList)
            applyColumnWidths(PhoneBookView::Gsm);
        else if (watched == m_ethList)
            applyColumnWidths(PhoneBookView::Ethernet);
    }
    return QWidget::eventFilter(watched, event);
}

void PhoneBookPage::fieldLeft(QLineEdit *edit)
{
    // A message box shown by a check can take the focus and send another FocusOut, so a check
    // already running or a box already showing stops a nested one.
    if (m_checking || ui::MessagesAfterReturn::showing())
        return; // a box of the previous check took the focus
    m_checking = true;
    const QByteArray text = bytes(edit);
    if (edit == m_id) {
        // Pads the connection number and writes it back only when padding changed it, so an
        // already padded number stays as typed.
        const QByteArray padded = PhoneBookModel::padConnectionNo(text);
        if (padded != text)
            m_id->setText(QString::fromLocal8Bit(padded));
    } else if (edit == m_phone) {
        if (!PhoneBookModel::phoneNumberValid(text)) {
            // The phone field is cleared after the message; both password fields are cleared
            // before theirs.
            showMessage(PhoneBookModel::phoneNumberError());
            m_phone->clear();
        }
    } else if (edit == m_enquiry) {
        if (!PhoneBookModel::passwordValid(text)) {
            m_enquiry->clear();
            showMessage(PhoneBookModel::enquiryPasswordError());
        }
    } else if (edit == m_setup) {
        if (!PhoneBookModel::passwordValid(text)) {
            m_setup->clear();
            showMessage(PhoneBookModel::setupPasswordError());
        }
    }
    m_checking = false;
}

void PhoneBookPage::phoneChanged()
{
    // Runs after each change of the text. Clearing fires textChanged again, and the empty text is
    // then checked as well.
    if (PhoneBookModel::phoneNumberTooLong(bytes(m_phone))) {
        showMessage(PhoneBookModel::phoneNumberTooLongError());
        m_phone->clear();
    }
}

void PhoneBookPage::selectionChanged(PhoneBookView which)
{
    // Ignores the selection changes that fillList itself causes.
    if (m_filling)
        return;
    QTableWidget *t = list(which);
    const QList<QTableWidgetItem *> selected = t->selectedItems();
    // The first selected item gives the row; with nothing selected the row is -1, and all six
    // fields are cleared.
    const int row = selected.isEmpty() ? -1 : selected.first()->row();
    // From the book's rows: the list may show the passwords as dots.
    const QList<PhoneBookRow> &rows = which == PhoneBookView::Gsm ? m_gsmRows : m_ethRows;
    // Stored row index equals table row, because fillList writes rows in order and Qt sorting is
    // off.
    auto cell = [&](int c) { return QString::fromLocal8Bit(row >= 0 ? rows.value(row).value(c) : QByteArray()); };
    m_id->setText(cell(0));
    m_phone->setText(cell(1));
    m_enquiry->setText(cell(2));
    m_setup->setText(cell(3));
    m_ip->setText(cell(4));
    m_mac->setText(cell(5));
}

void PhoneBookPage::headerClicked(PhoneBookView which, int column)
{
    // The model tracks the sort direction from the clicked column. The stored rows are sorted and
    // the list refilled, which clears the selection without touching the fields.
    const bool ascending = m_model.headerClicked(column);
    QList<PhoneBookRow> &rows = which == PhoneBookView::Gsm ? m_gsmRows : m_ethRows;
    PhoneBookModel::sortRows(rows, column, ascending);
    fillList(which);
}

// fields must hold four entries and is filled even when the check fails. An empty message from the
// model means every field needed for this view is present.
bool PhoneBookPage::fieldsComplete(PhoneBookView which, QByteArray fields[4])
{
    fields[0] = bytes(m_id);
    fields[1] = bytes(m_phone);
    fields[2] = bytes(m_enquiry);
    fields[3] = bytes(m_setup);
    const QString missing = PhoneBookModel::missingFieldMessage(which, fields[0], fields[1], fields[2], fields[3]);
    if (missing.isEmpty())
        return true;
    showMessage(missing);
    return false;
}

void PhoneBookPage::selectEdited(PhoneBookView which, const QByteArray &id)
{
    selectAfterEdit(m_model.session(), which, id);
}

// An empty refusal means deletion is allowed. The result is then the user's answer to the
// confirmation.
bool PhoneBookPage::mayDelete(PhoneBookView which, const QByteArray &id)
{
    const QString refusal = deleteRefusal(m_model.session(), which, id);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return false;
    }
    return messages().confirm(QStringLiteral("Phone Book"), deleteQuestion(id));
}

void PhoneBookPage::gsmAdd()
{
    QByteArray f[4];
    if (!fieldsComplete(PhoneBookView::Gsm, f))
        return;
    m_model.book().AddGsmEntry(f[0], f[1], f[2], f[3]);
    // Reloading shows the new entry; the fields keep what was typed.
    reloadList(PhoneBookView::Gsm);
}

void PhoneBookPage::gsmEdit()
{
    QByteArray f[4];
    // fieldsComplete runs first, so the disk check only happens for complete input; the id in f[0]
    // names the entry to compare.
    if (!fieldsComplete(PhoneBookView::Gsm, f) || !entryUnchangedOnDisk(PhoneBookView::Gsm, f[0]))
        return;
    m_model.book().EditGsmEntry(f[0], f[1], f[2], f[3]);
    reloadList(PhoneBookView::Gsm);
    // The entry is selected again after the reload, which would otherwise leave the list without a
    // selection.
    selectEdited(PhoneBookView::Gsm, f[0]);
}

void PhoneBookPage::gsmDelete()
{
    QByteArray f[4];
    // All four fields must be complete, although only the connection number is passed to the book.
    if (!fieldsComplete(PhoneBookView::Gsm, f) || !mayDelete(PhoneBookView::Gsm, f[0]))
        return;
    m_model.book().DeleteGsmEntry(f[0]);
    reloadList(PhoneBookView::Gsm);
}

void PhoneBookPage::ethernetAdd()
{
    QByteArray f[4];
    if (!fieldsComplete(PhoneBookView::Ethernet, f))
        return;
    // An Ethernet id that already exists is refused before anything is written.
    if (m_model.book().EthernetIdExists(f[0])) {
        showMessage(QStringLiteral("The ID is exist !"));
        return;
    }
    // IP and MAC are passed trimmed of surrounding spaces and are not part of the completeness
    // check.
    m_model.book().AddEthernetEntry(f[0], f[1], f[2], f[3], bytes(m_ip).trimmed(), bytes(m_mac).trimmed());
    reloadList(PhoneBookView::Ethernet);
}

void PhoneBookPage::ethernetEdit()
{
    QByteArray f[4];
    if (!fieldsComplete(PhoneBookView::Ethernet, f) || !entryUnchangedOnDisk(PhoneBookView::Ethernet, f[0]))
        return;
    // Only the four main fields are passed to the book; the IP and MAC fields are not.
    m_model.book().EditEthernetEntry(f[0], f[1], f[2], f[3]);
    reloadList(PhoneBookView::Ethernet);
    selectEdited(PhoneBookView::Ethernet, f[0]);
}

void PhoneBookPage::ethernetDelete()
{
    QByteArray f[4];
    if (!fieldsComplete(PhoneBookView::Ethernet, f) || !mayDelete(PhoneBookView::Ethernet, f[0]))
        return;
    // Removes the entry with this connection number, then reloads the list so it no longer shows
    // it.
    m_model.book().DeleteEthernetEntry(f[0]);
    reloadList(PhoneBookView::Ethernet);
}

} // namespace kaspen
