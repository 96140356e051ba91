// The entries of the catalogue of settings, in the order of the pages.

#include "protocol/SettingCatalogue.h"

#include "protocol/AlarmSlots.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandText.h"

#include <algorithm>

namespace kaspen::settings {

namespace {

// Units shown beside the limit fields of the temperature, humidity and current channels.
const QString DegC = QStringLiteral("\u00B0C");
const QString PercentRh = QStringLiteral("%RH");
const QString MilliAmp = QStringLiteral("mA");

// Pads to two digits: 3 gives "03" and 13 stays "13". This builds keys such as "AD03" and names
// such as "Analog Channel 03".
QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

// An entry whose exchange runs under its own code (the relays' do not).
Entry makeEntry(int code, Family family, int index, const QByteArray &key, const QByteArray &name, const char *tmpl,
                Read read, const QString &page, const QString &help)
{
    // exchangeCode starts equal to code. relayEntry overrides it, so all relay entries of one
    // family share a single exchange code.
    Entry e;
    e.code = code;
    e.exchangeCode = code;
    e.family = family;
    e.index = index;
    e.key = key;
    e.name = name;
    e.tmpl = tmpl;
    e.read = read;
    e.page = page;
    e.help = help;
    return e;
}

// ---- fields ------------------------------------------------------------------

Field choiceField(const QByteArray &label, const QString &name, std::vector<Choice> choices, const QString &help)
{
    Field f;
    f.label = label;
    f.name = name;
    f.check = Check::Choice;
    f.choices = std::move(choices);
    // A field with a single choice takes that choice's value as its constant; for example, Digital
    // Input_05 is always "0".
    if (f.choices.size() == 1)
        f.constant = f.choices.front().value;
    f.help = help;
    return f;
}

Field textField(const QByteArray &label, const QString &name, Check check, const QString &help)
{
    Field f;
    f.label = label;
    f.name = name;
    f.check = check;
    f.help = help;
    return f;
}

Field constantField(const QByteArray &label, const QByteArray &constant, const QString &help)
{
    // A constant field is named after its label, is kept off the page and carries the value it
    // always sends.
    Field f;
    f.label = label;
    f.name = QString::fromLatin1(label);
    f.onPage = false;
    f.constant = constant;
    f.help = help;
    return f;
}

Field idField(const QByteArray &label, const QString &help)
{
    // For six-digit IDs and passwords, typing stops at six characters and accepts digits only.
    Field f = textField(label, QString::fromLatin1(label), Check::SixDigits, help);
    f.typingLimit = 6;
    f.digitsOnly = true;
    return f;
}

Field phoneField(const QString &name, const QString &help)
{
    // The label is the field name converted to Latin-1.
    Field f = textField(name.toLatin1(), name, Check::Phone, help);
    f.bang = true;
    return f;
}

std::vector<Choice> modeChoices()
{
    return {{"0", "Disable"}, {"1", "Capture Enable"}, {"2", "Capture & Alert Enable"}};
}

Field modeField(const QString &owner)
{
    // The owner is put in front of the name, as in "Temperature Sensor_3 Operation Mode", so that
    // the mode fields of different channels have different names.
    return choiceField("Operation Mode", owner + QStringLiteral(" Operation Mode"), modeChoices(),
                       QStringLiteral("Whether the channel is logged, and whether it raises alerts too."));
}

Field limitField(const QByteArray &label, const QString &owner, LimitRole role, const QString &unit, const Range *range,
                 int typingLimit, const QString &help)
{
    // The name is the owner, a space and the label, as in "Humidity Sensor Alert High". range may
    // be null, as it is for scale limits and for the alerts of the mA channels.
    Field f = textField(label, owner + QLatin1Char(' ') + QString::fromLatin1(label), Check::Limit, help);
    f.role = role;
    f.unit = unit;
    f.range = range;
    f.typingLimit = typingLimit;
    return f;
}

// ---- Device Setup ------------------------------------------------------------

const QString DeviceSetup = QStringLiteral("Device Setup");

Entry deviceEntry(int code, Family family, const QByteArray &key, const QByteArray &name, const char *tmpl,
                  std::vector<Field> fields, const QString &help)
{
    // Every Device Setup entry has index 0, is read from Block1 and answers under
    // Reply::DeviceSetup. Alarm phones set their own index afterwards.
    Entry e = makeEntry(code, family, 0, key, name, tmpl, Read::Block1, DeviceSetup, help);
    e.fields = std::move(fields);
    e.reply = Reply::DeviceSetup;
    return e;
}

void addDeviceSetup(std::vector<Entry> &out)
{
    // Pushed first, so the Station ID entry is what at() and entryOf() fall back to.
    out.push_back(deviceEntry(codes::StationId, Family::StationId, "ST", "Station ID", templates::StationId,
                              {idField("Station ID", QStringLiteral("Six digits; shorter IDs are padded with zeros."))},
                              QStringLiteral("The logger's station ID; the phone book entry takes the new ID.")));
    out.push_back(deviceEntry(
        codes::Passwords, Family::Passwords, "PS", "Password", templates::Passwords,
        {idField("Enquiry Password", QStringLiteral("The password of reads, six digits.")),
         idField("Setup Password", QStringLiteral("The password of settings, six digits."))},
        QStringLiteral("The logger's two passwords; the phone book entry takes the new ones.")));

    Entry tm = deviceEntry(codes::DateTime, Family::DateTime, "TM", "Date / Time", templates::DateTime,
                           {textField("Date/Time", QStringLiteral("Date/Time"), Check::DateTime,
                                      QStringLiteral("The logger's clock, written yymmddHHMM."))},
                           QStringLiteral("Sets the logger's clock; the clock runs on, so it is not compared."));
    tm.action = true;
    out.push_back(tm);

    // SA codes do not follow list order: "01 Minute" is 5.
    out.push_back(deviceEntry(codes::LogInterval, Family::LogInterval, "SA", "Data Logging Interval",
                              templates::LogInterval,
                              {choiceField("Data Logging Interval", QStringLiteral("Data Logging Interval"),
                                           {{"0", "00", "No Upload"},
                                            {"5", "01 Minute"},
                                            {"1", "05 Minute", "05 Minute"},
                                            {"2", "15 Minute", "15 Minute"},
                                            {"3", "30 Minute", "30 Minute"},
                                            {"4", "60 Minute", "60 Minute"}},
                                           QStringLiteral("How often the logger stores a data record; 00 stores none."))},
                              QStringLiteral("How often the logger stores a data record.")));

    // SD codes: "05 Second" and "15 Second" are 12 and 13.
    const std::vector<Choice> upload = {
        {"00", "00", "No Upload"},         {"12", "05 Second"},
        {"13", "15 Second"},               {"01", "30 Second", "30 Second"},
        {"02", "01 Minute", "01 Minute"}, {"03", "02 Minute", "02 Minute"},
        {"04", "05 Minute", "05 Minute"}, {"05", "15 Minute", "15 Minute"},
        {"06", "30 Minute", "30 Minute"}, {"07", "01 Hour", "01 Hour"},
        {"08", "02 Hour", "02 Hour"},     {"09", "06 Hour", "06 Hour"},
        {"10", "12 Hour", "12 Hour"},     {"11", "24 Hour", "24 Hour"},
    };
    // Upload Mode always sends "0" but keeps both choices under Check::Choice, so choiceOf can
    // still name a value "1" that a read returns.
    Field mode = constantField("Upload Mode", "0", QStringLiteral("The page always sends 0, Live Data."));
    mode.check = Check::Choice;
    mode.choices = {{"0", "Live Data"}, {"1", "Packet Data"}};
    Field count = constantField("Record Count", "1", QStringLiteral("The page always sends 1."));
    Entry sd = deviceEntry(codes::UploadSetup, Family::UploadSetup, "SD", "GPRS Upload Setup", templates::UploadSetup,
                           {choiceField("Ethernet Upload Interval", QStringLiteral("Ethernet Upload Interval"), upload,
                                        QStringLiteral("How often the logger sends its data over Ethernet; 00 never.")),
                            mode, count},
                           QStringLiteral("How the logger uploads its data over Ethernet (ORVEL-B)."));
    // The entry applies only to OrvelB models.
    sd.models = OrvelB;
    out.push_back(sd);

    std::vector<Choice> sms;
    const char *smsTexts[] = {"00",        "01 Minute", "05 Minute", "15 Minute", "30 Minute",
                              "01 Hour",   "02 Hour",   "06 Hour",   "12 Hour",   "24 Hour"};
    // SMS codes follow list order: value i is the i-th text, from "0" to "9". Value 0 alone gets
    // "No Upload" as its third member.
    for (int i = 0; i < 10; ++i)
        sms.push_back({QByteArray::number(i), smsTexts[i], i == 0 ? QByteArray("No Upload") : QByteArray(smsTexts[i])});
    out.push_back(deviceEntry(
        codes::ControlCentre, Family::ControlCentre, "CP", "SMS Upload Setup", templates::ControlCentre,
        {phoneField(QStringLiteral("Control Centre Number"),
                    QStringLiteral("The number the logger sends its SMS uploads to; may be empty.")),
         choiceField("SMS Upload Interval", QStringLiteral("SMS Upload Interval"), sms,
                     QStringLiteral("How often the logger sends its data by SMS; 00 never."))},
        QStringLiteral("Where and how often the logger uploads its data by SMS.")));

    for (int n = 1; n <= 8; ++n) {
        // Eight entries, AP1 to AP8, with codes AlarmPhoneBase + 1 to + 8. Index n picks one out
        // through entryOf(Family::AlarmPhone, n).
        Entry ap = deviceEntry(codes::AlarmPhoneBase + n, Family::AlarmPhone, "AP" + QByteArray::number(n),
                               "Alarm Phone" + QByteArray::number(n), templates::AlarmPhone,
                               {phoneField(QStringLiteral("Alarm Phone Number %1").arg(n),
                                           QStringLiteral("A number the logger sends its alarms to; may be empty."))},
                               QStringLiteral("Alarm phone number %1.").arg(n));
        ap.index = n;
        ap.indexArg = true;
        out.push_back(ap);
    }
}

// ---- Analog Channel -----------------------------------------------------------

const QString AnalogPage = QStringLiteral("Analog Channel");

Entry analogEntry(int code, Family family, int channel, const QByteArray &name, const char *tmpl, bool indexArg,
                  std::vector<Field> fields, const QString &help)
{
    // The key is "AD" plus the channel in two digits, so channel 13 is "AD13" and the humidity
    // sensor's channel 0 is "AD00". Every analog entry is read from Block2.
    Entry e = makeEntry(code, family, channel, "AD" + twoDigits(channel), name, tmpl, Read::Block2, AnalogPage, help);
    e.indexArg = indexArg;
    e.fields = std::move(fields);
    return e;
}

QString sensorName(int n)
{
    return QStringLiteral("Temperature Sensor_%1").arg(n);
}

// The pair every temperature sensor has; sensors 1 and 2 limit typing to five characters.
std::vector<Field> sensorAlerts(int n, int typingLimit)
{
    // Three fields: the mode, then the high and low alert limits in °C, checked against
    // TemperatureRange.
    const QString owner = sensorName(n);
    return {modeField(owner),
            limitField("Alert High", owner, LimitRole::High, DegC, &TemperatureRange, typingLimit,
                       QStringLiteral("The temperature above which the sensor raises its high alert.")),
            limitField("Alert Low", owner, LimitRole::Low, DegC, &TemperatureRange, typingLimit,
                       QStringLiteral("The temperature below which the sensor raises its low alert; below Alert High."))};
}

std::vector<Field> scaleFields(const QString &owner, const QString &unit, bool onPage, bool readOnly, int typingLimit)
{
    std::vector<Field> f = {
        limitField("Upper Limit", owner, LimitRole::Upper, unit, nullptr, typingLimit,
                   QStringLiteral("The reading at the top of the input's span.")),
        limitField("Lower Limit", owner, LimitRole::Lower, unit, nullptr, typingLimit,
                   QStringLiteral("The reading at the bottom of the input's span; below Upper Limit.")),
        limitField("Start Zero", owner, LimitRole::Zero, unit, nullptr, typingLimit,
                   QStringLiteral("The reading the channel starts from; from Lower Limit up to below Upper Limit.")),
    };
    // Temperature sensors 3 to 8: the page sends the scale as 1.000, 0.000, 1.000.
    const QByteArray constants[] = {"1.000", "0.000", "1.000"};
    for (size_t i = 0; i < f.size(); ++i) {
        Field &x = f[i];
        x.onPage = onPage;
        x.readOnly = readOnly;
        // Off the page, the three limits lose their check, role and unit and always send 1.000,
        // 0.000, 1.000. constants[i] follows the order of f: Upper, Lower, Zero.
        if (!onPage) {
            x.check = Check::None;
            x.role = LimitRole::None;
            x.unit.clear();
            x.constant = constants[i];
            x.help = QStringLiteral("The page always sends 1.000, 0.000, 1.000.");
        }
    }
    return f;
}

void addAnalogChannel(std::vector<Entry> &out)
{
    // Sensors 1 and 2 are AD13 and AD14 (three fields); 3 to 8 are AD07 to
    // AD12, whose first three fields the page sends as 1.000, 0.000, 1.000.
    for (int n = 1; n <= 8; ++n) {
        const QByteArray name = sensorName(n).toLatin1();
        const QString help = QStringLiteral("Temperature sensor %1: operation mode and alert limits.").arg(n);
        // Sensors 1 and 2 use channel 12 + n, giving AD13 and AD14. Each has its own template, no
        // index argument and three fields.
        if (n <= 2) {
            out.push_back(analogEntry(n == 1 ? codes::Sensor1 : codes::Sensor2, Family::Sensor, 12 + n, name,
                                      n == 1 ? templates::Analog13 : templates::Analog14, false, sensorAlerts(n, 5), help));
            continue;
        }
        // Sensors 3 to 8 get the three constant scale fields followed by the three alert fields,
        // six in all. Channel n + 4 gives AD07 to AD12.
        std::vector<Field> fields = scaleFields(sensorName(n), QString(), false, false, 0);
        for (Field &f : sensorAlerts(n, 0))
            fields.push_back(f);
        Entry e = analogEntry(codes::ScaledSensorBase + n, Family::ScaledSensor, n + 4, name, templates::AnalogLimits,
                              true, fields, help);
        out.push_back(e);
    }
    for (int n = 1; n <= 8; ++n) {
        const QString name = sensorName(n) + QStringLiteral(" Alarm Delay Time");
        // The delay entries TD1 to TD8 are read from Block4 and follow the eight sensor entries on
        // the same page.
        Entry td = makeEntry(codes::DelayBase + n, Family::AlarmDelay, n, "TD" + QByteArray::number(n), name.toLatin1(),
                             templates::TempDelay, Read::Block4, AnalogPage,
                             QStringLiteral("The alarm delay of temperature sensor %1.").arg(n));
        // Each delay entry passes its sensor number as the index argument.
        td.indexArg = true;
        // No typing limit: the change rule refuses a fifth character with its message.
        td.fields = {textField("Alarm Delay Time", name, Check::AlarmDelay,
                               QStringLiteral("How long the temperature must stay beyond a limit before the alarm."))};
        out.push_back(td);
    }

    const QString humidity = QStringLiteral("Humidity Sensor");
    // Humidity shows its scale but read-only, then its mode and alerts: six fields on channel 0.
    std::vector<Field> h = scaleFields(humidity, PercentRh, true, true, 5);
    h.push_back(modeField(humidity));
    h.push_back(limitField("Alert High", humidity, LimitRole::High, PercentRh, &HumidityRange, 5,
                           QStringLiteral("The humidity above which the sensor raises its high alert.")));
    h.push_back(limitField("Alert Low", humidity, LimitRole::Low, PercentRh, &HumidityRange, 5,
                           QStringLiteral("The humidity below which the sensor raises its low alert; not above Alert High.")));
    // Only the first three fields, the scale limits, get the calibration note.
    for (int i = 0; i < 3; ++i)
        h[size_t(i)].help += QStringLiteral(" Set by the humidity calibration.");
    out.push_back(analogEntry(codes::Humidity, Family::Humidity, 0, "Humidity Sensor", templates::AnalogLimits, true, h,
                              QStringLiteral("The humidity sensor (AD00): set only after a calibration.")));

    for (int n = 1; n <= 6; ++n) {
        // Analog channels 1 to 6 (AD01 to AD06) are in mA. Each has three editable scale limits, a
        // mode and high and low alerts, with no fixed range on the alerts.
        const QString owner = QStringLiteral("Analog Channel %1").arg(QString::fromLatin1(twoDigits(n)));
        std::vector<Field> fields = scaleFields(owner, MilliAmp, true, false, 5);
        fields.push_back(modeField(owner));
        fields.push_back(limitField("Alert High", owner, LimitRole::High, MilliAmp, nullptr, 5,
                                    QStringLiteral("The reading above which the channel raises its high alert; "
                                                   "above Lower Limit, up to Upper Limit.")));
        fields.push_back(limitField("Alert Low", owner, LimitRole::Low, MilliAmp, nullptr, 5,
                                    QStringLiteral("The reading below which the channel raises its low alert; "
                                                   "from Lower Limit up to below Upper Limit.")));
        out.push_back(analogEntry(codes::AnalogBase + n, Family::Analog, n, owner.toLatin1(), templates::AnalogLimits,
                                  true, fields, QStringLiteral("Analog channel %1 (Analog_%2).").arg(n).arg(QString::fromLatin1(twoDigits(n)))));
    }
}

// ---- Digital/Pulse Channel ------------------------------------------------------

const QString DigitalPage = QStringLiteral("Digital/Pulse Channel");

void addDigitalChannel(std::vector<Entry> &out)
{
    // A single entry holds the power source and all ten inputs: eleven choice fields in that
    // order, read from Block2.
    Entry pa = makeEntry(codes::InputModes, Family::InputModes, 0, "PA", "Digital / Pulse Channel", templates::DigitalModes,
                         Read::Block2, DigitalPage,
                         QStringLiteral("What the logger does with its power source and digital inputs."));
    // "AC Power Resume Alarm" and "AC Power Loss Alarm" only show what a read brought.
    pa.fields.push_back(choiceField("Power Source", QStringLiteral("Power Source"),
                                    {{"0", "No Alarm"},
                                     {"2", "AC Power Resume Alarm", {}, false},
                                     {"3", "AC Power Loss Alarm", {}, false},
                                     {"4", "AC Power Resume/Loss Alarm"}},
                                    QStringLiteral("Whether a loss or return of the power supply raises an alarm.")));
    // Inputs 1 to 3 pick from these five choices. Input 4 and inputs 5 to 10 have a single choice
    // each, so their constant is "0".
    const std::vector<Choice> input = {{"0", "Channel Disable"},
                                       {"1", "Pulse Channel Enable"},
                                       {"2", "NO - Close Triggered Alarm"},
                                       {"3", "NC - Open Triggered Alarm"},
                                       {"4", "Change State Triggered Alarm"}};
    for (int n = 1; n <= 10; ++n) {
        const QString name = QStringLiteral("Digital Input_%1").arg(QString::fromLatin1(twoDigits(n)));
        if (n <= 3)
            pa.fields.push_back(choiceField(name.toLatin1(), name, input,
                                            QStringLiteral("Counts pulses, raises an alarm on a contact, or is off.")));
        else if (n == 4)
            pa.fields.push_back(choiceField(name.toLatin1(), name, {{"0", "On/Off Channel"}},
                                            QStringLiteral("An on/off input; the page always sends 0.")));
        else
            pa.fields.push_back(choiceField(name.toLatin1(), name, {{"0", "Channel Disable"}},
                                            QStringLiteral("Not used; the page always sends 0.")));
    }
    out.push_back(pa);

    for (int n = 1; n <= 3; ++n) {
        // The logger counts on from it: its status shows the running count, no
        // read shows the start.
        Entry lp = makeEntry(codes::PulseBase + n, Family::PulseStart, n, "LP" + QByteArray::number(n),
                             "Pulse " + QByteArray::number(n) + " Start Zero", templates::PulseStart, Read::None, DigitalPage,
                             QStringLiteral("Presets the counter of pulse input %1; the logger counts on from it.").arg(n));
        lp.indexArg = true;
        const QString name = QStringLiteral("Pulse Input_%1").arg(QString::fromLatin1(twoDigits(n)));
        Field f = textField(name.toLatin1(), name, Check::PulseStart,
                            QStringLiteral("The count pulse input %1 starts from; padded with zeros to eight digits.").arg(n));
        f.typingLimit = 8;
        f.unit = QStringLiteral("pulses");
        lp.fields = {f};
        lp.action = true;
        out.push_back(lp);
    }
}

// ---- Relay Output ---------------------------------------------------------------

const QString RelayPage = QStringLiteral("Relay Output");

// Maps the 20 positions of an OC entry to labels: 0 is Humidity, 1 to 6 are AD01 to AD06, 7 to 12
// are Temperature_3 to Temperature_8, 13 and 14 are Temperature_1 and Temperature_2, 15 is Power
// Source, and 16 to 19 are IN1 to IN4.
QByteArray associationLabel(int position)
{
    if (position == 0)
        return "Humidity";
    if (position <= 6)
        return "AD0" + QByteArray::number(position);
    if (position <= 12)
        return "Temperature_" + QByteArray::number(position - 4);
    if (position <= 14)
        return "Temperature_" + QByteArray::number(position - 12);
    if (position == 15)
        return "Power Source";
    return "IN" + QByteArray::number(position - 15);
}

Entry relayEntry(int base, int n, Family family, const QByteArray &key, const QByteArray &name, const char *tmpl,
                 Read read, const QString &help)
{
    // The code is base + 10 * n, so relay 2 gets base + 20 and each relay entry has its own code,
    // while exchangeCode stays base for all of them. The key is the prefix plus n, as in "OT2".
    Entry e = makeEntry(base + 10 * n, family, n, key + QByteArray::number(n), name, tmpl, read, RelayPage, help);
    e.exchangeCode = base;
    e.indexArg = true;
    return e;
}

void addRelays(std::vector<Entry> &out)
{
    // Each relay gets three entries, in this order: the switch (O, read from the status), the time
    // lapse (OT, Block1) and the associated alarms (OC, Block3).
    for (int n = 1; n <= MaxRelays; ++n) {
        const QString relay = QStringLiteral("Relay_%1").arg(n);
        const QByteArray object = "Relay" + QByteArray::number(n);
        Entry o = relayEntry(codes::RelaySwitch, n, Family::RelaySwitch, "O", object, templates::RelaySwitch, Read::Status,
                             QStringLiteral("Switches relay %1 on or off.").arg(n));
        o.fields = {choiceField("Turn On/Off", relay + QStringLiteral(" Turn On/Off"), {{"1", "On"}, {"0", "Off"}},
                                QStringLiteral("Whether the relay is switched on."))};
        out.push_back(o);

        Entry ot = relayEntry(codes::RelayTimeLapse, n, Family::RelayTimeLapse, "OT", object + " Time Lapse ( Seconds )",
                              templates::RelayTimeLapse, Read::Block1,
                              QStringLiteral("How long relay %1 stays switched.").arg(n));
        Field lapse = textField("Time Lapse(Seconds)", relay + QStringLiteral(" Time Lapse(Seconds)"), Check::TimeLapse,
                                QStringLiteral("Four digits; shorter values are padded with zeros."));
        lapse.unit = QStringLiteral("s");
        // Typing stops at four digits; the value is in seconds.
        lapse.typingLimit = 4;
        lapse.digitsOnly = true;
        ot.fields = {lapse};
        out.push_back(ot);

        Entry oc = relayEntry(codes::RelayAssociation, n, Family::RelayAssociation, "OC", object + " Associated Alarms",
                              templates::RelayAssociation, Read::Block3,
                              QStringLiteral("Which alarms of which channels switch relay %1.").arg(n));
        for (int p = 0; p < 20; ++p) {
            const QByteArray label = associationLabel(p);
            // Positions 0 to 14 are channel alerts (Off, High or Low) and 15 to 19 are on/off
            // inputs. With the reserved constant, the OC entry has 21 fields.
            const bool alert = p < 15;
            oc.fields.push_back(choiceField(
                label, relay + QLatin1Char(' ') + QString::fromLatin1(label),
                alert ? std::vector<Choice>{{"0", "Off"}, {"1", "High"}, {"2", "Low"}}
                      : std::vector<Choice>{{"0", "Off"}, {"1", "On"}},
                alert ? QStringLiteral("Which alert of the channel switches the relay: High, Low or Off.")
                      : QStringLiteral("Whether the input switches the relay: On or Off.")));
        }
        Field reserved = constantField("Reserved", "000000", QStringLiteral("The page always sends 000000."));
        oc.fields.push_back(reserved);
        out.push_back(oc);
    }
}

// ---- alarm messages -------------------------------------------------------------

void addAlarmTexts(std::vector<Entry> &out)
{
    // One entry per message slot. locate gives the slot's page, row and column, which name its
    // cell and choose between the AD and IN pages.
    for (int s = 0; s < alarmslots::SlotCount; ++s) {
        AlarmPage page;
        int row = 0, column = 0;
        alarmslots::locate(s, &page, &row, &column);
        const QByteArray cell = alarmslots::cellName(page, row, column);
        const QString name = QString::fromLatin1(cell);
        // Ticked: templates::SmsSlotWithDelay; cleared: templates::SmsSlot.
        Entry e = makeEntry(alarmslots::setCode(s), Family::AlarmText, s, "SMSSET" + alarmslots::slotText(s), cell,
                            templates::SmsSlotWithDelay, Read::Slot,
                            page == AlarmPage::Ad ? QStringLiteral("AD Alarm Message") : QStringLiteral("IN Alarm Message"),
                            QStringLiteral("The alarm text of message slot %1.").arg(QString::fromLatin1(alarmslots::slotText(s))));
        // Two fields per slot: the On/Off text switch and the message text.
        e.fields = {choiceField("Text", name + QStringLiteral(" Text"), {{"1", "On"}, {"0", "Off"}},
                                QStringLiteral("On: the logger sends the message text; off: live data.")),
                    textField("Message", name + QStringLiteral(" Message"), Check::AlarmText,
                              QStringLiteral("The message text, at most 60 bytes."))};
        out.push_back(e);
    }
}

// ---- what no page sends ---------------------------------------------------------

void addOthers(std::vector<Entry> &out)
{
    // The GSM band entry belongs to no page, since its page name is empty. Its seven choices are
    // "0" to "6", in the order of names.
    Entry pl = makeEntry(codes::GsmBand, Family::GsmBand, 0, "PL", "GSM Band Selection", "%s#PL:%s#", Read::None, QString(),
                         QStringLiteral("The logger's GSM band; configuration files may hold it, no page sets it."));
    std::vector<Choice> bands;
    const char *names[] = {"850", "900", "1800", "1900", "850/1900", "900/1800", "900/1900"};
    for (int i = 0; i < 7; ++i)
        bands.push_back({QByteArray::number(i), names[i], names[i]});
    pl.fields = {choiceField("GSM Band", QStringLiteral("GSM Band"), bands, QStringLiteral("The GSM bands the modem uses."))};
    // The band field is also taken off the page.
    pl.fields[0].onPage = false;
    pl.reply = Reply::DeviceSetup;
    out.push_back(pl);

    Entry reset = makeEntry(codes::Reset, Family::Reset, 0, "RESET", "Reset", templates::Reset, Read::None, QString(),
                            QStringLiteral("Restarts the logger (Ctrl+I); its settings stay."));
    reset.action = true;
    // Reset has no fields and answers under Reply::Accept.
    reset.reply = Reply::Accept;
    out.push_back(reset);

    for (const int code : {codes::SaveAndExit, codes::EthernetSetup}) {
        // The two entries share the key "SE" and one template. They differ only in code, name and
        // constant state: "1" for Save & Exit and "0" for the Ethernet setup state.
        Entry se = makeEntry(code, Family::SetupState, 0, "SE",
                             code == codes::SaveAndExit ? "Save & Exit" : "Ethernet Setup State", templates::SetupState,
                             Read::None, QString(), QStringLiteral("Tells the logger's Ethernet module that setup begins or ends."));
        se.fields = {constantField("State", code == codes::SaveAndExit ? "1" : "0",
                                   QStringLiteral("1 at Save & Exit, 0 after an Ethernet connection."))};
        se.action = true;
        out.push_back(se);
    }
}

} // namespace

const std::vector<Entry> &entries()
{
    // Built once, on the first call, in page order. A function-local static is initialised only
    // once, even with several threads. The vector is never changed afterwards, so the pointers and
    // references returned by find, at and entryOf stay valid.
    static const std::vector<Entry> all = [] {
        std::vector<Entry> e;
        addDeviceSetup(e);
        addAnalogChannel(e);
        addDigitalChannel(e);
        addRelays(e);
        addAlarmTexts(e);
        addOthers(e);
        return e;
    }();
    return all;
}

const Entry *find(int code)
{
    // Linear scan by code; the first match wins.
    for (const Entry &e : entries())
        if (e.code == code)
            return &e;
    return nullptr;
}

const Entry &at(int code)
{
    const Entry *e = find(code);
    // An unknown code falls back to the first entry, the Station ID, so the caller always gets a
    // reference.
    return e ? *e : entries().front();
}

const Entry &entryOf(Family family, int index)
{
    const Entry *first = nullptr;
    for (const Entry &e : entries()) {
        if (e.family != family)
            continue;
        // An exact index match wins. Otherwise the family's first entry is returned, and for a
        // family with no entries, the catalogue's first entry.
        if (e.index == index)
            return e;
        if (!first)
            first = &e;
    }
    return first ? *first : entries().front();
}

Reply replyRule(int exchangeCode)
{
    // Several entries can share an exchange code (all relays of one family), and the first one's
    // reply rule is taken. Codes that no entry has go on to the ranges below and then to
    // Reply::None.
    for (const Entry &e : entries())
        if (e.exchangeCode == exchangeCode)
            return e.reply;
    // The logger's other command codes: its setup family, the AD and digital
    // families beyond this program's channels, the batch runner's code,
    // network and tunnelling settings of configuration files.
    static const struct {
        // Both ends of each range are included, and the ranges are tried in order.
        int first, last;
        Reply rule;
    } others[] = {
        {11001, 11020, Reply::DeviceSetup}, {12002, 12017, Reply::Generic}, {12102, 12158, Reply::Generic},
        {12207, 12215, Reply::Generic},     {13001, 13007, Reply::Generic}, {codes::Batch, codes::Batch, Reply::Generic},
        {17001, 17001, Reply::Generic},     {20010, 20012, Reply::Generic}, {codes::Tunneling, 20022, Reply::Generic},
    };
    for (const auto &o : others)
        if (exchangeCode >= o.first && exchangeCode <= o.last)
            return o.rule;
    return Reply::None;
}

const Choice *Field::choiceOf(const QByteArray &value) const
{
    // Looks a choice up by its stored value: "5" on the logging interval gives "01 Minute".
    // Returns nullptr when no choice has that value.
    for (const Choice &c : choices)
        if (c.value == value)
            return &c;
    return nullptr;
}

const Choice *Field::choiceShown(const QByteArray &text) const
{
    // The reverse of choiceOf: looks a choice up by the text it shows.
    for (const Choice &c : choices)
        if (c.text == text)
            return &c;
    return nullptr;
}

int Field::choiceIndex(const QByteArray &value) const
{
    // Returns -1 when no choice has the value. Otherwise it is the position in choices, which for
    // the SA and SD lists is not the code itself.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return int(i);
    return -1;
}

QList<QByteArray> Field::choiceTexts() const
{
    QList<QByteArray> texts;
    for (const Choice &c : choices)
        texts.append(c.text);
    return texts;
}

int Entry::fieldIndex(const QString &fieldName) const
{
    // Names are compared without regard to case; the first match wins, and -1 means none.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int defaultRelayCount(Models model)
{
    // OrvelB models default to four relays, every other model to two.
    return model == OrvelB ? 4 : 2;
}

} // namespace kaspen::settings
