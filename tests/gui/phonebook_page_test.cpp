/*
 * Tests PhoneBookPage over a PhoneBookModel and Session built together in BookPage. Before each
 * test the phone book files in a QTemporaryDir are reset by test::emptyPhoneBook. Input arrives as
 * synthetic key presses and focus-out events, each followed by test::runQueuedCalls, so work the
 * page queues on the event loop is done before the assertions. The fixture's RecordingSink
 * collects the messages the page shows. Some tests write the GSM book's XML directly to stand for
 * records made by another program.
 */
#include "gui/pages/PhoneBookPage.h"
#include "gui/common/PasswordMasking.h"

#include "records/PhoneBook.h"
#include "session/Session.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/QueuedCalls.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kaspen;

namespace {

// Sends a FocusOut with a Tab reason, as when the user tabs away, which triggers the leave checks;
// draining queued calls makes their result visible at once.
void leave(QLineEdit *e)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
    test::runQueuedCalls();
}

// Types one character per KeyPress instead of calling setText, so per-keystroke filtering such as
// digits only or a six-character limit applies. Key code 0 with the character as text is enough
// for a QLineEdit.
void type(QLineEdit *e, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(e, &press);
        test::runQueuedCalls();
    }
}

// Reads column c from top to bottom; every cell is expected to hold an item.
QStringList column(const QTableWidget *t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, c)->text();
    return out;
}

// The page of one model over a session's phone book of its own.
struct BookPage {
    // Members are built in declaration order, so the session exists before the model built on it
    // and the model before the page.
    explicit BookPage(int modelCode) : session(modelCode), model(session), page(model) {}
    Session session;
    PhoneBookModel model;
    PhoneBookPage page;
};

class PhoneBookPageTest : public ::testing::Test {
protected:
    // Each test starts from an empty phone book in its own temporary directory.
    void SetUp() override { test::emptyPhoneBook(dir.path()); }
    // Replaces the whole GSM book with the ISO-8859-1 XML header, a HEALTHCHECK root and the given
    // Records lines. A failed open ends only this helper, through ASSERT_TRUE.
    void writeGsm(const QByteArray &records)
    {
        QFile f(PhoneBook(dir.path()).gsmBookPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<HEALTHCHECK>\r\n" + records + "</HEALTHCHECK>\r\n");
    }
    // Uses setText, so none of the typing filters or leave checks run; the buttons see the values
    // exactly as given.
    void fill(PhoneBookPage &p, const QString &id, const QString &phone, const QString &enq, const QString &setup)
    {
        p.idEdit()->setText(id);
        p.phoneEdit()->setText(phone);
        p.enquiryEdit()->setText(enq);
        p.setupEdit()->setText(setup);
    }

    QTemporaryDir dir;
    test::RecordingSink sink;
};

} // namespace

TEST_F(PhoneBookPageTest, ModelCodeChoosesTheStartingViewAndTheMessageSwitchesIt)
{
    // Model code 7 starts on the GSM view and 13 on the Ethernet view. switchView works either way
    // by hiding one list and its buttons and showing the other.
    BookPage a(7), b(13);
    PhoneBookPage &orvelA = a.page, &orvelB = b.page;
    auto gsmShown = [](PhoneBookPage &p) {
        return !p.gsmList()->isHidden() && !p.gsmAddButton()->isHidden() && !p.gsmEditButton()->isHidden()
               && !p.gsmDeleteButton()->isHidden() && p.ethernetList()->isHidden() && p.ethernetEditButton()->isHidden()
               && p.ethernetDeleteButton()->isHidden();
    };
    auto ethernetShown = [](PhoneBookPage &p) {
        return p.gsmList()->isHidden() && p.gsmAddButton()->isHidden() && p.gsmEditButton()->isHidden()
               && p.gsmDeleteButton()->isHidden() && !p.ethernetList()->isHidden() && !p.ethernetEditButton()->isHidden()
               && !p.ethernetDeleteButton()->isHidden();
    };
    EXPECT_TRUE(gsmShown(orvelA));
    EXPECT_TRUE(ethernetShown(orvelB));
    orvelB.switchView(PhoneBookView::Gsm);
    EXPECT_TRUE(gsmShown(orvelB));
    orvelA.switchView(PhoneBookView::Ethernet);
    EXPECT_TRUE(ethernetShown(orvelA));
    EXPECT_EQ(orvelA.view(), PhoneBookView::Ethernet);

    // Labels, as accessible names and texts.
    EXPECT_EQ(orvelA.fieldsBox()->title(), "Connection No                    Phone Number                   Enquiry Password"
                                           "              Setup Password");
    EXPECT_EQ(orvelA.idEdit()->accessibleName(), "Connection No");
    EXPECT_EQ(orvelA.phoneEdit()->accessibleName(), "Phone Number");
    EXPECT_EQ(orvelA.enquiryEdit()->accessibleName(), "Enquiry Password");
    EXPECT_EQ(orvelA.setupEdit()->accessibleName(), "Setup Password");
    EXPECT_EQ(orvelA.gsmAddButton()->text(), "Add");
    EXPECT_EQ(orvelA.ethernetDeleteButton()->accessibleName(), "Delete");
    // The Ethernet list has six columns, with the MAC address in column 5; the GSM list has four.
    EXPECT_EQ(orvelA.ethernetList()->horizontalHeaderItem(5)->text(), "Device MAC Address");
    EXPECT_EQ(orvelA.gsmList()->columnCount(), 4);
}

