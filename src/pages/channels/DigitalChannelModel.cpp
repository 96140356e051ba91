/*
 * Keeps the Digital/Pulse Channel page's state as plain values: named rows, each holding an
 * operation mode text, and six pulse start texts. rebuild lays out the rows from the device
 * profile. readBlock2, reached through the ReadBlock2 reply route or called directly, fills the
 * modes from a reply's PA digits. setMode, editPulseStart and leavePulseStart take the user's
 * edits. setInputModes turns the rows back into one PA digit string, and setPulseStart sends one
 * LPn command; both run the channel command guard first and hand off in the record-then-submit
 * order.
 */
#include "pages/channels/DigitalChannelModel.h"

#include "base/MessageSink.h"
#include "protocol/ReplyItems.h"
#include "pages/channels/FieldRules.h"
#include "protocol/CommandText.h"
#include "protocol/ReplyNumbers.h"
#include "session/Session.h"
#include "protocol/CommandCodes.h"
#include "protocol/SettingCatalogue.h"

#include <algorithm>

namespace kaspen {

namespace {
// The PA command's fields in the catalogue: the power source, then the
// digital inputs 1 to 10 (row n of the table is field n).
const settings::Field &paField(int row)
{
    // row indexes the catalogue's field list unchecked; every caller in this file passes 0 to 10.
    return settings::at(codes::InputModes).fields[size_t(row)];
}

// The texts of the table that are no choice of a PA digit of their own.
const QByteArray &onOff()
{
    return paField(4).choices.front().text; // "On/Off Channel"
}

const QByteArray &channelDisable()
{
    return paField(1).choices.front().text; // "Channel Disable"
}

const QByteArray &pulseEnable()
{
    return paField(1).choices[1].text; // "Pulse Channel Enable"
}

QString incomplete()
{
    return QStringLiteral("Operation Mode setup is incomplete,please check!");
}
} // namespace

// Rows 0 to 10 list only their PA field's choices marked offered, in catalogue order; a row below
// 0 or from FullRowCount (17) up gets an empty list.
QList<QByteArray> DigitalChannelModel::offers(int row)
{
    // Rows 11 to 16 carry no digit: they are on/off inputs.
    if (row >= 11 && row < FullRowCount)
        return {onOff()};
    if (row < 0 || row > 10)
        return {};
    QList<QByteArray> offered;
    for (const settings::Choice &c : paField(row).choices)
        if (c.offered)
            offered.append(c.text);
    return offered;
}

int DigitalChannelModel::modeDigit(const QByteArray &text)
{
    // Only fields 0 and 1 are searched, power source first, so a text both fields show yields the
    // power source digit; the digit is the choice value read as an int.
    for (const int row : {0, 1}) {
        if (const settings::Choice *c = paField(row).choiceShown(text))
            return c->value.toInt();
    }
    return -1;
}

QByteArray DigitalChannelModel::powerSourceText(int digit)
{
    // A reply's 1 stands for no alarm as well.
    const settings::Choice *c = paField(0).choiceOf(QByteArray::number(digit == 1 ? 0 : digit));
    // A digit with no choice gives an empty text, which readBlock2 then shows as the digit itself.
    return c ? c->text : QByteArray();
}

QByteArray DigitalChannelModel::digitalInputText(int digit)
{
    const settings::Choice *c = paField(1).choiceOf(QByteArray::number(digit));
    return c ? c->text : QByteArray();
}

QByteArray DigitalChannelModel::inputName(int n)
{
    return formatTemplate("Digital Input_%02d", {n});
}

QByteArray DigitalChannelModel::pulseName(int n)
{
    return formatTemplate("Pulse Input_%02d", {n});
}

DigitalChannelModel::DigitalChannelModel(Session &session, QObject *parent) : QObject(parent), m_session(session)
{
    // Replies under ReadBlock2 reach takeReply until the destructor removes this handler, so the
    // session must outlive the model.
    m_session.replyRoutes().add(codes::ReadBlock2, this);
}

DigitalChannelModel::~DigitalChannelModel()
{
    m_session.replyRoutes().remove(this);
}

void DigitalChannelModel::takeReply(int, const QByteArray &text)
{
    // readBlock2 already emits changed; valuesReplaced follows to mark the values as the logger's.
    readBlock2(text); // WM_USER+6
    emit valuesReplaced();
}

void DigitalChannelModel::setMode(int row, const QByteArray &text)
{
    // row indexes m_rows; an out-of-range row or an unchanged text changes nothing and emits
    // nothing.
    if (row < 0 || row >= m_rows.size() || m_rows[row].mode == text)
        return;
    m_rows[row].mode = text;
    emit changed();
}

void DigitalChannelModel::editPulseStart(int n, const QByteArray &text)
{
    // n counts from 1 up to PulseFields (6), although only three fields are shown.
    if (n < 1 || n > PulseFields || m_pulses[size_t(n - 1)] == text)
        return;
    m_pulses[size_t(n - 1)] = text;
    emit changed();
}

void DigitalChannelModel::leavePulseStart(int n)
{
    if (n < 1 || n > PulseFields)
        return;
    // Pads the text to eight characters or empties it when longer; changed is emitted either way,
    // also for an empty field.
    PulseStartOnLeave(m_pulses[size_t(n - 1)]);
    emit changed();
}

QByteArray DigitalChannelModel::inputModeDigits() const
{
    if (m_rows.size() < 4) {
        showError(incomplete());
        return QByteArray();
    }
    QByteArray digits;
    // In the full 17-row table, rows 0 to 10 each add one character (row 4 as On/Off adds '0') and
    // the On/Off rows 11 to 16 add none, giving 11 digits.
    for (int row = 0; row < m_rows.size(); ++row) {
        const QByteArray &t = m_rows[row].mode;
        if (t == onOff()) {
            if (row == 4)
                digits += '0';
            continue;
        }
        const int d = modeDigit(t);
        // A text that is no mode choice refuses the whole set, and so does Pulse Channel Enable
        // from row 4 on.
        if (d < 0 || (row >= 4 && t == pulseEnable())) {
            showError(incomplete());
            return QByteArray();
        }
        digits += char('0' + d);
    }
    return digits;
}

bool DigitalChannelModel::guard()
{
    return ChannelCommandGuard(m_session, ChannelPage::DigitalChannel);
}

void DigitalChannelModel::send(int code, const QByteArray &text)
{
    HandOffCommand(m_session, handOffOrderFor(ChannelPage::DigitalChannel), code, text);
}

bool DigitalChannelModel::setInputModes()
{
    // The guard runs first and shows its own refusal, before the rows are looked at.
    if (!guard())
        return false;
    const QByteArray digits = inputModeDigits();
    if (digits.isEmpty())
        return false;
    // The digits are the PA command's single argument, built with the current entry's setup
    // password; send records the command in the batch table before submitting it.
    send(CodeInputModes, settings::build(settings::at(CodeInputModes), m_session.currentEntry().setupPassword, {digits}));
    return true;
}

bool DigitalChannelModel::setPulseStart(int n)
{
    if (n < 1 || n > PulseFields || !guard())
        return false;
    const QByteArray &text = m_pulses[size_t(n - 1)];
    if (text.isEmpty()) {
        showError(QStringLiteral("Pulse Start Zero is empty!"));
        return false;
    }
    // Pulse field n goes out under its own code: n = 2 uses the code two above CodePulseBase.
    send(CodePulseBase + n, settings::build(settings::at(CodePulseBase + n), m_session.currentEntry().setupPassword, {text}));
    return true;
}

// WM_USER+11: the first status record of a logger
void DigitalChannelModel::rebuild()
{
    m_rows.clear();
    // A negative count counts as 0. Five or more inputs always give the full 17-row table,
    // whatever the exact count. Fewer give one row per input and no Power Source row.
    const int count = std::max(0, m_session.profile().digitalCount);
    if (count >= 5) {
        m_rows.append(Row{"Power Source", {}});
        for (int n = 1; n <= 16; ++n)
            m_rows.append(Row{inputName(n), {}});
    } else {
        for (int n = 1; n <= count; ++n)
            m_rows.append(Row{inputName(n), {}});
    }
    emit rebuilt();
    emit changed();
}

void DigitalChannelModel::readBlock2(const QByteArray &t)
{
    if (t.isEmpty())
        return;
    // Recorded with every digit the logger reports, whatever v is.
    const QByteArray v = recordItemValue(t, ";PA:");
    // The batch table gets the PA command rebuilt from v with the current setup password before
    // any row is touched.
    m_session.batchTable().RecordCommand(
        CodeInputModes, settings::build(settings::at(CodeInputModes), m_session.currentEntry().setupPassword, {v}));
    // Positions past the end of v read as 0, so a short v gives the remaining rows of 0 to 3 the
    // text of digit 0.
    auto digitAt = [&](int i) { return i < v.size() ? leadingInt(v.mid(i, 1)) : 0; };
    for (int row = 0; row < m_rows.size(); ++row) {
        QByteArray &mode = m_rows[row].mode;
        // Only rows 0 to 3 take a digit from v. Row 4 and rows 11 on become On/Off Channel and
        // rows 5 to 10 Channel Disable, whatever v holds.
        if (row <= 3) {
            const int d = digitAt(row);
            const QByteArray text = row == 0 ? powerSourceText(d) : digitalInputText(d);
            // A digit without a mode text shows as it came.
            mode = text.isEmpty() ? QByteArray::number(d) : text;
        } else if (row >= 5 && row <= 10) {
            mode = channelDisable();
        } else {
            mode = onOff();
        }
    }
    emit changed();
}

// WM_USER+15: "Clear"
void DigitalChannelModel::clear()
{
    // Rows are kept; only their mode texts are emptied.
    for (Row &r : m_rows)
        r.mode.clear();
    for (auto &p : m_pulses)
        p.clear();
    emit changed();
    emit valuesReplaced();
}

} // namespace kaspen
