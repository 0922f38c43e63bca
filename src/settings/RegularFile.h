#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::settings {

// The contents of a file that is read whole: only a regular file (a symbolic link counts as what
// it points at) of at most a given size is read, so that a named pipe cannot block the reading and
// a device or a huge file cannot exhaust the memory.
struct FileContents {
    enum class Problem {
        None,       // bytes holds the whole file
        Missing,    // there is nothing at the path (or a folder on the way is missing)
        Folder,     // a folder stands at the path
        Special,    // a named pipe, a device or a socket stands at the path; `detail` says which
        TooLarge,   // a regular file of more than the allowed size; `size` is its size
        Unreadable, // it cannot be opened or read; `detail` is the system's reason
    };
    Problem problem = Problem::None;
    QByteArray bytes;
    QString detail;
    qint64 size = 0;
};

// Reads the file at `path` whole when it is a regular file of at most `maxBytes` bytes. Never
// blocks on anything but the disk; never throws.
FileContents readRegularFile(const QString& path, qint64 maxBytes);

// What stands at `path` when it is no regular file, in Russian for the user's messages:
// "именованный канал", "символьное устройство", "блочное устройство", "сокет".
QString specialFileKind(unsigned mode);

} // namespace kestrel::settings
