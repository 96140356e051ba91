#pragma once
// What an Auto Scan found, as the window reports it: "Found 2 module(s)" and
// one line per module with the Connect ID the Ethernet book gives it, its IP
// and its MAC address.

#include "records/PhoneBook.h"
#include "session/EthernetModules.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kaspen {

QString foundModulesText(int found);

struct FoundModuleLine {
    QByteArray connectId; // empty when the book has no entry for its MAC
    QByteArray ip, mac;
};

// The found modules in the order found, each with the Connect ID of the
// book entry that holds its MAC.
QList<FoundModuleLine> foundModules(const QList<DiscoveredModule> &found, const QList<EthernetEntry> &book);
// "000001  127.0.0.254  02-00-7F-00-00-FE"
QString lineOf(const FoundModuleLine &m);

} // namespace kaspen
