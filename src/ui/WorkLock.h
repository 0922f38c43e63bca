#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kestrel::ui {

// A window locked while an operation of it is out at the server, by one rule: every enabled
// button, combo box, line edit and item view of `window` is disabled (not those of its dialogs,
// windows of their own), but `kept` (none when null) and those whose property AnswersDuringWork
// is true; put back as it was, the focus
// among it, when the lock ends. Controls made or disabled meanwhile are left as they are.
class WorkLock {
public:
    // The property (bool) that keeps a control usable while its window is locked.
    static constexpr const char* AnswersDuringWork = "answersDuringWork";

    explicit WorkLock(QWidget& window, QWidget* kept = nullptr);
    ~WorkLock();
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;

    // The controls this lock disabled that still exist.
    QList<QWidget*> locked() const;

private:
    QList<QPointer<QWidget>> locked_;
    QPointer<QWidget> focus_; // the focus when it locked
};

} // namespace kestrel::ui
