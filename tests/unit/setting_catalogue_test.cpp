// The catalogue of settings as one table: every code a page or a shipped
// configuration file produces has an entry, each entry's command comes apart
// into the values it was built from, and the command rebuilt from the read
// that reports it is the command the simulated logger was just set with.

#include "protocol/CommandCodes.h"
#include "protocol/SettingCatalogue.h"
#include "records/ConfigFile.h"
#include "sim/Logger.h"

#include <gtest/gtest.h>

#include <set>

using namespace kaspen;
using namespace kaspen::settings;

namespace {

// Checks the settings catalogue from three sides: every code the pages or the two shipped
// configuration files use has exactly one complete entry; build and parse undo each other on a
// sample value per field; and a command built, applied to the simulated logger and read back
// rebuilds to the same canonical text. pageCodes, sampleValue and sampleValues supply the codes
// and values fed through build, parse, canonical and fromRead. The last test covers
// valueFromPerson, shownValue and lookup by name. Pw is the six-digit password put in front of
// every command built in the first two checks.
const QByteArray Pw = "222222";

// The codes the pages send or record.
std::set<int> pageCodes()
{
    // Single codes are listed first, then families are added as base plus index; relays use base +
    // 10 * n, so relay 2's switch is RelaySwitch + 20, as in the known list below.
    std::set<int> codes{codes::StationId, codes::DateTime,   codes::LogInterval, codes::UploadSetup,
                        codes::ControlCentre, codes::Passwords, codes::Humidity,    codes::Sensor1,
                        codes::Sensor2,   codes::InputModes};
    for (int n = 1; n <= 8; ++n)
        codes.insert({codes::AlarmPhoneBase + n, codes::DelayBase + n});
    for (int n = 1; n <= 6; ++n)
        codes.insert(codes::AnalogBase + n);
    for (int n = 3; n <= 8; ++n)
        codes.insert(codes::ScaledSensorBase + n);
    for (int n = 1; n <= 3; ++n)
        codes.insert(codes::PulseBase + n);
    for (int n = 1; n <= MaxRelays; ++n)
        for (const int base : {codes::RelaySwitch, codes::RelayTimeLapse, codes::RelayAssociation})
            codes.insert(base + 10 * n);
    // Fifty-two consecutive codes from 19000 up; the known list builds 19017 and 19015 from this
    // range.
    for (int s = 0; s < 52; ++s)
        codes.insert(19000 + s);
    return codes;
}

// A value of each field that a logger takes and that is not its factory value.
QByteArray sampleValue(const Entry &e, const Field &f)
{
    // A constant field has one allowed value, so that value is the sample whatever its check.
    if (!f.constant.isEmpty())
        return f.constant;
    switch (f.check) {
    case Check::Choice:
        return f.choices.back().value;
    case Check::SixDigits:
        // Setup Password gets different digits from the other six-digit fields, so the two
        // passwords of one entry never carry the same sample.
        return f.label == "Setup Password" ? "654321" : "123456";
    case Check::Phone:
        return "0555123";
    case Check::AlarmDelay:
        return "0030";
    case Check::TimeLapse:
        return "0045";
    case Check::AlarmText:
        // The entry's index goes into the text, so each alarm text entry gets its own message.
        return "PUMP " + QByteArray::number(e.index);
    // Limit leaves the switch to be chosen by role below; any other check yields an empty value.
    case Check::Limit:
        break;
    default:
        return QByteArray();
    }
    // Both sample sets keep upper above high, high above low and low above lower: 20 > 18 > 5 > 4
    // for analog entries, 100 > 40 > 10 > 0 for the rest.
    const bool analog = e.family == Family::Analog;
    switch (f.role) {
    case LimitRole::Upper: return analog ? "20.00" : "100.0";
    case LimitRole::Lower: return analog ? "4.000" : "0.000";
    case LimitRole::Zero: return analog ? "4.000" : "0.000";
    case LimitRole::High: return analog ? "18.00" : "40.00";
    case LimitRole::Low: return analog ? "5.000" : "10.00";
    case LimitRole::None: break;
    }
    return QByteArray();
}

Values sampleValues(const Entry &e)
{
    Values v;
    for (const Field &f : e.fields)
        v.append(sampleValue(e, f));
    // These overrides run after the generic pass, so they win over sampleValue; they index by
    // position and need at least three fields, and seventeen for the relay association.
    if (e.family == Family::UploadSetup)
        v[2] = "12"; // a record count of two digits
    if (e.family == Family::RelayAssociation) {
        // High, low and on at their own kinds of channel.
        v[0] = "1";
        v[2] = "2";
        v[16] = "1";
    }
    return v;
}

// Gathers the wanted codes from pageCodes and from every entry of the two shipped configuration
// files, parsing each file text with its entry on the way, then requires unique entry codes, an
// entry for every wanted code, and a name, template, help and reply rule on every entry and field.
TEST(SettingCatalogue, EveryCodeOfAPageOrAShippedFileHasOneEntry)
{
    std::set<int> wanted = pageCodes();
    for (const char *file : {"/ORVEL-A.cfg", "/ORVEL-B.cfg"}) {
        // The path is built from KASPEN_SOURCE_DIR at compile time, so the test reads the files in
        // the source tree.
        const ConfigOpenResult r = readConfigFile(QStringLiteral(KASPEN_SOURCE_DIR "/resources") + QLatin1String(file));
        ASSERT_EQ(r.status, ConfigOpenResult::Ok) << file;
        for (const auto &[code, text] : r.entries) {
            wanted.insert(code);
            const Entry *e = find(code);
            ASSERT_NE(e, nullptr) << code;
            EXPECT_TRUE(parse(*e, text)) << text.constData();
        }
    }
    std::set<int> seen;
    for (const Entry &e : entries())
        EXPECT_TRUE(seen.insert(e.code).second) << "two entries under " << e.code;
    for (const int code : wanted)
        EXPECT_NE(find(code), nullptr) << code;
    // Every entry names itself, has a template and a help line; every field
    // on a page has a name, and a choice field its choices.
    for (const Entry &e : entries()) {
        EXPECT_FALSE(e.name.isEmpty()) << e.code;
        EXPECT_NE(e.tmpl, nullptr) << e.code;
        EXPECT_FALSE(e.help.isEmpty()) << e.code;
        EXPECT_NE(replyRule(e.exchangeCode), Reply::None) << e.code;
        for (const Field &f : e.fields) {
            EXPECT_FALSE(f.name.isEmpty()) << e.code;
            EXPECT_FALSE(f.help.isEmpty()) << e.code << " " << f.label.constData();
            if (f.check == Check::Choice)
                EXPECT_FALSE(f.choices.empty()) << e.code;
        }
    }
}

// For each entry, builds a command from the sample values, parses it back and requires the same
// values, requires the built text to be canonical already, and requires readable parameters
// whenever the entry has fields; then pins a set of exact texts.
TEST(SettingCatalogue, EachCommandComesApartIntoTheValuesItWasBuiltFrom)
{
    for (const Entry &e : entries()) {
        const Values v = sampleValues(e);
        const QByteArray text = build(e, Pw, v);
        const auto back = parse(e, text);
        ASSERT_TRUE(back) << text.constData();
        // A cleared alarm text carries no message.
        if (e.family == Family::AlarmText && v[0] == "0")
            EXPECT_EQ(back->value(0), "0");
        else
            EXPECT_EQ(*back, v) << text.constData();
        // canonical must leave a freshly built text unchanged, so build already yields the
        // canonical form.
        EXPECT_EQ(canonical(e, text), text);
        // Fails only when an entry with fields yields no readable parameters; an entry without
        // fields may yield none.
        EXPECT_FALSE(readableParameters(e, text).isEmpty() && !e.fields.empty()) << text.constData();
    }
    // The templates and codes as the pages have always sent them.
    const struct {
        int code;
        Values values;
        const char *text;
    } known[] = {
        {codes::LogInterval, {"5"}, "222222#SA:5#"},
        {codes::UploadSetup, {"12", "0", "1"}, "222222#SD:12,0,1#"},
        {codes::ControlCentre, {"", "9"}, "222222#CP:!,9#"},
        {codes::AlarmPhoneBase + 3, {"0555"}, "222222#AP3:0555!#"},
        {codes::Sensor1, {"2", "35.00", "-5.00"}, "222222#AD13:2,35.00,-5.00#"},
        {codes::ScaledSensorBase + 3, {"1.000", "0.000", "1.000", "2", "30.00", "10.00"},
         "222222#AD07:1.000,0.000,1.000,2,30.00,10.00#"},
        {codes::AnalogBase + 4, {"20.00", "4.000", "4.000", "1", "18.00", "5.000"}, "222222#AD04:20.00,4.000,4.000,1,18.00,5.000#"},
        {codes::DelayBase + 3, {"0015"}, "222222#TD3:0015#"},
        {codes::PulseBase + 2, {"00000123"}, "222222#LP2:00000123#"},
        {codes::RelayTimeLapse + 10, {"0030"}, "222222#OT1:0030#"},
        {codes::RelaySwitch + 20, {"1"}, "222222#O2:1#"},
        {19017, {"1", "Door open"}, "222222#SMSSET17:1,09,Door open#"},
        {19015, {"0", ""}, "222222#SMSSET15:0#"},
    };
    // The rows show the formats: an empty control-centre value is written as !, an alarm phone
    // ends in !, an SMS setting with 0 drops its message so {0, ""} becomes #SMSSET15:0#, and with
    // 1 a field 09 appears that is not among the values.
    for (const auto &k : known)
        EXPECT_EQ(build(*find(k.code), Pw, k.values), k.text);
}

// build -> the simulated logger applies it -> its read -> rebuilt: the same text.
TEST(SettingCatalogue, TheCommandRebuiltFromItsReadIsTheCommandTheLoggerWasSetWith)
{
    // A fixed clock keeps the logger's time-dependent answers the same on every run.
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 30));
    sim::Logger logger(sim::LoggerState::defaults(sim::Model::B, now));
    logger.setClock([now] { return now; });
    int checked = 0;
    for (const Entry &e : entries()) {
        // Actions and entries without a read cannot be checked by reading back, so they are
        // skipped and not counted.
        if (e.action || e.read == Read::None)
            continue;
        const bool relay = e.family == Family::RelaySwitch || e.family == Family::RelayTimeLapse
            || e.family == Family::RelayAssociation;
        const ReadRequest r = readOf(e);
        // A relay entry past the logger's relay count is checked the other way: fromRead must find
        // nothing in the read.
        if (relay && e.index > logger.state().relayCount()) {
            // A relay the logger does not have: its read does not report it.
            EXPECT_FALSE(fromRead(e, logger.answer(readCommand(r, logger.state().enquiryPassword)))) << e.code;
            continue;
        }
        // The setup password is taken from the logger's current state, since an earlier entry in
        // the loop may have changed it.
        const QByteArray sent = build(e, logger.state().setupPassword, sampleValues(e));
        ASSERT_EQ(logger.answer(sent), "Set success!") << sent.constData();
        const auto back = fromRead(e, logger.answer(readCommand(r, logger.state().enquiryPassword)));
        ASSERT_TRUE(back) << sent.constData() << " read by " << readName(r).toStdString();
        // (The password command has just changed the password itself.)
        EXPECT_EQ(canonical(e, build(e, sent.left(6), *back)), canonical(e, sent))
            << readName(r).toStdString();
        ++checked;
    }
    // A floor on the count catches a catalogue or read mapping that quietly skips most entries.
    EXPECT_GT(checked, 100);
}

