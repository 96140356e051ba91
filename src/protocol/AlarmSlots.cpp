/*
 * Maps the cells (row, column) of the two alarm message pages to the logger's slot numbers and
 * back, and gives the labels shown for them. slot() is the single formula. locate inverts it by
 * scanning every cell of both pages, and onPage and cellName are built on these. Every function
 * that takes a row checks it against rowCount, which includes hidden IN rows, so hidden cells
 * still map to slots.
 */
#include "protocol/AlarmSlots.h"

namespace kaspen::alarmslots {

namespace {
constexpr int AdRows = 15;     // AD00 ... AD14
constexpr int InRows = 11;     // IN00 ... IN10
constexpr int InShownRows = 5; // IN00 ... IN04
constexpr int LowOffset = 26;  // AD Alert Low slot = channel + 26
constexpr int InOnFirst = 15;  // IN0n On Alert = 15 + n
constexpr int InOffFirst = 41; // IN0n Off Alert = 41 + n

QByteArray twoDigits(int n)
{
    // For example, 5 becomes "05" and 41 stays "41".
    return QByteArray::number(n).rightJustified(2, '0');
}

bool validRow(AlarmPage page, int row)
{
    return row >= 0 && row < rowCount(page);
}
} // namespace

int rowCount(AlarmPage page)
{
    return page == AlarmPage::Ad ? AdRows : InRows;
}

int shownRowCount(AlarmPage page)
{
    return page == AlarmPage::Ad ? AdRows : InShownRows;
}

bool rowShown(AlarmPage page, int row)
{
    return row >= 0 && row < shownRowCount(page);
}

QByteArray rowLabel(AlarmPage page, int row)
{
    if (!validRow(page, row))
        return QByteArray();
    if (page == AlarmPage::In)
        return row == 0 ? QByteArray("IN00: Power Source Alert") : "IN" + twoDigits(row) + ": Digital Input";
    const QByteArray head = "AD" + twoDigits(row) + ": ";
    if (row == 0)
        return head + "Humidity ";
    if (row <= 6)
        return head + "Analog Channel";
    // Rows 7..12 are temperature sensors 3..8, so row 9 gives "Temperature_5".
    if (row <= 12)
        return head + "Temperature_" + QByteArray::number(row - 4);
    // Rows 13 and 14 are temperature sensors 1 and 2.
    return head + "Temperature_" + QByteArray::number(row - 12);
}

QByteArray subject(AlarmPage page, int row)
{
    if (!validRow(page, row))
        return QByteArray();
    if (page == AlarmPage::In)
        return row == 0 ? QByteArray("Power Source") : "Digital Input Channel IN" + twoDigits(row);
    if (row == 0)
        return "Humidity Channel";
    if (row == 13)
        return "Temperature 1 Channel";
    if (row == 14)
        return "Temperature 2 Channel";
    // Rows 1..12 are all named by their AD number here.
    return "Analog Channel AD" + twoDigits(row);
}

QByteArray columnTitle(AlarmPage page, int column)
{
    if (column < 0 || column >= Columns)
        return QByteArray();
    if (page == AlarmPage::Ad)
        return column == 0 ? "Alert High" : "Alert Low";
    return column == 0 ? "On Alert" : "Off Alert";
}

QByteArray groupTitle(AlarmPage page)
{
    return page == AlarmPage::In ? QByteArray("Alarm Message Setup") : QByteArray();
}

QByteArray noteEnabled()
{
    return "Alarm Text Message will be uploaded when \"Text Message\" is enabled.";
}

QByteArray noteDisabled()
{
    return "Live Data will be uploaded as default when \"Text Message\" is disabled.";
}

int slot(AlarmPage page, int row, int column)
{
    if (!validRow(page, row) || column < 0 || column >= Columns)
        return -1;
    // For example, AD row 5 gives slot 5 (Alert High) and slot 31 (Alert Low), so the AD page
    // covers slots 0..14 and 26..40.
    if (page == AlarmPage::Ad)
        return column == 0 ? row : row + LowOffset;
    if (row == 0)
        return column == 0 ? InOffFirst : InOnFirst; // the power source row is swapped
    // For example, IN row 3 gives On Alert 18 and Off Alert 44. With row 0 swapped, the IN page
    // covers slots 15..25 and 41..51.
    return column == 0 ? InOnFirst + row : InOffFirst + row;
}

// This is a search over all 52 cells, not arithmetic, so it can never disagree with slot(). Null
// out-parameters are simply not filled.
bool locate(int s, AlarmPage *page, int *row, int *column)
{
    if (s < 0 || s >= SlotCount)
        return false;
    for (AlarmPage p : {AlarmPage::Ad, AlarmPage::In}) {
        for (int r = 0; r < rowCount(p); ++r) {
            for (int c = 0; c < Columns; ++c) {
                if (slot(p, r, c) == s) {
                    if (page)
                        *page = p;
                    if (row)
                        *row = r;
                    if (column)
                        *column = c;
                    return true;
                }
            }
        }
    }
    return false;
}

bool onPage(AlarmPage page, int s)
{
    AlarmPage p;
    // p is read only after locate succeeded, which is the only case in which it was set.
    return locate(s, &p, nullptr, nullptr) && p == page;
}

QByteArray slotText(int s)
{
    return twoDigits(s);
}

int slotOfReadCode(int code)
{
    // Codes 19100..19151 map to slots 0..51; for example, 19105 gives 5.
    return code >= FirstReadCode && code <= LastReadCode ? code - ReadCodeBase : -1;
}

QByteArray cellName(AlarmPage page, int row, int column)
{
    // slot() also checks the row and column, so an invalid cell yields an empty name.
    if (slot(page, row, column) < 0)
        return QByteArray();
    return subject(page, row) + ' ' + columnTitle(page, column);
}

} // namespace kaspen::alarmslots
