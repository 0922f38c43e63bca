#pragma once

#include "editor/ObjectKind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::db {
class Query;
}

namespace kestrel::editor {

// The catalogue queries of a Firebird 3 (or later) working database, as SQL texts. None uses a
// double-quoted text, so each reads the same prepared in dialect 1 or 3. Names come back as the
// server's blank-padded CHAR values.

// The ODS major version from which a database has stand-alone functions, packages, and
// privileges on sequences and exceptions (Firebird 3).
inline constexpr int Firebird3Ods = 12;

// True when a database of that ODS major version has those objects.
bool hasFirebird3Objects(int odsMajor);

// The characters a metadata name field (CHAR(31) up to ODS 12, CHAR(63) from ODS 13) is read
// with, so that no name is cut: 31 below ODS 13, 63 from it. On ODS 12 a name is at most 31
// bytes of UTF-8, so 31 characters always hold it whole.
int nameFieldWidth(int odsMajor);

// The query of the objects of one kind: one column, `column`, non-system objects only, sorted by
// name.
struct ObjectListQuery {
    ObjectKind kind;
    QString column;
    QStringList sql;
};

// The object lists that follow the tables, views and procedures, in row order: stand-alone
// functions (RDB$FUNCTIONS outside packages, legacy external functions included: Firebird 3
// checks EXECUTE on those too), packages, sequences (not the identity columns' own, system flag
// 6), exceptions. Empty below ODS 12.
std::vector<ObjectListQuery> firebird3ObjectQueries(int odsMajor);

// The connection sequence's lists, as sent: the security database's users (column USER_NAME of
// table USERS, in the order the server delivers them), the working database's tables and views
// (RDB$RELATION_NAME, but the system's own) and every procedure (RDB$PROCEDURE_NAME), each
// sorted by name.
QStringList usersQueryText();
QStringList tablesQueryText();
QStringList proceduresQueryText();

// The procedures the rows list for a database of that ODS major version: from ODS 12
// standaloneProceduresQueryText, below it proceduresQueryText.
QStringList rowProceduresQueryText(int odsMajor);

// The procedures that can be granted by name: RDB$PROCEDURES outside packages (a packaged
// procedure is granted through its package) and not the system's own, sorted by name; column
// RDB$PROCEDURE_NAME.
// For ODS 12 and later (RDB$PACKAGE_NAME does not exist before).
QStringList standaloneProceduresQueryText();

// The condition on a privilege record (its columns named with `prefix`, "p.") that it is on an
// object a row can show: a table or view (0), procedure (5), exception (7), sequence (14),
// function (15) or package (18), or a DDL privilege (object type 20 or more on a relation whose
// name starts with SQL$, DdlPrivilege.h).
QString objectKindsCondition(const QString& prefix);

// The privilege query for every kind, parameters User (a grantee's exact server name) and
// UserType (its RDB$USER_TYPE, userTypeOf): the relation name, privilege letter and
// RDB$OBJECT_TYPE of each record of objectKindsCondition held by that grantee of that kind.
inline constexpr const char* PrivilegeObjectTypeColumn = "RDB$OBJECT_TYPE";
QStringList objectPrivilegesQueryText();
// Gives `query` that text and declares its three fields (the relation name at
// nameFieldWidth(odsMajor), the privilege at PrivilegeWidth, the object type as a number).
void setUpObjectPrivilegesQuery(db::Query& query, int odsMajor);

// The grantee list's queries. The server's users (column SEC$USER_NAME; Firebird 3 and later:
// an administrator sees every user, any other login only itself); the roles (column
// RDB$ROLE_NAME) but the system's own (RDB$ADMIN: every right comes with it, so object
// privileges on it change nothing); and the holders (columns RDB$USER, RDB$USER_TYPE): every
// grantee of a kind GranteeKind knows (user, PUBLIC among them, role, procedure, function,
// package, trigger, view) holding a privilege record. Each sorted by name.
QStringList securityUsersQueryText();
QStringList rolesQueryText();
QStringList privilegeHoldersQueryText();
// Every routine, trigger and view of the database that can hold privileges, whether it holds
// any or not (columns NAME, USER_TYPE: its RDB$USER_TYPE as a grantee): stand-alone procedures
// (5) and functions (15), packages (18), triggers (2) and views (1), the system's own left out,
// sorted by name. From ODS 12.
QStringList codeGranteesQueryText();

} // namespace kestrel::editor
