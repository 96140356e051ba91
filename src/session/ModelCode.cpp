/*
 * Turns the numeric model and link codes into display names, picks the link a model's window opens
 * on, and builds a model's default configuration file path from its name, so an unknown code
 * yields an empty name and no file.
 */
#include "session/ModelCode.h"
#include "base/InstallPaths.h"

#include <QCoreApplication>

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
    // Unknown model codes also start on RS232.
    return modelCode == ModelOrvelB ? LinkEthernet : LinkRs232;
}

QString defaultConfigFile(int modelCode)
{
    const QString name = modelName(modelCode);
    if (name.isEmpty() || modelCode == ModelOrvelC)
        return QString();
    // For example, code 7 gives "ORVEL-A.cfg".
    const QString file = name + QStringLiteral(".cfg");
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString found = findShippedFile(file, exeDir);
    return found.isEmpty() ? exeDir + QLatin1Char('/') + file : found;
}

} // namespace kaspen
