/*
 * Turns statement events into escaped, tab-separated lines and appends them in batches to a file
 * shared by several processes. Each append opens the file, checks what was really opened, takes
 * the lock, writes once and closes again, so no descriptor or lock is held between calls. Failures
 * come in two kinds: refuse() is permanent for the object, while the others only set error_ and
 * let the next call try again. A successful write clears error_.
 */
#include "session/StatementLogFile.h"

#include "core/ShellWord.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel::session {

QString StatementLogFile::defaultPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Quillon/Kestrel/statements.log");
}

// The backslash is escaped as well, since otherwise a field holding a backslash followed by "t"
// would be read back as a tab. An empty list still gives a line end.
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
    // Splitting before unescaping is correct because lineOf() leaves no raw tab inside a field;
    // each one left is a separator.
    for (const QString& escaped : QString::fromUtf8(line).split(u'\t')) {
        QString field;
        for (int i = 0; i < escaped.size(); ++i) {
            // A backslash at the very end has nothing to escape and is kept as it is.
            if (escaped[i] != u'\\' || i + 1 == escaped.size()) {
                field += escaped[i];
                continue;
            }
            // Stepping over the escaped character keeps it from starting another escape: two
            // backslashes and a "t" give one backslash and a "t".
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

namespace {

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor number twice, the second time perhaps hitting a file
    // opened since.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a file of `mode` is, in words, when it is not a regular file.
QString kindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

// Takes the exclusive lock of the copies that append to the file, waiting up to about two
// seconds for the copy holding it (its lock lasts one write).
bool lockExclusive(int fd) {
    // 200 tries with 10 ms between them make the two seconds. LOCK_NB returns at once when the
    // lock is held, which is what allows a limit on the wait.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(10000);
    }
    // The caller builds its message from errno, which usleep() may have changed.
    errno = EWOULDBLOCK;
    return false;
}

} // namespace

// Returns false in every case, so appendLines() can return its result directly.
bool StatementLogFile::refuse(const QString& reason) {
    refused_ = true;
    // Both texts go into one arg() call, so a "%2" within the path is not taken for a placeholder.
    error_ = QStringLiteral("%1 %2; no statement is written to it until Kestrel starts again")
                 .arg(path_, reason);
    return false;
}

bool StatementLogFile::appendLines(const QList<QStringList>& lines) {
    if (refused_)
        return false;
    // The text is ready before the file is opened, which keeps the time under the lock down to the
    // write itself.
    QByteArray text;
    for (const QStringList& fields : lines)
        text += lineOf(fields);
    const QByteArray name = QFile::encodeName(path_);
    // O_NOFOLLOW: a link in the file's place is not followed; O_NONBLOCK: a named pipe with no
    // reader fails at once rather than holding the program (no effect on a regular file).
    const auto open = [&] {
        return ::open(
            name.constData(),
            O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    };
    int opened = open();
    // O_CREAT makes a missing file, so ENOENT here points to a missing folder. It is created and
    // the open is tried once more.
    if (opened < 0 && errno == ENOENT) {
        const QString folder = QFileInfo(path_).absolutePath();
        if (!QDir().mkpath(folder)) {
            error_ = QStringLiteral("Cannot create the folder %1").arg(folder);
            return false;
        }
        opened = open();
    }
    if (opened < 0) {
        // Saved because lstat() below may overwrite errno.
        const int openErrno = errno;
        struct stat status {};
        // These are the errors open() gives for a link, a pipe without a reader or a socket, and a
        // folder. lstat() must confirm it before the refusal, as that is permanent; otherwise the
        // error counts as a passing one.
        if ((openErrno == ELOOP || openErrno == ENXIO || openErrno == EISDIR) &&
            ::lstat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            return refuse(QStringLiteral("is %1, not a regular file").arg(kindOf(status.st_mode)));
        error_ = QStringLiteral("%1: %2").arg(path_, errnoText(openErrno));
        return false;
    }
    const Descriptor fd(opened);
    struct stat status {};
    // Asks about the open descriptor, not the path, so the checks hold for the very file written
    // below even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &status) != 0) {
        error_ = QStringLiteral("%1: %2").arg(path_, errnoText(errno));
        return false;
    }
    // Reached by things that do open for writing, such as a named pipe that has a reader.
    if (!S_ISREG(status.st_mode))
        return refuse(QStringLiteral("is %1, not a regular file").arg(kindOf(status.st_mode)));
    if (status.st_uid != ::geteuid())
        return refuse(QStringLiteral("is owned by another user (uid %1)").arg(status.st_uid));
    // Mode 0644 leaves 044 under this mask and is refused; 0600 leaves 0. A file created above
    // passes, as the umask can only take bits away.
    if ((status.st_mode & 077) != 0)
        return refuse(QStringLiteral("may be read by other users; make it yours only with "
                                     "chmod 600 %1")
                          .arg(shellWord(path_)));
    // Needed for the truncation below: without the lock, another copy could append after a short
    // write and lose its lines to the cut.
    if (!lockExclusive(fd.get())) {
        error_ = QStringLiteral("%1: cannot lock it: %2").arg(path_, errnoText(errno));
        return false;
    }
    ssize_t written;
    // Repeats only when a signal came before any byte was written. A short write is not continued
    // but taken back.
    do
        written = ::write(fd.get(), text.constData(), size_t(text.size()));
    while (written < 0 && errno == EINTR);
    const int writeErrno = errno;
    if (written == text.size()) {
        error_.clear();
        return true; // the lock goes with the descriptor
    }
    if (written < 0) {
        error_ = QStringLiteral("%1: %2").arg(path_, errnoText(writeErrno));
        return false;
    }
    // Cut short: O_APPEND put the bytes at the end, and the offset is now just after them.
    const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
    // If 300 of 500 bytes went into a file of 1000, end is 1300 and the file is cut back to 1000.
    // A failed lseek() gives -1, which is less than written, so ftruncate() is not called.
    if (end < written || ::ftruncate(fd.get(), end - written) != 0) {
        error_ = QStringLiteral("%1: only %2 of %3 bytes fit, and they could not be taken back: "
                                "%4")
                     .arg(path_)
                     .arg(written)
                     .arg(text.size())
                     .arg(errnoText(errno));
        return false;
    }
    error_ = QStringLiteral("%1: only %2 of %3 bytes fit (the file system is full or the file "
                            "too large); nothing was written")
                 .arg(path_)
                 .arg(written)
                 .arg(text.size());
    return false;
}

} // namespace kestrel::session
