/*
 * Builds and inspects logger command texts. formatTemplate fills the printf-style templates in one
 * pass over the template, consuming the arguments in order. frameForLink wraps the finished text
 * for the GSM modem. The remaining functions convert the hexadecimal form to bytes and back, pull
 * the new passwords out of a password command, and find bytes in free text that would break the
 * command's framing.
 */
#include "protocol/CommandText.h"

#include <vector>

namespace kaspen {

namespace {

// A body already at least as wide as the field is returned whole, never cut. Left justification
// always pads with spaces on the right; otherwise fill goes on the left, so "7" at width 2 with
// '0' becomes "07".
QByteArray pad(QByteArray body, int width, bool left, char fill)
{
    if (width <= body.size())
        return body;
    const QByteArray padding(width - body.size(), fill);
    return left ? body + QByteArray(width - body.size(), ' ') : padding + body;
}

QByteArray formatNumber(long long value, char conv, int precision)
{
    QByteArray digits;
    bool negative = false;
    // Hex and %u treat the value as unsigned 64-bit, so -1 with %x gives sixteen 'f's.
    if (conv == 'x' || conv == 'X') {
        digits = QByteArray::number(static_cast<qulonglong>(value), 16);
        if (conv == 'X')
            digits = digits.toUpper();
    } else if (conv == 'u') {
        digits = QByteArray::number(static_cast<qulonglong>(value));
    } else {
        negative = value < 0;
        // The negation is done in unsigned arithmetic, so the most negative long long does not
        // overflow.
        digits = QByteArray::number(negative ? -static_cast<qulonglong>(value) : static_cast<qulonglong>(value));
    }
    // Precision sets a minimum digit count, and the sign stays outside it: 7 at precision 3 gives
    // "007".
    if (precision >= 0 && digits.size() < precision)
        digits = QByteArray(precision - digits.size(), '0') + digits;
    return negative ? "-" + digits : digits;
}

long long numberOf(const TemplateArg &a)
{
    // A text argument is parsed as a number after trimming. Text that is not a number gives 0.
    return a.isNumber() ? a.number() : a.text().trimmed().toLongLong();
}

} // namespace

QByteArray formatTemplate(const char *tmpl, std::initializer_list<TemplateArg> args)
{
    return formatTemplate(tmpl, std::vector<TemplateArg>(args));
}

QByteArray formatTemplate(const char *tmpl, const std::vector<TemplateArg> &list)
{
    size_t next = 0;
    QByteArray out;
    const QByteArray t(tmpl);
    for (int i = 0; i < t.size(); ++i) {
        const char c = t.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 1 < t.size() && t.at(i + 1) == '%') {
            out.append('%');
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false, zero = false;
        // '+' and ' ' are accepted as flags but have no effect.
        while (j < t.size() && (t.at(j) == '-' || t.at(j) == '0' || t.at(j) == '+' || t.at(j) == ' ')) {
            if (t.at(j) == '-')
                left = true;
            if (t.at(j) == '0')
                zero = true;
            ++j;
        }
        int width = 0;
        while (j < t.size() && t.at(j) >= '0' && t.at(j) <= '9')
            width = width * 10 + (t.at(j++) - '0');
        int precision = -1;
        if (j < t.size() && t.at(j) == '.') {
            ++j;
            precision = 0;
            while (j < t.size() && t.at(j) >= '0' && t.at(j) <= '9')
                precision = precision * 10 + (t.at(j++) - '0');
        }
        while (j < t.size() && (t.at(j) == 'l' || t.at(j) == 'h'))
            ++j;
        // A conversion cut off by the end of the template is copied as written: "ab%0" stays
        // "ab%0".
        if (j >= t.size()) {
            out.append(t.mid(i));
            break;
        }
        const char conv = t.at(j);
        const TemplateArg *arg = next < list.size() ? &list[next] : nullptr;
        ++next;
        QByteArray body;
        if (conv == 's') {
            body = arg ? (arg->isNumber() ? QByteArray::number(arg->number()) : arg->text()) : QByteArray();
            // Precision truncates text: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0)
                body = body.left(precision);
            out.append(pad(body, width, left, zero && !left ? '0' : ' '));
        } else if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'X') {
            body = formatNumber(arg ? numberOf(*arg) : 0, conv, precision);
            // As in printf, a precision turns off zero padding.
            const bool zeroPad = zero && !left && precision < 0;
            // The zeros go after the minus sign: -5 with "%04d" gives "-005".
            if (zeroPad && body.startsWith('-') && width > body.size())
                body = "-" + QByteArray(width - body.size(), '0') + body.mid(1);
            else
                body = pad(body, width, left, zeroPad ? '0' : ' ');
            out.append(body);
        } else if (conv == 'c') {
            // %c ignores width. A number gives that byte, and a text gives its first character.
            out.append(arg ? (arg->isNumber() ? QByteArray(1, char(arg->number())) : arg->text().left(1)) : QByteArray());
        } else {
            // Unknown conversion: keep it as written.
            out.append(t.mid(i, j - i + 1));
            // An unknown conversion does not use up an argument.
            --next;
        }
        i = j;
    }
    return out;
}

