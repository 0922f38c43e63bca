#pragma once

#include "editor/RowHost.h"

namespace kestrel::editor {

// The hourglass cursor of a row's host for the lifetime of the object: on at construction,
// back to normal at destruction, also when an exception leaves the scope.
class BusyCursor {
public:
    explicit BusyCursor(RowHost& host) : host_(host) { host_.setBusyCursor(true); }
    ~BusyCursor() { host_.setBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    RowHost& host_;
};

} // namespace kestrel::editor
