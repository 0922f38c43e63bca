#pragma once

// Private to the database layer.
#include "db/ServerCalls.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace kestrel::db {

// The thread that makes every client-library call that may reach the server, one at a time in
// the order asked, so that no thread that asks (the window's) is held by a server that answers
// late or never. The window's thread asks for whole operations (post) and is answered by its own
// means; a thread that waits for a call (run: the command line, the tests, the program's end)
// blocks until it is answered, or for as long as its CallBound allows.
class ClientThread {
public:
    ClientThread();
    // Ends the thread once the calls asked for have run.
    ~ClientThread();
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;

    // Runs `call` on the client thread and returns what it returned, or throws on the asking
    // thread what it threw; `attachment` is the value of the handle of the attachment the call
    // works on (0 for none), which a CallBound's cancel cancels. `call` may run several library
    // calls (each runs in place there), so that they cost the asking thread one hand-over.
    // Called on the client thread itself, runs `call` there at once. `cancelRequested` (when
    // given) tells whether a cancel was asked for while the call ran.
    template <typename Call>
    std::invoke_result_t<Call&> run(unsigned attachment, Call&& call,
                                    bool* cancelRequested = nullptr) {
        using Result = std::invoke_result_t<Call&>;
        if constexpr (std::is_void_v<Result>) {
            run(
                attachment, [&] { return (call(), 0); }, cancelRequested);
        } else {
            Result result{};
            Task task(
                attachment,
                [](void* context, void* out) {
                    *static_cast<Result*>(out) =
                        (*static_cast<std::remove_reference_t<Call>*>(context))();
                },
                &call, &result);
            execute(task);
            if (cancelRequested)
                *cancelRequested = task.cancelRequested();
            task.rethrow();
            return result;
        }
    }

    // Runs `work` on the client thread after the calls asked for before it and returns at once;
    // the library calls `work` makes run in place there, with no hand-over and no spin. `work`
    // must catch what it throws. Called on the client thread itself, runs it after the call
    // that runs now.
    void post(std::function<void()> work);

    // Where a call run apart is kept while it is waited for, so that any other thread can
    // cancel it (an attach made inside an operation of the client thread, which nobody waits for).
    class ApartSlot {
    public:
        // Cancels the call waited for now, as a CallBound would (PendingCall::cancel:
        // abandoned); true when one was waited for, false (nothing done) when none is.
        bool cancel();

    private:
        friend class ClientThread;
        std::mutex mutex_;
        PendingCall* call_ = nullptr;
    };

    // Runs `call` on a thread of its own rather than on the client thread, waited for as run()
    // waits: for a call made on no attachment yet (an attach), which the server cannot be asked
    // to cancel. When the CallBound cancels it (PendingCall::cancel), or another thread through
    // `slot` (when given) while it is waited for, the call is abandoned: this returns nullopt at
    // once while the call goes on there, and `release` then runs on its result (to detach what
    // it attached) on that thread; a cancel once the call has returned is too late and changes
    // nothing. Library calls made by `call` and `release` run in place on that thread. Both are
    // kept by value and may outlive the asking frame, so they must hold what they use (the
    // library among it). Throws what `call` threw.
    template <typename Result>
    static std::optional<Result> runApart(std::function<Result()> call,
                                          std::function<void(Result&)> release,
                                          ApartSlot* slot = nullptr) {
        auto result = std::make_shared<std::optional<Result>>();
        const bool kept = runApartCall([call = std::move(call), result] { *result = call(); },
                                       [release = std::move(release), result] {
                                           if (*result)
                                               release(**result);
                                       },
                                       slot);
        if (!kept)
            return std::nullopt;
        return std::move(*result);
    }

private:
    // runApart with the result kept by the lambdas; false when abandoned.
    static bool runApartCall(std::function<void()> call, std::function<void()> release,
                             ApartSlot* slot);

    class Task final : public PendingCall {
    public:
        using Invoke = void (*)(void* context, void* result);
        Task(unsigned attachment, Invoke invoke, void* context, void* result)
            : PendingCall(attachment), invoke_(invoke), context_(context), result_(result) {}
        void runHere() {
            try {
                if (invoke_)
                    invoke_(context_, result_);
                else
                    work_();
            } catch (...) {
                error_ = std::current_exception();
            }
        }
        void rethrow() const {
            if (error_)
                std::rethrow_exception(error_);
        }
        // A task of post(): it owns its work, nobody waits for it, and it is deleted once run.
        explicit Task(std::function<void()> work)
            : PendingCall(0), invoke_(nullptr), context_(nullptr), result_(nullptr),
              work_(std::move(work)) {}
        bool posted() const { return !invoke_; }
        // Whether the asking thread sleeps on the thread's doneChanged_ (guarded by doneMutex_).
        bool sleeping = false;

    private:
        Invoke invoke_;
        void* context_;
        void* result_;
        std::function<void()> work_;
        std::exception_ptr error_;
        friend class ClientThread;
    };

    void execute(Task& task);
    // Queues `task` and wakes the thread when it sleeps.
    void enqueue(Task& task);
    void loop();
    // The next task, once one comes; null once the thread stops.
    Task* next();
    // On the client thread: the call has run; the task may be gone once this returns.
    void finish(Task& task);
    // On the asking thread: blocks until the task finished or `milliseconds` passed (forever when
    // negative); true when it finished.
    bool block(Task& task, int milliseconds);

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::deque<Task*> queue_;
    std::mutex doneMutex_;
    std::condition_variable doneChanged_;
    bool sleeping_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kestrel::db
