/*
 * Keeps the list of sent statements in memory, mirrors each event to an optional file and reports
 * changed index ranges to a listener. A statement enters the list as Done or Refused; a later
 * commit or rollback goes back over the entries from openFrom_ on and settles those still Done. In
 * each event the file is written before the listener is called, so the failure counters are
 * current by then. statementScript() turns the settled list back into SQL.
 */
#include "session/StatementLog.h"

namespace kestrel::session {

QString failureText(const QString& message) {
    QStringList kept;
    for (const QString& line : message.split(u'\n')) {
        // Splitting at LF leaves the CR of a CR LF pair on the line; trimming removes it, so a
        // line holding only CR counts as blank too.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept.join(QStringLiteral("; "));
}

// A new path builds a new StatementLogFile, which forgets an earlier refusal and error text; the
// failure counters run on.
void StatementLog::setFile(const QString& path) {
    if (path.isEmpty())
        file_.reset();
    else
        file_.emplace(path);
}

void StatementLog::setConnection(const QString& database, const QString& login, int dialect) {
    database_ = database;
    login_ = login;
    dialect_ = dialect;
}

int StatementLog::openCount() const {
    int open = 0;
    // Refused entries may lie among the open ones, so the distance from openFrom_ to the end is
    // not the answer.
    for (int i = openFrom_; i < count(); ++i)
        open += entries_[i].outcome == StatementOutcome::Done;
    return open;
}

void StatementLog::statementDone(const QString& sql) {
    statementsDone({sql});
}

void StatementLog::statementsDone(const QStringList& statements) {
    if (statements.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // Taken before appending: with 5 entries and 3 new statements the listener gets 5 to 7.
    const int first = count();
    QList<QStringList> lines;
    lines.reserve(statements.size());
    const QString time = timeText(now);
    for (const QString& sql : statements) {
        entries_.append({now, sql, StatementOutcome::Done, {}, dialect_, 0});
        lines.append({time, database_, login_, sql, QStringLiteral("done")});
    }
    writeLines(lines);
    notify(first, count() - 1);
}

void StatementLog::statementRefused(const QString& sql, const QString& message) {
    const QString line = failureText(message);
    entries_.append(
        {QDateTime::currentDateTime(), sql, StatementOutcome::Refused, line, dialect_, 0});
    write(sql, QStringLiteral("refused: ") + line);
    notify(count() - 1, count() - 1);
}

void StatementLog::committed() {
    const int open = openCount();
    if (open == 0) {
        // Moves past refused entries, so later scans skip them. No commit number is used up.
        openFrom_ = count();
        return;
    }
    write(QStringLiteral("commit"), QStringLiteral("committed %1").arg(open));
    // Counting up first makes the first commit number 1, which leaves 0 to mean "not committed" in
    // statementScript().
    closeOpen(StatementOutcome::Committed, ++commits_);
}

void StatementLog::rolledBack(const QString& reason) {
    const int open = openCount();
    if (open == 0) {
        openFrom_ = count();
        return;
    }
    QString outcome = QStringLiteral("rolled back %1").arg(open);
    if (!reason.isEmpty())
        outcome += QStringLiteral(": ") + failureText(reason);
    write(QStringLiteral("rollback"), outcome);
    closeOpen(StatementOutcome::RolledBack, 0);
}

void StatementLog::closeOpen(StatementOutcome outcome, int commit) {
    const int first = openFrom_;
    for (int i = first; i < count(); ++i) {
        LoggedStatement& entry = entries_[i];
        if (entry.outcome == StatementOutcome::Done) {
            entry.outcome = outcome;
            entry.commit = commit;
        }
    }
    openFrom_ = count();
    notify(first, count() - 1);
}

QString StatementLog::timeText(const QDateTime& time) {
    // Qt prints an offset such as +03:00 only for a time that carries one explicitly; plain local
    // time would come out without it.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

void StatementLog::write(const QString& statement, const QString& outcome) {
    writeLines({{timeText(QDateTime::currentDateTime()), database_, login_, statement, outcome}});
}

void StatementLog::writeLines(const QList<QStringList>& lines) {
    if (!file_ || file_->refused())
        return;
    if (!file_->appendLines(lines)) {
        // The append that gets the file refused is counted here; later events stop at the check
        // above and add nothing.
        ++fileFailures_;
        unwrittenLines_ += int(lines.size());
    }
}

void StatementLog::notify(int first, int last) {
    if (listener_)
        listener_(first, last);
}

QString statementScript(const QList<LoggedStatement>& entries) {
    QString script;
    int dialect = 1;
    int group = 0; // the commit number of the statements written since the last "commit;"
    for (const LoggedStatement& entry : entries) {
        if (entry.outcome != StatementOutcome::Done && entry.outcome != StatementOutcome::Committed)
            continue;
        const int commit = entry.outcome == StatementOutcome::Committed ? entry.commit : 0;
        // Commit numbers 1, 1, 2, 0 give two statements, "commit;", one statement, "commit;", then
        // the open statement with nothing after it.
        if (group != 0 && commit != group)
            script += QStringLiteral("commit;\n");
        group = commit;
        if (entry.dialect != dialect)
            script += QStringLiteral("set sql dialect %1;\n").arg(entry.dialect);
        dialect = entry.dialect;
        script += entry.statement + QStringLiteral(";\n");
    }
    if (group != 0)
        script += QStringLiteral("commit;\n");
    return script;
}

} // namespace kestrel::session
