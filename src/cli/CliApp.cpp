/*
 * Turns a kaspen-cli command line into one command run against the page models the window uses,
 * and maps the outcome to an exit code. run installs CliSink so every message box becomes a line
 * on standard error, then parses and validates the options and prepares --data-dir. runCommand
 * then picks an offline command (phone book, scan, module, settings list, convert) or
 * deviceCommand. deviceCommand checks every argument before building a MainModel and PageSet,
 * verifies the device over the chosen link, then hands over to the batch, settings, report or
 * message helpers, or runs one exchange. File lock and write failures counted around the command
 * can replace an exit of 0 or ExitRefused.
 */
#include "cli/CliApp.h"
#include "cli/EthernetCli.h"
#include "cli/ReportCommand.h"
#include "session/MainModel.h"
#include "base/MessageSink.h"
#include "base/Clock.h"
#include "session/LogJournal.h"
#include "base/DurableFile.h"
#include "session/LogPanes.h"
#include "records/PhoneBook.h"
#include "pages/phonebook/PhoneBookModel.h"
#include "cli/BatchCommands.h"
#include "cli/SettingCommands.h"
#include "pages/PageSet.h"
#include "pages/batch/BatchSetupModel.h"
#include "pages/datarecord/DataRecordModel.h"
#include "pages/datarecord/DownloadFile.h"
#include "records/AuditTrail.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#ifdef _WIN32
#include <io.h>
// These are the Windows spellings of isatty and fileno, used by download to tell a terminal from a
// file or a pipe.
#define KASPEN_ISATTY _isatty
#define KASPEN_FILENO _fileno
#else
#include <unistd.h>
#define KASPEN_ISATTY isatty
#define KASPEN_FILENO fileno
#endif
#include <map>
#include <memory>

