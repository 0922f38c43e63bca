// Statements built by the name rules and the kind statements, sent through the database layer
// to real working databases on the private server, and what the server holds afterwards; the
// catalogue queries of the Firebird 3 object kinds and the privilege query of every kind.
#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "editor/CatalogQueries.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/PrivilegeReader.h"
#include "editor/PrivilegeStatement.h"
#include "editor/RowLayout.h"
#include "editor/SqlName.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QtTest>
#include <functional>

using namespace kestrel;
using namespace kestrel::editor;
namespace fx = kestrel::test::fixtures;
using kestrel::test::errorOf;

namespace {

QString kindName(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::None:
        return QStringLiteral("none");
    case ObjectKind::TableOrView:
        return QStringLiteral("table");
    case ObjectKind::Procedure:
        return QStringLiteral("procedure");
    case ObjectKind::Function:
        return QStringLiteral("function");
    case ObjectKind::Package:
        return QStringLiteral("package");
    case ObjectKind::Sequence:
        return QStringLiteral("sequence");
    case ObjectKind::Exception:
        return QStringLiteral("exception");
    case ObjectKind::Ddl:
        return QStringLiteral("ddl");
    }
    return {};
}

// A working database (the fixtures' objects, plus `extraSql`), attached the way the program
// attaches, its transaction active and its statements and queries in the database's dialect.
struct Session {
    const test::TestServer& server;
    QString path;
    db::Database database;
    db::Transaction transaction{database};
    db::Statement exec{database, transaction};
    int dialect = 1;
    int ods = 0;   // as the database layer reads it
    int width = 0; // of the names, from the ODS the server itself tells

    Session(const test::TestServer& testServer, int sqlDialect, const QStringList& extraSql)
        : server(testServer) {
        path = server.remotePath(server.uniqueFileName(QStringLiteral("names")));
        fx::createWorkingDatabase(server, path, sqlDialect);
        if (!extraSql.isEmpty())
            fx::runSql(server, path, extraSql, sqlDialect);
        database.setDatabaseName(path);
        database.setLogin(server.user(), server.password());
        database.setConnected(true);
        dialect = database.sqlDialect();
        ods = database.odsMajorVersion();
        width = nameFieldWidth(fx::odsMajorOf(server, path));
        exec.setDialect(dialect);
        transaction.setActive(true);
    }

    // One column of `sql` at the name width, as the program reads the object names.
    QStringList names(const QStringList& sql, const QString& column) {
        db::Query query(database, transaction);
        query.setDialect(dialect);
        query.sql() = sql;
        query.addField(column, nameFieldWidth(ods));
        QStringList values;
        for (query.open(); !query.eof(); query.next())
            values << query.field(column);
        query.close();
        return values;
    }

    // The built statement, sent and committed.
    void send(bool grant, Box box, ObjectKind kind, const QString& heldName,
              const QString& grantee) {
        exec.sql().clear();
        exec.sql() << objectPrivilegeStatement(grant, box, kind, heldName, grantee, dialect);
        exec.execQuery();
        transaction.commit();
        transaction.setActive(true);
    }

    // What the privilege query of every kind reads for `grantee`: "kind:name:box", the name
    // without its padding.
    // What `grantee` of the kind of RDB$USER_TYPE `type` (a user by default) holds.
    QSet<QString> readBack(const QString& grantee, int type = 8) {
        db::Query query(database, transaction);
        query.setDialect(dialect);
        setUpObjectPrivilegesQuery(query, ods);
        query.setParam("User", grantee);
        query.setParam("UserType", QString::number(type));
        QSet<QString> rows;
        for (query.open(); !query.eof(); query.next()) {
            const auto kind = objectKindOfType(query.field(PrivilegeObjectTypeColumn).toInt());
            const auto box =
                kind ? boxForObjectPrivilege(*kind, query.field(PrivilegeColumn).front())
                     : std::nullopt;
            if (!box)
                rows << "unexpected " + query.field(PrivilegeColumn);
            else
                rows << kindName(*kind) + ":" +
                            withoutTrailingBlanks(query.field(PrivilegeRelationColumn)) + ":" +
                            privilegeKeyword(*box, *kind);
        }
        query.close();
        return rows;
    }

