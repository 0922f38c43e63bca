#include "session/BulkRun.h"

#include "core/Error.h"
#include "editor/BatchSender.h"
#include "editor/StatementHost.h"
#include "session/Operation.h"
#include "session/Session.h"

#include <atomic>
#include <mutex>

namespace kestrel::session {

// What the window's thread and the client thread share while the action runs.
struct BulkRun::Shared {
    const db::Database& database;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    bool inFlight = false; // a batch is out to the server
    bool cancelAsked = false;

    explicit Shared(const db::Database& working) : database(working) {}

    // On the client thread: sends one batch, cancellable meanwhile.
    template <typename Send> void send(Send&& sendBatch) {
        // Marks the batch as out for its lifetime, also when it throws.
        struct Out {
            Shared& shared;
            explicit Out(Shared& s) : shared(s) { set(true); }
            ~Out() { set(false); }
            void set(bool out) {
                const std::lock_guard lock(shared.mutex);
                shared.inFlight = out;
            }
        } out(*this);
        sendBatch();
    }

    // On the window's thread.
    void cancel() {
        stop.store(true);
        const std::lock_guard lock(mutex);
        cancelAsked = true;
        if (inFlight)
            database.cancelOperation();
    }
};

BulkRun::BulkRun(Session& session, const editor::ColumnButtons& pressed, bool grant,
                 QObject* parent)
    : QObject(parent), session_(session), plan_(editor::planBulk(session.rows(), pressed, grant)),
      shared_(std::make_shared<Shared>(session.dbMain())) {}

BulkRun::~BulkRun() {
    // A run still out ends at the server's next answer; nothing is shown of it then.
    if (running_)
        shared_->cancel();
}

bool BulkRun::start() {
    if (plan_.statements.isEmpty()) {
        if (plan_.refusal)
            std::rethrow_exception(plan_.refusal);
        return false;
    }
    running_ = true;
    const QPointer<QObject> receiver(this);
    runOperation(
        this,
        [shared = shared_, statements = plan_.statements, dialect = session_.dialect(),
         &statement = session_.host().statement(), check = session_.host().accessCheck(), receiver,
         this] {
            // Refused before anything is sent: the result's failure, of statement 0.
            if (check) {
                try {
                    check(statements);
                } catch (...) {
                    editor::BatchResult refused;
                    refused.total = int(statements.size());
                    refused.failure = std::current_exception();
                    refused.attempted = 1;
                    return refused;
                }
            }
            const auto execute = [&](const QString& sql) {
                shared->send([&] { editor::StatementHost::execute(statement, sql, dialect); });
            };
            editor::BatchSender sender(
                execute, [&](const QString& block, const QStringList&) { execute(block); });
            sender.setTimeBudget(editor::BulkBlockBudget);
            sender.setStopCheck([&] { return shared->stop.load(); });
            sender.setProgress([&](int done, int) {
                // `this` is used there only while `receiver` still is.
                deliverTo(receiver, [this, done] { showDone(done); });
            });
            editor::BatchResult result = sender.send(statements);
            if (shared->cancelAsked) {
                // A cancel that came as a batch ended would cancel the next call instead.
                shared->database.withdrawCancel();
            }
            return result;
        },
        [this](Outcome<editor::BatchResult>& outcome) {
            running_ = false;
            editor::BulkOutcome& counts = plan_.outcome;
            if (outcome.failure) {
                failure_ = outcome.failure; // the operation's own failure
                emit finished();
                return;
            }
            const editor::BatchResult& result = *outcome.value;
            showDone(result.sent);
            counts.sent = result.sent;
            counts.cancelled = result.cancelled;
            if (result.failure) {
                try {
                    std::rethrow_exception(result.failure);
                } catch (const std::exception& error) {
                    // A cancelled batch: each of its statements undone by the server; else
                    // the refused statement, or the batch the lost connection took.
                    const int end = result.cancelled ? result.attempted : result.sent + 1;
                    for (int i = result.sent; i < end; ++i)
                        session_.host().noteRefused(plan_.statements[i], error);
                }
                if (!result.cancelled)
                    failure_ = result.failure;
            } else if (plan_.refusal && !result.cancelled) {
                failure_ = plan_.refusal;
            }
            emit finished();
        });
    return true;
}

void BulkRun::cancel() {
    if (running_)
        shared_->cancel();
}

void BulkRun::showDone(int done) {
    if (done <= noted_)
        return;
    session_.host().noteSent(plan_.statements.mid(noted_, done - noted_));
    noted_ = done;
    plan_.showUpTo(session_.rows(), done);
    emit progress(done, int(plan_.statements.size()));
}

} // namespace kestrel::session