TEST_F(PhoneBookPageTest, FieldChecksOnLeavingAndOnChange)
{
    BookPage pageBook(7);
    PhoneBookPage &page = pageBook.page;
    struct Case {
        QLineEdit *edit;
        QString typed;
        QString after;
        QStringList messages;
    };
    // Worked cases: "12" is padded to "000012". In "12ab34" the letters are dropped while typing,
    // giving "1234", which pads to "001234". "12345678" stops at six digits. A leading '+' passes,
    // but "12+3" is cleared with a message, and 20 digits exceed the 19-digit limit. Passwords
    // need exactly six digits. An empty field passes silently.
    const std::vector<Case> cases = {
        {page.idEdit(), "12", "000012", {}},
        {page.idEdit(), "", "", {}},
        {page.idEdit(), "123456", "123456", {}},
        {page.idEdit(), "12ab34", "001234", {}},       // digits only
        {page.idEdit(), "12345678", "123456", {}},     // at most six
        {page.phoneEdit(), "+4912345", "+4912345", {}},
        {page.phoneEdit(), "12+3", "", {"PhoneNumber is error !"}},
        {page.phoneEdit(), "", "", {}},
        {page.phoneEdit(), "12345678901234567890", "", {"Phone Number over 19 Number!"}},
        {page.enquiryEdit(), "12345", "", {"GSM Quiry Password Is 6 Number!"}},
        {page.enquiryEdit(), "123456", "123456", {}},
        {page.enquiryEdit(), "", "", {}},
        {page.setupEdit(), "1", "", {"GSM Setup Password Is 6 Number!"}},
        {page.setupEdit(), "65x4321", "654321", {}},
    };
    for (const auto &c : cases) {
        // The edit and the sink are cleared so that each case starts from nothing and compares
        // only its own messages.
        c.edit->clear();
        sink.clear();
        type(c.edit, c.typed);
        leave(c.edit);
        EXPECT_EQ(c.edit->text(), c.after) << c.edit->accessibleName().toStdString() << " " << c.typed.toStdString();
        EXPECT_EQ(sink.texts(), c.messages) << c.edit->accessibleName().toStdString() << " " << c.typed.toStdString();
    }
}

