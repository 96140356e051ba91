/*
 * Turns an Auto Scan result into the window's report lines, joining each found module to the
 * Ethernet book by its MAC address.
 */
#include "session/ScanReport.h"

namespace kaspen {

QString foundModulesText(int found)
{
    return QStringLiteral("Found %1 module(s)").arg(found);
}

QList<FoundModuleLine> foundModules(const QList<DiscoveredModule> &found, const QList<EthernetEntry> &book)
{
    QList<FoundModuleLine> out;
    for (const DiscoveredModule &d : found) {
        FoundModuleLine line{{}, d.ip, d.mac};
        for (const EthernetEntry &e : book) {
            // MACs compare as exact bytes, so a different letter case or separator finds no entry;
            // the first matching entry wins.
            if (e.deviceMac == d.mac) {
                line.connectId = e.connectId;
                break;
            }
        }
        out.append(line);
    }
    return out;
}

QString lineOf(const FoundModuleLine &m)
{
    return QStringLiteral("%1  %2  %3")
        .arg(m.connectId.isEmpty() ? QStringLiteral("(no ID)") : QString::fromLocal8Bit(m.connectId),
             QString::fromLatin1(m.ip), QString::fromLatin1(m.mac));
}

} // namespace kaspen
