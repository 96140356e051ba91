#pragma once
// One command for Session::send: its code, its text and how it goes out.

#include "protocol/CommandCodes.h"

#include <QByteArray>
#include <QString>

namespace kaspen {

// Which carrier a command goes on: the active link's (the Ethernet link on
// Ethernet, the serial line otherwise), or the serial line whatever the link
// (the serial Connection list, the reset shortcut).
enum class Route { Active, Serial };

struct Outgoing {
    enum class Framing { ForLink, AsIs };
    enum class Start { Posted, AtOnce, None };
    enum class Log { None, AsSent, AsGiven };

    int code = codes::None;
    QByteArray text;
    // ForLink: the GSM modem wraps the text in its AT+BJSD command; AsIs: the
    // text goes out as it is (the modem's own commands, batch texts).
    Framing framing = Framing::ForLink;
    // Not empty: what is written is this hexadecimal form converted to bytes
    // (the record still keeps the text).
    QByteArray hexForm;
    // Posted: WM_USER+2 is posted, the exchange starts once the caller's
    // handler has returned. AtOnce: it starts before send() returns. None: no
    // exchange (a text sent once, no reply awaited).
    Start start = Start::Posted;
    // WM_USER+30: the text as sent, the text as given, or no entry.
    Log log = Log::None;
    // False: the record's last text is emptied instead of kept.
    bool keepText = true;
    // Not empty: becomes the record's station ID text once the text has been
    // written (before the WM_USER+30 entry); a failed send keeps the old one.
    QByteArray stationIdText;
    Route route = Route::Active;
    // Shown when the carrier is not open (nothing is sent then); empty: none.
    QString closedMessage;
};

} // namespace kaspen
