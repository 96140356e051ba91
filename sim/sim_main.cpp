// kaspen-sim: a simulated ORVEL-A / ORVEL-B logger on a serial line, either
// by cable (rs232) or behind a GSM modem (gsm). Runs until interrupted.

#include "sim/Frontend.h"
#include "sim/Logger.h"
#include "sim/LoggerState.h"
#include "sim/ModuleCommand.h"
#include "sim/SerialEndpoint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace kaspen::sim;

namespace {

// The number of the last SIGINT or SIGTERM received, 0 until then. The handler stores it and
// timers poll it; being atomic, the store and the load do not race.
std::atomic<int> g_signal{0};

// The handler only stores the number, because Qt calls from a signal handler are not
// async-signal-safe; the timers act on it.
extern "C" void onSignal(int sig)
{
    g_signal.store(sig);
}

// Escapes text for one log line: CR, LF and backslash become \r, \n and \\, and every other byte
// below 0x20 or from 0x7f up becomes \x with two lower-case hex digits. For example, 0x05 gives
// "5", padded to "\x05". Doubling the backslash keeps a literal "\r" in the text apart from an
// escaped CR.
QByteArray printable(const QByteArray &text)
{
    QByteArray out;
    for (unsigned char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7f)
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            out += char(c);
    }
    return out;
}

