/*
 * Builds test databases by running SQL over short-lived administrator connections, and reads
 * rights back from the system tables as sorted records or text. Reading has two routes: one opens
 * its own connection and sees committed work, the other runs a db::Query inside a transaction the
 * caller passes in and so sees that transaction's pending work too. For privilege records both
 * routes share the same select text, the same row conversion and the same sort, so their results
 * can be compared directly. No state is kept between calls; what one call leaves for the next is
 * in the database file.
 */
#include "support/Fixtures.h"

#include "support/AdminConnection.h"

#include "core/Error.h"

#include "db/Query.h"

#include <algorithm>
#include <tuple>

namespace kestrel::test::fixtures {

namespace {

// The attachment lasts as long as the returned object. Callers here use it as a temporary, so it
// is detached again once their statement is done.
AdminConnection connect(const TestServer& server, const QString& path, int dialect = 1) {
    return AdminConnection(path, server.user(), server.password(), dialect);
}

// Makes an SQL string literal: O'Neil becomes 'O''Neil', so an apostrophe in a name does not end
// the literal early.
QString quoted(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

} // namespace

void createDatabase(const TestServer& server, const QString& path, int dialect) {
    // The returned connection is dropped at once, which detaches from the new file and leaves it
    // ready for others to attach.
    AdminConnection::create(path, server.user(), server.password(), dialect);
}

void createSecurityDatabase(const TestServer& server, const QString& path,
                            const QStringList& userNames) {
    AdminConnection db = AdminConnection::create(path, server.user(), server.password(), 1);
    // The table comes first in the list: run() commits statement by statement, so the inserts
    // after it find USERS in place.
    QStringList statements{QStringLiteral("create table USERS (USER_NAME VARCHAR(128))")};
    for (const QString& name : userNames)
        statements << QStringLiteral("insert into USERS (USER_NAME) values (%1)").arg(quoted(name));
    db.run(statements);
}

QStringList workingTables() {
    return {QStringLiteral("CUSTOMER"), QStringLiteral("ORDERS"), QStringLiteral("PRODUCT")};
}

QStringList workingViews() {
    return {QStringLiteral("CUSTOMER_LIST")};
}

QStringList workingProcedures() {
    return {QStringLiteral("ADD_ORDER"), QStringLiteral("GET_CUSTOMER")};
}

void createWorkingDatabase(const TestServer& server, const QString& path, int dialect) {
    AdminConnection db = AdminConnection::create(path, server.user(), server.password(), dialect);
    // The order matters: ORDERS references CUSTOMER and PRODUCT, and the view and procedures name
    // tables that must already be committed. ADD_ORDER inserts without a column list, so its
    // values have to follow the column order of ORDERS.
    db.run({
        QStringLiteral("create table CUSTOMER (ID integer not null primary key, "
                       "NAME varchar(40), CITY char(20))"),
        QStringLiteral("create table PRODUCT (ID integer not null primary key, "
                       "TITLE varchar(60), PRICE integer)"),
        QStringLiteral("create table ORDERS (ID integer not null primary key, "
                       "CUSTOMER_ID integer references CUSTOMER (ID), "
                       "PRODUCT_ID integer references PRODUCT (ID), AMOUNT integer)"),
        QStringLiteral("create view CUSTOMER_LIST (ID, NAME) as select ID, NAME from CUSTOMER"),
        QStringLiteral("create procedure GET_CUSTOMER (CUSTOMER_ID integer) "
                       "returns (NAME varchar(40)) as begin "
                       "select NAME from CUSTOMER where ID = :CUSTOMER_ID into :NAME; "
                       "suspend; end"),
        QStringLiteral("create procedure ADD_ORDER (ID integer, CUSTOMER_ID integer, "
                       "PRODUCT_ID integer, AMOUNT integer) as begin "
                       "insert into ORDERS values (:ID, :CUSTOMER_ID, :PRODUCT_ID, :AMOUNT); end"),
        QStringLiteral("insert into CUSTOMER values (1, 'Smith', 'Leeds')"),
        QStringLiteral("insert into PRODUCT values (1, 'Lamp', 12)"),
    });
}

void addManyObjects(const TestServer& server, const QString& path, int tables, int procedures) {
    // One transaction for all grows slower than linearly with the count (12,000 tables: 12.6 s);
    // loops of 250, each committed, stay linear (3 to 4 s).
    constexpr int PerTransaction = 250;
    // The server builds each name itself: for i = 7 and prefix T the inner statement reads create
    // table T00007 (ID integer). The texts put in for %3 to %5 land inside quoted literals, so
    // they must hold no apostrophe. Five digits give distinct names up to 99999.
    const QString block =
        QStringLiteral("execute block as declare i integer = %1; begin while (i <= %2) do begin "
                       "execute statement '%3 %4' || lpad(i, 5, '0') || ' %5'; i = i + 1; end end");
    QStringList blocks;
    const auto add = [&](int count, QChar prefix, const QString& create, const QString& rest) {
        // Cuts the count into inclusive ranges: 600 objects give 1-250, 251-500 and 501-600, the
        // last one shortened by std::min. A count of 0 adds no block.
        for (int first = 1; first <= count; first += PerTransaction)
            blocks << block.arg(first)
                          .arg(std::min(count, first + PerTransaction - 1))
                          .arg(create, QString(prefix), rest);
    };
    add(tables, QLatin1Char('T'), QStringLiteral("create table"), QStringLiteral("(ID integer)"));
    add(procedures, QLatin1Char('P'), QStringLiteral("create procedure"),
        QStringLiteral("as begin end"));
    // Each block is one statement to runSql and so one transaction, which is what keeps a commit
    // to at most PerTransaction objects.
    runSql(server, path, blocks);
}

void runSql(const TestServer& server, const QString& path, const QStringList& statements,
            int dialect) {
    connect(server, path, dialect).run(statements);
}

QStringList allRightsRecords(const TestServer& server, const QString& path) {
    // Joining with a NULL makes the whole line NULL, hence the coalesce around grantor, grant
    // option and field name. Roles are added by the union, and the final order by sorts both kinds
    // of line together. The system privileges column is named only from ODS 13 on, because the
    // select would not prepare on an older database.
    const QString select =
        QStringLiteral("select trim(RDB$USER) || '|' || RDB$USER_TYPE || '|' || "
                       "coalesce(trim(RDB$GRANTOR), '-') || '|' || trim(RDB$PRIVILEGE) || '|' || "
                       "coalesce(RDB$GRANT_OPTION, 0) || '|' || trim(RDB$RELATION_NAME) || '|' || "
                       "RDB$OBJECT_TYPE || '|' || coalesce(trim(RDB$FIELD_NAME), '') from "
                       "RDB$USER_PRIVILEGES union all select 'role ' || trim(RDB$ROLE_NAME)%1 "
                       "from RDB$ROLES order by 1")
            .arg(odsMajorOf(server, path) >= 13
                     ? QStringLiteral(" || ' ' || hex_encode(RDB$SYSTEM_PRIVILEGES)")
                     : QString());
    return readColumn(server, path, select);
}

QStringList readColumn(const TestServer& server, const QString& path, const QString& select) {
    return connect(server, path).column(select);
}

int odsMajorOf(const TestServer& server, const QString& path) {
    const QStringList values =
        readColumn(server, path, QStringLiteral("select MON$ODS_MAJOR from MON$DATABASE"));
    bool ok = false;
    // value(0) of an empty list is an empty string, which toInt refuses, so a result without rows
    // ends in the Error below just as a non-numeric one does.
    const int ods = values.value(0).trimmed().toInt(&ok);
    if (!ok || values.size() != 1)
        throw Error(QStringLiteral("MON$DATABASE gave no ODS version: ") + values.join(u','));
    return ods;
}

QStringList systemProcedures(const TestServer& server, const QString& path) {
    return readColumn(server, path,
                      QStringLiteral("select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES "
                                     "where RDB$SYSTEM_FLAG = 1 order by 1"));
}

QStringList readColumnIn(db::Database& database, db::Transaction& transaction,
                         const QString& select, int dialect) {
    db::Query query(database, transaction);
    // The dialect is set before the query runs, since it decides how the server parses the select.
    query.setDialect(dialect);
    query.sql() = QStringList{select};
    // The field is looked up by name, so the select has to call its column VALUE_. The transaction
    // is neither committed nor rolled back here; it stays the caller's.
    const QString column = QStringLiteral("VALUE_");
    query.addField(column, 256);
    QStringList values;
    db::forEachRecord(query, [&] { values << query.field(column).trimmed(); });
    return values;
}

namespace {

// The columns of a privilege record, in PrivilegeRecord's order.
const QStringList RecordColumns = {
    QStringLiteral("RDB$USER"),          QStringLiteral("RDB$USER_TYPE"),
    QStringLiteral("RDB$RELATION_NAME"), QStringLiteral("RDB$OBJECT_TYPE"),
    QStringLiteral("RDB$PRIVILEGE"),     QStringLiteral("RDB$FIELD_NAME"),
    QStringLiteral("RDB$GRANT_OPTION"),  QStringLiteral("RDB$GRANTOR")};

// The select of the records of one grantee, or of every grantee but on the server's own objects.
QString recordsSelect(const QString* grantee) {
    // A null grantee means the whole table without the server's own objects. With a grantee no
    // object filter applies, so rights on system tables are included. There is no order by;
    // callers sort the records themselves.
    const QString where = grantee ? QStringLiteral("RDB$USER = %1").arg(quoted(*grantee))
                                  : QStringLiteral("RDB$RELATION_NAME not starting with 'RDB$' and "
                                                   "RDB$RELATION_NAME not starting with 'MON$' and "
                                                   "RDB$RELATION_NAME not starting with 'SEC$'");
    // Both texts go in through one arg() call, which does not rescan what it inserted, so a %
    // followed by a digit in a grantee's name stays as it is.
    return QStringLiteral("select %1 from RDB$USER_PRIVILEGES where %2")
        .arg(RecordColumns.join(QStringLiteral(", ")), where);
}

// System table names may arrive padded with blanks. Only the end is cut, so a quoted name with a
// leading blank keeps it, and a text of blanks alone becomes empty.
QString withoutTrailingBlanks(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    return text;
}

// Relies on position: the columns must come in the order of RecordColumns, which is also the
// member order of PrivilegeRecord. A NULL grant option arrives as empty text, for which toInt
// gives 0.
PrivilegeRecord recordOf(const QStringList& columns) {
    return {withoutTrailingBlanks(columns.value(0)), columns.value(1).trimmed().toInt(),
            withoutTrailingBlanks(columns.value(2)), columns.value(3).trimmed().toInt(),
            withoutTrailingBlanks(columns.value(4)), withoutTrailingBlanks(columns.value(5)),
            columns.value(6).trimmed().toInt(),      withoutTrailingBlanks(columns.value(7))};
}

// Sorting here rather than in SQL gives both reading routes one order, whatever order or collation
// the server uses.
QList<PrivilegeRecord> sorted(QList<PrivilegeRecord> records) {
    std::sort(records.begin(), records.end());
    return records;
}

QList<PrivilegeRecord> readRecords(const TestServer& server, const QString& path,
                                   const QString* grantee) {
    QList<PrivilegeRecord> records;
    // rows() returns its list by value, so the loop does not depend on the temporary connection
    // staying attached.
    for (const QStringList& row : connect(server, path).rows(recordsSelect(grantee)))
        records << recordOf(row);
    return sorted(records);
}

QList<PrivilegeRecord> readRecordsIn(db::Database& database, db::Transaction& transaction,
                                     const QString* grantee, int dialect) {
    db::Query query(database, transaction);
    query.setDialect(dialect);
    query.sql() = QStringList{recordsSelect(grantee)};
    // Names at the widest a name field has (63 characters from ODS 13), the rest at their own.
    const int widths[] = {63, 6, 63, 6, 6, 63, 6, 63};
    // widths runs in step with RecordColumns: a column added there needs an entry here and a place
    // in recordOf.
    for (int i = 0; i < RecordColumns.size(); ++i)
        query.addField(RecordColumns[i], widths[i]);
    QList<PrivilegeRecord> records;
    db::forEachRecord(query, [&] {
        QStringList columns;
        // Fields are fetched by name in RecordColumns order, which rebuilds the row layout
        // recordOf expects.
        for (const QString& column : RecordColumns)
            columns << query.field(column);
        records << recordOf(columns);
    });
    return sorted(records);
}

} // namespace

bool PrivilegeRecord::operator<(const PrivilegeRecord& other) const {
    // Compares member by member, the first difference deciding. All eight members take part, so
    // two records rank as equivalent only when operator== also holds.
    return std::tie(user, userType, object, objectType, privilege, field, grantOption, grantor) <
           std::tie(other.user, other.userType, other.object, other.objectType, other.privilege,
                    other.field, other.grantOption, other.grantor);
}

QStringList describe(const QList<PrivilegeRecord>& records, std::initializer_list<Part> parts) {
    QStringList lines;
    for (const PrivilegeRecord& record : records) {
        QStringList texts;
        for (Part part : parts) {
            switch (part) {
            case Part::User:
                texts << record.user;
                break;
            case Part::UserType:
                texts << QString::number(record.userType);
                break;
            case Part::Object:
                texts << record.object;
                break;
            case Part::ObjectType:
                texts << QString::number(record.objectType);
                break;
            case Part::Privilege:
                texts << record.privilege;
                break;
            case Part::Field:
                texts << record.field;
                break;
            case Part::GrantOption:
                texts << QString::number(record.grantOption);
                break;
            case Part::Grantor:
                texts << record.grantor;
                break;
            }
            // Looks only at the part just added; each case above adds one, so last() exists.
            // Numbers are never empty: a whole-object record on ORDERS with {Object, Field,
            // GrantOption} gives ORDERS:0, losing the field but keeping the zero.
            if (texts.last().isEmpty())
                texts.removeLast();
        }
        lines << texts.join(u':');
    }
    return lines;
}

QList<PrivilegeRecord> privilegeRecords(const TestServer& server, const QString& path,
                                        const QString& grantee) {
    // The address serves only to tell a grantee from none; readRecords does not keep it beyond the
    // call.
    return readRecords(server, path, &grantee);
}

QList<PrivilegeRecord> privilegeRecordsIn(db::Database& database, db::Transaction& transaction,
                                          const QString& grantee, int dialect) {
    return readRecordsIn(database, transaction, &grantee, dialect);
}

QList<PrivilegeRecord> privilegeTable(const TestServer& server, const QString& path) {
    return readRecords(server, path, nullptr);
}

QList<PrivilegeRecord> privilegeTableIn(db::Database& database, db::Transaction& transaction,
                                        int dialect) {
    return readRecordsIn(database, transaction, nullptr, dialect);
}

QStringList memberships(const QList<PrivilegeRecord>& records) {
    QStringList roles;
    // All three tests are needed: M on object type 13 is a role membership, and user type 8 leaves
    // out roles granted to other roles. CLERK held with admin option gives CLERK:2.
    for (const PrivilegeRecord& record : records)
        if (record.privilege == QLatin1String("M") && record.objectType == 13 &&
            record.userType == 8)
            roles << record.object + u':' + QString::number(record.grantOption);
    return roles;
}

QSet<QString> privilegesOf(const TestServer& server, const QString& path, const QString& grantee) {
    // The field is not among the parts, so update rights on CUSTOMER.NAME and CUSTOMER.CITY both
    // read CUSTOMER:U and become one entry in the set. The same happens to one right given by two
    // grantors.
    const QStringList held =
        describe(privilegeRecords(server, path, grantee), {Part::Object, Part::Privilege});
    return QSet<QString>(held.begin(), held.end());
}

void installCommitGuard(const TestServer& server, const QString& path) {
    // The trigger is created last because its body names the table and the exception. At commit it
    // sees the transaction's own uncommitted row, while other transactions do not, so only the one
    // that inserted is refused. As that commit fails, the row never becomes permanent.
    runSql(server, path,
           {QStringLiteral("create table COMMIT_GUARD (ARMED integer)"),
            QStringLiteral("create exception E_COMMIT_GUARD %1").arg(quoted(commitGuardMessage())),
            QStringLiteral("create trigger COMMIT_GUARD_CHECK on transaction commit as begin "
                           "if (exists (select * from COMMIT_GUARD)) then "
                           "exception E_COMMIT_GUARD; end")});
}

QString commitGuardMessage() {
    // The exception is created with this same text, so a test can look for it in the error without
    // repeating the words.
    return QStringLiteral("Commit refused by the guard");
}

QString armCommitGuardSql() {
    // Has to run in the very transaction whose commit should fail; sent through runSql it would
    // make runSql itself throw.
    return QStringLiteral("insert into COMMIT_GUARD values (1)");
}

void killOtherAttachments(const TestServer& server, const QString& path) {
    // Spares this connection by its id and the engine's internal attachments by the system flag.
    // The delete takes effect through the commit that runSql makes.
    runSql(server, path,
           {QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                           "CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0")});
}

} // namespace kestrel::test::fixtures