namespace kaspen::cli {

namespace {

// Writes the bytes as they are, with no newline added; callers end their own lines. The flush
// after each write keeps standard output in order with the lines on standard error.
void out(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// Converts to the local 8-bit encoding, adds the newline and flushes, so each message appears at
// once.
void err(const QString &text)
{
    const QByteArray b = text.toLocal8Bit() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

} // namespace

// Prints one short line naming the problem and returns ExitUsage, which the usage text lists as
// 65.
int usageError(const QString &what)
{
    // What was wrong and where to look; the whole usage would bury the line.
    err(QStringLiteral("kaspen-cli: %1\nTry 'kaspen-cli --help'.").arg(what));
    return ExitUsage;
}

namespace {

// Every command word kaspen-cli knows.
const QStringList kCommands = {"phonebook", "scan",     "module", "status", "version", "reset",
                               "modem-test", "modem-version", "read", "query", "download", "backup",
                               "apply",     "diff",     "message", "get",   "set",     "settings", "convert",
                               "report"};

// Message boxes become lines on standard error; questions are answered No.
class CliSink : public MessageSink {
public:
    // Every box counts, whatever its kind or caption. deviceCommand compares the count before and
    // after verification to tell a refusal that showed a message from one that did not.
    void show(MessageKind, const QString &text, const QString &) override
    {
        err(text);
        ++count;
    }
    // The question is printed along with the answer it gets. confirmYesByDefault is not
    // overridden, so it falls back to this method and is answered No as well.
    bool confirm(const QString &, const QString &text) override
    {
        err(text + QStringLiteral(" (answered No)"));
        return false;
    }
    // Only ever grows; it is read as a before-and-after difference.
    int count = 0;
};

// The parsed command line. A non-empty error means parsing stopped at that point, and the fields
// after it may be left unset.
struct Options {
    QString dataDir;
    QString link;
    QString port;
    QString device;
    QString model = QStringLiteral("A");
    // The positional words, command first, with the disguise of negative numbers removed.
    QStringList rest;
    // Keyed by each option's first name, for example --out FILE stores "out" with FILE.
    QMap<QString, QString> values; // --phone, --enquiry, --setup, --id, --out, --text ...
    bool autoStationId = false;
    bool off = false;      // message set --off
    bool messages = false; // backup --messages
    bool ethernet = false; // phonebook --ethernet
    bool quietGap = false; // --quiet-gap: replies only once the line is quiet
    bool acceptOtherStation = false; // go on with another logger on the line
    bool readValues = false; // settings --read
    bool help = false;
    QString error;
};

// The options every command takes, and those of each command.
const QStringList kGlobalOptions = {"data-dir", "model", "quiet-gap", "help"};

// Lists the options allowed for the first word (and for the phonebook verb). Every device command
// takes link, port, device and accept-other-station. "phonebook delete" allows only id and
// ethernet, so --phone there is an error. An unknown or empty first word gets the device set.
QStringList optionsOf(const QStringList &words)
{
    const QString first = words.value(0);
    if (first == QLatin1String("phonebook")) {
        const QString verb = words.value(1);
        if (verb == QLatin1String("add") || verb == QLatin1String("edit"))
            return {"id", "phone", "enquiry", "setup", "ethernet", "ip", "mac"};
        if (verb == QLatin1String("delete"))
            return {"id", "ethernet"};
        return {"ethernet"};
    }
    if (first == QLatin1String("scan") || first == QLatin1String("module"))
        return {};
    if (first == QLatin1String("convert"))
        return {"csv"};
    QStringList device = {"link", "port", "device", "accept-other-station"};
    if (first == QLatin1String("backup"))
        device << "out" << "messages";
    else if (first == QLatin1String("apply"))
        device << "auto-station-id" << "report";
    else if (first == QLatin1String("message"))
        device << "text" << "off";
    else if (first == QLatin1String("query"))
        device << "at" << "count" << "csv";
    else if (first == QLatin1String("download"))
        device << "from" << "to" << "out" << "per-request";
    else if (first == QLatin1String("settings"))
        device << "read" << "messages";
    else if (first == QLatin1String("report"))
        device << "out" << "messages";
    return device;
}

// How many words each command takes (the command itself included).
int wordCountOf(const QStringList &words)
{
    // The count is compared with the words given, so any word beyond it is reported as unexpected.
    const QString first = words.value(0);
    if (first == QLatin1String("message"))
        return 3; // message read|set NN
    // The module count depends on its verb: "set" takes 5 words, "check" 4, anything else 3.
    if (first == QLatin1String("module"))
        // module show ID | module check ID GROUP | module set ID KEY VALUE
        return words.value(1) == QLatin1String("set") ? 5 : words.value(1) == QLatin1String("check") ? 4 : 3;
    if (first == QLatin1String("phonebook") || first == QLatin1String("read") || first == QLatin1String("apply")
        || first == QLatin1String("diff") || first == QLatin1String("convert"))
        return 2;
    // get and set accept any number of words, so they never have extra words.
    if (first == QLatin1String("get") || first == QLatin1String("set"))
        return int(words.size()); // get NAME... | set NAME VALUE...
    // Any other command is its word alone: "status now" is a usage error.
    return 1;
}

// Stops at the first problem and leaves it in error. The checks run in order: parser errors, help,
// model, options that do not belong to the command, repeated options, and extra words. --help
// returns before every check after parsing.
Options parse(const QStringList &args)
{
    Options o;
    QCommandLineParser p;
    // With this mode "-port" reads as "--port".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Show the usage."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Phone book directory."), QStringLiteral("DIR"));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("rs232 or gsm."), QStringLiteral("rs232|gsm"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial port."), QStringLiteral("PATH"));
    const QCommandLineOption device(QStringLiteral("device"), QStringLiteral("Device ID."), QStringLiteral("ID"));
    // Defaults to "A", so the model is set even when --model is not given.
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("A or B."), QStringLiteral("A|B"), QStringLiteral("A"));
    const QCommandLineOption autoId(QStringLiteral("auto-station-id"), QStringLiteral("Auto Station ID."));
    const QCommandLineOption off(QStringLiteral("off"), QStringLiteral("Clear the slot's Text box."));
    const QCommandLineOption messages(QStringLiteral("messages"), QStringLiteral("Also back up the alarm texts."));
    const QCommandLineOption ethernetBook(QStringLiteral("ethernet"), QStringLiteral("The Ethernet phone book."));
    const QCommandLineOption quietGap(QStringLiteral("quiet-gap"), QStringLiteral("Take a reply only once the line is quiet."));
    const QCommandLineOption otherStation(QStringLiteral("accept-other-station"),
                                          QStringLiteral("Go on with another logger than --device on the line."));
    const QCommandLineOption readValues(QStringLiteral("read"), QStringLiteral("settings: read the logger's values."));
    // These options all take a value and are stored in values under their own name.
    QList<QCommandLineOption> valued;
    for (const char *name : {"id", "phone", "enquiry", "setup", "out", "text", "at", "count", "csv", "from", "to",
                             "per-request", "report", "ip", "mac"})
        valued << QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALUE"));
    p.addOptions({help, dataDir, link, port, device, model, autoId, off, messages, ethernetBook, otherStation, readValues,
                  quietGap});
    p.addOptions(valued);
    // A negative number is a value ("set NAME -10.5"), not an option: it
    // passes the parser in disguise.
    static const QRegularExpression negative(QStringLiteral("^-[0-9.]"));
    // For "set X -10.5", the word gets a leading 0x1 character, passes the parser as a positional
    // word, and has the character removed below. Only a dash followed by a digit or a dot matches,
    // so "-h" stays an option.
    const QChar disguise(0x1);
    // The parser takes the first word as the program name, so one is put in front of the
    // arguments.
    QStringList words{QStringLiteral("kaspen-cli")};
    for (const QString &a : args)
        words << (negative.match(a).hasMatch() ? disguise + a : a);
    // Unknown options and options missing their value fail here, with the parser's own error text.
    if (!p.parse(words)) {
        o.error = p.errorText();
        return o;
    }
    o.help = p.isSet(help);
    if (o.help)
        return o;
    o.dataDir = p.value(dataDir);
    o.link = p.value(link);
    o.port = p.value(port);
    o.device = p.value(device);
    o.model = p.value(model);
    o.autoStationId = p.isSet(autoId);
    o.off = p.isSet(off);
    o.messages = p.isSet(messages);
    o.ethernet = p.isSet(ethernetBook);
    o.quietGap = p.isSet(quietGap);
    o.acceptOtherStation = p.isSet(otherStation);
    o.readValues = p.isSet(readValues);
    for (const QCommandLineOption &v : valued)
        if (p.isSet(v))
            o.values.insert(v.names().first(), p.value(v));
    o.rest = p.positionalArguments();
    // Undoes the disguise, so a later command sees "-10.5" as it was typed.
    for (QString &word : o.rest)
        if (word.startsWith(disguise))
            word.remove(0, 1);

    // Every value is checked: an unknown one is an error, never a default.
    if (o.model.compare(QLatin1String("A"), Qt::CaseInsensitive) != 0
        && o.model.compare(QLatin1String("B"), Qt::CaseInsensitive) != 0) {
        // The comparisons above ignore case, so "a" and "b" are accepted; later model checks also
        // ignore case.
        o.error = QStringLiteral("--model must be A or B, not \"%1\"").arg(o.model);
        return o;
    }
    // The allowed list depends on the command, so an option may come before or after the command
    // word.
    const QStringList allowed = kGlobalOptions + optionsOf(o.rest);
    for (const QString &name : p.optionNames()) {
        if (!allowed.contains(name)) {
            // With no command, options of the device set still pass here and run reports that a
            // command is needed; any other option gets "needs a command".
            o.error = o.rest.isEmpty() ? QStringLiteral("--%1 needs a command").arg(name)
                                       : QStringLiteral("--%1 does not go with \"%2\"").arg(name, o.rest.mid(0, 2).join(QLatin1Char(' ')));
            return o;
        }
        // A repeated option is refused: "--out a --out b" is an error rather than the last value
        // winning.
        if (p.values(name).size() > 1) {
            o.error = QStringLiteral("--%1 is given more than once").arg(name);
            return o;
        }
    }
    // For "read 2 3" the word count is 2, so the error names "3" after "read 2".
    if (o.rest.size() > wordCountOf(o.rest)) {
        o.error = QStringLiteral("unexpected \"%1\" after \"%2\"")
                      .arg(o.rest.mid(wordCountOf(o.rest)).join(QLatin1Char(' ')), o.rest.mid(0, wordCountOf(o.rest)).join(QLatin1Char(' ')));
        return o;
    }
    return o;
}

bool isSixDigits(const QByteArray &text)
{
    // Exactly six ASCII digits; this is checked after padding, so it is what the phone book
    // compares against.
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The phone book directory of --data-dir, created when it is missing.
bool prepareDataDir(const QString &dir)
{
    // A file already at the path is refused. A missing path is created along with its parent
    // directories.
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir()) {
        err(QStringLiteral("--data-dir %1 is not a directory").arg(QDir::toNativeSeparators(dir)));
        return false;
    }
    if (!info.exists() && !QDir().mkpath(dir)) {
        err(QStringLiteral("--data-dir %1 could not be created").arg(QDir::toNativeSeparators(dir)));
        return false;
    }
    return true;
}

// Set by the SIGINT handler while a download runs, and taken and cleared by the 50 ms timer in
// downloadCommand.
std::atomic<int> g_interrupted{0};

extern "C" void onInterrupt(int)
{
    g_interrupted.store(1);
}

// g_stops counts SIGINT and SIGTERM during apply; g_stopSignal keeps the latest of them.
std::atomic<int> g_stops{0};
std::atomic<int> g_stopSignal{0};

extern "C" void onStopSignal(int signal)
{
    g_stopSignal.store(signal);
    g_stops.fetch_add(1);
}

// SIGINT and SIGTERM while an apply runs: the run stops after the row out
// now and keeps its audit record; the exit code is 128 + the signal.
class StopSignals {
public:
    // Clears the counters left by an earlier run and keeps the previous handlers, which the
    // destructor puts back. The closure from check captures this, so the object must outlive the
    // apply that uses it.
    StopSignals()
    {
        g_stops.store(0);
        g_stopSignal.store(0);
        m_int = std::signal(SIGINT, onStopSignal);
        m_term = std::signal(SIGTERM, onStopSignal);
    }
    ~StopSignals()
    {
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
    }
    // Zero when no signal came. A non-zero value gives the exit code 128 + signal, for example 130
    // for SIGINT and 143 for SIGTERM.
    int signal() const { return g_stopSignal.load(); }
    // Each poll reads the count but prints only when it rose since the last poll, so a stop is
    // announced once. The reason follows the latest signal: SIGTERM names itself, any other signal
    // is "Ctrl+C".
    batchcli::StopCheck check()
    {
        return [this] {
            const int stops = g_stops.load();
            const QString why = signal() == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("Ctrl+C");
            if (stops > m_told) {
                m_told = stops;
                err(stops == 1 ? QStringLiteral("%1: stopping after the row being sent (again to stop at once)").arg(why)
                               : QStringLiteral("%1: stopping now").arg(why));
            }
            return std::make_pair(stops, why);
        };
    }

private:
    void (*m_int)(int) = SIG_DFL;
    void (*m_term)(int) = SIG_DFL;
    // How many stops have already been announced on standard error.
    int m_told = 0;
};

// A negative time is unknown and prints "--:--". Under an hour the format is mm:ss, so 75 gives
// "01:15"; from an hour on it is h:mm:ss, so 3725 gives "1:02:05".
QString duration(qint64 secs)
{
    if (secs < 0)
        return QStringLiteral("--:--");
    return secs >= 3600 ? QStringLiteral("%1:%2:%3").arg(secs / 3600).arg(secs / 60 % 60, 2, 10, QLatin1Char('0')).arg(secs % 60, 2, 10, QLatin1Char('0'))
                        : QStringLiteral("%1:%2").arg(secs / 60, 2, 10, QLatin1Char('0')).arg(secs % 60, 2, 10, QLatin1Char('0'));
}

// query: one REDEEM, the rows as a table or a CSV file.
int queryCommand(PageSet &pages, const Options &o)
{
    MainModel &model = pages.main();
    DataRecordModel &page = pages.dataRecord();
    // --at must match the format exactly. An absent or mistyped value gives an invalid date and
    // the usage error below.
    const QDateTime at = QDateTime::fromString(o.values.value(QStringLiteral("at")), QStringLiteral("yyyy-MM-dd HH:mm"));
    bool ok = true;
    // The count defaults to 1 when it is absent; text that is not a number clears ok.
    const int count = o.values.contains(QStringLiteral("count")) ? o.values.value(QStringLiteral("count")).toInt(&ok) : 1;
    if (!at.isValid() || !ok || count < 1 || count > DataRecordModel::MaxCount) {
        return usageError(QStringLiteral("query needs --at \"YYYY-MM-DD hh:mm\" and --count 1 to 99"));
    }
    // The page's date, time and count fields are set as a person would set them before Query.
    page.setQueryDate(at.date());
    page.setHour(at.time().hour());
    page.setMinute(at.time().minute());
    page.setCount(count);
    const int result = model.runToEnd([&] { page.query(); });
    if (result < 0)
        return ExitRefused;
    // A failed query prints its status text and returns its code, with no table.
    if (result != ResultSuccess) {
        out(model.exchange().statusText().toLocal8Bit() + "\n");
        return result;
    }
    const QString csv = o.values.value(QStringLiteral("csv"));
    // Without --csv the table goes to standard output.
    if (csv.isEmpty()) {
        out(page.table());
        return 0;
    }
    QString error;
    if (!page.exportCsv(csv, &error)) {
        err(QStringLiteral("cannot write %1: %2").arg(csv, error));
        return ExitWriteFailed;
    }
    out(QByteArray::number(page.rows().size()) + " records written to " + csv.toLocal8Bit() + "\n");
    return 0;
}

// download: the page's download into --out, with progress on standard error.
int downloadCommand(PageSet &pages, const Options &o)
{
    MainModel &model = pages.main();
    DataRecordModel &page = pages.dataRecord();
    const QDate from = QDate::fromString(o.values.value(QStringLiteral("from")), QStringLiteral("yyyy-MM-dd"));
    const QDate to = QDate::fromString(o.values.value(QStringLiteral("to")), QStringLiteral("yyyy-MM-dd"));
    const QString path = o.values.value(QStringLiteral("out"));
    bool ok = true;
    // 20 records per request where the link takes more than one.
    const int perRequest = o.values.contains(QStringLiteral("per-request"))
        ? o.values.value(QStringLiteral("per-request")).toInt(&ok)
        : std::min(DataRecordModel::DefaultPerRequest, page.maxPerRequest());
    if (!from.isValid() || !to.isValid() || path.isEmpty() || !ok || perRequest < 1 || perRequest > DataRecordModel::MaxCount) {
        return usageError(QStringLiteral("download needs --from YYYY-MM-DD --to YYYY-MM-DD --out FILE [--per-request 1 to 99]"));
    }
    // An explicit --per-request above the link's maximum is a usage error, not silently lowered.
    if (perRequest > page.maxPerRequest()) {
        return usageError(QStringLiteral("only 1 record per request on the GSM modem link"));
    }
    page.setStartDate(from);
    page.setEndDate(to);
    page.setPerRequest(perRequest);
    // An empty result from prepareDownload refuses the download before anything is sent.
    if (page.prepareDownload().isEmpty())
        return ExitRefused;
    err(page.estimateText());

    const bool terminal = KASPEN_ISATTY(KASPEN_FILENO(stderr)) != 0;
    QElapsedTimer elapsed;
    elapsed.start();
    // Starting at -1000 makes the first progress line print even within the first second when
    // standard error is not a terminal.
    qint64 lastLine = -1000;
    QObject::connect(&page, &DataRecordModel::progressChanged, &page, [&](int received, int total) {
        // The one-millisecond floor keeps the rate finite at the start. For example, 40 of 200
        // records after 8 s gives 5 records/s and 32 s left, shown as "00:32".
        const double secs = std::max(0.001, elapsed.elapsed() / 1000.0);
        const double rate = received / secs;
        const qint64 left = rate > 0 ? qint64((total - received) / rate) : -1;
        const QString line = QStringLiteral("%1/%2 records  %3 records/s  %4 left")
                                 .arg(received)
                                 .arg(total)
                                 .arg(rate, 0, 'f', 1)
                                 .arg(duration(left));
        // On a terminal the carriage return rewrites one line and the escape sequence erases the
        // rest of it. Otherwise a line is written at most once a second, plus the last one.
        if (terminal) {
            const QByteArray b = "\r" + line.toLocal8Bit() + "\x1b[K";
            std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
            std::fflush(stderr);
        } else if (elapsed.elapsed() - lastLine >= 1000 || received >= total) {
            lastLine = elapsed.elapsed();
            err(line);
        }
    });

    // failure keeps the result of an unanswered request and cancels the download. The Cancelled
    // branch below uses failure ≥ 0 to tell that case from Ctrl+C.
    int failure = -1;
    QEventLoop loop;
    QObject::connect(&page, &DataRecordModel::downloadEnded, &loop, [&] { loop.quit(); });
    QObject::connect(&page, &DataRecordModel::requestUnanswered, &loop, [&](int result) {
        failure = result;
        page.cancelDownload();
    });
    // The flag is cleared before the handler goes in, and the previous handler is put back after
    // the loop.
    g_interrupted.store(0);
    auto previous = std::signal(SIGINT, onInterrupt);
    QTimer watch;
    // The handler only sets the flag; this timer turns it into cancelDownload on the event loop.
    QObject::connect(&watch, &QTimer::timeout, &page, [&] {
        if (g_interrupted.exchange(0) != 0)
            page.cancelDownload();
    });
    watch.start(50);
    // If startDownload refuses, the loop is not entered and lastOutcome alone decides the exit
    // code.
    if (page.startDownload(path))
        loop.exec();
    watch.stop();
    std::signal(SIGINT, previous);
    // On a terminal the progress line has no newline of its own; this empty message ends it.
    if (terminal)
        err(QString());

    switch (page.lastOutcome()) {
    case DataRecordModel::Outcome::Completed:
        out(QByteArray::number(page.recordsSaved()) + " records in " + QByteArray::number(page.replyCount())
            + " replies written to " + path.toLocal8Bit() + "\n");
        if (page.repliesIgnored() > 0)
            out(QByteArray::number(page.recordsSaved()) + " records written, " + QByteArray::number(page.repliesIgnored())
                + " ignored: other times\n");
        // Replies came, but none of the times asked: no answer to the download.
        return page.recordsSaved() == 0 && page.repliesIgnored() > 0 ? int(ResultDataError) : 0;
    case DataRecordModel::Outcome::Cancelled:
        if (failure >= 0) {
            out(model.exchange().statusText().toLocal8Bit() + "\n");
            return failure;
        }
        // No failed request, so it was cancelled by Ctrl+C.
        return ExitInterrupted;
    case DataRecordModel::Outcome::NoData:
    case DataRecordModel::Outcome::UnknownInterval:
    case DataRecordModel::Outcome::BadCount:
        return ResultDataError;
    // Any other outcome is reported as a write failure.
    default:
        return ExitWriteFailed;
    }
}

// Every argument is checked before the MainModel is built, so a usage error sends nothing. The
// device is then verified, through connectEthernet on Ethernet or through the phone book and the
// connect-time query on serial links. After that the command goes to its helper or runs as a
// single exchange.
int deviceCommand(const Options &o, CliSink &sink)
{
    const bool ethernet = o.link == QLatin1String("ethernet");
    if (o.link != QLatin1String("rs232") && o.link != QLatin1String("gsm") && !ethernet) {
        return usageError(QStringLiteral("--link must be rs232, gsm or ethernet"));
    }
    if ((o.port.isEmpty() && !ethernet) || o.device.isEmpty() || o.rest.isEmpty()) {
        return usageError(QStringLiteral("--port (not on ethernet), --device and a command are needed"));
    }
    // The ID as the phone book pads it: "1" is "000001".
    const QByteArray id = PhoneBookModel::padConnectionNo(o.device.toLocal8Bit());
    if (!isSixDigits(id)) {
        return usageError(QStringLiteral("--device must be a Connection No of up to six digits, not \"%1\"").arg(o.device));
    }
    const QString command = o.rest.value(0);
    // Ethernet always uses model B, whatever --model says.
    const int modelCode =
        ethernet || o.model.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0 ? ModelOrvelB : ModelOrvelA;
    // settings, get and set: the names (and values) are checked before anything is sent.
    const bool settingCommand =
        command == QLatin1String("settings") || command == QLatin1String("get") || command == QLatin1String("set");
    // Setting names, and for set their values, are checked against the model here. A non-zero
    // check is the exit code.
    if (command == QLatin1String("get") || command == QLatin1String("set")) {
        const QStringList words = o.rest.mid(1);
        const int check = command == QLatin1String("get") ? settingscli::checkNames(modelCode, words)
                                                          : settingscli::checkPairs(modelCode, words);
        if (check != 0)
            return check;
    }
    // report: every setting read, then the PDF written.
    const bool reportCommand = command == QLatin1String("report");
    if (reportCommand && o.values.value(QStringLiteral("out")).isEmpty())
        return usageError(QStringLiteral("report needs --out FILE.pdf"));
    const bool recordCommand = command == QLatin1String("query") || command == QLatin1String("download");
    // query and download count as batch commands: they print their own output and need a verified
    // session.
    const bool batchCommand = recordCommand || command == QLatin1String("backup") || command == QLatin1String("apply")
        || command == QLatin1String("diff");
    QString batchPath;
    if (command == QLatin1String("backup")) {
        batchPath = o.values.value(QStringLiteral("out"));
        if (batchPath.isEmpty()) {
            return usageError(QStringLiteral("backup needs --out FILE.cfg"));
        }
    } else if (command == QLatin1String("apply") || command == QLatin1String("diff")) {
        // For apply and diff the file is the second word.
        batchPath = o.rest.value(1);
        if (batchPath.isEmpty()) {
            return usageError(QStringLiteral("%1 needs a FILE.cfg").arg(command));
        }
    }
    // message read NN | message set NN --text TEXT | message set NN --off
    const bool messageCommand = command == QLatin1String("message");
    int slot = -1;
    bool messageSet = false;
    if (messageCommand) {
        const QString verb = o.rest.value(1);
        const QString number = o.rest.value(2);
        bool ok = false;
        slot = number.toInt(&ok);
        // The slot takes one or two digits, so "7" and "07" are both slot 7. "007", or a sign that
        // toInt would accept, is refused.
        const bool digits = !number.isEmpty() && number.size() <= 2
            && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
        if (verb != QLatin1String("read") && verb != QLatin1String("set")) {
            return usageError(QStringLiteral("message needs read or set"));
        }
        if (!ok || !digits || slot < 0 || slot > 51) {
            return usageError(QStringLiteral("message %1 needs a slot number 00 to 51").arg(verb));
        }
        messageSet = verb == QLatin1String("set");
        const bool text = o.values.contains(QStringLiteral("text"));
        // set needs exactly one of --text and --off, so both together or neither is refused; read
        // takes neither.
        if (messageSet ? o.off == text : (o.off || text)) {
            return usageError(QStringLiteral("message set needs either --text TEXT or --off; message read takes neither"));
        }
    }

    // Commands handled by their own helpers get an empty action, which is never run for them.
    std::function<void(MainModel &)> action;
    if (batchCommand || messageCommand || settingCommand || reportCommand)
        action = [](MainModel &) {};
    else if (command == QLatin1String("status"))
        action = [](MainModel &m) { m.statusQuery(); };
    else if (command == QLatin1String("version"))
        action = [](MainModel &m) { m.versionQuery(); };
    else if (command == QLatin1String("reset"))
        action = [](MainModel &m) { m.resetShortcut(); };
    else if (command == QLatin1String("modem-test"))
        action = [](MainModel &m) { m.batchButton(); };
    else if (command == QLatin1String("modem-version"))
        action = [](MainModel &m) { m.modemVersion(); };
    else if (command == QLatin1String("read")) {
        const QString block = o.rest.value(1);
        // Only a single character is accepted: "01" gives 0 and the usage error.
        const int n = block.size() == 1 ? block.toInt() : 0;
        if (n < 1 || n > 3) {
            return usageError(QStringLiteral("read needs 1, 2 or 3"));
        }
        action = [n](MainModel &m) { m.readBlock(n); };
    } else {
        return usageError(QStringLiteral("unknown command \"%1\"").arg(command));
    }

    MainModel model(modelCode);
    if (o.quietGap)
        model.session().setReplyTiming(ReplyTiming::QuietGap);
    const Link link = ethernet ? LinkEthernet : o.link == QLatin1String("gsm") ? LinkGsmModem : LinkRs232;
    model.selectLink(link);
    // When this is off, another logger answering on the line stops the command; see
    // ResultOtherLogger below.
    model.session().setAcceptsOtherLogger(o.acceptOtherStation);

    // backup, apply, settings, get, set and report print their rows instead of the log panes.
    // What a logger or a modem sent reaches the terminal with its control
    // bytes escaped, as Save Log writes it: no text of theirs can move the
    // cursor, clear the screen or start a line of its own.
    const bool printsRows = batchCommand || settingCommand || reportCommand;
    // Commands that print rows keep their output to those rows. The others print every send and
    // data log entry under a time header, with control bytes escaped.
    if (!printsRows) {
        QObject::connect(&model, &MainModel::sendLogAdded, [](const QByteArray &text) {
            out(formatTime(clock().now(), PaneEntryHeader) + "\n" + LogJournal::escaped(text) + "\n\n");
        });
        QObject::connect(&model, &MainModel::dataLogAdded, [](const QByteArray &copy) {
            out(formatTime(clock().now(), PaneEntryHeader) + "\n" + LogJournal::escaped(copy) + "\n\n");
        });
    }

    // The state of each command over the GSM modem, as it is reached.
    QObject::connect(&model, &MainModel::smsStateChanged, [](const QString &line) { err(line); });

    // The page models take the replies to their commands, as in the window.
    PageSet pages(model);

    // Boxes shown during verification tell a refusal apart from a run that simply gave no result.
    const int before = sink.count;
    int verifiedBy = -1;
    if (ethernet) {
        // Auto Scan, the Connection ID, the two checks and Connect.
        verifiedBy = connectEthernet(model, id);
        // connectEthernet does its own checks, and its refusal ends the command at once.
        if (verifiedBy == ExitRefused)
            return ExitRefused;
    } else {
        // The device must be in a readable phone book before anything is sent.
        PhoneBook &book = model.session().phoneBook();
        // The phone book must be readable and hold the device before the port is opened.
        const QString problem = book.gsmBookProblem();
        if (!problem.isEmpty()) {
            showMessage(problem);
            return ExitRefused;
        }
        if (!book.GsmIdExists(id)) {
            showMessage(QStringLiteral("Before Setup Command ,please Select Device ID! (%1 is not in the phone book %2)")
                            .arg(QString::fromLatin1(id), QDir::toNativeSeparators(book.gsmBookPath())));
            return ExitRefused;
        }
        // Opening the port can fail; the code then exits as refused.
        if (!model.toggleSerialConnection(o.port))
            return ExitRefused;
        // Choose the device as the Connection list does: the connect-time query.
        model.serialConnectionIds();
        // The connect-time status query, run to its end. Its result code is the verification.
        verifiedBy = model.runToEnd([&] { model.chooseSerialDevice(id); });
    }
    // A negative verification that showed a message is a refusal. One without a message falls
    // through to the verified() checks, which refuse when the session is not verified.
    if (verifiedBy < 0 && sink.count > before)
        return ExitRefused;
    if (verifiedBy >= 0) {
        // Success is printed only by commands that do not print rows; a failed verification always
        // prints its status.
        if (!printsRows || verifiedBy != ResultSuccess)
            out(model.exchange().statusText().toLocal8Bit() + "\n");
        if (verifiedBy == ResultOtherLogger)
            err(QStringLiteral("Stopped: --accept-other-station goes on with the logger on the line."));
        if (verifiedBy != ResultSuccess)
            return verifiedBy;
    }
    // Settings, report, message and batch commands each need a verified session before sending.
    if (settingCommand) {
        if (!model.session().verified())
            return ExitRefused;
        if (command == QLatin1String("get"))
            return settingscli::get(pages, o.rest.mid(1), out);
        if (command == QLatin1String("set"))
            return settingscli::set(pages, o.rest.mid(1), out);
        return settingscli::listRead(pages, o.messages, out);
    }
    if (reportCommand) {
        if (!model.session().verified())
            return ExitRefused;
        return reportcli::report(pages, o.values.value(QStringLiteral("out")), o.messages, out);
    }
    if (messageCommand) {
        if (!model.session().verified())
            return ExitRefused;
        if (messageSet) {
            // --off sends an empty text with the box cleared.
            const QByteArray text = o.off ? QByteArray() : o.values.value(QStringLiteral("text")).toLocal8Bit();
            return batchcli::setMessage(pages, slot, !o.off, text, out);
        }
        return batchcli::readMessage(pages, slot, out);
    }
    if (batchCommand) {
        if (!model.session().verified())
            return ExitRefused;
        if (command == QLatin1String("query"))
            return queryCommand(pages, o);
        if (command == QLatin1String("download"))
            return downloadCommand(pages, o);
        if (command == QLatin1String("backup"))
            return batchcli::backup(pages, batchPath, out, o.messages);
        if (command == QLatin1String("diff"))
            return batchcli::diff(pages, batchPath, out);
        // The stop handlers are in place only from here to the end of this block, and are then put
        // back.
        StopSignals stop;
        const int result = batchcli::apply(pages, batchPath, o.autoStationId, out, stop.check());
        const QString report = o.values.value(QStringLiteral("report"));
        if (!report.isEmpty()) {
            QString error;
            if (!audit::writeReport(report, pages.batchSetup().lastRun(), &error)) {
                err(QStringLiteral("cannot write the report %1: %2").arg(QDir::toNativeSeparators(report), error));
                // A signal wins and gives 128 + signal. Otherwise a successful run whose report
                // could not be written exits ExitWriteFailed, and a failed run keeps its own code.
                return stop.signal() ? 128 + stop.signal() : result == ResultSuccess ? ExitWriteFailed : result;
            }
        }
        return stop.signal() ? 128 + stop.signal() : result;
    }
    // The plain commands run their action as one exchange; a negative result is a refusal.
    const int result = model.runToEnd([&] { action(model); });
    if (result < 0)
        return ExitRefused; // refused (the message was printed) or not sent
    out(model.exchange().statusText().toLocal8Bit() + "\n");
    return result;
}

// convert: a download file as the CSV of the page's Export CSV, without a
// logger.
int convertCommand(const Options &o)
{
    const QString from = o.rest.value(1);
    const QString to = o.values.value(QStringLiteral("csv"));
    if (from.isEmpty() || to.isEmpty())
        return usageError(QStringLiteral("convert needs a download FILE and --csv OUT"));
    DownloadFileContents contents;
    QString error;
    if (!downloadfile::read(from, &contents, &error)) {
        err(QStringLiteral("cannot read %1: %2").arg(from, error));
        return ExitWriteFailed;
    }
    // Damaged lines are named but do not stop the conversion; the word is "line" for one and
    // "lines" for more.
    if (!contents.damagedLines.isEmpty())
        err(QStringLiteral("%1: %2 damaged %3 skipped (%4)")
                .arg(from)
                .arg(contents.damagedLines.size())
                .arg(contents.damagedLines.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                     downloadfile::lineList(contents.damagedLines)));
    // A file without records exits ResultDataError and leaves the output unwritten.
    if (contents.records == 0) {
        err(QStringLiteral("%1 holds no data records; %2 was not written").arg(from, to));
        return ResultDataError;
    }
    if (!writeFileDurably(to, downloadfile::table(contents).csv(), &error)) {
        err(QStringLiteral("cannot write %1: %2").arg(to, error));
        return ExitWriteFailed;
    }
    out(QByteArray::number(contents.records) + " records written to " + to.toLocal8Bit() + "\n");
    return 0;
}

// The PhoneBook is created after run has applied --data-dir.
int phonebookCommand(const Options &o)
{
    PhoneBook book;
    const QString verb = o.rest.value(1);
    if (verb == QLatin1String("list")) {
        const QString problem = book.gsmBookProblem();
        if (!problem.isEmpty()) {
            showMessage(problem);
            return ExitRefused;
        }
        book.LoadGsmTable();
        // A header line, then one tab-separated line per entry in table order.
        out("Connection No\tPhone Number\tEnquiry Password\tSetup Password\n");
        for (const GsmEntry &e : book.gsmTable())
            out(e.id + '\t' + e.phone + '\t' + e.enquiryPassword + '\t' + e.setupPassword + '\n');
        return 0;
    }
    if (verb != QLatin1String("add") && verb != QLatin1String("edit") && verb != QLatin1String("delete")) {
        return usageError(QStringLiteral("phonebook needs list, add, edit or delete"));
    }
    // The Connection No as the Phone Book page pads it: "12" becomes "000012".
    const QByteArray id = PhoneBookModel::padConnectionNo(o.values.value(QStringLiteral("id")).toLocal8Bit());
    const QByteArray phone = o.values.value(QStringLiteral("phone")).toLocal8Bit();
    const QByteArray enquiry = o.values.value(QStringLiteral("enquiry")).toLocal8Bit();
    const QByteArray setup = o.values.value(QStringLiteral("setup")).toLocal8Bit();
    // The last argument marks a delete, for which the check is run with that flag.
    QString refusal = PhoneBookModel::gsmEntryRefusal(id, phone, enquiry, setup, verb == QLatin1String("delete"));
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return ExitRefused;
    }
    bool ok = false;
    if (verb == QLatin1String("add"))
        ok = book.AddGsmEntry(id, phone, enquiry, setup);
    else if (verb == QLatin1String("edit"))
        ok = book.EditGsmEntry(id, phone, enquiry, setup);
    else
        ok = book.DeleteGsmEntry(id);
    // The exit code says what happened to the entry: an add over an
    // unreadable book starts a new one (the old kept aside, as the message
    // says) and succeeds.
    if (!ok)
        return ExitRefused;
    // Prints the verb and the padded ID, for example "add 000012".
    out(verb.toLocal8Bit() + " " + id + "\n");
    return 0;
}

} // namespace

// The Ethernet usage is placed between the synopsis and the detailed notes.
QString usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  kaspen-cli [--data-dir DIR] [--model A|B] [--quiet-gap] --link rs232|gsm --port PATH\n"
        "             --device ID [--accept-other-station] COMMAND\n"
        "  kaspen-cli [--data-dir DIR] [--quiet-gap] --link ethernet --device CONNECTID\n"
        "             [--accept-other-station] COMMAND\n"
        "      COMMAND: status | read 1|2|3 | version | reset | modem-test | modem-version\n"
        "             | message read NN | message set NN --text TEXT | message set NN --off\n"
        "             | backup --out FILE.cfg [--messages]\n"
        "             | apply FILE.cfg [--auto-station-id] [--report FILE.csv] | diff FILE.cfg\n"
        "             | query --at \"YYYY-MM-DD hh:mm\" --count N [--csv FILE]\n"
        "             | download --from YYYY-MM-DD --to YYYY-MM-DD --out FILE [--per-request N]\n"
        "             | settings --read [--messages] | get NAME... | set NAME VALUE [NAME VALUE]...\n"
        "             | report --out FILE.pdf [--messages]\n"
        "  kaspen-cli [--model A|B] settings\n"
        "  kaspen-cli convert FILE --csv OUT\n"
        "  kaspen-cli [--data-dir DIR] phonebook list\n"
        "  kaspen-cli [--data-dir DIR] phonebook add|edit --id ID --phone P --enquiry E --setup S\n"
        "  kaspen-cli [--data-dir DIR] phonebook delete --id ID\n"
        "  kaspen-cli --help | --version\n")
        + ethernetUsage() + QStringLiteral(
        "\n"
        "A device command opens the port, chooses the device from the GSM phone book\n"
        "(the connect-time status query, as the main window does), runs the command\n"
        "and prints each Send Command logs and Data Logs entry and the status text.\n"
        "Time-outs are the program's own: 40 s on RS232, 90 s on the GSM modem.\n"
        "A reply is taken as soon as it is whole (a record at its closing \"#\", a\n"
        "confirmation once its text is complete); any other text once the line has\n"
        "been quiet for 200 ms. --quiet-gap takes every reply only once the line has\n"
        "been quiet (200 ms; Ethernet: 100 ms after each datagram), as older versions\n"
        "did: use it for a logger that pauses inside a reply or answers with texts of\n"
        "its own, when replies come cut in two or commands fail that work with it.\n"
        "\n"
        "backup reads \"#1\", \"#2\", \"#3\" and the sensor serial numbers (\"#CHEACK4#\",\n"
        "for the alarm delays), records every setting read back and saves them as a\n"
        "configuration file (every row checked). apply opens a configuration\n"
        "file and runs every row as the Batch Setup button does, printing one line per\n"
        "row (number, Object, Parameters, result, tab-separated); it exits 0 only when\n"
        "every row succeeded, otherwise with the result code of the first that did not\n"
        "(66: a row could not be sent or the link went away). backup --messages also\n"
        "reads every alarm message slot (00 to 51, one read each: an SMS apiece over\n"
        "the GSM modem) and saves each as the command that sets it, so apply restores\n"
        "the alarm texts too. Every apply appends its record to the audit trail\n"
        "(audit.csv in the data directory); --report FILE.csv also writes that run\n"
        "alone. diff reads the logger as backup does and prints one tab-separated line\n"
        "per row of the file: number, same / different / not readable / action,\n"
        "Object, the file's value and the logger's (or why it is not readable;\n"
        "passwords never shown); each row is rebuilt from the read that reports it.\n"
        "It exits 0 when every row is the same or an action, 1 when one is not, or\n"
        "the result code of a read that failed.\n"
        "\n"
        "settings lists every setting of the model, one line each, tab-separated: its\n"
        "name, command code, unit and the values it takes; --read adds the logger's\n"
        "value (message slots only with --messages: one read each). A name is the\n"
        "field's name on its page (\"Data Logging Interval\", \"Pulse Input_02\"); for a\n"
        "row of several fields the row's name and the field's (\"Temperature Sensor_1\n"
        "Alert High\", \"Relay_1 Time Lapse(Seconds)\"). Names match case-blind; an unknown\n"
        "one is a usage error that names the closest. get reads what reports the named\n"
        "settings and prints each name and value with its unit. set reads the other\n"
        "fields of each named setting's row from the logger, puts the values into the\n"
        "row's page as a person would (\"15 Minute\" or \"15\", \"-10.5\", \"on\") and sends\n"
        "it with the page's own checks: a value they refuse exits 64 with the page's\n"
        "message.\n"
        "\n"
        "report reads every setting of the logger (the alarm message slots only with\n"
        "--messages) and writes the commissioning report to FILE.pdf: model, station\n"
        "ID, phone number, link, date, each setting with its values and units, and the\n"
        "logger's last batch run, Init or apply from the audit trail (each row's result,\n"
        "the file's SHA-256). No password is in it. A read that fails is named in the\n"
        "report and its result code is the exit code.\n"
        "\n"
        "message read NN reads alarm message slot NN (00-14 and 26-40: AD Alarm Message,\n"
        "15-25 and 41-51: IN Alarm Message) and prints it as the page shows it: slot,\n"
        "name, Text box (1 ticked, 0 clear) and message content, tab-separated.\n"
        "message set NN --text TEXT ticks the slot's Text box and sends TEXT (at most\n"
        "60 bytes); --off clears the box. The page's own checks run first.\n"
        "\n"
        "query prints the stored records from that time as a table (a header line of\n"
        "the column titles, one line per record, tab-separated) or writes them as CSV.\n"
        "download walks the date range one request after the other (N records each,\n"
        "default 20; 1 only on the GSM modem) and appends every reply as one line to\n"
        "FILE, with its estimated time and progress on standard error. Only records of the time asked are\n"
        "written: replies of other times are counted as ignored (exit 5 when nothing\n"
        "else came). Ctrl+C ends it as Cancel does: FILE keeps every whole line\n"
        "received. The lines go to a temporary file beside FILE, which replaces FILE\n"
        "only once a record has arrived: a download that receives nothing leaves an\n"
        "existing FILE as it was.\n"
        "\n"
        "convert reads a download file (as download or the Data Record page write it)\n"
        "and writes its records as CSV, the columns of the page's list and Export CSV.\n"
        "Damaged lines are skipped and named on standard error; a file without a\n"
        "record exits 5 and writes nothing.\n"
        "\n"
        "Ctrl+C or SIGTERM during apply stops it after the row being sent (a second\n"
        "one at once); the audit trail keeps the rows sent and \"interrupted\".\n"
        "\n"
        "On the GSM modem link each command's SMS state (queued, AT+BJSD OK, message\n"
        "send, answered, timed out, late reply) is printed on standard error.\n"
        "\n"
        "ID is a Connection No of the GSM phone book; a shorter one is padded with\n"
        "zeros as the Phone Book page pads it (1 is 000001). Unknown options, values\n"
        "and extra words are usage errors.\n"
        "\n"
        "On RS232 the logger that answers is the one on the line: when it is another\n"
        "than --device the command stops (exit 64) unless --accept-other-station goes\n"
        "on with it. Over the GSM modem a record of another station is shown and never\n"
        "taken as the answer.\n"
        "\n"
        "Exit codes: 0 success, 1 refused by the logger, 2 time-out, 3 password error,\n"
        "4 the GSM modem refused to send (its words follow \"Modem Error\"),\n"
        "5 data error, 64 refused before sending (the message is printed; also when\n"
        "the phone book cannot be used or another logger is on the line), 65 usage,\n"
        "66 the link went away or a file could not be written (the path and the\n"
        "system's reason are printed), 67 a backup is incomplete (what was read is\n"
        "saved, the reads missing are named), 75 temporary failure: another kaspen program\n"
        "kept the phone book or the audit trail locked for a few seconds and nothing\n"
        "was changed (try again), 130 download or apply interrupted by Ctrl+C, 143\n"
        "apply stopped by SIGTERM.\n"
        "Without --data-dir the phone book and the audit trail are the program's own;\n"
        "--data-dir DIR is created when it does not exist.\n");
}

