#pragma once

#include "db/ServerCalls.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractEventDispatcher;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace kestrel::ui {

// What the window's thread does while a call to the server goes unanswered (db::CallWaiter):
// the event loop turns, so every window paints, timers run and windows may open, with the
// user's input held back; once the call has waited BusyMilliseconds in all, a small window,
// modal over the application (so no other window takes input), says "Ожидание ответа
// сервера..." with "Отмена". Отмена asks the server to cancel the statement (the call then fails
// as the server's "operation was cancelled"); when the server has not answered AbortMilliseconds
// after that, the call's connection is dropped (the call fails as a lost connection, which the
// caller reports). A wait inside a wait (an event handled meanwhile asked the server too) shares
// the window.
//
// Once the program ends (end()), no server holds it long: the calls waited for then are cancelled
// at once, every call made afterwards (the end's commit) once it has gone unanswered for a
// moment, and a cancelled call whose server does not answer has its connection dropped soon after.
//
// Installed for the thread that makes it (db::setCallWaiter) while it lives.
class ServerWait : public QObject, public db::CallWaiter {
    Q_OBJECT
public:
    static constexpr int BusyMilliseconds = 500;
    static constexpr int AbortMilliseconds = 3000;

    // How the program's end was asked for: Exit or the main window's close (the user sees the
    // wait window and its Отмена), or a signal (EndSignals: nobody may be there to see it).
    enum class Ending { Asked, Signal };
    // While the program ends: how long a call made after end() may go unanswered before it is
    // cancelled (a commit of 12,000 GRANTs took the server 0.7 s), and how long a cancelled call
    // may then go unanswered before its connection is dropped. So an end started by a signal
    // waits for a server at most about 1.4 s, one asked for about 3.6 s, and the calls already
    // waited for at end() at most EndAbortMilliseconds.
    static constexpr int ExitCancelMilliseconds = 3000;
    static constexpr int SignalCancelMilliseconds = 800;
    static constexpr int EndAbortMilliseconds = 500;

    ServerWait();
    ~ServerWait() override;

    // The program ends (`how`): from now on the calls are bounded as told above; the call waited
    // for now, and every wait around it, is cancelled as Отмена cancels it, and so is an
    // operation watched (watch), whose `abort` then follows EndAbortMilliseconds after (as after
    // every Отмена from now on). A later call with Ending::Signal shortens the bounds of the calls
    // made after it; Asked after Signal changes nothing. Never throws.
    void end(Ending how);
    // Takes a close of `window` (its close button, or close() as Exit calls it), also one the
    // window refuses for now, for end(Ending::Asked); nullptr takes none. The window may be
    // destroyed first.
    void endWithClose(QWidget* window);

    void wait(db::PendingCall& call) override;
    void wake() override;

    // An operation out that the window does not wait for (it goes on answering): once it has
    // gone unanswered BusyMilliseconds (answered() starts that time again: a part of it came
    // back), the same window with Отмена shows, modal over the application; Отмена calls
    // `cancel`, and when the operation has not ended AbortMilliseconds after that, `abort`.
    // ended() hides the window. One operation at a time; watch() while one is watched replaces
    // it.
    void watch(std::function<void()> cancel, std::function<void()> abort);
    void answered();
    void ended();

    // True while a call is waited for or an operation watched.
    bool waiting() const { return depth_ > 0 || watched_; }
    // The window with Отмена while it is shown; null otherwise.
    QWidget* window() const;
    // What Отмена does: cancels the call waited for (nothing when none is).
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWindow();
    void hideWindow();
    // While ending: the time on clock_ at which a call waited for since `startedAt` (on clock_)
    // is cancelled; none before end().
    std::optional<qint64> cancelDue(qint64 startedAt) const;

    QAbstractEventDispatcher* dispatcher_; // the event loop of the window's thread
    int depth_ = 0;
    db::PendingCall* call_ = nullptr; // the innermost call waited for
    bool cancelAsked_ = false;
    QElapsedTimer clock_;         // since the object was made
    qint64 endAt_ = -1;           // clock_'s time of the first end(); -1: none
    qint64 signalAt_ = -1;        // clock_'s time of the first end(Ending::Signal); -1: none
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
};

} // namespace kestrel::ui
