/*
 * Builds the text of the two log panes, newest entry first, and appends lines to the setup log
 * file. Pane entries are prepended under a dated header, and the Data Logs copy of a reply
 * shortens long status values. The setup log path defaults to the temporary directory, and moves
 * to a private runtime directory when the temporary one is writable by others. Each append opens
 * the file without following links and checks its owner, type and link count before writing.
 */
#include "session/LogPanes.h"
#include "base/Clock.h"
#include "protocol/ReplyItems.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kaspen {

QByteArray prependPaneEntry(const QByteArray &previous, const QByteArray &text, const QDateTime &when)
{
    // Previous "A" and text "B" give the header, CRLF, "B", CRLF CRLF, a space, then "A".
    return formatTime(when, PaneEntryHeader) + "\r\n" + text + "\r\n\r\n " + previous;
}

namespace {
void shortenValue(QByteArray &copy, const QByteArray &value)
{
    // Every occurrence of a value of ten or more bytes is cut to its first six bytes; shorter
    // values stay as they are.
    if (value.size() >= 10)
        copy.replace(value, value.left(6));
}
} // namespace

QByteArray dataLogsCopy(const QByteArray &reply)
{
    if (reply == "initialize succesed!")
        return "Initialization Completed!";
    QByteArray copy = reply;
    // For STA, STS and STC records only the reply's first value is shortened; for STD, the value
    // at each record's own position is.
    if (copy.contains("STA:") || copy.contains("STS:") || copy.contains("STC"))
        shortenValue(copy, GetItemValue(copy, ":", 0).value);
    int at = copy.indexOf("STD:");
    while (at >= 0) {
        shortenValue(copy, GetItemValue(copy, ":", at).value);
        // The search resumes past the marker just found, so each STD: is handled once.
        at = copy.indexOf("STD:", at + 4);
    }
    return copy;
}

namespace {
QString g_setupLogPath;
bool g_setupLogTold = false;

// True for a directory every user may write to (the shared /tmp).
bool sharedDirectory(const QString &dir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dir);
    return false;
#else
    struct stat st;
    // Any directory with the others-write bit counts as shared; a failing stat counts as not
    // shared.
    return ::stat(QFile::encodeName(dir).constData(), &st) == 0 && (st.st_mode & S_IWOTH);
#endif
}

// $XDG_RUNTIME_DIR when it is a directory of this user's that no one else
// may enter; empty otherwise.
QString privateRuntimeDirectory()
{
#ifdef Q_OS_WIN
    return QString();
#else
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st;
    // Rejected when unset, a symbolic link (lstat does not follow it), not a directory, owned by
    // another effective user, or open to group or others.
    if (dir.isEmpty() || ::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid() || (st.st_mode & 077))
        return QString();
    return dir;
#endif
}

// Why the file at fd must not be written; empty when it may.
QString refusalOf(int fd, const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
    Q_UNUSED(path);
    return QString();
#else
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("The setup log %1 cannot be examined: its lines are not written.").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("The setup log %1 is not a plain file: its lines are not written.").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("The setup log %1 belongs to another user: its lines are not written.").arg(path);
    if (st.st_nlink > 1)
        return QStringLiteral("The setup log %1 has another name too: its lines are not written.").arg(path);
    // Group and other permission bits are removed rather than the file being refused.
    if (st.st_mode & 077)
        ::fchmod(fd, 0600);
    return QString();
#endif
}
} // namespace

QString SetupLog::defaultPath()
{
    QString dir = QDir::tempPath();
    // The temporary directory stays in use when no private runtime directory qualifies.
    if (sharedDirectory(dir)) {
        const QString runtime = privateRuntimeDirectory();
        if (!runtime.isEmpty())
            dir = runtime;
    }
    return QDir::toNativeSeparators(dir + QLatin1Char('/') + QStringLiteral("SetupLog.txt"));
}

QString SetupLog::path()
{
    return g_setupLogPath.isEmpty() ? defaultPath() : g_setupLogPath;
}

void SetupLog::setPath(const QString &p)
{
    g_setupLogPath = p;
    g_setupLogTold = false;
}

bool SetupLog::append(const QByteArray &text, const QDateTime &when, QString *notice)
{
    const QString p = path();
    auto skip = [notice](const QString &why) {
        // Only the first reason in a run reaches *notice, until setPath resets the flag; open
        // failures other than a link give no notice.
        if (notice && !g_setupLogTold && !why.isEmpty()) {
            *notice = why;
            g_setupLogTold = true;
        }
        return false;
    };
    int flags = O_WRONLY | O_APPEND | O_CREAT;
#ifdef O_NOFOLLOW
    flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC; // a link is refused; a pipe never blocks
#endif
    // Mode 0600 applies only when the file is created here.
    const int fd = ::open(QFile::encodeName(p).constData(), flags, 0600);
    if (fd < 0) {
#ifdef ELOOP
        if (errno == ELOOP)
            return skip(QStringLiteral("The setup log %1 is a symbolic link: it is not followed and its lines are "
                                       "not written.")
                            .arg(p));
#endif
        return skip(QString());
    }
    const QString refusal = refusalOf(fd, p);
    if (!refusal.isEmpty()) {
        ::close(fd);
        return skip(refusal);
    }
    const QByteArray line = formatTime(when, "%Y-%m-%d %H:%M:%S") + "  " + text + "\r\n";
    // A short write counts as failure, even though part of the line may already be in the file.
    const bool ok = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    return ok;
}

} // namespace kaspen
