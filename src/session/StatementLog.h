#pragma once

#include "session/StatementLogFile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kestrel::session {

// What became of a statement sent to the working database.
enum class StatementOutcome {
    Done,       // it ran; its transaction is still open
    Refused,    // the server refused it; it left nothing behind
    RolledBack, // it ran, then its transaction was rolled back
    Committed,  // it ran and its transaction was committed
};

// One statement of the log.
struct LoggedStatement {
    QDateTime time; // when it was sent
    QString statement;
    StatementOutcome outcome = StatementOutcome::Done;
    QString message; // Refused: the server's message, failureText()
    int dialect = 1; // the SQL dialect it was sent in
    int commit = 0;  // Committed: the number of its commit in the log (1, 2, ...)
};

// What the log keeps of a failure's reason (lines broken by CR LF or LF; reasonOf(): without
// Kestrel's own note, say of a lost connection): every line of it, in order, joined by "; ",
// without blank lines. The server's first line of a refusal rarely says why ("unsuccessful
// metadata update"); a later one does.
QString failureText(const QString& message);

// Every statement sent in this program run, in order, with its outcome, and the same events as
// lines of a per-user file (time, database, login, statement, outcome; see StatementLogFile).
// The statements of the open transaction are those Done since the last committed() or
// rolledBack(); each event costs in proportion to them alone.
class StatementLog {
public:
    // Entries first..last (inclusive) were added or changed: they are at the end when count()
    // grew. Called after every event.
    using Listener = std::function<void(int first, int last)>;
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // The file the events also go to; none (the default) when `path` is empty.
    void setFile(const QString& path);
    // The reason the last lines could not be written to the file; empty when they were.
    QString fileError() const { return file_ ? file_->error() : QString(); }
    // How many times lines could not be written to the file in this run (a refused file counts
    // once: nothing is tried after it), and how many lines were left out by those times. Both
    // are up to date when the listener hears of the event.
    int fileFailures() const { return fileFailures_; }
    int unwrittenLines() const { return unwrittenLines_; }
    // True when the file was refused (StatementLogFile::refused): the log goes on without it.
    bool fileRefused() const { return file_ && file_->refused(); }

    // The database path, login and SQL dialect of the statements that follow (the file's
    // database and login fields). Never the password.
    void setConnection(const QString& database, const QString& login, int dialect);

    // A statement ran in the open transaction.
    void statementDone(const QString& sql);
    // The same for several at once: one time for all, their lines written to the file in one
    // write and the listener told once.
    void statementsDone(const QStringList& statements);
    // The server refused a statement with `message`, a failure's reasonOf() (failureText() of
    // it is kept).
    void statementRefused(const QString& sql, const QString& message);
    // The open transaction was committed: its statements turn Committed, under a new commit
    // number. Nothing is written when it held no statement.
    void committed();
    // The open transaction was rolled back (`reason`: reasonOf() of the failure that did it,
    // written as failureText(); empty when asked for): its statements turn RolledBack. Nothing is
    // written when it held no statement.
    void rolledBack(const QString& reason = QString());

    int count() const { return int(entries_.size()); }
    const LoggedStatement& at(int index) const { return entries_[index]; }
    const QList<LoggedStatement>& entries() const { return entries_; }
    // The number of statements of the open transaction.
    int openCount() const;

private:
    void closeOpen(StatementOutcome outcome, int commit);
    void write(const QString& statement, const QString& outcome);
    void writeLines(const QList<QStringList>& lines);
    // The file's time field: local time with its offset, to the millisecond.
    static QString timeText(const QDateTime& time);
    void notify(int first, int last);

    QList<LoggedStatement> entries_;
    int openFrom_ = 0; // entries before it belong to closed transactions
    int commits_ = 0;
    QString database_;
    QString login_;
    int dialect_ = 1;
    std::optional<StatementLogFile> file_;
    Listener listener_;
    int fileFailures_ = 0;
    int unwrittenLines_ = 0;
};

// The SQL script of `entries` (in the log's order) for isql: each statement that took effect
// on one line ending in ";", "commit;" after the last statement of each committed group, the
// statements of the open transaction last with no commit after them; refused and rolled-back
// statements are left out. "set sql dialect 3;" comes first when the first statement was sent
// in dialect 3, and "set sql dialect N;" wherever the dialect changes. Empty for no statement.
QString statementScript(const QList<LoggedStatement>& entries);

} // namespace kestrel::session
