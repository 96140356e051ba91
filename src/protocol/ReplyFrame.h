#pragma once
// Whether a received text is a whole reply by the reply grammar, so a link
// can hand it on without waiting for the line to go quiet.
//
//   - the confirmation, refusal, initialisation, password-error and
//     format-error texts are whole once their text has arrived;
//   - a record ("#STA", "#STB", "#STC1:" ... "#STC4:", "#STD:", "#STS") is
//     whole at its closing "#" right after an item's ";", and, when its head
//     carries the "L:" item, once it is as long as that item says (a download
//     reply joins several "#STD:" packets under one length);
//   - anything else (a version text, an alarm text, the GSM modem's own
//     texts, noise) is not known here: the quiet gap ends it.
// White space around the text (a trailing CR LF) does not count.

#include <QByteArray>

namespace kaspen {

enum class ReplyFrame {
    Unknown,  // not a reply the grammar knows: it ends when the line is quiet
    Partial,  // the beginning of a known reply, not whole yet
    Complete, // a whole reply
};

ReplyFrame replyFrame(const QByteArray &text);

// The texts the logger answers with, whole.
namespace replytext {
inline constexpr const char *SetSuccess = "Set success!";
inline constexpr const char *SetFail = "SET fail!";
inline constexpr const char *InitDone = "initialize succesed!";
inline constexpr const char *PasswordError = "Password is error!";
inline constexpr const char *FormatError = "SMS format is error!";
} // namespace replytext

} // namespace kaspen
