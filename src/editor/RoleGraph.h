#pragma once

#include "editor/BoxDetail.h"
#include "editor/Grantee.h"
#include "editor/RoleMembership.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::db {
class Query;
}

namespace kestrel::editor {

class RoleReach;

// The memberships of the working database: which users and roles are members of which roles,
// and which of them are default roles (Firebird 4: in effect at every connection without being
// named), read once a connection, so that every path by which a role's rights reach a grantee
// is known at each reading without asking the server for it. A path never repeats a role, so a
// cycle of roles (which the server refuses to make) cannot hang the walk.
class RoleGraph {
public:
    // At most this many paths are told for one role, the shortest first, and a role reached
    // by that many is not walked on from again: a graph of many roles granted to each other
    // stays cheap.
    static constexpr int MaxPaths = 8;

    // The query of every membership, found through the index on RDB$RELATION_NAME from the
    // roles: MEMBER, MEMBER_TYPE (8 a user, 13 a role), ROLE_NAME and DEFAULT_ROLE (1 when some
    // record of it is a default role, RDB$FIELD_NAME 'D'), one record per member and role
    // whatever its grantors, the names without their blank padding.
    static QStringList queryText();
    // Gives `query` that text and its fields at the name width of ODS `odsMajor`.
    static void setUpQuery(db::Query& query, int odsMajor);

    // Reads every membership anew with `query` (set up by setUpQuery, on the working database
    // and transaction). Throws Error; the graph is then empty.
    void read(db::Query& query);
    void clear() { roles_.clear(); }

    // Replaces what the graph knows of `member`'s own memberships by the members of `roles` (a
    // role list as readRoleMemberships gives it). Returns whether they differed.
    bool setMemberships(const Grantee& member, const std::vector<RoleMembership>& roles);

    // The roles whose rights reach `grantee` (a user or a role; nothing for another kind), each
    // with every path (at most MaxPaths, the shortest first), found from the grantee's own
    // memberships through the roles granted to those roles.
    RoleReach reach(const Grantee& grantee) const;

private:
    struct Membership {
        QString role;
        bool defaultRole = false;
    };
    // By member (memberKey), sorted by role name as the server sorts names.
    QHash<QString, std::vector<Membership>> roles_;
};

// What RoleGraph::reach found for one grantee.
class RoleReach {
public:
    // A grantee reached by nothing: PUBLIC only, and a role holder read by the server is taken
    // for a direct membership (sourcesOf).
    RoleReach() = default;
    explicit RoleReach(const Grantee& grantee) : grantee_(grantee) {}

    // Every role reached, in the order first found.
    const QStringList& roles() const { return roles_; }

    // The ways a right held by `holder` reaches the grantee: PUBLIC, in effect at every
    // connection; each path to a role the graph reaches; for another role (a membership made
    // after the graph was read), that role as a membership of the grantee's own.
    std::vector<RightSource> sourcesOf(const QString& holder) const;

private:
    friend class RoleGraph;
    Grantee grantee_;
    QStringList roles_;
    QHash<QString, std::vector<RightSource>> paths_;
};

} // namespace kestrel::editor
