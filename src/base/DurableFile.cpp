/*
 * Writes the program's files so that a crash, a full disk or a second writer never leaves a torn
 * file. FileLock keeps writers in separate processes apart with a QLockFile beside the target,
 * polled with short random sleeps. A map of locks keyed by lock path lets the thread that already
 * holds one take it again without touching the file. DurableWriter fills an exclusively created
 * temporary file, flushes it and, under the target's FileLock, renames it over the target, flushes
 * the directory and removes the temporary files that staleTemporaryFiles judges abandoned.
 * appendDurably appends in place and cuts the file back when a write fails; lost lock waits and
 * failed writes are counted for fileFailures.
 */
#include "base/DurableFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace kaspen {

namespace {

// How long FileLock::lock keeps trying, in milliseconds; setWaitMs changes it for every lock in
// the process.
std::atomic<int> g_waitMs{5000};
// Count of lock attempts that ended because another process held the lock; read through
// fileFailures.
std::atomic<int> g_busy{0};
// Count of failed writes and lock-file creations, also raised by countWriteFailure from outside
// this file.
std::atomic<int> g_failedWrites{0};

// Locks this process holds, by lock file: the thread and how deeply nested.
struct HeldLock {
    Qt::HANDLE thread = nullptr;
    int depth = 0;
};
QMutex g_heldMutex;
// A function-local static, so it is built on first use; every access goes through g_heldMutex.
std::map<QString, HeldLock> &heldLocks()
{
    static std::map<QString, HeldLock> held;
    return held;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

bool processIsRunning(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // An open refused with access denied still means the process exists, only owned by someone
    // else.
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return alive;
#else
    if (pid <= 0)
        return false;
    // Signal 0 only checks that the process exists; EPERM means it exists under another user. A
    // pid of 0 or below is refused first, because kill would then address a process group.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

namespace {

bool syncHandle(int fd)
{
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

// The rename is only durable once the directory entry is on the disk.
// (Windows flushes directory changes with the file; nothing to do there.)
void syncDirectory(const QString &dir)
{
#ifndef Q_OS_WIN
    const QByteArray native = QFile::encodeName(dir);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(dir);
#endif
}

bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Writes all of data to fd; false with errno set when it could not.
bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
#ifdef Q_OS_WIN
        // _write takes an unsigned int count, so large buffers go out in pieces of at most 1 GiB.
        const int n = _write(fd, p, unsigned(std::min<qint64>(left, 1 << 30)));
#else
        const ssize_t n = ::write(fd, p, size_t(left));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that stores no bytes is reported as a full disk, so the caller always finds
            // an errno to report.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool closeHandle(int fd)
{
#ifdef Q_OS_WIN
    return _close(fd) == 0;
#else
    return ::close(fd) == 0;
#endif
}

const QString TempInfix = QStringLiteral(".kaspen-tmp-");

QRegularExpression temporaryPattern(const QString &fileName)
{
    // For "book.csv" it matches ".book.csv.kaspen-tmp-1234-aB3xY9", and capture 1 holds the
    // writer's pid, 1234.
    return QRegularExpression(QStringLiteral("^\\.%1%2(\\d+)-[A-Za-z0-9]{6}$")
                                  .arg(QRegularExpression::escape(fileName), QRegularExpression::escape(TempInfix)));
}

QString randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return s;
}

// Where a write of path lands: the target of a symbolic link, else path.
QString resolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}

// QLockFile does not say why it could not make its file: a file made and
// written the same way beside it tells the system's reason (a full disk, no
// permission, no such directory).
QString whyNoFileThere(const QString &lockPath)
{
    const QString probe = lockPath + QStringLiteral(".probe-") + QString::number(QCoreApplication::applicationPid());
    const QByteArray native = QFile::encodeName(probe);
    // O_EXCL never opens an existing file, and the pid in the probe name keeps two processes
    // apart; the probe is removed again in every case.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return systemReason(errno);
    int why = 0;
    if (!writeAll(fd, QByteArray::number(QCoreApplication::applicationPid())) || !syncHandle(fd))
        why = errno;
    closeHandle(fd);
    ::unlink(native.constData());
    // When the probe could be made, written and flushed, the system gave no reason and the text
    // says so.
    return why ? systemReason(why) : QStringLiteral("unknown error");
}

// Removes the stale temporary files of path; the caller holds its lock.
void removeStaleTemporaryFiles(const QString &path)
{
    for (const QString &stale : staleTemporaryFiles(path))
        QFile::remove(stale);
}

} // namespace

// --- FileLock ---------------------------------------------------------------

QString lockFilePath(const QString &path)
{
    const QFileInfo info(path);
    // "/data/book.csv" gives "/data/.book.csv.kaspen-lock".
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".kaspen-lock"));
}

