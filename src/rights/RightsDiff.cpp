/*
 * Compares two right sets by key and writes the statements that turn the second into the first. A
 * pass over the target collects the revokes and notes which of them make the server remove further
 * records. The pass over the reference then collects the grants, and those notes tell it which
 * rights to grant again although the target held them. The role statements go between the two
 * lists, so a grant can name a role created just before it.
 */
#include "rights/RightsDiff.h"

#include "rights/RightsScript.h"

#include <QSet>
#include <map>
#include <set>
#include <tuple>

namespace kestrel::rights {

namespace {

// Compares the rights pointed to, not the addresses, so a right of one set finds its equal in the
// map made from the other.
struct KeyLess {
    bool operator()(const Right* a, const Right* b) const { return a->key() < b->key(); }
};

// The rights of a set by key.
std::map<const Right*, const Right*, KeyLess> byKey(const RightSet& set) {
    // The map holds pointers into set.rights, so the set must outlive it and stay unchanged.
    std::map<const Right*, const Right*, KeyLess> index;
    for (const Right& right : set.rights)
        index.emplace(&right, &right);
    return index;
}

// True for a membership in one of these roles and for anything such a role holds itself: dropping
// the role removes both, so no revoke is written for them.
bool held(const QSet<QString>& roles, const Right& right) {
    return (right.objectKind == ObjectKind::Role && roles.contains(right.object)) ||
           (right.granteeKind == GranteeKind::Role && roles.contains(right.grantee));
}

// What a whole-object revoke of UPDATE or REFERENCES takes away with it: the grantee's
// column-level records of that privilege on that object.
using Holding = std::tuple<ObjectKind, QString, GranteeKind, QString, char>;

// The grantor is left out, so the loss counts for the grantee's column records from any grantor.
Holding holdingOf(const Right& right) {
    return {right.objectKind, right.object, right.granteeKind, right.grantee, right.privilege};
}

bool spreadsToColumns(const Right& right) {
    return right.column.isEmpty() && (right.privilege == 'U' || right.privilege == 'R');
}

// What revoking a membership takes away on Firebird 4: the member's records of that role from
// every grantor.
using Membership = std::tuple<QString, GranteeKind, QString>;

Membership membershipOf(const Right& right) {
    return {right.object, right.granteeKind, right.grantee};
}

} // namespace

QStringList differenceStatements(const RightSet& reference, const RightSet& target) {
    const int dialect = target.dialect;
    const QString& runner = target.login;
    QSet<QString> dropped;
    for (const Role& role : target.roles)
        if (!reference.role(role.name))
            dropped.insert(role.name);
    const auto wanted = byKey(reference);
    const auto present = byKey(target);

    QStringList revokes;
    std::set<Holding> revokedWhole;
    std::set<Membership> revokedMemberships;
    for (const Right& right : target.rights) {
        const auto match = wanted.find(&right);
        if (match == wanted.end()) {
            if (held(dropped, right))
                continue;
            revokes << revokeStatement(right, dialect, runner);
            if (spreadsToColumns(right))
                revokedWhole.insert(holdingOf(right));
            if (right.objectKind == ObjectKind::Role)
                revokedMemberships.insert(membershipOf(right));
            continue;
        }
        const Right& want = *match->second;
        if (right.grantOption && !want.grantOption)
            revokes << revokeOptionStatement(right, dialect, runner);
        if (right.defaultRole && !want.defaultRole)
            revokes << revokeDefaultStatement(right, dialect, runner);
    }

    QStringList grants;
    for (const Right& right : reference.rights) {
        const auto match = present.find(&right);
        // Example: in B, BOB has UPDATE on T and also on its column C; in A only the one on C. The
        // whole-object revoke takes both, so C is granted again although B held it.
        const bool taken = (!right.column.isEmpty() && revokedWhole.count(holdingOf(right)) != 0) ||
                           (right.objectKind == ObjectKind::Role &&
                            revokedMemberships.count(membershipOf(right)) != 0);
        if (match == present.end() || taken) {
            grants << grantStatement(right, dialect, runner);
            continue;
        }
        const Right& have = *match->second;
        // One grant carries both the option and the default, so a right that lacks both needs a
        // single statement.
        if (right.grantOption && !have.grantOption)
            grants << grantStatement(right, dialect, runner);
        else if (right.defaultRole && !have.defaultRole)
            grants << grantStatement(right, dialect, runner);
    }

    QStringList statements = revokes;
    QStringList droppedRoles(dropped.cbegin(), dropped.cend());
    // A QSet has no fixed order; sorting makes the output repeatable.
    droppedRoles.sort();
    for (const QString& role : droppedRoles)
        statements << dropRoleStatement(role, dialect);
    for (const Role& role : reference.roles) {
        const Role* had = target.role(role.name);
        if (!had)
            statements << createRoleStatement(role, dialect);
        else if (had->systemPrivileges != role.systemPrivileges)
            statements << alterRoleStatement(role, dialect);
    }
    return statements + grants;
}

} // namespace kestrel::rights
