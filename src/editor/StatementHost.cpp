#include "editor/StatementHost.h"

#include "db/Statement.h"

namespace kestrel::editor {

void StatementHost::execStatement(const QString& sql) {
    sqExec_.sql().clear();
    sqExec_.sql() << sql;
    sqExec_.setDialect(dialect_);
    try {
        sqExec_.execQuery();
    } catch (const std::exception& failure) {
        if (listener_)
            listener_(sql, &failure);
        throw;
    }
    sent_ << sql;
    if (listener_)
        listener_(sql, nullptr);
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
