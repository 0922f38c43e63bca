#include "editor/StatementHost.h"

#include "db/Statement.h"

namespace kestrel::editor {

void StatementHost::run(const QString& sql) {
    sqExec_.sql().clear();
    sqExec_.sql() << sql;
    sqExec_.setDialect(dialect_);
    sqExec_.execQuery();
}

void StatementHost::execStatement(const QString& sql) {
    run(sql);
    sent_ << sql;
}

void StatementHost::execBlock(const QString& block, const QStringList& statements) {
    run(block);
    sent_ << statements;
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