FileLock::FileLock(const QString &path) : m_path(path), m_lockPath(lockFilePath(path)) {}

FileLock::~FileLock()
{
    unlock();
}

int FileLock::waitMs()
{
    return g_waitMs.load();
}

void FileLock::setWaitMs(int ms)
{
    g_waitMs.store(ms);
}

bool FileLock::lock()
{
    // A second lock() on an object that already holds the lock does nothing and reports success.
    if (m_locked)
        return true;
    m_error.clear();
    m_busy = false;
    {
        QMutexLocker guard(&g_heldMutex);
        auto it = heldLocks().find(m_lockPath);
        // The same thread holding this lock only raises the depth and takes no file; another
        // thread of this process goes on to the QLockFile and waits like any other process.
        if (it != heldLocks().end() && it->second.thread == QThread::currentThreadId()) {
            ++it->second.depth;
            m_nested = true;
            m_locked = true;
            return true;
        }
    }
    auto file = std::make_unique<QLockFile>(m_lockPath);
    // QLockFile itself takes over a lock file older than StaleMs, or one whose process has gone.
    file->setStaleLockTime(StaleMs);
    // Short, jittered waits between tries: QLockFile's own wait doubles its
    // sleep each time and loses the lock to fresher writers under load.
    const QDeadlineTimer deadline(waitMs());
    bool locked = file->tryLock(0);
    // Only a lock held by someone else is worth waiting for; any other error, such as no
    // permission, ends at once.
    while (!locked && file->error() == QLockFile::LockFailedError && !deadline.hasExpired()) {
        // Sleeps of 2 to 19 ms.
        QThread::msleep(2 + QRandomGenerator::global()->bounded(18));
        locked = file->tryLock(0);
    }
    if (!locked) {
        switch (file->error()) {
        case QLockFile::LockFailedError: {
            qint64 pid = 0;
            QString host, app;
            QString who = QStringLiteral("another program");
            // The holder's name and pid come from the lock file; when they cannot be read the
            // message names "another program".
            if (file->getLockInfo(&pid, &host, &app))
                who = QStringLiteral("another program (%1, process %2)").arg(app.isEmpty() ? QStringLiteral("?") : app).arg(pid);
            m_error = QStringLiteral("%1 is being changed by %2; it was left as it is. Try again in a moment.")
                          .arg(shown(m_path), who);
            m_busy = true;
            g_busy.fetch_add(1);
            break;
        }
        default: {
            m_error = QStringLiteral("the lock file %1 cannot be created (%2)").arg(shown(m_lockPath), whyNoFileThere(m_lockPath));
            g_failedWrites.fetch_add(1);
            break;
        }
        }
        return false;
    }
    m_file = std::move(file);
    m_locked = true;
    QMutexLocker guard(&g_heldMutex);
    // The outermost lock of this thread is recorded with depth 1; nested lock() calls raise it.
    heldLocks()[m_lockPath] = HeldLock{QThread::currentThreadId(), 1};
    return true;
}

void FileLock::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    QMutexLocker guard(&g_heldMutex);
    auto it = heldLocks().find(m_lockPath);
    // A nested lock only lowers the depth; the outer one keeps the lock file.
    if (m_nested) {
        m_nested = false;
        if (it != heldLocks().end())
            --it->second.depth;
        return;
    }
    if (it != heldLocks().end())
        heldLocks().erase(it);
    if (m_file)
        m_file->unlock();
    m_file.reset();
}

