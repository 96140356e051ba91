/*
 * Applies the field rules that the channel and alarm pages share to plain texts and flags.
 * LeadingNumber and CheckNumberChars feed NormalizeFiveDigits, which CheckLimitField runs after
 * its range test. CheckLimitField also applies the cross rules between the fields of one
 * LimitGroup and drives the enable chain through waitingField, releasedField and ApplyEnableChain.
 * The alarm delay, pulse counter and alarm text helpers check or rewrite a text in place and
 * report refusals through showError or showMessage. ChannelCommandGuard fills the session's
 * CommandGuard with per-page wording, and HandOffCommand submits, records and logs a built command
 * in the page's order.
 */
#include "pages/channels/FieldRules.h"

#include "base/MessageSink.h"
#include "protocol/CommandText.h"
#include "protocol/ReplyNumbers.h"
#include "protocol/SettingCatalogue.h"
#include "session/Session.h"

#include <algorithm>

namespace kaspen {

// ---- numbers --------------------------------------------------------------

double LeadingNumber(const QByteArray &text)
{
    const int n = int(text.size());
    int i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    const int start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the '.' count together, so ".5" reads 0.5, while "-", "." and "abc"
    // read 0.
    if (digits == 0)
        return 0.0;
    int end = i;
    // An exponent joins the number only with at least one digit: "2e5" reads 200000, while "2e"
    // and "2e+" read 2.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        int j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        int expDigits = 0;
        while (j < n && text[j] >= '0' && text[j] <= '9') {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            end = j;
    }
    // QByteArray::toDouble reads the C form whatever the process locale is.
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok ? v : 0.0;
}

int CheckNumberChars(const QByteArray &text)
{
    if (text.isEmpty())
        return -1;
    int dots = 0;
    int dotPosition = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            ++dots;
            dotPosition = i;
        } else if (c == '-') {
            if (i != 0)
                return -1;
        } else if (c < '0' || c > '9') {
            return -1;
        }
    }
    // This is the position of the only '.', so a text without one and a text starting with '.'
    // both give 0; a '-' after position 0 was already refused.
    return dots > 1 ? -1 : dotPosition;
}

QByteArray NormalizeFiveDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return FiveDigitsEmpty;
    if (CheckNumberChars(text) < 0)
        return FiveDigitsIllegal;
    // The bound is tested on the parsed value: "99999" passes, while "99999.5" and "-100000" give
    // B.
    const double v = LeadingNumber(text);
    if (v > 99999.0 || v < -99999.0)
        return FiveDigitsBeyond;
    // Six decimals cut to five characters: "12.5" gives "12.500000" and then "12.50". "1234" gives
    // "1234.", and the trailing '.' is replaced by the %05d form "01234". "-125" gives "-125." and
    // then "-0125" the same way. A lone "-" passes the character test and becomes "0.000".
    QByteArray five = QByteArray::number(v, 'f', 6).left(5);
    if (five.size() == 5 && five[4] == '.')
        five = formatTemplate("%05d", {leadingInt(five.left(4))});
    return five;
}

// ---- limit fields ---------------------------------------------------------

LimitEdit &limitEdit(LimitGroup &g, LimitField field)
{
    switch (field) {
    case LimitField::HumidityActual: return g.actual;
    case LimitField::AnalogUpper: return g.upper;
    case LimitField::AnalogLower: return g.lower;
    case LimitField::AnalogZero: return g.zero;
    case LimitField::HumidityHigh:
    case LimitField::TemperatureHigh:
    case LimitField::AnalogHigh: return g.high;
    case LimitField::HumidityLow:
    case LimitField::TemperatureLow:
    case LimitField::AnalogLow: return g.low;
    }
    // Reached only for a value outside the enumerators; it falls back to actual.
    return g.actual;
}

const LimitEdit &limitEdit(const LimitGroup &g, LimitField field)
{
    // The const overload reuses the mutable lookup; it only returns the reference and writes
    // nothing through it.
    return limitEdit(const_cast<LimitGroup &>(g), field);
}

