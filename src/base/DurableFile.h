#pragma once
// Files that survive crashes, full disks and a second writer.
//
// Whole-file writes: the new text goes to a temporary file beside the
// target, its data is flushed to the disk, the temporary file is renamed
// over the target, and then the directory itself is flushed so that the
// rename is on the disk too. A reader sees the old file or the new one,
// never a torn one, and a write that fails (a full disk) leaves the old file
// as it was and says why.
//
// Temporary files are named ".<name>.kaspen-tmp-<pid>-XXXXXX", a name no
// person would give a file. Only such files are ever removed: by the next
// write of the same target that succeeds, when they are older than the lock
// it holds and the process that wrote them has gone. Every other file beside
// the target (the user's "<name>.backup", "<name>.orig01" ...) stays.
//
// Changes of one file by several processes (two kaspen-cli runs, the window
// and kaspen-cli) take an exclusive lock for the whole read-modify-write:
// a lock file ".<name>.kaspen-lock" beside the target. A lock whose process
// has gone, or that is older than the stale-lock time-out, is taken over.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

namespace kaspen {

// --- Locks -------------------------------------------------------------------

// The lock of one file. Locks of the same file nest within one thread (an
// operation that holds it may call another that takes it again).
class FileLock {
public:
    explicit FileLock(const QString &path); // does not lock yet
    ~FileLock();                            // unlocks
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Waits up to waitMs() for the lock; false when another process kept it
    // that long or no lock file can be made (error() says which).
    bool lock();
    bool isLocked() const { return m_locked; }
    // Why lock() failed: when busy(), a sentence naming the file and who
    // holds it; else the reason no lock file could be made.
    QString error() const { return m_error; }
    // True when lock() failed because another process held the lock.
    bool busy() const { return m_busy; }

    // How long lock() waits (a few seconds; tests may shorten it).
    static int waitMs();
    static void setWaitMs(int ms);
    // A lock older than this is taken over even when its process still runs.
    static constexpr int StaleMs = 30000;

private:
    void unlock();

    QString m_path;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_file; // null while unlocked or nested
    bool m_locked = false;
    bool m_nested = false;
    bool m_busy = false;
    QString m_error;
};

// The lock file of path: ".<name>.kaspen-lock" in the same directory.
QString lockFilePath(const QString &path);

// --- Whole-file writes ---------------------------------------------------------

// A file written through a temporary file beside it: open(), any number of
// write()s, then commit() makes it the target, or discard() (and the
// destructor) drops it, leaving the target untouched.
class DurableWriter {
public:
    explicit DurableWriter(const QString &target);
    ~DurableWriter();
    DurableWriter(const DurableWriter &) = delete;
    DurableWriter &operator=(const DurableWriter &) = delete;

    bool open();
    // Writes all of data or nothing: a write that fails part-way is cut off
    // again, so the temporary file holds whole pieces only.
    bool write(const QByteArray &data);
    // The bytes written so far.
    qint64 size() const { return m_size; }
    // Flushes the data to the disk and renames the temporary file over the
    // target, under the target's lock; then removes stale temporary files.
    bool commit();
    void discard();
    bool isOpen() const { return m_fd >= 0; }
    // Why the last step failed (the system's reason).
    QString error() const { return m_error; }
    // The file that commit() replaces (a symbolic link's target).
    QString target() const { return m_target; }
    QString temporaryPath() const { return m_temp; }

private:
    bool fail(const QString &why);

    QString m_target;
    QString m_temp;
    int m_fd = -1;
    qint64 m_size = 0;
    QString m_error;
};

// True when every byte reached the disk under path; otherwise false and the
// reason in *error (the old file is then unchanged).
bool writeFileDurably(const QString &path, const QByteArray &data, QString *error = nullptr);

// Appends data at the end of path in one write in append mode and flushes it
// to the disk; the caller holds the file's lock. lead(size, lastByte) gives
// what goes in front of data (a header for an empty file, a line end after a
// line cut short); lastByte is 0 for an empty file.
bool appendDurably(const QString &path, const QByteArray &data, QString *error = nullptr,
                   const std::function<QByteArray(qint64 size, char lastByte)> &lead = {});

// Temporary files of path that were ours: full paths of every
// ".<name>.kaspen-tmp-<pid>-XXXXXX" beside it.
QStringList temporaryFilesOf(const QString &path);
// Those of them left by processes that have gone and older than the lock
// file of path: what the next successful write removes.
QStringList staleTemporaryFiles(const QString &path);

// What tells one version of a file from the next (its identity, size and
// modification time to the nanosecond); empty for a missing file. A write
// through a temporary file always gives a new stamp.
QByteArray fileStamp(const QString &path);

// True while a process of this id runs on this machine.
bool processIsRunning(qint64 pid);

// --- Failures for front-ends -----------------------------------------------------

// How many lock waits ended because another process held the lock, and how
// many writes failed, in this process so far. A front-end that only sees
// "false" from an operation tells a busy or a failed file from a refusal by
// comparing the counts before and after it.
struct FileFailures {
    int busy = 0;
    int writes = 0;
};
FileFailures fileFailures();
// For writers outside this file (counted as a failed write).
void countWriteFailure();

} // namespace kaspen
