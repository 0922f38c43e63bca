#include "db/ClientThread.h"

#include "db/ClientLibrary.h"

#include <chrono>

namespace kestrel::db {

namespace {

// The installed waiter and the thread it waits for (setCallWaiter).
std::atomic<CallWaiter*> installedWaiter{nullptr};
std::atomic<std::thread::id> waiterThread{};
thread_local bool onClientThread = false;
// The calls run apart whose thread has not ended yet.
std::atomic<int> apartRunning{0};

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready()` or `microseconds` have passed; true when ready.
template <typename Ready> bool spinFor(int microseconds, Ready ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
            pause();
        }
        if (std::chrono::steady_clock::now() >= end)
            return ready();
        std::this_thread::yield();
    }
}

void cancelOperation(unsigned attachment, int how) {
    if (attachment == 0)
        return;
    ISC_STATUS ignored[20] = {};
    isc_db_handle handle = attachment;
    ClientLibrary::acquire()->api().cancelOperation(ignored, &handle,
                                                    static_cast<unsigned short>(how));
}

} // namespace

bool abandonedCallsRunning() {
    // A call run apart that is not abandoned has its asking thread waiting for it.
    return apartRunning.load() > 0;
}

void runOnClientThread(std::function<void()> work) {
    ClientLibrary::acquire()->thread().post(std::move(work));
}

void waitForClientThread() {
    ClientLibrary::acquire()->thread().run(0, [] {});
}

OwnThreadCalls::OwnThreadCalls() : previous_(onClientThread) {
    onClientThread = true;
}

OwnThreadCalls::~OwnThreadCalls() {
    onClientThread = previous_;
}

void setCallWaiter(CallWaiter* waiter) {
    waiterThread.store(std::this_thread::get_id());
    installedWaiter.store(waiter);
}

void PendingCall::cancel() {
    if (cancelRequested_.exchange(true))
        return;
    if (attachment_ == 0)
        abandon();
    else
        cancelOperation(attachment_, fb_cancel_raise);
}

void PendingCall::abort() {
    cancelRequested_.store(true);
    cancelOperation(attachment_, fb_cancel_abort);
}

namespace {

// A call run apart (ClientThread::runApart), shared by the thread that waits for it and the
// thread that runs it, which may outlive the waiting.
class ApartCall final : public PendingCall {
public:
    ApartCall() : PendingCall(0) {}

    std::mutex mutex;
    std::condition_variable done;
    CallWaiter* waiter = nullptr; // of the thread that asked
    bool inWaiter = false;        // the asking thread waits in its waiter
    bool abandoned = false;       // cancelled: the asking thread has gone on
    std::exception_ptr error;

    // On the running thread: the call has returned (with `failure`, or none); false when it was
    // abandoned, and the asking thread has gone on without it.
    bool returned(std::exception_ptr failure) {
        {
            const std::lock_guard lock(mutex);
            if (abandoned)
                return false;
            error = std::move(failure);
            CallWaiter* const woken = inWaiter ? waiter : nullptr;
            markFinished();
            if (woken)
                woken->wake();
        }
        done.notify_all();
        return true;
    }

private:
    void abandon() override {
        {
            const std::lock_guard lock(mutex);
            // Too late once the call has returned: its result is the asking thread's, which
            // would otherwise drop it unreleased (an attachment left open).
            if (finished())
                return;
            abandoned = true;
            markFinished();
        }
        done.notify_all();
    }
};

} // namespace

bool ClientThread::runApartCall(std::function<void()> call, std::function<void()> release) {
    auto shared = std::make_shared<ApartCall>();
    if (waiterThread.load() == std::this_thread::get_id())
        shared->waiter = installedWaiter.load();
    apartRunning.fetch_add(1);
    std::thread([shared, call = std::move(call), release = std::move(release)] {
        onClientThread = true; // its library calls run in place
        std::exception_ptr failure;
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!shared->returned(failure)) {
            try {
                release();
            } catch (...) {
                // Nobody waits for it any more.
            }
        }
        apartRunning.fetch_sub(1);
    }).detach();

    ApartCall& waited = *shared;
    if (!spinFor(SpinMicroseconds, [&] { return waited.finished(); })) {
        {
            std::unique_lock lock(waited.mutex);
            waited.done.wait_until(lock,
                                   std::chrono::system_clock::now() +
                                       std::chrono::milliseconds(CallBlockMilliseconds),
                                   [&] { return waited.finished(); });
            waited.inWaiter = !waited.finished() && waited.waiter;
        }
        if (waited.inWaiter)
            waited.waiter->wait(waited);
    }
    std::unique_lock lock(waited.mutex);
    waited.done.wait(lock, [&] { return waited.finished(); });
    waited.inWaiter = false;
    if (waited.abandoned)
        return false;
    if (waited.error)
        std::rethrow_exception(waited.error);
    return true;
}

ClientThread::ClientThread() {
    thread_ = std::thread([this] { loop(); });
}

ClientThread::~ClientThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_one();
    thread_.join();
}

void ClientThread::post(std::function<void()> work) {
    enqueue(*new Task(std::move(work)));
}

void ClientThread::enqueue(Task& task) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(&task);
        wake = sleeping_;
    }
    // Told after the lock is left, so that the spinning client thread does not block on it.
    queued_.fetch_add(1, std::memory_order_release);
    if (wake)
        wakeUp_.notify_one();
}

void ClientThread::execute(Task& task) {
    if (onClientThread) {
        task.runHere();
        return;
    }
    if (waiterThread.load() == std::this_thread::get_id())
        task.setWaiter(installedWaiter.load());
    enqueue(task);
    if (spinFor(SpinMicroseconds, [&] { return task.finished(); }))
        return;
    if (block(task, CallBlockMilliseconds))
        return;
    if (task.waiter()) {
        {
            const std::lock_guard lock(doneMutex_);
            task.inWaiter = !task.finished();
        }
        if (task.inWaiter)
            task.waiter()->wait(task);
    }
    block(task, -1);
}

bool ClientThread::block(Task& task, int milliseconds) {
    std::unique_lock lock(doneMutex_);
    task.sleeping = true;
    const auto finished = [&] { return task.finished(); };
    if (milliseconds < 0)
        doneChanged_.wait(lock, finished);
    else
        // The system clock's wait (pthread_cond_timedwait), which ThreadSanitizer follows; a
        // step of that clock only makes this first wait shorter or longer.
        doneChanged_.wait_until(
            lock, std::chrono::system_clock::now() + std::chrono::milliseconds(milliseconds),
            finished);
    task.sleeping = false;
    return task.finished();
}

void ClientThread::finish(Task& task) {
    bool sleeping = false;
    {
        // Under the lock, which the asking thread takes once more before it returns from a
        // wait in its waiter: so the waiter is woken before the call (and maybe the waiter) can
        // be gone.
        const std::lock_guard lock(doneMutex_);
        sleeping = task.sleeping;
        CallWaiter* waiter = task.inWaiter ? task.waiter() : nullptr;
        task.markFinished();
        if (waiter)
            waiter->wake();
    }
    if (sleeping)
        doneChanged_.notify_all();
}

ClientThread::Task* ClientThread::next(bool spin) {
    if (spin)
        spinFor(SpinMicroseconds, [&] { return queued_.load(std::memory_order_acquire) > 0; });
    std::unique_lock lock(mutex_);
    sleeping_ = true;
    wakeUp_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    sleeping_ = false;
    if (queue_.empty())
        return nullptr;
    Task* task = queue_.front();
    queue_.pop_front();
    queued_.fetch_sub(1, std::memory_order_relaxed);
    return task;
}

void ClientThread::loop() {
    onClientThread = true;
    bool answered = false;
    while (Task* task = next(answered)) {
        task->runHere();
        answered = !task->posted();
        if (answered)
            finish(*task);
        else
            delete task;
    }
}

} // namespace kestrel::db
