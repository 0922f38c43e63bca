// A Firebird 3 server as it is, through the session and its rows, against the private server:
// every name of a dialect-3 database granted exactly, the grantees read from the server with the
// security field empty, one grantee for reading and statements, and the object kinds of
// Firebird 3. What the server holds is read on a connection of its own.
#include "RecordingView.h"
#include "core/Error.h"
#include "editor/BulkAction.h"
#include "editor/DdlPrivilege.h"
#include "editor/SelectionRange.h"
#include "session/Session.h"
#include "settings/RegistryStore.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace kestrel;
using editor::Box;
using editor::ObjectKind;
using test::boxesOf;
using test::RecordingView;
namespace fx = kestrel::test::fixtures;

namespace {

// A session connected to `path` with the security field `security` (empty: the grantees come
// from the server), as `login`.
struct Connected {
    session::Session session;
    QTemporaryDir settings;
    settings::RegistryStore store{settings.path()};
    RecordingView view{session};

    Connected(const QString& security, const QString& path, const QString& login,
              const QString& password, const QString& chosen = QString()) {
        view.chosen = chosen;
        view.connect({security, path, login, password}, store);
    }

    editor::TfrTable& row(ObjectKind kind, const QString& name) {
        for (int i = 0; i < session.rows().count(); ++i) {
            editor::TfrTable& row = session.rows().at(i);
            if (row.Kind == kind && row.laTableName.caption.trimmed() == name)
                return row;
        }
        throw Error(QStringLiteral("no row for ") + name);
    }

    // Reads the rows for `text` as the user list would.
    void choose(const QString& text) {
        view.user = text;
        session.readPrivileges(text);
    }
};

// Every privilege record of the database (fixtures::privilegeTable: but those on the server's own
// objects): "GRANTEE:OBJECT:LETTER:TYPE", sorted; but the owner's, PUBLIC's and those a new
// database holds for the server's own system privileges (grantee type 20, from Firebird 4).
QStringList privilegeTable(const test::TestServer& server, const QString& path) {
    QList<fx::PrivilegeRecord> records;
    for (const fx::PrivilegeRecord& record : fx::privilegeTable(server, path))
        if (record.user != QLatin1String("SYSDBA") && record.user != QLatin1String("PUBLIC") &&
            record.userType != 20)
            records << record;
    using fx::Part;
    QStringList table =
        fx::describe(records, {Part::User, Part::Object, Part::Privilege, Part::ObjectType});
    table.sort();
    return table;
}

} // namespace

class TestFirebird3 : public QObject {
    Q_OBJECT
    test::TestServer server;
    QString security; // a USERS table with JOHN, for the written path
    // Users are the server's, not the database's: names of this process's own.
    const QString prefix = QStringLiteral("KF3%1_").arg(QCoreApplication::applicationPid());
    const QString clerk = prefix + QStringLiteral("CLERK");
    QString usersDb; // the database the users were made through

