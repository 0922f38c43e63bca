/*
 * Registers each member with its session on construction and removes it on destruction, so the
 * list keeps no pointer to a destroyed member.
 */
#include "db/SessionMember.h"

#include "db/DatabaseImpl.h"

#include <algorithm>

namespace kestrel::db {

SessionMember::SessionMember(Database& database) : session(&database.impl()) {
    session->members.push_back(this);
}

SessionMember::~SessionMember() {
    if (session) {
        auto& list = session->members;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

} // namespace kestrel::db
