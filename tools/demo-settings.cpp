// Writes connection settings as a successful connection would leave them, into the settings
// folder of the environment ($XDG_CONFIG_HOME). Used by the demo to point Kestrel at its own
// databases without touching the user's settings.
//
//   kestrel-demo-settings ISC4PATH DBPATH LOGIN

#include "settings/ConnectionSettings.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: kestrel-demo-settings ISC4PATH DBPATH LOGIN\n");
        return 2;
    }
    kestrel::settings::ConnectionFields fields;
    fields.isc4Path = args[1];
    fields.dbPath = args[2];
    fields.login = args[3];
    try {
        kestrel::settings::RegistryStore store;
        kestrel::settings::saveConnectionSettings(store, fields);
    } catch (const kestrel::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
