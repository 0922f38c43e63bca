#include "editor/StatementHost.h"

#include "db/Statement.h"

namespace kestrel::editor {

void StatementHost::execStatement(const QString& sql) {
    sqExec_.sql().clear();
    sqExec_.sql() << sql;
    sqExec_.setDialect(dialect_);
    sqExec_.execQuery();
    sent_ << sql;
}

void StatementHost::execStatements(const QStringList& statements) {
    if (statements.size() == 1) {
        execStatement(statements.front());
        return;
    }
    const auto run = [this](const QString& sql) {
        sqExec_.sql().clear();
        sqExec_.sql() << sql;
        sqExec_.setDialect(dialect_);
        sqExec_.execQuery();
    };
    run(QStringLiteral("savepoint KESTREL_CHANGE"));
    try {
        for (const QString& sql : statements)
            run(sql);
    } catch (...) {
        try {
            run(QStringLiteral("rollback to savepoint KESTREL_CHANGE"));
        } catch (...) {
        }
        throw;
    }
    run(QStringLiteral("release savepoint KESTREL_CHANGE only"));
    sent_ << statements;
}

void StatementHost::rowWritten(int index) {
    if (deferring_)
        deferred_ << index;
    else if (reread_)
        reread_(index);
}

QString StatementHost::granteeNameOf(const QString& text) const {
    return serverNames_.contains(text) ? text : granteeNameFromText(text, dialect_);
}

QString StatementHost::userText() const {
    return view_ ? view_->userText() : QString();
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
