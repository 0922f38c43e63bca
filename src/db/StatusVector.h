#pragma once

#include "core/Error.h"
#include "db/ClientLibrary.h"

#include <QCoreApplication>
#include <QString>
#include <utility>

namespace kestrel::db {

// The note (Error::note) of a failure that lost the connection to the server, in the
// interface's language.
inline QString lostConnectionNote() {
    return QCoreApplication::translate(
        "StatusVector", "Соединение с сервером потеряно: всё, что не подтверждено, отменено "
                        "сервером. Подключитесь заново.");
}

// One ISC status vector. check() runs one client-library call with it and turns a failure
// into kestrel::Error carrying the library's text, its kind and its codes, so each call site is
// one line:
//
//     StatusVector(library, &attachment).check(api.commitTransaction, &handle);
//
// The call runs on the library's ClientThread, the asking thread waiting for it there. Given the
// attachment the call works on, it is the one a waiter's cancel() cancels; a failure that lost its
// connection (or whose server stopped the database, serverStopped) also closes the client's side of
// that connection at once: a server that has shut an attachment down may leave its socket open and
// never answer another request on it, so the next call (say, the commit at disconnecting) would
// wait without end. Closed, every further call fails at once.
class StatusVector {
public:
    explicit StatusVector(const ClientLibrary& library, isc_db_handle* attachment = nullptr)
        : library_(library), attachment_(attachment) {}

    // Calls function(status, arguments...). Throws Error(message()) when the call failed;
    // otherwise returns what the function returned (isc_dsql_fetch's 100 at the end of the
    // records is no failure).
    template <typename... Parameters, typename... Arguments>
    ISC_STATUS check(ISC_STATUS (*function)(ISC_STATUS*, Parameters...), Arguments&&... arguments) {
        const ISC_STATUS result = call(function, std::forward<Arguments>(arguments)...);
        if (failed()) {
            closeLostConnection();
            raise();
        }
        return result;
    }

    // Like check(), but reports a failure by returning false; message() then tells it.
    template <typename... Parameters, typename... Arguments>
    bool attempt(ISC_STATUS (*function)(ISC_STATUS*, Parameters...), Arguments&&... arguments) {
        call(function, std::forward<Arguments>(arguments)...);
        if (!failed())
            return true;
        closeLostConnection();
        return false;
    }

    bool failed() const { return vector_[0] == 1 && vector_[1] != 0; }
    // Whether the waiter asked to cancel the last call while it ran (PendingCall::cancel).
    bool cancelRequested() const { return cancelRequested_; }
    // The library's lines for the failure, joined by CR LF, without a final full stop and
    // without the SQL code.
    QString message() const;
    // True when the failure says the attachment's connection to the server is gone (the
    // network broke, the server ended or shut the database down): the server has then rolled
    // back every transaction of it.
    bool connectionLost() const;
    // True when the server stopped the database after an internal consistency check
    // (isc_bug_check among the codes: the check itself, "can't continue after bugcheck" on any
    // attachment of that database afterwards, "can't attach after bugcheck" for a new one).
    bool serverStopped() const;
    // True when another transaction holds what the call changes (deadlock, lock conflict or
    // time-out, update conflict).
    bool lockConflict() const;
    // The failure's error codes and its SQL code; none when the call did not fail.
    Error::Codes codes() const;
    // Throws Error(message()) of its kind (Error::Kind: ServerStopped for an internal consistency
    // check, Cancelled for the server's "operation was cancelled", whatever else the vector
    // holds) with codes(); for a lost connection
    // with lostConnectionNote() as its note, telling that the work not yet committed is rolled
    // back and that connecting again is needed.
    [[noreturn]] void raise() const;

private:
    // Runs function(status, arguments...) on the client library's thread.
    template <typename... Parameters, typename... Arguments>
    ISC_STATUS call(ISC_STATUS (*function)(ISC_STATUS*, Parameters...), Arguments&&... arguments) {
        return library_.thread().run(
            attachment_ ? *attachment_ : 0,
            [&] { return function(vector_, std::forward<Arguments>(arguments)...); },
            &cancelRequested_);
    }
    void closeLostConnection() noexcept;

    const ClientLibrary& library_;
    isc_db_handle* attachment_;
    ISC_STATUS vector_[20] = {};
    bool cancelRequested_ = false;
};

} // namespace kestrel::db
