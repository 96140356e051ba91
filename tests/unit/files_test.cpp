// Files the program writes, attacked as a second process, a hostile user or
// a spreadsheet would: the user's files beside a target, a lock another
// process holds, the audit trail of a run that was killed, the setup log in a
// shared directory, and logger texts that look like formulas.

#include "base/CsvField.h"
#include "base/DurableFile.h"
#include "records/AuditTrail.h"
#include "records/PhoneBook.h"
#include "session/LogPanes.h"
#include "support/PhoneBookScratch.h"
#include "support/RecordingSink.h"
#include "support/SimPeer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kaspen;

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(text);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The id of a process that has ended.
qint64 goneProcessId()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

// Sets a file's modification time n seconds into the past.
void age(const QString &path, int seconds)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

} // namespace

// A save removes only its own leftovers, and only those no running process
// is still writing; every file of the user's beside it stays.
TEST(DurableFile, TheUsersFilesBesideATargetSurviveItsSave)
{
    QTemporaryDir dir;
    const qint64 gone = goneProcessId();
    const QString live = QString::number(QCoreApplication::applicationPid());
    struct Case {
        QString name;
        bool survives;
    };
    const Case cases[] = {
        {"addressbook.xml.backup", true},
        {"addressbook.xml.NOTES1", true},
        {"addressbook.xml.2026v1", true},
        {"addressbook.xml.orig01", true},
        {".addressbook.xml.NOTES1", true},
        {"site.cfg.orig01", true},
        {"site.cfg.backup", true},
        {".addressbook.xml.kaspen-tmp-notapid-Ab12Cd", true}, // not a name of ours
        {".addressbook.xml.kaspen-tmp-" + live + "-Ab12Cd", true}, // a write of a running process
        {".addressbook.xml.kaspen-tmp-" + QString::number(gone) + "-Ab12Cd", false},
        {".site.cfg.kaspen-tmp-" + QString::number(gone) + "-x9Y8z7", false},
    };
    for (const Case &c : cases) {
        writeFile(dir.filePath(c.name), "the user's own\n");
        age(dir.filePath(c.name), 60);
    }
    for (const char *target : {"addressbook.xml", "site.cfg"}) {
        QString error;
        ASSERT_TRUE(writeFileDurably(dir.filePath(target), "new\n", &error)) << qPrintable(error);
        ASSERT_TRUE(writeFileDurably(dir.filePath(target), "newer\n", &error)) << qPrintable(error);
        EXPECT_EQ(readFile(dir.filePath(target)), "newer\n");
    }
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), c.survives) << qPrintable(c.name);
    // Nothing of the saves themselves is left.
    EXPECT_TRUE(staleTemporaryFiles(dir.filePath("site.cfg")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lockFilePath(dir.filePath("site.cfg"))));
}

