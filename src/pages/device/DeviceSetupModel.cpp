/*
 * Holds the device setup page's values, checks them, and sends each setting as a command built
 * from the settings catalogue. The constructor subscribes to ReadBlock1 and Version replies on the
 * session: a ReadBlock1 reply replaces the values and records each read-back command in the batch
 * table, and a Version reply is shown as information text. Setters and field-leave checks change
 * one value and emit changed. Each send method first passes the session's settings-page guard,
 * then checks its values, builds the text with the current entry's setup password and submits it.
 * The destructor removes the route.
 */
#include "pages/device/DeviceSetupModel.h"

#include "base/MessageSink.h"
#include "pages/channels/FieldRules.h"
#include "session/Session.h"
#include "protocol/ReplyNumbers.h"
#include "base/Clock.h"
#include "protocol/CommandText.h"
#include "protocol/CommandCodes.h"
#include "protocol/SettingCatalogue.h"

#include <algorithm>

namespace kaspen {

namespace {

using settings::Family;

// The list fields of the catalogue: SA, the SD interval, the CP interval.
const settings::Field &loggingField()
{
    // These are fixed catalogue positions: the first field of the logging interval entry, the
    // first field of the upload setup entry, and the second field of the control centre entry,
    // which comes after the number.
    return settings::at(codes::LogInterval).fields[0];
}

const settings::Field &uploadField()
{
    return settings::at(codes::UploadSetup).fields[0];
}

const settings::Field &smsField()
{
    return settings::at(codes::ControlCentre).fields[1];
}

QByteArray build(int code, const QByteArray &pw, const settings::Values &values)
{
    return settings::build(settings::at(code), pw, values);
}

} // namespace

DeviceSetupModel::DeviceSetupModel(Session &session, QObject *parent) : QObject(parent), m_session(session)
{
    m_session.replyRoutes().add(codes::ReadBlock1, this);
    m_session.replyRoutes().add(codes::Version, this);
}

DeviceSetupModel::~DeviceSetupModel()
{
    m_session.replyRoutes().remove(this);
}

void DeviceSetupModel::takeReply(int code, const QByteArray &text)
{
    if (code == codes::ReadBlock1) {
        readBlock1(text); // WM_USER+5
        emit valuesReplaced();
    } else {
        // Any code other than ReadBlock1 is shown as information text; Version is the only other
        // code the constructor registers.
        showInfo(text); // WM_USER+9
    }
}

const QList<QByteArray> &DeviceSetupModel::loggingIntervals()
{
    // Built once on first use and shared by every model, so the catalogue must be readable by
    // then.
    static const QList<QByteArray> list = loggingField().choiceTexts();
    return list;
}

const QList<QByteArray> &DeviceSetupModel::ethernetUploadIntervals()
{
    static const QList<QByteArray> list = uploadField().choiceTexts();
    return list;
}

const QList<QByteArray> &DeviceSetupModel::smsUploadIntervals()
{
    static const QList<QByteArray> list = smsField().choiceTexts();
    return list;
}

QByteArray DeviceSetupModel::loggingCode(const QByteArray &entry)
{
    // Looked up by the first two characters: "00", "01", "05", "15", "30", "60".
    const QByteArray head = entry.left(2);
    // A choice matches when its text starts with the same two characters as the entry. No match
    // gives an empty code.
    for (const settings::Choice &c : loggingField().choices)
        if (c.text.left(2) == head)
            return c.value;
    return QByteArray();
}

QByteArray DeviceSetupModel::ethernetUploadCode(const QByteArray &entry)
{
    const settings::Choice *c = uploadField().choiceShown(entry);
    return c ? c->value : QByteArray();
}

QByteArray DeviceSetupModel::smsUploadCode(const QByteArray &entry)
{
    const settings::Choice *c = smsField().choiceShown(entry);
    return c ? c->value : QByteArray();
}

int DeviceSetupModel::loggingIndexForCode(int code)
{
    // The code is turned into decimal text without padding, so 5 becomes "5", before it is looked
    // up among the choice values.
    return loggingField().choiceIndex(QByteArray::number(code));
}

bool DeviceSetupModel::hasEthernetUpload() const
{
    // True for every model except ModelOrvelA.
    return m_session.modelCode() != ModelOrvelA;
}

const QByteArray &DeviceSetupModel::alarmPhone(int n) const
{
    static const QByteArray none;
    // Numbers run from 1 to AlarmPhoneCount. Any other n gets a static empty text, so the returned
    // reference stays valid.
    return n >= 1 && n <= AlarmPhoneCount ? m_alarmPhones[size_t(n - 1)] : none;
}

// ---- control values ----------------------------------------------------

void DeviceSetupModel::setStationId(const QByteArray &text)
{
    m_stationId = text;
    emit changed();
}

void DeviceSetupModel::setEnquiryPassword(const QByteArray &text)
{
    m_enquiry = text;
    emit changed();
}

void DeviceSetupModel::setSetupPassword(const QByteArray &text)
{
    m_setup = text;
    emit changed();
}

void DeviceSetupModel::setDateTime(const QByteArray &text)
{
    m_dateTime = text;
    emit changed();
}

bool DeviceSetupModel::limitPhone(QByteArray &field, const QByteArray &text)
{
    // A number longer than PhoneMaxLength is not cut short: the field is cleared and a message is
    // shown, and the callers still emit changed.
    if (text.size() > PhoneMaxLength) {
        field.clear();
        showMessage(QStringLiteral("Phone Number over 19 Number!"));
        return false;
    }
    field = text;
    return true;
}

void DeviceSetupModel::setControlCentre(const QByteArray &text)
{
    limitPhone(m_controlCentre, text);
    emit changed();
}

void DeviceSetupModel::setAlarmPhone(int n, const QByteArray &text)
{
    if (n < 1 || n > AlarmPhoneCount)
        return;
    limitPhone(m_alarmPhones[size_t(n - 1)], text);
    emit changed();
}

void DeviceSetupModel::setLoggingIndex(int index)
{
    // Any index outside the list stores -1, meaning nothing is selected, which the send methods
    // refuse.
    m_logging = index >= 0 && index < loggingIntervals().size() ? index : -1;
    emit changed();
}

void DeviceSetupModel::setEthernetUploadIndex(int index)
{
    m_ethernetUpload = index >= 0 && index < ethernetUploadIntervals().size() ? index : -1;
    emit changed();
}

void DeviceSetupModel::setSmsUploadIndex(int index)
{
    m_smsUpload = index >= 0 && index < smsUploadIntervals().size() ? index : -1;
    emit changed();
}

// ---- field rules on leaving a field -------------------------------------

bool DeviceSetupModel::leaveIdField(QByteArray &field, bool errorBox, const char *message)
{
    // An empty field is accepted here; the send methods report it. A field that is too long is
    // cleared and reported, in a box or as a message according to errorBox. A shorter one is
    // widened with "%06s", and changed is emitted only when the text actually changed.
    if (field.isEmpty())
        return true;
    if (field.size() > IdLength) {
        field.clear();
        emit changed();
        if (errorBox)
            showError(QString::fromLatin1(message));
        else
            showMessage(QString::fromLatin1(message));
        return false;
    }
    const QByteArray padded = formatTemplate("%06s", {field});
    if (padded != field) {
        field = padded;
        emit changed();
    }
    return true;
}

void DeviceSetupModel::leaveStationId()
{
    leaveIdField(m_stationId, true, "TStation ID is Six digits!");
}

void DeviceSetupModel::leaveEnquiryPassword()
{
    leaveIdField(m_enquiry, false, "Enquiry Password  is error !");
}

void DeviceSetupModel::leaveSetupPassword()
{
    leaveIdField(m_setup, false, "Setup Password  is error !");
}

void DeviceSetupModel::fillDateTimeNow()
{
    // Ten characters from the program clock: two-digit year, month, day, hour and minute.
    m_dateTime = formatTime(clock().now(), "%y%m%d%H%M");
    emit changed();
}

// ---- command guard and set buttons --------------------------------------

bool DeviceSetupModel::commandGuard()
{
    return m_session.guard(CommandGuard::settingsPage());
}

QByteArray DeviceSetupModel::setupPw()
{
    return m_session.currentEntry().setupPassword;
}

bool DeviceSetupModel::submit(int code, const QByteArray &text, bool log, bool storeStationId)
{
    // The command is recorded in the batch table before sending, whatever send returns.
    m_session.batchTable().RecordCommand(code, text);
    Outgoing c;
    c.code = code;
    c.text = text;
    c.log = log ? Outgoing::Log::AsSent : Outgoing::Log::None;
    if (storeStationId)
        c.stationIdText = m_stationId;
    return m_session.send(c);
}

bool DeviceSetupModel::sendStationId()
{
    // Every send passes the guard before touching any value, so a refused guard changes nothing.
    if (!commandGuard())
        return false;
    // The phone book takes the new ID as the six characters after "#ST:", so
    // a short ID is padded here too, in case the field never lost the focus.
    leaveStationId();
    // A field that leaveStationId cleared for being too long is caught by this empty check.
    if (m_stationId.isEmpty()) {
        showMessage(QStringLiteral("Station ID  is error !"));
        return false;
    }
    return submit(CodeStationId, build(CodeStationId, setupPw(), {m_stationId}), true, true);
}

bool DeviceSetupModel::sendPasswords()
{
    if (!commandGuard())
        return false;
    // The phone book takes six characters each from the sent text.
    leaveEnquiryPassword();
    leaveSetupPassword();
    // Leaving either field may clear an over-long password, and these empty checks then report it.
    if (m_enquiry.isEmpty()) {
        showMessage(QStringLiteral("Device Query Password is NULL!"));
        return false;
    }
    if (m_setup.isEmpty()) {
        showMessage(QStringLiteral("Device Setup Password is NULL!"));
        return false;
    }
    return submit(CodePasswords, build(CodePasswords, setupPw(), {m_enquiry, m_setup}), true);
}

bool DeviceSetupModel::sendReset()
{
    if (!commandGuard())
        return false;
    // The fields take the reset passwords before sending, so the page shows what was sent. The
    // command is still built with the current entry's setup password.
    m_enquiry = ResetEnquiryPassword;
    m_setup = ResetSetupPassword;
    emit changed();
    // Reset leaves no Send Command logs entry.
    return submit(CodePasswords, build(CodePasswords, setupPw(), {m_enquiry, m_setup}), false);
}

bool DeviceSetupModel::sendDateTime()
{
    if (!commandGuard())
        return false;
    // Only emptiness is checked; the text is sent as typed or as fillDateTimeNow wrote it.
    if (m_dateTime.isEmpty()) {
        showMessage(QStringLiteral("Device DateTime is NULL!"));
        return false;
    }
    return submit(CodeDateTime, build(CodeDateTime, setupPw(), {m_dateTime}), true);
}

bool DeviceSetupModel::sendLoggingInterval()
{
    if (!commandGuard())
        return false;
    if (m_logging < 0) {
        showMessage(QStringLiteral("Please select Data Logging Interval!"));
        return false;
    }
    // m_logging is a valid index here. The shown text is turned back into its catalogue code.
    const QByteArray code = loggingCode(loggingIntervals()[m_logging]);
    return submit(CodeLogInterval, build(CodeLogInterval, setupPw(), {code}), true);
}

bool DeviceSetupModel::sendEthernetUpload()
{
    if (!commandGuard())
        return false;
    if (m_ethernetUpload < 0) {
        showMessage(QStringLiteral("Please select GPRS Upload Interval!"));
        return false;
    }
    // Upload mode and record count are the page's constants (live data, 1).
    const settings::Entry &sd = settings::at(CodeEthernetUpload);
    const QByteArray code = ethernetUploadCode(ethernetUploadIntervals()[m_ethernetUpload]);
    return submit(CodeEthernetUpload, settings::build(sd, setupPw(), {code, sd.fields[1].constant, sd.fields[2].constant}),
                  true);
}

bool DeviceSetupModel::sendSmsUpload()
{
    if (!commandGuard())
        return false;
    if (m_smsUpload < 0) {
        showMessage(QStringLiteral("Please select SMS Upload Interval!"));
        return false;
    }
    // The interval is checked before the number. A number that FreeTextSendable refuses stops the
    // send.
    if (!FreeTextSendable(m_controlCentre, QStringLiteral("Control Centre Number"), true))
        return false;
    const QByteArray code = smsUploadCode(smsUploadIntervals()[m_smsUpload]);
    return submit(CodeSmsUpload, build(CodeSmsUpload, setupPw(), {m_controlCentre, code}), true);
}

bool DeviceSetupModel::sendAlarmPhone(int n)
{
    // An out-of-range n is refused before the guard, so it neither runs the guard nor sends. Alarm
    // phone n uses command code CodeAlarmPhoneBase + n.
    if (n < 1 || n > AlarmPhoneCount)
        return false;
    if (!commandGuard())
        return false;
    if (!FreeTextSendable(alarmPhone(n), QStringLiteral("Alarm Phone Number %1").arg(n), true))
        return false;
    return submit(CodeAlarmPhoneBase + n, build(CodeAlarmPhoneBase + n, setupPw(), {alarmPhone(n)}), true);
}

// ---- messages from the main window --------------------------------------

void DeviceSetupModel::showInfo(const QByteArray &text)
{
    // One exact reply text is replaced by the page's own wording; any other text is shown
    // unchanged.
    m_info = text == "initialize succesed!" ? QByteArray("Initialization Completed!") : text;
    emit changed();
}

namespace {
// The characters a fixed-width item takes from position from (as many as
// the text still has) do not run into the ";" that ends the item.
bool fixedWidth(const QByteArray &t, int from, int width)
{
    // With "ER:01;" and width 2, the two characters "01" pass; "ER:0;" fails because its second
    // character is the ';'. A negative start fails too.
    return from >= 0 && !t.mid(from, width).contains(';');
}
} // namespace

void DeviceSetupModel::readBlock1(const QByteArray &t)
{
    // An empty reply changes nothing and emits no signal.
    if (t.isEmpty())
        return;
    const QByteArray pw = setupPw();
    BatchCommandTable &batch = m_session.batchTable();
    // Each setting as the catalogue reads it back; an item that is missing
    // (or whose characters run into its ";") changes nothing and records nothing.
    auto read = [&](int code) { return settings::fromRead(settings::at(code), t); };
    auto record = [&](int code, const settings::Values &v) { batch.RecordCommand(code, build(code, pw, v)); };
    int p;

    // read yields nothing for a missing item, so each setting stands alone: an absent item leaves
    // only its own field as it was.
    if (const auto v = read(CodeStationId)) {
        m_stationId = v->at(0);
        record(CodeStationId, *v);
    }
    if (const auto v = read(CodeDateTime)) {
        m_dateTime = v->at(0);
        record(CodeDateTime, *v);
    }
    // Passwords are taken into the fields but are not recorded in the batch table.
    if (const auto v = read(CodePasswords)) {
        m_enquiry = v->at(0);
        m_setup = v->at(1);
    }
    if (const auto v = read(CodeLogInterval)) {
        m_logging = loggingIndexForCode(v->at(0).toInt());
        record(CodeLogInterval, *v);
    }
    if (const auto v = read(CodeEthernetUpload)) {
        // On models with the upload list, the number is formatted as two digits and looked up
        // among the choice values. On ORVEL-A it is used directly as the index, and a value out of
        // range gives -1.
        const int code = leadingInt(v->at(0));
        if (hasEthernetUpload()) {
            // A code without an entry leaves the selection as it is.
            const int i = uploadField().choiceIndex(formatTemplate("%02d", {code}));
            if (i >= 0 && code >= 0)
                m_ethernetUpload = i;
        } else {
            // The list is not shown on ORVEL-A.
            const int entries = int(ethernetUploadIntervals().size());
            m_ethernetUpload = code >= 0 && code < entries ? code : -1;
        }
        record(CodeEthernetUpload, *v);
    }
    if (const auto v = read(CodeSmsUpload)) {
        m_controlCentre = v->at(0);
        const QByteArray &digit = v->at(1);
        // The second SMS value must be one digit, which is used directly as the list index: "3"
        // selects entry 3, and anything else clears the selection.
        const bool isDigit = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9';
        m_smsUpload = isDigit ? digit[0] - '0' : -1;
        // An empty control centre number or alarm number is taken into its field but not recorded,
        // so blank numbers leave no batch command.
        if (!m_controlCentre.isEmpty())
            record(CodeSmsUpload, *v);
    }
    for (int n = 1; n <= AlarmPhoneCount; ++n) {
        if (const auto v = read(CodeAlarmPhoneBase + n)) {
            m_alarmPhones[size_t(n - 1)] = v->at(0);
            if (!v->at(0).isEmpty())
                record(CodeAlarmPhoneBase + n, *v);
        }
    }
    if ((p = t.indexOf("ER:")) >= 0 && fixedWidth(t, p + 3, 2)) {
        // Two flag characters follow "ER:". The first sets m_gsmModule and the second m_simCard,
        // each true only when it is '0'.
        m_gsmModule = t.mid(p + 3, 1) == "0";
        m_simCard = t.mid(p + 4, 1) == "0";
    }
    if ((p = t.indexOf("XH:")) >= 0) {
        const int end = t.indexOf(';', p + 3);
        if (end >= 0) {
            // Reads the number up to the ';'. Both 0 and 99 give 0, and other values are clamped
            // into 0 to 100, so 150 shows as 100 and -5 as 0.
            const int v = leadingInt(t.mid(p + 3, end - (p + 3)));
            // 99 is the modem's "not known"; the bar spans 0 to 100.
            m_signal = v == 0 || v == 99 ? 0 : std::clamp(v, 0, 100);
        }
    }
    // A single changed signal follows all the fields; takeReply then emits valuesReplaced.
    emit changed();
}

// WM_USER+15: "Clear"
void DeviceSetupModel::clear()
{
    m_logging = -1;
    m_smsUpload = -1;
    // On ORVEL-A the upload selection is left as it is.
    if (hasEthernetUpload())
        m_ethernetUpload = -1;
    m_stationId.clear();
    m_enquiry.clear();
    m_setup.clear();
    m_dateTime.clear();
    m_controlCentre.clear();
    for (auto &a : m_alarmPhones)
        a.clear();
    m_info.clear();
    m_signal = 0;
    m_gsmModule = false;
    m_simCard = false;
    emit changed();
    // As after a ReadBlock1 reply, valuesReplaced follows changed.
    emit valuesReplaced();
}

} // namespace kaspen
