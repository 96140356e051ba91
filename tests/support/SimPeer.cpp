/*
 * Waiting is done by running the event loop, so signals and timers keep firing while a test polls.
 * PtyPair and SimProcess start their external process in the constructor, report success through
 * ok(), and stop it on destruction: first terminate, then kill once a timeout passes. runCli runs
 * the command-line program to its end and collects its exit code and output.
 */
#include "support/SimPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace kaspen::test {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // The event loop is polled every 5 ms. The time is checked only after cond() fails, so a
        // condition that already holds returns true even with a timeout of 0.
        spin(5);
    }
    return true;
}

QString simExecutable()
{
    return QStringLiteral(KASPEN_BIN_DIR "/kaspen-sim");
}

PtyPair::PtyPair()
{
    const QString link = QStringLiteral("pty,raw,echo=0,link=%1");
    // The link= option puts a symlink to each raw pty without echo at a() and b() inside the
    // temporary directory. The existence check below waits for those two links.
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), link.arg(a()), link.arg(b())});
    if (!m_socat.waitForStarted(3000))
        return;
    m_ok = waitUntil([this] { return QFileInfo::exists(a()) && QFileInfo::exists(b()); }, 5000);
}

PtyPair::~PtyPair()
{
    stop();
}

void PtyPair::stop()
{
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000))
            m_socat.kill();
        // The second wait, after a possible kill, lets the process be reaped before the QProcess
        // is destroyed.
        m_socat.waitForFinished(1000);
    }
}

bool PtyPair::running() const
{
    return m_socat.state() == QProcess::Running;
}

SimProcess::SimProcess(const QStringList &args)
{
    m_proc.start(simExecutable(), args);
    if (!m_proc.waitForStarted(3000))
        return;
    // It reports on stderr once the port is open.
    m_ok = waitUntil([this] {
        m_err += m_proc.readAllStandardError();
        // Waiting ends on the " on " report or on an early exit. The state check after the wait
        // then leaves a sim that has already exited marked as not ok.
        return m_err.contains(" on ") || m_proc.state() == QProcess::NotRunning;
    }, 5000) && m_proc.state() == QProcess::Running;
}

SimProcess::~SimProcess()
{
    stop();
}

int SimProcess::stop()
{
    // A process that has already ended gives its own exit code, or -1 if it crashed.
    if (m_proc.state() == QProcess::NotRunning)
        return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
    m_proc.terminate();
    if (!waitUntil([this] { return m_proc.state() == QProcess::NotRunning; }, 5000)) {
        m_proc.kill();
        m_proc.waitForFinished(1000);
        return -1;
    }
    return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
}

bool SimProcess::running() const
{
    return m_proc.state() == QProcess::Running;
}

QByteArray SimProcess::errorOutput()
{
    m_err += m_proc.readAllStandardError();
    return m_err;
}

CliRun runCli(const QStringList &args, int timeoutMs, const QProcessEnvironment *env)
{
    QProcess p;
    if (env)
        p.setProcessEnvironment(*env);
    p.start(QStringLiteral(KASPEN_BIN_DIR "/kaspen-cli"), args);
    CliRun r;
    if (!p.waitForStarted(5000))
        return r;
    // A run that hangs past timeoutMs is killed, and r is returned as it was made: exit code -1
    // and no output.
    if (!waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

CliRun addLoggerOne(const QString &dataDir)
{
    return runCli({"--data-dir", dataDir, "phonebook", "add", "--id", "1", "--phone", "0123456789", "--enquiry", "111111",
                   "--setup", "222222"});
}

} // namespace kaspen::test
