// Nothing lost, nothing false on disk, with kaspen-cli as installers run it:
// many processes changing one phone book and one audit trail at once, a lock
// kept by another program, Ctrl+C and SIGTERM in the middle of an apply, and
// a full disk under every file a command writes.

#include "records/XmlDocument.h"
#include "support/SimPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <set>
#include <vector>

using kaspen::test::CliRun;
using kaspen::test::PtyPair;
using kaspen::test::runCli;
using kaspen::test::SimProcess;
using kaspen::test::waitUntil;

namespace {

const QString Cli = QStringLiteral(KASPEN_BIN_DIR "/kaspen-cli");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(text);
}

// The IDs of a GSM book, in file order.
std::set<QByteArray> bookIds(const QString &path)
{
    kaspen::XmlDocument doc;
    std::set<QByteArray> ids;
    if (!doc.LoadFile(path) || !doc.FindElement("HEALTHCHECK"))
        return ids;
    doc.EnterElement();
    while (doc.FindElement("Records"))
        ids.insert(doc.GetAttribute("ID"));
    return ids;
}

QStringList addArgs(const QString &dir, int id)
{
    return {"--data-dir", dir, "phonebook", "add", "--id", QString::number(id), "--phone", "0123456789", "--enquiry",
            "111111", "--setup", "222222"};
}

// The environment of a kaspen-cli whose audit trail is the one of --data-dir.
QProcessEnvironment ownAudit()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KASPEN_AUDIT_FILE"));
    return env;
}

struct Started {
    std::unique_ptr<QProcess> process;
    int id = 0;
};

// Starts every run at once and waits for all of them.
void runAll(std::vector<Started> &runs, const QList<QStringList> &args, const QProcessEnvironment &env)
{
    for (const QStringList &a : args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(Cli, a);
        runs.push_back({std::move(p), 0});
    }
    for (Started &r : runs)
        r.process->waitForFinished(120000);
}

int exitCodeOf(const QProcess &p)
{
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// N adds at once on one book: every add that exits 0 is in the book; one
// that cannot get the lock in time exits 75 and changes nothing.
TEST(FilesConcurrency, EveryAddThatSucceedsIsInTheBook)
{
    QTemporaryDir dir;
    const int processes = 12, rounds = 5;
    int succeeded = 0, busy = 0, kept = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Started> runs;
        QList<QStringList> args;
        for (int i = 0; i < processes; ++i)
            args << addArgs(dir.path(), round * 100 + i + 1);
        runAll(runs, args, QProcessEnvironment::systemEnvironment());
        const std::set<QByteArray> ids = bookIds(dir.filePath("addressbook.xml"));
        for (int i = 0; i < processes; ++i) {
            const QByteArray id = QByteArray::number(round * 100 + i + 1).rightJustified(6, '0');
            const int code = exitCodeOf(*runs[size_t(i)].process);
            EXPECT_TRUE(code == 0 || code == 75) << "round " << round << " id " << id.constData() << ": exit " << code
                                                 << runs[size_t(i)].process->readAllStandardError().constData();
            succeeded += code == 0;
            busy += code == 75;
            const bool in = ids.count(id) > 0;
            kept += code == 0 && in;
            EXPECT_EQ(in, code == 0) << "round " << round << " id " << id.constData();
        }
    }
    std::printf("[ figures  ] phone book: %d processes x %d rounds, %d adds exited 0, %d exited 75, %d of the %d kept\n",
                processes, rounds, succeeded, busy, kept, succeeded);
    EXPECT_EQ(kept, succeeded);
    EXPECT_EQ(int(bookIds(dir.filePath("addressbook.xml")).size()), succeeded);
    EXPECT_GT(succeeded, 0);
    // No lock and no temporary file is left beside the book.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"addressbook.xml"});
}

