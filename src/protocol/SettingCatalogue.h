#pragma once
// The catalogue of settings: every command a page sends or records, which is
// every row a configuration file can hold, described once.
//
// An entry says under which code the batch command table keeps the command
// and under which code its exchange runs, what the batch list calls it, the
// command template and how its arguments are built from the fields, what
// each field carries (type, unit, range, the choices with the texts the
// pages show, the field rule that checks it, the typing limit of its edit),
// which read of the logger reports it and how the command is rebuilt from
// that read, how the reply to it is decoded, and one line of help.
//
// The page models take their lists, codes and read-backs from here, the
// batch list its descriptions, Compare with Logger its read-backs, the reply
// intake the codes it answers by rule, the widgets their limits, units and
// tooltips, and kaspen-cli its names for get, set and settings.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kaspen::settings {

// The arguments of one command, one text per field, as the command carries
// them (choices by their code, numbers as typed).
using Values = QList<QByteArray>;

// The read of the logger that reports a setting.
enum class Read {
    None,   // no read reports it
    Block1, // "#1": "#STC1:"
    Block2, // "#2": "#STC2:"
    Block3, // "#3": "#STC3:"
    Block4, // "#CHEACK4#": "#STC4:" (the Check Sensor SN button)
    Status, // the status record
    Slot,   // "%s#SMS:%s#" of one alarm message slot
};

// How the reply to a command is decoded (by the code its exchange runs under).
enum class Reply {
    None,        // no handling: the exchange runs to its time-out
    DeviceSetup, // "Set success!" (with the phone book follow-ups), "SET fail!", "initialize succesed!"
    Generic,     // "Set success!" or "SET fail!", anything else a data error
    Accept,      // any reply ends the exchange with success (reset)
};

// Which page sets a setting, and how (the pages layer runs the set button).
enum class Family {
    StationId,
    Passwords,
    DateTime,
    LogInterval,
    UploadSetup,
    ControlCentre,
    AlarmPhone,
    Humidity,     // AD00
    Sensor,       // AD13, AD14: temperature sensors 1 and 2
    ScaledSensor, // AD07 ... AD12: temperature sensors 3 to 8
    Analog,       // AD01 ... AD06
    AlarmDelay,   // TD1 ... TD8
    PulseStart,   // LP1 ... LP3
    InputModes,   // PA
    RelaySwitch,  // O1 ...
    RelayTimeLapse,
    RelayAssociation,
    AlarmText,    // SMSSET00 ... SMSSET51
    GsmBand,      // PL: no page
    Reset,        // RESET: an action
    SetupState,   // SE: an action
};

// The field rule that checks what is typed into a field (the rules
// themselves, with their messages, are the pages' FieldRules and page models).
enum class Check {
    None,
    SixDigits,  // Station ID, passwords: more than six characters refused, padded with zeros
    DateTime,   // yymmddHHMM, must not be empty
    Phone,      // at most 19 characters, checked on every change
    Limit,      // the five-character limit numbers, range and cross rules
    AlarmDelay, // four digits
    PulseStart, // eight characters, padded with zeros
    TimeLapse,  // four digits, padded with zeros
    AlarmText,  // at most 60 bytes
    Choice,     // one of the choices
};

// The five limit numbers of a channel, in their order on the page.
enum class LimitRole { None, Upper, Lower, Zero, High, Low };

struct Range {
    double bottom, top;
    const char *text; // as the range messages write it: "0-100", "-125 to 155"
};
inline constexpr Range HumidityRange{0.0, 100.0, "0-100"};
inline constexpr Range TemperatureRange{-125.0, 155.0, "-125 to 155"};
// What five characters hold.
inline constexpr Range FiveDigitsRange{-99999.0, 99999.0, "-99999 to 99999"};

struct Choice {
    QByteArray value; // what the command carries
    QByteArray text;  // what the page shows
    // The batch list's word for the value in its raw Parameters (the batch
    // description); empty: the value itself.
    QByteArray listed = {};
    // The page offers it for choosing (false: it only shows what a read brought).
    bool offered = true;
};

struct Field {
    QByteArray label;    // the page's label or column ("Alert High")
    QString name;        // the field's name: accessible name, kaspen-cli name
    QString unit;        // "°C", "%RH", "mA", "s", ...; empty: none
    Check check = Check::None;
    LimitRole role = LimitRole::None;
    const Range *range = nullptr; // the checked range of a number
    int typingLimit = 0;  // characters the edit lets through; 0: no limit
    bool digitsOnly = false;
    bool bang = false;    // a free text closed by "!"
    std::vector<Choice> choices;
    bool onPage = true;   // false: the page sends it as a constant
    QByteArray constant;  // what the page always sends for it (a field with one choice: that choice)
    bool readOnly = false; // shown, but set by another action (the calibration)
    QString help;

    // The choice of a value or a shown text; null when none.
    const Choice *choiceOf(const QByteArray &value) const;
    const Choice *choiceShown(const QByteArray &text) const;
    int choiceIndex(const QByteArray &value) const; // -1 when none
    // Choice texts in list order.
    QList<QByteArray> choiceTexts() const;
};

