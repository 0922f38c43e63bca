#pragma once

#include "ui/WorkLock.h"

#include <QDialog>
#include <optional>

namespace kestrel::db {
class Database;
}

namespace kestrel::ui {

class ServerWait;

// A dialog whose work goes to the server as operations it does not wait for (it goes on
// answering). While one is out (beginWork to endWork) the dialog is locked by the one rule
// (WorkLock: its buttons, lists, line edits and combo boxes disabled), the busy cursor is on, and
// the server's wait window, when set, watches it: its Отмена cancels the call of the connection
// given, and when that goes unanswered, drops that connection. A close asked for meanwhile
// (Escape, the close button, done()) is carried out once the work has ended.
class WorkDialog : public QDialog {
    Q_OBJECT
public:
    explicit WorkDialog(QWidget* parent);
    ~WorkDialog() override;

    // The server's wait window and the connection its Отмена cancels (neither owned; both must
    // outlive the dialog's work). None by default: nothing is offered.
    void setServerWait(ServerWait* wait, const db::Database* database);
    // true while an operation of the dialog is out.
    bool working() const { return lock_.has_value(); }

    // Ends the dialog with `result`; while an operation is out, once it has ended.
    void done(int result) override;

protected:
    // An operation goes out (nothing more while one is out).
    void beginWork();
    // It has been answered: the dialog unlocked, a close asked for meanwhile carried out.
    // Nothing when no work was begun.
    void endWork();

private:
    std::optional<WorkLock> lock_;
    std::optional<int> closing_; // the result of a close asked for while working
    ServerWait* serverWait_ = nullptr;
    const db::Database* database_ = nullptr;
    bool cancelAsked_ = false; // the wait window's Отмена cancelled the work
};

} // namespace kestrel::ui
