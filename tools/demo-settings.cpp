// Writes the three last-used connection values (security database path, working database path,
// login) into the settings folder of the environment ($XDG_CONFIG_HOME), as a connection made
// earlier would have left them; the history lists are left to Kestrel, which adds to them when
// it connects. Used by the demo to point Kestrel at its own databases without touching the
// user's settings.
//
//   kestrel-demo-settings ISC4PATH DBPATH LOGIN

#include "core/Error.h"
#include "settings/ConnectionSettings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: kestrel-demo-settings ISC4PATH DBPATH LOGIN\n");
        return 2;
    }
    using namespace kestrel::settings;
    try {
        RegistryStore store;
        store.WriteValue(RegPath, QStringLiteral("ISC4Path"), args[1]);
        store.WriteValue(RegPath, QStringLiteral("DBPath"), args[2]);
        store.WriteValue(RegPath, QStringLiteral("Login"), args[3]);
    } catch (const kestrel::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
