#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel::test {

// A connection of the test fixtures to one database, made with the client library directly
// (not through the database layer under test), so that what a test sets up or reads back does
// not depend on the code it checks. Every failing call throws kestrel::Error with the client
// library's lines joined by " / ".
class AdminConnection {
public:
    // Creates the database file (page size 4096, default character set NONE) in the given SQL
    // dialect (1 or 3) and stays attached to it. Forced writes are switched off, which makes
    // the tests' many commits cheap.
    static AdminConnection create(const QString& path, const QString& user, const QString& password,
                                  int dialect);

    // Attaches to an existing database; statements are run in `dialect`.
    AdminConnection(const QString& path, const QString& user, const QString& password,
                    int dialect = 1);
    AdminConnection(AdminConnection&& other) noexcept;
    AdminConnection& operator=(AdminConnection&&) = delete;
    AdminConnection(const AdminConnection&) = delete;
    AdminConnection& operator=(const AdminConnection&) = delete;
    // Rolls back what runUncommitted left open and detaches; a failure is ignored.
    ~AdminConnection();

    // Runs each statement in a transaction of its own and commits it (DDL is visible to the
    // next statement). CREATE PROCEDURE and other PSQL bodies are sent whole, with no SET TERM.
    void run(const QStringList& statements);
    void run(const QString& statement) { run(QStringList{statement}); }
    // Runs `statements` in one transaction and leaves it open, uncommitted, until rollBack() or
    // the connection's end: another session's statement that changes the same rights waits on
    // it meanwhile. One such transaction at a time. Made with the client library directly, it
    // may be rolled back while the program's own client thread waits on it.
    void runUncommitted(const QStringList& statements);
    // Rolls back the transaction runUncommitted left open, if any. Throws Error when it fails.
    void rollBack();

    // Runs a SELECT in a fresh transaction and returns the first column of every row as text
    // (CHAR and VARCHAR decoded as UTF-8 and trimmed, integers in decimal, NULL as an
    // empty string), in the order the server delivers them.
    QStringList column(const QString& select);
    // Runs a SELECT in a fresh transaction and returns every column of every row as text, in
    // the order the server delivers them: CHAR and VARCHAR decoded as UTF-8 without their
    // trailing blanks (leading ones kept), integers in decimal, NULL as a null string.
    QList<QStringList> rows(const QString& select);

private:
    AdminConnection() = default;
    // Runs a SELECT in a fresh transaction: its first `columns` columns (all when -1) of every
    // row, as column() decodes them when `trimmed`, as rows() does otherwise.
    QList<QStringList> fetch(const QString& select, int columns, bool trimmed);
    void attach(const QString& path, const QString& user, const QString& password);

    unsigned int handle_ = 0;
    unsigned int uncommitted_ = 0; // the transaction runUncommitted left open
    int dialect_ = 1;
};

} // namespace kestrel::test