namespace {

int runCommand(const Options &o, CliSink &sink)
{
    // The Ethernet phone book goes first, so "phonebook --ethernet" never reaches the GSM book.
    if (o.rest.value(0) == QLatin1String("phonebook") && o.ethernet)
        return ethernetPhonebookCommand(o.rest.value(1), o.values, out);
    if (o.rest.value(0) == QLatin1String("phonebook"))
        return phonebookCommand(o);
    // scan and module run offline only without --link. With a link they go to deviceCommand, which
    // rejects them as unknown commands.
    if (o.rest.value(0) == QLatin1String("scan") && o.link.isEmpty())
        return scanCommand(out);
    if (o.rest.value(0) == QLatin1String("module") && o.link.isEmpty())
        return moduleCommand(o.rest, out);
    // Without --read, settings lists the model's fields with no logger; with it, the logger is
    // read through deviceCommand.
    if (o.rest.value(0) == QLatin1String("settings") && !o.readValues) {
        // The fields of the model, no logger needed.
        const bool b = o.link == QLatin1String("ethernet") || o.model.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
        // Ethernet uses model B here too, whatever --model says.
        return settingscli::list(b ? ModelOrvelB : ModelOrvelA, out);
    }
    if (o.rest.value(0) == QLatin1String("convert"))
        return convertCommand(o);
    return deviceCommand(o, sink);
}

} // namespace