// Reads each written form through valueFromPerson for a field of fieldsOf(OrvelB, 4) found by
// name, and checks the value taken or that a refusal comes with a reason; then checks lookup,
// near-name suggestions and shownValue.
TEST(SettingCatalogue, ValuesAsPeopleWriteThem)
{
    const auto fields = fieldsOf(OrvelB, 4);
    auto field = [&](const char *name) { return findField(fields, QString::fromLatin1(name)).value().def(); };
    const struct {
        const char *name;
        const char *written;
        const char *value; // nullptr: refused
    } cases[] = {
        {"Data Logging Interval", "15 Minute", "2"},
        {"data logging interval", "15", "2"},
        {"Data Logging Interval", "1", "5"},
        {"Data Logging Interval", "7", nullptr},
        {"SMS Upload Interval", "1", nullptr}, // 01 Minute or 01 Hour
        {"SMS Upload Interval", "1 hour", "5"},
        {"Ethernet Upload Interval", "05 Second", "12"},
        {"Temperature Sensor_2 Alert High", "-10.5", "-10.5"},
        {"Temperature Sensor_2 Alert High", "35 \u00B0C", "35"},
        {"Temperature Sensor_2 Operation Mode", "capture & alert enable", "2"},
        {"Temperature Sensor_2 Operation Mode", "2", "2"},
        {"Relay_1 Humidity", "H", "1"},
        {"Relay_1 IN1", "on", "1"},
        {"Date/Time", "2025-01-02 03:04", "2501020304"},
        {"Pulse Input_02", "42", "42"},
    };
    // For Data Logging Interval both "15 Minute" and a bare "15" become 2 and "1" becomes 5, while
    // "7" is refused; names match regardless of case, and a unit such as °C is dropped from a
    // number.
    for (const auto &c : cases) {
        QString why;
        const auto v = valueFromPerson(field(c.name), QString::fromUtf8(c.written), &why);
        if (c.value)
            EXPECT_EQ(v.value_or("(refused)"), c.value) << c.name << " " << c.written;
        else
            EXPECT_FALSE(v) << c.name << " " << c.written;
        // Every refusal must fill why, so a person is told the reason.
        if (!v)
            EXPECT_FALSE(why.isEmpty());
    }
    // The OrvelA field set has no Ethernet Upload Interval, so the lookup there fails.
    EXPECT_FALSE(findField(fieldsOf(OrvelA, 2), QStringLiteral("Ethernet Upload Interval")));
    EXPECT_TRUE(closestNames(fields, QStringLiteral("Data Loging Intervall")).contains(QStringLiteral("Data Logging Interval")));
    // shownValue turns the ten-digit form back into the written date layout and adds the unit to a
    // temperature.
    EXPECT_EQ(shownValue(field("Date/Time"), "2403051407"), "2024-03-05 14:07");
    EXPECT_EQ(shownValue(field("Temperature Sensor_1 Alert High"), "35.00"), "35.00 \u00B0C");
}

} // namespace
