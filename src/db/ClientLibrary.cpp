#include "db/ClientLibrary.h"

#include "core/Error.h"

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
        throw notFound(name);
    Api api{};
    const bool complete = resolve(handle, "isc_attach_database", api.attachDatabase) &&
                          resolve(handle, "isc_detach_database", api.detachDatabase) &&
                          resolve(handle, "isc_start_multiple", api.startMultiple) &&
                          resolve(handle, "isc_commit_transaction", api.commitTransaction) &&
                          resolve(handle, "isc_rollback_transaction", api.rollbackTransaction) &&
                          resolve(handle, "isc_dsql_allocate_statement", api.allocateStatement) &&
                          resolve(handle, "isc_dsql_prepare", api.prepare) &&
                          resolve(handle, "isc_dsql_describe", api.describe) &&
                          resolve(handle, "isc_dsql_describe_bind", api.describeBind) &&
                          resolve(handle, "isc_dsql_execute", api.execute) &&
                          resolve(handle, "isc_dsql_fetch", api.fetch) &&
                          resolve(handle, "isc_dsql_free_statement", api.freeStatement) &&
                          resolve(handle, "isc_dsql_sql_info", api.sqlInfo) &&
                          resolve(handle, "fb_interpret", api.interpret);
    if (!complete) {
        dlclose(handle);
        throw notFound(name);
    }
    settleSignalHandlers(api);
    loaded.reset(new ClientLibrary(handle, api));
    return loaded;
}

ClientLibrary::~ClientLibrary() {
    dlclose(handle_);
}

} // namespace kestrel::db
