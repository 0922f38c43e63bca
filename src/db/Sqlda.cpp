/*
 * Allocates the descriptor block zeroed, with calloc to match the deleter's std::free, and records
 * its capacity in sqln for tooSmall().
 */
#include "db/Sqlda.h"

#include <new>

namespace kestrel::db {

Sqlda::Sqlda(int capacity) {
    if (capacity < 1)
        capacity = 1;
    block_.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(capacity))));
    if (!block_)
        throw std::bad_alloc();
    block_->version = SQLDA_VERSION1;
    block_->sqln = static_cast<ISC_SHORT>(capacity);
}

// count() is read before the assignment frees the old block.
void Sqlda::enlarge() {
    *this = Sqlda(count());
}

} // namespace kestrel::db
