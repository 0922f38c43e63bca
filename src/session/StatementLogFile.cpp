#include "session/StatementLogFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrel::session {

QString StatementLogFile::defaultPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Quillon/Kestrel/statements.log");
}

QByteArray StatementLogFile::lineOf(const QStringList& fields) {
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u'\t';
        for (QChar c : fields[i]) {
            switch (c.unicode()) {
            case '\\':
                line += QStringLiteral("\\\\");
                break;
            case '\t':
                line += QStringLiteral("\\t");
                break;
            case '\r':
                line += QStringLiteral("\\r");
                break;
            case '\n':
                line += QStringLiteral("\\n");
                break;
            default:
                line += c;
            }
        }
    }
    return line.toUtf8() + '\n';
}

QStringList StatementLogFile::fieldsOf(const QByteArray& line) {
    QStringList fields;
    for (const QString& escaped : QString::fromUtf8(line).split(u'\t')) {
        QString field;
        for (int i = 0; i < escaped.size(); ++i) {
            if (escaped[i] != u'\\' || i + 1 == escaped.size()) {
                field += escaped[i];
                continue;
            }
            const QChar next = escaped[++i];
            field += next == u't'   ? QChar(u'\t')
                     : next == u'r' ? QChar(u'\r')
                     : next == u'n' ? QChar(u'\n')
                                    : next;
        }
        fields << field;
    }
    return fields;
}

bool StatementLogFile::appendLines(const QList<QStringList>& lines) {
    QByteArray line;
    for (const QStringList& fields : lines)
        line += lineOf(fields);
    const QByteArray name = QFile::encodeName(path_);
    const auto open = [&] {
        return ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    };
    int fd = open();
    if (fd < 0 && errno == ENOENT) {
        const QString folder = QFileInfo(path_).absolutePath();
        if (!QDir().mkpath(folder)) {
            error_ = QStringLiteral("Cannot create the folder %1").arg(folder);
            return false;
        }
        fd = open();
    }
    if (fd < 0) {
        error_ = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ssize_t written;
    do
        written = ::write(fd, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
    const int writeErrno = errno;
    ::close(fd);
    if (written != line.size()) {
        error_ = QStringLiteral("%1: %2").arg(
            path_, written < 0 ? QString::fromLocal8Bit(std::strerror(writeErrno))
                               : QStringLiteral("short write"));
        return false;
    }
    error_.clear();
    return true;
}

} // namespace kestrel::session
