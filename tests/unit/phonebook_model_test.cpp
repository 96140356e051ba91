/*
 * Exercises the static field rules of the phone book page model and its header-click sorting. Most
 * checks call static helpers directly. Only the header test builds a model over a Session. There
 * the click state kept by the model decides the direction, and a separate static sortRows call
 * then applies it to a local row list.
 */
#include "pages/phonebook/PhoneBookModel.h"
#include "session/Session.h"
#include "support/PhoneBookScratch.h"

#include <gtest/gtest.h>

using namespace kaspen;

TEST(PhoneBookModel, FieldRules)
{
    // Connection numbers are left-padded with zeros to six characters, so "12" becomes "000012".
    // An empty number stays empty, and one longer than six, such as "1234567", is left unchanged.
    const std::vector<std::pair<QByteArray, QByteArray>> pads = {
        {"12", "000012"}, {"", ""}, {"1", "000001"}, {"12345", "012345"}, {"123456", "123456"}, {"1234567", "1234567"}};
    for (const auto &[in, out] : pads)
        EXPECT_EQ(PhoneBookModel::padConnectionNo(in), out) << in.constData();

    // A valid phone number is digits with at most one '+', and only at the start. An empty number
    // and a lone '+' pass, while a '+' later on, letters, spaces and a doubled '+' fail.
    const std::vector<std::pair<QByteArray, bool>> phones = {
        {"", true}, {"+", true}, {"+4912345", true}, {"0123", true}, {"12+3", false}, {"a1", false}, {"1 2", false}, {"++1", false}};
    for (const auto &[in, ok] : phones)
        EXPECT_EQ(PhoneBookModel::phoneNumberValid(in), ok) << in.constData();
    // Nineteen digits are accepted and twenty are too long.
    EXPECT_FALSE(PhoneBookModel::phoneNumberTooLong(QByteArray(19, '1')));
    EXPECT_TRUE(PhoneBookModel::phoneNumberTooLong(QByteArray(20, '1')));

    // A password is valid when it is empty or exactly six characters long; five and seven both
    // fail.
    const std::vector<std::pair<QByteArray, bool>> passwords = {{"", true}, {"123456", true}, {"12345", false}, {"1234567", false}};
    for (const auto &[in, ok] : passwords)
        EXPECT_EQ(PhoneBookModel::passwordValid(in), ok) << in.constData();
}

TEST(PhoneBookModel, ButtonChecksNameTheFirstEmptyField)
{
    struct Case {
        PhoneBookView view;
        QByteArray id, phone, enq, setup;
        QString message;
    };
    // Fields are checked in the order ID, phone, enquiry password, setup password, and the first
    // empty one is named. With ID "1" and both phone and enquiry password empty, the phone message
    // wins. The Ethernet view has its own ID and password messages but shares the GSM phone
    // message. The texts are compared exactly.
    const std::vector<Case> cases = {
        {PhoneBookView::Gsm, "", "", "", "", "GSM ID Is Null!"},
        {PhoneBookView::Gsm, "", "1", "1", "1", "GSM ID Is Null!"},
        {PhoneBookView::Gsm, "1", "", "", "1", "GSM Phone Number Is Null!"},
        {PhoneBookView::Gsm, "1", "1", "", "", "GSM Qudry Password Is Null!"},
        {PhoneBookView::Gsm, "1", "1", "1", "", "GSM Setup Password Is Null!"},
        {PhoneBookView::Gsm, "1", "1", "1", "1", ""},
        {PhoneBookView::Ethernet, "", "", "", "", "Connect ID Is Null!"},
        {PhoneBookView::Ethernet, "1", "", "", "", "GSM Phone Number Is Null!"},
        {PhoneBookView::Ethernet, "1", "1", "", "", "Quiry Password Is Null!"},
        {PhoneBookView::Ethernet, "1", "1", "1", "", "Setup Password Is Null!"},
        {PhoneBookView::Ethernet, "1", "1", "1", "1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhoneBookModel::missingFieldMessage(c.view, c.id, c.phone, c.enq, c.setup), c.message)
            << c.id.constData() << "|" << c.phone.constData() << "|" << c.enq.constData() << "|" << c.setup.constData();
}

TEST(PhoneBookModel, HeaderClicksShareColumnAndDirectionAndSortByteWise)
{
    test::ScratchBooks books;
    Session session(ModelOrvelA);
    PhoneBookModel m(session);
    QList<PhoneBookRow> rows = {{"a", "9"}, {"b", "10"}, {"c", "100"}, {"d", "10"}};
    // Concatenates the first column of each row in its current order, so "bdca" means rows b, d,
    // c, a.
    auto order = [&] {
        QByteArray s;
        for (const auto &r : rows)
            s += r[0];
        return s;
    };
    struct Click {
        int column;
        bool ascending;
        QByteArray order;
    };
    // headerClicked returns the new direction: clicking the same column again flips it, and a
    // different column starts ascending. The last click on column 1 after "dcba" yields "dbca",
    // because d and b share "10" and keep their existing order.
    const std::vector<Click> clicks = {
        {1, true, "bdca"},  // "10" "10" "100" "9": byte-wise, equal keys keep their order
        {1, false, "acbd"}, // same column again: reversed
        {1, true, "bdca"},
        {0, true, "abcd"},  // another column: ascending
        {0, false, "dcba"},
        {1, true, "dbca"},  // the sort is stable
    };
    for (const auto &c : clicks) {
        EXPECT_EQ(m.headerClicked(c.column), c.ascending);
        // The model only tracks column and direction; the sorting itself is done by the static
        // sortRows on the test's own list.
        PhoneBookModel::sortRows(rows, c.column, c.ascending);
        EXPECT_EQ(order(), c.order) << c.column;
    }
    // The widths depend on the view and on the available width; these exact values are pinned.
    EXPECT_EQ(PhoneBookModel::columnWidths(PhoneBookView::Gsm, 480), (QList<int>{60, 120, 80, 60}));
    EXPECT_EQ(PhoneBookModel::columnWidths(PhoneBookView::Ethernet, 600), (QList<int>{75, 120, 100, 100, 100, 150}));
    EXPECT_EQ(PhoneBookModel::columnTitles(PhoneBookView::Ethernet).last(), "Device MAC Address");
}