QString LimitSubject(LimitField field, int sensor)
{
    // Built on every call but used only by the two temperature cases.
    const QString temperature = QStringLiteral("Temperature Sensor_%1").arg(sensor);
    switch (field) {
    case LimitField::HumidityActual: return QStringLiteral("Humidity");
    case LimitField::HumidityHigh: return QStringLiteral("Humidity Sensor Alert High");
    case LimitField::HumidityLow: return QStringLiteral("Humidity Sensor Alert Low");
    case LimitField::TemperatureHigh: return temperature + QStringLiteral(" Alert High");
    case LimitField::TemperatureLow: return temperature + QStringLiteral(" Alert Low");
    case LimitField::AnalogUpper: return QStringLiteral("Analog Channel Upper limit");
    case LimitField::AnalogLower: return QStringLiteral("Analog Channel Lower limit");
    case LimitField::AnalogZero: return QStringLiteral("Analog Channel Start Zero");
    case LimitField::AnalogHigh: return QStringLiteral("Analog Channel Alert High");
    case LimitField::AnalogLow: return QStringLiteral("Analog Channel Alert Low");
    }
    return QString();
}

namespace {

// The ranges are the catalogue of settings' (protocol/SettingCatalogue.h).
const settings::Range *rangeOf(LimitField field)
{
    switch (field) {
    case LimitField::HumidityActual:
    case LimitField::HumidityHigh:
    case LimitField::HumidityLow: return &settings::HumidityRange;
    case LimitField::TemperatureHigh:
    case LimitField::TemperatureLow: return &settings::TemperatureRange;
    // Analog fields have no catalogue range; only the five-digit form and the cross rules check
    // them.
    default: return nullptr;
    }
}

// The field that is disabled before the check starts (or null).
LimitEdit *waitingField(LimitGroup &g, LimitField field)
{
    switch (field) {
    case LimitField::HumidityHigh:
    case LimitField::TemperatureHigh:
    // Every Alert High locks Alert Low. Lower and Start Zero lock the next field of the analog
    // chain until they pass.
    case LimitField::AnalogHigh: return &g.low;
    case LimitField::AnalogLower: return &g.zero;
    case LimitField::AnalogZero: return &g.high;
    default: return nullptr;
    }
}

// The field enabled after a successful check (or null).
LimitEdit *releasedField(LimitGroup &g, LimitField field)
{
    switch (field) {
    case LimitField::AnalogLower: return &g.zero;
    case LimitField::AnalogZero: return &g.high;
    default: return nullptr;
    }
}

} // namespace

void ApplyEnableChain(LimitGroup &g, LimitField changed, bool humidityCalibration)
{
    // The chain only ever enables: an empty text leaves every flag as it is, so a field that
    // waitingField disabled stays disabled.
    if (limitEdit(g, changed).text.isEmpty())
        return;
    switch (changed) {
    case LimitField::AnalogUpper: g.lower.enabled = true; break;
    case LimitField::AnalogLower: g.zero.enabled = true; break;
    case LimitField::AnalogZero: g.high.enabled = true; break;
    case LimitField::AnalogHigh:
    case LimitField::TemperatureHigh: g.low.enabled = true; break;
    case LimitField::HumidityHigh:
        // The humidity Alert High re-enables Alert Low only while the profile's calibration flag
        // is set.
        if (humidityCalibration)
            g.low.enabled = true;
        break;
    default: break;
    }
}

