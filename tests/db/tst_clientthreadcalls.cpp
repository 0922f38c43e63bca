// The client thread driven by plain calls, without the client library or a server: a fresh
// ClientThread, and CallBounds where a call must be given up. Where an asking thread must be seen
// asleep, the test reads the kernel's own account of it (proc(5)).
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

} // namespace

// One thread makes every call for the others, in the order asked, and the asking thread sleeps
// until each is answered (no spin), or until its CallBound gives it up. A whole operation posted
// there runs in its turn and is waited for by nobody; an attach runs on a thread of its own,
// which a cancel leaves behind.
class TestClientThreadCalls : public QObject {
    Q_OBJECT

private slots:
    // The asking thread sleeps while its call runs (it does not spin), and the answer wakes it at
    // once (a wake-up lost would leave it asleep for good).
    void answeredAsleep() {
        ClientThread thread;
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
        QVERIFY2(late < 50, qPrintable(QString::number(late)));
    }

    // Under a CallBound, a call still out after its cancel time is cancelled (made on no
    // attachment, it has nothing to end there: it is answered all the same, and the asking code
    // is told that a cancel was asked for); without one, or answered in time, nothing is asked.
    void boundedCall_data() {
        QTest::addColumn<bool>("bounded");
        QTest::addColumn<int>("runsFor");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("no bound") << false << 150 << false;
        QTest::newRow("answered in time") << true << 0 << false;
        QTest::newRow("out past the bound") << true << 150 << true;
    }
    void boundedCall() {
        QFETCH(bool, bounded);
        QFETCH(int, runsFor);
        QFETCH(bool, cancelled);
        ClientThread thread;
        std::optional<CallBound> bound;
        if (bounded)
            bound.emplace(50, Patience);
        bool cancelRequested = !cancelled;
        QElapsedTimer asked;
        asked.start();
        const int answer = thread.run(
            0,
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(runsFor));
                return 7;
            },
            &cancelRequested);
        QCOMPARE(answer, 7);
        QCOMPARE(cancelRequested, cancelled);
        QVERIFY(asked.elapsed() >= runsFor);
        QCOMPARE(CallBound::current(), bound ? &*bound : nullptr);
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
        std::atomic<pid_t> askerThread{0};
        std::jthread asker([&] {
            askerThread = gettid();
            queued.open();
            answer = thread.run(0, [&] {
                order << "call";
                thread.post([&] { order << "posted by the call"; });
                order << thread.run(0, [] { return QStringLiteral("call in the call, at once"); });
                order << "call returns";
                return 5;
            });
        });
        QVERIFY(queued.wait());
        // Asleep: its call is queued behind the held work.
        QVERIFY(awaitAsleep(askerThread));
        thread.post([&] { order << "posted after the call"; });
        held.open();
        asker.join();
        QCOMPARE(answer, 5);
        QCOMPARE(thread.run(0, [&] { return order; }),
                 (QStringList{"held", "posted second", "call", "call in the call, at once",
                              "call returns", "posted after the call", "posted by the call"}));
    }

    // An attach run apart answers as a call does, at once, after a while or under a CallBound
    // before it gives up, or throws on the asking thread what it threw; its result is kept,
    // never released.
    void runApartAnswered_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("at once") << "now";
        QTest::newRow("after a while") << "later";
        QTest::newRow("under a bound, in time") << "bounded";
        QTest::newRow("failing") << "fail";
    }
    void runApartAnswered() {
        QFETCH(QString, how);
        std::optional<CallBound> bound;
        if (how == "bounded")
            bound.emplace(Patience, Patience);
        auto released = std::make_shared<std::atomic<int>>(0);
        std::optional<int> result;
        QString failure;
        try {
            result = ClientThread::runApart<int>(
                [how] {
                    if (how == "later" || how == "bounded")
                        std::this_thread::sleep_for(std::chrono::milliseconds(120));
                    else if (how == "fail")
                        throw Error(QStringLiteral("refused"));
                    return 42;
                },
                [released](int&) { ++*released; });
        } catch (const Error& error) {
            failure = error.message();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!abandonedCallsRunning(), Patience);
        if (how == "fail") {
            QCOMPARE(failure, QStringLiteral("refused"));
            QVERIFY(!result);
        } else {
            QCOMPARE(failure, QString());
            QCOMPARE(result, std::optional<int>(42));
        }
        QCOMPARE(released->load(), 0);
    }

    // Given up by its CallBound while its server has not answered, an attach is abandoned:
    // runApart returns at once (its call is still held), and when the call returns after all,
    // its release runs on what it made, on its own thread.
    void runApartCancelled() {
        struct Apart {
            Gate held;
            bool letGo = false;
            std::thread::id callThread;
            std::thread::id releaseThread;
            int released = 0;
        };
        auto apart = std::make_shared<Apart>();
        std::optional<CallBound> bound;
        bound.emplace(50, Patience);
        QElapsedTimer asked;
        asked.start();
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
        bound.reset();
        QVERIFY(!result);
        QVERIFY2(asked.elapsed() >= 50 && asked.elapsed() < Patience / 2,
                 qPrintable(QString::number(asked.elapsed())));
        QVERIFY(abandonedCallsRunning());
        apart->held.open();
        QTRY_VERIFY_WITH_TIMEOUT(!abandonedCallsRunning(), Patience);
        QVERIFY(apart->letGo);
        QCOMPARE(apart->released, 42);
        QVERIFY(apart->releaseThread == apart->callThread);
        QVERIFY(apart->callThread != std::this_thread::get_id());
    }

    // An attach inside an operation of the client thread is waited for by nobody: another thread
    // cancels it through its slot. Waited for, it is abandoned at once (runApart returns nullopt,
    // its release runs once the call returns); with nothing waited for, the slot does nothing; a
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
