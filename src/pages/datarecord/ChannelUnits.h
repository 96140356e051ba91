#pragma once
// What the channels of a data record measure, for the chart: the quantity
// and unit of each analog channel, and which channels share an axis.
//
// The one table of channel units of the records: humidity (A00) in %RH,
// the analog inputs (A01 ... A06, 4-20 mA transmitters) in mA, the
// temperature sensors (A07 ... A14) in °C, and of the power meters (A20 ...
// A59) voltages in V, currents in A and the power factor without unit. A
// channel the logger documents no unit for is a plain "Value".

#include "pages/datarecord/RecordTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kaspen::channelunits {

struct Quantity {
    QString name; // "Temperature"
    QString unit; // "°C"; empty when it has none
    // The axis title: "Temperature (°C)", or the name alone.
    QString title() const;
};

// The quantity of an analog channel column ("A00" ... "A59").
Quantity analogQuantity(const QByteArray &key);

// The series of the chart, grouped by what they share an axis by.
struct SeriesGroup {
    Quantity quantity;
    // Inputs and relays: one on/off lane per series on one axis.
    bool lanes = false;
    QList<int> columns; // indexes into the table's columns, in column order
};

// One group per quantity of the analog columns, in the order of their first
// column, then one group of lanes for every input and relay column. Pulse
// counters are not charted (their counts only grow).
QList<SeriesGroup> groupByUnit(const QList<RecordTable::Column> &columns);

// The title of the lanes axis.
QString lanesTitle();

} // namespace kaspen::channelunits
