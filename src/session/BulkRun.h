#pragma once

#include "editor/BulkAction.h"

#include <QObject>
#include <exception>
#include <memory>

namespace kestrel::session {

class Session;

// The Set or Clear button's action (editor::applyBulk describes what it does) as one operation
// that the window does not wait for: planned on the window's thread, its statements sent in
// blocks on the client library's thread (editor::BatchSender, through the working connection's
// statement), and each block's changes shown on the rows and told to the log on the window's
// thread once it has taken effect. cancel() sends nothing more and asks the server to cancel the
// block in flight: its statements are undone by the server and logged as refused, those before it
// stay in the working transaction. A block is sent again one statement at a time only after the
// server refused one of its statements.
//
// While it runs, nothing else may send through the session or change its rows.
class BulkRun : public QObject {
    Q_OBJECT
public:
    // Plans the action on the session's rows (editor::planBulk); sends nothing.
    BulkRun(Session& session, const editor::ColumnButtons& pressed, bool grant,
            QObject* parent = nullptr);
    ~BulkRun() override;

    // What the action found, and once finished, how far it got.
    const editor::BulkOutcome& outcome() const { return plan_.outcome; }
    // Starts sending when the plan holds statements (then finished() comes once it ends) and
    // returns true; else returns false and throws the plan's refusal when it has one (a name
    // no statement can hold on the first box to change).
    bool start();
    // Asks the action to end: no batch is sent after the one in flight, which the server is
    // asked to cancel. The outcome then says cancelled. Nothing once finished.
    void cancel();
    bool running() const { return running_; }
    // After finished(): the failure that ended the action (a refused statement's, a lost
    // connection's, a name no statement can hold), or null; a cancel is no failure.
    std::exception_ptr failure() const { return failure_; }

signals:
    // After each batch that took effect (its changes shown): done of total statements.
    void progress(int done, int total);
    void finished();

private:
    struct Shared;
    // On the window's thread: the statements up to `done` took effect.
    void showDone(int done);

    Session& session_;
    editor::BulkPlan plan_;
    int noted_ = 0; // the statements told to the host so far
    bool running_ = false;
    std::exception_ptr failure_;
    std::shared_ptr<Shared> shared_;
};

} // namespace kestrel::session
