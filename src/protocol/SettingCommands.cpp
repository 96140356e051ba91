// The catalogue's commands, reads and names: building a command from its
// fields, taking a command text apart, rebuilding it from the read that
// reports it, and the values and names as people read and write them.

#include "protocol/SettingCatalogue.h"

#include "protocol/AlarmSlots.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandText.h"
#include "protocol/ReplyItems.h"

#include <QDateTime>

#include <algorithm>

namespace kaspen::settings {

namespace {

// Relay-association arguments carry one character per channel. parse, fromRead and
// readableParameters read the first 20 characters this way, and any text after them goes to one
// more field if the entry has one.
constexpr int AssociationChannels = 20;

// Values are concatenated with no separator. InputModes and RelayAssociation commands carry their
// fields as one run of characters, which characters() splits again.
QByteArray joined(const Values &values)
{
    QByteArray out;
    for (const QByteArray &v : values)
        out += v;
    return out;
}

// The characters a fixed-width item takes (as many as the text still has)
// do not run into the ";" that ends the item.
bool fixedWidth(const QByteArray &t, qsizetype from, int width)
{
    // mid stops at the text's end, so a short tail still passes. For example, with "#STC1:12;" the
    // six characters after the colon are "12;", which hold ';', so the item is refused.
    return from >= 0 && !t.mid(from, width).contains(';');
}

// The arguments between "#KEY:" and the closing "#"; nullopt when the text
// holds no such command.
std::optional<QByteArray> argumentsOf(const Entry &e, const QByteArray &text)
{
    const QByteArray head = '#' + e.key + ':';
    const qsizetype p = text.indexOf(head);
    // The size test makes sure at least the closing '#' follows the head. With key AB, "#AB:1,2#"
    // gives from = 4 and returns mid(4, 3) = "1,2", and "#AB:#" gives an empty argument text.
    if (p < 0 || !text.endsWith('#') || text.size() < p + head.size() + 1)
        return std::nullopt;
    const qsizetype from = p + head.size();
    return text.mid(from, text.size() - 1 - from);
}

// Single characters for the first count fields, the rest (if the entry has a
// field for it) as one more field; fields the text lacks are empty.
Values characters(const QByteArray &args, int count, size_t fields)
{
    // Example: args "1203" with count 3 and four fields gives "1", "2", "0", "3". When args are
    // shorter, mid returns empty fields rather than failing.
    Values v;
    for (int i = 0; i < count; ++i)
        v.append(args.mid(i, 1));
    if (fields > size_t(count))
        v.append(args.mid(count));
    return v;
}

// "a,b,c" into the entry's fields; a field closed by "!" ends at "!," (or at
// the final "!"). The last field takes the rest. nullopt when fields are missing.
std::optional<Values> splitArguments(const Entry &e, const QByteArray &args)
{
    // Example: with fields plain, bang, plain, "a,b!,c" gives "a", then "!," found at 3 gives "b",
    // and the last field takes "c". A bang field may itself hold commas because only "!," ends it.
    Values v;
    qsizetype from = 0;
    for (size_t i = 0; i < e.fields.size(); ++i) {
        const bool last = i + 1 == e.fields.size();
        const Field &f = e.fields[i];
        if (last) {
            QByteArray rest = args.mid(from);
            if (f.bang) {
                if (!rest.endsWith('!'))
                    return std::nullopt;
                rest.chop(1);
            }
            v.append(rest);
            break;
        }
        const qsizetype end = f.bang ? args.indexOf("!,", from) : args.indexOf(',', from);
        if (end < 0)
            return std::nullopt;
        v.append(args.mid(from, end - from));
        // Skip the separator: two characters for "!," and one for ",".
        from = end + (f.bang ? 2 : 1);
    }
    return v;
}

// Example: itemKey("AP", 3) is "AP3:".
QByteArray itemKey(const char *prefix, int n)
{
    return prefix + QByteArray::number(n) + ':';
}

} // namespace

// ---- commands -------------------------------------------------------------

QByteArray build(const Entry &e, const QByteArray &pw, const Values &values)
{
    switch (e.family) {
    case Family::AlarmText: {
        const QByteArray slot = alarmslots::slotText(e.index);
        // A missing first value reads as empty, so it takes the "0" branch and the slot is written
        // without text.
        if (values.value(0) == "1") {
            const QByteArray text = values.value(1);
            // The text's byte count goes into the command as its own argument, ahead of the text.
            return formatTemplate(templates::SmsSlotWithDelay, {pw, slot, "1", int(text.size()), text});
        }
        return formatTemplate(templates::SmsSlot, {pw, slot, "0"});
    }
    case Family::InputModes:
        return formatTemplate(e.tmpl, {pw, joined(values)});
    case Family::RelayAssociation:
        return formatTemplate(e.tmpl, {pw, e.index, joined(values)});
    default:
        break;
    }
    // Generic layout: the password, then the entry's index when indexArg is set, then every value
    // in order. The template must take exactly that many arguments.
    std::vector<TemplateArg> args{pw};
    if (e.indexArg)
        args.emplace_back(e.index);
    for (const QByteArray &v : values)
        args.emplace_back(v);
    return formatTemplate(e.tmpl, args);
}

std::optional<Values> parse(const Entry &e, const QByteArray &text)
{
    // An entry without fields matches on "#KEY#" anywhere in the text. An empty Values means
    // "found", as distinct from nullopt.
    if (e.fields.empty())
        return text.contains('#' + e.key + '#') ? std::optional<Values>(Values()) : std::nullopt;
    const auto args = argumentsOf(e, text);
    if (!args)
        return std::nullopt;
    switch (e.family) {
    case Family::AlarmText: {
        // Two values are returned even when clear, so the result has the shape build expects.
        if (*args == "0")
            return Values{"0", QByteArray()};
        if (!args->startsWith("1,"))
            return std::nullopt;
        // The byte count between the first two commas is skipped and not compared with the text.
        // For example, "1,5,HELLO" finds the comma at 3 and gives "HELLO". Commas later in the
        // text stay inside it.
        const qsizetype comma = args->indexOf(',', 2);
        if (comma < 0)
            return std::nullopt;
        return Values{"1", args->mid(comma + 1)};
    }
    case Family::InputModes:
        return characters(*args, int(e.fields.size()), e.fields.size());
    case Family::RelayAssociation:
        return characters(*args, AssociationChannels, e.fields.size());
    default:
        return splitArguments(e, *args);
    }
}

// The text is parsed and then built again, so two texts that carry the same values come out
// identical. The password is whatever stands before the first '#'. A text that doesn't parse is
// returned unchanged.
QByteArray canonical(const Entry &e, const QByteArray &text)
{
    const auto values = parse(e, text);
    if (!values)
        return text;
    const qsizetype hash = text.indexOf('#');
    return build(e, text.left(hash < 0 ? 0 : hash), *values);
}

// ---- reads ----------------------------------------------------------------

ReadRequest readOf(const Entry &e)
{
    // A slot number only means something for Read::Slot. Every other read carries -1.
    return {e.read, e.read == Read::Slot ? e.index : -1};
}

int readCode(const ReadRequest &r)
{
    switch (r.read) {
    case Read::Block1: return codes::ReadBlock1;
    case Read::Block2: return codes::ReadBlock2;
    case Read::Block3: return codes::ReadBlock3;
    case Read::Block4: return codes::ReadBlock4;
    case Read::Status: return codes::ConnectStatus;
    case Read::Slot: return alarmslots::readCode(r.slot);
    case Read::None: break;
    }
    // Read::None, or any value outside the switch, gives codes::None.
    return codes::None;
}

// Reads use the enquiry password, not the one build is given. Read::None gives an empty command.
QByteArray readCommand(const ReadRequest &r, const QByteArray &enquiryPassword)
{
    switch (r.read) {
    case Read::Block1: return formatTemplate(templates::ReadBlock1, {enquiryPassword});
    case Read::Block2: return formatTemplate(templates::ReadBlock2, {enquiryPassword});
    case Read::Block3: return formatTemplate(templates::ReadBlock3, {enquiryPassword});
    case Read::Block4: return formatTemplate(templates::ReadBlock4, {enquiryPassword});
    case Read::Status: return formatTemplate(templates::Status, {enquiryPassword});
    case Read::Slot: return formatTemplate(templates::ReadSms, {enquiryPassword, alarmslots::slotText(r.slot)});
    case Read::None: break;
    }
    return QByteArray();
}

QString readName(const ReadRequest &r)
{
    switch (r.read) {
    case Read::Block1: return QStringLiteral("#1");
    case Read::Block2: return QStringLiteral("#2");
    case Read::Block3: return QStringLiteral("#3");
    case Read::Block4: return QStringLiteral("#CHEACK4#");
    case Read::Status: return QStringLiteral("Status");
    case Read::Slot: return QStringLiteral("SMS:") + QString::fromLatin1(alarmslots::slotText(r.slot));
    case Read::None: break;
    }
    return QString();
}

// The entry's values are recovered from the reply to its read. Each family finds its own item in
// the reply text, and nullopt means the reply doesn't hold it or holds it in the wrong shape.
std::optional<Values> fromRead(const Entry &e, const QByteArray &t)
{
    if (t.isEmpty())
        return std::nullopt;
    qsizetype p = -1;
    switch (e.family) {
    case Family::StationId:
        if ((p = t.indexOf("#STC1:")) < 0 || !fixedWidth(t, p + 6, 6))
            return std::nullopt;
        // "#STC1:" is six characters, so the value starts at p + 6.
        return Values{t.mid(p + 6, 6)};
    case Family::Passwords:
        if ((p = t.indexOf("PS:")) < 0 || !fixedWidth(t, p + 3, 13))
            return std::nullopt;
        // The 13 characters checked are two six-character passwords and the one separator between
        // them. For example, "PS:123456,654321;" gives "123456" and "654321".
        return Values{t.mid(p + 3, 6), t.mid(p + 10, 6)};
    case Family::DateTime:
        if ((p = t.indexOf("TM:")) < 0 || !fixedWidth(t, p + 3, 10))
            return std::nullopt;
        return Values{t.mid(p + 3, 10)};
    case Family::LogInterval: {
        if ((p = t.indexOf("SA:")) < 0 || !fixedWidth(t, p + 3, 1))
            return std::nullopt;
        // A non-digit counts as code 0.
        const QByteArray c = t.mid(p + 3, 1);
        // Example: "SA:x" yields "0", and "SA:7" yields "7".
        return Values{c.size() == 1 && c[0] >= '0' && c[0] <= '9' ? c : QByteArray("0")};
    }
    case Family::UploadSetup: {
        if (t.indexOf("SD:") < 0)
            return std::nullopt;
        const QByteArray v = recordItemValue(t, "SD:");
        // An SD item with an empty value counts as absent.
        if (v.isEmpty())
            return std::nullopt;
        const QList<QByteArray> f = splitFields(v, 3);
        return Values{f[0], f[1], f[2]};
    }
    case Family::ControlCentre: {
        if ((p = t.indexOf("CP:")) < 0)
            return std::nullopt;
        const qsizetype comma = t.indexOf(',', p + 3);
        const qsizetype end = t.indexOf(';', p + 3);
        // The comma must belong to this item.
        if (comma < 0 || (end >= 0 && comma > end))
            return std::nullopt;
        // The second value is the single character after the comma. For example, "CP:host,1;"
        // gives "host" and "1".
        return Values{t.mid(p + 3, comma - (p + 3)), t.mid(comma + 1, 1)};
    }
    case Family::AlarmPhone: {
        const QByteArray key = itemKey("AP", e.index);
        if ((p = t.indexOf(key)) < 0)
            return std::nullopt;
        // Unlike the sensor families, a phone item is only taken when its closing ';' is present.
        const qsizetype end = t.indexOf(';', p + key.size());
        if (end < 0)
            return std::nullopt;
        return Values{t.mid(p + key.size(), end - (p + key.size()))};
    }
    case Family::Humidity:
    case Family::Sensor:
    case Family::ScaledSensor:
    case Family::Analog: {
        const QByteArray key = e.key + ':';
        if (t.indexOf(key) < 0)
            return std::nullopt;
        return Values(splitFields(recordItemValue(t, key), int(e.fields.size())));
    }
    case Family::AlarmDelay: {
        const QByteArray key = itemKey("TD", e.index);
        if (t.indexOf(key) < 0)
            return std::nullopt;
        return Values{recordItemValue(t, key)};
    }
    case Family::InputModes:
        if (t.indexOf(";PA:") < 0)
            return std::nullopt;
        return characters(recordItemValue(t, ";PA:"), int(e.fields.size()), e.fields.size());
    case Family::RelaySwitch: {
        // The O01 item holds one character per relay, and relay n is character n - 1. For example,
        // with "10", index 2 gives "0", and index 3 is refused because the item is too short.
        const QByteArray v = GetItemValue(t, ";O01:").value;
        if (v.size() < e.index)
            return std::nullopt;
        return Values{v.mid(e.index - 1, 1)};
    }
    case Family::RelayTimeLapse: {
        const QByteArray key = itemKey("OUT", e.index);
        if (t.indexOf(key) < 0)
            return std::nullopt;
        return Values{GetItemValue(t, key).value};
    }
    case Family::RelayAssociation: {
        const QByteArray key = itemKey("COUT", e.index);
        if (t.indexOf(key) < 0)
            return std::nullopt;
        return characters(GetItemValue(t, key).value, AssociationChannels, e.fields.size());
    }
    case Family::AlarmText:
        // "1,TEXT" ticked, "0," clear.
        if (t.startsWith('1') || t.startsWith('0'))
            return Values{t.left(1), t.mid(2)};
        return std::nullopt;
    case Family::PulseStart:
    case Family::GsmBand:
    case Family::Reset:
    case Family::SetupState:
        // These families have no value in any read, so they end as nullopt.
        break;
    }
    return std::nullopt;
}

// ---- values as people read and write them ---------------------------------

QString shownValue(const Field &f, const QByteArray &value, bool withUnit)
{
    // A value that matches a choice is always shown as the choice's text, ahead of any date or
    // unit handling.
    if (const Choice *c = f.choiceOf(value))
        return QString::fromLocal8Bit(c->text);
    if (f.check == Check::DateTime) {
        // yymmddHHMM as a date and time (the logger's years are 2000 on).
        const QDateTime t = QDateTime::fromString(QStringLiteral("20") + QString::fromLatin1(value), QStringLiteral("yyyyMMddHHmm"));
        // Only an exact ten-character value becomes a date, for example "2403051407" shows as
        // "2024-03-05 14:07". Anything else falls through to the raw text.
        if (value.size() == 10 && t.isValid())
            return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    const QString v = QString::fromLocal8Bit(value);
    // A blank value stays blank rather than showing a lone unit.
    if (v.isEmpty() || !withUnit || f.unit.isEmpty())
        return v;
    return v + QLatin1Char(' ') + f.unit;
}

QString rangeText(const Field &f)
{
    switch (f.check) {
    case Check::Choice: {
        // Choices not marked offered are left out of the range text, although choiceFromPerson
        // still accepts them.
        QStringList texts;
        for (const Choice &c : f.choices)
            if (c.offered)
                texts << QString::fromLocal8Bit(c.text);
        return texts.join(QStringLiteral(" | "));
    }
    case Check::SixDigits: return QStringLiteral("up to 6 digits");
    case Check::DateTime: return QStringLiteral("yymmddHHMM");
    case Check::Phone: return QStringLiteral("up to 19 characters");
    // A Limit field with no range of its own uses FiveDigitsRange.
    case Check::Limit: return QString::fromLatin1((f.range ? f.range : &FiveDigitsRange)->text);
    case Check::AlarmDelay:
    case Check::TimeLapse: return QStringLiteral("0000 to 9999");
    case Check::PulseStart: return QStringLiteral("up to 8 digits");
    case Check::AlarmText: return QStringLiteral("up to 60 bytes");
    case Check::None: break;
    }
    return QString();
}

QString tooltip(const Field &f)
{
    QString range = rangeText(f);
    const bool numbers = f.check == Check::Limit || f.check == Check::AlarmDelay || f.check == Check::TimeLapse;
    if (!range.isEmpty() && !f.unit.isEmpty() && f.check != Check::Choice)
        range += numbers ? QLatin1Char(' ') + f.unit : QStringLiteral(" (%1)").arg(f.unit);
    // Read only replaces the range text, but the help still follows it.
    if (f.readOnly)
        range = QStringLiteral("Read only");
    return range.isEmpty() ? f.help : range + QStringLiteral(". ") + f.help;
}

namespace {

// The number a text starts with ("15" of "15 Minute"), or nullopt.
std::optional<int> leadingNumber(const QString &text, QString *rest)
{
    int i = 0;
    while (i < text.size() && text[i].isDigit())
        ++i;
    if (i == 0)
        return std::nullopt;
    if (rest)
        *rest = text.mid(i).trimmed();
    // Example: "15 Minute" gives 15 and sets rest to "Minute".
    return text.left(i).toInt();
}

std::optional<QByteArray> choiceFromPerson(const Field &f, const QString &w, QString *why)
{
    auto texts = [&] {
        QStringList t;
        for (const Choice &c : f.choices)
            t << QString::fromLocal8Bit(c.text);
        return t.join(QStringLiteral(", "));
    };
    std::vector<const Choice *> found;
    // One match gives its value. Several matches put the candidates into why and give nullopt, and
    // the later stages stop there so a looser rule can't pick one of them.
    auto unique = [&](const char *how) -> std::optional<QByteArray> {
        if (found.size() == 1)
            return found.front()->value;
        if (found.size() > 1) {
            QStringList names;
            for (const Choice *c : found)
                names << QString::fromLocal8Bit(c->text);
            *why = QStringLiteral("\"%1\" could be %2 (%3)").arg(w, names.join(QStringLiteral(" or ")), QLatin1String(how));
        }
        return std::nullopt;
    };
    for (const Choice &c : f.choices)
        if (QString::fromLocal8Bit(c.text).compare(w, Qt::CaseInsensitive) == 0)
            found.push_back(&c);
    if (auto v = unique("the same text"))
        return v;
    // "15" or "15 min" for "15 Minute"
    QString rest;
    if (const auto n = leadingNumber(w, &rest)) {
        found.clear();
        for (const Choice &c : f.choices) {
            QString choiceRest;
            const auto m = leadingNumber(QString::fromLocal8Bit(c.text), &choiceRest);
            // Example: "15 min" matches "15 Minute", because both lead with 15 and "Minute" starts
            // with "min" ignoring case. A bare "15" has an empty rest and so matches every choice
            // that leads with 15.
            if (m && *m == *n && choiceRest.startsWith(rest, Qt::CaseInsensitive))
                found.push_back(&c);
        }
        if (auto v = unique("the same number"))
            return v;
        if (found.size() > 1)
            return std::nullopt;
    }
    // "H" for "High", "capture &" for "Capture & Alert Enable"
    found.clear();
    for (const Choice &c : f.choices)
        if (!w.isEmpty() && QString::fromLocal8Bit(c.text).startsWith(w, Qt::CaseInsensitive))
            found.push_back(&c);
    if (auto v = unique("texts that start alike"))
        return v;
    if (found.size() > 1)
        return std::nullopt;
    // The code the command carries ("2" for a mode).
    for (const Choice &c : f.choices)
        if (QString::fromLatin1(c.value) == w)
            return c.value;
    *why = QStringLiteral("\"%1\" is none of %2").arg(w, texts());
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> valueFromPerson(const Field &f, const QString &written, QString *why)
{
    QString ignored;
    // A caller may pass no why. Messages then go to a local string, so the code below can always
    // write through the pointer.
    if (!why)
        why = &ignored;
    QString w = written.trimmed();
    if (f.check == Check::Choice)
        return choiceFromPerson(f, w, why);
    if (f.check == Check::DateTime) {
        // "2024-03-05 14:07" as the command writes it: 2403051407.
        const QDateTime t = QDateTime::fromString(w, QStringLiteral("yyyy-MM-dd HH:mm"));
        // A date that doesn't match the pattern is passed on as typed.
        if (t.isValid())
            return t.toString(QStringLiteral("yyMMddHHmm")).toLatin1();
    }
    // "35 °C", "35°C", "20 mA": the field's own unit written after the value.
    if (!f.unit.isEmpty() && w.endsWith(f.unit, Qt::CaseInsensitive))
        w = w.left(w.size() - f.unit.size()).trimmed();
    // The local 8-bit encoding matches how shownValue decodes values.
    return w.toLocal8Bit();
}

QString readableParameters(const Entry &e, const QByteArray &text)
{
    const auto values = parse(e, text);
    if (!values || e.fields.empty())
        return QString();
    QStringList parts;
    // Only channels whose value isn't "0" are listed, each as its label and shown value, for
    // example "In1 High, In3 Low".
    if (e.family == Family::RelayAssociation) {
        // The channels that switch the relay, by what switches it.
        for (int i = 0; i < AssociationChannels && i < values->size(); ++i) {
            const Field &f = e.fields[size_t(i)];
            if (values->at(i) != "0")
                parts << QString::fromLatin1(f.label) + QLatin1Char(' ') + shownValue(f, values->at(i));
        }
        return parts.isEmpty() ? QStringLiteral("no channel") : parts.join(QStringLiteral(", "));
    }
    for (size_t i = 0; i < e.fields.size() && i < size_t(values->size()); ++i) {
        const Field &f = e.fields[i];
        const QByteArray &v = values->at(qsizetype(i));
        // What the page always sends, as it sends it, says nothing.
        if (f.choices.size() == 1 && f.choices.front().value == v)
            continue;
        // The alarm text is left out when the slot isn't ticked.
        if (e.family == Family::AlarmText && i == 1 && values->value(0) != "1")
            continue;
        QString shown = shownValue(f, v);
        if (shown.isEmpty())
            shown = QStringLiteral("none");
        // A row of one field: the row's name says what the value is.
        parts << (e.fields.size() == 1 ? shown : QString::fromLatin1(f.label) + QLatin1Char(' ') + shown);
    }
    return parts.join(QStringLiteral(", "));
}

// ---- names ----------------------------------------------------------------

std::vector<FieldRef> fieldsOf(Models model, int relayCount)
{
    // Entries are kept when their model bits include model and they have a page. Relay entries
    // whose index is above relayCount are dropped. The refs point into the entries() catalogue.
    std::vector<FieldRef> out;
    for (const Entry &e : entries()) {
        if (!(e.models & model) || e.page.isEmpty())
            continue;
        const bool relay = e.family == Family::RelaySwitch || e.family == Family::RelayTimeLapse
            || e.family == Family::RelayAssociation;
        if (relay && e.index > relayCount)
            continue;
        for (size_t i = 0; i < e.fields.size(); ++i)
            if (e.fields[i].onPage)
                out.push_back({&e, int(i)});
    }
    return out;
}

namespace {
QString normalName(const QString &name)
{
    // Whitespace runs collapse and case folds, so "Alarm  Delay" and "alarm delay" are the same
    // name.
    return name.simplified().toCaseFolded();
}

// Edit distance kept in a single row. diagonal holds the previous row's value at j - 1 before it
// is overwritten. For example, "kitten" and "sitting" are 3 apart.
int distance(const QString &a, const QString &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}
} // namespace

std::optional<FieldRef> findField(const std::vector<FieldRef> &fields, const QString &name)
{
    const QString wanted = normalName(name);
    for (const FieldRef &r : fields)
        if (normalName(r.def().name) == wanted)
            return r;
    return std::nullopt;
}

QStringList closestNames(const std::vector<FieldRef> &fields, const QString &name, int count)
{
    const QString wanted = normalName(name);
    std::vector<std::pair<int, QString>> scored;
    for (const FieldRef &r : fields) {
        const QString candidate = normalName(r.def().name);
        // A name that holds what was typed is nearer than any spelling.
        const int score = !wanted.isEmpty() && candidate.contains(wanted) ? candidate.size() - wanted.size() - 1000
                                                                         : distance(wanted, candidate);
        scored.push_back({score, r.def().name});
    }
    // The sort is stable, so tied names keep the list's order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &s : scored) {
        // A count of zero or less returns an empty list.
        if (out.size() >= count)
            break;
        out << s.second;
    }
    return out;
}

} // namespace kaspen::settings