LimitCheck CheckLimitField(LimitGroup &g, LimitField field, int sensor, bool humidityCalibration)
{
    LimitCheck result;
    // The waiting field is disabled before anything else, also when the field under test is empty
    // and the check ends at once.
    if (LimitEdit *w = waitingField(g, field))
        w->enabled = false;

    LimitEdit &edit = limitEdit(g, field);
    if (edit.text.isEmpty())
        return result;

    const QString subject = LimitSubject(field, sensor);
    // A refusal empties the field before the chain runs, so the chain finds no text and the
    // waiting field stays disabled until a later check passes.
    auto refuse = [&](const QString &message) {
        result.message = message;
        result.emptied = true;
        edit.text.clear();
        showError(message);
        ApplyEnableChain(g, field, humidityCalibration);
    };

    // The range is tested on the raw text before the five-digit form; only humidity and
    // temperature fields have one.
    if (const settings::Range *r = rangeOf(field)) {
        const double raw = LeadingNumber(edit.text);
        if (raw > r->top || raw < r->bottom) {
            refuse(subject + QStringLiteral(" is Range %1!").arg(QLatin1String(r->text)));
            return result;
        }
    }

    // E cannot come back here, since an empty field returned above; only F and B refuse.
    const QByteArray five = NormalizeFiveDigits(edit.text);
    if (five == FiveDigitsIllegal) {
        refuse(subject + QStringLiteral(" is Illegal characters!"));
        return result;
    }
    if (five == FiveDigitsBeyond) {
        refuse(subject + QStringLiteral(" is Five digits!"));
        return result;
    }

    const double v = LeadingNumber(five);
    // Empty fields of the group read as 0 through LeadingNumber.
    const double H = LeadingNumber(g.high.text);
    const double L = LeadingNumber(g.low.text);
    const double U = LeadingNumber(g.upper.text);
    const double Lo = LeadingNumber(g.lower.text);
    const QString error = subject + QStringLiteral(" is error!");

    LimitEdit *partner = nullptr; // emptied silently on success
    switch (field) {
    case LimitField::HumidityActual:
        break;
    case LimitField::HumidityHigh:
        // A new Alert High at or below a present Alert Low empties that low instead of refusing:
        // high "20" against low 25 is kept as "20.00", and low is cleared.
        if (!g.low.text.isEmpty() && v <= L)
            partner = &g.low;
        break;
    case LimitField::HumidityLow:
        // Equality passes: a humidity low of 60 under a high of 60 is kept, while 61 is refused.
        if (H < v) {
            refuse(error);
            return result;
        }
        break;
    case LimitField::TemperatureHigh:
        // There is no emptiness test on low here: an empty low reads 0, so a high of 0 or less
        // clears it and reports partnerEmptied.
        if (v <= L)
            partner = &g.low;
        break;
    case LimitField::TemperatureLow:
        // Unlike the humidity low, equality is refused here, and the message ends in a newline.
        if (!(v < H)) {
            refuse(error + QLatin1Char('\n'));
            return result;
        }
        break;
    case LimitField::AnalogUpper:
        if (!g.lower.text.isEmpty() && v <= Lo)
            partner = &g.lower;
        break;
    case LimitField::AnalogLower:
        if (!(v < U)) {
            refuse(error);
            return result;
        }
        break;
    case LimitField::AnalogZero:
        // Start Zero must lie in [Lower, Upper): with Lower 0 and Upper 100, a zero of 0 passes
        // and 100 is refused.
        if (!(Lo <= v && v < U)) {
            refuse(error);
            return result;
        }
        break;
    case LimitField::AnalogHigh:
        // Alert High lies in (Lower, Upper] instead: with Lower 0 and Upper 100, a high of 100
        // passes and 0 is refused.
        if (!(Lo < v && v <= U)) {
            refuse(error);
            return result;
        }
        if (!g.low.text.isEmpty() && v <= L)
            partner = &g.low;
        break;
    case LimitField::AnalogLow:
        // Alert Low is checked only against Lower and Upper, not against Alert High.
        if (!(Lo <= v && v < U)) {
            refuse(error);
            return result;
        }
        break;
    }

    // The partner is cleared only on success, after every refusal path has returned.
    if (partner) {
        partner->text.clear();
        result.partnerEmptied = true;
    }
    // The field keeps its five-character form: "7" becomes "7.000".
    edit.text = five;
    result.rewritten = true;
    // Lower and Start Zero unlock the field they locked; the chain then enables the next field,
    // since the text is no longer empty.
    if (LimitEdit *r = releasedField(g, field))
        r->enabled = true;
    ApplyEnableChain(g, field, humidityCalibration);
    return result;
}

// ---- alarm delays ---------------------------------------------------------

