// Kestrel: the command line is read first (--help, --version, --extract and --diff end there,
// needing no display); then the application object runs the start-up sequence, the message loop and
// the end.
#include "core/CommandLine.h"
#include "db/ServerCalls.h"
#include "rights/RightsCommand.h"
#include "ui/KestrelApplication.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    QString language; // from the locale unless --language says
    if (const std::optional<int> exitCode =
            kestrel::handleCommandLine(argc, argv, kestrel::rights::runRightsCommand, language))
        return *exitCode;
    std::unique_ptr<kestrel::ui::KestrelApplication> app;
    {
        // A platform that cannot start ends the program with a message, not an abort.
        const kestrel::StartupFailureGuard guard(argv[0]);
        app = std::make_unique<kestrel::ui::KestrelApplication>(argc, argv, language);
    }
    const int exitCode = app->run();
    app.reset();
    // A connection attempt abandoned by Отмена may still wait for a server that does not answer,
    // and the client library's clean-up at exit would wait with it.
    if (kestrel::db::abandonedCallsRunning()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
