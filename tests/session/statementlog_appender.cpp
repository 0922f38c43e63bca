// A second copy of the program's statement log file writer, for the tests of the file:
//
// statementlog_appender PATH TAG COUNT
//     appends COUNT events through StatementLogFile whose login field is TAG and whose outcome
//     field is "done <n>", n = 1 ... COUNT; exit status 1, with the reason on standard error,
//     when a line could not be written.
// statementlog_appender --events PATH FULL COMMAND...
//     runs a StatementLog with the file PATH through COMMANDs, and prints one line per command:
//     "<failures> <lines not written>" (StatementLog::fileFailures, unwrittenLines), then a tab
//     and fileError(). The statements are "grant select on <about 400 bytes> to N<n>", n = 1,
//     2, ... over the whole run. FULL says how the file system fills: "limit" by this process's
//     file size limit (RLIMIT_FSIZE, with SIGXFSZ ignored, as a full disk would), "space:FILE"
//     by the file FILE on the same file system as PATH. The commands:
//       done=K    K statements sent together (statementsDone; one line each, in one write)
//       commit    the open transaction committed
//       full=N    the file system full but for N bytes (for "space:FILE": FILE grows until no
//                 byte is left, then gives back N)
//       freed     the file system with room again
#include "session/StatementLog.h"
#include "session/StatementLogFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using kestrel::session::StatementLog;
using kestrel::session::StatementLogFile;

namespace {

// About 400 bytes a line, with a tab and a line break inside the statement.
QString longName() {
    return QStringLiteral("\"Заказы\tс\nпереносом\" ").repeated(12);
}

int appendCount(const char* path, const char* tagText, const char* countText) {
    StatementLogFile file(QString::fromLocal8Bit(path));
    const QString tag = QString::fromLocal8Bit(tagText);
    const int count = QString::fromLatin1(countText).toInt();
    const QString name = longName();
    for (int n = 1; n <= count; ++n) {
        if (!file.append({QStringLiteral("2026-01-01T00:00:00.000+00:00"), QStringLiteral("db"),
                          tag, QStringLiteral("grant select on %1 to %2").arg(name, tag),
                          QStringLiteral("done %1").arg(n)})) {
            std::fprintf(stderr, "%s\n", qPrintable(file.error()));
            return 1;
        }
    }
    return 0;
}

bool setLimit(rlim_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Grows `filler` until the file system has no byte left, then shrinks it by `leave` bytes.
bool fill(const QString& filler, qint64 leave) {
    const int fd = ::open(QFile::encodeName(filler).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char zeros[4096] = {};
    while (::write(fd, zeros, sizeof zeros) > 0) {
    }
    const bool full = errno == ENOSPC;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const bool shrunk = ::ftruncate(fd, size > leave ? size - leave : 0) == 0;
    ::close(fd);
    return full && shrunk;
}

int runEvents(const QString& path, const QString& full, const QStringList& commands) {
    std::signal(SIGXFSZ, SIG_IGN);
    const bool byLimit = full == QLatin1String("limit");
    const QString filler = byLimit ? QString() : full.section(u':', 1);
    if (!byLimit && (!full.startsWith(QLatin1String("space:")) || filler.isEmpty()))
        return 2;
    StatementLog log;
    log.setConnection(QStringLiteral("127.0.0.1/3050:/data/shop.fdb"), QStringLiteral("SYSDBA"), 3);
    log.setFile(path);
    const QString name = longName();
    int next = 1;
    for (const QString& command : commands) {
        const QString verb = command.section(u'=', 0, 0);
        const QString value = command.section(u'=', 1);
        if (verb == QLatin1String("done")) {
            QStringList statements;
            for (int i = value.toInt(); i > 0; --i)
                statements << QStringLiteral("grant select on %1 to N%2").arg(name).arg(next++);
            log.statementsDone(statements);
        } else if (verb == QLatin1String("commit")) {
            log.committed();
        } else if (verb == QLatin1String("full")) {
            const bool filled = byLimit
                                    ? setLimit(rlim_t(QFileInfo(path).size() + value.toLongLong()))
                                    : fill(filler, value.toLongLong());
            if (!filled)
                return 3;
        } else if (verb == QLatin1String("freed")) {
            if (!(byLimit ? setLimit(RLIM_INFINITY) : QFile::remove(filler)))
                return 3;
        } else {
            return 2;
        }
        std::printf("%d %d\t%s\n", log.fileFailures(), log.unwrittenLines(),
                    qPrintable(log.fileError()));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--events") {
        QStringList commands;
        for (int i = 4; i < argc; ++i)
            commands << QString::fromLocal8Bit(argv[i]);
        return runEvents(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         commands);
    }
    if (argc != 4)
        return 2;
    return appendCount(argv[1], argv[2], argv[3]);
}
