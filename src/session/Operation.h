#pragma once

#include "db/ServerCalls.h"

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestrel::session {

// What an operation run on the client thread came to: its value, or the failure it threw.
template <typename Result> struct Outcome {
    std::optional<Result> value;
    std::exception_ptr failure;

    // The value; throws the failure instead when there is one.
    Result& get() {
        if (failure)
            std::rethrow_exception(failure);
        return *value;
    }
};

// Runs `deliver` on the application's thread from its event loop, unless `receiver` is gone by
// then (or the application is); callable from any thread. The calls from one thread run in the
// order made.
void deliverTo(QPointer<QObject> receiver, std::function<void()> deliver);

// Runs `work` on the client library's thread as one operation (db::runOnClientThread: its library
// calls run in place there) and returns at once; then `done` gets its Outcome on the
// application's thread, unless `receiver` is gone by then. `work` must touch nothing that the
// application's thread uses meanwhile; `done` may.
template <typename Work, typename Done> void runOperation(QObject* receiver, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    QPointer<QObject> guard(receiver);
    db::runOnClientThread([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<Outcome<Result>>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        deliverTo(guard, [outcome, done = std::move(done)]() mutable { done(*outcome); });
    });
}

} // namespace kestrel::session
