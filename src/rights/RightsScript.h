#pragma once

#include "rights/RightSet.h"

#include <QString>

namespace kestrel::rights {

// Statement texts for one right, without the closing ';', for a database of `dialect` (names
// delimited from dialect 3 on, plain identifiers in dialect 1: see editor/SqlName.h), run by
// `runner`: a right whose grantor is someone else says "granted by" that grantor. Throw Error
// for a name the dialect cannot write and for a DDL privilege of a kind Kestrel does not know.

// grant ... [with grant option | with admin option] [granted by ...]; a default role as
// "grant default R to ...".
QString grantStatement(const Right& right, int dialect, const QString& runner);
// revoke ... [granted by ...]: the record goes.
QString revokeStatement(const Right& right, int dialect, const QString& runner);
// revoke grant option for ... / revoke admin option for ...: the record stays, its option goes.
QString revokeOptionStatement(const Right& right, int dialect, const QString& runner);
// revoke default R from ...: the membership stays, as a plain one (Firebird 4).
QString revokeDefaultStatement(const Right& right, int dialect, const QString& runner);
// create role R [set system privileges to P1, P2 ...]
QString createRoleStatement(const Role& role, int dialect);
// alter role R set system privileges to ... / alter role R drop system privileges
QString alterRoleStatement(const Role& role, int dialect);
QString dropRoleStatement(const QString& role, int dialect);

// A script of statements: "set sql dialect 3;" first on dialect 3, each statement on a line of
// its own ending in ';', "commit;" last.
QString scriptOf(const QStringList& statements, int dialect);

// The script that gives a copy of the database without these rights the same ones, run with
// isql by set.login: the roles created, then the memberships, the DDL privileges and the object
// privileges, in scriptOrder. The same set gives the same bytes.
QString extractScript(const RightSet& set);

} // namespace kestrel::rights
