#pragma once

#include "editor/Box.h"
#include "editor/Grantee.h"
#include "editor/ObjectKind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::db {
class Query;
}

namespace kestrel::editor {

class RowList;

// Giving the chosen grantee the direct privileges of another grantee (the template) on the
// shown rows: what to read, which statements that takes, and the texts the user reads. Grants
// only: what the chosen grantee holds beyond the template stays. Needs no display.

// One privilege record as the privilege query reads it: the object's kind and name (as held,
// blank-padded) and the row's box it ticks.
struct HeldPrivilege {
    ObjectKind kind = ObjectKind::None;
    QString name;
    Box box = Box::S;
};

// The template's privilege query: the privilege query of the database's ODS
// (objectPrivilegesQueryText from ODS 12, privilegesQueryText before) with one more condition,
// "  and (RDB$Field_Name is null)", so that a column-only UPDATE is not copied as an UPDATE of
// the whole table. Parameter User.
QStringList templatePrivilegesQueryText(int odsMajor);

// Reads what `granteeName` (an exact server name) holds through `query` (on the working
// database and transaction), prepared with templatePrivilegesQueryText(odsMajor) and its fields.
// Touches no row. Records of kinds, letters or objects that no row can show are left out. The
// query is closed on every path. Throws Error.
// From ODS 12 only what that grantee of its kind holds (parameter UserType); a DDL privilege
// comes as its row's kind and caption (ObjectKind::Ddl, "CREATE TABLE"), box X. A name alone is
// a user or role (Grantee{name}).
std::vector<HeldPrivilege> readHeldPrivileges(db::Query& query, const QString& granteeName,
                                              int odsMajor);
std::vector<HeldPrivilege> readHeldPrivileges(db::Query& query, const Grantee& grantee,
                                              int odsMajor);

// The GRANTs that give `granteeName` each of `held` on a shown row of its kind and name (the
// last such row, as the reader ticks it) whose box is not checked, in row order, then in box
// order S, U, I, D, R, X; each as a box's own statement (objectPrivilegeStatement, dialect
// `dialect`), never "All". Throws Error when a name is refused.
QStringList copyStatements(const RowList& rows, const std::vector<HeldPrivilege>& held,
                           const QString& granteeName, int dialect);
QStringList copyStatements(const RowList& rows, const std::vector<HeldPrivilege>& held,
                           const Grantee& grantee, int dialect);

// The preview's heading: how many statements give `grantee` the rights of `templateName` on
// the shown objects, and that they go all or none.
QString copyPreviewText(const QString& templateName, const QString& grantee, int count);
// The statements as a script: one a line, each ended by ";".
QString scriptText(const QStringList& statements);
// The message when there is nothing to send.
QString copyNothingText(const QString& templateName, const QString& grantee);
// The message when the server refused `statement`: nothing of the copy was kept.
QString copyRefusedText(const QString& statement, const QString& failure);

} // namespace kestrel::editor