// --- Temporary files -----------------------------------------------------------

QStringList temporaryFilesOf(const QString &path)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    const QRegularExpression pattern = temporaryPattern(target.fileName());
    QStringList found;
    // The glob is a cheap first filter; the pattern then rejects names with any other tail, so a
    // user's file is never picked.
    const QStringList names = dir.entryList({QLatin1Char('.') + target.fileName() + TempInfix + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (pattern.match(name).hasMatch())
            found << dir.filePath(name);
    return found;
}

QStringList staleTemporaryFiles(const QString &path)
{
    const QFileInfo target(path);
    const QRegularExpression pattern = temporaryPattern(target.fileName());
    // Written before the lock now held was taken: not part of a write going on.
    const QFileInfo lockInfo(lockFilePath(path));
    // Without a lock file the current time serves, so every temporary file not newer than now
    // counts as old.
    const QDateTime lockTime = lockInfo.exists() ? lockInfo.lastModified() : QDateTime::currentDateTime();
    QStringList stale;
    for (const QString &file : temporaryFilesOf(path)) {
        const QFileInfo info(file);
        // The pid comes from the file name; a writer still running keeps its file, however old.
        const qint64 pid = pattern.match(info.fileName()).captured(1).toLongLong();
        if (info.lastModified() < lockTime && !processIsRunning(pid))
            stale << file;
    }
    return stale;
}

// --- DurableWriter -------------------------------------------------------------

DurableWriter::DurableWriter(const QString &target) : m_target(resolvedTarget(target)) {}

DurableWriter::~DurableWriter()
{
    discard();
}

bool DurableWriter::fail(const QString &why)
{
    m_error = why;
    g_failedWrites.fetch_add(1);
    return false;
}

bool DurableWriter::open()
{
    // Opening again drops any temporary file of an earlier open.
    discard();
    m_error.clear();
    const QFileInfo target(m_target);
    // The stem looks like "/data/.book.csv.kaspen-tmp-1234-", and six random characters complete
    // it.
    const QString stem = target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + TempInfix
                                                       + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-'));
    // The user's own file keeps its permissions; a new one gets the default.
    struct stat existing;
    const bool exists = ::stat(QFile::encodeName(m_target).constData(), &existing) == 0;
    // Up to 100 names are tried while they already exist; any other open error fails at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = stem + randomSuffix();
        const int flags = O_WRONLY | O_CREAT | O_EXCL
#ifdef O_CLOEXEC
                          | O_CLOEXEC
#endif
#ifdef Q_OS_WIN
                          | O_BINARY
#endif
            ;
        const int fd = ::open(QFile::encodeName(candidate).constData(), flags, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(systemReason(errno));
#ifndef Q_OS_WIN
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);
#else
        Q_UNUSED(exists);
#endif
        m_fd = fd;
        m_temp = candidate;
        m_size = 0;
        return true;
    }
    return fail(QStringLiteral("no temporary file could be made beside it"));
}

bool DurableWriter::write(const QByteArray &data)
{
    if (m_fd < 0)
        return fail(QStringLiteral("the file is not open"));
    if (writeAll(m_fd, data)) {
        // m_size counts only whole pieces, and a failed write cuts the file back to it.
        m_size += data.size();
        return true;
    }
    const int why = errno;
    // Whatever reached the file of this piece goes again.
#ifdef Q_OS_WIN
    _chsize_s(m_fd, m_size);
    _lseeki64(m_fd, m_size, SEEK_SET);
#else
    // Cutting back to m_size drops the partial piece, and the seek makes the next write start
    // right there.
    if (::ftruncate(m_fd, m_size) == 0)
        ::lseek(m_fd, m_size, SEEK_SET);
#endif
    return fail(systemReason(why));
}