enum Models : unsigned { OrvelA = 1, OrvelB = 2, BothModels = OrvelA | OrvelB };

struct Entry {
    int code = 0;         // batch command table key
    int exchangeCode = 0; // the code the page's exchange runs under
    Family family = Family::StationId;
    int index = 0;        // the n of a numbered command (AP n, TD n, relay n, slot NN, channel)
    QByteArray key;       // the command's CODE with its digits: "SA", "AP3", "AD07", "OC1", "SMSSET05"
    QByteArray name;      // what the batch list's Object column shows
    const char *tmpl = nullptr; // the command template (the password first)
    bool indexArg = false; // the template takes index after the password
    std::vector<Field> fields;
    Read read = Read::None;
    bool action = false;   // does something rather than hold a value: not compared
    Reply reply = Reply::Generic;
    unsigned models = BothModels;
    QString page;          // the page that sets it, empty when none
    QString help;

    int fieldIndex(const QString &name) const; // -1 when none
};

// ---- the entries ----------------------------------------------------------

const std::vector<Entry> &entries();
// The entry kept under a batch command table code; null when none.
const Entry *find(int code);
// The entry of a code that has one (pages, for their own codes).
const Entry &at(int code);
// The entry of a family with index n (the first of the family when no
// entry has that index).
const Entry &entryOf(Family family, int index = 0);

// How a reply to a command running under code is decoded: the entries'
// rules, then the logger's other command codes that the intake answers by
// rule although no page of this program sends them.
Reply replyRule(int exchangeCode);

// ---- commands -------------------------------------------------------------

// The command with password pw and these values (no checks).
QByteArray build(const Entry &e, const QByteArray &pw, const Values &values);
// The values of a command text of the entry (password first); nullopt when
// the text is not that command.
std::optional<Values> parse(const Entry &e, const QByteArray &text);
// The command text rebuilt the entry's way (same values, same form); the
// text itself when it is not the entry's command.
QByteArray canonical(const Entry &e, const QByteArray &text);

// ---- reads ----------------------------------------------------------------

// The read an entry needs: the kind and, for a slot, its number.
struct ReadRequest {
    Read read = Read::None;
    int slot = -1;
    bool operator<(const ReadRequest &o) const { return read != o.read ? read < o.read : slot < o.slot; }
    bool operator==(const ReadRequest &o) const { return read == o.read && slot == o.slot; }
};
ReadRequest readOf(const Entry &e);
// The command code and template of a read (the Enquiry password and, for a
// slot, its number fill it). The status record is read under the
// connect-time code, which shows no page.
int readCode(const ReadRequest &r);
QByteArray readCommand(const ReadRequest &r, const QByteArray &enquiryPassword);
// "#1", "#2", "#3", "#CHEACK4#", "Status", "slot read 05"
QString readName(const ReadRequest &r);

// The values the logger reports for the entry in the text of its read;
// nullopt when the read does not report it.
std::optional<Values> fromRead(const Entry &e, const QByteArray &readText);

// ---- values as people read and write them ---------------------------------

// A value as the page shows it, with its unit: "15 Minute", "35.00 °C",
// "2024-03-05 14:07" for the Date/Time 2403051407.
QString shownValue(const Field &f, const QByteArray &value, bool withUnit = true);
// The allowed values: "-125 to 155", "00 | 01 Minute | ...", "up to 19 characters".
QString rangeText(const Field &f);
// The tooltip of a field: its range (with unit) and its help line.
QString tooltip(const Field &f);
// A value written by a person ("15 Minute", "15", "-10.5 °C", "on") as the
// field takes it: the choice's value, or the text with a unit written after it
// taken away; a date and time written "2024-03-05 14:07" as yymmddHHMM.
// nullopt, with the reason in *why, when it is no value of the field.
std::optional<QByteArray> valueFromPerson(const Field &f, const QString &written, QString *why);

// The readable Parameters of a command: each field named, with its unit:
// "Upper Limit 20.00 mA, Lower Limit 4.000 mA, ..." (a row of one field: its
// value, "15 Minute"). A field with one choice that holds it is left out;
// the associated alarms name the channels that switch the relay. Empty when
// the text is not the entry's command.
QString readableParameters(const Entry &e, const QByteArray &text);

// ---- names ----------------------------------------------------------------

// One field of one entry, found by its name.
struct FieldRef {
    const Entry *entry = nullptr;
    int field = -1;
    const Field &def() const { return entry->fields[size_t(field)]; }
};
// The fields a logger of the model has (relayCount relays), in page order:
// every field a page shows (constants the page sends are none).
std::vector<FieldRef> fieldsOf(Models model, int relayCount);
// The field of that name (case-blind) among them.
std::optional<FieldRef> findField(const std::vector<FieldRef> &fields, const QString &name);
// The names nearest to a name that is none (at most count).
QStringList closestNames(const std::vector<FieldRef> &fields, const QString &name, int count = 3);
// The relays the default file of a model sets (ORVEL-A 2, ORVEL-B 4).
int defaultRelayCount(Models model);
inline constexpr int MaxRelays = 9;

} // namespace kaspen::settings
