#include "db/ClientThread.h"

#include "db/ClientLibrary.h"

#include <chrono>
#include <thread>

namespace kestrel::db {

namespace {

thread_local bool onClientThread = false;
thread_local const CallBound* currentBound = nullptr;
// The calls run apart whose thread has not ended yet.
std::atomic<int> apartRunning{0};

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

CallBound::CallBound(int cancelMilliseconds, int abortMilliseconds)
    : cancel_(cancelMilliseconds), abort_(abortMilliseconds), outer_(currentBound) {
    currentBound = this;
}

CallBound::~CallBound() {
    currentBound = outer_;
}

const CallBound* CallBound::current() {
    return currentBound;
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
    bool abandoned = false; // cancelled: the asking thread has gone on
    std::exception_ptr error;

    // On the running thread: the call has returned (with `failure`, or none); false when it was
    // abandoned, and the asking thread has gone on without it.
    bool returned(std::exception_ptr failure) {
        {
            const std::lock_guard lock(mutex);
            if (abandoned)
                return false;
            error = std::move(failure);
            markFinished();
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

bool ClientThread::ApartSlot::cancel() {
    const std::lock_guard lock(mutex_);
    if (!call_)
        return false;
    call_->cancel();
    return true;
}

bool ClientThread::runApartCall(std::function<void()> call, std::function<void()> release,
                                ApartSlot* slot) {
    auto shared = std::make_shared<ApartCall>();
    // Kept in the slot while this frame waits for it, which holds it until then.
    struct Kept {
        ApartSlot* slot;
        Kept(ApartSlot* s, PendingCall* call) : slot(s) {
            if (slot) {
                const std::lock_guard lock(slot->mutex_);
                slot->call_ = call;
            }
        }
        ~Kept() {
            if (slot) {
                const std::lock_guard lock(slot->mutex_);
                slot->call_ = nullptr;
            }
        }
    } kept(slot, shared.get());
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
    const auto finished = [&] { return waited.finished(); };
    std::unique_lock lock(waited.mutex);
    if (const CallBound* bound = CallBound::current();
        bound && !waited.done.wait_until(lock,
                                         std::chrono::system_clock::now() +
                                             std::chrono::milliseconds(bound->cancelMilliseconds()),
                                         finished)) {
        lock.unlock();
        waited.cancel(); // abandoned
        lock.lock();
    }
    waited.done.wait(lock, finished);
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
    if (wake)
        wakeUp_.notify_one();
}

void ClientThread::execute(Task& task) {
    if (onClientThread) {
        task.runHere();
        return;
    }
    enqueue(task);
    if (const CallBound* bound = CallBound::current();
        bound && !block(task, bound->cancelMilliseconds())) {
        task.cancel();
        if (!block(task, bound->abortMilliseconds()) && task.abortable())
            task.abort();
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
        // Under the lock, which the asking thread holds while it looks at the task: so it
        // cannot miss the wake-up, nor see the task finished before `sleeping` is read.
        const std::lock_guard lock(doneMutex_);
        sleeping = task.sleeping;
        task.markFinished();
    }
    if (sleeping)
        doneChanged_.notify_all();
}

ClientThread::Task* ClientThread::next() {
    std::unique_lock lock(mutex_);
    sleeping_ = true;
    wakeUp_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    sleeping_ = false;
    if (queue_.empty())
        return nullptr;
    Task* task = queue_.front();
    queue_.pop_front();
    return task;
}

void ClientThread::loop() {
    onClientThread = true;
    while (Task* task = next()) {
        task->runHere();
        if (task->posted())
            delete task;
        else
            finish(*task);
    }
}

} // namespace kestrel::db
