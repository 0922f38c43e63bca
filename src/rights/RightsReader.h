#pragma once

#include "rights/RightSet.h"

#include <QHash>
#include <QPair>

namespace kestrel::db {
class Database;
class Transaction;
} // namespace kestrel::db

namespace kestrel::rights {

// Reads every role and privilege record of a connected database (Firebird 3 or later: ODS 12
// and up) in `transaction`, into a normalized RightSet. Left out, since a copy of the database
// holds them by itself or no statement gives them:
// - records without a grantor: the system's own (PUBLIC on the system tables, the owner's
//   rights on character sets and collations, Firebird 4's system records);
// - records on the system's objects (RDB$SYSTEM_FLAG not 0), but for memberships of a system
//   role (RDB$ADMIN granted to a user is a right like any other);
// - an object owner's rights on the object, recorded at its creation (grantee, grantor and
//   owner one user); not for a role, whose creation records no membership: a role its owner
//   holds was granted and is read;
// - records of an object type or grantee type no statement names (fields, character sets,
//   collations, the database itself).
// The roles are the non-system ones. Throws Error with the server's text, or when the database
// is older than Firebird 3.
RightSet readRights(db::Database& database, db::Transaction& transaction);

// The owner of an object a privilege can be held on, and whether it is the system's.
struct ObjectOwner {
    QString name;
    bool system = false;
};
// By RDB$OBJECT_TYPE (0 a table or view, 5 a procedure, 7 an exception, 13 a role, 14 a
// sequence, 15 a function, 18 a package) and exact name.
using ObjectOwners = QHash<QPair<int, QString>, ObjectOwner>;
// As readRights, also giving the owners of every such object of the database, as it read them,
// into `owned` (when not null), for a caller that needs them too.
RightSet readRights(db::Database& database, db::Transaction& transaction, ObjectOwners* owned);

} // namespace kestrel::rights
