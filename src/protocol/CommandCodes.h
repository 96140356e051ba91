#pragma once
// Command codes: the integer under which a command is submitted, its reply
// dispatched and its text kept in the batch command table. Never sent.

namespace kaspen::codes {

inline constexpr int None = -1;

// Main window
inline constexpr int ConnectStatus = 10000; // connect-time "%s#STATUS#"
inline constexpr int Version = 10001;       // "Ver", "M test", "M ver"
inline constexpr int ReadBlock1 = 10002;    // "#1"
inline constexpr int ReadBlock2 = 10003;    // "#2"
inline constexpr int ReadBlock3 = 10004;    // "#3"
inline constexpr int Status = 10005;        // "  Status"
inline constexpr int Reset = 10006;         // Ctrl+I
inline constexpr int SaveAndExit = 20039;   // "%s#SE:1#"
inline constexpr int EthernetSetup = 20040; // "%s#SE:0#" after an Ethernet connection is verified

// Settings: the batch command table keys of the catalogue of settings
// (protocol/SettingCatalogue.h), which says what each one carries.
// Device Setup page
inline constexpr int StationId = 11002;
inline constexpr int DateTime = 11004;
inline constexpr int LogInterval = 11005;
inline constexpr int UploadSetup = 11006;
inline constexpr int ControlCentre = 11007;
inline constexpr int GsmBand = 11008;     // no page sends it; configuration files may hold it
inline constexpr int AlarmPhoneBase = 20030; // + n for AP1 ... AP8
inline constexpr int Passwords = 20050;
// Analog Channel page
inline constexpr int Humidity = 12002;        // AD00
inline constexpr int Sensor1 = 12003;         // AD13
inline constexpr int Sensor2 = 12004;         // AD14
inline constexpr int AnalogBase = 12005;      // + n for AD01 ... AD06
inline constexpr int ScaledSensorBase = 12204; // + n for temperature sensors 3 ... 8 (AD07 ... AD12)
inline constexpr int DelayBase = 20000;       // + n for TD1 ... TD8
// Digital/Pulse Channel page
inline constexpr int InputModes = 13001; // PA
inline constexpr int PulseBase = 13001;  // + n for LP1 ... LP3
// Relay Output page: the exchange runs under these, the batch command table
// keeps relay n under code + 10 * n.
inline constexpr int RelaySwitch = 14001;      // O
inline constexpr int RelayTimeLapse = 14002;   // OT
inline constexpr int RelayAssociation = 14003; // OC

// Batch runner
inline constexpr int Batch = 16001;
inline constexpr int Tunneling = 20020;

// Data Record page
inline constexpr int DataRecord = 15001;

// Analog Channel page
inline constexpr int Calibration = 12000;
inline constexpr int CalibrationRead = 12001;
// The Analog Channel page's calibration replies also come under these two.
inline constexpr int Calibration2 = 12100;
inline constexpr int CalibrationRead2 = 12101;
inline constexpr int ReadBlock4 = 20009;

} // namespace kaspen::codes
