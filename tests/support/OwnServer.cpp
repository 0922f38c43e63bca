#include "support/OwnServer.h"

#include "core/Error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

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

// Runs the script with `command` on `dir` and waits at most a minute for it; true when it ended
// with status 0. Its output (standard output and error) goes to `output` when given. Started with
// posix_spawn, not QProcess: Qt's child shares this process's memory until it executes (vfork
// semantics) and makes C library calls there that ThreadSanitizer intercepts on the parent
// thread's own record, which then stays wrong for the rest of the test (the calls that thread
// hands to others are reported as races).
bool runScript(const char* command, const QString& dir, QByteArray* output = nullptr) {
    QTemporaryFile log;
    if (!log.open())
        return false;
    const QByteArray script = QFile::encodeName(Script);
    const QByteArray folder = QFile::encodeName(dir);
    const QByteArray logName = QFile::encodeName(log.fileName());
    std::vector<char*> argv{const_cast<char*>("bash"), const_cast<char*>(script.constData()),
                            const_cast<char*>(command), const_cast<char*>(folder.constData()),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logName.constData(),
                                     O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "bash", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    int status = 0;
    pid_t ended = 0;
    const QDeadlineTimer deadline(60000);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        QThread::msleep(10);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (output)
        *output = log.readAll();
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

OwnServer::OwnServer() {
    QByteArray output;
    if (!runScript("start", dir_.path(), &output))
        throw Error(QStringLiteral("The own test server did not start: ") +
                    QString::fromLocal8Bit(output));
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

OwnServer::~OwnServer() {
    thaw();
    runScript("stop", dir_.path());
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
