#pragma once

#include "db/ClientLibrary.h"
#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrel::db {

class SessionMember;

// The state of one Database, shared with its transactions, queries and statements.
struct Database::Impl {
    std::shared_ptr<const ClientLibrary> library = ClientLibrary::acquire();
    isc_db_handle handle = 0;
    // Written under handleMutex, which cancelOperation() reads it under from any thread.
    mutable std::mutex handleMutex;
    // The attach waited for now, which cancelOperation() abandons from any thread.
    mutable ClientThread::ApartSlot attaching;
    QString name;
    QString userName;
    QString password;
    int connectTimeout = 0;
    std::vector<Transaction*> transactions;
    std::vector<SessionMember*> members;

    const ClientLibrary::Api& api() const { return library->api(); }
    bool connected() const { return handle != 0; }
    // Throws Error("Database is not connected") unless attached.
    void requireConnected() const;

    void connect();
    // The integer value of one isc_database_info item, or nothing when the server does not
    // know the item. Throws Error("Database is not connected") or the server's text.
    std::optional<int> info(char item) const;
    // Frees the members' handles, commits every active transaction (rolling back one whose
    // commit fails) and detaches. Throws the first commit failure, or else a detach failure,
    // after all of that is done; the handle is cleared in every case.
    void disconnect();
};

} // namespace kestrel::db
