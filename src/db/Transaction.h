#pragma once

#include <memory>

namespace kestrel::db {

class Database;

// A transaction of one Database (trISC4, trMain), started with an empty option block.
class Transaction {
public:
    explicit Transaction(Database& database);
    // Commits when still active; a failing commit is rolled back silently.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const;
    // true: starts it (needs the database connected and the transaction inactive).
    // false: commits it (on failure: rolls back, then throws Error with the server's text).
    void setActive(bool active);
    void commit();
    void rollback();

    Database& database() const;

    struct Impl;
    Impl& impl() const;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kestrel::db
