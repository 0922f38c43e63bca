#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::db {
class Database;
class Transaction;
} // namespace kestrel::db

namespace kestrel::editor {

// One entry of the grantee list: the exact server name (trailing blanks dropped) and whether a
// statement naming it acts on a role.
struct Grantee {
    QString name;
    bool isRole = false;

    friend bool operator==(const Grantee& a, const Grantee& b) {
        return a.name == b.name && a.isRole == b.isRole;
    }
};

// The grantees of the working database, read through its own attachment (no security
// database): the server's users (`usersSql`, by default securityUsersQueryText), the roles
// (rolesQueryText) and every user or role holding a privilege (privilegeHoldersQueryText,
// PUBLIC among them). Each name once, sorted by name; a name that is a role is marked as one (a
// statement naming it acts on the role, even when a user of that name exists too). When the
// users' query fails (a server older than Firebird 3 has no SEC$USERS), the list is made of the
// roles and the holders. Runs in `transaction` (started and committed by each query when it is
// inactive). Throws Error with the server's text when the roles' or the holders' query fails.
std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction);
std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction,
                                  const QStringList& usersSql);

} // namespace kestrel::editor