TEST(DurableFile, AWriterLeavesTheOldFileWhenItCannotFinish)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site.cfg");
    writeFile(path, "old\n");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    {
        DurableWriter w(path);
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write("half of the new"));
        EXPECT_EQ(readFile(path), "old\n"); // nothing shows before the commit
    } // dropped without commit
    EXPECT_EQ(readFile(path), "old\n");
    EXPECT_TRUE(temporaryFilesOf(path).isEmpty());
    ASSERT_TRUE(writeFileDurably(path, "new\n"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the user's file keeps its permissions";
    QString error;
    EXPECT_FALSE(writeFileDurably(dir.filePath("no/such/dir/x.cfg"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A book that another process keeps locked is left as it is, and the
// operation says so with the book's path; the change succeeds once the lock
// is free again.
TEST(DurableFile, ABookLockedByAnotherWriterIsLeftAsItIs)
{
    QTemporaryDir dir;
    test::RecordingSink sink;
    test::emptyPhoneBook(dir.path());
    PhoneBook book;
    ASSERT_TRUE(book.AddGsmEntry("000001", "0123", "111111", "222222"));
    const QByteArray before = readFile(book.gsmBookPath());
    const int wait = FileLock::waitMs();
    FileLock::setWaitMs(300);
    {
        // Another process's lock: same file, not this process's own lock.
        QLockFile other(lockFilePath(book.gsmBookPath()));
        ASSERT_TRUE(other.tryLock(0));
        const FileFailures failures = fileFailures();
        EXPECT_FALSE(book.AddGsmEntry("000002", "0123", "111111", "222222"));
        EXPECT_FALSE(book.EditGsmEntry("000001", "0999", "111111", "222222"));
        EXPECT_EQ(fileFailures().busy, failures.busy + 2);
        EXPECT_EQ(readFile(book.gsmBookPath()), before);
        ASSERT_FALSE(sink.shown.isEmpty());
        EXPECT_EQ(sink.shown.last().kind, MessageKind::Error);
        EXPECT_TRUE(sink.last().contains(QDir::toNativeSeparators(book.gsmBookPath()))) << qPrintable(sink.last());
        EXPECT_TRUE(sink.last().contains("being changed by another program")) << qPrintable(sink.last());
    }
    EXPECT_TRUE(book.AddGsmEntry("000002", "0123", "111111", "222222"));
    FileLock::setWaitMs(wait);
    EXPECT_EQ(book.gsmTable().size(), 2);
}

TEST(CsvField, FormulasAreTextNumbersStayNumbers)
{
    struct Case {
        QString value;
        QByteArray field;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"click\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\")\""},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"+1+2", "'+1+2"},
        {"-2+3", "'-2+3"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"-", "'-"},
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"1e-3", "1e-3"},
        {"41.5", "41.5"},
        {"Station ID", "Station ID"},
        {"a,b", "\"a,b\""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(csvField(c.value), c.field) << qPrintable(c.value);
}

// What csvField writes reads back as it was given, line ends and quotes
// inside a cell included.
TEST(CsvField, RecordsReadBackAsWritten)
{
    const QStringList cells = {"=1+2", "a,b", "say \"hi\"", "two\r\nlines", "", "-12.5", "'quoted", "Command Success"};
    QByteArray text;
    for (int line = 0; line < 2; ++line) {
        QList<QByteArray> fields;
        for (const QString &c : cells)
            fields << csvField(c);
        text += fields.join(',') + "\r\n";
    }
    const QList<QStringList> records = csvRecords(text + "x,\"cut sh");
    ASSERT_EQ(records.size(), 2); // the last record, cut short, is left out
    EXPECT_EQ(records[0], cells);
    EXPECT_EQ(records[1], cells);
}

// The last run of a logger, read back from an audit trail that other
// loggers' runs share: the latest started, its rows in their order however
// they were written, its summary when it has one.
TEST(AuditTrail, TheLastRunOfALoggerIsReadBackWithItsRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("audit.csv");
    audit::setPath(path);
    auto runOf = [](const QString &logger, const QString &file, int minute) {
        AuditRun run;
        run.started = QDateTime(QDate(2026, 3, 5), QTime(11, minute, 0));
        run.kind = QStringLiteral("batch");
        run.loggerId = logger;
        run.link = QStringLiteral("RS232");
        run.endpoint = QStringLiteral("/dev/ttyUSB0");
        run.fileName = file;
        run.fileSha256 = QByteArray(64, 'a');
        return run;
    };
    EXPECT_FALSE(audit::lastRunOf(QStringLiteral("000001"), path));
    ASSERT_TRUE(audit::append(runOf("000001", "old.cfg", 0)));
    // Two runs at once: this logger's rows come out of order, another
    // logger's lines lie between them.
    AuditRun mine = runOf("000001", "site, \"north\".cfg", 10);
    AuditRun other = runOf("000002", "other.cfg", 11);
    audit::RunRecorder a, b;
    ASSERT_TRUE(a.start(mine, 2));
    ASSERT_TRUE(b.start(other, 1));
    const AuditRow second{11005, "Data Logging Interval", "15 Minute", QStringLiteral("Command Time Out")};
    ASSERT_TRUE(a.row(2, second));
    ASSERT_TRUE(b.row(1, {11002, "Station ID", "000002", QStringLiteral("Command Success")}));
    mine.rows = {{11002, "Station ID", "000001", QStringLiteral("Command Success")}, second};
    ASSERT_TRUE(a.finish(mine));

    const auto last = audit::lastRunOf(QStringLiteral("000001"), path);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->run.fileName, "site, \"north\".cfg");
    EXPECT_EQ(last->run.fileSha256, QByteArray(64, 'a'));
    EXPECT_EQ(last->run.endpoint, "/dev/ttyUSB0");
    ASSERT_EQ(last->run.rows.size(), 2u);
    EXPECT_EQ(last->run.rows[0].object, "Station ID");
    EXPECT_EQ(last->run.rows[1].result, "Command Time Out");
    EXPECT_EQ(last->summary, "2 rows: 1 succeeded, 1 failed, 0 not sent");
    // The other logger's run is open: no summary yet.
    const auto open = audit::lastRunOf(QStringLiteral("000002"), path);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->run.rows.size(), 1u);
    EXPECT_TRUE(open->summary.isEmpty());
    EXPECT_FALSE(audit::lastRunOf(QStringLiteral("000003"), path));
    b.finish(other);
    audit::setPath({});
}

// The audit trail: the start line before any row, each row as it ends, and
// a run whose program was killed closed off as interrupted by the next
// append (of any process).
TEST(AuditTrail, ARunIsWrittenAsItGoesAndAKilledOneIsClosedOff)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("audit.csv");
    audit::setPath(path);
    AuditRun run;
    run.started = QDateTime::currentDateTime();
    run.kind = QStringLiteral("apply");
    run.loggerId = QStringLiteral("000001");
    run.link = QStringLiteral("RS232");
    {
        audit::RunRecorder recorder;
        ASSERT_TRUE(recorder.start(run, 3));
        EXPECT_TRUE(readFile(path).contains(",start,,,,3 rows to send\r\n"));
        ASSERT_TRUE(recorder.row(1, {11002, "Station ID", "000001", QStringLiteral("Command Success")}));
        EXPECT_TRUE(readFile(path).contains(",1,11002,Station ID,000001,Command Success\r\n"));
        run.rows = {{11002, "Station ID", "000001", QStringLiteral("Command Success")},
                    {11005, "Data Logging Interval", "15 Minute", QStringLiteral("Command Time Out")},
                    {11007, "SMS Upload Setup", "x", QString()}};
        run.interruption = QStringLiteral("Ctrl+C");
        ASSERT_TRUE(recorder.finish(run));
    }
    const QList<QByteArray> lines = readFile(path).split('\n');
    ASSERT_EQ(lines.size(), 1 + 1 + 3 + 1 + 1);
    EXPECT_TRUE(lines[3].endsWith(",2,11005,Data Logging Interval,15 Minute,Command Time Out\r"));
    EXPECT_TRUE(lines[4].endsWith(",3,11007,SMS Upload Setup,x,Not sent\r"));
    EXPECT_TRUE(lines[5].endsWith(",summary,,,,\"3 rows: 1 succeeded, 1 failed, 1 not sent; interrupted: Ctrl+C\"\r"))
        << lines[5].constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"audit.csv"});

    // A run of a program that is gone: its start line and marker are there,
    // its summary is not; the next append writes it.
    const QByteArray head = lines[1].left(lines[1].indexOf("start,"));
    writeFile(dir.filePath(".audit.csv.kaspen-run-" + QString::number(goneProcessId()) + "-abc123"), head + "\n");
    // A run of a program that still runs is left alone.
    const QString running = dir.filePath(".audit.csv.kaspen-run-" + QString::number(QCoreApplication::applicationPid()) + "-def456");
    writeFile(running, head + "\n");
    run.interruption.clear();
    ASSERT_TRUE(audit::append(run));
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.contains(head + "summary,,,,interrupted: the program ended before the run did\r\n"));
    EXPECT_EQ(text.count("interrupted: the program ended"), 1);
    EXPECT_TRUE(QFileInfo::exists(running));
    audit::setPath({});
}