    QString dialect3(const QStringList& extraSql) {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("fb3")));
        fx::createWorkingDatabase(server, path, 3);
        fx::runSql(server, path, extraSql, 3);
        return path;
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"JOHN"});
        usersDb = dialect3({"create user " + clerk + " password 'clerk1'"});
    }
    void cleanupTestCase() {
        if (!usersDb.isEmpty())
            fx::runSql(server, usersDb, {"drop user " + clerk});
    }

    // Every name a dialect-3 database can hold is granted and revoked by a click on its own
    // row, and only that object changes.
    void everyNameExactly() {
        const QStringList names = {QStringLiteral("ORDERS"), QStringLiteral("orders"),
                                   QStringLiteral("Заказы"), QStringLiteral("order lines"),
                                   QStringLiteral("say \"hi\""),
                                   // the longest Cyrillic name: 15 letters and a digit, 31 bytes
                                   QStringLiteral("Длинноеназвание1")};
        QStringList sql;
        for (const QString& name : names.mid(1))
            sql << "create table " + editor::delimitedName(name) + " (ID integer)";
        const QString path = dialect3(sql);
        Connected c(security, path, server.user(), server.password());
        QCOMPARE(c.session.dialect(), 3);
        for (const QString& name : names) {
            editor::TfrTable& row = c.row(ObjectKind::TableOrView, name);
            row.click(Box::S);
            QCOMPARE(boxesOf(row), QStringLiteral("S"));
            c.session.trMain().commit();
            c.session.trMain().setActive(true);
            QCOMPARE(privilegeTable(server, path), QStringList{"JOHN:" + name + ":S:0"});
            row.click(Box::S);
            c.session.trMain().commit();
            c.session.trMain().setActive(true);
            QCOMPARE(privilegeTable(server, path), QStringList());
        }
    }

    // With the security field empty the users, the roles and the holders come from the server;
    // a role is marked, and a role chosen and ticked holds the privilege itself.
    void granteesFromTheServer() {
        const QString path = dialect3({"create role R_SALES", "grant select on PRODUCT to GHOST"});
        Connected c(QString(), path, server.user(), server.password(), QStringLiteral("R_SALES"));
        for (const QString& expected : {clerk, QStringLiteral("SYSDBA"), QStringLiteral("GHOST"),
                                        QStringLiteral("PUBLIC"), QStringLiteral("role R_SALES")})
            QVERIFY2(c.view.users.contains(expected), qPrintable(c.view.users.join(", ")));
        QVERIFY(!c.session.dbISC4().connected());

        c.row(ObjectKind::TableOrView, QStringLiteral("ORDERS")).click(Box::U);
        c.session.trMain().commit();
        c.session.trMain().setActive(true);
        QStringList holders;
        for (const fx::PrivilegeRecord& record : fx::privilegeTable(server, path))
            if (record.object == QLatin1String("ORDERS") && record.user != QLatin1String("SYSDBA"))
                holders << record.user + u':' + QString::number(record.userType);
        QCOMPARE(holders, QStringList{"R_SALES:13"});
        c.choose(QStringLiteral("GHOST"));
        QCOMPARE(boxesOf(c.row(ObjectKind::TableOrView, QStringLiteral("ORDERS"))),
                 QStringLiteral("-"));
        c.choose(QStringLiteral("R_SALES"));
        QCOMPARE(boxesOf(c.row(ObjectKind::TableOrView, QStringLiteral("ORDERS"))),
                 QStringLiteral("U"));
    }

    // A login that is no administrator sees itself among the users, and the roles and holders.
    void anotherLoginSeesItself() {
        const QString path = dialect3({"create role R_SALES", "grant select on PRODUCT to GHOST"});
        Connected c(QString(), path, clerk, QStringLiteral("clerk1"));
        QVERIFY2(c.view.users.contains(clerk), qPrintable(c.view.users.join(", ")));
        QVERIFY(c.view.users.contains(QStringLiteral("role R_SALES")));
        QVERIFY(c.view.users.contains(QStringLiteral("GHOST")));
        // The rows show the login's own privileges; it may read the catalogue, nothing more.
        QCOMPARE(c.view.user, c.view.users.value(0));
    }

    // "john", "JOHN  " and "JOHN" stand for one grantee: the same rows, the same statements.
    void typedGranteeIsOneName_data() {
        QTest::addColumn<int>("dialect");
        QTest::newRow("dialect 1") << 1;
        QTest::newRow("dialect 3") << 3;
    }
    void typedGranteeIsOneName() {
        QFETCH(int, dialect);
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("one")));
        fx::createWorkingDatabase(server, path, dialect);
        fx::runSql(server, path, {"grant select on CUSTOMER to JOHN"}, dialect);
        Connected c(security, path, server.user(), server.password());
        editor::TfrTable& customer = c.row(ObjectKind::TableOrView, QStringLiteral("CUSTOMER"));
        editor::TfrTable& product = c.row(ObjectKind::TableOrView, QStringLiteral("PRODUCT"));
        for (const char* text : {"john", "JOHN  ", "JOHN"}) {
            c.choose(QString::fromLatin1(text));
            QCOMPARE(boxesOf(customer), QStringLiteral("S"));
            product.click(Box::I);
            product.click(Box::I);
        }
        c.choose(QStringLiteral("john"));
        product.click(Box::I);
        c.session.trMain().commit();
        c.session.trMain().setActive(true);
        QCOMPARE(fx::privilegesOf(server, path, "JOHN"),
                 (QSet<QString>{"CUSTOMER:S", "PRODUCT:I"}));
        QCOMPARE(fx::privilegesOf(server, path, "john"), QSet<QString>());
    }

    // A function, a package, a sequence and an exception are one-box rows after the tables and
    // procedures (a packaged procedure is none); granted and revoked by click and by Set/Clear.
    void objectKindsOfFirebird3() {
        const QString path =
            dialect3({"create function F1 returns integer as begin return 1; end",
                      "create package PK1 as begin procedure PP; function PF returns integer; end",
                      "create package body PK1 as begin procedure PP as begin end "
                      "function PF returns integer as begin return 2; end end",
                      "create sequence SEQ1", "create exception EX1 'boom'",
                      "create sequence CUSTOMER"}); // a sequence named like a table
        Connected c(security, path, server.user(), server.password());
        QStringList rows;
        for (int i = 0; i < c.session.rows().count(); ++i) {
            const editor::TfrTable& row = c.session.rows().at(i);
            rows << QString::number(int(row.Kind)) + ":" + row.laTableName.caption.trimmed();
            QCOMPARE(row.visible(Box::X), row.Kind != ObjectKind::TableOrView);
            QCOMPARE(row.visible(Box::S), row.Kind == ObjectKind::TableOrView);
        }
        QStringList expected{"1:CUSTOMER",  "1:CUSTOMER_LIST", "1:ORDERS", "1:PRODUCT",
                             "2:ADD_ORDER", "2:GET_CUSTOMER",  "3:F1",     "4:PK1",
                             "5:CUSTOMER",  "5:SEQ1",          "6:EX1"};
        for (const QString& caption : editor::ddlPrivilegeCaptions(c.session.odsMajorVersion()))
            expected << "7:" + caption; // the DDL privileges after the objects
        QCOMPARE(rows, expected);

        const QList<std::pair<ObjectKind, QString>> objects = {{ObjectKind::Function, "F1"},
                                                               {ObjectKind::Package, "PK1"},
                                                               {ObjectKind::Sequence, "SEQ1"},
                                                               {ObjectKind::Exception, "EX1"}};
        for (const auto& [kind, name] : objects)
            c.row(kind, name).click(Box::X);
        c.session.trMain().commit();
        c.session.trMain().setActive(true);
        QCOMPARE(privilegeTable(server, path),
                 (QStringList{"JOHN:EX1:G:7", "JOHN:F1:X:15", "JOHN:PK1:X:18", "JOHN:SEQ1:G:14"}));
        c.choose(QStringLiteral("JOHN"));
        for (const auto& [kind, name] : objects)
            QCOMPARE(boxesOf(c.row(kind, name)), QStringLiteral("X"));
        // The sequence named like the table holds nothing, and the table shows nothing of it.
        QCOMPARE(boxesOf(c.row(ObjectKind::Sequence, "CUSTOMER")), QStringLiteral("-"));
        QCOMPARE(boxesOf(c.row(ObjectKind::TableOrView, "CUSTOMER")), QStringLiteral("-"));

        // Clear with X on every row, then Set with X: the one-box rows alone change.
        editor::selectAll(c.session.rows(), true);
        for (int i = 0; i < c.session.rows().count(); ++i) // the objects' rows alone
            if (c.session.rows().at(i).Kind == ObjectKind::Ddl)
                c.session.rows().at(i).Unselect();
        editor::ColumnButtons x;
        x.X = true;
        editor::applyBulk(c.session.rows(), x, false);
        c.session.trMain().commit();
        c.session.trMain().setActive(true);
        QCOMPARE(privilegeTable(server, path), QStringList());
        editor::applyBulk(c.session.rows(), x, true);
        c.session.trMain().commit();
        c.session.trMain().setActive(true);
        QCOMPARE(
            privilegeTable(server, path),
            (QStringList{"JOHN:ADD_ORDER:X:5", "JOHN:CUSTOMER:G:14", "JOHN:EX1:G:7", "JOHN:F1:X:15",
                         "JOHN:GET_CUSTOMER:X:5", "JOHN:PK1:X:18", "JOHN:SEQ1:G:14"}));
        c.choose(QStringLiteral("JOHN"));
        QCOMPARE(boxesOf(c.row(ObjectKind::Sequence, "CUSTOMER")), QStringLiteral("X"));
        QCOMPARE(boxesOf(c.row(ObjectKind::TableOrView, "CUSTOMER")), QStringLiteral("-"));
    }
};

QTEST_GUILESS_MAIN(TestFirebird3)
#include "tst_firebird3.moc"
