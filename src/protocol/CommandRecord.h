#pragma once
// The state of the current command exchange. Two instances: the serial record
// (RS232 and GSM modem) and the Ethernet record.

#include <QByteArray>
#include "protocol/CommandCodes.h"
#include "protocol/CommandText.h"

namespace kaspen {

// Result codes of an exchange.
enum ResultCode : int {
    ResultSuccess = 0,
    ResultRefused = 1,
    ResultNoReply = 2,
    ResultPasswordError = 3,
    // The GSM modem refused to send the command ("ERROR"): the logger never
    // got it. The record's result detail holds the modem's words.
    ResultModemError = 4,
    ResultDataError = 5,
    // The line went away while the command waited for its reply. The same
    // number as kaspen-cli's exit code for it.
    ResultLineLost = 66,
    // The command could not be handed to the link at all (kaspen-cli exits
    // with the same code).
    ResultNotSent = 66,
    // Another logger than the chosen one answered on the cable or Ethernet,
    // and nobody chose to go on with it (kaspen-cli exits with 64).
    ResultOtherLogger = 64,
};

struct CommandRecord {
    QByteArray deviceId;      // ID of the current phone book entry
    Link link = LinkRs232;
    int modelCode = 0;
    QByteArray lastText;      // as sent (GSM modem: wrapped)
    int commandCode = codes::None;
    bool inProgress = false;
    int resultCode = ResultSuccess;
    QByteArray resultDetail;  // said after the result's text (the modem's refusal); empty: nothing
    QByteArray stationIdText; // six characters of the station ID
};

} // namespace kaspen
