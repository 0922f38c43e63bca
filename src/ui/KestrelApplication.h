#pragma once

#include "ui/InterfaceLanguage.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <memory>

namespace kestrel::ui {

// The application object: the one catch point of the program. A kestrel::Error or any other
// std::exception that escapes an event handler (a click, a timer, a paint ...) is shown in a
// message box titled with the application title, with the message, an error icon and OK; the
// event counts as handled and the program goes on.
class KestrelApplication : public QApplication {
    Q_OBJECT
public:
    // Also sets the application icon, the title "Kestrel" and the desktop entry's name, and
    // the interface's language (InterfaceLanguage): `language` (a code of
    // interfaceLanguages()), or when it is empty the one the locale asks for
    // (languageOfEnvironment).
    KestrelApplication(int& argc, char** argv, const QString& language = QString());

    const InterfaceLanguage& language() const { return *language_; }

    // The application's title (the text of its taskbar entry and of its message boxes).
    QString title() const { return title_; }
    void setTitle(const QString& title);

    // The program: the start-up sequence, the message loop and the end.
    // Start-up: a saved text of the connect dialog of the wrong type or a bad ConnectTimeout (see
    // settings::connectionSettingsProblem: the file, the values, what to do) is shown first in
    // the error box, and the dialog later shows its default. Then the busy message
    // "Инициализация..." is shown and painted, the title set, the database session created,
    // the main window of it and the hidden connect dialog of that, and the busy message closed
    // (CloseMessage); then the main window is shown and the loop runs until the main window closes;
    // SIGTERM, SIGINT and SIGHUP close it too, and end every event loop (EndSignals). A window that
    // cannot be created (the client library cannot be loaded, say) is shown in the error box and
    // ends the program with 1. End: dbMain, then dbISC4 are disconnected, which commits the work of
    // the last connection; a commit that fails is rolled back and its text shown in the error box
    // (or the question whether to send its statements again) before run() returns; after a
    // signal, on standard error instead, with no question (TfoMain::disconnectDatabases). From the
    // main window's close (Exit among the ways) or the signal on, no server holds the end long
    // (ServerWait::end): a call waited for then is cancelled at once, the end's own commit once the
    // server leaves it unanswered a while, and the connection is dropped when the cancel goes
    // unanswered too. The windows are destroyed, then the session. Returns the loop's exit code.
    // Call it once, on the user-interface thread.
    int run();

    // The default handler: shows the message box described above and waits until it is closed.
    // Never throws.
    static void showException(const std::exception& error);
    static void showError(const QString& message);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
    std::unique_ptr<InterfaceLanguage> language_;
};

} // namespace kestrel::ui
