#pragma once

#include "editor/Grantee.h"
#include "editor/RoleGraph.h"
#include "editor/RoleMembership.h"
#include "editor/RowList.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kestrel::db {
class Query;
}

namespace kestrel::editor {

// The columns of the privilege query and the widths they are read with.
inline constexpr const char* PrivilegeRelationColumn = "RDB$RELATION_NAME";
inline constexpr int PrivilegeRelationWidth = 31;
inline constexpr const char* PrivilegeColumn = "RDB$PRIVILEGE";
inline constexpr int PrivilegeWidth = 6;

// The seven lines of the privilege query (quPrivileges), blanks included; parameter User.
QStringList privilegesQueryText();

// Gives `query` the privilege query's text and declares its two fields.
void setUpPrivilegesQuery(db::Query& query);

// The box of a privilege letter: D, I, R, S, U or X (upper case only); nothing for any other.
std::optional<Box> boxForPrivilege(QChar letter);

// Loads the privileges of `userName` into the boxes of every row, sending no statement.
// Expects `query` set up by setUpPrivilegesQuery on the working database and transaction.
// With the list's updating state set: unchecks cbS, cbU, cbI, cbD, cbR and cbX of every row (cbAll
// follows), binds User to userName unchanged, opens the query and, for each record, checks the box
// of the privilege's first letter on the last row whose caption equals the record's relation name;
// records without a row or with another letter change nothing. Then closes the query and clears the
// updating state. When opening or fetching throws, the query is still closed and the updating state
// cleared, the boxes keep what was loaded so far, and the Error goes on.
void readPrivileges(RowList& rows, db::Query& quPrivileges, const QString& userName);
// readPrivileges in two steps, for a reading made by an operation of the client thread:
// openPrivileges binds the query to `userName` and opens it (touching no row; with the query set
// to fetch whole, it then holds every record, and is closed on a failure), then
// applyPrivileges, on the rows' thread, unchecks the boxes and loads the records as
// readPrivileges does, and closes the query.
void openPrivileges(db::Query& quPrivileges, const QString& userName);
void applyPrivileges(RowList& rows, db::Query& quPrivileges);

// The privilege query with what lies behind each box (ODS 12 and later), parameters User (a
// grantee's exact server name) and UserType (its kind's RDB$USER_TYPE, userTypeOf): every record
// on a table or view, procedure, exception, sequence, function or package, and every DDL
// privilege (objectKindsCondition), held by that grantee of that kind only, by PUBLIC, or by a
// role the grantee is a member of; with the holder,
// its type, the object and its type, the letters, the grantor, the grant option and the
// column: the records of one holder, object, grantor, grant option and column come as one,
// their letters joined (those that tick a box only: S, I, U, D, R, X, G, C, L, O), the names
// without their blank padding. A record may come twice (the grantee PUBLIC itself; a
// membership granted by two grantors); reading it twice changes nothing. Without `oneObject` the
// same round trip brings the role list too: a record per role (object type 13, the role in RDB$USER
// and RDB$RELATION_NAME, RDB$USER_TYPE 1 for a system role, else 0) and per membership of the
// grantee in it (privilege M, its grantor and grant option, the member type memberTypeOf; NULL
// when the grantee is none). With
// `oneObject` parameters Object (the name) and ObjectType too: that object only, no role; for
// a DDL privilege Object is its kind's relation name (SQL$TABLES) and ObjectType -1: the
// records of that kind of object.
// From ODS 13 the role list's records also bring the role's system privileges (column
// SYSTEM_PRIVILEGES, the hex_encode of RDB$SYSTEM_PRIVILEGES; NULL in the other records), and a
// default role's membership RDB$FIELD_NAME 'D'.
//
// With `roleSlots` (from ODS 13, roleSlotsFor) the third part reads the records of the roles in
// parameters Role1 ... Role<roleSlots> (bindRoleSlots: the roles that reach the grantee as the
// role graph found them, through roles granted to roles too) instead of those the grantee is a
// direct member of.
inline constexpr const char* SystemPrivilegesColumn = "SYSTEM_PRIVILEGES";
QStringList privilegeDetailsQueryText(bool oneObject, int odsMajor, int roleSlots = 0);
void setUpPrivilegeDetailsQuery(db::Query& query, int odsMajor, bool oneObject, int roleSlots = 0);
// The role parameters the privilege query of ODS `odsMajor` takes for `roles` roles: none
// before ODS 13; from it DefaultRoleSlots, doubled until they hold them all.
inline constexpr int DefaultRoleSlots = 8;
int roleSlotsFor(int odsMajor, qsizetype roles);
// Binds Role1 ... Role<roleSlots> of a query with role parameters to `roles` (at most
// roleSlots of them), the slots left over to the empty name, which no record holds.
void bindRoleSlots(db::Query& query, const QStringList& roles, int roleSlots);

// Loads the privileges of `grantee` into every row, with their details (RowList::detail),
// sending no statement, from the query of setUpPrivilegeDetailsQuery(..., false). A box is
// ticked when the grantee holds its privilege on the whole object; a privilege held on some
// columns only, or through PUBLIC or a role, leaves it unticked and is told by its detail.
// `pause`, when given, is called after every PauseEvery records read and boxes applied (so
// that a window can answer while many are read); it must not touch the rows or the query.
// `roles`, when given, receives the role list the query brought, sorted by name as the server
// sorts them (RoleMembership; the same as readRoleMemberships would read).
inline constexpr int PauseEvery = 500;
// A DDL privilege's record ticks the box of the row captioned by it (ddlCaptionOf).
// A right of PUBLIC or a role is told by the ways `reach` says it reaches the grantee
// (RightSource: the role chain, whether in effect at every connection); a record of another
// holder than the grantee of its own kind is never the grantee's own.
void readPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee,
                          const std::function<void()>& pause = {},
                          std::vector<RoleMembership>* roles = nullptr,
                          const RoleReach& reach = RoleReach());
// readPrivilegeDetails in two steps, for a reading made by an operation of the client thread:
// openPrivilegeDetails binds the query to `grantee` and opens it (touching no row; with the
// query set to fetch whole, db::Query::setFetchWhole, it then holds every record); afterwards,
// on the rows' thread, applyPrivilegeDetails loads its records into the rows as
// readPrivilegeDetails does (no `pause`), and closes it.
void openPrivilegeDetails(db::Query& query, const Grantee& grantee);
// Unticks every box and forgets every detail, as a reading does first (also one that fails).
void clearPrivilegeDetails(RowList& rows);
void applyPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee,
                           std::vector<RoleMembership>* roles = nullptr,
                           const RoleReach& reach = RoleReach());
// The same for the row `index` alone, from the query of setUpPrivilegeDetailsQuery(..., true);
// and in two steps: openRowPrivilegeDetails binds the query to `grantee` and to the object of
// `row` and opens it (reading the row, changing nothing), applyRowPrivilegeDetails loads the
// records into row `index` and closes it.
void readRowPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee, int index,
                             const RoleReach& reach = RoleReach());
void openRowPrivilegeDetails(db::Query& query, const Grantee& grantee, const TfrTable& row);
void applyRowPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee, int index,
                              const RoleReach& reach = RoleReach());

} // namespace kestrel::editor
