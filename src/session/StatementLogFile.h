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
    // (mode 600) when missing. Returns false, with the reason in error(), when the lines could
    // not be written whole.
    bool appendLines(const QList<QStringList>& lines);
    // The same for one line.
    bool append(const QStringList& fields) { return appendLines({fields}); }
    QString error() const { return error_; }

private:
    QString path_;
    QString error_;
};

} // namespace kestrel::session
