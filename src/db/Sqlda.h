#pragma once

#include "db/ClientLibrary.h"

#include <cstdlib>
#include <memory>

namespace kestrel::db {

// An XSQLDA owned in one block. The client library fills in how many columns (or parameters)
// a statement has; when that is more than the block holds, enlarge() makes room and the caller
// describes again.
class Sqlda {
public:
    explicit Sqlda(int capacity = 8);

    XSQLDA* get() const { return block_.get(); }
    // Columns described by the last prepare or describe.
    int count() const { return block_->sqld; }
    // true when the statement has more columns than the block holds.
    bool tooSmall() const { return block_->sqld > block_->sqln; }
    // Replaces the block by an empty one with room for count() entries.
    void enlarge();

    XSQLVAR& operator[](int index) const { return block_->sqlvar[index]; }

private:
    struct Free {
        void operator()(XSQLDA* sqlda) const { std::free(sqlda); }
    };
    std::unique_ptr<XSQLDA, Free> block_;
};

} // namespace kestrel::db
