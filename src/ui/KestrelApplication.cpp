#include "ui/KestrelApplication.h"

#include "db/ServerCalls.h"

#include "core/DesktopEntry.h"
#include "core/Version.h"

#include "core/Error.h"
#include "core/Language.h"
#include "session/Session.h"
#include "settings/ConnectionSettings.h"
#include "ui/BusyMessage.h"
#include "ui/EndSignals.h"
#include "ui/Glyph.h"
#include "ui/ServerWait.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"
#include "ui/TfoMessage.h"
#include "ui/rows/RowAccessibility.h"

#include <QIcon>
#include <QMessageBox>
#include <memory>

// Resources compiled into a static library are registered by hand.
static void initKestrelResources() {
    Q_INIT_RESOURCE(kestrel);
}

namespace kestrel::ui {

KestrelApplication::KestrelApplication(int& argc, char** argv, const QString& language)
    : QApplication(argc, argv) {
    initKestrelResources();
    language_ = std::make_unique<InterfaceLanguage>(
        *this, language.isEmpty() ? languageOfEnvironment() : language);
    installRowAccessibility();
    setWindowIcon(QIcon(loadGlyph(QStringLiteral(":/kestrel/kestrel.xpm"))));
    setTitle(QStringLiteral("Kestrel"));
    setApplicationVersion(QString::fromLatin1(FileVersion));
    setDesktopFileName(QString::fromLatin1(DesktopFileName));
}

void KestrelApplication::setTitle(const QString& title) {
    title_ = title;
    setApplicationName(title);
}

int KestrelApplication::run() {
    // Told before any window opens, so that the connect dialog then opens as always.
    const QString settingsProblem = settings::connectionSettingsProblem(settings::RegistryStore());
    if (!settingsProblem.isEmpty())
        showError(settingsProblem);

    // The window's side of the operations out at the server.
    ServerWait serverWait;
    // The session outlives the windows that show it.
    std::unique_ptr<session::Session> session;
    std::unique_ptr<TfoMain> mainWindow;
    std::unique_ptr<TfoConnect> connectDialog;
    {
        BusyMessage busy(BusyMessage::Global);
        setTitle(QStringLiteral("Kestrel"));
        try {
            session = std::make_unique<session::Session>();
            mainWindow = std::make_unique<TfoMain>(*session);
            mainWindow->setServerWait(&serverWait);
            connectDialog = std::make_unique<TfoConnect>(*mainWindow);
            mainWindow->setConnectDialog(connectDialog.get());
        } catch (const std::exception& error) {
            CloseMessage();
            showException(error);
            return 1;
        }
        CloseMessage();
    }

    // The signals that ask the program to end close the window, as the user would; nobody may be
    // there to answer a question, so that end asks none.
    bool signalled = false;
    EndSignals endSignals;
    connect(&endSignals, &EndSignals::received, this, [&] {
        signalled = true;
        serverWait.end(ServerWait::Ending::Signal);
        mainWindow->close();
        QCoreApplication::exit(0);
    });
    // Exit, or the window's close, ends the program: no server holds that end long either.
    serverWait.endWithClose(mainWindow.get());
    mainWindow->show();
    const int result = exec();

    serverWait.end(ServerWait::Ending::Asked);
    {
        // The window has closed: the end's commit and detaches are waited for, as bounded as an
        // operation watched while ending.
        const db::CallBound bound(ServerWait::cancelMilliseconds(*serverWait.ending()),
                                  ServerWait::EndAbortMilliseconds);
        mainWindow->disconnectDatabases([&signalled] { return signalled; });
    }
    serverWait.endWithClose(nullptr);
    mainWindow->setConnectDialog(nullptr);
    connectDialog.reset();
    mainWindow.reset();
    session.reset();
    return result;
}

void KestrelApplication::showError(const QString& message) {
    try {
        auto* app = qobject_cast<KestrelApplication*>(QCoreApplication::instance());
        const QString caption = app ? app->title() : QStringLiteral("Kestrel");
        QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok);
        box.exec();
    } catch (...) {
        // A failure while reporting a failure has nowhere to go.
    }
}

void KestrelApplication::showException(const std::exception& error) {
    showError(messageOf(error));
}

bool KestrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(error);
    }
    return true;
}

} // namespace kestrel::ui
