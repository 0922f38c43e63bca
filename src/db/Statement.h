#pragma once

#include <QStringList>
#include <memory>

namespace kestrel::db {

class Database;
class Transaction;

// A statement run once in a transaction (sqExec): the text is sent unchanged, with no
// parameter markers parsed.
class Statement {
public:
    Statement(Database& database, Transaction& transaction);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    QStringList& sql();
    // The SQL dialect the text is prepared in: 1 (the default) or 3 (on a dialect-3 database,
    // for delimited names).
    void setDialect(int dialect);
    int dialect() const;

    // Prepares the text anew (in dialect()) and executes it once; commits nothing.
    // Throws Error("Transaction is not active") when the transaction is inactive, or the
    // server's text.
    void execQuery();
    // Executes the text once, prepared and executed by the server in one request (one round
    // trip, where execQuery takes two or three): for a text that returns no records (a GRANT, a
    // REVOKE, an EXECUTE BLOCK without RETURNS). Throws as execQuery does.
    void execImmediate();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kestrel::db
