/*
 * Puts the rights and roles of a database into one fixed order and looks things up in it.
 * scriptOrder ranks the records, normalize sorts by it and drops repeats, and role does a binary
 * search on the sorted names. A set filled by hand therefore needs normalize before role or
 * ofGrantee is called on it.
 */
#include "rights/RightSet.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace kestrel::rights {

namespace {

int sectionOf(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Role:
        return 0;
    case ObjectKind::Ddl:
        return 1;
    default:
        return 2;
    }
}

// Privileges in the order isql and the manuals list them.
int privilegeRank(char privilege) {
    static const char order[] = "SIUDRXGMCLO";
    const char* at = std::char_traits<char>::find(order, sizeof order - 1, privilege);
    // 'S' gives 0 and 'O' gives 10. A letter outside the list sorts after these: 'Z', code 90,
    // gives 12 + 90 = 102.
    return at ? int(at - order) : int(sizeof order) + privilege;
}

} // namespace

bool scriptOrder(const Right& a, const Right& b) {
    using Rank = std::tuple<int, int, const QString&, int, const QString&, int, const QString&,
                            const QString&>;
    // Ranks the same fields as key(), so records with one key end up side by side, as std::unique
    // in normalize needs.
    const auto rank = [](const Right& r) {
        return Rank(sectionOf(r.objectKind), int(r.objectKind), r.object, int(r.granteeKind),
                    r.grantee, privilegeRank(r.privilege), r.column, r.grantor);
    };
    return rank(a) < rank(b);
}

void RightSet::normalize() {
    // Stable, so of two records with one key the one added first survives, with its grantOption
    // and defaultRole.
    std::stable_sort(rights.begin(), rights.end(), scriptOrder);
    rights.erase(std::unique(rights.begin(), rights.end(),
                             [](const Right& a, const Right& b) { return a.key() == b.key(); }),
                 rights.end());
    std::stable_sort(roles.begin(), roles.end(),
                     [](const Role& a, const Role& b) { return a.name < b.name; });
    roles.erase(std::unique(roles.begin(), roles.end(),
                            [](const Role& a, const Role& b) { return a.name == b.name; }),
                roles.end());
}

const Role* RightSet::role(const QString& name) const {
    const auto at = std::lower_bound(roles.begin(), roles.end(), name,
                                     [](const Role& r, const QString& n) { return r.name < n; });
    return at != roles.end() && at->name == name ? &*at : nullptr;
}

RightSet RightSet::ofGrantee(const QString& grantee) const {
    RightSet one;
    one.dialect = dialect;
    one.login = login;
    if (const Role* own = role(grantee))
        one.roles.push_back(*own);
    // Filtering keeps the order, so the result needs no normalize. Only the name is compared: a
    // user and a role both called A are both included.
    for (const Right& right : rights)
        if (right.grantee == grantee)
            one.rights.push_back(right);
    return one;
}

} // namespace kestrel::rights