TEST_F(PhoneBookPageTest, ButtonsRefuseEmptyFieldsWithTheirMessages)
{
    BookPage pageBook(7);
    PhoneBookPage &page = pageBook.page;
    struct Case {
        int view;
        QPushButton *button;
        QStringList fields;
        QString message;
    };
    // The fields are checked in the order ID, phone, enquiry, setup, and the first empty one is
    // reported. The GSM and Ethernet views use different texts, and the Ethernet view still says
    // "GSM Phone Number Is Null!" for the phone field.
    const std::vector<Case> cases = {
        {0, page.gsmAddButton(), {"", "", "", ""}, "GSM ID Is Null!"},
        {0, page.gsmEditButton(), {"000001", "", "", ""}, "GSM Phone Number Is Null!"},
        {0, page.gsmDeleteButton(), {"000001", "1", "", ""}, "GSM Qudry Password Is Null!"},
        {0, page.gsmAddButton(), {"000001", "1", "111111", ""}, "GSM Setup Password Is Null!"},
        {1, page.ethernetEditButton(), {"", "1", "1", "1"}, "Connect ID Is Null!"},
        {1, page.ethernetDeleteButton(), {"000001", "", "", ""}, "GSM Phone Number Is Null!"},
        {1, page.ethernetEditButton(), {"000001", "1", "", ""}, "Quiry Password Is Null!"},
        {1, page.ethernetDeleteButton(), {"000001", "1", "111111", ""}, "Setup Password Is Null!"},
    };
    for (const auto &c : cases) {
        page.switchView(PhoneBookView(c.view));
        fill(page, c.fields[0], c.fields[1], c.fields[2], c.fields[3]);
        sink.clear();
        c.button->click();
        EXPECT_EQ(sink.texts(), QStringList{c.message}) << c.message.toStdString();
    }
    // Neither book file exists afterwards, so no refused press wrote anything.
    EXPECT_FALSE(QFile::exists(PhoneBook(dir.path()).gsmBookPath()));
    EXPECT_FALSE(QFile::exists(PhoneBook(dir.path()).ethernetBookPath()));
}

TEST_F(PhoneBookPageTest, AddEditDeleteAndSelect)
{
    BookPage pageBook(7);
    PhoneBookPage &page = pageBook.page;
    PhoneBook &pb = pageBook.session.phoneBook();
    fill(page, "000001", "+491", "111111", "222222");
    page.gsmAddButton()->click();
    fill(page, "000002", "+492", "333333", "444444");
    page.gsmAddButton()->click();
    EXPECT_EQ(column(page.gsmList(), 0), (QStringList{"000002", "000001"})); // new records on top
    EXPECT_TRUE(sink.shown.isEmpty());

    // The edits still hold ID 000002, so a second Add is refused as a duplicate and no row is
    // added.
    page.gsmAddButton()->click();
    EXPECT_EQ(sink.texts(), QStringList{"The ID is exist !"});
    sink.clear();

    // Selecting a row fills the edits; an empty selection empties them.
    page.gsmList()->selectRow(1);
    EXPECT_EQ(page.idEdit()->text(), "000001");
    EXPECT_EQ(page.phoneEdit()->text(), "+491");
    EXPECT_EQ(page.setupEdit()->text(), "222222");
    // Edit replaces the record with the ID in the ID edit, in place. The row order stays the same,
    // and CurrentGsmEntry returns the edited record.
    page.phoneEdit()->setText("+499");
    page.gsmEditButton()->click();
    EXPECT_EQ(column(page.gsmList(), 1), (QStringList{"+492", "+499"}));
    EXPECT_EQ(pb.CurrentGsmEntry(), (GsmEntry{"000001", "+499", "111111", "222222"}));
    page.gsmList()->selectRow(0);
    EXPECT_EQ(page.idEdit()->text(), "000002");
    page.gsmList()->clearSelection();
    EXPECT_EQ(page.idEdit()->text(), "");
    EXPECT_EQ(page.enquiryEdit()->text(), "");

    // Edit is refused when the ID is not in the book.
    fill(page, "000009", "1", "111111", "111111");
    page.gsmEditButton()->click();
    EXPECT_EQ(sink.texts(), QStringList{"The ID is not exist !"});
    sink.clear();

    // Delete removes the selected row, 000002, which leaves 000001.
    page.gsmList()->selectRow(0);
    page.gsmDeleteButton()->click();
    EXPECT_EQ(column(page.gsmList(), 0), QStringList{"000001"});

    // Ethernet view: edit and delete (records come from elsewhere).
    pb.AddEthernetEntry("000007", "7", "777777", "777777", "10.0.0.7", "MAC-7");
    page.switchView(PhoneBookView::Ethernet);
    // The entry was added to PhoneBook directly rather than through the page, so the list has to
    // be reloaded to show it.
    page.reloadBook(PhoneBookView::Ethernet);
    ASSERT_EQ(page.ethernetList()->rowCount(), 1);
    page.ethernetList()->selectRow(0);
    // Only the setup password changes; IP and MAC stay as the record holds them, since the edits
    // have no fields for them.
    page.setupEdit()->setText("999999");
    page.ethernetEditButton()->click();
    EXPECT_EQ(pb.CurrentEthernetEntry(), (EthernetEntry{"000007", "7", "777777", "999999", "10.0.0.7", "MAC-7"}));
    EXPECT_EQ(column(page.ethernetList(), 4), QStringList{"10.0.0.7"});
    page.ethernetList()->selectRow(0);
    page.ethernetDeleteButton()->click();
    EXPECT_EQ(page.ethernetList()->rowCount(), 0);
    EXPECT_TRUE(sink.shown.isEmpty());
}

