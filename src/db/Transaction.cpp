/*
 * Starts and ends one client-library transaction, whose nonzero handle is what marks it as active.
 * Transaction forwards to Impl, which checks the state, makes the call and clears the handle even
 * when a commit or rollback fails. Each Transaction enters itself in its session's list and leaves
 * it on destruction, unless the session pointer has become null by then.
 */
#include "db/Transaction.h"

#include "core/Error.h"
#include "db/StatusVector.h"
#include "db/TransactionImpl.h"

#include <algorithm>

namespace kestrel::db {

namespace {

// The transaction existence block of isc_start_multiple (ibase.h does not declare it).
struct TransactionBlock {
    // The library reads this block by its memory layout, so the order and types of the fields must
    // not change.
    isc_db_handle* database;
    int optionsLength;
    const char* options;
};

} // namespace

void Transaction::Impl::start() {
    if (!session || !session->connected())
        throw Error(QStringLiteral("Database is not connected"));
    if (active())
        throw Error(QStringLiteral("Transaction is already active"));
    // Read committed with record versions: each reading sees what is committed now; a record
    // another transaction holds is waited for at most lockTimeout seconds.
    const char readCommitted[] = {isc_tpb_version3,
                                  isc_tpb_write,
                                  isc_tpb_read_committed,
                                  isc_tpb_rec_version,
                                  isc_tpb_wait,
                                  isc_tpb_lock_timeout,
                                  4,
                                  char(lockTimeout & 0xff),
                                  char((lockTimeout >> 8) & 0xff),
                                  char((lockTimeout >> 16) & 0xff),
                                  char((lockTimeout >> 24) & 0xff)};
    // The time-out travels as 4 bytes, lowest first: 300 seconds become 44, 1, 0, 0. With a
    // time-out of 0 the array goes unused and the length and pointer are empty.
    TransactionBlock block{&session->handle, lockTimeout > 0 ? int(sizeof readCommitted) : 0,
                           lockTimeout > 0 ? readCommitted : nullptr};
    // A local handle receives the result, so when check() throws, the member is still 0 and the
    // transaction counts as inactive.
    isc_tr_handle started = 0;
    StatusVector(*session->library, &session->handle)
        .check(session->api().startMultiple, &started, 1, &block);
    handle = started;
}

void Transaction::Impl::commit() {
    if (!active())
        throw Error(QStringLiteral("Transaction is not active"));
    StatusVector status(*session->library, &session->handle);
    if (status.attempt(session->api().commitTransaction, &handle)) {
        handle = 0;
        return;
    }
    // A failed commit leaves the transaction open, so it is rolled back. This call has its own
    // StatusVector, which keeps the commit's failure intact in `status` for raise().
    StatusVector(*session->library, &session->handle)
        .attempt(session->api().rollbackTransaction, &handle);
    handle = 0;
    status.raise();
}

void Transaction::Impl::rollback() {
    if (!active())
        throw Error(QStringLiteral("Transaction is not active"));
    StatusVector status(*session->library, &session->handle);
    const bool rolledBack = status.attempt(session->api().rollbackTransaction, &handle);
    // Cleared before raise(), which throws and would otherwise leave the transaction marked
    // active.
    handle = 0;
    if (!rolledBack)
        status.raise();
}

void Transaction::Impl::commitQuietly() noexcept {
    // The session is tested as well because commit() dereferences it.
    if (!active() || !session)
        return;
    try {
        commit();
    } catch (const Error&) {
    }
}

Transaction::Transaction(Database& database) : d(std::make_unique<Impl>(Impl{&database.impl()})) {
    // The list holds this object's address until the destructor removes it.
    d->session->transactions.push_back(this);
}

Transaction::~Transaction() {
    d->commitQuietly();
    if (d->session) {
        auto& list = d->session->transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Transaction::setReadCommitted(int lockTimeoutSeconds) {
    // A negative value becomes 0, which selects the empty option block. start() reads the value,
    // so a running transaction is not affected.
    d->lockTimeout = std::max(0, lockTimeoutSeconds);
}

bool Transaction::active() const {
    return d->active();
}

void Transaction::setActive(bool active) {
    if (active)
        d->start();
    else if (d->active())
        d->commit();
}

void Transaction::commit() {
    d->commit();
}

void Transaction::rollback() {
    d->rollback();
}

Transaction::Impl& Transaction::impl() const {
    return *d;
}

} // namespace kestrel::db
