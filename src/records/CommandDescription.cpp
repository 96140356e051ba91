/*
 * Turns a recorded command text, given without its password, into the batch list's object and
 * parameters. describeCommand drops every '#', takes the first entry of a marker table whose text
 * occurs anywhere in the command, and runs that entry's special function and then its steps. It
 * then spreads the commas and splits the text at its first ':'. The table is built once, from the
 * setting catalogue's names and listed codes. showCommand puts the catalogue's name and readable
 * fields in place of that text when the catalogue knows the code and can parse the text.
 */
#include "records/CommandDescription.h"

#include "protocol/CommandCodes.h"
#include "protocol/SettingCatalogue.h"

#include <functional>
#include <vector>

namespace kaspen {

namespace {

// One step of a description: either replace every occurrence of a text, or
// map the value field as a whole (the text after the first ':' up to the
// next ',' or the end). Codes are mapped as whole fields so that a label
// produced by one code is never taken for another code ("04" -> "05 Minute"
// must not become "15 Minute Minute"), and record counts stay numbers.
struct Step {
    enum Kind { Replace, MapField } kind;
    QByteArray from, to;                                  // Replace
    std::vector<std::pair<QByteArray, QByteArray>> map;   // MapField
};

Step rep(const QByteArray &from, const QByteArray &to) { return {Step::Replace, from, to, {}}; }
Step mapField(std::vector<std::pair<QByteArray, QByteArray>> m) { return {Step::MapField, {}, {}, std::move(m)}; }

// Replace steps run before MapField steps, so the colon found is the one after the object name; a
// field matching no key is left as it is.
void applyStep(QByteArray &t, const Step &s)
{
    if (s.kind == Step::Replace) {
        t.replace(s.from, s.to);
        return;
    }
    const qsizetype colon = t.indexOf(':');
    if (colon < 0)
        return;
    // "SD:04,0,12" becomes "<name>:04,0,12" after its first step, so the field is "04" and only
    // those two bytes are swapped for the label.
    qsizetype end = t.indexOf(',', colon + 1);
    if (end < 0)
        end = t.size();
    const QByteArray field = t.mid(colon + 1, end - colon - 1);
    for (const auto &[key, label] : s.map) {
        if (field == key) {
            t.replace(colon + 1, field.size(), label);
            return;
        }
    }
}

// Markers are matched with contains() and the first hit wins, so table order decides: "OT" and
// "OC" must come before the bare "O".
struct Marker {
    QByteArray marker;
    std::vector<Step> steps;
    // Replaces the steps where the code decides (the analog channels, the relays).
    std::function<void(int code, QByteArray &t)> special;
};

void describeAnalog(int code, QByteArray &t)
{
    if (code == codes::Tunneling)
        return; // tunnelled text, shown as it is
    // The humidity and temperature sensors by the catalogue's names; every
    // other channel by its number.
    const settings::Entry *e = settings::find(code);
    const bool sensor = e
        && (e->family == settings::Family::Humidity || e->family == settings::Family::Sensor
            || e->family == settings::Family::ScaledSensor);
    if (!sensor) {
        t.replace("AD", "Analog Channel ");
        return;
    }
    // Every occurrence of the text's first four bytes is replaced by the sensor's catalogue name,
    // not only the leading one.
    const QByteArray head = t.left(4);
    if (!head.isEmpty())
        t.replace(head, e->name);
}

void describeRelay(int code, QByteArray &t)
{
    // These two codes keep their text unchanged.
    if (code == 19041 || code == 19015)
        return;
    // "O2:1" becomes "Relay2:On".
    t.replace("O", "Relay");
    t.replace(":1", ":On");
    t.replace(":0", ":Off");
}

// The batch list's words for a field's codes, from the catalogue.
std::vector<std::pair<QByteArray, QByteArray>> listedCodes(const settings::Field &f)
{
    std::vector<std::pair<QByteArray, QByteArray>> map;
    // Choices without a listed word are skipped, and the catalogue's order is kept; applyStep uses
    // the first key that matches.
    for (const settings::Choice &c : f.choices)
        if (!c.listed.isEmpty())
            map.push_back({c.value, c.listed});
    return map;
}

const settings::Entry &entry(settings::Family family)
{
    return settings::entryOf(family);
}

QByteArray objectOf(settings::Family family)
{
    return entry(family).name + ':';
}

const std::vector<Marker> &markers()
{
    using settings::Family;
    // A function-local static, so the table is built once on first use.
    static const std::vector<Marker> table = [] {
        std::vector<Marker> m;
        m.push_back({"ST", {rep("ST:", objectOf(Family::StationId))}, {}});
        m.push_back({"PS", {rep("PS:", objectOf(Family::Passwords))}, {}});
        m.push_back({"TM:", {rep("TM:", objectOf(Family::DateTime))}, {}});
        m.push_back({"SA",
                     {rep("SA:", objectOf(Family::LogInterval)), mapField(listedCodes(entry(Family::LogInterval).fields[0]))},
                     {}});
        m.push_back({"SD",
                     {rep("SD:", objectOf(Family::UploadSetup)), mapField(listedCodes(entry(Family::UploadSetup).fields[0])),
                      rep(",0,", ", Live Data , Record Count: "), rep(",1,", ", Packet Data,  Record Count: ")},
                     {}});
        // '!' pins the interval code: "CP:123!,04" becomes "<name>:Centre Number:123, Upload
        // Interval!:04", then "!:04" turns into ": <listed word>".
        std::vector<Step> cp = {rep("CP:", objectOf(Family::ControlCentre) + "Centre Number:"),
                                rep("!,", ", Upload Interval!:")};
        for (const auto &[value, listed] : listedCodes(entry(Family::ControlCentre).fields[1]))
            cp.push_back(rep("!:" + value, ": " + listed));
        m.push_back({"CP", cp, {}});
        m.push_back({"AP", {rep("AP", "Alarm Phone")}, {}});
        m.push_back({"AD", {}, describeAnalog});
        m.push_back({"PA:", {rep("PA:", objectOf(Family::InputModes))}, {}});
        // Replaces every ':', so "LP1:0" becomes "Pulse 1 Start Zero:0".
        m.push_back({"LP", {rep("LP", "Pulse "), rep(":", " Start Zero:")}, {}});
        m.push_back({"PL:", {rep("PL:", objectOf(Family::GsmBand)), mapField(listedCodes(entry(Family::GsmBand).fields[0]))},
                     {}});
        m.push_back({"OT", {rep("OT", "Relay"), rep(":", " Time Lapse ( Seconds ):")}, {}});
        m.push_back({"OC", {rep("OC", "Relay"), rep(":", " Associated Alarms:")}, {}});
        m.push_back({"O", {}, describeRelay});
        m.push_back({"DR:", {rep("DR:", "MODBUS Address:")}, {}});
        m.push_back({"ID:", {rep("ID:", "Access Point:"), rep("!", "")}, {}});
        m.push_back({"IP:", {rep("IP:", "GPRS Server IP:"), rep("!", "")}, {}});
        m.push_back({"IY:", {rep("IY:", "Domain Name:"), rep("!", "")}, {}});
        m.push_back({"IH:", {rep("IH:", "Server Port:")}, {}});
        m.push_back({"IU:", {rep("IU:", "Protocol:"), mapField({{"1", "UDP"}, {"0", "TCP"}})}, {}});
        m.push_back({"IT:", {rep("IT:", "Acknowledge Interval:")}, {}});
        m.push_back({"IR:", {rep("IR:", "Reconnect Interval:")}, {}});
        for (int n = 1; n <= 4; ++n) {
            const QByteArray key = "MUS" + QByteArray::number(n) + ":";
            // MUS1 to MUS4 become Analog Channel 7 to 10.
            m.push_back({key, {rep(key.constData(), ("Analog Channel " + QByteArray::number(n + 6) + ":").constData())}, {}});
        }
        for (int n = 5; n <= 8; ++n) {
            const QByteArray key = "MUS" + QByteArray::number(n) + ":";
            // MUS5 to MUS8 become Puls Channel 3 to 6.
            m.push_back({key, {rep(key.constData(), ("Puls Channel " + QByteArray::number(n - 2) + ":").constData())}, {}});
        }
        m.push_back({"BT:", {rep("BT:", "RS485-COM Bytesize and StopBits:")}, {}});
        m.push_back({"DY:", {rep("DY:", "RS485-COM Delay:")}, {}});
        return m;
    }();
    return table;
}

} // namespace

CommandDescription describeCommand(int code, const QByteArray &textWithoutPassword)
{
    QByteArray t = textWithoutPassword;
    // Done before matching, so both the markers and the steps see the text without its '#'
    // delimiters.
    t.replace("#", "");
    for (const Marker &m : markers()) {
        if (!t.contains(m.marker))
            continue;
        if (m.special)
            m.special(code, t);
        for (const Step &s : m.steps)
            applyStep(t, s);
        // Only the first matching marker is applied.
        break;
    }
    // Spread after the steps so that mapField and the Replace steps still see bare commas.
    t.replace(",", "   ,   ");
    const qsizetype colon = t.indexOf(':');
    // With no colon the whole text becomes the parameters and the object is empty.
    if (colon < 0)
        return {QByteArray(), t};
    return {t.left(colon), t.mid(colon + 1)};
}

ShownCommand showCommand(int code, const QByteArray &textWithoutPassword)
{
    const CommandDescription raw = describeCommand(code, textWithoutPassword);
    ShownCommand shown{QString::fromLocal8Bit(raw.object), QString::fromLocal8Bit(raw.parameters)};
    const settings::Entry *e = settings::find(code);
    // An unknown code, or a text that does not parse as its code's command, keeps
    // describeCommand's wording.
    if (!e || !settings::parse(*e, textWithoutPassword))
        return shown;
    shown.object = QString::fromLocal8Bit(e->name);
    const QString readable = settings::readableParameters(*e, textWithoutPassword);
    // An empty readable text keeps describeCommand's parameters, while the object still takes the
    // catalogue's name.
    if (!readable.isEmpty())
        shown.parameters = readable;
    return shown;
}

} // namespace kaspen
