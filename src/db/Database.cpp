#include "db/Database.h"

#include "core/Error.h"
#include "db/DatabaseImpl.h"
#include "db/ParameterBlock.h"
#include "db/SessionMember.h"
#include "db/StatusVector.h"
#include "db/TransactionImpl.h"

#include <QElapsedTimer>
#include <optional>

namespace kestrel::db {

void Database::Impl::requireConnected() const {
    if (!connected())
        throw Error(QStringLiteral("Database is not connected"));
}

void Database::Impl::connect() {
    if (name.isEmpty())
        throw Error(QStringLiteral("Database name is missing"));
    const ParameterBlock dpb(params);
    const QByteArray path = name.toUtf8();
    isc_db_handle attached = 0;
    StatusVector status(*library);
    QElapsedTimer waited;
    waited.start();
    if (!status.attempt(api().attachDatabase, 0, path.constData(), &attached,
                        short(dpb.bytes().size()), dpb.bytes().constData())) {
        QString message = status.message();
        // The client library's text for a server that did not answer in time does not say so.
        if (dpb.connectTimeout() > 0 && waited.elapsed() >= dpb.connectTimeout() * 1000 - 100)
            message += QStringLiteral("\r\nСервер не ответил за %1 с.").arg(dpb.connectTimeout());
        throw Error(message);
    }
    handle = attached;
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
            if (!failure)
                failure = error;
        }
    }
    StatusVector status(*library);
    const bool detached = status.attempt(api().detachDatabase, &handle);
    handle = 0;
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
            d->disconnect();
        } catch (const Error&) {
        }
    }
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

QStringList& Database::params() {
    return d->params;
}

const QStringList& Database::params() const {
    return d->params;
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

void Database::setDefaultTransaction(Transaction* transaction) {
    d->defaultTransaction = transaction;
}

Transaction* Database::defaultTransaction() const {
    return d->defaultTransaction;
}

Database::Impl& Database::impl() const {
    return *d;
}

} // namespace kestrel::db
