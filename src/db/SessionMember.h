#pragma once

#include "db/Database.h"

namespace kestrel::db {

// What a query or statement does for the Database it was made on. The Database keeps a list
// of its members, so that disconnecting can free their handles first.
class SessionMember {
public:
    // Joins the member list of `database`.
    explicit SessionMember(Database& database);
    // Leaves that list, unless the Database has gone first.
    virtual ~SessionMember();
    SessionMember(const SessionMember&) = delete;
    SessionMember& operator=(const SessionMember&) = delete;

    // The attachment is about to be detached: close any open cursor and free the statement
    // handle. Never throws.
    virtual void release() noexcept = 0;

    // The Database this member was made on; null once that Database has been destroyed.
    Database::Impl* session = nullptr;
};

} // namespace kestrel::db
