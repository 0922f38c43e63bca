#pragma once

#include <memory>

namespace kestrel::db {

class Database;

// A transaction of one Database (trISC4, trMain), started with an empty option block (a
// snapshot that waits without end for a record another transaction holds) unless
// setReadCommitted said otherwise. It may outlive its Database (it is then inactive and only
// destroyed).
class Transaction {
public:
    explicit Transaction(Database& database);
    // Commits when still active; a failing commit is rolled back silently.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // From its next start: read committed with record versions (every reading sees what is
    // committed at that moment), waiting at most `lockTimeoutSeconds` (> 0) for a record that
    // another transaction holds; then the statement fails with an Error of kind LockConflict.
    // 0: the empty option block again.
    void setReadCommitted(int lockTimeoutSeconds);

    bool active() const;
    // true: starts it (needs the database connected and the transaction inactive).
    // false: commits it (on failure: rolls back, then throws Error with the server's text).
    // Throws Error("Database is not connected"), Error("Transaction is already active") or the
    // server's text; setting false on an inactive transaction does nothing.
    void setActive(bool active);
    // As setActive(false), but throws Error("Transaction is not active") when inactive.
    void commit();
    // Rolls back; the transaction is inactive afterwards even when the server reports a
    // failure, which is thrown. Throws Error("Transaction is not active") when inactive.
    void rollback();

    struct Impl;
    Impl& impl() const;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kestrel::db
