#pragma once

#include "core/Error.h"
#include "settings/RegistryStore.h"
#include "support/TestText.h"

#include <QFile>
#include <QString>

namespace kestrel::test {

// The per-user store as the program makes it, with $XDG_CONFIG_HOME set to configHome while
// it is made; the variable is put back as it was.
inline settings::RegistryStore storeUnderConfigHome(const QString& configHome) {
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    settings::RegistryStore store;
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    return store;
}

} // namespace kestrel::test