    // Every privilege record but those on the server's own objects, as the server holds it
    // (read on a connection of its own): "USER:USER_TYPE:OBJECT:LETTER:OBJECT_TYPE", sorted.
    QStringList table() {
        using fx::Part;
        QStringList rows = fx::describe(
            fx::privilegeTable(server, path),
            {Part::User, Part::UserType, Part::Object, Part::Privilege, Part::ObjectType});
        rows.sort();
        return rows;
    }
};

const QString cyrillic = QString::fromUtf8("Заказы");
const QChar zhe(0x0416); // two bytes of UTF-8

// The most bytes of UTF-8 a name of `width` characters may take in a database of ODS
// `odsMajor`: up to ODS 12 a name's length is counted in bytes (at most 31), from ODS 13 in
// characters (a UTF8 CHAR(63), up to 4 bytes each).
int nameBytes(int odsMajor, int width) {
    return odsMajor >= 13 ? 4 * width : width;
}

// The most Cyrillic letters a name can hold.
int cyrillicLetters(int odsMajor, int width) {
    return qMin(width, nameBytes(odsMajor, width) / 2);
}

// The longest Cyrillic name: as many letters as fit, then digits up to the limit (on ODS 12:
// 15 letters and a digit, 31 bytes; on ODS 13: 63 letters).
QString longestCyrillic(int odsMajor, int width) {
    const int letters = cyrillicLetters(odsMajor, width);
    return QString(letters, zhe) +
           QString(qMin(width - letters, nameBytes(odsMajor, width) - 2 * letters),
                   QLatin1Char('9'));
}

} // namespace

class TestNamesAndKinds : public QObject {
    Q_OBJECT
    test::TestServer server;
    // The ODS of the server's new databases and the width of their names, read once from a
    // database made for it.
    int ods = 0;
    int width = 0;

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("ods")));
        fx::createDatabase(server, path, 3);
        ods = fx::odsMajorOf(server, path);
        width = nameFieldWidth(ods);
    }
    void everyNameGrantedExactly_data();
    void everyNameGrantedExactly();
    void longerNamesDoNotExist();
    void typedGranteeIsOneName();
    void granteeTheStatementActsOn();
    void dialectOneAsBefore();
    void firebird3Objects_data();
    void firebird3Objects();
};

void TestNamesAndKinds::everyNameGrantedExactly_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ORDERS beside \"orders\"") << "ORDERS";
    QTest::newRow("\"orders\" beside ORDERS") << "orders";
    QTest::newRow("cyrillic") << cyrillic;
    QTest::newRow("a space") << "order lines";
    QTest::newRow("a quote") << "say \"hi\"";
    QTest::newRow("statement text") << "ORDERS\" to PUBLIC --";
    QTest::newRow("leading blanks") << "  lead";
    QTest::newRow("longest cyrillic") << longestCyrillic(ods, width);
    QTest::newRow("as many characters as a name holds") << QString(width, QLatin1Char('z'));
}

// On a dialect-3 database each table is granted and revoked through its own row's name as the
// server delivers it: exactly that object changes, nothing else.
void TestNamesAndKinds::everyNameGrantedExactly() {
    QFETCH(QString, name);
    static const QStringList made{cyrillic,
                                  "order lines",
                                  "say \"hi\"",
                                  "ORDERS\" to PUBLIC --",
                                  "  lead",
                                  longestCyrillic(ods, width),
                                  QString(width, QLatin1Char('z')),
                                  "orders"};
    QStringList sql;
    for (const QString& table : made)
        sql << "create table " + delimitedName(table) + " (ID integer)";
    Session s(server, 3, sql);
    QCOMPARE(s.dialect, 3);
    QCOMPARE(s.width, width);

    const QStringList held =
        s.names({"select RDB$RELATION_NAME from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0"},
                "RDB$RELATION_NAME");
    QString row;
    for (const QString& caption : held)
        if (withoutTrailingBlanks(caption) == name)
            row = caption;
    QVERIFY2(!row.isEmpty(), qPrintable(name + " not delivered whole"));
    QCOMPARE(row.size(), width);

    const QStringList before = s.table();
    const QString grantee = granteeNameFromText("john", 3);
    s.send(true, Box::S, ObjectKind::TableOrView, row, grantee);
    QStringList expected = before;
    expected << "JOHN:8:" + name + ":S:0";
    expected.sort();
    QCOMPARE(s.table(), expected);
    QCOMPARE(s.readBack(grantee), QSet<QString>{"table:" + name + ":Select"});
    s.send(false, Box::S, ObjectKind::TableOrView, row, grantee);
    QCOMPARE(s.table(), before);
}

