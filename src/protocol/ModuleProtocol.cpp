/*
 * Builds and parses the single-datagram configuration messages exchanged with modules, and checks
 * the names, values, IPv4 addresses and MAC spellings they carry. encode writes the six-byte
 * header (magic, version, type, big-endian sequence) and then each field as name=value LF. decode
 * reverses this: it checks size, magic, version and type, then splits the fields at LF and at the
 * first '='. Both run every field through isFieldName and isValidValue, so whatever encode accepts
 * decodes back to the same fields. Message keeps its fields in datagram order, and value and has
 * scan them front to back.
 */
#include "protocol/ModuleProtocol.h"

namespace kaspen::module {

QString errorText(ErrorCode code)
{
    switch (code) {
    case ErrorCode::None: return QStringLiteral("no error");
    case ErrorCode::Malformed: return QStringLiteral("malformed request");
    case ErrorCode::BadVersion: return QStringLiteral("unsupported protocol version");
    case ErrorCode::WrongPassword: return QStringLiteral("wrong configuration password");
    case ErrorCode::UnknownKey: return QStringLiteral("unknown configuration key");
    case ErrorCode::BadValue: return QStringLiteral("value not accepted");
    case ErrorCode::NotThisModule: return QStringLiteral("addressed to another module");
    }
    // A code outside the listed enumerators, such as ErrorCode(9) taken from a module's "code"
    // field, still gets a text: "error 9".
    return QStringLiteral("error %1").arg(int(code));
}

QByteArray Message::value(const QByteArray &name) const
{
    // With duplicate names the first one wins. An absent field and a present empty one both give
    // an empty array; has() tells them apart.
    for (const auto &f : fields) {
        if (f.first == name)
            return f.second;
    }
    return {};
}

bool Message::has(const QByteArray &name) const
{
    for (const auto &f : fields) {
        if (f.first == name)
            return true;
    }
    return false;
}

QList<QPair<QByteArray, QByteArray>> Message::configFields() const
{
    QList<QPair<QByteArray, QByteArray>> out;
    // Keeps only upper-case names, so protocol fields such as "mac" or "password" of a Write are
    // left out while the keys keep their datagram order.
    for (const auto &f : fields) {
        if (isConfigKeyName(f.first))
            out.append(f);
    }
    return out;
}

bool isKnownType(int type)
{
    switch (type) {
    case Message::Discover:
    case Message::Select:
    case Message::Read:
    case Message::Write:
    case Message::DiscoverAnswer:
    case Message::SelectAnswer:
    case Message::ReadAnswer:
    case Message::WriteAnswer:
    case Message::Error:
        return true;
    default:
        return false;
    }
}

bool isAnswer(Message::Type type)
{
    // Answer types have the high bit set: 0x81 to 0x84 and 0xFF (Error) give true, and the
    // requests 0x01 to 0x04 give false.
    return (quint8(type) & 0x80) != 0;
}

bool isConfigKeyName(const QByteArray &name)
{
    // The first byte must be an upper-case letter and the name at most MaxNameLength (32) bytes
    // long: "C1_PORT" passes, while "1C", "Ip" and an empty name fail.
    if (name.isEmpty() || name.size() > MaxNameLength || !(name[0] >= 'A' && name[0] <= 'Z'))
        return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

bool isFieldName(const QByteArray &name)
{
    // Either spelling counts as a field name, but a mix does not: "mac" and "IP" pass, and "Mac"
    // fails both rules.
    if (isConfigKeyName(name))
        return true;
    if (name.isEmpty() || name.size() > MaxNameLength || !(name[0] >= 'a' && name[0] <= 'z'))
        return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

bool isValidValue(const QByteArray &value)
{
    if (value.size() > MaxValueLength)
        return false;
    for (char ch : value) {
        // The cast keeps bytes 0x80 and above from going negative, so they are accepted. Control
        // bytes, LF among them, and DEL are refused, which leaves LF free to end a field.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

QByteArray encode(const Message &m)
{
    // An unknown type or any bad field gives an empty array rather than a partly built datagram.
    if (!isKnownType(m.type))
        return {};
    QByteArray out;
    out.reserve(64);
    out.append(Magic, 2);
    out.append(char(Version));
    out.append(char(m.type));
    // The sequence goes out big-endian: 0x1234 is written as 0x12 then 0x34.
    out.append(char((m.sequence >> 8) & 0xff));
    out.append(char(m.sequence & 0xff));
    for (const auto &f : m.fields) {
        if (!isFieldName(f.first) || !isValidValue(f.second))
            return {};
        out.append(f.first);
        out.append('=');
        out.append(f.second);
        out.append('\n');
        // Checked after each field, so encoding stops as soon as the datagram passes
        // MaxDatagramSize (1400 bytes).
        if (out.size() > MaxDatagramSize)
            return {};
    }
    return out;
}

QString decodeErrorText(DecodeError e)
{
    switch (e) {
    case DecodeError::None: return QStringLiteral("no error");
    case DecodeError::TooShort: return QStringLiteral("datagram shorter than the header");
    case DecodeError::TooLong: return QStringLiteral("datagram longer than %1 bytes").arg(MaxDatagramSize);
    case DecodeError::BadMagic: return QStringLiteral("not a module protocol datagram");
    case DecodeError::BadVersion: return QStringLiteral("unsupported protocol version");
    case DecodeError::UnknownType: return QStringLiteral("unknown message type");
    case DecodeError::BadField: return QStringLiteral("malformed field");
    }
    return QString();
}

bool decode(const QByteArray &d, Message *out, DecodeError *error)
{
    // Records the reason only when the caller asked for one. out is written unconditionally, so it
    // must not be null.
    auto fail = [&](DecodeError e) {
        if (error)
            *error = e;
        return false;
    };
    if (error)
        *error = DecodeError::None;
    *out = Message();
    if (d.size() > MaxDatagramSize)
        return fail(DecodeError::TooLong);
    if (d.size() < HeaderSize)
        return fail(DecodeError::TooShort);
    if (d[0] != Magic[0] || d[1] != Magic[1])
        return fail(DecodeError::BadMagic);
    // The sequence is read before the version and type checks, so a BadVersion or UnknownType
    // failure still leaves it in out. A size or magic failure leaves it at 0.
    out->sequence = quint16((quint8(d[4]) << 8) | quint8(d[5]));
    if (quint8(d[2]) != Version)
        return fail(DecodeError::BadVersion);
    const int type = quint8(d[3]);
    if (!isKnownType(type))
        return fail(DecodeError::UnknownType);
    out->type = Message::Type(type);
    int pos = HeaderSize;
    // Every field must end with LF, the last one included. A datagram that is only the header is a
    // valid message with no fields.
    while (pos < d.size()) {
        const int end = d.indexOf('\n', pos);
        if (end < 0)
            return fail(DecodeError::BadField); // the last field is not ended
        const QByteArray field = d.mid(pos, end - pos);
        const int eq = field.indexOf('=');
        // eq is -1 when there is no '=' and 0 when the name is empty; both are refused. A value
        // may be empty and may contain '=', since only the first '=' splits.
        if (eq <= 0)
            return fail(DecodeError::BadField);
        const QByteArray name = field.left(eq);
        const QByteArray value = field.mid(eq + 1);
        if (!isFieldName(name) || !isValidValue(value))
            return fail(DecodeError::BadField);
        out->fields.append({name, value});
        pos = end + 1;
    }
    return true;
}

bool isDottedIpv4(const QByteArray &text)
{
    // split keeps empty parts, so "1..2.3" gives four parts, one of them empty, and fails below.
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return false;
    for (const QByteArray &p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        int v = 0;
        for (char c : p) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        if (v > 255)
            return false;
    }
    return true;
}

QByteArray canonicalMac(const QByteArray &text)
{
    // "00-4b-53-00-00-02": six pairs of hex digits joined by '-'.
    if (text.size() != 17)
        return {};
    // Positions 2, 5, 8, 11 and 14 (i % 3 == 2) must be '-', and every other position a hex digit.
    for (int i = 0; i < 17; ++i) {
        const char c = text.at(i);
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (i % 3 == 2 ? c != '-' : !hex)
            return {};
    }
    // Only the letter case changes, so two spellings of one address compare equal afterwards.
    return text.toUpper();
}

} // namespace kaspen::module
