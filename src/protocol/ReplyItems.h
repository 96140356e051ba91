#pragma once
// Reply items: KEY ":" value ";". The value runs from the end of the key up
// to the first ";" at or after it.

#include <QByteArray>
#include <QList>

namespace kaspen {

struct ItemValue {
    QByteArray value; // empty when the key is missing or has no ";" after it
    int position = -1; // where the key was found, -1 when not found
};

// The longest reply a logger sends is a download of 99 data records, about
// 5 KB. Anything longer than this (with a wide margin) is not a reply: the
// links stop collecting there and the intake refuses it as a data error.
inline constexpr int MaxReplyBytes = 64 * 1024;

// GetItemValue(text, key, start)
ItemValue GetItemValue(const QByteArray &text, const QByteArray &key, int start = 0);

// The station ID a record names: the six digits that open the first value of
// its first "#STA:", "#STB:", "#STC1:" ... "#STC4:", "#STD:" or "#STS:"
// record. Empty for a text that is no such record or names no station.
QByteArray stationOfRecord(const QByteArray &text);

// The value of key up to its closing ";" in a parameter block. A missing
// key, or a value that has no closing ";" of its own (the next ";" lies past
// another item's key or past the record's end), gives an empty value.
QByteArray recordItemValue(const QByteArray &record, const QByteArray &key);

// The value split at ",": exactly count fields, the last one the rest of the
// value after the (count - 1)th ","; fields the value lacks are empty.
QList<QByteArray> splitFields(const QByteArray &value, int count);

// The GSM accumulator of the main window and its reassembly of SMS parts.
// The GSM modem's own acknowledgement of a sent text ("AT+BJSD" echo,
// "message send"): never dispatched as a reply.
bool isModemEcho(const QByteArray &text);

// A received text split into the GSM modem's own lines at its head and what
// follows them. Modem lines on every link: the "AT+BJSD" echo and "message
// send"; on the GSM modem link also "OK" and the modem's refusal ("ERROR",
// "+CMS ERROR: n", "+CME ERROR: n"). Blank lines between them are skipped.
struct ModemLines {
    // The text after the modem's lines, as received; empty when there is
    // none, or when it still holds an echo (isModemEcho: never dispatched).
    QByteArray reply;
    // The modem's refusal, in its words (lines joined by a space); empty
    // when it did not refuse.
    QByteArray refusal;
};
ModemLines splitModemLines(const QByteArray &text, bool gsmModem);

class GsmAccumulator {
public:
    // ReassembleGsmText: returns the whole reply once complete, otherwise an
    // empty text (more parts expected). A text without a record name ("#STA",
    // "#STB", "#STC", "#STD") is a single-part reply and comes back unchanged.
    QByteArray ReassembleGsmText(const QByteArray &text);
    void reset();

    // One received text as the reply intake takes it, without the modem's
    // lines in front of it (splitModemLines): empty for a modem
    // acknowledgement alone and, on the GSM modem link, while more parts are
    // expected; otherwise the whole reply, after which the accumulator starts
    // afresh.
    QByteArray take(const QByteArray &received, bool gsmModem);

    const QByteArray &buffer() const { return m_buffer; }
    int expectedLength() const { return m_expected; }
    // Set when the parts held back grew past MaxReplyBytes: they were
    // dropped. Cleared by reset().
    bool overflowed() const { return m_overflow; }

private:
    QByteArray m_buffer;
    int m_expected = 0;
    bool m_overflow = false;
};

} // namespace kaspen