// A name past the database's limit cannot be made, whatever the connection's character set:
// up to ODS 12 a name's length is counted in bytes of UTF-8, so 16 Cyrillic letters are already
// too long, and so are 31; from ODS 13 in characters, so 63 Cyrillic letters can be made and 64
// cannot. One character more than the width is too long everywhere.
void TestNamesAndKinds::longerNamesDoNotExist() {
    const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("long")));
    fx::createDatabase(server, path, 3);
    const int letters = cyrillicLetters(ods, width);
    const QList<std::pair<QString, bool>> cases = {
        {QString(letters + 1, zhe), false},
        {QString(width, zhe), 2 * width <= nameBytes(ods, width)},
        {QString(width + 1, QLatin1Char('Z')), false}};
    for (const auto& [name, made] : cases) {
        const QString message = errorOf(
            [&] { fx::runSql(server, path, {"create table \"" + name + "\" (ID integer)"}, 3); });
        if (made)
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains("Name longer than database column size"),
                     qPrintable(QString::number(name.size()) + " characters: " + message));
    }
}

// "john", "JOHN  " and "JOHN" are one grantee: the same rows read, the same name in every
// statement.
void TestNamesAndKinds::typedGranteeIsOneName() {
    for (int dialect : {1, 3}) {
        Session s(server, dialect, {"grant select on CUSTOMER to JOHN"});
        for (const char* text : {"john", "JOHN  ", "JOHN"}) {
            const QString grantee = granteeNameFromText(text, dialect);
            QCOMPARE(grantee, "JOHN");
            QCOMPARE(s.readBack(grantee), QSet<QString>{"table:CUSTOMER:Select"});
            s.send(true, Box::I, ObjectKind::TableOrView, "PRODUCT", grantee);
            QCOMPARE(s.readBack(grantee),
                     QSet<QString>({"table:CUSTOMER:Select", "table:PRODUCT:Insert"}));
            s.send(false, Box::I, ObjectKind::TableOrView, "PRODUCT", grantee);
        }
    }
    // Blanks around a name and a delimited name stand for the name SQL reads: no grantee is made
    // of the blanks or the quotes; a name no one can see is refused before anything is sent.
    Session s(server, 3, {"grant select on CUSTOMER to JOHN"});
    const std::pair<const char*, const char*> typed[] = {
        {" JOHN", "JOHN"}, {"\"JOHN\"", "JOHN"}, {"  \"JOHN\" ", "JOHN"}, {"\"john\"", "john"}};
    for (const auto& [text, name] : typed) {
        const QString grantee = granteeNameFromText(QString::fromUtf8(text), 3);
        QCOMPARE(grantee, QString::fromUtf8(name));
        s.send(true, Box::D, ObjectKind::TableOrView, "PRODUCT", grantee);
    }
    QStringList users;
    for (const fx::PrivilegeRecord& record : fx::privilegeTable(server, s.path))
        if (record.object == "PRODUCT" && record.userType == 8 && record.user != "SYSDBA" &&
            !users.contains(record.user))
            users << record.user;
    QCOMPARE(users, (QStringList{"JOHN", "john"}));
    for (const QString& unseen : {QString("JOHN") + QChar(0x00A0),
                                  QString("JO") + QChar(0x200B) + "HN", QStringLiteral("JOHN\r")})
        QVERIFY2(errorOf([&] { granteeNameFromText(unseen, 3); }).contains("невидимый"),
                 qPrintable(unseen));
}