TEST_F(PhoneBookPageTest, ReloadMessageFillsEditsAtTheNextReload)
{
    writeGsm("<Records ID=\"000005\" Phone=\"5\" EnquiryPassword=\"555555\" SetupPassword=\"565656\" />\r\n");
    BookPage pageBook(7);
    PhoneBookPage &page = pageBook.page;
    page.reloadBook(PhoneBookView::Gsm);
    EXPECT_EQ(page.gsmList()->rowCount(), 1);
    EXPECT_EQ(page.idEdit()->text(), "");
    EXPECT_TRUE(page.fillEditsPending());
    page.reloadBook(PhoneBookView::Gsm);
    EXPECT_EQ(page.idEdit()->text(), "000005");
    EXPECT_EQ(page.phoneEdit()->text(), "5");
    EXPECT_EQ(page.enquiryEdit()->text(), "555555");
    EXPECT_EQ(page.setupEdit()->text(), "565656");
    EXPECT_TRUE(page.fillEditsPending()); // set again by the second message

    // The same through the page's model, as the main model's signals drive it.
    BookPage viaModelBook(7);
    PhoneBookPage &viaModel = viaModelBook.page;
    // followLink(LinkEthernet) switches to the Ethernet view. Two bookChanged(Gsm) calls still
    // reload the GSM list, and the second fills the edits, even while the GSM list is hidden.
    viaModelBook.model.followLink(LinkEthernet);
    EXPECT_EQ(viaModel.view(), PhoneBookView::Ethernet);
    viaModelBook.model.bookChanged(BookKind::Gsm);
    viaModelBook.model.bookChanged(BookKind::Gsm);
    EXPECT_EQ(viaModel.gsmList()->rowCount(), 1);
    EXPECT_EQ(viaModel.idEdit()->text(), "000005");
    viaModelBook.model.followLink(LinkGsmModem);
    EXPECT_EQ(viaModel.view(), PhoneBookView::Gsm);
}

