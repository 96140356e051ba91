/*
 * Classifies a received text as a whole, partial or unknown reply. It compares the trimmed text
 * with the fixed reply texts and the record names; for a record it also looks at the closing ";#"
 * and the length announced by "L:".
 */
#include "protocol/ReplyFrame.h"

namespace kaspen {

namespace {

constexpr const char *kWholeTexts[] = {replytext::SetSuccess, replytext::SetFail, replytext::InitDone,
                                       replytext::PasswordError, replytext::FormatError};
constexpr const char *kRecordNames[] = {"#STA", "#STB", "#STC1:", "#STC2:", "#STC3:", "#STC4:", "#STD:", "#STS"};

// The length the record's head announces: the "L:" item right after the
// identity item ("#STA:000001,ORV-A;L:300;"); -1 when there is none.
int announcedLength(const QByteArray &record)
{
    // Example: in "#STA:000001,ORV-A;L:300;" the first ';' is at index 17, "L:" at 18 and the next
    // ';' at 23, which gives 300. A zero, negative or non-numeric value gives -1.
    const int first = record.indexOf(';');
    if (first < 0 || record.mid(first + 1, 2) != "L:")
        return -1;
    const int end = record.indexOf(';', first + 3);
    if (end < 0)
        return -1;
    bool ok = false;
    const int n = record.mid(first + 3, end - first - 3).toInt(&ok);
    return ok && n > 0 ? n : -1;
}

ReplyFrame recordFrame(const QByteArray &record)
{
    if (!record.endsWith(";#"))
        return ReplyFrame::Partial;
    // The length counts the characters after the leading "#".
    const int length = announcedLength(record);
    // A record that already ends in ";#" but is shorter than its length is one packet of a longer
    // reply (one "#STD:" of several) and stays Partial.
    if (length > 0 && record.size() - 1 < length)
        return ReplyFrame::Partial;
    return ReplyFrame::Complete;
}

} // namespace

ReplyFrame replyFrame(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return ReplyFrame::Unknown;
    bool beginning = false;
    for (const char *whole : kWholeTexts) {
        const QByteArray w(whole);
        if (t == w)
            return ReplyFrame::Complete;
        // Remembers whether the text is a proper prefix of a known text, such as "Set suc", so
        // that a reply still arriving counts as Partial rather than Unknown.
        beginning = beginning || (t.size() < w.size() && w.startsWith(t));
    }
    for (const char *name : kRecordNames) {
        const QByteArray n(name);
        if (t.startsWith(n))
            return recordFrame(t);
        beginning = beginning || (t.size() < n.size() && n.startsWith(t));
    }
    return beginning ? ReplyFrame::Partial : ReplyFrame::Unknown;
}

} // namespace kaspen
