#pragma once

// Private to the database layer: includes ibase.h.
#include <ibase.h>

#include "db/ClientThread.h"

#include <QString>
#include <memory>

namespace kestrel::db {

// The Firebird client library, loaded with dlopen, and the table of the ISC functions the layer
// calls. The library is looked for under the name in the environment variable KESTREL_FBCLIENT,
// or libfbclient.so.2 when it is not set.
class ClientLibrary {
public:
    struct Api {
        decltype(&::isc_attach_database) attachDatabase;
        decltype(&::isc_detach_database) detachDatabase;
        decltype(&::isc_database_info) databaseInfo;
        decltype(&::isc_start_multiple) startMultiple;
        decltype(&::isc_commit_transaction) commitTransaction;
        decltype(&::isc_rollback_transaction) rollbackTransaction;
        decltype(&::isc_dsql_allocate_statement) allocateStatement;
        decltype(&::isc_dsql_prepare) prepare;
        decltype(&::isc_dsql_describe) describe;
        decltype(&::isc_dsql_describe_bind) describeBind;
        decltype(&::isc_dsql_execute) execute;
        decltype(&::isc_dsql_execute_immediate) executeImmediate;
        decltype(&::isc_dsql_fetch) fetch;
        decltype(&::isc_dsql_free_statement) freeStatement;
        decltype(&::isc_dsql_sql_info) sqlInfo;
        decltype(&::fb_interpret) interpret;
        decltype(&::isc_sqlcode) sqlcode;
        decltype(&::fb_cancel_operation) cancelOperation;
    };

    // The loaded library, shared by every caller. Loads it when it is not loaded yet (a failed
    // load is tried again at the next call). Once loaded, it stays loaded for the life of the
    // process: the client library keeps threads of its own and must never be unmapped.
    // When it returns, the library has put in place the SIGINT and SIGTERM handlers it installs
    // (it does so at its first attach, which the loading makes, refused, itself), so handlers
    // the program installs afterwards are not replaced later.
    // Throws Error("InterBase library <name> not found in the path. Please install InterBase
    // to use this functionality") when the library cannot be found, and
    // Error("Библиотеку <name> нельзя использовать как клиентскую библиотеку Firebird: <reason>")
    // when it is there but cannot be loaded (the loader's reason) or lacks one of the functions
    // ("в ней нет функции <name>").
    static std::shared_ptr<const ClientLibrary> acquire();

    // The name the library is looked for under.
    static QString libraryName();

    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;
    ~ClientLibrary();

    const Api& api() const { return api_; }
    // The thread every call that may reach the server runs on (StatusVector).
    ClientThread& thread() const { return thread_; }

private:
    ClientLibrary(void* handle, const Api& api) : handle_(handle), api_(api) {}

    void* handle_;
    Api api_;
    mutable ClientThread thread_;
};

} // namespace kestrel::db
