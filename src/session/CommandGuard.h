#pragma once
// The command guard's rules, with the differences between its callers as
// values. Session::guard() applies them.
//
// Checks in order: connection, command in progress, current entry (ID, phone
// number, the "NULL" phone rule, Enquiry and Setup passwords). Texts per
// carrier: the serial texts on the serial links, the Ethernet texts on
// Ethernet.

#include "session/Outgoing.h"

#include <QString>

namespace kaspen {

struct CommandGuard {
    Route route = Route::Active;
    // Shown when the carrier is not open; empty: not checked.
    QString notConnectedSerial, notConnectedEthernet;
    QString inProgress = QStringLiteral("Command is in progress...");
    bool checkEntry = true;
    QString selectIdSerial = QStringLiteral("Before Setup Command ,please Select Device ID!");
    QString selectIdEthernet = QStringLiteral("Before Setup Command ,please Select Device ID!");
    // "Device Phone Number is %1 ,please Edit Phone Book!" and the two
    // password texts: "NULL" or "empty".
    QString missingSerial = QStringLiteral("NULL"), missingEthernet = QStringLiteral("NULL");
    // On the serial links an entry whose number is the word NULL (a logger on
    // a plain cable without SIM) passes without the password tests, with the
    // message "command success".
    bool nullPhonePasses = false;

    // The main window's guard: no connect check unless connectFirst (then
    // "Before Setup Command ,please Connect First!" on Ethernet).
    static CommandGuard mainWindow(Route route = Route::Active, bool connectFirst = false);
    // The settings pages' guard (Device Setup): connect check, the "NULL"
    // phone rule.
    static CommandGuard settingsPage();
};

} // namespace kaspen
