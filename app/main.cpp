// Kestrel's start-up sequence.
#include "ui/BusyMessage.h"
#include "ui/KestrelApplication.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"
#include "ui/TfoMessage.h"

#include <memory>

using namespace kestrel;
using namespace kestrel::ui;

int main(int argc, char** argv) {
    KestrelApplication app(argc, argv);

    std::unique_ptr<TfoMain> mainWindow;
    std::unique_ptr<TfoConnect> connectDialog;
    {
        BusyMessage busy(BusyMessage::Global);
        app.setTitle(QStringLiteral("Kestrel"));
        try {
            mainWindow = std::make_unique<TfoMain>();
            foMain = mainWindow.get();
            connectDialog = std::make_unique<TfoConnect>();
            foConnect = connectDialog.get();
        } catch (const std::exception& error) {
            // A window that cannot be made (no client library, for one) ends the program.
            CloseMessage();
            KestrelApplication::showException(error);
            foConnect = nullptr;
            foMain = nullptr;
            return 1;
        }
        CloseMessage();
    }

    mainWindow->show();
    const int result = app.exec();

    // The statements of the last connection become permanent here; a failing commit is
    // reported before the program ends.
    mainWindow->disconnectDatabases();
    foConnect = nullptr;
    connectDialog.reset();
    foMain = nullptr;
    mainWindow.reset();
    return result;
}