// A book another program keeps locked: kaspen-cli waits a few seconds, says
// so, changes nothing and exits 75.
TEST(FilesConcurrency, ALockKeptByAnotherProgramIsATemporaryFailure)
{
    QTemporaryDir dir;
    ASSERT_EQ(runCli(addArgs(dir.path(), 1)).exitCode, 0);
    const QString book = dir.filePath("addressbook.xml");
    const QByteArray before = readFile(book);
    QLockFile other(QFileInfo(book).absolutePath() + "/.addressbook.xml.kaspen-lock");
    ASSERT_TRUE(other.tryLock(0));
    const CliRun r = runCli(addArgs(dir.path(), 2));
    EXPECT_EQ(r.exitCode, 75) << r.err.constData();
    EXPECT_TRUE(r.err.contains(book.toLocal8Bit())) << r.err.constData();
    EXPECT_TRUE(r.err.contains("being changed by another program")) << r.err.constData();
    EXPECT_EQ(readFile(book), before);
    other.unlock();
    EXPECT_EQ(runCli(addArgs(dir.path(), 2)).exitCode, 0);
}

namespace {

// Loggers on pseudo-terminals with their phone book, for the apply tests.
struct Loggers {
    explicit Loggers(int count, const QStringList &simOptions = {})
    {
        for (int i = 0; i < count; ++i) {
            ptys.push_back(std::make_unique<PtyPair>());
            if (!ptys.back()->ok())
                return;
            const QString id = QString::number(i + 1).rightJustified(6, '0');
            sims.push_back(std::make_unique<SimProcess>(QStringList{"--port", ptys.back()->b(), "--id", id} + simOptions));
            if (!sims.back()->ok())
                return;
            if (runCli(addArgs(data.path(), i + 1)).exitCode != 0)
                return;
        }
        ok = true;
    }
    QStringList device(int i, const QStringList &command) const
    {
        return QStringList{"--data-dir", data.path(), "--link", "rs232", "--port", ptys[size_t(i)]->a(), "--device",
                           QString::number(i + 1)}
            + command;
    }
    QString cfg(const QByteArray &rows) const
    {
        const QString path = data.filePath("site.cfg");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DATALOG_SETUP>\r\n"
                    "<DateTime DateTime=\"03/05/2026 14:07:09\" />\r\n"
                    + rows + "</DATALOG_SETUP>\r\n");
        return path;
    }

    QTemporaryDir data;
    std::vector<std::unique_ptr<PtyPair>> ptys;
    std::vector<std::unique_ptr<SimProcess>> sims;
    bool ok = false;
};

const QByteArray TwoRows = "<Records No.=\"02\" Command=\"222222#AP1:0555000001!#\" COM=\"20031\" />\r\n"
                           "<Records No.=\"01\" Command=\"222222#SA:3#\" COM=\"11005\" />\r\n";

} // namespace

// N applies at once sharing one data directory: every run that exits 0 has
// its whole record (start, rows, summary) in the one audit trail.
TEST(FilesConcurrency, EveryApplyThatSucceedsIsInTheAuditTrail)
{
    const int processes = 8, rounds = 2;
    Loggers loggers(processes);
    ASSERT_TRUE(loggers.ok);
    const QString cfg = loggers.cfg(TwoRows);
    int succeeded = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Started> runs;
        QList<QStringList> args;
        for (int i = 0; i < processes; ++i)
            args << loggers.device(i, {"apply", cfg});
        runAll(runs, args, ownAudit());
        for (Started &r : runs) {
            const int code = exitCodeOf(*r.process);
            EXPECT_EQ(code, 0) << r.process->readAllStandardError().constData();
            succeeded += code == 0;
        }
    }
    const QByteArray trail = readFile(loggers.data.filePath("audit.csv"));
    const QList<QByteArray> lines = trail.split('\n');
    int starts = 0, rows = 0, summaries = 0;
    std::set<QByteArray> loggersSeen;
    for (const QByteArray &line : lines) {
        starts += line.contains(",start,,,,\"2 rows to send\"") || line.contains(",start,,,,2 rows to send");
        rows += line.endsWith(",Command Success\r");
        summaries += line.contains(",summary,,,,\"2 rows: 2 succeeded, 0 failed, 0 not sent\"");
        if (line.contains(",apply,"))
            loggersSeen.insert(line.split(',').value(2));
    }
    std::printf("[ figures  ] audit trail: %d processes x %d rounds, %d applies exited 0; %d start lines, %d row lines, "
                "%d summaries kept\n",
                processes, rounds, succeeded, starts, rows, summaries);
    EXPECT_EQ(starts, succeeded);
    EXPECT_EQ(rows, 2 * succeeded);
    EXPECT_EQ(summaries, succeeded);
    EXPECT_EQ(int(loggersSeen.size()), processes);
    EXPECT_EQ(trail.count("time,kind,logger,"), 1) << "one header line";
}

