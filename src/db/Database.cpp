/*
 * Opens, queries, cancels and closes one attachment, whose state sits in an Impl that
 * transactions, queries and statements also reach. Attaching runs on a thread of its own and
 * stores the handle only on success; a nonzero handle is what counts as connected. Closing goes
 * from the dependents inwards: members, then active transactions, then the attachment. The handle
 * is written under a mutex because a cancel may read it from another thread.
 */
#include "db/Database.h"

#include "core/Error.h"
#include "db/ClientThread.h"
#include "db/DatabaseImpl.h"
#include "db/InfoBuffer.h"
#include "db/ParameterBlock.h"
#include "db/SessionMember.h"
#include "db/StatusVector.h"
#include "db/TransactionImpl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>
#include <utility>

namespace kestrel::db {

void Database::Impl::requireConnected() const {
    if (!connected())
        throw Error(QStringLiteral("Database is not connected"));
}

void Database::Impl::connect() {
    if (name.isEmpty())
        throw Error(QStringLiteral("Database name is missing"));
    // Built before any thread starts, so a value the block refuses throws here with nothing to
    // undo.
    const ParameterBlock dpb(userName, password, connectTimeout);
    // An attach has no handle the server could be asked to cancel it by: it runs apart, and a
    // cancel leaves it there (the connection it makes after all is closed again).
    struct Attempt {
        isc_db_handle handle = 0;
        bool attached = false;
        QString message;
        Error::Codes codes;
    };
    QElapsedTimer waited;
    waited.start();
    // The lambdas capture copies of the library pointer, path and block, never `this`: after a
    // cancel they go on running when this frame, and perhaps the Database, is gone.
    const std::optional<Attempt> attempt = ClientThread::runApart<Attempt>(
        [library = library, path = name.toUtf8(), block = dpb.bytes()] {
            Attempt made;
            StatusVector status(*library);
            made.attached = status.attempt(library->api().attachDatabase, 0, path.constData(),
                                           &made.handle, short(block.size()), block.constData());
            // A refused attach is returned as data rather than thrown, so that the asking thread
            // can still add the time-out line to its text.
            if (!made.attached) {
                made.message = status.message();
                made.codes = status.codes();
            }
            return made;
        },
        [library = library](Attempt& made) {
            // Runs only for an abandoned attach; without it a connection made too late would stay
            // open with nobody holding its handle.
            if (made.attached)
                StatusVector(*library).attempt(library->api().detachDatabase, &made.handle);
        },
        &attaching);
    if (!attempt)
        throw Error(QCoreApplication::translate("Database", "Соединение отменено"),
                    Error::Kind::Cancelled);
    if (!attempt->attached) {
        // The 100 ms of slack allow for a wait that ends slightly early: with a time-out of 10 s,
        // a failure after 9900 ms or more gets the extra line.
        QString message = attempt->message;
        // The client library's text for a server that did not answer in time does not say so.
        if (dpb.connectTimeout() > 0 && waited.elapsed() >= dpb.connectTimeout() * 1000 - 100)
            message += QStringLiteral("\r\n") +
                       QCoreApplication::translate("Database", "Сервер не ответил за %1 с.")
                           .arg(dpb.connectTimeout());
        throw Error(message, Error::Kind::Other, attempt->codes);
    }
    const std::lock_guard lock(handleMutex);
    handle = attempt->handle;
}

std::optional<int> Database::Impl::info(char item) const {
    requireConnected();
    const char items[] = {item, isc_info_end};
    char answer[32] = {};
    isc_db_handle attached = handle;
    StatusVector(*library, &attached)
        .check(api().databaseInfo, &attached, short(sizeof items), items, short(sizeof answer),
               answer);
    // An integer answer needs at most 1 + 2 + 4 bytes plus the end byte, so the 32-byte buffer
    // holds it whole.
    return infoInteger({answer, sizeof answer}, item);
}

void Database::Impl::disconnect() {
    for (SessionMember* member : members)
        member->release();
    std::optional<Error> failure;
    for (Transaction* transaction : transactions) {
        if (!transaction->active())
            continue;
        try {
            transaction->impl().commit();
        } catch (const Error& error) {
            // Only the first failure is kept, and the loop goes on so that the remaining
            // transactions still get their commit.
            if (!failure)
                failure = error;
        }
    }
    isc_db_handle detaching = 0;
    {
        const std::lock_guard lock(handleMutex);
        // Cleared before the detach, so that a cancel from another thread finds 0 instead of a
        // handle being closed, and the object counts as disconnected even when the detach fails.
        detaching = std::exchange(handle, 0);
    }
    StatusVector status(*library, &detaching);
    const bool detached = status.attempt(api().detachDatabase, &detaching);
    if (failure)
        throw *failure;
    if (!detached)
        status.raise();
}

Database::Database() : d(std::make_unique<Impl>()) {}

Database::~Database() {
    if (d->connected()) {
        for (SessionMember* member : d->members)
            member->release();
        for (Transaction* transaction : d->transactions)
            transaction->impl().commitQuietly();
        try {
            // Releases the members a second time, so SessionMember::release() must tolerate a
            // repeated call.
            d->disconnect();
        } catch (const Error&) {
        }
    }
    // Transactions and members can outlive this object; their back pointers are cleared, connected
    // or not, so that none is left dangling.
    for (Transaction* transaction : d->transactions)
        transaction->impl().session = nullptr;
    for (SessionMember* member : d->members)
        member->session = nullptr;
}

QString Database::databaseName() const {
    return d->name;
}

void Database::setDatabaseName(const QString& name) {
    d->name = name;
}

void Database::setLogin(const QString& userName, const QString& password) {
    d->userName = userName;
    d->password = password;
}

void Database::setConnectTimeout(int seconds) {
    d->connectTimeout = seconds;
}

QString Database::userName() const {
    return d->userName;
}

bool Database::connected() const {
    return d->connected();
}

void Database::setConnected(bool connected) {
    if (connected == d->connected())
        return;
    if (connected)
        d->connect();
    else
        d->disconnect();
}

void Database::cancelOperation(bool drop) const {
    // Tried first because the handle is still 0 while an attach is waited for.
    if (d->attaching.cancel())
        return;
    isc_db_handle handle = 0;
    {
        const std::lock_guard lock(d->handleMutex);
        handle = d->handle;
    }
    if (!handle)
        return;
    ISC_STATUS ignored[20] = {};
    // Called on the asking thread, not queued: the client thread may be held by the very call to
    // be cancelled. The lock is already released, so a slow cancel does not block connect() or
    // disconnect().
    d->api().cancelOperation(ignored, &handle, drop ? fb_cancel_abort : fb_cancel_raise);
}

void Database::withdrawCancel() const {
    isc_db_handle handle = d->handle;
    if (!handle)
        return;
    ISC_STATUS ignored[20] = {};
    d->api().cancelOperation(ignored, &handle, fb_cancel_disable);
    d->api().cancelOperation(ignored, &handle, fb_cancel_enable);
}

void Database::awaitOperations() const {
    // The empty call queues behind all earlier work, so its return proves that work has run. On
    // the client thread itself it would run at once and wait for nothing.
    d->library->thread().run(d->handle, [] {});
}

int Database::sqlDialect() const {
    return d->info(isc_info_db_sql_dialect).value_or(1);
}

int Database::odsMajorVersion() const {
    const std::optional<int> version = d->info(isc_info_ods_version);
    if (!version)
        throw Error(QStringLiteral("The server did not tell the database's ODS version"));
    return *version;
}

Database::Impl& Database::impl() const {
    return *d;
}

} // namespace kestrel::db
