#include "session/ModelCode.h"

namespace kaspen {

QString modelName(int modelCode)
{
    switch (modelCode) {
    case ModelOrvelA: return QStringLiteral("ORVEL-A");
    case ModelOrvelB: return QStringLiteral("ORVEL-B");
    case ModelOrvelC: return QStringLiteral("ORVEL-C");
    default: return QString();
    }
}

QString linkName(int link)
{
    switch (link) {
    case LinkRs232: return QStringLiteral("RS232");
    case LinkGsmModem: return QStringLiteral("GSM Modem");
    case LinkEthernet: return QStringLiteral("Ethernet");
    default: return QString();
    }
}

Link startLinkOf(int modelCode)
{
    return modelCode == ModelOrvelB ? LinkEthernet : LinkRs232;
}

} // namespace kaspen
