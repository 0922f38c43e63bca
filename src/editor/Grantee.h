#pragma once

#include <QString>
#include <optional>

namespace kestrel::editor {

// What a grantee is. Privileges can be granted to users (PUBLIC among them), roles, and to the
// database's own code and views: stored procedures, stand-alone functions, packages, triggers
// and views, which then hold rights of their own on what they use. A procedure and a user of
// the same name are two grantees.
enum class GranteeKind : unsigned char { User, Role, Procedure, Function, Package, Trigger, View };

// Every kind, in the order the grantee list shows kinds of one name.
inline constexpr GranteeKind GranteeKinds[] = {
    GranteeKind::User,    GranteeKind::Role,    GranteeKind::Procedure, GranteeKind::Function,
    GranteeKind::Package, GranteeKind::Trigger, GranteeKind::View};

// One grantee: its exact server name (trailing blanks dropped) and its kind. `sharedName` is set
// where a user and a role of the database have that one name: a statement must then say which
// of them it names ("to user JOHN", "to role JOHN"), since a bare name means the role.
struct Grantee {
    QString name;
    GranteeKind kind = GranteeKind::User;
    bool sharedName = false;

    bool isRole() const { return kind == GranteeKind::Role; }

    friend bool operator==(const Grantee& a, const Grantee& b) {
        return a.name == b.name && a.kind == b.kind && a.sharedName == b.sharedName;
    }
};

// The RDB$USER_TYPE of a grantee of `kind` in RDB$USER_PRIVILEGES (8 user, 13 role, 5 procedure,
// 15 function, 18 package, 2 trigger, 1 view; the same in Firebird 3 and 4).
int userTypeOf(GranteeKind kind);
// The kind of a record's RDB$USER_TYPE; nothing for any other type (a system record's 20, ...).
std::optional<GranteeKind> granteeKindOfType(int userType);

// The SQL word that names the kind in a GRANT or REVOKE: "user", "role", "procedure",
// "function", "package", "trigger", "view".
QString granteeKeyword(GranteeKind kind);
// The kind as the grantee list marks it: "пользователь", "роль", "процедура", "функция",
// "пакет", "триггер", "представление".
QString granteeKindLabel(GranteeKind kind);

// Whether role membership means anything for the kind: users, and (from Firebird 4, where a
// role can be granted to a role) roles; the server has no grant of a role to a routine, a
// trigger or a view.
bool takesRoleMembership(GranteeKind kind);

// The grantee as a GRANT or REVOKE names it after "to " / "from ", on a database of SQL dialect
// `dialect`, the name written by statementGranteeName: a procedure, function, package, trigger
// or view with its kind's word first ("procedure ADD_ORDER"); a user or role by its name alone
// (exactly as the statements of users and roles have always been written), unless a user and a
// role share the name (sharedName): then with "user " or "role " first. PUBLIC is always its
// bare name. Throws Error when the name is refused.
QString statementGrantee(const Grantee& grantee, int dialect);

} // namespace kestrel::editor
