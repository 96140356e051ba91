/*
 * Runs the Ethernet commands of kaspen-cli: scanning for modules, showing, checking and setting a
 * module's keys, editing the Ethernet phone book, and connecting by Connection ID. Each module
 * command builds its own MainModel on the Ethernet link, starts an asynchronous operation whose
 * callback or signal sets a local variable, and pumps the Qt event loop with spinUntil until that
 * variable changes. Before any read or write, module commands go through chooseModule, which
 * checks the phone book, scans, and chooses the Connection ID in that order. Output goes through
 * the Printer as tab-separated lines, and each command returns an exit code from CliApp.h or a
 * result code.
 */
#include "cli/EthernetCli.h"

#include "base/MessageSink.h"
#include "cli/CliApp.h"
#include "pages/ethernet/EthernetSettingModel.h"
#include "pages/phonebook/PhoneBookModel.h"
#include "protocol/ModuleProtocol.h"
#include "session/EthernetModules.h"
#include "session/LogJournal.h"
#include "session/MainModel.h"
#include "pages/PageSet.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

namespace kaspen::cli {

namespace {

// Pumps events, waiting at most 50 ms per pass, until done is true. It has no overall timeout, so
// it returns only after the awaited callback has set its flag. A condition that is already true
// returns without processing any events.
void spinUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Auto Scan to its end; the number found, or -1 when refused.
int scanNow(EthernetModules &modules)
{
    // found stays -1 when autoScan refuses, and that case returns without waiting. finished is
    // kept apart from found because a completed scan can find 0 modules.
    int found = -1;
    bool finished = false;
    if (!modules.autoScan([&](int n) {
            found = n;
            finished = true;
        }))
        return -1;
    spinUntil([&] { return finished; });
    return found;
}

// Scan, then choose the Connection ID: the module's configuration is read
// and the PC becomes its client. 0 when the module answered.
int chooseModule(EthernetModules &modules, const QByteArray &id)
{
    // The Ethernet table is loaded before the lookup. An id that is not in it is refused before
    // any scan is sent.
    PhoneBook &book = modules.session().phoneBook();
    book.LoadEthernetTable();
    if (!book.EthernetIdExists(id)) {
        showError(QStringLiteral("The Connect ID %1 is not in the Ethernet phone book.").arg(QString::fromLatin1(id)));
        return ExitRefused;
    }
    // A refused scan (-1) and a scan that finds nothing (0) both give ResultNoReply.
    if (scanNow(modules) <= 0)
        return ResultNoReply;
    // reachable has three states: -1 while waiting, 0 for no answer and 1 for answered. The wait
    // below ends on either answer.
    int reachable = -1;
    if (!modules.chooseConnectionId(id, [&](bool r) { reachable = r ? 1 : 0; }))
        return ExitRefused;
    spinUntil([&] { return reachable >= 0; });
    if (reachable == 0) {
        showError(QStringLiteral("The module of %1 did not answer.").arg(QString::fromLatin1(id)));
        return ResultNoReply;
    }
    return 0;
}

// The exit code of a module operation's outcome: a module that answered
// "no" refused (1), only one that did not answer is "no reply" (2).
int outcomeExitCode(int outcome, ModuleFailure failure)
{
    // For example, OutcomeConnectError with a failure that isModuleRefusal accepts gives
    // ResultRefused (1); any other failure gives ResultNoReply (2).
    switch (outcome) {
    case OutcomeSuccess: return 0;
    case OutcomeConnectError: return isModuleRefusal(failure) ? ResultRefused : ResultNoReply;
    default: return ResultRefused; // "Command Fail", "Unknown Error"
    }
}

// The Check operation a "module check" group names; 0 for another word.
int checkOperationOf(const QString &group)
{
    // The match is exact and case-sensitive, so "Device" gives 0, which moduleCommand reports as a
    // usage error.
    if (group == QLatin1String("device"))
        return EthernetSettingModel::CheckDevice;
    if (group == QLatin1String("local"))
        return EthernetSettingModel::CheckLocal;
    if (group == QLatin1String("servers"))
        return EthernetSettingModel::CheckServers;
    return 0;
}

} // namespace

int scanCommand(const Printer &out)
{
    // Returns ExitRefused when the scan is refused and ResultNoReply when none is found. Otherwise
    // it prints a header and one row per discovered module.
    MainModel model(ModelOrvelB);
    model.selectLink(LinkEthernet);
    EthernetModules &modules = model.ethernetModules();
    const int found = scanNow(modules);
    if (found < 0)
        return ExitRefused;
    if (found == 0)
        return ResultNoReply;
    out("No\tIP Address\tMAC Address\n");
    for (const DiscoveredModule &d : modules.discovered())
        out(QByteArray::number(d.number) + '\t' + LogJournal::escaped(d.ip) + '\t' + LogJournal::escaped(d.mac) + '\n');
    return 0;
}

int moduleCommand(const QStringList &rest, const Printer &out)
{
    const QString verb = rest.value(1);
    const QByteArray id = PhoneBookModel::padConnectionNo(rest.value(2).toLocal8Bit());
    const bool checking = verb == QLatin1String("check");
    // set needs exactly five items and check exactly four, while show accepts any count once an id
    // is present. An id that is empty after padding is rejected.
    if ((verb != QLatin1String("show") && verb != QLatin1String("set") && !checking) || id.isEmpty()
        || (verb == QLatin1String("set") && rest.size() != 5) || (checking && rest.size() != 4)) {
        return usageError(QStringLiteral("module needs show CONNECTID, check CONNECTID device|local|servers or set "
                                          "CONNECTID KEY VALUE"));
    }
    const int checkOperation = checking ? checkOperationOf(rest.value(3)) : 0;
    if (checking && !checkOperation) {
        return usageError(QStringLiteral("module check takes device, local or servers, not \"%1\"").arg(rest.value(3)));
    }
    const EthernetSettingModel::SetOperation *op = nullptr;
    if (verb == QLatin1String("set")) {
        // The key is upper-cased, so "ip" matches "IP". For an unknown key, the error names every
        // key in setOperations.
        op = EthernetSettingModel::setOperationForKey(rest.value(3).toUpper().toLatin1());
        if (!op) {
            QStringList keys;
            for (const auto &o : EthernetSettingModel::setOperations())
                keys << QString::fromLatin1(o.key);
            return usageError(QStringLiteral("module set takes one of the keys %1").arg(keys.join(QLatin1String(", "))));
        }
    }
    // The model and pages are built only after the arguments pass, so a usage error causes no
    // network traffic. PageSet supplies the Ethernet Setting page whose check and set logic is
    // reused here.
    MainModel model(ModelOrvelB);
    model.selectLink(LinkEthernet);
    PageSet pages(model);
    EthernetModules &modules = model.ethernetModules();
    EthernetSettingModel &page = pages.ethernetSetting();
    const int chosen = chooseModule(modules, id);
    if (chosen != 0)
        return chosen;
    if (verb == QLatin1String("show")) {
        // show prints the configuration that chooseModule read for the chosen module number; if
        // there is no row, it returns ResultNoReply.
        const ModuleConfigRow *row = modules.config(modules.chosenNumber());
        if (!row)
            return ResultNoReply;
        // A key the module did not give is shown empty, and why on its own line.
        for (const char *key : ModuleConfigRow::keys()) {
            // A key listed in row->unread is printed with an empty value. If any key is unread,
            // the exit code is ResultRefused even though the other keys printed.
            const bool unread = std::any_of(row->unread.cbegin(), row->unread.cend(),
                                            [&](const auto &u) { return u.first == key; });
            out(QByteArray(key) + '\t' + LogJournal::escaped(unread ? QByteArray() : row->value(key)) + '\n');
        }
        for (const auto &[key, why] : row->unread)
            showError(QStringLiteral("%1 was not read: %2").arg(QString::fromLatin1(key), why));
        return row->unread.isEmpty() ? 0 : ResultRefused;
    }
    int outcome = -1;
    // outcome starts at -1, so the waits below end on the first operationDone. The signal's second
    // argument is the outcome. The connection is made before check or set starts, so no emission
    // is lost.
    QObject::connect(&page, &EthernetSettingModel::operationDone, [&](int, int o) { outcome = o; });
    if (checking) {
        // The page's Check button: the group's keys read again from the
        // module, each shown as the page shows it.
        if (!page.check(checkOperation))
            return ExitRefused;
        spinUntil([&] { return outcome >= 0; });
        for (const EthernetSettingModel::CheckRead &r : EthernetSettingModel::checkReads(checkOperation)) {
            EthernetSettingModel::Field f = r.field;
            // When server 1 is in mode 1, the page holds its value in Server1Domain, so that field
            // is printed in place of Server1Ip.
            if (f == EthernetSettingModel::Server1Ip && page.server1Mode() == 1)
                f = EthernetSettingModel::Server1Domain;
            out(QByteArray(r.key) + '\t' + LogJournal::escaped(page.field(f)) + '\n');
        }
        // The status text follows the keys, as the last line of output.
        out(modules.statusText().toLatin1() + '\n');
        return outcomeExitCode(outcome, page.lastFailure());
    }
    const QByteArray value = rest.value(4).toLocal8Bit();
    if (op->operation == EthernetSettingModel::SetServer1)
        page.setServer1Mode(module::isDottedIpv4(value) ? 0 : 1);
    const EthernetSettingModel::Field field =
        op->operation == EthernetSettingModel::SetServer1 && page.server1Mode() == 1 ? EthernetSettingModel::Server1Domain
                                                                                      : op->field;
    page.setField(field, value);
    // The value is placed in the page field first, so set() applies the page's own checks to it. A
    // false return exits ExitRefused without waiting.
    if (!page.set(op->operation))
        return ExitRefused;
    spinUntil([&] { return outcome >= 0; });
    out(modules.statusText().toLatin1() + '\n');
    return outcomeExitCode(outcome, page.lastFailure());
}

int ethernetPhonebookCommand(const QString &verb, const QMap<QString, QString> &values, const Printer &out)
{
    // Works on a bare PhoneBook with no model or network. list loads the table and prints every
    // entry's fields unescaped.
    PhoneBook book;
    if (verb == QLatin1String("list")) {
        book.LoadEthernetTable();
        out("Connect ID\tPhone Number\tEnquiry Password\tSetup Password\tDevice IP\tDevice MAC\n");
        for (const EthernetEntry &e : book.ethernetTable())
            out(e.connectId + '\t' + e.phone + '\t' + e.enquiryPassword + '\t' + e.setupPassword + '\t' + e.deviceIp
                + '\t' + e.deviceMac + '\n');
        return 0;
    }
    if (verb != QLatin1String("add") && verb != QLatin1String("edit") && verb != QLatin1String("delete")) {
        return usageError(QStringLiteral("phonebook --ethernet needs list, add, edit or delete"));
    }
    // Options that were not given become empty arrays. The MAC is upper-cased before it is checked
    // and stored.
    const QByteArray id = PhoneBookModel::padConnectionNo(values.value(QStringLiteral("id")).toLocal8Bit());
    const QByteArray phone = values.value(QStringLiteral("phone")).toLocal8Bit();
    const QByteArray enquiry = values.value(QStringLiteral("enquiry")).toLocal8Bit();
    const QByteArray setup = values.value(QStringLiteral("setup")).toLocal8Bit();
    const QByteArray ip = values.value(QStringLiteral("ip")).toLocal8Bit();
    const QByteArray mac = values.value(QStringLiteral("mac")).toLocal8Bit().toUpper();
    // The page's rules: the field checks, then the buttons'.
    QString refusal;
    // delete needs only the id. The other three fields are passed as non-empty placeholders
    // because delete takes none of them.
    if (verb == QLatin1String("delete")) {
        if (id.isEmpty())
            refusal = PhoneBookModel::missingFieldMessage(PhoneBookView::Ethernet, id, "x", "x", "x");
    } else if (!PhoneBookModel::phoneNumberValid(phone)) {
        refusal = PhoneBookModel::phoneNumberError();
    } else if (PhoneBookModel::phoneNumberTooLong(phone)) {
        refusal = PhoneBookModel::phoneNumberTooLongError();
    } else if (!PhoneBookModel::passwordValid(enquiry)) {
        refusal = PhoneBookModel::enquiryPasswordError();
    } else if (!PhoneBookModel::passwordValid(setup)) {
        refusal = PhoneBookModel::setupPasswordError();
    } else {
        refusal = PhoneBookModel::missingFieldMessage(PhoneBookView::Ethernet, id, phone, enquiry, setup);
    }
    // Only add checks ip and mac. An empty ip is accepted, but a non-empty one must be dotted
    // IPv4, and a MAC is required. edit never changes ip or mac.
    if (refusal.isEmpty() && verb == QLatin1String("add")) {
        if (!ip.isEmpty() && !module::isDottedIpv4(ip))
            refusal = QStringLiteral("\"%1\" is not an IP address (four numbers 0 to 255).").arg(QString::fromLatin1(ip));
        else if (mac.isEmpty())
            refusal = QStringLiteral("add needs --mac MAC (the module's MAC address, as Auto Scan shows it).");
    }
    // Refusals are reported through showMessage and leave the book unchanged.
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return ExitRefused;
    }
    bool ok = false;
    if (verb == QLatin1String("add"))
        ok = book.AddEthernetEntry(id, phone, enquiry, setup, ip, mac);
    else if (verb == QLatin1String("edit"))
        ok = book.EditEthernetEntry(id, phone, enquiry, setup);
    else
        ok = book.DeleteEthernetEntry(id);
    if (!ok)
        return ExitRefused;
    // The confirmation line echoes the verb and the padded id.
    out(verb.toLocal8Bit() + " " + id + "\n");
    return 0;
}

