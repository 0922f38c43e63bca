#pragma once

#include "editor/RowList.h"

namespace kestrel::editor {

// Sets a row list's updating state for its lifetime. On leaving (normally or by an exception)
// the state becomes `after`: by default the value it had on entry, so scopes nest.
class UpdatingScope {
public:
    explicit UpdatingScope(RowList& rows) : UpdatingScope(rows, rows.updating()) {}
    UpdatingScope(RowList& rows, bool after) : rows_(rows), after_(after) {
        rows_.setUpdating(true);
    }
    ~UpdatingScope() { rows_.setUpdating(after_); }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    RowList& rows_;
    bool after_;
};

} // namespace kestrel::editor