QByteArray wrapForGsmModem(const QByteArray &phone, const QByteArray &text)
{
    // The count is of the phone number's bytes: phone "0123" gives "AT+BJSD=4,0123," followed by
    // the text and CRLF.
    return formatTemplate("AT+BJSD=%d,%s,%s\r\n", {int(phone.size()), phone, text});
}

QByteArray frameForLink(int link, const QByteArray &phone, const QByteArray &text)
{
    return link == LinkGsmModem ? wrapForGsmModem(phone, text) : text;
}

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

HexConversion hexToBytes(const QByteArray &hexText)
{
    HexConversion result;
    int i = 0;
    const int n = hexText.size();
    while (i < n) {
        // Spaces are skipped only between pairs. A space inside a pair, as in "4 1", stops the
        // conversion.
        if (hexText.at(i) == ' ') {
            ++i;
            continue;
        }
        const int hi = hexValue(hexText.at(i));
        // Stopping here keeps the bytes converted so far and sets no error.
        if (hi < 0 || i + 1 >= n)
            break;
        const int lo = hexValue(hexText.at(i + 1));
        if (lo < 0)
            break;
        // The check comes before the append, so exactly 256 bytes are accepted. A 257th pair
        // clears everything and sets the error.
        if (result.bytes.size() == MaxHexBytes) {
            result.tooLong = true;
            result.bytes.clear();
            result.error = QStringLiteral("The hexadecimal command is longer than %1 bytes and was not sent.").arg(MaxHexBytes);
            return result;
        }
        // For example, "4A" gives 4 * 16 + 10 = 74.
        result.bytes.append(char(hi * 16 + lo));
        i += 2;
    }
    return result;
}

QByteArray bytesToHexPairs(const QByteArray &text)
{
    QByteArray out;
    // Each byte becomes two uppercase digits and a space, so the output ends in a space. The
    // unsigned cast keeps bytes of 0x80 and above as two digits.
    for (const char c : text)
        out += formatTemplate("%02X ", {int(static_cast<unsigned char>(c))});
    return out;
}

std::optional<PasswordPair> passwordsOfCommand(const QByteArray &text)
{
    // Only the first "#PS:" in the text is examined.
    const qsizetype p = text.indexOf("#PS:");
    if (p < 0)
        return std::nullopt;
    // Exactly 14 bytes are needed: six digits, ',', six digits and '#'. A shorter remainder yields
    // nothing.
    const QByteArray args = text.mid(p + 4, 14);
    if (args.size() != 14 || args[6] != ',' || args[13] != '#')
        return std::nullopt;
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12})
        if (args[i] < '0' || args[i] > '9')
            return std::nullopt;
    return PasswordPair{args.left(6), args.mid(7, 6)};
}

qsizetype framingByteIn(const QByteArray &text, bool closedByBang)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.at(i));
        // This returns the index of the first such byte; for example, "AB#C" gives 2. Line ends
        // count as control bytes below 0x20.
        if (c == '#' || c < 0x20 || c == 0x7F || (closedByBang && c == '!'))
            return i;
    }
    return -1;
}

} // namespace kaspen
