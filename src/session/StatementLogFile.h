#pragma once

#include <QString>
#include <QStringList>

namespace kestrel::session {

// The per-user file of every statement event, which several running copies of the program
// append to at once: one line per event, its fields separated by tabs. A backslash, tab, CR or
// LF inside a field is written as \\, \t, \r or \n, so one event is always one line.
class StatementLogFile {
public:
    // $XDG_STATE_HOME/Quillon/Kestrel/statements.log; ~/.local/state when XDG_STATE_HOME is
    // unset or not an absolute path.
    static QString defaultPath();

    // The line `fields` make: escaped, joined by tabs, ending in "\n"; UTF-8.
    static QByteArray lineOf(const QStringList& fields);
    // The fields of one line as lineOf wrote it (without its "\n"): the inverse of lineOf.
    static QStringList fieldsOf(const QByteArray& line);

    explicit StatementLogFile(const QString& path) : path_(path) {}
    QString path() const { return path_; }

    // Appends lineOf(fields) of all `lines` with one write() to the file opened for appending
    // (O_APPEND), so lines of other copies never cut into them; creates the folder and the file
    // (mode 600) when missing. The lines are written whole or not at all: a write cut short (a
    // full file system, a file size limit) is taken back to the file's end before it, under an
    // exclusive flock() that the other copies take too, so no cut line is left for the next
    // one to be glued to. Never waits on what stands in the file's place: only a regular file,
    // not reached through a symbolic link, owned by this user and closed to the group and
    // others is written; anything else is refused() for good. Returns false, with the reason
    // (naming the file) in error(), when the lines were not written.
    bool appendLines(const QList<QStringList>& lines);
    // The same for one line.
    bool append(const QStringList& fields) { return appendLines({fields}); }
    QString error() const { return error_; }
    // True once the file was refused: every later append returns false at once, touching
    // nothing, with the refusal in error().
    bool refused() const { return refused_; }

private:
    bool refuse(const QString& reason);

    QString path_;
    QString error_;
    bool refused_ = false;
};

} // namespace kestrel::session
