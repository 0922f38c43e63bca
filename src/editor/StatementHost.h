#pragma once

#include "editor/RowHost.h"

namespace kestrel::db {
class Statement;
}

namespace kestrel::editor {

// The rows' host in the program: a statement goes straight to the statement component sqExec
// of the working connection; the user text, the cursor and the repaint come from the view
// (none until setView: an empty user text, no cursor, no repaint).
class StatementHost final : public RowHost {
public:
    explicit StatementHost(db::Statement& sqExec) : sqExec_(sqExec) {}

    // `view` is not owned and must outlive its use here (nullptr: none).
    void setView(RowView* view) { view_ = view; }

    // Replaces sqExec's text with `sql` as its one line and executes it. Throws Error.
    void execStatement(const QString& sql) override;
    QString userText() const override;
    void setBusyCursor(bool busy) override;
    void rowChanged(int index) override;

private:
    db::Statement& sqExec_;
    RowView* view_ = nullptr;
};

} // namespace kestrel::editor
