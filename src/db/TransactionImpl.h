#pragma once

#include "db/DatabaseImpl.h"
#include "db/Transaction.h"

namespace kestrel::db {

// The state of one Transaction.
struct Transaction::Impl {
    // The database's state; null once the Database has been destroyed.
    Database::Impl* session;
    isc_tr_handle handle = 0;
    // The lock time-out in seconds, or 0 for the empty option block.
    int lockTimeout = 0;

    bool active() const { return handle != 0; }
    // Starts it with an empty option block, or with lockTimeout read committed (Transaction::
    // setReadCommitted). Throws Error("Database is not connected"),
    // Error("Transaction is already active") or the server's text.
    void start();
    // Commits; on failure rolls back (ignoring a failing rollback), then throws the commit's
    // text. Afterwards the transaction is inactive either way.
    void commit();
    // Rolls back. Throws the server's text (the transaction is then inactive all the same).
    void rollback();
    // Commits, rolling back on failure; never throws. For destructors.
    void commitQuietly() noexcept;
};

} // namespace kestrel::db