bool DurableWriter::commit()
{
    if (m_fd < 0)
        return fail(QStringLiteral("the file is not open"));
    // The data reaches the disk before the rename can make it the file.
    if (!syncHandle(m_fd)) {
        const int why = errno;
        discard();
        return fail(systemReason(why));
    }
    // m_fd is cleared before the close, so discard() and the destructor never close it a second
    // time.
    const int fd = std::exchange(m_fd, -1);
    if (!closeHandle(fd)) {
        const int why = errno;
        QFile::remove(std::exchange(m_temp, QString()));
        return fail(systemReason(why));
    }
    // The lock is taken only for the rename and cleanup and is released when lock leaves scope; on
    // failure the temporary file goes and the target is untouched.
    FileLock lock(m_target);
    if (!lock.lock()) {
        QFile::remove(std::exchange(m_temp, QString()));
        m_error = lock.error();
        return false;
    }
    // The rename replaces the target in one step, so a reader sees either the old file or the new
    // one.
    if (!replaceFile(m_temp, m_target)) {
        const int why = errno;
        QFile::remove(std::exchange(m_temp, QString()));
        return fail(systemReason(why));
    }
    m_temp.clear();
    // The rename only survives a crash once the directory entry is flushed too.
    syncDirectory(QFileInfo(m_target).absolutePath());
    // Leftovers of writes that were killed before their rename.
    removeStaleTemporaryFiles(m_target);
    return true;
}

void DurableWriter::discard()
{
    if (m_fd >= 0)
        closeHandle(std::exchange(m_fd, -1));
    if (!m_temp.isEmpty())
        QFile::remove(std::exchange(m_temp, QString()));
    m_size = 0;
}

bool writeFileDurably(const QString &path, const QByteArray &data, QString *error)
{
    DurableWriter w(path);
    // Each step runs only when the one before it succeeded, so error() holds the reason of the
    // step that failed.
    if (w.open() && w.write(data) && w.commit())
        return true;
    if (error)
        *error = w.error();
    return false;
}

bool appendDurably(const QString &path, const QByteArray &data, QString *error,
                   const std::function<QByteArray(qint64, char)> &lead)
{
    auto fail = [error](int why) {
        if (error)
            *error = systemReason(why);
        g_failedWrites.fetch_add(1);
        return false;
    };
    int flags = O_RDWR | O_APPEND | O_CREAT;
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
#ifdef Q_OS_WIN
    flags |= O_BINARY;
#endif
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0)
        return fail(errno);
    struct stat st;
    // The size before the append is what lead sees and what a failed write cuts back to; when
    // fstat fails it counts as 0.
    const qint64 size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    QByteArray out;
    if (lead) {
        char last = 0;
#ifndef Q_OS_WIN
        // The last byte lets lead tell whether the file ends mid-line; on Windows it always stays
        // 0.
        if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1)
            last = 0;
#endif
        // A size of 0 might get a header line, and a last byte other than '\n' a line end first.
        out = lead(size, last);
    }
    out += data;
    // Lead and data go out in one append-mode write, so they land together at the end.
    if (!writeAll(fd, out) || !syncHandle(fd)) {
        const int why = errno;
        // Nothing of a write that failed part-way stays behind the last whole one.
#ifndef Q_OS_WIN
        if (::ftruncate(fd, size) == 0)
            ::fsync(fd);
#endif
        closeHandle(fd);
        return fail(why);
    }
    if (!closeHandle(fd))
        return fail(errno);
    return true;
}

QByteArray fileStamp(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Device and inode tell one file from another and size and mtime tell its versions; a rename
    // brings a new inode, so a durable write always gives a new stamp.
    QByteArray stamp = QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
        + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtime));
#ifdef Q_OS_LINUX
    // On Linux the nanoseconds of the mtime tell apart writes made within the same second.
    stamp += '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
#endif
    return stamp;
}

FileFailures fileFailures()
{
    // A snapshot of both counters; a front-end compares two snapshots taken around an operation.
    return FileFailures{g_busy.load(), g_failedWrites.load()};
}

void countWriteFailure()
{
    g_failedWrites.fetch_add(1);
}

} // namespace kaspen
