/*
 * Holds the Relay Output page's state: a status matrix of cells by row and relay, the per-row
 * "Relay Control" texts of the chosen relay, and maps of the last time lapse and association read
 * for each relay. The constructor registers for three reply codes. takeReply passes block 1 to
 * readTimeLapses, block 3 to readAssociations and the status reply to readSwitchingStates; each
 * fills cells and records a ready-made command per relay in the session's batch table. rebuild
 * sizes the matrix and alarm rows from the profile's relay count, and until it runs cell() finds
 * nothing, so reads only fill the maps and the table. chooseRelay copies one relay's column into
 * the details fields, and the three send methods build their commands through relayCommand.
 */
#include "pages/device/RelayOutputModel.h"

#include "base/MessageSink.h"
#include "session/Session.h"
#include "protocol/ReplyNumbers.h"
#include "protocol/CommandText.h"
#include "protocol/ReplyItems.h"
#include "protocol/CommandCodes.h"
#include "protocol/SettingCatalogue.h"

#include <algorithm>

namespace kaspen {

namespace {
const QByteArray HighLong = "H - High Alert";
const QByteArray LowLong = "L - Low Alert";

// The command of relay n of the family of baseCode, as the catalogue builds
// it (a relay the catalogue has no entry for, typed as "Relay_12", the same way).
QByteArray relayCommand(int baseCode, int relay, const QByteArray &pw, const QByteArray &value)
{
    // Starts from relay 1's catalogue entry (key baseCode + 10) and overrides its index, so relay
    // 12 gets a command of the same shape with index 12.
    settings::Entry e = settings::at(RelayOutputModel::batchKey(baseCode, 1));
    e.index = relay;
    return settings::build(e, pw, {value});
}
} // namespace

QByteArray RelayOutputModel::channelLabel(int position)
{
    if (position < 0 || position >= ChannelCount)
        return QByteArray();
    // The channel labels are the field labels of relay 1's association entry, taken by position.
    return settings::at(batchKey(CodeAssociation, 1)).fields[size_t(position)].label;
}

QByteArray RelayOutputModel::statusRowLabel(int row)
{
    if (row == OperationModeRow)
        return "Operation Mode";
    if (row == TimeLapseRow)
        return "Time Lapse";
    // Rows from 2 on are association channels, so row 2 shows channel 0 and row 21 channel 19.
    return channelLabel(row - 2);
}

QByteArray RelayOutputModel::relayName(int n)
{
    return formatTemplate("Relay_%d", {n});
}

int RelayOutputModel::relayNumber(const QByteArray &name)
{
    // Takes the trailing run of digits after an optional "Relay_" prefix: " Relay_12 " gives 12,
    // "7" gives 7, and "Relay_" or "abc" have no digits and give 0.
    QByteArray rest = name.trimmed();
    if (rest.startsWith("Relay_"))
        rest = rest.mid(6);
    int i = int(rest.size());
    while (i > 0 && rest[i - 1] >= '0' && rest[i - 1] <= '9')
        --i;
    const QByteArray digits = rest.mid(i);
    return digits.isEmpty() ? 0 : std::max(0, leadingInt(digits));
}

QList<QByteArray> RelayOutputModel::relayControlChoices(int row)
{
    // Alert rows (positions 0 to 14) offer the long texts, which normaliseRelayControls later
    // shortens to "High" and "Low".
    if (isAlertChannel(row))
        return {HighLong, LowLong, "Off"};
    return {"On", "Off"};
}

const QList<QByteArray> &RelayOutputModel::onOffEntries()
{
    static const QList<QByteArray> entries = {"On", "Off"};
    return entries;
}

RelayOutputModel::RelayOutputModel(Session &session, QObject *parent) : QObject(parent), m_session(session)
{
    // Until rebuild runs, the list holds only the two relays the status matrix always has columns
    // for.
    m_names = {relayName(1), relayName(2)};
    // The destructor removes this handler from the same routes, so no reply reaches a destroyed
    // model.
    for (const int code : {codes::ReadBlock1, codes::ReadBlock3, codes::Status})
        m_session.replyRoutes().add(code, this);
}

RelayOutputModel::~RelayOutputModel()
{
    m_session.replyRoutes().remove(this);
}

void RelayOutputModel::takeReply(int code, const QByteArray &text)
{
    // Block replies replace the page's values and emit valuesReplaced; the status reply only
    // updates cells.
    switch (code) {
    case codes::ReadBlock1: // WM_USER+5
        readTimeLapses(text);
        emit valuesReplaced();
        break;
    case codes::ReadBlock3: // WM_USER+7
        readAssociations(text);
        emit valuesReplaced();
        break;
    default: // WM_USER+10: the reply to "Status"
        readSwitchingStates(text);
        break;
    }
}

int RelayOutputModel::relayCount() const
{
    // A negative profile count is treated as zero, so the per-relay loops then run no times.
    return std::max(0, m_session.profile().relayCount);
}

RelayOutputModel::Cell RelayOutputModel::statusCell(int row, int relay) const
{
    // Both bounds are checked against the real matrix, so any row or relay outside it gives a
    // default Cell with empty text that is not active.
    if (row < 0 || row >= m_status.size() || relay < 1 || relay > m_status[row].size())
        return {};
    return m_status[row][relay - 1];
}

RelayOutputModel::Cell *RelayOutputModel::cell(int row, int relay)
{
    if (row < 0 || row >= m_status.size() || relay < 1 || relay > m_status[row].size())
        return nullptr;
    return &m_status[row][relay - 1];
}

QByteArray RelayOutputModel::relayControl(int row) const
{
    // m_alarms is empty until rebuild, so every row reads empty before then.
    return row >= 0 && row < m_alarms.size() ? m_alarms[row] : QByteArray();
}

void RelayOutputModel::setRelayControl(int row, const QByteArray &text)
{
    if (row < 0 || row >= m_alarms.size())
        return;
    m_alarms[row] = text;
    emit changed();
}

void RelayOutputModel::normaliseRelayControls()
{
    bool any = false;
    for (auto &t : m_alarms) {
        if (t == HighLong) {
            t = "High";
            any = true;
        } else if (t == LowLong) {
            t = "Low";
            any = true;
        }
    }
    if (any)
        emit changed();
}

QByteArray RelayOutputModel::storedTimeLapse(int n) const
{
    const auto it = m_timeLapses.find(n);
    return it == m_timeLapses.end() ? QByteArray() : it->second;
}

QByteArray RelayOutputModel::storedAssociation(int n) const
{
    const auto it = m_associations.find(n);
    return it == m_associations.end() ? QByteArray() : it->second;
}

// ---- Details Setup -------------------------------------------------------

void RelayOutputModel::chooseRelay(int index)
{
    // The details stay disabled unless the index is valid and names a non-empty relay text.
    m_detailsEnabled = false;
    m_chosen = index >= 0 && index < m_names.size() ? index : -1;
    m_channelText = m_chosen >= 0 ? m_names[m_chosen] : QByteArray();
    if (m_channelText.isEmpty()) {
        emit changed();
        return;
    }
    m_detailsEnabled = true;
    const int n = relayNumber(m_channelText);

    const QByteArray mode = statusCell(OperationModeRow, n).text;
    // An operation mode text that is not "On" or "Off" (an empty cell, for example) leaves index
    // -1 and an empty text.
    m_onOffIndex = int(onOffEntries().indexOf(mode));
    m_onOffText = m_onOffIndex >= 0 ? mode : QByteArray();

    m_timeLapse = statusCell(TimeLapseRow, n).text;

    const QByteArray assoc = storedAssociation(n);
    // Association characters map per row: on/off rows give "Off" for '0' and "On" otherwise; alert
    // rows give '0' Off, '1' High, '2' Low, or else the raw character. For example, "12" sets row
    // 0 to High and row 1 to Low, and rows past the string's end keep their earlier text.
    for (int i = 0; i < assoc.size() && i < ChannelCount && i < m_alarms.size(); ++i) {
        const char c = assoc[i];
        if (!isAlertChannel(i))
            m_alarms[i] = c == '0' ? "Off" : "On";
        else if (c == '0')
            m_alarms[i] = "Off";
        else if (c == '1')
            m_alarms[i] = "High";
        else if (c == '2')
            m_alarms[i] = "Low";
        else
            m_alarms[i] = QByteArray(1, c);
    }
    emit changed();
}

void RelayOutputModel::setRelayChannelText(const QByteArray &text)
{
    m_channelText = text;
    emit changed();
}

void RelayOutputModel::setTimeLapse(const QByteArray &text)
{
    m_timeLapse = text;
    emit changed();
}

void RelayOutputModel::leaveTimeLapse()
{
    // Only texts shorter than four characters are padded: "30" becomes "0030", while an empty text
    // or one of four or more characters stays as it is.
    if (m_timeLapse.isEmpty() || m_timeLapse.size() >= TimeLapseMaxLength)
        return;
    m_timeLapse = formatTemplate("%04d", {leadingInt(m_timeLapse)});
    emit changed();
}

void RelayOutputModel::setOnOffIndex(int index)
{
    // An out-of-range index clears the selection and its text.
    m_onOffIndex = index >= 0 && index < onOffEntries().size() ? index : -1;
    m_onOffText = m_onOffIndex >= 0 ? onOffEntries()[m_onOffIndex] : QByteArray();
    emit changed();
}

void RelayOutputModel::setOnOffText(const QByteArray &text)
{
    m_onOffText = text;
    // A typed text that matches no entry keeps the text with index -1; sendOnOff sends "0" for
    // anything other than "On".
    m_onOffIndex = int(onOffEntries().indexOf(text));
    emit changed();
}

QByteArray RelayOutputModel::associationString() const
{
    QByteArray s;
    // With 20 rows the result is 26 characters; before rebuild m_alarms is empty and the string is
    // empty, and with fewer than 20 rows the "000000" tail is never added.
    for (int i = 0; i < m_alarms.size() && i < ChannelCount; ++i) {
        const QByteArray &t = m_alarms[i];
        if (isAlertChannel(i)) {
            // The long forms are the drop-down's texts before the list
            // normalises them; they mean the same.
            if (t == "High" || t == HighLong)
                s += '1';
            else if (t == "Low" || t == LowLong)
                s += '2';
            else
                s += '0';
        } else {
            // Every on/off row gives one character, so that the positions
            // after an empty cell stay where the logger expects them.
            s += t == "On" ? '1' : '0';
        }
        if (i == ChannelCount - 1)
            s += "000000";
    }
    return s;
}

// ---- commands ------------------------------------------------------------

bool RelayOutputModel::commandGuard()
{
    // Its own wording: "please Connect!" on every link, "is empty" on the
    // serial links; no "NULL" phone rule.
    CommandGuard g = CommandGuard::settingsPage();
    // Ethernet reuses the serial links' "not connected" text.
    g.notConnectedEthernet = g.notConnectedSerial;
    g.missingSerial = QStringLiteral("empty");
    g.nullPhonePasses = false;
    return m_session.guard(g);
}

QByteArray RelayOutputModel::setupPw()
{
    return m_session.currentEntry().setupPassword;
}

int RelayOutputModel::relayForSending()
{
    const int n = m_channelText.isEmpty() ? 0 : relayNumber(m_channelText);
    // A typed text that names no relay is refused like an empty one rather
    // than sent to a relay 0 the logger does not have.
    if (n <= 0)
        showError(QStringLiteral("Relay Channel_No. is empty!"));
    return n;
}

bool RelayOutputModel::send(int baseCode, int relay, const QByteArray &text)
{
    // The command is recorded under the relay's key (relay 3 of CodeSwitch is CodeSwitch + 30) but
    // submitted under the base code.
    m_session.batchTable().RecordCommand(batchKey(baseCode, relay), text);
    return m_session.SubmitCommand(baseCode, text); // WM_USER+30 included
}

bool RelayOutputModel::sendOnOff()
{
    if (!commandGuard())
        return false;
    const int n = relayForSending();
    // The guard and the relay check show their own messages; an empty On/Off choice returns false
    // without one.
    if (n <= 0 || m_onOffText.isEmpty())
        return false;
    return send(CodeSwitch, n, relayCommand(CodeSwitch, n, setupPw(), m_onOffText == "On" ? "1" : "0"));
}

bool RelayOutputModel::sendTimeLapse()
{
    if (!commandGuard())
        return false;
    const int n = relayForSending();
    if (n <= 0 || m_timeLapse.isEmpty())
        return false;
    // Pads before building, so a typed "5" goes out as "0005", just as leaving the field would
    // make it.
    leaveTimeLapse();
    return send(CodeTimeLapse, n, relayCommand(CodeTimeLapse, n, setupPw(), m_timeLapse));
}

bool RelayOutputModel::sendAssociation()
{
    if (!commandGuard())
        return false;
    const int n = relayForSending();
    if (n <= 0)
        return false;
    return send(CodeAssociation, n, relayCommand(CodeAssociation, n, setupPw(), associationString()));
}

// ---- messages from the main window --------------------------------------

void RelayOutputModel::readTimeLapses(const QByteArray &t)
{
    // An empty record changes nothing and emits nothing.
    if (t.isEmpty())
        return;
    const QByteArray pw = setupPw();
    for (int n = 1; n <= relayCount(); ++n) {
        // A missing item records its command with nothing after the colon.
        const QByteArray v = settings::fromRead(settings::at(batchKey(CodeTimeLapse, n)), t).value_or(settings::Values{""})[0];
        m_timeLapses[n] = v;
        m_session.batchTable().RecordCommand(batchKey(CodeTimeLapse, n), relayCommand(CodeTimeLapse, n, pw, v));
        // Time lapse cells are never shown as active.
        if (Cell *c = cell(TimeLapseRow, n))
            *c = {v, false};
    }
    emit changed();
}

void RelayOutputModel::readAssociations(const QByteArray &t)
{
    if (t.isEmpty())
        return;
    const QByteArray pw = setupPw();
    const int count = relayCount();
    for (int n = 1; n <= count; ++n) {
        // A missing item gives no values and so an empty association, which is still recorded.
        const QByteArray v = settings::fromRead(settings::at(batchKey(CodeAssociation, n)), t).value_or(settings::Values()).join();
        m_associations[n] = v;
        m_session.batchTable().RecordCommand(batchKey(CodeAssociation, n), relayCommand(CodeAssociation, n, pw, v));
    }
    // A second pass fills the channel rows; it stops at the first cell outside the matrix. A '2'
    // on an on/off row, or any other character, leaves the cell as it was.
    for (int n = 1; n <= count; ++n) {
        const QByteArray &v = m_associations[n];
        for (int i = 0; i < v.size() && i < ChannelCount; ++i) {
            Cell *c = cell(i + 2, n);
            if (!c)
                break;
            const char ch = v[i];
            if (ch == '0')
                *c = {"Off", false};
            else if (ch == '1')
                *c = {isAlertChannel(i) ? "H" : "On", true};
            else if (ch == '2' && isAlertChannel(i))
                *c = {"L", true};
        }
    }
    emit changed();
}

void RelayOutputModel::readSwitchingStates(const QByteArray &t)
{
    // The item's value has one character per relay; every character, even one not shown in a cell,
    // still records its switch command.
    const QByteArray v = GetItemValue(t, ";O01:").value;
    const QByteArray pw = setupPw();
    // No more relays than a logger can have (the main window refuses such
    // a record before it gets here).
    for (int k = 0; k < v.size() && k < DeviceProfile::MaxRelays; ++k) {
        const int n = k + 1;
        const char ch = v[k];
        if (Cell *c = cell(OperationModeRow, n)) {
            if (ch == '1')
                *c = {"On", true};
            else if (ch == '0')
                *c = {"Off", false};
        }
        m_session.batchTable().RecordCommand(batchKey(CodeSwitch, n), relayCommand(CodeSwitch, n, pw, QByteArray(1, ch)));
    }
    emit changed();
}

// WM_USER+11: the first status record of a logger
void RelayOutputModel::rebuild()
{
    // The chosen relay's name is saved before the list is rebuilt.
    const int count = relayCount();
    // "Relay Channel No." gets Relay_1, Relay_2 and one entry per further
    // relay; an earlier rebuild's entries are replaced, not repeated.
    const QByteArray chosenName = m_chosen >= 0 ? m_names.value(m_chosen) : QByteArray();
    m_names = {relayName(1), relayName(2)};
    for (int n = 3; n <= count; ++n)
        m_names.append(relayName(n));
    // The selection survives only off Ethernet and when the same index still carries the same
    // name.
    if (m_session.onEthernet() || m_chosen < 0 || m_names.value(m_chosen) != chosenName) {
        // The list was emptied: nothing is chosen any more.
        m_chosen = -1;
        m_channelText.clear();
        m_detailsEnabled = false;
    }

    // At least two relay columns, even when the profile reports fewer relays.
    m_relayColumns = std::max(int(BaseRelayColumns), count);
    // The matrix is recreated, so every cell is empty, and the alarm rows become 20 empty texts;
    // the stored time lapse and association maps are kept.
    m_status = QVector<QVector<Cell>>(StatusRows, QVector<Cell>(m_relayColumns));
    m_alarms = QVector<QByteArray>(ChannelCount);
    emit rebuilt();
    emit changed();
}

// WM_USER+15: "Clear"
void RelayOutputModel::clear()
{
    // Keeps the matrix size, the relay list and the stored maps; only the values shown on the page
    // are emptied.
    for (auto &row : m_status)
        for (auto &c : row)
            c = {};
    for (auto &a : m_alarms)
        a.clear();
    m_timeLapse.clear();
    m_chosen = -1;
    m_channelText.clear();
    m_onOffIndex = -1;
    m_onOffText.clear();
    m_detailsEnabled = false;
    emit changed();
    emit valuesReplaced();
}

} // namespace kaspen
