#pragma once

#include "editor/AccessListRule.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kestrel::db {
class Database;
class Transaction;
} // namespace kestrel::db

namespace kestrel::editor {

// What one GRANT or REVOKE of a table or view (as Kestrel writes them) does to its records:
// the object, the grantee, the privileges ("S", "U" ...; "SIUDR" for All) and the columns
// (none: the whole object). A revoke of the grant option alone (optionOnly) takes no record.
struct AccessChange {
    bool grant = true;
    bool optionOnly = false;
    QString object;
    AccessRecord grantee; // its column unused
    QString privileges;
    QStringList columns;
};

// The change `sql` makes to a table's or view's records; nothing for any other statement (a
// right on a procedure, a role's membership, a DDL privilege, a savepoint) or a text it cannot
// read. Names are read as the server reads them: unquoted in upper case, "quoted" as written.
std::optional<AccessChange> accessChangeOf(const QString& sql);

// The records of the tables and views that the rule (accessListFault) cares about: package
// grantees' and column grants to anyone but PUBLIC, with the privilege of each, by object.
struct AccessRecordBook {
    struct Entry {
        QString object;
        QString privilege;
        AccessRecord record;
    };
    std::vector<Entry> entries;

    // The records after `change` (a grant adds those it gives that the rule cares about, a
    // revoke takes away what it takes back).
    void apply(const AccessChange& change);
    // The rule on `object`'s records.
    std::optional<AccessListFault> faultOf(const QString& object) const;
};

// The server's engine version (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), "3.0.11"), read in
// `transaction`. Throws Error.
QString engineVersion(db::Database& database, db::Transaction& transaction);

// Refuses `statements` before any of them is sent when, sent in `transaction` after what it
// holds (its own uncommitted grants are read), they would leave a table or view that one of
// them grants on with records the rule refuses, on a server that has the fault
// (serverHasBadAcl). Reads nothing unless a statement grants a package or a column grant to
// anyone but PUBLIC on a table or view; then the engine version and the rule's records of the
// whole database, two queries for the lot. Throws Error(accessListRefusal) naming the first
// such object, or the server's failure.
void checkAccessLists(db::Database& database, db::Transaction& transaction,
                      const QStringList& statements);

} // namespace kestrel::editor
