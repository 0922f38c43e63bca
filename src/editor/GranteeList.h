#pragma once

#include "editor/Grantee.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::db {
class Database;
class Query;
class Transaction;
} // namespace kestrel::db

namespace kestrel::editor {

// The grantees of the working database, read through its own attachment (no security
// database): the server's users (`usersSql`, by default securityUsersQueryText), the roles
// (rolesQueryText) and every grantee of any kind holding a privilege (privilegeHoldersQueryText,
// PUBLIC among them), each marked by its kind. Each name and kind once, sorted by name (the
// kinds of one name in the order of GranteeKinds): a user and a role of one name are two
// entries, both marked sharedName. When the users' query fails (a server older than Firebird 3
// has no SEC$USERS), the list is made of the roles and the holders. Runs in `transaction`
// (started and committed by each query when it is inactive). Throws Error with the server's
// text when the roles' or the holders' query fails.
std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction);
std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction,
                                  const QStringList& usersSql);

// Every routine, trigger and view of the database as a grantee (codeGranteesQueryText), whether
// it holds a privilege or not, sorted by name: what a grantee of those kinds can be chosen from.
// From ODS 12; empty before. Throws Error with the server's text.
std::vector<Grantee> readCodeGrantees(db::Database& database, db::Transaction& transaction);
// The same with `query` (on the working database, of ODS `odsMajor`), whose text and fields it
// sets; nothing else is touched (so it may run on the client library's thread while `query` is
// the operation's own). The query is closed again.
std::vector<Grantee> readCodeGrantees(db::Query& query, int odsMajor);

// The grantee a name typed or chosen stands for among `grantees` (sorted as readGrantees sorts
// them): the entry of that exact name, the role where a user and a role share it (the server's
// own reading of a bare name), else the first kind listed; a name listed nowhere is a user (or
// a role the server knows of that name) named by its bare name: Grantee{name}.
Grantee granteeNamed(const std::vector<Grantee>& grantees, const QString& name);

} // namespace kestrel::editor
