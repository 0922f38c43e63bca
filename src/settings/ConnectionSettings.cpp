#include "settings/ConnectionSettings.h"

#include "core/Error.h"

namespace kestrel::settings {

quint32 connectTimeout(const RegistryStore& store) {
    try {
        const quint32 seconds =
            store.ReadInteger(RegPath, QStringLiteral("ConnectTimeout"), DefaultConnectTimeout);
        return seconds >= 1 && seconds <= 3600 ? seconds : DefaultConnectTimeout;
    } catch (const Error&) {
        return DefaultConnectTimeout;
    }
}

void loadConnectionSettings(const RegistryStore& store, ConnectionFields& fields) {
    fields.isc4Path = store.ReadValue(RegPath, QStringLiteral("ISC4Path"), DefaultISC4Path);
    fields.dbPath = store.ReadValue(RegPath, QStringLiteral("DBPath"), DefaultDBPath);
    fields.login = store.ReadValue(RegPath, QStringLiteral("Login"), DefaultLogin);
    store.ReadValueNames(ISC4sKey, fields.isc4s);
    store.ReadValueNames(DBsKey, fields.dbs);
    store.ReadValueNames(LoginsKey, fields.logins);
}

void saveConnectionSettings(RegistryStore& store, const ConnectionFields& fields) {
    store.WriteValue(RegPath, QStringLiteral("ISC4Path"), fields.isc4Path);
    store.WriteValue(RegPath, QStringLiteral("DBPath"), fields.dbPath);
    store.WriteValue(RegPath, QStringLiteral("Login"), fields.login);
    store.WriteValue(ISC4sKey, fields.isc4Path, QString());
    store.WriteValue(DBsKey, fields.dbPath, QString());
    store.WriteValue(LoginsKey, fields.login, QString());
}

} // namespace kestrel::settings
