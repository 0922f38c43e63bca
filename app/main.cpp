// Kestrel: the command line is read first (--help and --version end there, needing no display);
// then the application object runs the start-up sequence, the message loop and the end.
#include "core/CommandLine.h"
#include "ui/KestrelApplication.h"

int main(int argc, char** argv) {
    if (const std::optional<int> exitCode = kestrel::handleCommandLine(argc, argv))
        return *exitCode;
    kestrel::ui::KestrelApplication app(argc, argv);
    return app.run();
}
