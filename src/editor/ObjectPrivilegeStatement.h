#pragma once

#include "editor/Box.h"
#include "editor/Grantee.h"
#include "editor/ObjectKind.h"

#include <QString>
#include <QStringList>

namespace kestrel::editor {

// The privilege keyword of a box on an object of `kind`: "Usage" for the box of a sequence or
// an exception, otherwise the box's caption ("Select" ... "All", "Execute"). Also the box's hint.
QString privilegeKeyword(Box box, ObjectKind kind);

// The GRANT or REVOKE of one box of a row of `kind`, from names already written for the
// statement (see SqlName.h): the verb ("grant " / "revoke "), privilegeKeyword, " on ", the
// object word ("procedure ", "function ", "package ", "sequence ", "exception "; none for a
// table or view), the object name, one blank, "to " / "from ", the grantee. For a table or view
// and a procedure the text is exactly that of privilegeStatement (kind 1 and 2). Expects a box
// the kind has: S, U, I, D, R or All for a table or view, X for the others. A DDL privilege's row
// (ObjectKind::Ddl, objectSql its words, "create table") gives "grant create table to U" and
// "revoke create table from U".
QString objectPrivilegeText(bool grant, Box box, ObjectKind kind, const QString& objectSql,
                            const QString& granteeSql);

// The statement of one box on a database of SQL dialect `dialect`: the grantee's server name
// (granteeNameFromText, or a name from the server's list) written by statementGranteeName, the
// row's name as held (blank-padded) by statementObjectName, the grantee checked first. On
// dialect 1, with a grantee in plain upper case, the text is exactly privilegeStatement's.
// Throws Error when either name is refused; nothing is built then.
// A grantee given by its name alone is a user or role named by that bare name (Grantee{name}).
// A DDL privilege's row is named by its caption ("CREATE TABLE"), written in lower case.
QString objectPrivilegeStatement(bool grant, Box box, ObjectKind kind, const QString& heldName,
                                 const QString& granteeName, int dialect);
// The same for a grantee of any kind, written by statementGrantee ("to procedure P").
QString objectPrivilegeStatement(bool grant, Box box, ObjectKind kind, const QString& heldName,
                                 const Grantee& grantee, int dialect);

// A revoke of objectPrivilegeStatement's that takes back what `grantor` granted:
// " granted by " and the grantor's name written by the dialect's rules appended.
QString revokeGrantedBy(const QString& revoke, const QString& grantor, int dialect);

// The grant of one box with the grant option: objectPrivilegeStatement's grant and
// " with grant option".
QString grantWithOptionStatement(Box box, ObjectKind kind, const QString& heldName,
                                 const Grantee& grantee, int dialect);

// The revoke of the grant option alone, the privilege kept: "revoke grant option for ", the
// keyword, " on ", the object, " from ", the grantee.
QString revokeOptionStatement(Box box, ObjectKind kind, const QString& heldName,
                              const Grantee& grantee, int dialect);

// The grant or revoke of Update or References on some columns of a table or view:
// "grant Update (A, B) on T to U", "revoke References (C) on T from U"; each column name
// written by the dialect's rules (as an object name). Throws Error when a name is refused or
// there is no column.
QString columnPrivilegeStatement(bool grant, Box box, const QString& heldName,
                                 const QStringList& columns, const Grantee& grantee, int dialect);

// The grant option of Update or References on some columns only, written as
// columnPrivilegeStatement writes them: `option` gives it, "grant Update (A, B) on T to U with
// grant option" (the server keeps the option on each column's record; a column held without
// it is given it); else takes it back keeping the privilege on those columns, "revoke grant
// option for Update (A, B) on T from U". Throws Error as columnPrivilegeStatement does.
QString columnGrantOptionStatement(bool option, Box box, const QString& heldName,
                                   const QStringList& columns, const Grantee& grantee, int dialect);

} // namespace kestrel::editor
