#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrel::editor {

// The DDL (metadata) privileges: CREATE, ALTER ANY and DROP ANY of each kind of object
// ("grant create table to ANNA", "revoke alter any procedure from R_DEV"). The server keeps each
// as a record of RDB$USER_PRIVILEGES whose RDB$RELATION_NAME names the kind of object
// (SQL$TABLES, SQL$VIEWS, ...) and whose RDB$PRIVILEGE is C (create), L (alter any) or O (drop
// any). Their RDB$OBJECT_TYPE numbers differ between Firebird 3 and 4 (21 and 22 for
// SQL$TABLES), so they are known by name; every one of them is 20 or more.
//
// Each privilege is a row of its own (ObjectKind::Ddl) with the one box X, captioned by the
// privilege as SQL writes it: "CREATE TABLE", "ALTER ANY TABLE", "DROP ANY TABLE", "ALTER
// DATABASE".

// The smallest RDB$OBJECT_TYPE of a DDL privilege record (the object types of the objects
// themselves are below it).
inline constexpr int FirstDdlObjectType = 20;

// The captions of the DDL privilege rows of a database of ODS `odsMajor`, in row order: for
// each kind of object the server takes them for (tables, views, procedures, functions,
// packages, generators, domains, exceptions, roles, character sets, collations, filters; the
// same in Firebird 3 and 4), CREATE, ALTER ANY, DROP ANY; then the database's own, ALTER
// DATABASE and DROP DATABASE (SQL$DATABASE, L and O). Empty below ODS 12 (Firebird 2.5 has
// none).
QStringList ddlPrivilegeCaptions(int odsMajor);

// The caption of the row of a record: its relation name (without the padding) and privilege
// letter; nothing for a record of no DDL privilege.
std::optional<QString> ddlCaptionOf(QByteArrayView relation, QChar letter);
// The relation name (SQL$TABLES) of a row's caption; empty for a caption of no DDL privilege.
QString ddlRelationOf(const QString& caption);
// The privilege as a GRANT writes it: the caption in lower case ("create table").
QString ddlStatementWords(const QString& caption);

} // namespace kestrel::editor
