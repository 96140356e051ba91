// The batch list: rebuilding from the batch command table, the current
// password, the GSM band entry, the Status column width, colours.

#include "pages/batch/BatchList.h"
#include "pages/batch/BatchSetupModel.h"
#include "support/BatchFixture.h"

#include <gtest/gtest.h>

using namespace kaspen;
using kaspen::test::BatchFixture;

namespace {

// A recorded text, the current password, and the text expected in the list.
struct PasswordCase {
    const char *recorded;
    const char *pw;
    const char *shown;
};

// Only the password at the start of each command, before its '#', is replaced, including both
// commands in a text that holds two. Values that look like passwords stay as they are, and an
// empty current password leaves the text as recorded.
TEST(BatchListPassword, RecordedTextsTakeTheCurrentPassword)
{
    const PasswordCase cases[] = {
        {"111111#ST:000041#", "222222", "222222#ST:000041#"},
        {"222222#ST:000041#", "222222", "222222#ST:000041#"},             // already current
        {"111111#PS:333333,444444#", "222222", "222222#PS:333333,444444#"}, // new passwords intact
        {"111111#PS:111111,111111#", "222222", "222222#PS:111111,111111#"},
        // The password is replaced where a command starts, never inside a value.
        {"000000#LP1:00000000#", "123456", "123456#LP1:00000000#"},
        {"000000#OC1:00000000000000000000000000#", "123456", "123456#OC1:00000000000000000000000000#"},
        {"111111#ST:000001#111111#TM:2403051407#", "222222", "222222#ST:000001#222222#TM:2403051407#"},
        {"111111#AP1:0111111!#", "222222", "222222#AP1:0111111!#"},
        {"111111#SA:1#", "", "111111#SA:1#"}, // no current entry: as recorded
    };
    for (const auto &c : cases)
        EXPECT_EQ(withCurrentPassword(c.recorded, c.pw), QByteArray(c.shown)) << c.recorded;
}

TEST(BatchListRebuild, RowsInCodeOrderWithDescriptionAndHiddenColumns)
{
    BatchListModel list;
    // The entry for code 12000 has empty text and is dropped. The rest are numbered from 01 in
    // code order, and their recorded password is replaced by "222222".
    list.rebuild({{11002, "111111#ST:000041#"}, {11005, "111111#SA:1#"}, {12000, ""}}, "222222", false, true);
    ASSERT_EQ(list.rowCount(), 2); // the empty text is left out
    EXPECT_EQ(list.row(0).number, "01");
    EXPECT_EQ(list.row(1).number, "02");
    EXPECT_EQ(list.row(0).text, "222222#ST:000041#");
    // The code column shows the entry's code as plain digits.
    EXPECT_EQ(list.data(list.index(0, BatchListModel::ColCode), Qt::DisplayRole).toString(), "11002");
    // The stored object and parameters come from the batch description for 11005 with value 1.
    EXPECT_EQ(list.row(1).object, "Data Logging Interval");
    EXPECT_EQ(list.row(1).parameters, "05 Minute");
    EXPECT_TRUE(list.row(0).checked);
    // Rows start checked, and CheckStateRole reports this as Qt::Checked.
    EXPECT_EQ(list.data(list.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(list.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
    // Column 2 has an empty header, unlike Status at 1 and Parameters at 5.
    EXPECT_EQ(list.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "");
    EXPECT_EQ(list.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Parameters");
}

// The columns show each field by name with its unit; the batch description's
// texts stay on the row for the files, the audit trail and kaspen-cli.
TEST(BatchListRebuild, RowsShowFieldsByNameWithUnits)
{
    BatchListModel list;
    list.rebuild({{11005, "222222#SA:5#"},
                  {12003, "222222#AD13:2,35.00,-5.00#"},
                  {12207, "222222#AD07:1.000,0.000,1.000,0,50.00,-10.0#"},
                  {14013, "222222#OC1:10200000000000001000000000#"},
                  {20001, "222222#TD1:0015#"},
                  {30000, "222222#XY:1#"}},
                 "222222", false, true);
    // Reads what a column displays, as opposed to the row's stored fields checked alongside it.
    auto shown = [&](int row, int column) { return list.data(list.index(row, column), Qt::DisplayRole).toString(); };
    EXPECT_EQ(shown(0, BatchListModel::ColParameters), "01 Minute");
    // The display shows "01 Minute" for SA:5, while the row keeps the raw value "5".
    EXPECT_EQ(list.row(0).parameters, "5");
    EXPECT_EQ(shown(1, BatchListModel::ColParameters),
              QStringLiteral("Operation Mode Capture & Alert Enable, Alert High 35.00 \u00B0C, Alert Low -5.00 \u00B0C"));
    EXPECT_EQ(shown(2, BatchListModel::ColParameters),
              QStringLiteral("Upper Limit 1.000, Lower Limit 0.000, Start Zero 1.000, Operation Mode Disable, "
                             "Alert High 50.00 \u00B0C, Alert Low -10.0 \u00B0C"));
    // The stored field keeps the description's layout, with spaces around each comma.
    EXPECT_EQ(list.row(2).parameters, "1.000   ,   0.000   ,   1.000   ,   0   ,   50.00   ,   -10.0");
    EXPECT_EQ(shown(3, BatchListModel::ColParameters), "Humidity High, AD02 Low, IN1 On");
    EXPECT_EQ(shown(4, BatchListModel::ColObject), "Temperature Sensor_1 Alarm Delay Time");
    // The displayed object is the catalogue name, while the row keeps the command word.
    EXPECT_EQ(list.row(4).object, "TD1");
    // A command the catalogue does not know shows as the description has it.
    EXPECT_EQ(shown(5, BatchListModel::ColObject), "XY");
    EXPECT_EQ(shown(5, BatchListModel::ColParameters), "1");
}

// statusWidth is 200 with up to 31 rows and 185 from 32 on. After removals it stays 185 at 30 rows
// and returns to 200 only at 29. rebuild and clearRows recompute it as well.
TEST(BatchListRebuild, StatusWidthNarrowsFromThe32ndRowAndWidensBelow30)
{
    BatchListModel list;
    std::vector<std::pair<int, QByteArray>> entries;
    for (int i = 0; i < 31; ++i)
        entries.emplace_back(20001 + i, "111111#TD1:0001#");
    list.rebuild(entries, "111111", false, true);
    EXPECT_EQ(list.statusWidth(), 200);
    entries.emplace_back(20100, "111111#TD2:0002#");
    list.rebuild(entries, "111111", false, true);
    EXPECT_EQ(list.rowCount(), 32);
    EXPECT_EQ(list.statusWidth(), 185);
    // Removing rows 0 and 1 leaves 30 rows.
    list.removeRowList({0, 1});
    EXPECT_EQ(list.statusWidth(), 185); // 30 rows left
    list.removeRowList({5});
    EXPECT_EQ(list.statusWidth(), 200); // 29
    list.rebuild(entries, "111111", false, true);
    EXPECT_EQ(list.statusWidth(), 185);
    list.clearRows(); // Buffer Clear
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.statusWidth(), 200);
}

// Row 2 gets the same background as row 0 and row 1 a different one. Status colours match on exact
// text, including the trailing space of "Command Fail ". Empty, Ready and Command Sending are
// black.
TEST(BatchListColours, RowsAndStatusTexts)
{
    EXPECT_EQ(batchRowBackground(0), 0xFFFFFFu);
    EXPECT_EQ(batchRowBackground(1), 0xE6EBEBu);
    EXPECT_EQ(batchRowBackground(2), 0xFFFFFFu);
    const std::pair<const char *, unsigned> statuses[] = {
        {"Command Success", batchcolour::Green}, {"Command Fail ", batchcolour::Red},
        {"Password Error", batchcolour::Red},    {"Data Error", batchcolour::Red},
        {"Command Time Out", batchcolour::Blue}, {"Ready", batchcolour::Black},
        {"Command Sending", batchcolour::Black}, {"", batchcolour::Black},
        {"Command Send Fail", batchcolour::Red},
    };
    for (const auto &[text, colour] : statuses)
        EXPECT_EQ(batchStatusColour(QString::fromLatin1(text)), colour) << text;
}

// Code 11008, the GSM band entry, is left out of the list until listTable is called with true.
// That call sets a flag that later calls with false keep.
TEST(BatchSetupModelList, BandEntryHiddenUntilTheBatchButtonWasUsed)
{
    BatchFixture f;
    const std::vector<std::pair<int, QByteArray>> entries = {{11005, "222222#SA:1#"}, {11008, "222222#PL:3#"}};
    f.session.batchTable().replaceAll(entries);
    f.model().listTable(false); // start notice
    EXPECT_EQ(f.model().list().rowCount(), 1);
    f.model().listTable(true); // Batch button
    EXPECT_TRUE(f.model().bandFlag());
    ASSERT_EQ(f.model().list().rowCount(), 2);
    EXPECT_EQ(f.model().list().row(1).object, "GSM Band Selection");
    f.model().listTable(false); // the flag is never cleared
    EXPECT_EQ(f.model().list().rowCount(), 2);
}

// Switching to the GSM modem link empties the list and disables the batch buttons, while Buffer
// Clear stays enabled. Going back to RS-232 enables the batch buttons again.
TEST(BatchSetupModelList, GsmModemLinkEmptiesAndDisablesThePage)
{
    BatchFixture f;
    f.list({{11005, "222222#SA:1#"}});
    ASSERT_EQ(f.model().list().rowCount(), 1);
    f.model().linkChanged(LinkGsmModem);
    EXPECT_EQ(f.model().list().rowCount(), 0);
    EXPECT_FALSE(f.model().batchButtonsEnabled());
    EXPECT_TRUE(f.model().bufferClearEnabled());
    f.model().linkChanged(LinkRs232);
    EXPECT_TRUE(f.model().batchButtonsEnabled());
}

// Select and deselect change only the check marks. Deleting row 1 keeps the numbers of the rows
// left, so the last row stays "03".
TEST(BatchSetupModelList, SelectDeselectDeleteAndBufferClearLeaveTheTable)
{
    BatchFixture f;
    f.list({{11002, "222222#ST:000001#"}, {11005, "222222#SA:1#"}, {11007, "222222#CP:!,0#"}});
    f.model().deselectAll();
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(f.model().list().row(r).checked);
    f.model().selectAll();
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(f.model().list().row(r).checked);
    EXPECT_TRUE(f.model().deleteRows({1}));
    ASSERT_EQ(f.model().list().rowCount(), 2);
    EXPECT_EQ(f.model().list().row(1).number, "03");
    f.model().bufferClear();
    EXPECT_EQ(f.model().list().rowCount(), 0);
    // Neither deleting rows nor Buffer Clear touches the table, which still holds all three
    // entries.
    EXPECT_EQ(f.session.batchTable().size(), 3);
}

} // namespace
