/*
 * Turns the words after "module" into a ModuleState, a Module and a ModuleEndpoint, bridges the
 * endpoint to an in-process Logger or to a serial line, and runs the Qt event loop until the
 * interrupted callback says so. The state is built in layers: factory defaults for the address,
 * then the state file, then --mac, --set and --password. The endpoint is bridged before it is
 * opened. The state is saved once at the start, on each stateChanged and once more after the loop
 * ends. Every problem is returned as an exit code, never exited on, so the caller decides.
 */
#include "sim/ModuleCommand.h"

#include "sim/Logger.h"
#include "sim/LoggerState.h"
#include "sim/Module.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace kaspen::sim {

namespace {

// The module could not start (a port, a state file).
int fail(const QString &message)
{
    // Code 2 marks a module that could not start, kept apart from UsageExitCode (65) so scripts
    // can tell a bad command line from a busy port or a bad file.
    std::fprintf(stderr, "kaspen-sim module: %s\n", qPrintable(message));
    return 2;
}

// An unknown option, value or word: what was wrong, and where to look.
int usageError(const QString &message)
{
    std::fprintf(stderr, "kaspen-sim module: %s\nTry 'kaspen-sim module --help'.\n", qPrintable(message));
    return UsageExitCode;
}

} // namespace

// Returns 0 after --help, an error code before the loop starts, or the event loop's code once an
// interrupt has ended it.
int runModuleCommand(const QStringList &args, const std::function<bool()> &interrupted)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated Ethernet serial-server module on a loopback address.\n"
        "It answers discovery and the module configuration protocol on its\n"
        "configuration port, and bridges data: datagrams to its data port\n"
        "(C1_PORT) go to the logger, and what the logger sends goes back as\n"
        "datagrams to the fourth client (C1_CLI_IP4 : C1_CLI_PP4).\n"
        "The logger is a serial line (--serial, with kaspen-sim or another peer\n"
        "on the other end of a pseudo-terminal) or a simulated logger inside\n"
        "this process (--logger). Runs until interrupted."));
    p.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("The module's IP address, 127.x.y.z (required)."), QStringLiteral("IP"));
    const QCommandLineOption mac(QStringLiteral("mac"), QStringLiteral("MAC address. Default 00-4B-53-00-00-NN with NN the last number of the address in hex."), QStringLiteral("MAC"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Load the module's keys from FILE if it exists and save every change to it."), QStringLiteral("FILE"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("The logger's serial line (a port or a pseudo-terminal)."), QStringLiteral("PATH"));
    const QCommandLineOption logger(QStringLiteral("logger"), QStringLiteral("A simulated logger in this process: A or B."), QStringLiteral("A|B"));
    const QCommandLineOption configPort(QStringLiteral("config-port"), QStringLiteral("Configuration port. Default: KASPEN_MODULE_PORT, else 47290."), QStringLiteral("N"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Start with KEY set to VALUE (repeatable), e.g. --set C1_CLI_PP4=5011."), QStringLiteral("KEY=VALUE"));
    const QCommandLineOption pack(QStringLiteral("pack-ms"), QStringLiteral("With --serial: milliseconds the line must be quiet before its bytes go out as one datagram. Default 500."), QStringLiteral("MS"), QStringLiteral("500"));
    const QCommandLineOption mute(QStringLiteral("mute-after"), QStringLiteral("Stop answering the configuration protocol after N answers."), QStringLiteral("N"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("The configuration password writes must carry. Default 57721."), QStringLiteral("P"));
    const QCommandLineOption lieReads(QStringLiteral("lie-reads"), QStringLiteral("Hostile: answer every read with KEY and VALUE, whatever was asked."), QStringLiteral("KEY=VALUE"));
    const QCommandLineOption flood(QStringLiteral("flood-discovery"), QStringLiteral("Hostile: follow each discovery answer with N answers of made-up modules (some MACs twice in two spellings, some no MAC at all)."), QStringLiteral("N"));
    p.addOptions({address, mac, state, serial, logger, configPort, set, pack, mute, password, lieReads, flood});
    QStringList argv = args;
    // QCommandLineParser takes the first word as the program name, so prepending one keeps every
    // word of args as an option and gives the help text its name.
    argv.prepend(QStringLiteral("kaspen-sim module"));
    // parse() instead of process() keeps errors in usageError, which returns this command's exit
    // code instead of letting the parser end the process.
    if (!p.parse(argv))
        return usageError(p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(p.helpText()));
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected \"%1\"").arg(p.positionalArguments().join(QLatin1Char(' '))));
    if (!p.isSet(address))
        return usageError(QStringLiteral("--address IP is required"));
    QHostAddress a;
    if (!a.setAddress(p.value(address)) || a.protocol() != QAbstractSocket::IPv4Protocol || !a.isLoopback())
        return usageError(QStringLiteral("--address must be a loopback IPv4 address (127.x.y.z)"));
    if (p.isSet(serial) && p.isSet(logger))
        return usageError(QStringLiteral("--serial and --logger exclude each other"));

    const QByteArray ip = a.toString().toLatin1();
    ModuleState st = ModuleState::defaults(ip);
    const quint32 last = a.toIPv4Address() & 0xff;
    st.mac = QByteArray("00-4B-53-00-00-") + QByteArray::number(last, 16).rightJustified(2, '0').toUpper();
    st.number = int(last);
    const QString statePath = p.value(state);
    // A state path whose file does not exist yet is no error: the module starts from defaults and
    // the first save below creates the file.
    if (!statePath.isEmpty() && QFile::exists(statePath)) {
        QString e;
        if (!st.load(statePath, &e))
            return fail(QStringLiteral("cannot load %1: %2").arg(statePath, e));
        // The IP from --address overrides the file, so the module binds where the command line
        // says.
        st.keys["IP"] = ip;
    }
    // --mac replaces whatever MAC the state holds at this point, derived or loaded.
    if (p.isSet(mac))
        st.mac = p.value(mac).toLatin1();
    // eq <= 0 rejects both a missing '=' (-1) and an empty key (0); an empty value is allowed.
    // These run after the file is loaded, so they override it, and a repeated key takes its last
    // value.
    for (const QString &kv : p.values(set)) {
        const int eq = kv.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(QStringLiteral("--set wants KEY=VALUE, not %1").arg(kv));
        st.keys[kv.left(eq).toLatin1()] = kv.mid(eq + 1).toLatin1();
    }
    if (p.isSet(password))
        st.password = p.value(password).toLatin1();
    Module::Lies lies;
    // Parsed like --set, but a malformed value ends through fail with code 2.
    if (p.isSet(lieReads)) {
        const QString kv = p.value(lieReads);
        const int eq = kv.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(QStringLiteral("--lie-reads wants KEY=VALUE, not %1").arg(kv));
        lies.readKey = kv.left(eq).toLatin1();
        lies.readValue = kv.mid(eq + 1).toLatin1();
    }
    if (p.isSet(flood)) {
        bool ok = false;
        lies.floodCount = p.value(flood).toInt(&ok);
        // The bound keeps the flood between 0 and one million answers per discovery.
        if (!ok || lies.floodCount < 0 || lies.floodCount > 1000000)
            return fail(QStringLiteral("--flood-discovery wants a number of answers"));
    }
    int port = 0;
    // An explicit --config-port wins over KASPEN_MODULE_PORT; text that is no number becomes 0 and
    // is rejected by the range check below.
    if (p.isSet(configPort)) {
        port = p.value(configPort).toInt();
    } else {
        bool ok = false;
        // An unset or non-numeric variable falls back to 47290; a numeric "0" passes here and
        // fails the range check.
        port = qEnvironmentVariableIntValue("KASPEN_MODULE_PORT", &ok);
        if (!ok)
            port = 47290;
    }
    if (port <= 0 || port > 65535)
        return usageError(QStringLiteral("the configuration port must be 1 to 65535"));

    // Module takes the state by value, so st keeps the start-up values for the message below; the
    // endpoint holds a reference to module, which must outlive it.
    Module module(st);
    module.setLies(lies);
    ModuleEndpoint endpoint(module);
    endpoint.setConfigPort(quint16(port));
    std::unique_ptr<Logger> sim;
    QString error;
    if (p.isSet(logger)) {
        const QString m = p.value(logger).toUpper();
        if (m != QLatin1String("A") && m != QLatin1String("B"))
            return usageError(QStringLiteral("--logger must be A or B"));
        // The in-process logger starts from factory settings at the current time; no state file is
        // used for it.
        sim = std::make_unique<Logger>(LoggerState::defaults(m == QLatin1String("B") ? Model::B : Model::A,
                                                             QDateTime::currentDateTime()));
        endpoint.bridgeToLogger(sim.get());
    } else if (p.isSet(serial)) {
        // --pack-ms always has a value through its default "500"; a non-number becomes 0 and fails
        // the minimum of 10. It is checked only with --serial.
        const int packMs = p.value(pack).toInt();
        if (packMs < 10)
            return usageError(QStringLiteral("--pack-ms must be at least 10"));
        endpoint.setPackingGap(packMs);
        if (!endpoint.bridgeToSerial(p.value(serial), &error))
            return fail(QStringLiteral("cannot open %1: %2").arg(p.value(serial), error));
    }
    // Opening comes after bridging, so the data port already has somewhere to send what arrives.
    if (!endpoint.open(&error))
        return fail(error);
    // Without --state this does nothing; a failed save is printed and the module keeps running.
    auto save = [&] {
        if (statePath.isEmpty())
            return;
        QString e;
        if (!module.state().save(statePath, &e))
            std::fprintf(stderr, "kaspen-sim module: cannot save %s: %s\n", qPrintable(statePath), qPrintable(e));
    };
    // The first save writes the state the module starts with, loaded or new, before any request
    // arrives.
    save();
    QObject::connect(&endpoint, &ModuleEndpoint::stateChanged, save);
    // -1 never mutes; a non-numeric value becomes 0 and mutes at the first tick. With --mute-after
    // 3 the module is muted at the first tick where answered() has reached 3, so requests handled
    // within the same 20 ms may still get answers.
    const int muteAfter = p.isSet(mute) ? p.value(mute).toInt() : -1;

    QTimer watch;
    // Polling is how the interrupted callback is seen: the event loop ends from this timer, not
    // from a signal.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (muteAfter >= 0 && module.answered() >= muteAfter)
            module.setMuted(true);
        if (interrupted())
            QCoreApplication::exit(0);
    });
    watch.start(20);
    // operator[] inserts an empty C1_PORT into the local st if it is missing; the module's own
    // copy is unaffected.
    std::fprintf(stderr, "kaspen-sim: module %s (%s) on %s, configuration port %d, data port %s\n", st.mac.constData(),
                 st.name.constData(), ip.constData(), port, st.keys["C1_PORT"].constData());
    // Runs the application object the caller created; QCoreApplication::exit(0) from the timer
    // ends it.
    const int rc = QCoreApplication::exec();
    // Closing before the last save means no more writes can arrive after the state has been
    // written.
    endpoint.close();
    save();
    return rc;
}

} // namespace kaspen::sim
