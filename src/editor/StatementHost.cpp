/*
 * Sends the rows' SQL through one statement component and keeps the record of it: a count of
 * executions, the statements that took effect, and a listener told of the outcome. The exec
 * methods work at once on the calling thread and throw on failure. sendChange splits the same job
 * in two: work that may run elsewhere and fills an answer, then a second part that brings the host
 * up to date from that answer. Both ways ask the access check, when one is set, before the first
 * statement, and both hold several statements together with one savepoint.
 */
#include "editor/StatementHost.h"

#include "core/Error.h"
#include "db/Statement.h"
#include <QCoreApplication>
#include <memory>

namespace kestrel::editor {

QString lockConflictNote(const QString& sql) {
    return QCoreApplication::translate(
               "StatementHost",
               "Оператор «%1» не выполнен: эти права сейчас меняет другой сеанс, ещё "
               "не подтвердивший и не откативший свою работу. Повторите, когда он "
               "её завершит.")
        .arg(sql);
}

void StatementHost::execute(db::Statement& statement, const QString& sql, int dialect) {
    statement.sql().clear();
    statement.sql() << sql;
    statement.setDialect(dialect);
    try {
        statement.execImmediate();
    } catch (const Error& failure) {
        // Only a lock conflict is rebuilt, with the note on a new line after the server's reason.
        // Kind, codes and note are carried over, so callers can still tell the failure by its
        // kind.
        if (failure.kind() != Error::Kind::LockConflict)
            throw;
        throw Error(failure.reason() + QStringLiteral("\r\n") + lockConflictNote(sql),
                    failure.kind(), failure.codes(), failure.note());
    }
}

void StatementHost::run(const QString& sql) {
    // Counted before the call, so that a statement the server refuses counts too.
    ++executed_;
    execute(sqExec_, sql, dialect_);
}

void StatementHost::noteSent(const QStringList& statements) {
    ++executed_;
    sent_ << statements;
    if (listener_)
        listener_(statements, nullptr);
}

void StatementHost::noteRefused(const QString& sql, const std::exception& failure) {
    ++executed_;
    if (listener_)
        listener_({sql}, &failure);
}

void StatementHost::execStatement(const QString& sql) {
    try {
        // Inside the try, so the listener hears of a refusal by the check as it does of one by the
        // server; run was not entered then, and the count stays as it was.
        if (accessCheck_)
            accessCheck_({sql});
        run(sql);
    } catch (const std::exception& failure) {
        if (listener_)
            listener_({sql}, &failure);
        throw;
    }
    sent_ << sql;
    if (listener_)
        listener_({sql}, nullptr);
}

void StatementHost::execBlock(const QString& block, const QStringList& statements) {
    // A refused block is sent again statement by statement (BatchSender), which the listener
    // hears of; the block itself is none of the user's statements.
    if (accessCheck_)
        accessCheck_(statements);
    // The block counts as one execution, while sent_ takes its statements: a block of 5 adds 1 to
    // the count and 5 to the list.
    run(block);
    sent_ << statements;
    if (listener_)
        listener_(statements, nullptr);
}

// An empty list goes to execAllOrNone too, which then sends just the savepoint and its release.
void StatementHost::execStatements(const QStringList& statements) {
    if (statements.size() == 1)
        execStatement(statements.front());
    else
        execAllOrNone(statements);
}

void StatementHost::execAllOrNone(const QStringList& statements, QString* refused) {
    if (accessCheck_) {
        try {
            accessCheck_(statements);
        } catch (const std::exception& failure) {
            // The check throws for the list as a whole, so the first statement stands for the
            // change.
            if (refused && !statements.isEmpty())
                *refused = statements.front();
            if (listener_ && !statements.isEmpty())
                listener_({statements.front()}, &failure);
            throw;
        }
    }
    // Outside the try blocks: when the savepoint itself fails, the exception passes on with
    // neither `refused` nor the listener told.
    run(QStringLiteral("savepoint KESTREL_CHANGE"));
    for (const QString& sql : statements) {
        try {
            run(sql);
        } catch (const std::exception& failure) {
            if (refused)
                *refused = sql;
            // The ones before it are undone with it: the listener hears of the refused one.
            if (listener_)
                listener_({sql}, &failure);
            // A failing rollback is swallowed, so that the caller gets the statement's own error,
            // which the throw below passes on.
            try {
                run(QStringLiteral("rollback to savepoint KESTREL_CHANGE"));
            } catch (...) {
            }
            throw;
        }
    }
    run(QStringLiteral("release savepoint KESTREL_CHANGE only"));
    sent_ << statements;
    if (listener_)
        listener_(statements, nullptr);
}

void StatementHost::sendChange(const QStringList& statements, RowReading after, ChangeDone done) {
    // What the work did, for the rows' thread.
    struct Answer {
        quint64 executed = 0;
        QString refusedSql; // the statement refused; empty when the savepoint's was
        std::exception_ptr refused;
        std::exception_ptr readFailure;
    };
    auto answer = std::make_shared<Answer>();
    // The work captures copies and no `this`, so on another thread it reads no host member that
    // the rows' thread may be changing. The statement component is held by reference and must
    // outlive the work.
    auto work = [answer, &statement = sqExec_, dialect = dialect_, statements, check = accessCheck_,
                 read = std::move(after.read)] {
        const auto run = [&](const QString& sql) {
            ++answer->executed;
            execute(statement, sql, dialect);
        };
        try {
            if (check && !statements.isEmpty()) {
                // Set before the check runs, so that its refusal is reported under the first
                // statement.
                answer->refusedSql = statements.front();
                check(statements);
            }
            if (statements.size() == 1) {
                answer->refusedSql = statements.front();
                run(statements.front());
            } else {
                run(QStringLiteral("savepoint KESTREL_CHANGE"));
                for (const QString& sql : statements) {
                    answer->refusedSql = sql;
                    try {
                        run(sql);
                    } catch (...) {
                        // The ones before it are undone with it.
                        try {
                            run(QStringLiteral("rollback to savepoint KESTREL_CHANGE"));
                        } catch (...) {
                        }
                        throw;
                    }
                }
                // From here on no single statement is to blame: a failure of the release reaches
                // `done` but not the listener.
                answer->refusedSql.clear();
                run(QStringLiteral("release savepoint KESTREL_CHANGE only"));
            }
        } catch (...) {
            // Kept as a pointer to be handed to the second part; the return skips the reading, as
            // nothing was changed that it could show.
            answer->refused = std::current_exception();
            return;
        }
        if (read) {
            try {
                read();
            } catch (...) {
                // Kept apart from `refused`: the statements did run, so they are still recorded as
                // sent.
                answer->readFailure = std::current_exception();
            }
        }
    };
    auto then = [this, answer, statements, apply = std::move(after.apply), done = std::move(done)] {
        executed_ += answer->executed;
        if (answer->refused) {
            if (listener_ && !answer->refusedSql.isEmpty()) {
                try {
                    // The listener takes a std::exception, which is had from the stored pointer by
                    // throwing it again.
                    std::rethrow_exception(answer->refused);
                } catch (const std::exception& failure) {
                    listener_({answer->refusedSql}, &failure);
                } catch (...) {
                }
            }
        } else {
            sent_ << statements;
            if (listener_)
                listener_(statements, nullptr);
            // Applied only when the reading succeeded; a failure here is passed on as a reading
            // failure, since the change itself stands.
            if (apply && !answer->readFailure) {
                try {
                    apply();
                } catch (...) {
                    answer->readFailure = std::current_exception();
                }
            }
        }
        if (view_)
            view_->changeAnswered();
        // Called without a test for empty, so the caller must pass a callable `done`.
        done(answer->refused, answer->readFailure);
    };
    if (view_)
        view_->changeSent();
    if (runner_) {
        runner_(std::move(work), std::move(then));
    } else {
        work();
        then();
    }
}

RowReading StatementHost::readingAfter(int index) {
    return reread_ ? reread_(index) : RowReading();
}

void StatementHost::rowWritten(int index) {
    readNow(readingAfter(index));
}

QString StatementHost::granteeNameOf(const QString& text) const {
    // The server's names come first because granteeNameFromText puts a plain identifier in upper
    // case: `john` stays john when the server holds that name, and becomes JOHN otherwise.
    return serverNames_.contains(text) ? text : granteeNameFromText(text, dialect_);
}

void StatementHost::setBusyCursor(bool busy) {
    if (view_)
        view_->setBusyCursor(busy);
}

void StatementHost::rowChanged(int index) {
    if (view_)
        view_->rowChanged(index);
}

} // namespace kestrel::editor