bool AlarmDelayOnChange(QByteArray &text)
{
    // Any four characters pass. A fifth empties the whole field, not just that character.
    if (text.size() <= AlarmDelayMaxChars)
        return false;
    showMessage(QStringLiteral("Alarm Delay Time can't over 4 Number!"));
    text.clear();
    return true;
}

void AlarmDelayOnLeave(QByteArray &text)
{
    // Only the leading integer survives, so non-numeric text becomes 0000.
    if (!text.isEmpty())
        text = formatTemplate("%04d", {leadingInt(text)});
}

QByteArray AlarmDelayAtSet(QByteArray &text)
{
    // An empty field is refused and left as it is; the later refusals also empty the field.
    if (text.isEmpty()) {
        showError(QStringLiteral("Set Alarm Delay Time (value) cannot for empty !"));
        return QByteArray();
    }
    if (text.size() > AlarmDelayMaxChars) {
        showError(QStringLiteral("Set Alarm Delay Time Should be in 0000 and 9999 Between !\n"));
        text.clear();
        return QByteArray();
    }
    // A '-' passes the length test, so "-5" is refused here as negative, while "12x" goes out as
    // 0012.
    const int v = leadingInt(text);
    if (v < 0) {
        showError(QStringLiteral("Set Alarm Delay Time (value) cannot is Negative !\n"));
        text.clear();
        return QByteArray();
    }
    return formatTemplate("%04d", {v});
}

// ---- pulse counters -------------------------------------------------------

bool PulseStartOnLeave(QByteArray &text)
{
    // Characters are counted, not checked: "ab" becomes "000000ab".
    if (text.isEmpty())
        return false;
    if (text.size() > PulseStartMaxChars) {
        showMessage(QStringLiteral("Start Zero is error !"));
        text.clear();
        return true;
    }
    text = QByteArray(PulseStartMaxChars - text.size(), '0') + text;
    return false;
}

// ---- alarm texts ----------------------------------------------------------

AlarmTextCut CutAlarmText(const QByteArray &utf8, int maxBytes)
{
    AlarmTextCut c;
    // A text that fits is kept whole, with cut left false.
    if (utf8.size() <= maxBytes) {
        c.kept = utf8;
        c.keptBytes = int(utf8.size());
        return c;
    }
    // utf8[end] is the first byte past the limit, and it exists because the text is longer than
    // maxBytes. With 60, a three-byte character at bytes 58 to 60 makes bytes 60 and 59
    // continuation bytes, so end steps back to 58 and 58 bytes are kept.
    int end = std::max(0, maxBytes);
    // Step back over continuation bytes so the character that crosses the
    // limit is left out whole.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    c.kept = utf8.left(end);
    c.keptBytes = end;
    c.cut = true;
    return c;
}

AlarmTextCut AlarmTextOnChange(QByteArray &text)
{
    AlarmTextCut c = CutAlarmText(text);
    // The text is replaced only when it was cut; the returned cut still gives the kept byte count.
    if (c.cut) {
        showMessage(QStringLiteral("Message Content can't over 60 Number!"));
        text = c.kept;
    }
    return c;
}

bool FreeTextSendable(const QByteArray &text, const QString &what, bool closedByBang)
{
    // A negative position means no byte of the text frames the command, so it may be sent.
    const qsizetype at = framingByteIn(text, closedByBang);
    if (at < 0)
        return true;
    const unsigned char c = static_cast<unsigned char>(text.at(at));
    // Bytes below 0x20 and 0x7F are named in two-digit upper-case hex, so a tab shows as 0x09; any
    // other byte is quoted as its character.
    const QString which = c < 0x20 || c == 0x7F
        ? QStringLiteral("the control character 0x%1").arg(QString::number(c, 16).rightJustified(2, QLatin1Char('0')).toUpper())
        : QStringLiteral("\"%1\"").arg(QLatin1Char(char(c)));
    showError(QStringLiteral("%1 holds %2, which the logger would read as part of the command, not of the text: "
                             "nothing was sent. Remove it and set again.")
                  .arg(what, which));
    return false;
}

