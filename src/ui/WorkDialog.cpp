/*
 * Brackets a dialog's server operation: beginWork takes the lock and the busy cursor and starts
 * the wait window's watch, and endWork undoes them in turn. lock_ doubles as the "working" flag,
 * so a second begin or end does nothing and the override cursor stays balanced. A close asked for
 * in between is kept in closing_.
 */
#include "ui/WorkDialog.h"

#include "db/Database.h"
#include "db/ServerCalls.h"
#include "ui/ServerWait.h"

#include <QGuiApplication>
#include <QTimer>
#include <utility>

namespace kestrel::ui {

WorkDialog::WorkDialog(QWidget* parent) : QDialog(parent) {}

WorkDialog::~WorkDialog() {
    endWork();
}

void WorkDialog::setServerWait(ServerWait* wait, const db::Database* database) {
    serverWait_ = wait;
    database_ = database;
}

void WorkDialog::beginWork() {
    if (lock_)
        return;
    lock_.emplace(*this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cancelAsked_ = false;
    if (!serverWait_ || !database_)
        return;
    const db::Database* database = database_;
    serverWait_->watch(
        [this, database] {
            cancelAsked_ = true;
            database->cancelOperation();
        },
        [database] { database->cancelOperation(true); });
}

void WorkDialog::endWork() {
    if (!lock_)
        return;
    lock_.reset();
    QGuiApplication::restoreOverrideCursor();
    if (serverWait_)
        serverWait_->ended();
    if (std::exchange(cancelAsked_, false) && database_ && database_->connected()) {
        // A cancel that came as the operation ended would cancel the next call instead.
        const db::Database* database = database_;
        db::runOnClientThread([database] { database->withdrawCancel(); });
    }
    // Closes from the event loop, after endWork's caller has returned; if the dialog is destroyed
    // first, the timer's call is dropped.
    if (const std::optional<int> result = std::exchange(closing_, std::nullopt))
        QTimer::singleShot(0, this, [this, result] { done(*result); });
}

void WorkDialog::done(int result) {
    if (working()) {
        // The latest request wins.
        closing_ = result;
        return;
    }
    QDialog::done(result);
}

} // namespace kestrel::ui
