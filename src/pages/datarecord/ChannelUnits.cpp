/*
 * Maps an analog channel key to the quantity and unit its chart axis shows, and sorts a record
 * table's columns into chart groups. There is one group for each distinct quantity-and-unit pair
 * of the analog columns, and a final lanes group for the digital and relay columns.
 */
#include "pages/datarecord/ChannelUnits.h"

#include <algorithm>

namespace kaspen::channelunits {

QString Quantity::title() const
{
    return unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit);
}

Quantity analogQuantity(const QByteArray &key)
{
    bool ok = false;
    // The digits after the first byte are the channel number, so "A07" gives 7. A tail that is no
    // number fails ok and gets the plain "Value".
    const int n = key.mid(1).toInt(&ok);
    if (!key.startsWith('A') || !ok)
        return {QStringLiteral("Value"), QString()};
    if (n == 0)
        return {QStringLiteral("Humidity"), QStringLiteral("%RH")};
    if (n >= 1 && n <= 6)
        return {QStringLiteral("Analog input"), QStringLiteral("mA")};
    if (n >= 7 && n <= 14)
        return {QStringLiteral("Temperature"), QStringLiteral("\u00B0C")};
    if (n >= 20 && n <= 59) {
        // Power meter m: U1-U3, I1-I3, FP1-FP3, MDA (see the channel titles).
        const int r = n % 10;
        if (r <= 2)
            return {QStringLiteral("Voltage"), QStringLiteral("V")};
        if (r <= 5)
            return {QStringLiteral("Current"), QStringLiteral("A")};
        if (r <= 8)
            return {QStringLiteral("Power factor"), QString()};
    }
    return {QStringLiteral("Value"), QString()};
}

QString lanesTitle()
{
    return QStringLiteral("Inputs and relays (on/off)");
}

QList<SeriesGroup> groupByUnit(const QList<RecordTable::Column> &columns)
{
    QList<SeriesGroup> groups;
    SeriesGroup lanes;
    lanes.quantity = {lanesTitle(), QString()};
    lanes.lanes = true;
    for (int c = 0; c < columns.size(); ++c) {
        const RecordTable::Column &col = columns.at(c);
        if (col.kind == RecordTable::Column::Digital || col.kind == RecordTable::Column::Relay) {
            lanes.columns.append(c);
            continue;
        }
        if (col.kind != RecordTable::Column::Analog)
            continue;
        const Quantity q = analogQuantity(col.key);
        // Name and unit are matched together, so every analog column of one quantity joins the
        // group of its first column.
        auto same = std::find_if(groups.begin(), groups.end(), [&](const SeriesGroup &g) {
            return g.quantity.name == q.name && g.quantity.unit == q.unit;
        });
        if (same == groups.end()) {
            groups.append(SeriesGroup{q, false, {c}});
        } else {
            same->columns.append(c);
        }
    }
    // Lanes go last, and only when at least one digital or relay column exists. Columns of any
    // other kind are in no group.
    if (!lanes.columns.isEmpty())
        groups.append(lanes);
    return groups;
}

} // namespace kaspen::channelunits