int run(const QStringList &arguments)
{
    // The sink stays installed for the whole run. Restore puts the default back on every return
    // path.
    CliSink sink;
    setMessageSink(&sink);
    struct Restore {
        ~Restore() { setMessageSink(nullptr); }
    } restore;

    const Options o = parse(arguments);
    if (o.help) {
        out(usage().toLocal8Bit());
        return 0;
    }
    if (!o.error.isEmpty())
        return usageError(o.error);
    if (o.rest.isEmpty())
        return usageError(QStringLiteral("a command is needed"));
    // The command word is checked before --data-dir is created, so a mistyped command creates no
    // directory.
    if (!kCommands.contains(o.rest.value(0)))
        return usageError(QStringLiteral("unknown command \"%1\"").arg(o.rest.value(0)));
    if (!o.dataDir.isEmpty()) {
        if (!prepareDataDir(o.dataDir))
            return ExitRefused;
        PhoneBook::setDataDirectory(o.dataDir);
        // When KASPEN_AUDIT_FILE is set, the audit trail stays where that variable puts it;
        // otherwise it goes to audit.csv in the data directory.
        if (qEnvironmentVariableIsEmpty("KASPEN_AUDIT_FILE"))
            audit::setPath(QDir(o.dataDir).filePath(QStringLiteral("audit.csv")));
    }
    // A file that stayed locked, or that could not be written (the reason
    // has been printed), is the outcome of a command that otherwise
    // succeeded or was refused because of it.
    const FileFailures before = fileFailures();
    // Lock and write failures are counted before and after the command, so only those of this
    // command count.
    const int code = runCommand(o, sink);
    const FileFailures after = fileFailures();
    // Only 0 and ExitRefused are replaced: a phone book add that hit a busy lock exits
    // ExitTemporaryFailure. A busy lock wins over a failed write, and every other code is kept.
    if (code == 0 || code == ExitRefused) {
        if (after.busy > before.busy)
            return ExitTemporaryFailure;
        if (after.writes > before.writes)
            return ExitWriteFailed;
    }
    return code;
}

} // namespace kaspen::cli
