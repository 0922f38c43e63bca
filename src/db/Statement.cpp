/*
 * Runs SQL text inside a transaction the caller has already started. Both ways of executing check
 * the transaction and session first, then join the lines and pass them to the statement handle;
 * execQuery prepares separately, while execImmediate makes a single call.
 */
#include "db/Statement.h"

#include "core/Error.h"
#include "db/SessionMember.h"
#include "db/StatementHandle.h"
#include "db/TransactionImpl.h"

#include <algorithm>

namespace kestrel::db {

struct Statement::Impl : SessionMember {
    Impl(Database& database, Transaction& workingTransaction)
        : SessionMember(database), transaction(workingTransaction),
          statement(*database.impl().library) {}

    void release() noexcept override { statement.drop(); }

    Transaction& transaction;
    QStringList sql;
    StatementHandle statement;
    Sqlda columns;
};

Statement::Statement(Database& database, Transaction& transaction)
    : d(std::make_unique<Impl>(database, transaction)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
Statement::~Statement() = default;

QStringList& Statement::sql() {
    return d->sql;
}

void Statement::setDialect(int dialect) {
    d->statement.setDialect(static_cast<unsigned short>(dialect));
}

int Statement::dialect() const {
    return d->statement.dialect();
}

void Statement::execQuery() {
    Transaction::Impl& transaction = d->transaction.impl();
    // The session is null once the Database is destroyed, so this test must precede the use of its
    // handle below; both cases give the same message.
    if (!transaction.active() || !d->session)
        throw Error(QStringLiteral("Transaction is not active"));
    d->statement.prepare(&d->session->handle, &transaction.handle,
                         d->sql.join(QLatin1Char('\n')).toUtf8(), d->columns);
    const bool select = d->statement.isSelect();
    d->statement.execute(&transaction.handle, nullptr);
    // Executing a select opens a cursor. No record is fetched here, so it is closed at once,
    // leaving the handle free for the next prepare.
    if (select)
        d->statement.closeCursor();
}

void Statement::execImmediate() {
    Transaction::Impl& transaction = d->transaction.impl();
    if (!transaction.active() || !d->session)
        throw Error(QStringLiteral("Transaction is not active"));
    d->statement.executeImmediate(&d->session->handle, &transaction.handle,
                                  d->sql.join(QLatin1Char('\n')).toUtf8());
}

} // namespace kestrel::db
