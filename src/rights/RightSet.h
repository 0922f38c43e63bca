#pragma once

#include "rights/Right.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::rights {

// A role the database defines (not the system's).
struct Role {
    QString name;
    QStringList systemPrivileges; // Firebird 4's, by name in the server's order; empty before
    bool operator==(const Role& other) const = default;
};

// The rights of one database: its roles and its privilege records, without what the server
// and the owners hold by themselves (see RightsReader).
struct RightSet {
    int dialect = 3;           // the database's SQL dialect, which decides how names are written
    QString login;             // CURRENT_USER of the connection that read it
    std::vector<Role> roles;   // by name
    std::vector<Right> rights; // in scriptOrder, no two with one key()

    // Puts rights in scriptOrder and roles in order of name, and drops repeated keys and role
    // names (the first one kept). The reader and the tests call it after filling the set.
    void normalize();
    // The role of that name; null when there is none.
    const Role* role(const QString& name) const;

    // Only what `grantee` (an exact name, of any kind) holds; of the roles only `grantee` when
    // it is one of them.
    RightSet ofGrantee(const QString& grantee) const;
};

} // namespace kestrel::rights