// Uses the caller's model. Any chooseModule failure other than ResultNoReply becomes ExitRefused,
// and runToEnd's result is returned once the toggle has been accepted.
int connectEthernet(MainModel &model, const QByteArray &connectId)
{
    const QByteArray id = PhoneBookModel::padConnectionNo(connectId);
    const int chosen = chooseModule(model.ethernetModules(), id);
    if (chosen != 0)
        return chosen == ResultNoReply ? ResultNoReply : ExitRefused;
    int result = -1;
    bool refused = false;
    // refused records a false return from toggle inside runToEnd; that case exits ExitRefused
    // whatever result runToEnd gives.
    result = model.runToEnd([&] { refused = !model.ethernet().toggle(id); });
    if (refused)
        return ExitRefused;
    return result;
}

QString ethernetUsage()
{
    // The key lists in this text are plain strings. The keys actually accepted come from
    // setOperations, and the keys that check prints come from checkReads.
    return QStringLiteral(
        "  kaspen-cli [--data-dir DIR] scan\n"
        "  kaspen-cli [--data-dir DIR] module show CONNECTID\n"
        "  kaspen-cli [--data-dir DIR] module check CONNECTID device|local|servers\n"
        "  kaspen-cli [--data-dir DIR] module set CONNECTID KEY VALUE\n"
        "  kaspen-cli [--data-dir DIR] phonebook --ethernet list\n"
        "  kaspen-cli [--data-dir DIR] phonebook --ethernet add --id ID --phone P --enquiry E --setup S --ip IP --mac MAC\n"
        "  kaspen-cli [--data-dir DIR] phonebook --ethernet edit --id ID --phone P --enquiry E --setup S\n"
        "  kaspen-cli [--data-dir DIR] phonebook --ethernet delete --id ID\n"
        "\n"
        "scan looks for Ethernet modules (Auto Scan, about a second), prints number,\n"
        "IP and MAC of each and merges them into the Ethernet book. Where it looks:\n"
        "KASPEN_SCAN_ADDRESSES (addresses and ranges such as 127.0.0.1-8, comma-\n"
        "separated) when set, else the broadcast address of every network the PC is on.\n"
        "module show and module set scan, choose the Connection ID (the module's\n"
        "configuration is read and the PC made its client), then print the module's\n"
        "keys or write one (KEY: IP, C1_PORT, MARK, GATEWAY, DNS, C1_CLI_IP1 ...\n"
        "C1_CLI_IP4, C1_CLI_PP1 ... C1_CLI_PP4) with the Ethernet Setting page's checks.\n"
        "module check reads one group of keys again, as the page's Check buttons do:\n"
        "device (IP, C1_PORT, MARK, GATEWAY, DNS), local (C1_CLI_IP4, C1_CLI_PP4) or\n"
        "servers (C1_CLI_IP1 ... C1_CLI_IP3 and their ports).\n");
}

} // namespace kaspen::cli
