#include "support/OwnServer.h"

#include "core/Error.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>

namespace kestrel::test {

namespace {

const QString Script = QStringLiteral(KESTREL_SOURCE_DIR "/scripts/firebird-test-server.sh");

// The value of `export NAME=value` in the env file the script writes.
QString exported(const QByteArray& env, const char* name) {
    const QRegularExpression line(QStringLiteral("^export %1=(.*)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(env)).captured(1).trimmed();
}

} // namespace

OwnServer::OwnServer() {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {Script, QStringLiteral("start"), dir_.path()});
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

OwnServer::~OwnServer() {
    thaw();
    QProcess script;
    script.start(QStringLiteral("bash"), {Script, QStringLiteral("stop"), dir_.path()});
    script.waitForFinished(60000);
}

void OwnServer::freeze() {
    if (pid_ > 0)
        ::kill(pid_t(pid_), SIGSTOP);
}

void OwnServer::thaw() {
    if (pid_ > 0)
        ::kill(pid_t(pid_), SIGCONT);
}

} // namespace kestrel::test
