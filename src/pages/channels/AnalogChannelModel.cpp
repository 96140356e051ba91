/*
 * Holds the Analog Channel page's field texts, mode choices, enabled states, alarm delays, serial
 * numbers and channel table, and turns them into logger commands and back. Widget edits go through
 * the editing methods, which apply the FieldRules enable chain and emit changed. Buttons check the
 * session guard and their own fields, build the setting from the catalogue with the setup
 * password, and hand it off. The session routes read and calibration replies to takeReply: reads
 * refill the fields and record each channel's command in the batch table. Calibration runs as a
 * chain: calibrate button, a status read after a short wait, then a humidity set. A half-second
 * timer keeps the humidity controls in step with the session's calibration flag.
 */
#include "pages/channels/AnalogChannelModel.h"

#include "base/MessageSink.h"
#include "protocol/ReplyItems.h"
#include "protocol/CommandText.h"
#include "protocol/ReplyNumbers.h"
#include "session/Session.h"
#include "protocol/CommandCodes.h"
#include "protocol/SettingCatalogue.h"

#include <QVariant>
#include <algorithm>

namespace kaspen {

namespace {
// Texts the calibration writes into the humidity limits: Hundred for Upper Limit and Alert High,
// Zero for the others.
const QByteArray Hundred = "100.0";
const QByteArray Zero = "0.000";
// WaitMs is the single-shot wait before a scheduled calibration step; HalfSecondMs paces
// halfSecondTick.
constexpr int WaitMs = 10;
constexpr int HalfSecondMs = 500;
} // namespace

// Built once, on first call, from the choices of the humidity entry's mode field in the settings
// catalogue; a choice's position in the list is the code sent for it.
const QList<QByteArray> &AnalogChannelModel::modeNames()
{
    // The Operation Mode of any channel: the same three in every list.
    static const QList<QByteArray> names = [] {
        const settings::Entry &e = settings::at(codes::Humidity);
        return e.fields[size_t(e.fieldIndex(QStringLiteral("Humidity Sensor Operation Mode")))].choiceTexts();
    }();
    return names;
}

// There is no range check: n = 3 gives 7 and n = 8 gives 12, but n = 0 or 9 gives 4 or 13.
int AnalogChannelModel::sensorChannel(int n)
{
    if (n == 1)
        return 13;
    if (n == 2)
        return 14;
    return n + 4;
}

// Sensors 1 and 2 have codes of their own; the others are offsets from the base, so n = 5 gives
// CodeSensorBase + 5.
int AnalogChannelModel::sensorCode(int n)
{
    if (n == 1)
        return CodeSensor1;
    if (n == 2)
        return CodeSensor2;
    return CodeSensorBase + n;
}

QByteArray AnalogChannelModel::analogChannelName(int n)
{
    return formatTemplate("Analog_%02d", {n});
}

// The text is trimmed first, so " Analog_02 " gives 2, while "Analog_07" or a name in other letter
// case gives 0.
int AnalogChannelModel::analogChannelNumber(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    for (int n = 1; n <= AnalogChannelCount; ++n) {
        if (t == analogChannelName(n))
            return n;
    }
    return 0;
}

QString AnalogChannelModel::sensorSubject(int n)
{
    return QStringLiteral("Temperature Sensor_%1").arg(n);
}

// Most fields start disabled, so the user begins at the first field of each enable chain. The
// half-second timer runs from construction on, and all six reply codes are routed to this object
// until the destructor removes them.
AnalogChannelModel::AnalogChannelModel(Session &session, QObject *parent) : QObject(parent), m_session(session)
{
    for (auto &s : m_sensors)
        s.low.enabled = false;
    m_humidityMode.enabled = false;
    m_humidity.upper.enabled = false; // read-only
    m_humidity.lower.enabled = false;
    m_humidity.zero.enabled = false;
    m_humidity.high.enabled = false;
    m_humidity.low.enabled = false;
    m_analog.lower.enabled = false;
    m_analog.zero.enabled = false;
    m_analog.high.enabled = false;
    m_analog.low.enabled = false;

    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(WaitMs);
    connect(&m_stepTimer, &QTimer::timeout, this, &AnalogChannelModel::runPendingStep);
    m_halfSecond.setInterval(HalfSecondMs);
    connect(&m_halfSecond, &QTimer::timeout, this, &AnalogChannelModel::halfSecondTick);
    m_halfSecond.start();

    ReplyRoutes &routes = m_session.replyRoutes();
    for (const int code : {codes::ReadBlock2, codes::ReadBlock4, codes::Calibration, codes::CalibrationRead,
                           codes::Calibration2, codes::CalibrationRead2})
        routes.add(code, this);
}

// Unregisters so the session no longer hands replies to this object once it is gone.
AnalogChannelModel::~AnalogChannelModel()
{
    m_session.replyRoutes().remove(this);
}

// Only the two reads emit valuesReplaced; a calibration reply emits changed itself, and
// calibrationReply tells the calibration codes apart by the session's active record, not by this
// code.
void AnalogChannelModel::takeReply(int code, const QByteArray &text)
{
    switch (code) {
    case codes::ReadBlock2: // WM_USER+6
        readBlock2(text);
        emit valuesReplaced();
        break;
    case codes::ReadBlock4: // WM_USER+22 (Analog Channel)
        readBlock4(text);
        emit valuesReplaced();
        break;
    default: // WM_USER+25: a calibration step's reply
        calibrationReply(text);
        break;
    }
}

// Turning off also stops a waiting calibration step but leaves it pending, so stepPending stays
// true; turning on restarts only the half-second timer.
void AnalogChannelModel::setTimersEnabled(bool on)
{
    if (on) {
        m_halfSecond.start();
    } else {
        m_halfSecond.stop();
        m_stepTimer.stop();
    }
}

// The flag lives in the session profile, so it outlasts this model and every user of the session
// sees the same value.
bool AnalogChannelModel::humidityCalibration() const
{
    return m_session.profile().humidityCalibration;
}

namespace {
// The remembered actual humidity is a program-wide record: it lives with the
// session, outliving the page's own state.
const char *const RememberedHumidityKey = "kaspen.rememberedActualHumidity";
} // namespace

// Stored as a dynamic property of the session object; before any calibration has set it, the read
// gives an empty QByteArray.
QByteArray rememberedHumidity(const Session &session)
{
    return session.property(RememberedHumidityKey).toByteArray();
}

void setRememberedHumidity(Session &session, const QByteArray &text)
{
    session.setProperty(RememberedHumidityKey, text);
}

QByteArray AnalogChannelModel::rememberedHumidity() const
{
    return kaspen::rememberedHumidity(m_session);
}

// Both passwords are read from the session's current entry on each call, so a change of entry
// shows at the next command.
QByteArray AnalogChannelModel::setupPw()
{
    return m_session.currentEntry().setupPassword;
}

QByteArray AnalogChannelModel::queryPw()
{
    return m_session.currentEntry().enquiryPassword;
}

// ---- editing ---------------------------------------------------------------

LimitGroup &AnalogChannelModel::groupOf(LimitField field, int sensor)
{
    switch (field) {
    case LimitField::TemperatureHigh:
    case LimitField::TemperatureLow:
        // The sensor number is clamped, so 0 maps to sensor 1 and 9 to sensor 8, keeping the index
        // inside the array; every field that is neither temperature nor humidity belongs to the
        // analog group.
        return m_sensors[size_t(std::clamp(sensor, 1, SensorCount) - 1)];
    case LimitField::HumidityActual:
    case LimitField::HumidityHigh:
    case LimitField::HumidityLow:
        return m_humidity;
    default:
        return m_analog;
    }
}

// Sets text and reruns the enable chain without emitting changed, so the loading code can set
// several fields and then signal once.
void AnalogChannelModel::setLimitText(LimitField field, int sensor, const QByteArray &text)
{
    LimitGroup &g = groupOf(field, sensor);
    limitEdit(g, field).text = text;
    ApplyEnableChain(g, field, humidityCalibration());
}

void AnalogChannelModel::editLimit(LimitField field, int sensor, const QByteArray &text)
{
    // Returning on unchanged text keeps a widget echoing the model's text back from raising
    // another change.
    if (limitEdit(groupOf(field, sensor), field).text == text)
        return;
    setLimitText(field, sensor, text);
    emit changed();
}

LimitCheck AnalogChannelModel::leaveLimit(LimitField field, int sensor)
{
    // CheckLimitField may rewrite texts or enabled states of the group, so changed is emitted
    // whatever the result.
    const LimitCheck c = CheckLimitField(groupOf(field, sensor), field, sensor, humidityCalibration());
    emit changed();
    return c;
}

void AnalogChannelModel::setSensorMode(int n, int index)
{
    if (n < 1 || n > SensorCount)
        return;
    // The index is stored unchecked; clearing shown drops a mode number that a record brought with
    // no list entry.
    m_sensorModes[size_t(n - 1)].index = index;
    m_sensorModes[size_t(n - 1)].shown.clear();
    emit changed();
}

void AnalogChannelModel::setHumidityMode(int index)
{
    m_humidityMode.index = index;
    m_humidityMode.shown.clear();
    emit changed();
}

void AnalogChannelModel::setAnalogMode(int index)
{
    m_analogMode.index = index;
    m_analogMode.shown.clear();
    emit changed();
}

void AnalogChannelModel::editDelay(int n, const QByteArray &text)
{
    if (n < 1 || n > SensorCount)
        return;
    QByteArray &d = m_delays[size_t(n - 1)];
    d = text;
    // The change rule may rewrite the delay text in place before widgets refresh.
    AlarmDelayOnChange(d);
    emit changed();
}

void AnalogChannelModel::leaveDelay(int n)
{
    if (n < 1 || n > SensorCount)
        return;
    AlarmDelayOnLeave(m_delays[size_t(n - 1)]);
    emit changed();
}

void AnalogChannelModel::chooseChannel(int index)
{
    // An index outside the list becomes -1 with empty text; empty text then only signals, leaving
    // the fields and the loaded channel as they were.
    m_channelIndex = index >= 0 && index < m_channelNames.size() ? index : -1;
    const QByteArray text = m_channelIndex >= 0 ? m_channelNames[m_channelIndex] : QByteArray();
    m_channelText = text;
    if (text.isEmpty()) {
        emit changed();
        return;
    }
    // The row comes from the name's last two characters: "Analog_03" gives "03", 3, and row
    // m_rows[2]; a number beyond the rows loads nothing.
    const int n = leadingInt(text.right(2));
    if (n >= 1 && n <= m_rows.size()) {
        const Row &r = m_rows[n - 1];
        // A row holds a mode name when its number had a list entry, else the number itself; the
        // name is looked up first, then the leading number, and an index still out of range keeps
        // the row text in shown.
        const int named = int(modeNames().indexOf(r.mode));
        const int index = named >= 0 ? named : leadingInt(r.mode);
        m_analogMode.index = index >= 0 && index < modeNames().size() ? index : -1;
        m_analogMode.shown = m_analogMode.index < 0 ? r.mode : QByteArray();
        setLimitText(LimitField::AnalogUpper, 0, r.upper);
        setLimitText(LimitField::AnalogLower, 0, r.lower);
        setLimitText(LimitField::AnalogZero, 0, r.zero);
        setLimitText(LimitField::AnalogHigh, 0, r.high);
        setLimitText(LimitField::AnalogLow, 0, r.low);
    }
    // The user edits from Upper Limit onwards, through the enable chain.
    m_analog.lower.enabled = false;
    m_analog.zero.enabled = false;
    m_analog.high.enabled = false;
    m_analog.low.enabled = false;
    m_loadedChannel = text;
    emit changed();
}

void AnalogChannelModel::setChannelText(const QByteArray &text)
{
    if (m_channelText == text)
        return;
    m_channelText = text;
    // Typed text selects an entry only on an exact match, else -1; no row is loaded, only
    // chooseChannel does that.
    m_channelIndex = int(m_channelNames.indexOf(text));
    emit changed();
}

// ---- buttons ---------------------------------------------------------------

bool AnalogChannelModel::guard()
{
    // Every button calls this before checking its own fields, so a refused guard sends nothing and
    // shows no field error.
    return ChannelCommandGuard(m_session, ChannelPage::AnalogChannel);
}

void AnalogChannelModel::send(int code, const QByteArray &text, bool record, bool log)
{
    // record and log default to true; HandOffCommand receives them with the page's hand-off order.
    HandOffCommand(m_session, handOffOrderFor(ChannelPage::AnalogChannel), code, text, record, log);
}

bool AnalogChannelModel::setSensor(int n)
{
    if (n < 1 || n > SensorCount || !guard())
        return false;
    const LimitGroup &g = m_sensors[size_t(n - 1)];
    const Mode &mode = m_sensorModes[size_t(n - 1)];
    const QString subject = sensorSubject(n);
    // Checks run in a fixed order (mode, Alert High, Alert Low) and only the first failure is
    // shown.
    if (mode.index < 0) {
        showError(QStringLiteral("Please select %1 Alarm Type!").arg(subject));
        return false;
    }
    if (g.high.text.isEmpty()) {
        showError(subject + QStringLiteral(" Alert High is empty"));
        return false;
    }
    if (g.low.text.isEmpty()) {
        showError(subject + QStringLiteral(" Alert Low is empty"));
        return false;
    }
    const settings::Entry &e = settings::at(sensorCode(n));
    settings::Values values;
    // Sensors 3 to 8 carry the scale the page always sends first.
    for (const settings::Field &f : e.fields)
        if (!f.onPage)
            values.append(f.constant);
    // Values follow the catalogue's field order: the off-page constants, then mode code, Alert
    // High, Alert Low.
    values << QByteArray::number(mode.index) << g.high.text << g.low.text;
    send(e.code, settings::build(e, setupPw(), values));
    return true;
}

bool AnalogChannelModel::sendHumidityCommand(bool calibrating)
{
    // The session's calibration flag must be set before any humidity command; calibrate sets it
    // just before calling here.
    if (!humidityCalibration()) {
        showError(QStringLiteral("Please Calibration Actual Humidity first!"));
        return false;
    }
    const LimitGroup &g = m_humidity;
    if (m_humidityMode.index < 0) {
        showError(QStringLiteral("Please select Humidity Sensor Alarm Type!"));
        return false;
    }
    const struct {
        const LimitEdit &edit;
        const char *message;
    } checks[] = {
        {g.lower, "Humidity Sensor Lower limit is empty"}, {g.upper, "Humidity Sensor Upper limit is empty"},
        {g.zero, "Humidity Sensor Start Zero is empty"},   {g.high, "Humidity Sensor Alert High is empty"},
        {g.low, "Humidity Sensor Alert Low is empty"},
    };
    for (const auto &c : checks) {
        if (c.edit.text.isEmpty()) {
            showError(QString::fromLatin1(c.message));
            return false;
        }
    }
    // Values go in the order upper, lower, start zero, mode code, Alert High, Alert Low, while the
    // empty checks above run lower, upper, zero, high, low.
    const QByteArray text = settings::build(settings::at(CodeHumidity), setupPw(),
                                            {g.upper.text, g.lower.text, g.zero.text,
                                             QByteArray::number(m_humidityMode.index), g.high.text, g.low.text});
    // The calibrate button's own AD00 is not a setting to replay.
    send(calibrating ? CodeCalibrate : CodeHumidity, text, !calibrating);
    return true;
}

bool AnalogChannelModel::setHumidity()
{
    if (!guard())
        return false;
    // Also the last step of a calibration, run from runPendingStep once the status reply gave a
    // new upper limit.
    return sendHumidityCommand(false);
}

bool AnalogChannelModel::calibrate()
{
    if (!guard())
        return false;
    // The box's text is remembered before the empty test, so an empty box also clears the
    // remembered value; the calibration flag is set only past that test.
    setRememberedHumidity(m_session, m_humidity.actual.text);
    if (rememberedHumidity().isEmpty()) {
        showMessage(QStringLiteral("Actual Humidity is empty!"));
        return false;
    }
    m_session.profile().humidityCalibration = true;
    // Mode 1 and the fixed limits are what the calibrate command carries; the real Upper Limit
    // comes later from the status reply.
    m_humidityMode.index = 1; // "Capture Enable"
    m_humidityMode.shown.clear();
    m_humidity.upper.text = Hundred;
    m_humidity.lower.text = Zero;
    setLimitText(LimitField::HumidityHigh, 0, Hundred);
    setLimitText(LimitField::HumidityLow, 0, Zero);
    m_humidity.zero.text = Zero;
    // calibrating() is true only while the command is being handed off, since sendHumidityCommand
    // runs synchronously.
    m_calibrating = true;
    const bool sent = sendHumidityCommand(true);
    m_calibrating = false;
    // Alert High is enabled whether or not the command went out.
    m_humidity.high.enabled = true;
    emit changed();
    return sent;
}

bool AnalogChannelModel::setAnalog()
{
    if (!guard())
        return false;
    const LimitGroup &g = m_analog;
    if (m_analogMode.index < 0) {
        showError(QStringLiteral("Please select Analog Channel Alarm Type!"));
        return false;
    }
    const struct {
        const LimitEdit &edit;
        const char *message;
    } checks[] = {
        {g.lower, "Analog Channel Lower limit is empty"}, {g.upper, "Analog Channel Upper limit is empty"},
        {g.zero, "Analog ChannelStart Zero is empty"},    {g.high, "Analog Channel Alert High is empty"},
        {g.low, "Analog Channel Alert Low is empty"},
    };
    for (const auto &c : checks) {
        if (c.edit.text.isEmpty()) {
            showError(QString::fromLatin1(c.message));
            return false;
        }
    }
    // Any other text would address another channel (an empty box AD00).
    const int n = analogChannelNumber(m_channelText);
    if (n == 0) {
        showError(QStringLiteral("Please choose an Analog Channel (Analog_01 to Analog_06)!"));
        return false;
    }
    const QByteArray text =
        settings::build(settings::at(CodeAnalogBase + n), setupPw(),
                        {g.upper.text, g.lower.text, g.zero.text, QByteArray::number(m_analogMode.index), g.high.text,
                         g.low.text});
    send(CodeAnalogBase + n, text);
    return true;
}

bool AnalogChannelModel::setDelay(int n)
{
    if (n < 1 || n > SensorCount || !guard())
        return false;
    // AlarmDelayAtSet may rewrite the delay text, hence changed before the empty test; an empty
    // result means nothing is sent.
    const QByteArray value = AlarmDelayAtSet(m_delays[size_t(n - 1)]);
    emit changed();
    if (value.isEmpty())
        return false;
    send(CodeDelayBase + n, settings::build(settings::at(CodeDelayBase + n), setupPw(), {value}));
    return true;
}

bool AnalogChannelModel::checkSensorSerialNumbers()
{
    if (!guard())
        return false;
    // Sent with the query password and not recorded; the reply arrives as ReadBlock4 and fills
    // delays and serial numbers.
    send(CodeSerialNumbers, formatTemplate(templates::ReadBlock4, {queryPw()}), false);
    return true;
}

void AnalogChannelModel::recordAlarmDelays()
{
    const QByteArray pw = setupPw();
    // Empty delays are skipped; the others are only recorded in the batch table, not sent.
    for (int n = 1; n <= SensorCount; ++n) {
        const QByteArray &d = m_delays[size_t(n - 1)];
        if (!d.isEmpty())
            m_session.batchTable().RecordCommand(CodeDelayBase + n, settings::build(settings::at(CodeDelayBase + n), pw, {d}));
    }
}

// ---- messages --------------------------------------------------------------

AnalogChannelModel::Mode AnalogChannelModel::modeFromRecord(const QByteArray &field)
{
    // A field of "2" gives index 2, while a number past the list keeps the raw field in shown with
    // index -1; enabled keeps its default, so callers restore their own.
    Mode m;
    const int code = leadingInt(field);
    if (code >= 0 && code < modeNames().size())
        m.index = code;
    else
        m.shown = field; // no entry: the number as it came
    return m;
}

QByteArray AnalogChannelModel::modeName(const QByteArray &field)
{
    const int code = leadingInt(field);
    // Same test as modeFromRecord, but gives text for a table row: the name when listed, else the
    // field as it came.
    return code >= 0 && code < modeNames().size() ? modeNames()[code] : field;
}

int AnalogChannelModel::channelCode(int channel)
{
    // The reverse of sensorChannel: 0 is humidity, 1 to 6 analog channels, 7 to 12 give sensors 3
    // to 8, and 13 and 14 give sensors 1 and 2.
    if (channel == 0)
        return CodeHumidity;
    if (channel <= AnalogChannelCount)
        return CodeAnalogBase + channel;
    return sensorCode(channel >= 13 ? channel - 12 : channel - 4);
}

void AnalogChannelModel::readBlock2(const QByteArray &t)
{
    // An empty record changes nothing and records nothing.
    if (t.isEmpty())
        return;
    const QByteArray pw = setupPw();
    BatchCommandTable &table = m_session.batchTable();
    const bool flag = humidityCalibration();
    // AD00 ... AD14 as the catalogue reads them back (AD15 to AD20 are no
    // channel of the page). A missing item fills its fields with nothing and
    // records its command with them empty.
    for (int ch = 0; ch <= 14; ++ch) {
        const settings::Entry &e = settings::at(channelCode(ch));
        const settings::Values f =
            settings::fromRead(e, t).value_or(settings::Values(qsizetype(e.fields.size()), QByteArray()));
        // Every channel's command is recorded, read or not, as the setting that would restore it.
        table.RecordCommand(e.code, settings::build(e, pw, f));
        // Sensors 1 and 2 carry only mode, Alert High, Alert Low (f[0] to f[2]); the other
        // channels carry upper, lower, zero, mode, high, low (f[0] to f[5]).
        if (ch == 13 || ch == 14) {
            const int n = ch - 12;
            LimitGroup &g = m_sensors[size_t(n - 1)];
            const Mode keep = m_sensorModes[size_t(n - 1)];
            m_sensorModes[size_t(n - 1)] = modeFromRecord(f[0]);
            // Only the mode's value comes from the record; its enabled state stays the page's.
            m_sensorModes[size_t(n - 1)].enabled = keep.enabled;
            limitEdit(g, LimitField::TemperatureHigh).text = f[1];
            ApplyEnableChain(g, LimitField::TemperatureHigh);
            g.low.text = f[2];
        } else if (ch == 0) {
            m_humidity.upper.text = f[0];
            m_humidity.lower.text = f[1];
            m_humidity.zero.text = f[2];
            m_humidity.high.text = f[4];
            // The chain runs on Alert High before Alert Low is filled, with the calibration flag
            // deciding humidity states.
            ApplyEnableChain(m_humidity, LimitField::HumidityHigh, flag);
            m_humidity.low.text = f[5];
            const bool enabled = m_humidityMode.enabled;
            m_humidityMode = modeFromRecord(f[3]);
            m_humidityMode.enabled = enabled;
        } else if (ch >= 7) {
            // Channels 7 to 12 map to sensors 3 to 8, so channel 9 fills sensor 5.
            const int n = ch - 4;
            LimitGroup &g = m_sensors[size_t(n - 1)];
            const Mode keep = m_sensorModes[size_t(n - 1)];
            m_sensorModes[size_t(n - 1)] = modeFromRecord(f[3]);
            m_sensorModes[size_t(n - 1)].enabled = keep.enabled;
            g.high.text = f[4];
            ApplyEnableChain(g, LimitField::TemperatureHigh);
            g.low.text = f[5];
        } else if (ch - 1 < m_rows.size()) {
            Row &r = m_rows[ch - 1];
            r.mode = modeName(f[3]);
            r.upper = f[0];
            r.lower = f[1];
            r.zero = f[2];
            r.high = f[4];
            r.low = f[5];
        }
    }
    // Actual humidity is no field of the record, so the box shows the remembered calibration
    // value.
    m_humidity.actual.text = rememberedHumidity();
    emit changed();
}

void AnalogChannelModel::readBlock4(const QByteArray &t)
{
    for (int n = 1; n <= SensorCount; ++n) {
        QByteArray &d = m_delays[size_t(n - 1)];
        // Each sensor n takes its items "TDn:" and "TNn:", so sensor 3 reads "TD3:" and "TN3:".
        d = recordItemValue(t, "TD" + QByteArray::number(n) + ':');
        // The change rule runs on the page's own setting too.
        AlarmDelayOnChange(d);
        m_serials[size_t(n - 1)] = recordItemValue(t, "TN" + QByteArray::number(n) + ':');
    }
    emit changed();
}

void AnalogChannelModel::schedule(Step step)
{
    // Only one step can wait: a new one replaces the old and the timer restarts its wait.
    m_pendingStep = step;
    m_stepTimer.start();
}

void AnalogChannelModel::runPendingStep()
{
    // The pending step is cleared and the timer stopped before running, so a direct call from a
    // test is not followed by a second run when the timer fires.
    const Step step = m_pendingStep;
    m_pendingStep = Step::None;
    m_stepTimer.stop();
    if (step == Step::ReadStatus) {
        // Not a setting, and not logged.
        Outgoing c;
        c.code = CodeCalibrationRead;
        // Sent straight through the session, not HandOffCommand, so it is not recorded; its code
        // routes the reply back to calibrationReply.
        c.text = formatTemplate(templates::Status, {queryPw()}) + '%';
        m_session.send(c);
    } else if (step == Step::SendHumidity) {
        // The flag is still set here, so sendHumidityCommand passes its calibration check.
        setHumidity();
    }
}

void AnalogChannelModel::endCalibration(bool forgetHumidity)
{
    // With the flag cleared, the next half-second tick disables the humidity mode and alert
    // controls.
    m_session.profile().humidityCalibration = false;
    if (forgetHumidity)
        setRememberedHumidity(m_session, QByteArray());
    m_pendingStep = Step::None;
    m_stepTimer.stop();
}

void AnalogChannelModel::calibrationReply(const QByteArray &text)
{
    const int code = m_session.activeRecord().commandCode;
    if (code == CodeCalibrate) {
        // A reply without "success" ends nothing; the flag stays set until exchangeFinished or
        // another calibration step ends it.
        if (text.contains("success"))
            schedule(Step::ReadStatus);
        return;
    }
    if (code != CodeCalibrationRead)
        return;
    const int at = int(text.indexOf("A00:"));
    // A status reply without "A00:" ends the calibration but keeps the remembered humidity.
    if (at < 0) {
        endCalibration(false);
        emit changed();
        return;
    }
    const QByteArray v = GetItemValue(text, "A00:").value;
    const double reading = LeadingNumber(v);
    QByteArray upper;
    // A reading of zero or less is rejected before the division.
    bool ok = reading > 0.0 && reading <= 170.0;
    if (ok) {
        const double actual = LeadingNumber(rememberedHumidity());
        // Upper Limit scales the reading to the remembered humidity: actual 45 with reading 50
        // gives 90.000000 before NormalizeFiveDigits; its marker results and values above 170 are
        // rejected.
        upper = NormalizeFiveDigits(QByteArray::number(actual * 100.0 / reading, 'f', 6));
        ok = upper != FiveDigitsIllegal && upper != FiveDigitsBeyond && upper != FiveDigitsEmpty
             && LeadingNumber(upper) <= 170.0;
    }
    if (!ok) {
        showError(QStringLiteral("Calibration Actual Humidity error.\nPlease check the Humidity hardware is connected "
                                 "correctly."));
        endCalibration(true);
        emit changed();
        return;
    }
    m_humidity.upper.text = upper;
    m_humidity.lower.text = Zero;
    m_humidity.zero.text = Zero;
    setLimitText(LimitField::HumidityHigh, 0, Hundred);
    setLimitText(LimitField::HumidityLow, 0, Zero);
    // Limits are filled now; the humidity setting is sent after the wait.
    schedule(Step::SendHumidity);
    emit changed();
}

void AnalogChannelModel::exchangeFinished(int commandCode, int resultCode)
{
    // A calibration step that was refused, timed out or lost its line
    // leaves nothing half set: the user calibrates again.
    if ((commandCode == CodeCalibrate || commandCode == CodeCalibrationRead) && resultCode != 0
        && humidityCalibration()) {
        endCalibration(false);
        emit changed();
    }
}

// WM_USER+11: the first status record of a logger
void AnalogChannelModel::rebuildChannels()
{
    // The channel count is analogCount minus 9, clamped to 0 to 6: an analogCount of 12 gives
    // Analog_01 to Analog_03, and 9 or less gives none.
    const int count = std::clamp(m_session.profile().analogCount - 9, 0, int(AnalogChannelCount));
    m_channelNames.clear();
    m_rows.clear();
    for (int n = 1; n <= count; ++n) {
        m_channelNames.append(analogChannelName(n));
        Row r;
        r.name = analogChannelName(n);
        m_rows.append(r);
    }
    // The selection is reset, but the loaded channel and the analog group's texts stay as they
    // were.
    m_channelIndex = -1;
    m_channelText.clear();
    emit rebuilt();
    emit changed();
}

// WM_USER+15: "Clear"
void AnalogChannelModel::clear()
{
    // Clears all values and choices; table rows keep their names, enabled states and the loaded
    // channel stay, and the remembered humidity is kept though the actual box is emptied.
    for (auto &m : m_sensorModes) {
        m.index = -1;
        m.shown.clear();
    }
    m_humidityMode.index = -1;
    m_humidityMode.shown.clear();
    m_analogMode.index = -1;
    m_analogMode.shown.clear();
    m_channelIndex = -1;
    m_channelText.clear();
    for (LimitGroup *g : {&m_humidity, &m_analog})
        for (LimitEdit *e : {&g->upper, &g->lower, &g->zero, &g->high, &g->low, &g->actual})
            e->text.clear();
    for (auto &s : m_sensors) {
        s.high.text.clear();
        s.low.text.clear();
    }
    for (auto &d : m_delays)
        d.clear();
    for (auto &s : m_serials)
        s.clear();
    for (Row &r : m_rows)
        r = Row{r.name, {}, {}, {}, {}, {}, {}};
    emit changed();
    emit valuesReplaced();
}

void AnalogChannelModel::halfSecondTick()
{
    const bool flag = humidityCalibration();
    const bool before = m_humidityMode.enabled;
    const bool highBefore = m_humidity.high.enabled;
    const bool lowBefore = m_humidity.low.enabled;
    // With the flag set, Alert Low is left as the enable chain left it; without it, all three are
    // disabled.
    if (flag) {
        m_humidityMode.enabled = true;
        m_humidity.high.enabled = true;
    } else {
        m_humidityMode.enabled = false;
        m_humidity.high.enabled = false;
        m_humidity.low.enabled = false;
    }
    // Signals only on a real change, so the timer does not refresh the widgets every half second.
    if (before != m_humidityMode.enabled || highBefore != m_humidity.high.enabled || lowBefore != m_humidity.low.enabled)
        emit changed();
}

} // namespace kaspen
