/*
 * Loads the role memberships into a hash keyed by member and walks it to find each chain of roles
 * that leads to a grantee. The query has to be set up before read fills the hash; setMemberships
 * then replaces the entry of a single member. The walk puts its result into a separate RoleReach,
 * so later changes to the graph do not alter one already returned, and sourcesOf answers from that
 * result alone.
 */
#include "editor/RoleGraph.h"

#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/SqlName.h"

#include <algorithm>

namespace kestrel::editor {

namespace {

// The same numbers stand in queryText's filter: read builds its keys from MEMBER_TYPE, the walk
// from these constants, and the two must agree for a lookup to succeed.
constexpr int UserType = 8;
constexpr int RoleType = 13;

// The type keeps a user and a role of one name apart: 8:BOB and 13:BOB.
QString memberKey(int type, const QString& name) {
    return QString::number(type) + QLatin1Char(':') + name;
}

QString memberKey(const Grantee& grantee) {
    return memberKey(grantee.isRole() ? RoleType : UserType, grantee.name);
}

} // namespace

// The outer join also yields roles without members, which the last condition drops. Grouping
// merges the grantors: of two records for one membership, one marked D and one not, max gives 1.
QStringList RoleGraph::queryText() {
    return {
        QStringLiteral("select trim(trailing from m.RDB$User) as Member, m.RDB$User_Type as "
                       "Member_Type, trim(trailing from r.RDB$Role_Name) as Role_Name,"),
        QStringLiteral("  max(iif(m.RDB$Field_Name = 'D', 1, 0)) as Default_Role"),
        // An outer join, so that the roles are read first and their records looked up: an inner
        // one may read every record of the privileges instead.
        QStringLiteral("from RDB$Roles r"),
        QStringLiteral("left join RDB$User_Privileges m on m.RDB$Relation_Name = r.RDB$Role_Name "
                       "and m.RDB$Privilege = 'M'"),
        QStringLiteral("  and m.RDB$Object_Type = 13 and m.RDB$User_Type in (8, 13)"),
        QStringLiteral("where m.RDB$User is not null"),
        QStringLiteral("group by m.RDB$User, m.RDB$User_Type, r.RDB$Role_Name"),
    };
}

void RoleGraph::setUpQuery(db::Query& query, int odsMajor) {
    const int width = nameFieldWidth(odsMajor);
    query.sql() = queryText();
    query.clearFields();
    query.addField(QStringLiteral("MEMBER"), width);
    query.addField(QStringLiteral("MEMBER_TYPE"), 6);
    query.addField(QStringLiteral("ROLE_NAME"), width);
    query.addField(QStringLiteral("DEFAULT_ROLE"), 6);
}

void RoleGraph::read(db::Query& query) {
    roles_.clear();
    const int memberField = query.fieldIndex(QStringLiteral("MEMBER"));
    const int typeField = query.fieldIndex(QStringLiteral("MEMBER_TYPE"));
    const int roleField = query.fieldIndex(QStringLiteral("ROLE_NAME"));
    const int defaultField = query.fieldIndex(QStringLiteral("DEFAULT_ROLE"));
    try {
        db::forEachRecord(query, [&] {
            roles_[memberKey(int(query.integer(typeField).value_or(0)),
                             QString::fromUtf8(query.bytes(memberField)))]
                .push_back({QString::fromUtf8(query.bytes(roleField)),
                            query.integer(defaultField).value_or(0) != 0});
        });
    } catch (...) {
        // A partly loaded graph would pass for a complete one.
        roles_.clear();
        throw;
    }
    // The query sets no order; setMemberships compares lists element by element and relies on this
    // one.
    for (std::vector<Membership>& memberships : roles_)
        std::sort(memberships.begin(), memberships.end(),
                  [](const Membership& a, const Membership& b) {
                      return serverNameLess(a.role, b.role);
                  });
}

bool RoleGraph::setMemberships(const Grantee& member, const std::vector<RoleMembership>& roles) {
    std::vector<Membership> now;
    for (const RoleMembership& role : roles)
        if (role.member)
            now.push_back({role.role, role.defaultRole});
    std::sort(now.begin(), now.end(), [](const Membership& a, const Membership& b) {
        return serverNameLess(a.role, b.role);
    });
    const QString key = memberKey(member);
    // A copy, compared before the new list is moved into the hash; an unknown member gives an
    // empty list.
    const std::vector<Membership> before = roles_.value(key);
    const bool same = std::equal(before.begin(), before.end(), now.begin(), now.end(),
                                 [](const Membership& a, const Membership& b) {
                                     return a.role == b.role && a.defaultRole == b.defaultRole;
                                 });
    if (now.empty())
        roles_.remove(key);
    else
        roles_.insert(key, std::move(now));
    return !same;
}

// Example: user BOB has A as a default role, and A has B as a non-default one. A gets an empty
// path, in effect at every connection; B gets the path A, not in effect.
RoleReach RoleGraph::reach(const Grantee& grantee) const {
    RoleReach reach(grantee);
    if (!takesRoleMembership(grantee.kind))
        return reach;
    const bool role = grantee.isRole();
    // Breadth first from the grantee's own memberships, so that the shortest paths are the
    // ones told first (and kept when a role is reached by more than MaxPaths). A path is in
    // effect at every connection while every membership on it is a default role (a role
    // grantee's rights are never in effect by themselves: a connection names it).
    struct Step {
        QStringList path; // the roles so far, the last one reached
        bool everyConnection = true;
    };
    std::vector<Step> steps{{{}, true}};
    for (size_t next = 0; next < steps.size(); ++next) {
        // Copied, because the push_back below may reallocate steps and leave a reference dangling.
        const Step step = steps[next];
        const QString key =
            step.path.isEmpty() ? memberKey(grantee) : memberKey(RoleType, step.path.last());
        const auto found = roles_.constFind(key);
        if (found == roles_.constEnd())
            continue;
        for (const Membership& membership : *found) {
            // A role grantee is not on its own path, so it is compared separately; for a user, a
            // role of the same name is no cycle.
            if ((role && membership.role == grantee.name) || step.path.contains(membership.role))
                continue; // a cycle
            std::vector<RightSource>& paths = reach.paths_[membership.role];
            if (paths.empty())
                reach.roles_ << membership.role;
            // A step is added only together with a path, so ten roles give at most 81 steps, the
            // starting one included.
            if (int(paths.size()) >= MaxPaths)
                continue;
            // Once false, it stays false for every role further along the path.
            const bool every = !role && step.everyConnection && membership.defaultRole;
            paths.push_back({membership.role, step.path, every,
                             role ? grantee.name
                                  : (step.path.isEmpty() ? membership.role : step.path.front())});
            steps.push_back({step.path + QStringList{membership.role}, every});
        }
    }
    return reach;
}

// The result is never empty, since reach stores a path for each role it enters.
std::vector<RightSource> RoleReach::sourcesOf(const QString& holder) const {
    if (holder == QLatin1String("PUBLIC"))
        return {RightSource{holder, {}, true, {}}};
    const auto found = paths_.constFind(holder);
    if (found != paths_.constEnd())
        return *found;
    // The graph knows no default flag for this role, so it is told as not in effect at every
    // connection.
    return {RightSource{holder, {}, false, grantee_.isRole() ? grantee_.name : holder}};
}

} // namespace kestrel::editor
