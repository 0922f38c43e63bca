/*
 * Drives one DSQL statement through the client library, each call going through a temporary
 * StatusVector that hands it to the client thread. prepare() has to come first, since it allocates
 * the handle and records the attachment that later calls work under. executeImmediate() uses
 * neither of them and needs no prepare.
 */
#include "db/StatementHandle.h"

#include "db/InfoBuffer.h"
#include "db/StatusVector.h"

namespace kestrel::db {

void StatementHandle::prepare(isc_db_handle* database, isc_tr_handle* transaction,
                              const QByteArray& text, Sqlda& columns) {
    const ClientLibrary::Api& api = library_.api();
    // Keeps the pointer, not the handle's value, so the caller's variable must stay alive while
    // this statement is used.
    attachment_ = database;
    if (!handle_)
        StatusVector(library_, attachment_).check(api.allocateStatement, database, &handle_);
    // Length 0 tells the library that the text ends at its NUL.
    StatusVector(library_, attachment_)
        .check(api.prepare, transaction, &handle_, 0, text.constData(), dialect_, columns.get());
    // The statement is already prepared here, so describing it again is enough to fill the
    // enlarged descriptor.
    if (columns.tooSmall()) {
        columns.enlarge();
        StatusVector(library_, attachment_)
            .check(api.describe, &handle_, SQLDA_VERSION1, columns.get());
    }
}

void StatementHandle::describeParameters(Sqlda& parameters) {
    const ClientLibrary::Api& api = library_.api();
    StatusVector(library_, attachment_)
        .check(api.describeBind, &handle_, SQLDA_VERSION1, parameters.get());
    if (parameters.tooSmall()) {
        parameters.enlarge();
        StatusVector(library_, attachment_)
            .check(api.describeBind, &handle_, SQLDA_VERSION1, parameters.get());
    }
}

bool StatementHandle::isSelect() {
    const char items[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    StatusVector(library_, attachment_)
        .check(library_.api().sqlInfo, &handle_, short(sizeof items), items, short(sizeof answer),
               answer);
    const std::optional<int> type = infoInteger({answer, sizeof answer}, isc_info_sql_stmt_type);
    // An answer without the item leaves `type` empty, which equals neither constant, so the result
    // is false.
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

void StatementHandle::executeImmediate(isc_db_handle* database, isc_tr_handle* transaction,
                                       const QByteArray& text) {
    StatusVector(library_, database)
        .check(library_.api().executeImmediate, database, transaction, 0, text.constData(),
               dialect_, nullptr);
}

void StatementHandle::execute(isc_tr_handle* transaction, const XSQLDA* parameters) {
    StatusVector(library_, attachment_)
        .check(library_.api().execute, transaction, &handle_, SQLDA_VERSION1, parameters);
}

bool StatementHandle::fetchAhead(const Sqlda& columns, ColumnBuffers& buffers, int rows) {
    // fetch() calls run() again from inside this function, so run() has to accept calls made on
    // the client thread itself.
    return library_.thread().run(attachment_ ? *attachment_ : 0, [&] {
        for (int i = 0; i < rows; ++i) {
            // With `rows` 50 and 20 records left, keep() runs 20 times and the 21st fetch returns
            // false; with exactly 50 left the result is true and the next call keeps nothing.
            if (!fetch(columns))
                return false;
            buffers.keep();
        }
        return true;
    });
}

bool StatementHandle::fetch(const Sqlda& columns) {
    return StatusVector(library_, attachment_)
               .check(library_.api().fetch, &handle_, SQLDA_VERSION1, columns.get()) != 100;
}

void StatementHandle::closeCursor() {
    StatusVector(library_, attachment_).check(library_.api().freeStatement, &handle_, DSQL_close);
}

void StatementHandle::drop() noexcept {
    // No attachment is passed, so the stored pointer is not read here. Zeroing the handle even
    // after a failure makes a second drop() do nothing and the next prepare() allocate anew.
    if (handle_)
        StatusVector(library_).attempt(library_.api().freeStatement, &handle_, DSQL_drop);
    handle_ = 0;
}

} // namespace kestrel::db
