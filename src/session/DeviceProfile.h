#pragma once
// What the program knows of the connected logger: its model and, from the
// first status record, how many channels, inputs and relays it has.

namespace kaspen {

struct DeviceProfile {
    // The most either model can have: the Relay Output page addresses a
    // relay by one digit, the Digital/Pulse Channel page has sixteen input
    // rows. A status record that claims more is a data error.
    static constexpr int MaxRelays = 9;
    static constexpr int MaxDigitalInputs = 16;

    int modelCode = 0;
    int analogCount = 0;
    int digitalCount = 0;
    int relayCount = 0;
    bool humidityCalibration = false;
    // The logging interval code of the first status record (";D:"), 0 when
    // not known: the Data Record page estimates a download's time from it.
    int logIntervalCode = 0;
};

} // namespace kaspen
