// The client thread driven by plain calls, without the client library or a server: a fresh
// ClientThread and waiters of the test's own. Where an asking thread must be seen asleep, the
// test reads the kernel's own account of it (proc(5), getrusage): a thread that blocks counts a
// voluntary context switch, one that spins and yields does not.
#include "core/Error.h"
#include "db/ClientThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kestrel;
using namespace kestrel::db;

namespace {

// Longer than any answer a test waits for: a fault shows as a failure, not as a test that hangs.
constexpr int Patience = 10000;

// A door a call waits at until the test opens it.
class Gate {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // True once open; false when it stayed shut for `milliseconds`.
    bool wait(int milliseconds = Patience) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// The state letter of a thread of this process (R running, S asleep ...), '?' when unknown.
char threadState(pid_t thread) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')'); // the state follows the name in parentheses
    return name >= 0 && name + 2 < line.size() ? line.at(name + 2) : '?';
}

// Waits until `thread` sleeps in the kernel (blocked, not spinning); false when it did not
// within Patience.
bool awaitAsleep(pid_t thread) {
    QElapsedTimer waited;
    waited.start();
    while (threadState(thread) != 'S') {
        if (waited.elapsed() > Patience)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Keeps the calling thread busy, never asleep, for `length`.
void busyFor(std::chrono::microseconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// How often the calling thread has blocked so far.
long blocksSoFar() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A waiter of the test's own, installed for the thread that makes it while it lives. Each wait
// hands the call to `during` (which may cancel it), then waits for wake() (or, when told, for the
// call's end), so that a wake-up that never comes shows as a wait of Patience.
class TestWaiter : public CallWaiter {
public:
    TestWaiter() { setCallWaiter(this); }
    ~TestWaiter() override { setCallWaiter(nullptr); }
    TestWaiter(const TestWaiter&) = delete;
    TestWaiter& operator=(const TestWaiter&) = delete;

    void wait(PendingCall& call) override {
        ++waits;
        waitingThread = std::this_thread::get_id();
        if (during)
            during(call);
        std::unique_lock lock(mutex_);
        woken = woken_.wait_for(lock, std::chrono::milliseconds(Patience), [&] {
            return wakes_ > 0 || (returnWhenFinished && call.finished());
        });
        finishedWhenWoken = call.finished();
    }
    void wake() override {
        {
            const std::lock_guard lock(mutex_);
            ++wakes_;
            wakingThread_ = std::this_thread::get_id();
        }
        woken_.notify_all();
    }
    int wakes() {
        const std::lock_guard lock(mutex_);
        return wakes_;
    }
    std::thread::id wakingThread() {
        const std::lock_guard lock(mutex_);
        return wakingThread_;
    }

    std::function<void(PendingCall&)> during;
    // Whether a wait also ends when the call is finished without a wake() (a cancel on the
    // waiting thread finishes a call run apart, and nothing wakes it then).
    bool returnWhenFinished = false;
    int waits = 0;
    std::thread::id waitingThread;
    bool woken = false;
    bool finishedWhenWoken = false;

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
    std::thread::id wakingThread_;
};

} // namespace

// One thread makes every call for the others, in the order asked, and the asking thread waits
// for each as the program's window does: a short spin, then a block, then its waiter. A whole
// operation posted there runs in its turn and is waited for by nobody; an attach runs on a
// thread of its own, which a cancel leaves behind.
class TestClientThreadCalls : public QObject {
    Q_OBJECT

private slots:
    // A quick call (a round trip's length) is answered while the asking thread spins: that
    // thread never blocks (the kernel counts no voluntary switch of it) and its waiter is not
    // asked. One call of a few answered so is enough: a busy machine may take the asking thread
    // off its processor for a spin's length.
    void answeredInTheSpin() {
        ClientThread thread;
        TestWaiter waiter;
        bool unblocked = false;
        for (int attempt = 0; attempt < 20 && !unblocked; ++attempt) {
            std::thread::id ranOn;
            const long blocks = blocksSoFar();
            const int answer = thread.run(0, [&] {
                ranOn = std::this_thread::get_id();
                busyFor(std::chrono::microseconds(300)); // a round trip on this machine
                return attempt;
            });
            unblocked = blocksSoFar() == blocks;
            QCOMPARE(answer, attempt);
            QVERIFY(ranOn != std::this_thread::get_id());
        }
        QVERIFY2(unblocked, "every call blocked the asking thread");
        QCOMPARE(waiter.waits, 0);
    }

    // A call that outlasts the spin finds the asking thread asleep, and its answer wakes it at
    // once (a wake-up lost would leave it asleep for the rest of CallBlockMilliseconds).
    void answeredAfterTheBlock() {
        ClientThread thread;
        TestWaiter waiter;
        const pid_t asking = gettid();
        bool sawAsleep = false;
        std::chrono::steady_clock::time_point answered;
        const int answer = thread.run(0, [&] {
            sawAsleep = awaitAsleep(asking);
            answered = std::chrono::steady_clock::now();
            return 7;
        });
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - answered)
                              .count();
        QCOMPARE(answer, 7);
        QVERIFY(sawAsleep);
        QVERIFY2(late < CallBlockMilliseconds / 2, qPrintable(QString::number(late)));
        QCOMPARE(waiter.waits, 0);
    }

    // A call still out after CallBlockMilliseconds is handed to the asking thread's waiter, on
    // that thread; the client thread wakes it when the call is answered. A cancel of a call made
    // on no attachment (not an attach) has nothing to end: the call is answered all the same,
    // and the asking code is told that a cancel was asked for.
    void handedToTheWaiter_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("answered") << false;
        QTest::newRow("cancelled, answered all the same") << true;
    }
    void handedToTheWaiter() {
        QFETCH(bool, cancel);
        ClientThread thread;
        TestWaiter waiter;
        Gate handed;
        QElapsedTimer asked;
        qint64 handedAt = -1;
        waiter.during = [&](PendingCall& call) {
            handedAt = asked.elapsed();
            if (cancel)
                call.cancel();
            handed.open();
        };
        std::thread::id ranOn;
        bool letGo = false;
        bool cancelRequested = !cancel;
        asked.start();
        const int answer = thread.run(
            0,
            [&] {
                ranOn = std::this_thread::get_id();
                letGo = handed.wait();
                return 7;
            },
            &cancelRequested);
        QCOMPARE(answer, 7);
        QVERIFY(letGo);
        QCOMPARE(waiter.waits, 1);
        QVERIFY(waiter.waitingThread == std::this_thread::get_id());
        QVERIFY2(handedAt >= CallBlockMilliseconds, qPrintable(QString::number(handedAt)));
        QVERIFY2(waiter.woken, "the waiter was never woken");
        QVERIFY(waiter.finishedWhenWoken);
        QCOMPARE(waiter.wakes(), 1);
        QVERIFY(waiter.wakingThread() == ranOn);
        QCOMPARE(cancelRequested, cancel);
    }

    // What a call throws on the client thread is thrown on the asking one, as it was thrown (an
    // Error with its kind, or any other exception), whether the call returns a value or not; the
    // thread serves the next call.
    void failureRethrown_data() {
        QTest::addColumn<bool>("returnsValue");
        QTest::newRow("a call of a value") << true;
        QTest::newRow("a call of no value") << false;
    }
    void failureRethrown() {
        QFETCH(bool, returnsValue);
        ClientThread thread;
        std::optional<Error> failure;
        try {
            if (returnsValue)
                thread.run(0, []() -> int {
                    throw Error(QStringLiteral("gone"), Error::Kind::ConnectionLost);
                });
            else
                thread.run(
                    0, [] { throw Error(QStringLiteral("gone"), Error::Kind::ConnectionLost); });
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("gone"));
        QCOMPARE(failure->kind(), Error::Kind::ConnectionLost);
        QString other;
        try {
            thread.run(0, [] { throw std::logic_error("not an Error"); });
        } catch (const std::logic_error& error) {
            other = QString::fromLatin1(error.what());
        }
        QCOMPARE(other, QStringLiteral("not an Error"));
        QCOMPARE(thread.run(0, [] { return 3; }), 3);
    }

    // Calls asked from several threads at once all run on the one client thread, one at a time
    // (they share what they touch with no lock of their own: ThreadSanitizer sees each handed
    // over), each thread's in the order it asked them.
    void callsFromSeveralThreadsInOrder() {
        constexpr int Threads = 4;
        constexpr int Calls = 200;
        ClientThread thread;
        std::vector<std::pair<int, int>> made; // touched by the calls only
        std::set<std::thread::id> ranOn;       // likewise
        std::vector<std::vector<int>> answers(Threads);
        Gate start;
        {
            std::vector<std::jthread> askers;
            for (int asker = 0; asker < Threads; ++asker)
                askers.emplace_back([&, asker] {
                    start.wait();
                    for (int call = 0; call < Calls; ++call)
                        answers[asker].push_back(thread.run(0, [&] {
                            made.emplace_back(asker, call);
                            ranOn.insert(std::this_thread::get_id());
                            return call;
                        }));
                });
            start.open();
        }
        QCOMPARE(int(made.size()), Threads * Calls);
        QCOMPARE(int(ranOn.size()), 1);
        QVERIFY(*ranOn.begin() != std::this_thread::get_id());
        std::vector<int> inOrder(Calls);
        std::iota(inOrder.begin(), inOrder.end(), 0);
        for (int asker = 0; asker < Threads; ++asker) {
            std::vector<int> asked;
            for (const auto& [by, call] : made)
                if (by == asker)
                    asked.push_back(call);
            QCOMPARE(asked, inOrder);
            QCOMPARE(answers[asker], inOrder);
        }
    }

    // Posted work runs in the order posted, after the calls asked before it, and nobody waits for
    // it: the posting thread goes on while the client thread is held. A call made on the client
    // thread runs there at once; work posted from a call runs once that call has returned, after
    // what was queued already.
    void postedWorkInItsTurn() {
        ClientThread thread;
        QStringList order; // touched on the client thread only
        Gate held;
        thread.post([&] { order << (held.wait() ? "held" : "held, never let go"); });
        thread.post([&] { order << "posted second"; });
        Gate queued;
        int answer = 0;
        std::jthread asker([&] {
            // Handed to the waiter, the call is long queued behind the held work.
            TestWaiter waiter;
            waiter.during = [&](PendingCall&) { queued.open(); };
            answer = thread.run(0, [&] {
                order << "call";
                thread.post([&] { order << "posted by the call"; });
                order << thread.run(0, [] { return QStringLiteral("call in the call, at once"); });
                order << "call returns";
                return 5;
            });
        });
        QVERIFY(queued.wait());
        thread.post([&] { order << "posted after the call"; });
        held.open();
        asker.join();
        QCOMPARE(answer, 5);
        QCOMPARE(thread.run(0, [&] { return order; }),
                 (QStringList{"held", "posted second", "call", "call in the call, at once",
                              "call returns", "posted after the call", "posted by the call"}));
    }

    // An attach run apart answers as a call does, in the spin, after the block or in the waiter,
    // or throws on the asking thread what it threw; its result is kept, never released.
    void runApartAnswered_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("waits");
        QTest::newRow("in the spin") << "spin" << 0;
        QTest::newRow("after the block") << "block" << 0;
        QTest::newRow("in the waiter") << "waiter" << 1;
        QTest::newRow("failing") << "fail" << 0;
    }
    void runApartAnswered() {
        QFETCH(QString, how);
        QFETCH(int, waits);
        TestWaiter waiter;
        auto handed = std::make_shared<Gate>();
        waiter.during = [handed](PendingCall&) { handed->open(); };
        auto released = std::make_shared<std::atomic<int>>(0);
        std::optional<int> result;
        QString failure;
        try {
            result = ClientThread::runApart<int>(
                [handed, how] {
                    if (how == "block")
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    else if (how == "waiter" && !handed->wait())
                        return -1;
                    else if (how == "fail")
                        throw Error(QStringLiteral("refused"));
                    return 42;
                },
                [released](int&) { ++*released; });
        } catch (const Error& error) {
            failure = error.message();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!abandonedCallsRunning(), Patience);
        QCOMPARE(waiter.waits, waits);
        if (waits)
            QCOMPARE(waiter.wakes(), 1);
        if (how == "fail") {
            QCOMPARE(failure, QStringLiteral("refused"));
            QVERIFY(!result);
        } else {
            QCOMPARE(failure, QString());
            QCOMPARE(result, std::optional<int>(42));
        }
        QCOMPARE(released->load(), 0);
    }

    // Cancelled while its server has not answered, an attach is abandoned: runApart returns at
    // once (its call is still held), and when the call returns after all, its release runs on
    // what it made, on its own thread.
    void runApartCancelled() {
        struct Apart {
            Gate held;
            bool letGo = false;
            std::thread::id callThread;
            std::thread::id releaseThread;
            int released = 0;
        };
        auto apart = std::make_shared<Apart>();
        TestWaiter waiter;
        waiter.returnWhenFinished = true; // nothing wakes an abandoned call's waiter
        bool abortable = true;
        waiter.during = [&](PendingCall& call) {
            abortable = call.abortable();
            call.cancel();
        };
        const std::optional<int> result = ClientThread::runApart<int>(
            [apart] {
                apart->callThread = std::this_thread::get_id();
                apart->letGo = apart->held.wait();
                return 42;
            },
            [apart](int& made) {
                apart->releaseThread = std::this_thread::get_id();
                apart->released = made;
            });
        QVERIFY(!result);
        QVERIFY(!abortable);
        QCOMPARE(waiter.waits, 1);
        QVERIFY(waiter.woken);
        QVERIFY(abandonedCallsRunning());
        apart->held.open();
        QTRY_VERIFY_WITH_TIMEOUT(!abandonedCallsRunning(), Patience);
        QVERIFY(apart->letGo);
        QCOMPARE(apart->released, 42);
        QVERIFY(apart->releaseThread == apart->callThread);
        QVERIFY(apart->callThread != std::this_thread::get_id());
        QCOMPARE(waiter.wakes(), 0);
    }

    // An attach inside an operation of the client thread has no waiter: another thread cancels
    // it through its slot. Waited for, it is abandoned at once (runApart returns nullopt, its
    // release runs once the call returns); with nothing waited for, the slot does nothing; a
    // cancel once it has returned is too late.
    void runApartCancelledThroughItsSlot() {
        ClientThread::ApartSlot slot;
        QVERIFY(!slot.cancel()); // nothing waited for
        auto held = std::make_shared<Gate>();
        auto started = std::make_shared<Gate>();
        auto released = std::make_shared<std::atomic<int>>(0);
        std::optional<std::optional<int>> result;
        std::thread asking([&] {
            result = ClientThread::runApart<int>(
                [held, started] {
                    started->open();
                    return held->wait() ? 42 : -1;
                },
                [released](int& made) { *released = made; }, &slot);
        });
        QVERIFY(started->wait());
        // Waited for once the call has started; the asking thread keeps it in the slot.
        QElapsedTimer waited;
        waited.start();
        bool cancelled = false;
        while (!(cancelled = slot.cancel()) && waited.elapsed() < Patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(cancelled);
        asking.join(); // at once: the call is still held
        QVERIFY(result.has_value());
        QVERIFY(!result->has_value());
        QVERIFY(!slot.cancel()); // no longer waited for
        held->open();
        QTRY_VERIFY_WITH_TIMEOUT(!abandonedCallsRunning(), Patience);
        QCOMPARE(released->load(), 42);

        // Answered before the cancel: the answer stands.
        const std::optional<int> answered = ClientThread::runApart<int>(
            [] { return 7; }, [released](int&) { *released = -1; }, &slot);
        QVERIFY(!slot.cancel());
        QCOMPARE(answered, std::optional<int>(7));
        QTRY_VERIFY_WITH_TIMEOUT(!abandonedCallsRunning(), Patience);
        QCOMPARE(released->load(), 42);
    }

    // A cancel that comes once the attach has returned (Отмена clicked as the answer came)
    // is too late: the answer stands, and what it made is not released (it is the caller's).
    void runApartCancelledTooLate() {
        TestWaiter waiter;
        auto answer = std::make_shared<Gate>();
        bool sawAnswered = false;
        waiter.during = [&](PendingCall& call) {
            answer->open();
            QElapsedTimer waited;
            waited.start();
            while (!call.finished() && waited.elapsed() < Patience)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawAnswered = call.finished();
            call.cancel();
        };
        waiter.returnWhenFinished = true;
        auto released = std::make_shared<std::atomic<int>>(0);
        const std::optional<int> result = ClientThread::runApart<int>(
            [answer] { return answer->wait() ? 42 : -1; }, [released](int&) { ++*released; });
        QTRY_VERIFY_WITH_TIMEOUT(!abandonedCallsRunning(), Patience);
        QVERIFY(sawAnswered);
        QCOMPARE(result, std::optional<int>(42));
        QCOMPARE(released->load(), 0);
    }

    // The client thread ends once the work queued before its end has run, in its order.
    void endsAfterTheQueuedWork() {
        std::vector<int> ran; // touched by the posted work, read once the thread has ended
        auto thread = std::make_unique<ClientThread>();
        Gate held;
        thread->post([&] { ran.push_back(held.wait() ? 0 : -1); });
        for (int work = 1; work <= 3; ++work)
            thread->post([&ran, work] { ran.push_back(work); });
        // Let go once the ending thread waits for the end.
        const pid_t ending = gettid();
        std::jthread opener([&] {
            awaitAsleep(ending);
            held.open();
        });
        thread.reset();
        QCOMPARE(ran, (std::vector<int>{0, 1, 2, 3}));
    }
};

QTEST_GUILESS_MAIN(TestClientThreadCalls)
#include "tst_clientthreadcalls.moc"
