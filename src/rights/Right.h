#pragma once

#include <QString>
#include <tuple>

namespace kestrel::rights {

// The kind of thing a right is held on, from a privilege record's object type and name.
enum class ObjectKind {
    Relation,  // a table or a view (object type 0)
    Procedure, // 5
    Exception, // 7
    Role,      // 13: the record is a membership of that role
    Generator, // 14
    Function,  // 15
    Package,   // 18
    Ddl,       // SQL$TABLES, SQL$VIEWS ...: a DDL privilege (its object type differs by version)
};

// What a grantee is, as RDB$USER_TYPE stores it.
enum class GranteeKind {
    View = 1,
    Trigger = 2,
    Procedure = 5,
    User = 8, // PUBLIC too
    Role = 13,
    Function = 15,
    Package = 18,
};

// One record of RDB$USER_PRIVILEGES, as the script and the difference see it: names exact
// (without the CHAR padding).
struct Right {
    GranteeKind granteeKind = GranteeKind::User;
    QString grantee;
    ObjectKind objectKind = ObjectKind::Relation;
    QString object;       // for Ddl the stored name, e.g. SQL$TABLES
    char privilege = 'S'; // S I U D R (relations), X (execute), G (usage), M (membership),
                          // C L O (create, alter any, drop any)
    QString column;       // a column-level UPDATE or REFERENCES; empty for the whole object
    QString grantor;
    bool grantOption = false; // with grant option; for a membership, with admin option
    bool defaultRole = false; // a membership that is a default role (Firebird 4)

    // What tells two records apart; grantOption and defaultRole are the record's values.
    auto key() const {
        return std::tie(objectKind, object, granteeKind, grantee, privilege, column, grantor);
    }
    bool sameValues(const Right& other) const {
        return grantOption == other.grantOption && defaultRole == other.defaultRole;
    }
};

// The order of a script: memberships, then DDL privileges, then object privileges; within
// them by object, grantee, privilege, column and grantor. A strict weak order on key().
bool scriptOrder(const Right& a, const Right& b);

} // namespace kestrel::rights
