// The GSM modem link's reassembly of SMS parts: any sequence of parts, as
// the main window's intake sees them after the modem's echoes.
//
// Input: NUL-separated texts as the modem passes them on. Checks that the
// modem's lines are taken off the front only, that a completed reply holds
// nothing that did not arrive, and that what is held back stays bounded.

#include "FuzzSupport.h"

#include "protocol/ReplyItems.h"

#include <cstdlib>

using namespace kaspen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    GsmAccumulator acc;
    qsizetype arrived = 0;
    for (const QByteArray &received : in.texts()) {
        // The modem's own lines in front go; what follows is the part, as it
        // came. A refusal is the modem's word, nothing made up.
        const ModemLines modem = splitModemLines(received, true);
        if (!received.endsWith(modem.reply) || (!modem.refusal.isEmpty() && !received.contains("ERROR")))
            std::abort();
        const QByteArray &part = modem.reply;
        if (part.isEmpty())
            continue;
        arrived += part.size();
        const QByteArray whole = acc.ReassembleGsmText(part);
        if (whole.size() > arrived)
            std::abort(); // more came out than went in
        if (!whole.isEmpty()) {
            acc.reset();
            arrived = 0;
        }
        if (acc.buffer().size() > arrived)
            std::abort();
    }
    return 0;
}
