/*
 * Reads a whole file into memory after judging it twice: by its path before opening, then by the
 * open descriptor, so that what is read is what was judged. Both checks go through classify, and
 * every refusal is a FileContents built by failed, which leaves the bytes empty. The size limit is
 * applied once more during the reading, because a file can grow after fstat.
 */
#include "settings/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel::settings {

namespace {

FileContents failed(FileContents::Problem problem, const QString& detail = {}, qint64 size = 0) {
    FileContents contents;
    contents.problem = problem;
    contents.detail = detail;
    contents.size = size;
    return contents;
}

// strerror gives its text in the encoding of the locale, hence fromLocal8Bit. Pass errno straight
// from the failed call, before another call can change it.
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stat says of the thing at the path, as a problem; None for a regular file.
FileContents classify(const struct stat& status, qint64 maxBytes) {
    if (S_ISDIR(status.st_mode))
        return failed(FileContents::Problem::Folder);
    if (!S_ISREG(status.st_mode))
        return failed(FileContents::Problem::Special, specialFileKind(status.st_mode));
    if (status.st_size > maxBytes)
        return failed(FileContents::Problem::TooLarge, {}, status.st_size);
    return {};
}

} // namespace

QString specialFileKind(unsigned mode) {
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("RegularFile", "именованный канал");
    if (S_ISCHR(mode))
        return QCoreApplication::translate("RegularFile", "символьное устройство");
    if (S_ISBLK(mode))
        return QCoreApplication::translate("RegularFile", "блочное устройство");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("RegularFile", "сокет");
    return QCoreApplication::translate("RegularFile", "особый файл");
}

FileContents readRegularFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // stat follows symbolic links, so a link is judged by its target, and a link to nothing gives
    // ENOENT and counts as Missing.
    if (::stat(name.constData(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return failed(FileContents::Problem::Missing);
        return failed(FileContents::Problem::Unreadable, systemReason(error));
    }
    if (FileContents found = classify(status, maxBytes);
        found.problem != FileContents::Problem::None)
        return found;

    // O_NONBLOCK: if a pipe has taken the file's place since the stat, opening it does not wait
    // for a writer; fstat below then refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failed(FileContents::Problem::Unreadable, systemReason(errno));
    FileContents contents;
    if (::fstat(fd, &status) != 0) {
        contents = failed(FileContents::Problem::Unreadable, systemReason(errno));
    } else if (contents = classify(status, maxBytes);
               contents.problem == FileContents::Problem::None) {
        // Read at most one byte more than allowed, so that a file that has grown is noticed.
        contents.bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype filled = 0;
        // The buffer starts one byte larger than the size fstat gave, so a file that has not grown
        // needs no second allocation: 100 bytes go into a buffer of 101, and the next read returns
        // 0 and ends the loop.
        while (filled < contents.bytes.size()) {
            const ssize_t count =
                ::read(fd, contents.bytes.data() + filled, size_t(contents.bytes.size() - filled));
            // A signal interrupted the read before any byte came; nothing is lost by asking again.
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                // The assignment also drops the bytes read so far, so a partial file is not
                // returned.
                contents = failed(FileContents::Problem::Unreadable, systemReason(errno));
                break;
            }
            if (count == 0)
                break;
            filled += count;
            // A full buffer means the file is longer than fstat said, so it doubles up to maxBytes
            // + 1. With a limit of 1000 and a first size of 100 it goes 101, 202, 404, 808, 1001;
            // once 1001 bytes are filled it stays as it is and the loop ends.
            if (filled == contents.bytes.size() && filled <= maxBytes)
                contents.bytes.resize(std::min<qsizetype>(filled * 2, maxBytes + 1));
        }
        if (contents.problem == FileContents::Problem::None) {
            // Only the one byte beyond the limit can bring filled above maxBytes, and it is enough
            // to prove the file too large.
            if (filled > maxBytes)
                contents = failed(FileContents::Problem::TooLarge, {}, filled);
            else
                contents.bytes.truncate(filled);
        }
    }
    ::close(fd);
    return contents;
}

} // namespace kestrel::settings
