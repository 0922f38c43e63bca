#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace kestrel::ui {

// The window's side of an operation out at the server (watch): once it has gone unanswered
// BusyMilliseconds, a small window, modal over the application (so no other window takes input),
// says "Ожидание ответа сервера..." with "Отмена". Отмена cancels the operation (the server's
// "operation was cancelled"); when it has not ended AbortMilliseconds after that, its connection
// is dropped (it fails as a lost connection, which its owner reports).
//
// Once the program ends (end()), no server holds it long: the operation watched then is
// cancelled at once, every one watched afterwards (the end's commit) once it has gone unanswered
// for a moment, and a cancelled one whose server does not answer has its connection dropped
// soon after. The calls the program waits for after its window has closed are bounded alike by
// a db::CallBound of the same times (cancelMilliseconds, EndAbortMilliseconds).
class ServerWait : public QObject {
    Q_OBJECT
public:
    static constexpr int BusyMilliseconds = 500;
    static constexpr int AbortMilliseconds = 3000;

    // How the program's end was asked for: Exit or the main window's close (the user sees the
    // wait window and its Отмена), or a signal (EndSignals: nobody may be there to see it).
    enum class Ending { Asked, Signal };
    // While the program ends: how long an operation watched after end() may go unanswered before
    // it is cancelled (a commit of 12,000 GRANTs took the server 0.7 s), and how long a cancelled
    // one may then go unanswered before its connection is dropped. So an end started by a signal
    // waits for a server at most about 1.4 s, one asked for about 3.6 s, and the operation
    // watched at end() at most EndAbortMilliseconds.
    static constexpr int ExitCancelMilliseconds = 3000;
    static constexpr int SignalCancelMilliseconds = 800;
    static constexpr int EndAbortMilliseconds = 500;

    ServerWait();
    ~ServerWait() override;

    // The program ends (`how`): from now on the operations are bounded as told above; the one
    // watched now is cancelled as Отмена cancels it, its `abort` following EndAbortMilliseconds
    // after (as after every Отмена from now on). A later call with Ending::Signal shortens the
    // bounds of the operations watched after it; Asked after Signal changes nothing. Never
    // throws.
    void end(Ending how);
    // How the program's end was asked for; none before end().
    std::optional<Ending> ending() const { return ending_; }
    // The bound of the calls waited for once the window has closed, by how the end was asked
    // for (none yet: as asked), to be made on the thread that waits.
    static int cancelMilliseconds(Ending how);
    // Takes a close of `window` (its close button, or close() as Exit calls it), also one the
    // window refuses for now, for end(Ending::Asked); nullptr takes none. The window may be
    // destroyed first.
    void endWithClose(QWidget* window);

    // An operation out that the window does not wait for (it goes on answering): once it has
    // gone unanswered BusyMilliseconds (answered() starts that time again: a part of it came
    // back), the same window with Отмена shows, modal over the application; Отмена calls
    // `cancel`, and when the operation has not ended AbortMilliseconds after that, `abort`.
    // ended() hides the window. One operation at a time; watch() while one is watched replaces
    // it.
    void watch(std::function<void()> cancel, std::function<void()> abort);
    void answered();
    void ended();

    // True while an operation is watched.
    bool waiting() const { return watched_; }
    // The window with Отмена while it is shown; null otherwise.
    QWidget* window() const;
    // What Отмена does: cancels the operation watched (nothing when none is).
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWindow();
    void hideWindow();
    // While ending: the operation watched cancelled (once) and dropped EndAbortMilliseconds later.
    void cancelEnding();

    bool cancelAsked_ = false;
    std::optional<Ending> ending_;
    QPointer<QWidget> endWindow_; // endWithClose's window
    QPointer<QWidget> window_;
    QLabel* text_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    // The operation watched.
    bool watched_ = false;
    std::function<void()> cancelWatched_;
    std::function<void()> abortWatched_;
    QTimer* busyTimer_;  // BusyMilliseconds after the last answer
    QTimer* abortTimer_; // AbortMilliseconds after Отмена
    QTimer* endTimer_;   // while ending: the bound of the operation watched
};

} // namespace kestrel::ui