bool AlarmTextAtSet(const QByteArray &text, bool textTicked, const QString &subject)
{
    if (textTicked && text.isEmpty()) {
        showError(subject + QStringLiteral(" Content is empty!"));
        return false;
    }
    // For alarm texts closedByBang is false. The framing test runs only with Text ticked, while
    // the 60-byte test below runs in every case.
    if (textTicked && !FreeTextSendable(text, subject + QStringLiteral(" Content"), false))
        return false;
    if (text.size() > AlarmTextMaxBytes) {
        showError(subject + QStringLiteral(" Content over 60 byte!"));
        return false;
    }
    return true;
}

// ---- command guard --------------------------------------------------------

const char *GuardWording::forLink(int link) const
{
    // Any link other than LinkEthernet takes the serial word.
    return link == LinkEthernet ? ethernet : serial;
}

GuardWording guardWordingFor(ChannelPage page)
{
    switch (page) {
    case ChannelPage::AnalogChannel:
    // Braced values fill ethernet first, then serial, so the In alarm page says NULL on Ethernet
    // and empty on the serial links.
    case ChannelPage::DigitalChannel: return {"NULL", "NULL"};
    case ChannelPage::AdAlarmMessage: return {"empty", "empty"};
    case ChannelPage::InAlarmMessage: return {"NULL", "empty"};
    }
    // An unlisted page gets the struct defaults, NULL on both.
    return {};
}

QByteArray guardMissingWord(ChannelPage page, int link)
{
    return guardWordingFor(page).forLink(link);
}

QString phoneMissingText(const char *word)
{
    return QStringLiteral("Device Phone Number is %1 ,please Edit Phone Book!").arg(QLatin1String(word));
}

QString queryPasswordMissingText(const char *word)
{
    return QStringLiteral("Device QueryPassword is %1 ,please Edit Phone Book!").arg(QLatin1String(word));
}

QString setupPasswordMissingText(const char *word)
{
    return QStringLiteral("Device SetupPassword is %1 ,please Edit Phone Book!").arg(QLatin1String(word));
}

bool ChannelCommandGuard(Session &session, const GuardWording &wording)
{
    // The session's one guard, with this family's texts: the plain connect
    // text on both carriers, the page's "NULL" / "empty" word, and a phone
    // number "NULL" that is an ordinary number.
    CommandGuard rules;
    rules.notConnectedSerial = QStringLiteral("Before Setup Command ,please Connect!");
    rules.notConnectedEthernet = rules.notConnectedSerial;
    rules.missingSerial = QLatin1String(wording.serial);
    rules.missingEthernet = QLatin1String(wording.ethernet);
    rules.nullPhonePasses = false;
    return session.guard(rules);
}

bool ChannelCommandGuard(Session &session, ChannelPage page)
{
    return ChannelCommandGuard(session, guardWordingFor(page));
}

// ---- command hand-off -----------------------------------------------------

HandOffOrder handOffOrderFor(ChannelPage page)
{
    // Only the Analog Channel page submits before recording; every other page records first.
    return page == ChannelPage::AnalogChannel ? HandOffOrder::SubmitRecordLogBare : HandOffOrder::RecordSubmitLogSent;
}

bool HandOffCommand(Session &session, HandOffOrder order, int code, const QByteArray &text, bool record, bool log)
{
    Outgoing c;
    c.code = code;
    c.text = text;
    if (order == HandOffOrder::SubmitRecordLogBare) {
        // Submitted first: the command is recorded even when submitting failed, and logged only
        // after a successful send.
        const bool sent = session.send(c);
        if (record)
            session.batchTable().RecordCommand(code, text);
        if (sent && log)
            emit session.sendLogEntry(text); // WM_USER+30, the bare text
        return sent;
    }
    // Recording comes before submitting here, so a failed send still leaves the command in the
    // batch table; logging rides on the outgoing command's log flag.
    if (record)
        session.batchTable().RecordCommand(code, text);
    c.log = log ? Outgoing::Log::AsSent : Outgoing::Log::None; // WM_USER+30 with the text as sent
    return session.send(c);
}

} // namespace kaspen
