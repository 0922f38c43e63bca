#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace kestrel::ui {

// A window locked while an operation of it is out at the server, by one rule: every enabled
// button, combo box, line edit and item view of `window` is disabled (not those of its dialogs,
// windows of their own), but `kept` (none when null) and those whose property AnswersDuringWork
// is true; put back as it was, the focus among it, when the lock ends. Controls made or
// disabled meanwhile are left as they are.
//
// With `disableAfterMilliseconds`, the controls are disabled only once the lock has lasted that
// long, so that work answered at once (a box's change) does not flash the window grey; until
// then the user's input to them (a press, a key, a shortcut, the wheel, a context menu) is held
// back instead, by the same rule.
class WorkLock {
public:
    // The property (bool) that keeps a control usable while its window is locked.
    static constexpr const char* AnswersDuringWork = "answersDuringWork";

    explicit WorkLock(QWidget& window, QWidget* kept = nullptr, int disableAfterMilliseconds = 0);
    ~WorkLock();
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;

    // The controls this lock disabled that still exist (none while their disabling waits).
    QList<QWidget*> locked() const;

private:
    // Disables the controls the rule takes.
    void disable();

    QWidget& window_;
    QPointer<QWidget> kept_;
    QList<QPointer<QWidget>> locked_;
    QPointer<QWidget> focus_; // the focus when it locked
    class InputHold;
    std::unique_ptr<InputHold> hold_; // while the disabling waits
};

} // namespace kestrel::ui