// A bare name in a statement means the role when a role of that name exists, and the user
// otherwise; the privilege query reads the grantee of the kind it is given, so a user and a
// role of one name are read apart. A procedure or other object holding privileges under the
// name of a user is no user.
void TestNamesAndKinds::granteeTheStatementActsOn() {
    Session s(server, 3,
              {"create role R_SALES", "create role ANNA", "grant insert on PRODUCT to user ANNA",
               "create procedure JOHN as begin end", "grant select on PRODUCT to procedure JOHN"});
    const QString role = granteeNameFromText("r_sales", 3);
    s.send(true, Box::S, ObjectKind::TableOrView, "CUSTOMER", role);
    QVERIFY(s.table().contains("R_SALES:13:CUSTOMER:S:0"));
    QCOMPARE(s.readBack(role, 13), QSet<QString>{"table:CUSTOMER:Select"});

    s.send(true, Box::U, ObjectKind::TableOrView, "CUSTOMER", "ANNA");
    QVERIFY(s.table().contains("ANNA:13:CUSTOMER:U:0"));
    QVERIFY(s.table().contains("ANNA:8:PRODUCT:I:0"));
    QCOMPARE(s.readBack("ANNA", 13), QSet<QString>{"table:CUSTOMER:Update"});
    QCOMPARE(s.readBack("ANNA", 8), QSet<QString>{"table:PRODUCT:Insert"});

    QVERIFY(s.table().contains("JOHN:5:PRODUCT:S:0"));
    QCOMPARE(s.readBack("JOHN"), QSet<QString>());
}

// On a dialect-1 database the statements are today's texts, padding and all, and act as
// before; what the plain rules refuse is refused with today's messages.
void TestNamesAndKinds::dialectOneAsBefore() {
    Session s(server, 1, {});
    QCOMPARE(s.dialect, 1);
    QCOMPARE(s.exec.dialect(), 1);
    const QString customer = s.names({"select RDB$RELATION_NAME from RDB$RELATIONS where "
                                      "RDB$RELATION_NAME = 'CUSTOMER'"},
                                     "RDB$RELATION_NAME")
                                 .value(0);
    QCOMPARE(customer, QString("CUSTOMER").leftJustified(s.width));
    const QString procedure = QString("ADD_ORDER").leftJustified(s.width);
    const QString grantee = granteeNameFromText("john", 1);
    QCOMPARE(objectPrivilegeStatement(true, Box::U, ObjectKind::TableOrView, customer, grantee, 1),
             privilegeStatement(true, Box::U, ObjectKind::TableOrView, customer, "JOHN"));
    QCOMPARE(objectPrivilegeStatement(true, Box::X, ObjectKind::Procedure, procedure, grantee, 1),
             privilegeStatement(true, Box::X, ObjectKind::Procedure, procedure, "JOHN"));
    s.send(true, Box::U, ObjectKind::TableOrView, customer, grantee);
    s.send(true, Box::X, ObjectKind::Procedure, procedure, grantee);
    QCOMPARE(fx::privilegesOf(server, s.path, "JOHN"),
             QSet<QString>({"CUSTOMER:U", "ADD_ORDER:X"}));

    QString todays;
    try {
        checkStatementNames("john smith", customer);
    } catch (const Error& error) {
        todays = error.message();
    }
    QVERIFY(!todays.isEmpty());
    QCOMPARE(errorOf([&] { granteeNameFromText("john smith", 1); }), todays);
    QCOMPARE(errorOf([&] { s.send(true, Box::S, ObjectKind::TableOrView, "orders", "JOHN"); }),
             errorOf([&] { checkStatementNames("JOHN", "orders"); }));
}

void TestNamesAndKinds::firebird3Objects_data() {
    QTest::addColumn<int>("dialect");
    QTest::newRow("dialect 3") << 3;
    QTest::newRow("dialect 1") << 1;
}

