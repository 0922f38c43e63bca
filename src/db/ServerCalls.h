#pragma once

#include <atomic>
#include <functional>

namespace kestrel::db {

// One client-library call in flight on the client thread (every call that may reach the server
// runs there, see ClientThread), as the thread that made it sees it while it waits.
class PendingCall {
public:
    // True once the call has returned.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Asks the server to cancel the call (fb_cancel_operation, raise): the call then fails with
    // the server's "operation was cancelled" and the connection stays. A call not made on an
    // attachment yet (an attach) has nothing to cancel in the server: it is abandoned (finished
    // at once for the thread that waits, its caller failing as cancelled, see
    // ClientThread::runApart), and the connection it makes when it returns is closed again.
    // Returns at once, also when the server does not answer.
    void cancel();
    // Closes the client's side of the call's connection (fb_cancel_operation, abort): the call
    // then fails at once as a lost connection, and the server rolls back the connection's work.
    // Nothing for a call made on no attachment.
    void abort();
    // Whether cancel() or abort() was asked for.
    bool cancelRequested() const { return cancelRequested_.load(std::memory_order_acquire); }
    // Whether abort() can drop the call's connection (the call was made on an attachment).
    bool abortable() const { return attachment_ != 0; }

protected:
    explicit PendingCall(unsigned attachment) : attachment_(attachment) {}
    virtual ~PendingCall() = default;
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    void markFinished() { finished_.store(true, std::memory_order_release); }
    // cancel() of a call made on no attachment, once: nothing unless the call can be abandoned.
    virtual void abandon() {}

private:
    unsigned attachment_; // the attachment handle's value at the call, 0 for none
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelRequested_{false};
};

// While it lives, the calls that the thread that made it waits for (every blocking call of the
// database layer made from it, an attach among them) are bounded: a call unanswered
// `cancelMilliseconds` is cancelled (PendingCall::cancel: an attach abandoned, a statement failing
// as cancelled), and when it is still unanswered `abortMilliseconds` after that, its connection is
// dropped (PendingCall::abort). For a thread that must end whatever the server does (the end of
// the program); with none, a call blocks its thread until it returns. One a thread at a time.
class CallBound {
public:
    CallBound(int cancelMilliseconds, int abortMilliseconds);
    ~CallBound();
    CallBound(const CallBound&) = delete;
    CallBound& operator=(const CallBound&) = delete;

    // The bound of the calling thread; null when none lives.
    static const CallBound* current();
    int cancelMilliseconds() const { return cancel_; }
    int abortMilliseconds() const { return abort_; }

private:
    int cancel_;
    int abort_;
    const CallBound* outer_;
};

// Runs `work` on the client library's thread, after every call asked for before it, and returns
// at once: an operation of many library calls (each runs in place there, with no hand-over)
// that the asking thread does not wait for. `work` must catch what it throws, and must tell its
// outcome to the thread that asked by that thread's own means (a queued call). Loads the client
// library when it is not loaded yet (throws Error as ClientLibrary::acquire does).
void runOnClientThread(std::function<void()> work);
// Returns once every operation posted before it (runOnClientThread) has run: for the owner of
// what they use, before it goes. Nothing when the client library was never loaded.
void waitForClientThread();

// Whether a call abandoned by a cancel (an attach, see PendingCall::cancel) still waits for its
// server. A process that ends meanwhile would wait for it in the client library's own clean-up
// at exit, as long as the library's connection time-out (three minutes unless configured); such
// a process ends with std::_Exit once its own work is done.
bool abandonedCallsRunning();

// While it lives, the client-library calls made on the thread that made it run in place on that
// thread, not on the client library's thread: for a worker thread of its own (a command that
// works on several databases at once) whose connections no other thread uses. What every
// thread shares is the loaded library and its table of functions; the client library may be
// called from several threads at once, each attachment (and what is made on it) from one thread
// at a time. The thread blocks in its calls (a CallBound has no say there). Not for
// the window's thread, whose calls must not hold it.
class OwnThreadCalls {
public:
    OwnThreadCalls();
    ~OwnThreadCalls();
    OwnThreadCalls(const OwnThreadCalls&) = delete;
    OwnThreadCalls& operator=(const OwnThreadCalls&) = delete;

private:
    bool previous_;
};

} // namespace kestrel::db
