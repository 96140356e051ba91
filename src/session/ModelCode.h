#pragma once
// The logger models the program serves, by the code files and the batch
// list keep for them, and the link each model's window starts on.

#include "protocol/CommandText.h"

#include <QString>

namespace kaspen {

// Model codes (kept as numbers in files and messages)
enum ModelCode : int {
    ModelOrvelA = 7,
    ModelOrvelB = 13,
    ModelOrvelC = 2,
};

QString modelName(int modelCode); // "ORVEL-A", "ORVEL-B", "ORVEL-C"
QString linkName(int link);       // "RS232", "GSM Modem", "Ethernet"

// The link a model starts on: ORVEL-B on Ethernet, every other on RS232.
Link startLinkOf(int modelCode);

// The default configuration file of a model ("ORVEL-A.cfg", "ORVEL-B.cfg"):
// next to the executable (a build tree), else in an install's shared files;
// when neither has it, the path next to the executable, which names what is
// missing. Empty for a model without one. Init loads this file and asks
// about it; both use this one function.
QString defaultConfigFile(int modelCode);

} // namespace kaspen
