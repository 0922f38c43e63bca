#include "db/ClientLibrary.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <dlfcn.h>
#include <mutex>

namespace kestrel::db {

namespace {

template <typename Function> bool resolve(void* handle, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    return function != nullptr;
}

Error notFound(const QString& name) {
    return Error(QStringLiteral("InterBase library %1 not found in the path. Please install "
                                "InterBase to use this functionality")
                     .arg(name));
}

// A library that is there but cannot serve: not a shared object, one whose own dependencies are
// missing, or one without the client library's functions.
Error notAClient(const QString& name, const QString& reason) {
    return Error(QCoreApplication::translate(
                     "ClientLibrary",
                     "Библиотеку %1 нельзя использовать как клиентскую библиотеку Firebird: %2")
                     .arg(name, reason));
}

// What dlopen's failure means: the library itself was not found (the one case the text of
// notFound() is right for), or it is there and cannot be loaded.
Error loadFailure(const QString& name, const char* error) {
    const QString reason = QString::fromLocal8Bit(error ? error : "");
    if (reason.isEmpty() ||
        reason.startsWith(name + QStringLiteral(": cannot open shared object file: No such file")))
        return notFound(name);
    return notAClient(name, reason);
}

// The client library puts its own SIGINT and SIGTERM handlers in place at its first attach,
// whatever the attach's outcome. This makes that first attach now, with a parameter block the
// library refuses before it opens anything, so that the library's handlers are in place once it
// is loaded and the program's own handlers, installed after, replace them for good.
void settleSignalHandlers(const ClientLibrary::Api& api) {
    ISC_STATUS status[20] = {};
    isc_db_handle handle = 0;
    const char refused[] = {char(0x63)}; // not a parameter-block version
    api.attachDatabase(status, 0, "", &handle, short(sizeof refused), refused);
    if (handle)
        api.detachDatabase(status, &handle);
}

} // namespace

QString ClientLibrary::libraryName() {
    const QString name = qEnvironmentVariable("KESTREL_FBCLIENT");
    return name.isEmpty() ? QStringLiteral("libfbclient.so.2") : name;
}

std::shared_ptr<const ClientLibrary> ClientLibrary::acquire() {
    static std::mutex mutex;
    static std::shared_ptr<const ClientLibrary> loaded;
    const std::lock_guard lock(mutex);
    if (loaded)
        return loaded;

    const QString name = libraryName();
    void* handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        throw loadFailure(name, dlerror());
    Api api{};
    const char* missing = nullptr;
    const auto need = [&](const char* symbol, auto& function) {
        if (!missing && !resolve(handle, symbol, function))
            missing = symbol;
    };
    need("isc_attach_database", api.attachDatabase);
    need("isc_detach_database", api.detachDatabase);
    need("isc_database_info", api.databaseInfo);
    need("isc_start_multiple", api.startMultiple);
    need("isc_commit_transaction", api.commitTransaction);
    need("isc_rollback_transaction", api.rollbackTransaction);
    need("isc_dsql_allocate_statement", api.allocateStatement);
    need("isc_dsql_prepare", api.prepare);
    need("isc_dsql_describe", api.describe);
    need("isc_dsql_describe_bind", api.describeBind);
    need("isc_dsql_execute", api.execute);
    need("isc_dsql_execute_immediate", api.executeImmediate);
    need("isc_dsql_fetch", api.fetch);
    need("isc_dsql_free_statement", api.freeStatement);
    need("isc_dsql_sql_info", api.sqlInfo);
    need("fb_interpret", api.interpret);
    need("isc_sqlcode", api.sqlcode);
    need("fb_cancel_operation", api.cancelOperation);
    if (missing) {
        dlclose(handle);
        throw notAClient(name, QCoreApplication::translate("ClientLibrary", "в ней нет функции %1")
                                   .arg(QLatin1String(missing)));
    }
    settleSignalHandlers(api);
    loaded.reset(new ClientLibrary(handle, api));
    return loaded;
}

ClientLibrary::~ClientLibrary() {
    dlclose(handle_);
}

} // namespace kestrel::db
