#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace kestrel::db {

class Transaction;
class Query;
class Statement;
class ClientLibrary;

// A connection to one database (the program's dbISC4 and dbMain), no login prompt. Its queries
// and statements are prepared in SQL dialect 1 unless they are told otherwise. Creating the
// first Database loads the client library; when it cannot be loaded the constructor throws
// Error("InterBase library <name> not found in the path. Please install InterBase to use this
// functionality").
//
// A path with a server part ("127.0.0.1/3050:/data/shop.fdb", "localhost:/data/shop.fdb") goes
// over TCP; a bare path opens the file with the embedded engine.
class Database {
public:
    Database();
    // Disconnects if still connected: active transactions are committed; a failing commit is
    // rolled back and the failure is swallowed (a destructor cannot report it; callers that
    // must report it call setConnected(false) first).
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString databaseName() const;
    void setDatabaseName(const QString& name);

    // The login sent in the parameter block at the next attach (no character set).
    void setLogin(const QString& userName, const QString& password);
    QString userName() const;
    // How many seconds an attach over TCP waits for a server that does not answer (0: the
    // client library's own default). With a time-out, an attach that fails after waiting that
    // long ends its message with the line "Сервер не ответил за <seconds> с.".
    void setConnectTimeout(int seconds);

    bool connected() const;
    // true: attaches; throws Error("Database name is missing") without a name, or the
    // server's text, or Error("Соединение отменено") when the waiter cancelled the attach
    // (PendingCall::cancel; a connection it made is closed again). false: closes the queries and
    // statements, commits every active transaction and detaches. A commit that fails is rolled
    // back, the attachment is detached, and then Error with the server's text is thrown. Setting
    // the value the connection already has does nothing.
    void setConnected(bool connected);

    // Asks the server to cancel the call that runs now on this connection (fb_cancel_operation,
    // raise): it then fails with Error::Kind::Cancelled and the connection stays. With `drop`,
    // closes the client's side of the connection instead (abort): the call fails at once as a
    // lost connection, and the server rolls back the connection's work. May be called from any
    // thread while the connection is attached; nothing when it is not, or when no call runs.
    // An attach that waits now for its server (setConnected(true) on another thread) is
    // abandoned instead, drop or not, as the waiter's cancel abandons it: that setConnected
    // throws Error("Соединение отменено") of Error::Kind::Cancelled at once. Returns at once,
    // also when the server does not answer.
    void cancelOperation(bool drop = false) const;
    // Withdraws a cancel asked for by cancelOperation() that came when no call ran, so that it
    // does not cancel the next call instead (fb_cancel_disable, then fb_cancel_enable). On the
    // client library's thread, between calls.
    void withdrawCancel() const;
    // Returns once every call and operation asked of the client library's thread before it has
    // run (db::runOnClientThread), so that what such an operation used may be freed: waited for
    // as a call on this connection is, whose waiter's cancel (or drop) is this connection's
    // (cancelOperation) and so ends an operation that waits on its server.
    void awaitOperations() const;

    // The attached database's SQL dialect (1 or 3; 1 from a server too old to tell) and its
    // on-disk structure's major version (11 for Firebird 2.x, 12 for Firebird 3), each asked
    // of the server at every call. Throw Error("Database is not connected") unless attached,
    // or the server's text.
    int sqlDialect() const;
    int odsMajorVersion() const;

    // Used by Transaction, Query and Statement; not for the program's own code.
    struct Impl;
    Impl& impl() const;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kestrel::db
