#pragma once

#include "support/TestServer.h"

namespace kestrel::db {
class Database;
class Transaction;
} // namespace kestrel::db

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>

// Databases made for one test, through the client library directly (AdminConnection). All
// functions connect as SYSDBA with the server's password (the embedded engine accepts any), and
// throw kestrel::Error with the server's text when something fails. A path is either
// TestServer::remotePath (TCP) or TestServer::embeddedPath (embedded engine); give each test a
// fresh file from TestServer::uniqueFileName.
namespace kestrel::test::fixtures {

// Creates an empty database (page size 4096, character set NONE) in SQL dialect 1 or 3.
void createDatabase(const TestServer& server, const QString& path, int dialect);

// Creates a security-style database: table USERS (USER_NAME VARCHAR(128)) holding `userNames`
// in the given order, dialect 1.
void createSecurityDatabase(const TestServer& server, const QString& path,
                            const QStringList& userNames);

// The objects of a working database, as created by createWorkingDatabase.
// Tables CUSTOMER, ORDERS, PRODUCT; view CUSTOMER_LIST (over CUSTOMER); procedures
// ADD_ORDER and GET_CUSTOMER. Names are unquoted, so stored in upper case.
QStringList workingTables();     // CUSTOMER, ORDERS, PRODUCT
QStringList workingViews();      // CUSTOMER_LIST
QStringList workingProcedures(); // ADD_ORDER, GET_CUSTOMER

// Creates a working database in SQL dialect 1 or 3 with the objects above; nobody but the owner
// holds any privilege on them.
void createWorkingDatabase(const TestServer& server, const QString& path, int dialect);

// Adds `tables` tables named T00001, T00002 ... (one column ID integer) and `procedures`
// procedures named P00001 ... (no parameters, empty body) to an existing database, made on the
// server side (EXECUTE BLOCK loops of 250 objects, each committed), for tests of large object
// lists. Measured: 12,000 tables and 3,000 procedures take about 5 s over TCP, so create such a
// database once per test executable (e.g. in initTestCase).
void addManyObjects(const TestServer& server, const QString& path, int tables, int procedures);

// Runs each statement in its own committed transaction (dialect 1 unless told), on a
// connection of its own. PSQL (CREATE PROCEDURE, triggers) is sent whole, no SET TERM.
void runSql(const TestServer& server, const QString& path, const QStringList& statements,
            int dialect = 1);

// The ODS major version of the database at `path` (MON$ODS_MAJOR), read on a connection of its
// own: 12 for a Firebird 3 database, 13 for a Firebird 4 one. Tests derive the width of names
// (editor::nameFieldWidth) and the limits that follow from it from this, not from one server's
// figures.
int odsMajorOf(const TestServer& server, const QString& path);
// The server's own procedures in the database (RDB$SYSTEM_FLAG 1), trimmed and sorted: none on
// Firebird 3, the time zone package's TRANSITIONS on Firebird 4. A query of every procedure
// reads them beside the fixture's own.
QStringList systemProcedures(const TestServer& server, const QString& path);
// The first column of every row of `select`, as AdminConnection::column returns it, read on a
// connection of its own (so only committed work is seen).
QStringList readColumn(const TestServer& server, const QString& path, const QString& select);
// Every privilege record and role (with its system privileges from ODS 13 on) of the database at
// `path`, one line each, in one order, read as readColumn reads.
QStringList allRightsRecords(const TestServer& server, const QString& path);
// The same, trimmed, for a select whose one column is named VALUE_, read in a transaction of the
// program's own (so statements sent in it and not yet committed are seen), prepared in
// `dialect`: the one fixture that goes through the database layer, since only that layer holds
// the program's transaction.
QStringList readColumnIn(db::Database& database, db::Transaction& transaction,
                         const QString& select, int dialect = 1);

// One record of RDB$USER_PRIVILEGES, its names without their trailing blanks.
struct PrivilegeRecord {
    QString user;        // RDB$USER: the grantee
    int userType = 0;    // RDB$USER_TYPE: 8 a user (PUBLIC too), 13 a role, 5 a procedure ...
    QString object;      // RDB$RELATION_NAME
    int objectType = 0;  // RDB$OBJECT_TYPE: 0 a table or view, 5 a procedure, 13 a role ...
    QString privilege;   // RDB$PRIVILEGE: the letter (S, U, I, D, R, X, G, M ...)
    QString field;       // RDB$FIELD_NAME: the column; empty for the whole object
    int grantOption = 0; // RDB$GRANT_OPTION: 1 with grant option, 2 with admin option; NULL: 0
    QString grantor;     // RDB$GRANTOR

    bool operator==(const PrivilegeRecord&) const = default;
    // In the order of the members above.
    bool operator<(const PrivilegeRecord& other) const;
};

// The parts of a record that describe() writes.
enum class Part { User, UserType, Object, ObjectType, Privilege, Field, GrantOption, Grantor };

// Each record as its `parts` joined by ':', in the records' order; an empty part (the field of
// a record on the whole object) is left out with its colon: {Object, Privilege, Field} gives
// "CUSTOMER:U:NAME" and "ORDERS:S".
QStringList describe(const QList<PrivilegeRecord>& records, std::initializer_list<Part> parts);

// What the server holds for `grantee` (exactly as stored, e.g. "JOHN"): its records in
// RDB$USER_PRIVILEGES, read on a connection of its own (so only committed work is seen), sorted.
QList<PrivilegeRecord> privilegeRecords(const TestServer& server, const QString& path,
                                        const QString& grantee);
// The same in a transaction of the program's own, prepared in `dialect` (statements sent in it
// and not yet committed are seen).
QList<PrivilegeRecord> privilegeRecordsIn(db::Database& database, db::Transaction& transaction,
                                          const QString& grantee, int dialect = 1);
// Every grantee's records but those on the server's own objects (names starting with RDB$, MON$
// or SEC$), read on a connection of its own, sorted.
QList<PrivilegeRecord> privilegeTable(const TestServer& server, const QString& path);
// The same in a transaction of the program's own.
QList<PrivilegeRecord> privilegeTableIn(db::Database& database, db::Transaction& transaction,
                                        int dialect = 1);

// The role memberships among a user's `records` (privilege M on a role, the member a user) as
// "ROLE:GRANT_OPTION", in the records' order.
QStringList memberships(const QList<PrivilegeRecord>& records);

// What the server holds for `grantee` (as privilegeRecords reads it): one "OBJECT:LETTER"
// string per distinct object and privilege letter ("CUSTOMER:S", "ADD_ORDER:X").
QSet<QString> privilegesOf(const TestServer& server, const QString& path, const QString& grantee);

// Makes every later commit fail, for real, in any transaction that has inserted a row into the
// table COMMIT_GUARD: an ON TRANSACTION COMMIT trigger raises the exception E_COMMIT_GUARD,
// whose text is commitGuardMessage(). A transaction that inserted nothing commits as usual; a
// refused transaction stays active until rolled back, and the rollback removes the row.
void installCommitGuard(const TestServer& server, const QString& path);
QString commitGuardMessage(); // "Commit refused by the guard"
// The statement that arms the guard in the transaction that runs it.
QString armCommitGuardSql(); // "insert into COMMIT_GUARD values (1)"

// Ends every other user attachment to the database (deletes them from MON$ATTACHMENTS) from a
// connection of its own: their next call fails with the server's "connection shutdown" text.
void killOtherAttachments(const TestServer& server, const QString& path);

} // namespace kestrel::test::fixtures
