#pragma once

#include "editor/TfrTable.h"

namespace kestrel::editor {

// Sets the global Updating flag to true for its lifetime. On leaving (normally or by an
// exception) the flag becomes `after`: by default the value it had on entry, so scopes nest.
class UpdatingScope {
public:
    UpdatingScope() : UpdatingScope(Updating) {}
    explicit UpdatingScope(bool after) : after_(after) { Updating = true; }
    ~UpdatingScope() { Updating = after_; }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    bool after_;
};

} // namespace kestrel::editor
