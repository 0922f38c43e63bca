#pragma once

#include "db/Statement.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kestrel::db {

class Database;
class Transaction;

// A forward-only, read-only query (quUsers, quTables, quProcs, quPrivileges).
//
// sql() holds the text as lines; they are joined with line breaks and sent as they stand,
// except that named parameters (":User") are sent as "?" and bound by name.
// Opening on an inactive transaction starts it; closing a query that started its
// transaction commits it.
//
// A query or statement may outlive its Database (it is then only destroyed), but not its
// Transaction.
class Query {
public:
    Query(Database& database, Transaction& transaction);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    QStringList& sql();

    // Declares a string field: the column of that name, read as a string of `width`
    // characters. A CHAR value comes back at exactly `width` characters, blank-padded (never
    // trimmed); a VARCHAR value at its stored length, at most `width`.
    void addField(const QString& column, int width);
    // Forgets every declared field (to declare them again, e.g. at another width); the prepared
    // statement is kept.
    void clearFields();

    // Sets the named parameter (without its colon) to a string value.
    void setParam(const QString& name, const QString& value);

    // The SQL dialect the text is prepared in at the next open(): 1 (the default) or 3 (on a
    // dialect-3 database, where "..." is a delimited name rather than a string).
    void setDialect(int dialect);
    int dialect() const;

    // Prepares (in dialect()) and executes; positions on the first record. The prepared
    // statement is kept: while the text and the dialect stay the same and the Database the same
    // attachment, open() executes it again with the parameters' current values (disconnecting
    // frees it). A named parameter that was never set is sent as NULL. A value longer (in UTF-8
    // bytes) than its marker's column, or than 32,765 bytes for a marker that is not a string,
    // is refused before anything is executed: Error("Значение параметра <name> длиннее
    // допустимого (длина в байтах: <n>, наибольшая: <limit>). Запрос не выполнен."). Throws
    // Error("Database is not connected"), Error("Field <column> not found") for a declared
    // field the result lacks, or the server's text. An open query is closed first.
    void open();
    // With `whole`, open() fetches every record at once and closes the server's cursor, so
    // that next(), eof(), the fields and close() make no call to the server (nor to the client
    // library) until the next open(): for an operation run on the client library's thread
    // whose records are read on another thread once it has ended. Off by default (records are
    // fetched a batch at a time as they are read).
    void setFetchWhole(bool whole);

    // Prepares the text now, as open() would, so that the next open() only executes it: the
    // round trip of the prepare spent ahead instead of at that open(). Nothing is executed. On
    // an active transaction only: throws Error("Transaction is not active") on another, else
    // as open() does.
    void prepare();
    bool isOpen() const;
    bool eof() const;
    // Fetches the next record. Throws Error.
    void next();
    // The value of a declared field of the current record (empty at the end). Throws
    // Error("Field <column> not found") for a column not declared with addField.
    QString field(const QString& column) const;

    // For a loop over many records: a declared field's position, then its value by position,
    // without looking the name up at each record. fieldIndex throws Error("Field <column> not
    // found") for a column not declared with addField; the others expect a position it gave.
    int fieldIndex(const QString& column) const;
    // field() by position.
    QString field(int index) const;
    // The width a field was declared with (addField), by position.
    int fieldWidth(int index) const;
    // The current record's value of a CHAR or VARCHAR field as the server sent it (UTF-8, a
    // CHAR's blank padding left out), without making a QString; empty for NULL and at the end.
    // Valid until the next fetch or close. Throws Error for a field of another type.
    QByteArrayView bytes(int index) const;
    // The current record's value of an integer field (scale 0); nullopt for NULL and at the
    // end. Throws Error for a field of another type.
    std::optional<qint64> integer(int index) const;
    // Closes the cursor and commits the transaction if open() started it (a failing commit is
    // rolled back and thrown). Closing a closed query does nothing more.
    void close();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Opens `query` and calls `each` once per record, positioned on it; then closes the query. When
// opening, fetching or `each` throws, the query is still closed (a failure of that close is
// swallowed: the first failure is the one that goes on).
void forEachRecord(Query& query, const std::function<void()>& each);
// The same for a query already open, from its current record on.
void forEachRemainingRecord(Query& query, const std::function<void()>& each);
// Opens `query`; when that throws, closes it (a failure of that close swallowed) and throws on.
void openOrClose(Query& query);

} // namespace kestrel::db
