#pragma once

#include "editor/Grantee.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::db {
class Query;
} // namespace kestrel::db

namespace kestrel::editor {

// A role of the working database and a grantee's membership in it. The server keeps each
// membership as a record of RDB$USER_PRIVILEGES with privilege M, object type 13, the role in
// RDB$RELATION_NAME and the member (user type 8) in RDB$USER, one record per grantor;
// `with admin option` stores RDB$GRANT_OPTION 2, and from ODS 13 a default role (`grant default
// R to U`: the role is active at every login without being named) RDB$FIELD_NAME 'D'.
struct RoleMembership {
    QString role;             // the exact server name, trailing blanks dropped
    bool system = false;      // the system's own role (RDB$ADMIN: every right in the database)
    bool member = false;      // at least one membership record, from any grantor
    bool admin = false;       // at least one of them with admin option
    bool defaultRole = false; // at least one of them granted as a default role
    // The role's system privileges (ODS 13: RDB$ROLES.RDB$SYSTEM_PRIVILEGES), by their SQL
    // names in the server's order (systemPrivilegeNames); empty before ODS 13 and for the
    // system's own role, which holds every one.
    QStringList systemPrivileges;

    friend bool operator==(const RoleMembership& a, const RoleMembership& b) {
        return a.role == b.role && a.system == b.system && a.member == b.member &&
               a.admin == b.admin && a.defaultRole == b.defaultRole &&
               a.systemPrivileges == b.systemPrivileges;
    }
};

// The ODS major version from which memberships can be default roles and roles hold system
// privileges (Firebird 4).
inline constexpr int Firebird4Ods = 13;

// The names of the system privileges that RDB$ROLES.RDB$SYSTEM_PRIVILEGES sets, given as the
// server's hex_encode of that column (16 hex digits: bit n of byte n / 8 is privilege n), in
// the server's numbering; a bit without a known name is told as "#n".
QStringList systemPrivilegeNames(QByteArrayView hex);

// The RDB$USER_TYPE of a member named by the SQL expression `grantee` (a parameter such as
// ":User"): 8, a user, up to ODS 12; from ODS 13, where a role can be granted to a role, 13
// when a role of that name exists, else 8.
QString memberTypeOf(const QString& grantee, int odsMajor);

// The query of every role (system roles included), sorted by name, with the membership of the
// grantee in parameter User (an exact server name) of the RDB$USER_TYPE in parameter UserType
// (when not set: the member type memberTypeOf): columns
// RDB$ROLE_NAME, SYSTEM_ROLE (0 or 1), MEMBER_RECORDS, ADMIN_RECORDS and DEFAULT_RECORDS (counts),
// and from ODS 13 SYSTEM_PRIVILEGES (hex_encode of the role's). It uses no double-quoted text, so
// it reads the same prepared in dialect 1 or 3.
QStringList roleMembershipsQueryText(int odsMajor);

// Sets up `query` (made on the working database and the transaction to read in, so that
// statements already sent in it are seen) as the role list's query, prepared in `dialect`, its
// role names as wide as ODS `odsMajor` makes them. The query is prepared at its first reading
// and executed again at the next ones.
void setUpRoleMembershipsQuery(db::Query& query, int dialect, int odsMajor);
// Reads the roles of the working database and `grantee`'s membership in each with a query set
// up by setUpRoleMembershipsQuery (an inactive transaction is started and committed by the
// query). Throws Error with the server's text.
std::vector<RoleMembership> readRoleMemberships(db::Query& query, const QString& grantee);
// The same for `grantee` of its kind (parameter UserType): a user and a role of one name are
// read apart. The query's records read as readRoleMemberships reads them (readMemberships).
std::vector<RoleMembership> readRoleMemberships(db::Query& query, const Grantee& grantee);
std::vector<RoleMembership> readMemberships(db::Query& query);

// The statement that makes `grantee` a member of `role` ("grant R to U") or ends the
// membership ("revoke R from U"); both names exact server names, written by
// statementGranteeName (dialect 3: delimited; dialect 1: plain stored names only). Throws Error
// when a name cannot be written.
QString roleMembershipStatement(bool grant, const QString& role, const QString& grantee,
                                int dialect);
// The same naming `grantee` as statementGrantee does ("grant R to user JOHN" where a role
// JOHN exists too).
QString roleMembershipStatement(bool grant, const QString& role, const Grantee& grantee,
                                int dialect);
// The statement that makes an existing membership of `grantee` in `role` a default role or a
// plain one ("grant default R to U", "revoke default R from U"); the server keeps the
// membership and its admin option either way. From ODS 13; names as roleMembershipStatement
// writes them. Throws Error when a name cannot be written.
QString defaultRoleStatement(bool makeDefault, const QString& role, const QString& grantee,
                             int dialect);
QString defaultRoleStatement(bool makeDefault, const QString& role, const Grantee& grantee,
                             int dialect);

} // namespace kestrel::editor