// The simulator could not start (a port, a state file).
void fail(const QString &message)
{
    // Unlike the module command, this ends the process at once with code 2.
    std::fprintf(stderr, "kaspen-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// An unknown option, value or word: what was wrong, and where to look.
void usageError(const QString &message)
{
    // Ends the process with UsageExitCode (65), so a bad command line can be told apart from a
    // failed start.
    std::fprintf(stderr, "kaspen-sim: %s\nTry 'kaspen-sim --help'.\n", qPrintable(message));
    std::exit(UsageExitCode);
}

// Exactly six characters, each passing QChar::isDigit; used for the station ID and both passwords.
bool isSixDigits(const QString &s)
{
    if (s.size() != 6)
        return false;
    for (QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kaspen-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KASPEN_VERSION));
    // Installed before the branch, so an interrupt also reaches the module command through the
    // callback below.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // "kaspen-sim module ...": an Ethernet serial-server module.
    if (argc > 1 && qstrcmp(argv[1], "module") == 0) {
        // Dropping the program name and the word "module" leaves exactly the words
        // runModuleCommand expects.
        QStringList rest = app.arguments().mid(2);
        // The module command shares g_signal through this callback, and its return value becomes
        // the process exit code.
        return runModuleCommand(rest, [] { return g_signal.load() != 0; });
    }

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated ORVEL-A / ORVEL-B data logger on a serial line.\n"
        "It answers the logger's command texts as a real logger does: on a cable\n"
        "(--frontend rs232) or behind a GSM modem that relays each command as an\n"
        "SMS (--frontend gsm). What it sends is paced at the baud rate.\n"
        "\"kaspen-sim module --help\" tells of the simulated Ethernet module.\n"
        "It runs until interrupted (SIGINT, SIGTERM).\n\n"
        "Example with a pseudo-terminal pair:\n"
        "  socat -d -d pty,raw,echo=0,link=/tmp/x/a pty,raw,echo=0,link=/tmp/x/b &\n"
        "  kaspen-sim --port /tmp/x/a --frontend gsm --model B\n"
        "and let the program connect to /tmp/x/b.\n\n"
        "Fault kinds (--fault KIND):\n") + faultHelp());
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial port or pseudo-terminal to serve (required)."), QStringLiteral("PATH"));
    const QCommandLineOption frontend(QStringLiteral("frontend"), QStringLiteral("rs232 (logger on a cable) or gsm (GSM modem in front of the logger). Default rs232."), QStringLiteral("rs232|gsm"), QStringLiteral("rs232"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("A (ORVEL-A, 2 relays) or B (ORVEL-B, 4 relays). Default A."), QStringLiteral("A|B"), QStringLiteral("A"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Line speed the output is paced at, 8N1. Default 9600."), QStringLiteral("N"), QStringLiteral("9600"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("Station ID, six digits. Default 000001."), QStringLiteral("ID"), QStringLiteral("000001"));
    const QCommandLineOption phone(QStringLiteral("phone"), QStringLiteral("The logger's SIM phone number; the modem answers only SMS to it. Default 0123456789."), QStringLiteral("NUMBER"), QStringLiteral("0123456789"));
    const QCommandLineOption enquiry(QStringLiteral("enquiry"), QStringLiteral("Enquiry password (reads). Default 111111."), QStringLiteral("PW"), QStringLiteral("111111"));
    const QCommandLineOption setup(QStringLiteral("setup"), QStringLiteral("Setup password (settings). Default 222222."), QStringLiteral("PW"), QStringLiteral("222222"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Load the logger's state from FILE if it exists and save every change to it. Options given explicitly (--model, --id, --phone, --enquiry, --setup) override what the file holds."), QStringLiteral("FILE"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Append every text received (RX) and sent (TX) with a time stamp to FILE; with gsm also the logger's whole reply (SM) before it is cut into SMS parts. CR, LF, backslash and other control bytes are written as \\r, \\n, \\\\, \\xHH."), QStringLiteral("FILE"));
    const QCommandLineOption stats(QStringLiteral("stats"), QStringLiteral("Keep FILE up to date with the logger's own account of its time, after each answer: commands answered (answers), milliseconds from the last byte of each command to the first byte of its answer, summed (answer_ms), and the bytes received and sent (received_bytes, sent_bytes), one \"name value\" a line."), QStringLiteral("FILE"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Misbehave on purpose (kinds above)."), QStringLiteral("KIND"));
    const QCommandLineOption faultCount(QStringLiteral("fault-count"), QStringLiteral("Spoil only the first N answers, then answer normally. Default: every answer."), QStringLiteral("N"));
    const QCommandLineOption smsDelay(QStringLiteral("sms-delay"), QStringLiteral("GSM: milliseconds from the modem's acknowledgement to the first SMS part (at least 250). Default 1500."), QStringLiteral("MS"), QStringLiteral("1500"));
    const QCommandLineOption smsGap(QStringLiteral("sms-gap"), QStringLiteral("GSM: milliseconds between SMS parts (at least 250). Default 700."), QStringLiteral("MS"), QStringLiteral("700"));
    const QCommandLineOption historyDays(QStringLiteral("history-days"), QStringLiteral("Days of history the logger holds, one record per logging interval up to now (1 to 30). Default 7 for a new logger; given explicitly it replaces the history of a loaded state."), QStringLiteral("N"));
    const QCommandLineOption logInterval(QStringLiteral("log-interval"), QStringLiteral("Logging interval code: 1 = 5 min, 2 = 15 min, 3 = 30 min, 4 = 60 min, 5 = 1 min. Default 2; given explicitly it also refills the history at that interval. The TM form of history records is the state file's \"historyTimeForm\": \"seconds\" (default), \"minutes\" or \"formatted\"."), QStringLiteral("CODE"));
    p.addOptions({port, frontend, model, baud, id, phone, enquiry, setup, state, log, stats, fault, faultCount, smsDelay,
                  smsGap, historyDays, logInterval});
    // parse() comes first so that unknown options and stray words end in usageError with code 65.
    // process() then only acts on --help and --version, so "kaspen-sim x --help" is a usage error.
    if (!p.parse(app.arguments()))
        usageError(p.errorText());
    if (!p.positionalArguments().isEmpty())
        usageError(QStringLiteral("unexpected \"%1\"").arg(p.positionalArguments().join(QLatin1Char(' '))));
    p.process(app); // --help, --help-all, --version

    if (!p.isSet(port))
        usageError(QStringLiteral("--port PATH is required"));
    const QString fe = p.value(frontend).toLower();
    if (fe != QLatin1String("rs232") && fe != QLatin1String("gsm"))
        usageError(QStringLiteral("--frontend must be rs232 or gsm"));
    const QString m = p.value(model).toUpper();
    if (m != QLatin1String("A") && m != QLatin1String("B"))
        usageError(QStringLiteral("--model must be A or B"));
    bool ok = false;
    const int baudRate = p.value(baud).toInt(&ok);
    // The minimum is 300 baud; there is no upper limit.
    if (!ok || baudRate < 300)
        usageError(QStringLiteral("--baud must be a number of at least 300"));
    // All three options have six-digit defaults, so only explicit values can fail; names().first()
    // puts "id", "enquiry" or "setup" into the message.
    for (const QCommandLineOption *o : {&id, &enquiry, &setup}) {
        if (!isSixDigits(p.value(*o)))
            usageError(QStringLiteral("--%1 must be six digits").arg(o->names().first()));
    }
    // The plan starts as a default FaultPlan, and an unknown kind exits through usageError, so the
    // optional always holds a value where it is dereferenced below.
    std::optional<FaultPlan> faultPlan = FaultPlan{};
    if (p.isSet(fault)) {
        faultPlan = parseFault(p.value(fault));
        if (!faultPlan)
            usageError(QStringLiteral("unknown --fault kind \"%1\"").arg(p.value(fault)));
    }
    // --fault-count also applies without --fault, to the default plan.
    if (p.isSet(faultCount)) {
        const int n = p.value(faultCount).toInt(&ok);
        if (!ok || n < 0)
            usageError(QStringLiteral("--fault-count must be a number"));
        faultPlan->count = n;
    }
    FrontendTiming timing;
    // Both GSM timings have defaults and are checked even with rs232.
    timing.smsDelayMs = p.value(smsDelay).toInt(&ok);
    if (!ok || timing.smsDelayMs < 250)
        usageError(QStringLiteral("--sms-delay must be at least 250"));
    timing.smsGapMs = p.value(smsGap).toInt(&ok);
    if (!ok || timing.smsGapMs < 250)
        usageError(QStringLiteral("--sms-gap must be at least 250"));

    // The logger's state: from the file, or new from the factory.
    const Model wantedModel = m == QLatin1String("B") ? Model::B : Model::A;
    // One moment is used for loading, for factory defaults and for filling history, so they all
    // agree on "now".
    const QDateTime now = QDateTime::currentDateTime();
    LoggerState st;
    bool loaded = false;
    const QString statePath = p.value(state);
    if (!statePath.isEmpty() && QFile::exists(statePath)) {
        QString error;
        if (!LoggerState::load(statePath, now, &st, &error))
            fail(QStringLiteral("cannot load state %1: %2").arg(statePath, error));
        loaded = true;
    }
    // A loaded state survives unless --model is given explicitly and differs. Example: the file
    // holds a B logger and --model A is given, so the whole state is replaced by a new A. With
    // --model B the file is kept.
    if (!loaded || (p.isSet(model) && st.model != wantedModel))
        st = LoggerState::defaults(wantedModel, now);
    // When no file was loaded, each identity field comes from its option, defaults included
    // (000001); after a load, only explicit options override the file.
    if (!loaded || p.isSet(id))
        st.stationId = p.value(id).toLatin1();
    if (!loaded || p.isSet(phone))
        st.phone = p.value(phone).toLatin1();
    if (!loaded || p.isSet(enquiry))
        st.enquiryPassword = p.value(enquiry).toLatin1();
    if (!loaded || p.isSet(setup))
        st.setupPassword = p.value(setup).toLatin1();

    // History is refilled only when one of the two options is given. With --log-interval 5 alone,
    // the interval becomes one minute and DefaultHistoryDays days of history are refilled at that
    // interval.
    if (p.isSet(historyDays) || p.isSet(logInterval)) {
        int days = DefaultHistoryDays;
        if (p.isSet(historyDays)) {
            days = p.value(historyDays).toInt(&ok);
            if (!ok || days < 1 || days > 30)
                usageError(QStringLiteral("--history-days must be a number from 1 to 30"));
        }
        if (p.isSet(logInterval)) {
            const int code = p.value(logInterval).toInt(&ok);
            if (!ok || code < 1 || code > 5)
                usageError(QStringLiteral("--log-interval must be 1 to 5"));
            st.logInterval = code;
        }
        // History runs up to the logger's own clock, which is the wall clock shifted by the
        // state's clock offset.
        st.fillHistory(wallClock(now).addSecs(st.clockOffsetSecs), days);
    }

    Logger logger(st);
    Frontend front(logger, fe == QLatin1String("gsm") ? Frontend::Kind::GsmModem : Frontend::Kind::Rs232);
    front.setBaud(baudRate);
    front.setTiming(timing);
    front.setFault(*faultPlan);

    // Without --state this does nothing; a failed save is printed and the simulator keeps running.
    auto saveState = [&] {
        if (statePath.isEmpty())
            return;
        QString error;
        if (!logger.state().save(statePath, &error))
            std::fprintf(stderr, "kaspen-sim: cannot save state %s: %s\n", qPrintable(statePath), qPrintable(error));
    };
    // Saved at once, so the state file holds the chosen state before the first command.
    saveState();
    QObject::connect(&front, &Frontend::stateChanged, &app, saveState);

    // Log file: opened per line, appended, never kept open.
    const QString logPath = p.value(log);
    // The log file is opened per line and closed again, so it can be moved or removed between
    // lines. A CR-terminated command "AB" received appears as a time stamp with milliseconds, then
    // "RX AB\r".
    QObject::connect(&front, &Frontend::traffic, &app, [&](const QString &dir, const QByteArray &text) {
        if (logPath.isEmpty())
            return;
        QFile f(logPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "kaspen-sim: cannot write log %s: %s\n", qPrintable(logPath), qPrintable(f.errorString()));
            return;
        }
        f.write(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toLatin1() + dir.toLatin1()
                + ' ' + printable(text) + '\n');
    });

    // The stats file: written whenever an answer has gone out whole.
    const QString statsPath = p.value(stats);
    // Without --stats nothing is written. Stats are written once now, so the file exists from the
    // start, and then each time the paced writer has sent an answer out whole.
    auto saveStats = [&] {
        QString error;
        if (!statsPath.isEmpty() && !front.answers().writeTo(statsPath, &error))
            std::fprintf(stderr, "kaspen-sim: cannot write stats %s: %s\n", qPrintable(statsPath), qPrintable(error));
    };
    saveStats();
    QObject::connect(&front.writer(), &PacedWriter::drained, &app, saveStats);

    SerialEndpoint endpoint(front);
    QString error;
    // The line opens at the same baud rate the output is paced at.
    if (!endpoint.open(p.value(port), baudRate, &error))
        fail(QStringLiteral("cannot open %1: %2").arg(p.value(port), error));
    // When the line closes, the state is saved and the loop ends with code 0; the code after
    // exec() then closes the endpoint and saves again.
    QObject::connect(&endpoint, &SerialEndpoint::closed, &app, [&](const QString &reason) {
        std::fprintf(stderr, "kaspen-sim: line closed: %s\n", qPrintable(reason));
        saveState();
        app.exit(0);
    });

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer signalWatch;
    // Every 50 ms this checks the flag the handler set and ends the loop with code 0, so an
    // interrupt still reaches the final save.
    QObject::connect(&signalWatch, &QTimer::timeout, &app, [&] {
        if (g_signal.load() != 0)
            app.exit(0);
    });
    signalWatch.start(50);

    // The model and station ID printed are those of the state in use, which may come from the file
    // and not from the options.
    std::fprintf(stderr, "kaspen-sim: %s logger %s on %s (%s, %d baud)\n", modelName(logger.state().model).constData(),
                 logger.state().stationId.constData(), qPrintable(p.value(port)), qPrintable(fe), baudRate);
    // After the loop, the endpoint is closed first, so no command arrives after the final save.
    const int rc = app.exec();
    endpoint.close();
    saveState();
    return rc;
}