TEST_F(PhoneBookPageTest, ShowingReloadsAndHeaderClicksSortByteWise)
{
    writeGsm("<Records ID=\"000010\" Phone=\"10\" EnquiryPassword=\"1\" SetupPassword=\"1\" />\r\n"
             "<Records ID=\"000009\" Phone=\"9\" EnquiryPassword=\"1\" SetupPassword=\"1\" />\r\n"
             "<Records ID=\"000100\" Phone=\"100\" EnquiryPassword=\"1\" SetupPassword=\"1\" />\r\n");
    PhoneBook().AddEthernetEntry("000002", "2", "1", "1", "ip", "mac");
    BookPage pageBook(13);
    PhoneBookPage &page = pageBook.page;
    page.resize(960, 500);
    page.show();
    QApplication::processEvents();
    // Rows keep the file's order, 10, 9, 100, until a header is clicked.
    EXPECT_EQ(column(page.gsmList(), 0), (QStringList{"000010", "000009", "000100"}));
    EXPECT_EQ(page.ethernetList()->rowCount(), 1);

    // Column widths are fractions of the list's width.
    const int w = page.ethernetList()->width();
    // Integer division of the list's width; for an 800-pixel list the widths would be 100, 160,
    // 133, 133, 133 and 200.
    const QList<int> want = {w / 8, w / 5, w / 6, w / 6, w / 6, w / 4};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(page.ethernetList()->columnWidth(c), want[c]) << c;

    page.switchView(PhoneBookView::Gsm);
    QApplication::processEvents();
    QHeaderView *gsmHeader = page.gsmList()->horizontalHeader();
    // Sorting compares text byte by byte, so "10" < "100" < "9" because '1' is below '9'. A second
    // click on the same column reverses the order.
    emit gsmHeader->sectionClicked(1);
    EXPECT_EQ(column(page.gsmList(), 1), (QStringList{"10", "100", "9"}));
    emit gsmHeader->sectionClicked(1);
    EXPECT_EQ(column(page.gsmList(), 1), (QStringList{"9", "100", "10"}));
    emit gsmHeader->sectionClicked(0);
    EXPECT_EQ(column(page.gsmList(), 0), (QStringList{"000009", "000010", "000100"}));
    // The direction is shared with the other list: the same column again reverses.
    emit page.ethernetList()->horizontalHeader()->sectionClicked(0);
    // The Ethernet click on column 0 turned the shared direction to descending, so this click
    // turns it back and the GSM list stays ascending.
    emit gsmHeader->sectionClicked(0);
    EXPECT_EQ(column(page.gsmList(), 0), (QStringList{"000009", "000010", "000100"}));
    EXPECT_TRUE(sink.shown.isEmpty());
}

// Another program changed the entry after the list was shown: Edit reads the
// book again, shows the entry as it is now and changes nothing until the
// user presses Edit again.
TEST_F(PhoneBookPageTest, EditReadsABookThatAnotherProgramChanged)
{
    writeGsm("<Records ID=\"000001\" Phone=\"0111\" EnquiryPassword=\"111111\" SetupPassword=\"222222\" />\r\n");
    // The password column is read as it shows with passwords shown.
    ui::PasswordReveal::instance().setShown(true);
    // Restores the global reveal setting when the scope ends, even after an early ASSERT return,
    // so later tests see passwords hidden again.
    struct Hide {
        ~Hide() { ui::PasswordReveal::instance().setShown(false); }
    } hide;
    BookPage pageBook(7);
    PhoneBookPage &page = pageBook.page;
    page.show();
    ASSERT_EQ(column(page.gsmList(), 1), QStringList{"0111"});
    // kaspen-cli changes the phone number meanwhile.
    writeGsm("<Records ID=\"000001\" Phone=\"0999\" EnquiryPassword=\"111111\" SetupPassword=\"222222\" />\r\n");
    // The page still holds phone 0111, while the file now says 0999; only the setup password is
    // the user's change.
    fill(page, "000001", "0111", "111111", "333333");
    // Edit reads the file again, finds that entry 000001 differs from what the list showed, and
    // reports it. It then reloads the list with the file's values, so the setup password stays
    // 222222.
    page.gsmEditButton()->click();
    EXPECT_TRUE(sink.last().startsWith("The entry 000001 was changed by another program")) << qPrintable(sink.last());
    EXPECT_EQ(column(page.gsmList(), 1), QStringList{"0999"});
    EXPECT_EQ(column(page.gsmList(), 3), QStringList{"222222"});
    // Pressed again, the user's values go in.
    page.gsmEditButton()->click();
    EXPECT_EQ(column(page.gsmList(), 3), QStringList{"333333"});
    // A change of another entry does not stop an edit.
    writeGsm("<Records ID=\"000002\" Phone=\"0222\" EnquiryPassword=\"111111\" SetupPassword=\"222222\" />\r\n"
             "<Records ID=\"000001\" Phone=\"0111\" EnquiryPassword=\"111111\" SetupPassword=\"333333\" />\r\n");
    sink.clear();
    fill(page, "000001", "0111", "111111", "444444");
    page.gsmEditButton()->click();
    EXPECT_TRUE(sink.shown.isEmpty()) << qPrintable(sink.last());
    EXPECT_EQ(column(page.gsmList(), 0), (QStringList{"000002", "000001"}));
    EXPECT_EQ(column(page.gsmList(), 3), (QStringList{"222222", "444444"}));
}
