#pragma once

#include "db/ColumnBuffers.h"
#include "db/Sqlda.h"

#include <QByteArray>

namespace kestrel::db {

// One DSQL statement handle of an attachment. Allocated at the first prepare, dropped by
// drop() or the destructor. Statements are prepared in SQL dialect 1 unless setDialect chose
// another. All operations but drop() throw Error with the client library's text.
class StatementHandle {
public:
    explicit StatementHandle(const ClientLibrary& library) : library_(library) {}
    ~StatementHandle() { drop(); }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    // The SQL dialect of the next prepare (1 by default; 3 for delimited identifiers). The
    // descriptors are always exchanged as XSQLDA version 1, whatever the dialect.
    void setDialect(unsigned short dialect) { dialect_ = dialect; }
    unsigned short dialect() const { return dialect_; }

    // Prepares `text` on `database` in `transaction` and describes its columns into `columns`,
    // enlarging it and describing again when it is too small.
    void prepare(isc_db_handle* database, isc_tr_handle* transaction, const QByteArray& text,
                 Sqlda& columns);
    // Describes the prepared statement's parameters into `parameters` (enlarged as needed).
    void describeParameters(Sqlda& parameters);
    // true when the prepared statement is a SELECT (it opens a cursor when executed).
    bool isSelect();
    // Executes the prepared statement once; `parameters` may be null when it has none.
    // Prepares and executes `text` (returning no records) in one request to the server, with no
    // statement handle: one round trip. Throws Error.
    void executeImmediate(isc_db_handle* database, isc_tr_handle* transaction,
                          const QByteArray& text);
    void execute(isc_tr_handle* transaction, const XSQLDA* parameters);
    // Fetches the next row into the buffers of `columns`; false at the end.
    bool fetch(const Sqlda& columns);
    // Fetches up to `rows` rows into `buffers` (ColumnBuffers::keep, `columns` bound to them)
    // in one hand-over to the client thread; false when the records ended among them.
    bool fetchAhead(const Sqlda& columns, ColumnBuffers& buffers, int rows);
    // Closes the open cursor; the handle stays allocated.
    void closeCursor();
    // Frees the handle; failures are ignored (the attachment may be gone). Safe to repeat.
    void drop() noexcept;

private:
    const ClientLibrary& library_;
    isc_db_handle* attachment_ = nullptr; // the attachment of the last prepare
    isc_stmt_handle handle_ = 0;
    unsigned short dialect_ = 1;
};

} // namespace kestrel::db
