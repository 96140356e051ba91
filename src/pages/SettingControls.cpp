/*
 * Sets one catalogue entry by driving a page model as a person would: each value goes into its
 * field, the field's leave rule runs, then the page's set method sends the command.
 * sendThroughPage checks there is one value per field and dispatches on the entry's family to one
 * helper per page. Each helper returns false as soon as a rule empties or alters a value, so no
 * command is sent for a refused value. Families with no page fall through to an error message.
 */
#include "pages/SettingControls.h"

#include "base/MessageSink.h"
#include "pages/PageSet.h"
#include "pages/alarms/AlarmMessageModel.h"
#include "pages/channels/AnalogChannelModel.h"
#include "pages/channels/DigitalChannelModel.h"
#include "pages/device/DeviceSetupModel.h"
#include "pages/device/RelayOutputModel.h"

namespace kaspen::settingcontrols {

namespace {

using settings::Family;

// A rule that empties or changes what was put into a field refused it (its
// message was shown).
bool kept(const QByteArray &given, const QByteArray &now)
{
    // A setter or rule that shortens or clears the value makes the two differ, which is taken as
    // the refusal.
    return given == now;
}

bool deviceSetup(DeviceSetupModel &m, const settings::Entry &e, const settings::Values &v)
{
    const settings::Field &f = e.fields.front();
    switch (e.family) {
    case Family::StationId:
        m.setStationId(v[0]);
        m.leaveStationId();
        // An empty value may go through as given; a non-empty one that the leave rule emptied was
        // refused, so nothing is sent.
        return (v[0].isEmpty() || !m.stationId().isEmpty()) && m.sendStationId();
    case Family::Passwords:
        m.setEnquiryPassword(v[0]);
        m.leaveEnquiryPassword();
        // A refused enquiry password stops here, before the setup password is touched or anything
        // is sent.
        if (!v[0].isEmpty() && m.enquiryPassword().isEmpty())
            return false;
        m.setSetupPassword(v[1]);
        m.leaveSetupPassword();
        return (v[1].isEmpty() || !m.setupPassword().isEmpty()) && m.sendPasswords();
    case Family::DateTime:
        m.setDateTime(v[0]);
        return m.sendDateTime();
    case Family::LogInterval:
        m.setLoggingIndex(f.choiceIndex(v[0]));
        return m.sendLoggingInterval();
    case Family::UploadSetup:
        m.setEthernetUploadIndex(f.choiceIndex(v[0]));
        return m.sendEthernetUpload();
    case Family::ControlCentre:
        m.setControlCentre(v[0]);
        // Checked before the SMS upload choice is set, so a refused number leaves that choice
        // untouched.
        if (!kept(v[0], m.controlCentre()))
            return false;
        m.setSmsUploadIndex(e.fields[1].choiceIndex(v[1]));
        return m.sendSmsUpload();
    case Family::AlarmPhone:
        m.setAlarmPhone(e.index, v[0]);
        return kept(v[0], m.alarmPhone(e.index)) && m.sendAlarmPhone(e.index);
    default:
        return false;
    }
}

// The limit fields of a row, in the order a person fills them.
bool limits(AnalogChannelModel &m, const std::vector<std::pair<LimitField, QByteArray>> &fields, int sensor)
{
    // All fields are blanked first, so while each is entered and left in turn, the fields not yet
    // entered hold nothing rather than what the page showed.
    for (const auto &[field, value] : fields)
        m.editLimit(field, sensor, QByteArray());
    for (const auto &[field, value] : fields) {
        m.editLimit(field, sensor, value);
        // The first field its rule empties stops the row, and the page's set method is not called.
        if (m.leaveLimit(field, sensor).emptied)
            return false;
    }
    return true;
}

int modeIndex(const settings::Entry &e, const settings::Values &v)
{
    // Found by label because the entries' field layouts differ; -1 when the entry has no such
    // field, and that value goes on to the mode setter unchanged.
    for (size_t i = 0; i < e.fields.size(); ++i)
        if (e.fields[i].label == "Operation Mode")
            return e.fields[i].choiceIndex(v[qsizetype(i)]);
    return -1;
}

bool analogChannel(AnalogChannelModel &m, const settings::Entry &e, const settings::Values &v)
{
    const int mode = modeIndex(e, v);
    switch (e.family) {
    case Family::Sensor:
    case Family::ScaledSensor: {
        // Entry index to the page's sensor number: a Sensor entry with index 13 gives 1, a
        // ScaledSensor entry with index 5 also gives 1.
        const int n = e.family == Family::Sensor ? e.index - 12 : e.index - 4;
        // A three-field entry holds its high and low limits at v[1] and v[2]; any other layout at
        // v[4] and v[5].
        const qsizetype high = e.fields.size() == 3 ? 1 : 4;
        m.setSensorMode(n, mode);
        return limits(m, {{LimitField::TemperatureHigh, v[high]}, {LimitField::TemperatureLow, v[high + 1]}}, n)
            && m.setSensor(n);
    }
    case Family::Humidity:
        // Upper Limit, Lower Limit and Start Zero are the calibration's.
        m.setHumidityMode(mode);
        return limits(m, {{LimitField::HumidityHigh, v[4]}, {LimitField::HumidityLow, v[5]}}, 0) && m.setHumidity();
    case Family::Analog:
        m.setChannelText(AnalogChannelModel::analogChannelName(e.index));
        m.setAnalogMode(mode);
        // v[3] is not entered as a limit; the five limits go in this order and stop at the first
        // refused one.
        return limits(m,
                      {{LimitField::AnalogUpper, v[0]},
                       {LimitField::AnalogLower, v[1]},
                       {LimitField::AnalogZero, v[2]},
                       {LimitField::AnalogHigh, v[4]},
                       {LimitField::AnalogLow, v[5]}},
                      0)
            && m.setAnalog();
    case Family::AlarmDelay:
        m.editDelay(e.index, v[0]);
        // Compared before the leave rule runs, so a value the edit already changed sends nothing.
        if (!kept(v[0], m.delay(e.index)))
            return false;
        m.leaveDelay(e.index);
        return m.setDelay(e.index);
    default:
        return false;
    }
}

bool digitalChannel(DigitalChannelModel &m, const settings::Entry &e, const settings::Values &v)
{
    if (e.family == Family::PulseStart) {
        m.editPulseStart(e.index, v[0]);
        m.leavePulseStart(e.index);
        return (v[0].isEmpty() || !m.pulseStart(e.index).isEmpty()) && m.setPulseStart(e.index);
    }
    // The table's rows are the PA fields; a digit without a choice keeps
    // what the page shows for it.
    for (int row = 0; row < int(e.fields.size()) && row < v.size(); ++row)
        if (const settings::Choice *c = e.fields[size_t(row)].choiceOf(v[row]))
            m.setMode(row, c->text);
    return m.setInputModes();
}

bool relayOutput(RelayOutputModel &m, const settings::Entry &e, const settings::Values &v)
{
    // The entry's index becomes a relay name, then its position among this logger's relays; a name
    // the logger lacks gives -1 and the message below.
    const int index = int(m.relayNames().indexOf(RelayOutputModel::relayName(e.index)));
    if (index < 0) {
        showError(QStringLiteral("Relay_%1 is not a relay of this logger (it has %2).").arg(e.index).arg(m.relayCount()));
        return false;
    }
    m.chooseRelay(index);
    switch (e.family) {
    case Family::RelaySwitch:
        // Any value other than "1" switches the relay off.
        m.setOnOffText(v[0] == "1" ? "On" : "Off");
        return m.sendOnOff();
    case Family::RelayTimeLapse:
        m.setTimeLapse(v[0]);
        return m.sendTimeLapse();
    case Family::RelayAssociation:
        // A value with no matching choice, or a choice whose value is "0", sets that row to "Off".
        for (int row = 0; row < m.alarmRowCount() && row < RelayOutputModel::ChannelCount && row < v.size(); ++row) {
            const settings::Choice *c = e.fields[size_t(row)].choiceOf(v[row]);
            m.setRelayControl(row, c && c->value != "0" ? c->text : QByteArray("Off"));
        }
        return m.sendAssociation();
    default:
        return false;
    }
}

bool alarmText(PageSet &pages, const settings::Entry &e, const settings::Values &v)
{
    int row = 0, column = 0;
    // The entry's index is the message slot number; alarmModelOf fills in its row and column.
    AlarmMessageModel *page = pages.alarmModelOf(e.index, &row, &column);
    if (!page)
        return false;
    page->setTicked(row, column, v[0] == "1");
    // setText applies the typing rule, so a text it cuts no longer equals v[1] and nothing is
    // sent.
    page->setText(row, column, v[1]);
    return kept(v[1], page->text(row, column)) && page->sendSet(row, column);
}

} // namespace

bool sendThroughPage(PageSet &pages, const settings::Entry &e, const settings::Values &values)
{
    // A count mismatch is refused without a message.
    if (values.size() != qsizetype(e.fields.size()))
        return false;
    switch (e.family) {
    case Family::StationId:
    case Family::Passwords:
    case Family::DateTime:
    case Family::LogInterval:
    case Family::UploadSetup:
    case Family::ControlCentre:
    case Family::AlarmPhone:
        return deviceSetup(pages.deviceSetup(), e, values);
    case Family::Humidity:
    case Family::Sensor:
    case Family::ScaledSensor:
    case Family::Analog:
    case Family::AlarmDelay:
        return analogChannel(pages.analogChannel(), e, values);
    case Family::PulseStart:
    case Family::InputModes:
        return digitalChannel(pages.digitalChannel(), e, values);
    case Family::RelaySwitch:
    case Family::RelayTimeLapse:
    case Family::RelayAssociation:
        return relayOutput(pages.relayOutput(), e, values);
    case Family::AlarmText:
        return alarmText(pages, e, values);
    case Family::GsmBand:
    case Family::Reset:
    case Family::SetupState:
        break;
    }
    // Reached only by the families that no page sets.
    showError(QStringLiteral("No page sets %1.").arg(QString::fromLocal8Bit(e.name)));
    return false;
}

} // namespace kaspen::settingcontrols
