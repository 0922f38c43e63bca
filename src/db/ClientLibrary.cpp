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
                          resolve(handle, "isc_database_info", api.databaseInfo) &&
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
    loaded.reset(new ClientLibrary(handle, api));
    return loaded;
}

ClientLibrary::~ClientLibrary() {
    dlclose(handle_);
}

} // namespace kestrel::db