// Ctrl+C or SIGTERM in the middle of an apply of the default file: the run
// stops after the row being sent, the audit trail holds every row sent with
// its result, the rest as not sent, and "interrupted"; exit 130 or 143.
TEST(FilesInterrupt, AnApplyCutShortKeepsItsAuditRecord)
{
    struct Case {
        int signal;
        int exitCode;
        const char *reason;
    };
    const Case cases[] = {{SIGINT, 130, "Ctrl+C"}, {SIGTERM, 143, "SIGTERM"}};
    const QString defaults = QStringLiteral(KASPEN_BIN_DIR "/ORVEL-A.cfg");
    for (const Case &c : cases) {
        // A slow line, so that the run is still going when the signal comes.
        Loggers loggers(1, {"--baud", "1200"});
        ASSERT_TRUE(loggers.ok);
        QProcess p;
        p.setProcessEnvironment(ownAudit());
        p.start(Cli, loggers.device(0, {"apply", defaults}));
        QByteArray out;
        auto rowsDone = [&] {
            out += p.readAllStandardOutput();
            return int(out.count("\tCommand "));
        };
        ASSERT_TRUE(waitUntil([&] { return rowsDone() >= 3 || p.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(p.state(), QProcess::Running) << "the apply ended before the signal";
        ::kill(pid_t(p.processId()), c.signal);
        ASSERT_TRUE(p.waitForFinished(60000));
        out += p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(exitCodeOf(p), c.exitCode) << err.constData();
        const int sent = int(out.count("\tCommand ")) + int(out.count("\tPassword Error")) + int(out.count("\tData Error"));
        const QByteArray trail = readFile(loggers.data.filePath("audit.csv"));
        const QList<QByteArray> lines = trail.trimmed().split('\n');
        ASSERT_GE(lines.size(), 3) << trail.constData();
        EXPECT_TRUE(lines[1].contains(",apply,000001,RS232,")) << lines[1].constData();
        EXPECT_TRUE(lines[1].contains(",start,,,,")) << lines[1].constData();
        int withResult = 0, notSent = 0;
        for (const QByteArray &line : lines) {
            withResult += line.contains(",Command ") && !line.contains(",summary,");
            notSent += line.endsWith(",Not sent\r");
        }
        EXPECT_EQ(withResult, sent) << trail.constData();
        EXPECT_GT(notSent, 0) << trail.constData();
        EXPECT_EQ(withResult + notSent + 3, int(lines.size())) << trail.constData();
        EXPECT_TRUE(lines.last().contains(",summary,,,,")) << lines.last().constData();
        EXPECT_TRUE(lines.last().contains(QByteArray("; interrupted: ") + c.reason)) << lines.last().constData();
        std::printf("[ stopped  ] %s after %d rows sent: %d rows recorded with their result, %d not sent\n", c.reason,
                    sent, withResult, notSent);
    }
}

namespace {

// Whether this machine lets a test mount a small tmpfs in a private mount
// namespace (root, and unshare allowed).
bool canFillADisk()
{
    QTemporaryDir d;
    QProcess p;
    p.start(QStringLiteral("unshare"), {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$1\"", "sh", d.path()});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs kaspen-cli in a private mount namespace where `full` is a small tmpfs
// that holds a copy of `seed` and is then filled to the last byte. What the
// tmpfs holds afterwards is copied to `after` (the tmpfs goes with the
// namespace).
CliRun runOnFullDisk(const QString &full, const QString &seed, const QString &after, const QStringList &args,
                     const QProcessEnvironment &env)
{
    static const QString script = QStringLiteral(
        "f=$1; s=$2; a=$3; shift 3\n"
        "mount -t tmpfs -o size=256k tmpfs \"$f\" || exit 99\n"
        "cp -a \"$s\"/. \"$f\"/ || exit 98\n"
        "dd if=/dev/zero of=\"$f/.fill\" bs=4096 2>/dev/null\n"
        "\"$@\"; rc=$?\n"
        "rm -f \"$f/.fill\"; cp -a \"$f\"/. \"$a\"/\n"
        "exit $rc\n");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("unshare"), QStringList{"-m", "sh", "-c", script, "sh", full, seed, after, Cli} + args);
    CliRun r;
    if (!p.waitForStarted(5000) || !waitUntil([&] { return p.state() == QProcess::NotRunning; }, 240000))
        return r;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

// Every file a command writes, on a full disk: the command fails with the
// path and the system's reason (exit 66), and the old file stays as it was.
TEST(FilesFullDisk, EveryWriterSaysSoAndKeepsTheOldFile)
{
    if (!canFillADisk())
        GTEST_SKIP() << "no tmpfs can be mounted in a private mount namespace here (needs root and unshare -m)";
    Loggers loggers(1);
    ASSERT_TRUE(loggers.ok);
    const QString cfg = loggers.cfg(TwoRows);
    QTemporaryDir full, seed, after;
    const QString at = QDateTime(QDate::currentDate().addDays(-1), QTime(6, 0)).toString("yyyy-MM-dd HH:mm");
    QFile::copy(loggers.data.filePath("addressbook.xml"), seed.filePath("addressbook.xml"));
    const QByteArray book = readFile(seed.filePath("addressbook.xml"));
    struct Case {
        const char *what;
        const char *file; // in the full tmpfs, with old content
        QStringList args;
        bool auditThere = false;
        bool sendsNothing = false;
    };
    const QString f = full.path();
    const Case cases[] = {
        {"query --csv", "out.csv", loggers.device(0, {"query", "--at", at, "--count", "3", "--csv", f + "/out.csv"})},
        {"apply --report", "run.csv", loggers.device(0, {"apply", cfg, "--report", f + "/run.csv"})},
        {"backup --out", "site.cfg", loggers.device(0, {"backup", "--out", f + "/site.cfg"})},
        {"phonebook add", "addressbook.xml", addArgs(f, 7)},
        {"the audit trail", "audit.csv", loggers.device(0, {"apply", cfg}), true, true},
    };
    for (const Case &c : cases) {
        for (const QString &name : QDir(seed.path()).entryList(QDir::Files))
            if (name != QLatin1String("addressbook.xml"))
                QFile::remove(seed.filePath(name));
        for (const QString &name : QDir(after.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(after.filePath(name));
        const QByteArray old = QString::fromLatin1(c.file) == QLatin1String("addressbook.xml") ? book : "old " + QByteArray(c.file) + "\n";
        writeFile(seed.filePath(c.file), old);
        QProcessEnvironment env = ownAudit();
        if (c.auditThere)
            env.insert(QStringLiteral("KASPEN_AUDIT_FILE"), f + "/audit.csv");
        const CliRun r = runOnFullDisk(f, seed.path(), after.path(), c.args, env);
        const QString path = f + "/" + c.file;
        EXPECT_EQ(r.exitCode, 66) << c.what << "\n" << r.out.constData() << r.err.constData();
        EXPECT_TRUE(r.err.contains(path.toLocal8Bit())) << c.what << ": " << r.err.constData();
        EXPECT_TRUE(r.err.contains("No space left on device")) << c.what << ": " << r.err.constData();
        EXPECT_EQ(readFile(after.filePath(c.file)), old) << c.what;
        // Nothing half-written is left beside it.
        QStringList left = QDir(after.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QString::fromLatin1(c.file));
        left.removeAll(QStringLiteral("addressbook.xml"));
        EXPECT_TRUE(left.isEmpty()) << c.what << ": " << left.join(' ').toStdString();
        if (c.sendsNothing)
            EXPECT_FALSE(r.out.contains("Command Success")) << c.what << ": " << r.out.constData();
    }
}
