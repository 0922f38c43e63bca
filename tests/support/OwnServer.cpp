/*
 * Runs a private server through a shell script and controls its process by signals. The
 * constructor starts it and reads host, password and process id from files the script leaves in
 * the temporary folder; freeze, thaw and kill then use that id. An id of 0 means there is no
 * process to signal, the state after a successful kill().
 */
#include "support/OwnServer.h"

#include "core/Error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

namespace kestrel::test {

namespace {

const QString Script = QStringLiteral(KESTREL_SOURCE_DIR "/scripts/firebird-test-server.sh");

// The value of `export NAME=value` in the env file the script writes.
QString exported(const QByteArray& env, const char* name) {
    // The multiline option lets ^ and $ match at each line of the file. A name that is not there
    // gives an empty string.
    const QRegularExpression line(QStringLiteral("^export %1=(.*)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(env)).captured(1).trimmed();
}

} // namespace

OwnServer::OwnServer() {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {Script, QStringLiteral("start"), dir_.path()});
    // waitForFinished is false both when bash cannot be started and when the minute runs out.
    if (!script.waitForFinished(60000) || script.exitCode() != 0)
        throw Error(QStringLiteral("The own test server did not start: ") +
                    QString::fromLocal8Bit(script.readAll()));
    QFile env(dir_.filePath(QStringLiteral("env")));
    QFile pid(dir_.filePath(QStringLiteral("server.pid")));
    if (!env.open(QIODevice::ReadOnly) || !pid.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The own test server left no env or pid file in ") +
                    dir_.path());
    const QByteArray vars = env.readAll();
    host_ = exported(vars, "KESTREL_TEST_FB_HOST");
    password_ = exported(vars, "KESTREL_TEST_FB_PASSWORD");
    pid_ = pid.readAll().trimmed().toLong();
}

// A stopped process cannot act on an ordinary request to end, so it is continued before the stop
// script runs. The folder is a member and is removed only after this body, so the script still
// finds its files.
OwnServer::~OwnServer() {
    thaw();
    QProcess script;
    script.start(QStringLiteral("bash"), {Script, QStringLiteral("stop"), dir_.path()});
    script.waitForFinished(60000);
}

// The check matters: signalling process 0 would stop the test's own process group.
void OwnServer::freeze() {
    if (pid_ > 0)
        ::kill(pid_t(pid_), SIGSTOP);
}

void OwnServer::thaw() {
    if (pid_ > 0)
        ::kill(pid_t(pid_), SIGCONT);
}

// A negative id addresses the whole group; if that fails, the process alone is killed. A second
// call does nothing.
void OwnServer::kill() {
    if (pid_ <= 0)
        return;
    if (::kill(-pid_t(pid_), SIGKILL) != 0) // its process group, as the stop script does
        ::kill(pid_t(pid_), SIGKILL);
    // Not this process's child: gone once /proc no longer lists it, or lists it as a zombie.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid_);
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // Opened anew each round for the current state, which follows the name in parentheses, as
        // in "4242 (name) Z 1".
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().contains(") Z "))
            break;
        QThread::msleep(10);
    }
    if (deadline.hasExpired())
        throw Error(QStringLiteral("The own test server did not end within 5 s of SIGKILL"));
    // Cleared once the process is gone, because the system may give its number to another process
    // that a later thaw() would signal.
    pid_ = 0;
    QFile::remove(dir_.filePath(QStringLiteral("server.pid"))); // nothing left for stop to wait on
}

QString OwnServer::remotePath(const QString& fileName) const {
    return host_ + u':' + dir_.filePath(QStringLiteral("data/") + fileName);
}

} // namespace kestrel::test