// Processes appending to one audit trail at once never overwrite each
// other's records.
TEST(AuditTrail, ConcurrentAppendsKeepEveryRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("audit.csv");
    audit::setPath(path);
    const int processes = 8, records = 15;
    AuditRun run;
    run.started = QDateTime::currentDateTime();
    run.kind = QStringLiteral("apply");
    run.rows = {{11005, "Data Logging Interval", "15 Minute", QStringLiteral("Command Success")}};
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int written = 0;
            for (int r = 0; r < records; ++r)
                written += audit::append(run) ? 1 : 0;
            ::_exit(written == records ? 0 : 1);
        }
        children.push_back(pid);
    }
    int succeeded = 0;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        succeeded += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const QByteArray text = readFile(path);
    std::printf("[ figures  ] audit appends: %d processes x %d records, %d processes wrote all; %d records kept\n",
                processes, records, succeeded, int(text.count(",summary,")));
    EXPECT_EQ(succeeded, processes);
    EXPECT_EQ(text.count(",summary,"), processes * records);
    EXPECT_EQ(text.count("\n"), 1 + 2 * processes * records);
    audit::setPath({});
}

// The setup log holds passwords: only its owner reads it, a link planted in
// its place is not followed, and a file of another user is not written.
TEST(SetupLog, KeptFromOtherUsers)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("SetupLog.txt");
    SetupLog::setPath(log);
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    QString notice;
    ASSERT_TRUE(SetupLog::append("111111#1#", when, &notice));
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_EQ(readFile(log), "2026-03-05 14:07:09  111111#1#\r\n");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A wider file of the user's is narrowed.
    ::chmod(QFile::encodeName(log).constData(), 0644);
    ASSERT_TRUE(SetupLog::append("111111#2#", when, &notice));
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A planted link: the victim stays as it was, the Data Logs hear of it once.
    QFile::remove(log);
    const QString victim = dir.filePath("victim.conf");
    writeFile(victim, "setting=1\n");
    ASSERT_TRUE(QFile::link(victim, log));
    EXPECT_FALSE(SetupLog::append("222222#ST:000001#", when, &notice));
    EXPECT_TRUE(notice.contains("symbolic link")) << qPrintable(notice);
    EXPECT_TRUE(notice.contains(log)) << qPrintable(notice);
    notice.clear();
    EXPECT_FALSE(SetupLog::append("222222#ST:000002#", when, &notice));
    EXPECT_TRUE(notice.isEmpty()) << "told once";
    EXPECT_EQ(readFile(victim), "setting=1\n");

    // Another user's file.
    if (::geteuid() == 0) {
        SetupLog::setPath(log); // a new session of the log: told again
        QFile::remove(log);
        writeFile(log, "theirs\n");
        ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 65534, 65534), 0);
        EXPECT_FALSE(SetupLog::append("222222#ST:000003#", when, &notice));
        EXPECT_TRUE(notice.contains("belongs to another user")) << qPrintable(notice);
        EXPECT_EQ(readFile(log), "theirs\n");
    } else {
        std::printf("[ skipped  ] a file of another user: needs root to make one\n");
    }
    SetupLog::setPath({});

    // Where $TMPDIR is the shared /tmp, the user's runtime directory is preferred.
    const QByteArray tmp = qgetenv("TMPDIR"), runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir mine;
    ::chmod(QFile::encodeName(mine.path()).constData(), 0700);
    qputenv("TMPDIR", "/tmp");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mine.path()));
    EXPECT_EQ(SetupLog::defaultPath(), QDir::toNativeSeparators(mine.path() + "/SetupLog.txt"));
    qputenv("TMPDIR", QFile::encodeName(dir.path())); // a private temporary directory is kept
    EXPECT_EQ(SetupLog::defaultPath(), QDir::toNativeSeparators(dir.path() + "/SetupLog.txt"));
    tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
}
