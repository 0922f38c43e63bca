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
    return at ? int(at - order) : int(sizeof order) + privilege;
}

} // namespace

bool scriptOrder(const Right& a, const Right& b) {
    using Rank = std::tuple<int, int, const QString&, int, const QString&, int, const QString&,
                            const QString&>;
    const auto rank = [](const Right& r) {
        return Rank(sectionOf(r.objectKind), int(r.objectKind), r.object, int(r.granteeKind),
                    r.grantee, privilegeRank(r.privilege), r.column, r.grantor);
    };
    return rank(a) < rank(b);
}

void RightSet::normalize() {
    std::stable_sort(rights.begin(), rights.end(), scriptOrder);
    rights.erase(std::unique(rights.begin(), rights.end(),
                             [](const Right& a, const Right& b) { return a.key() == b.key(); }),
                 rights.end());
    roles.sort();
    roles.removeDuplicates();
}

RightSet RightSet::ofGrantee(const QString& grantee) const {
    RightSet one;
    one.dialect = dialect;
    one.login = login;
    if (roles.contains(grantee))
        one.roles << grantee;
    for (const Right& right : rights)
        if (right.grantee == grantee)
            one.rights.push_back(right);
    return one;
}

} // namespace kestrel::rights
