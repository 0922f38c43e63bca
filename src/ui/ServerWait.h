#pragma once

#include "db/ServerCalls.h"

#include <QObject>
#include <QPointer>
#include <functional>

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
// Installed for the thread that makes it (db::setCallWaiter) while it lives.
class ServerWait : public QObject, public db::CallWaiter {
    Q_OBJECT
public:
    static constexpr int BusyMilliseconds = 500;
    static constexpr int AbortMilliseconds = 3000;

    ServerWait();
    ~ServerWait() override;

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

private:
    void showWindow();
    void hideWindow();

    QAbstractEventDispatcher* dispatcher_; // the event loop of the window's thread
    int depth_ = 0;
    db::PendingCall* call_ = nullptr; // the innermost call waited for
    bool cancelAsked_ = false;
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
