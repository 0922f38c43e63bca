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
        } catch (const std::exception& error) {
            CloseMessage();
            KestrelApplication::showException(error);
            return 1;
        }
        foMain = mainWindow.get();
        connectDialog = std::make_unique<TfoConnect>();
        foConnect = connectDialog.get();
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