// Stand-alone functions (legacy external ones too), packages, sequences and exceptions are
// listed, the packages' own procedures and functions and the identity columns' sequences are
// not. Each is granted and revoked by its statement and read back by kind and name: a sequence
// or exception named like a table is told apart from it.
void TestNamesAndKinds::firebird3Objects() {
    QFETCH(int, dialect);
    Session s(server, dialect,
              {"create function F1 (A integer) returns integer as begin return A; end",
               "declare external function UDF1 integer returns integer by value "
               "entry_point 'IB_UDF_abs' module_name 'ib_udf'",
               "create package PK1 as begin procedure PP (A integer); "
               "function PF (A integer) returns integer; end",
               "create package body PK1 as begin procedure PP (A integer) as begin end "
               "function PF (A integer) returns integer as begin return A; end end",
               "create procedure PP (A integer) as begin end", "create sequence SEQ1",
               "create sequence CUSTOMER", "create exception EX1 'boom'",
               "create exception CUSTOMER 'boom'",
               "create table COUNTED (ID integer generated by default as identity)"});
    QCOMPARE(s.ods, fx::odsMajorOf(server, s.path));
    QVERIFY(hasFirebird3Objects(s.ods));
    const auto trimmed = [&s](const QStringList& held) {
        QStringList names;
        for (const QString& name : held) {
            if (name.size() != s.width)
                return QStringList{QStringLiteral("not padded to %1: ").arg(s.width) + name};
            names << withoutTrailingBlanks(name);
        }
        return names;
    };
    QMap<ObjectKind, QStringList> listed;
    for (const ObjectListQuery& query : firebird3ObjectQueries(s.ods))
        listed[query.kind] = trimmed(s.names(query.sql, query.column));
    QCOMPARE(listed[ObjectKind::Function], QStringList({"F1", "UDF1"}));
    QCOMPARE(listed[ObjectKind::Package], QStringList({"PK1"}));
    QCOMPARE(listed[ObjectKind::Sequence], QStringList({"CUSTOMER", "SEQ1"}));
    QCOMPARE(listed[ObjectKind::Exception], QStringList({"CUSTOMER", "EX1"}));
    QCOMPARE(trimmed(s.names(standaloneProceduresQueryText(), "RDB$PROCEDURE_NAME")),
             QStringList({"ADD_ORDER", "GET_CUSTOMER", "PP"}));

    const QString grantee = granteeNameFromText("john", dialect);
    const QString customer = QString("CUSTOMER").leftJustified(s.width);
    s.send(true, Box::S, ObjectKind::TableOrView, customer, grantee);
    QSet<QString> expected{"table:CUSTOMER:Select"};
    const std::pair<ObjectKind, QString> objects[] = {
        {ObjectKind::Function, "F1"},   {ObjectKind::Function, "UDF1"},
        {ObjectKind::Package, "PK1"},   {ObjectKind::Procedure, "PP"},
        {ObjectKind::Sequence, "SEQ1"}, {ObjectKind::Sequence, "CUSTOMER"},
        {ObjectKind::Exception, "EX1"}, {ObjectKind::Exception, "CUSTOMER"}};
    for (const auto& [kind, name] : objects) {
        s.send(true, Box::X, kind, name.leftJustified(s.width), grantee);
        expected << kindName(kind) + ":" + name + ":" + privilegeKeyword(Box::X, kind);
        QCOMPARE(s.readBack(grantee), expected);
    }
    const QStringList held = s.table();
    for (const char* record :
         {"JOHN:8:F1:X:15", "JOHN:8:UDF1:X:15", "JOHN:8:PK1:X:18", "JOHN:8:PP:X:5",
          "JOHN:8:SEQ1:G:14", "JOHN:8:CUSTOMER:G:14", "JOHN:8:EX1:G:7", "JOHN:8:CUSTOMER:G:7"})
        QVERIFY2(held.contains(record), qPrintable(record));
    for (const auto& [kind, name] : objects)
        s.send(false, Box::X, kind, name.leftJustified(s.width), grantee);
    QCOMPARE(s.readBack(grantee), QSet<QString>{"table:CUSTOMER:Select"});
    QCOMPARE(fx::privilegesOf(server, s.path, "JOHN"), QSet<QString>{"CUSTOMER:S"});
}

QTEST_GUILESS_MAIN(TestNamesAndKinds)
#include "tst_namesandkinds.moc"
