#pragma once

#include <QString>

namespace kestrel::editor {

// What a row uses of the main window: the statement component, the user list's text and the
// screen cursor.
class RowHost {
public:
    virtual ~RowHost() = default;
    // Runs one GRANT or REVOKE in the working transaction (sqExec). Throws Error.
    virtual void execStatement(const QString& sql) = 0;
    // The current text of the user list, unchanged.
    virtual QString userText() const = 0;
    // The hourglass cursor on (true) and back to normal (false).
    virtual void setBusyCursor(bool busy) = 0;
    // A box state or the selection of a row changed (the view repaints it).
    virtual void rowChanged(int index) {}
};

} // namespace kestrel::editor
