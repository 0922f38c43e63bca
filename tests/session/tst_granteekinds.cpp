// Every kind of grantee and the DDL privileges, through the session and its rows, against the
// private server: a click's statement names the grantee's kind and ends in exactly one record of
// RDB$USER_PRIVILEGES of that kind; a reading shows what that kind of grantee holds and nothing
// of a grantee of another kind with the same name; Set, Clear and "Как у..." act on them; the
// log's script replayed on a fresh copy gives the same privileges.
#include "RecordingView.h"
#include "core/Error.h"
#include "db/ServerCalls.h"
#include "editor/BulkAction.h"
#include "editor/DdlPrivilege.h"
#include "editor/Grantee.h"
#include "editor/GranteeList.h"
#include "editor/NameFilter.h"
#include "session/RoleMembershipEditor.h"
#include "session/Session.h"
#include "settings/RegistryStore.h"
#include "support/AdminConnection.h"
#include "support/Fixtures.h"
#include "support/OwnServer.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

using namespace kestrel;
using editor::Box;
using editor::GranteeKind;
using editor::ObjectKind;
namespace fx = kestrel::test::fixtures;

Q_DECLARE_METATYPE(kestrel::editor::GranteeKind)

namespace {

// Every record of the privilege table but the system's and SYSDBA's own, one
// "USER:TYPE:OBJECT:LETTER:OPTION" each, sorted.
const char* const tableSql =
    "select trim(RDB$USER) || ':' || RDB$USER_TYPE || ':' || trim(RDB$RELATION_NAME) || ':' || "
    "trim(RDB$PRIVILEGE) || ':' || coalesce(RDB$GRANT_OPTION, 0) || "
    "coalesce(':' || trim(RDB$FIELD_NAME), '') as VALUE_ from RDB$USER_PRIVILEGES "
    "where RDB$USER <> 'SYSDBA' and RDB$USER_TYPE <> 20 and "
    "not (RDB$USER = 'PUBLIC' and RDB$RELATION_NAME starting with 'RDB$') and "
    "not (RDB$USER = 'PUBLIC' and RDB$RELATION_NAME starting with 'MON$') and "
    "not (RDB$USER = 'PUBLIC' and RDB$RELATION_NAME starting with 'SEC$')";

// The working database's objects, and one of each other kind of grantee. Each object is made and
// each grant committed on its own.
const QStringList objectsSql{
    "create role R_DEV",
    "create role JOHN",
    "create function F_TOTAL returns integer as begin return 1; end",
    "create package PK_ORDERS as begin procedure NOTE_ORDER; end",
    "create package body PK_ORDERS as begin procedure NOTE_ORDER as begin end end",
    "create trigger TR_ORDERS for ORDERS before insert as begin end",
};

} // namespace

class TestGranteeKinds : public QObject {
    Q_OBJECT
    test::TestServer server;

    struct Connected {
        session::Session session;
        QTemporaryDir settings;
        settings::RegistryStore store{settings.path()};
        test::RecordingView view{session};

        editor::TfrTable& row(const QString& name) {
            for (int i = session.rows().count() - 1; i >= 0; --i)
                if (session.rows().at(i).laTableName.caption.trimmed() == name)
                    return session.rows().at(i);
            throw Error(QStringLiteral("no row for ") + name);
        }
        void choose(const QString& name, std::optional<GranteeKind> kind = std::nullopt) {
            session.readPrivileges(name, kind);
        }
        // The rows' ticked boxes, "OBJECT:LETTERS" a row that has any, sorted.
        QStringList ticked() const { return test::tickedBoxes(session.rows()); }
        // The last statement sent, the padding of the dialect-1 object names folded to one blank.
        QString lastSent() const {
            return session.host().sent().value(session.host().sent().size() - 1).simplified();
        }
    };

    QString database(const QStringList& grants, int dialect = 1) {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("kinds")));
        fx::createWorkingDatabase(server, path, dialect);
        for (const QString& sql : objectsSql)
            fx::runSql(server, path, {sql}, dialect);
        for (const QString& sql : grants)
            fx::runSql(server, path, {sql}, dialect);
        return path;
    }

    std::unique_ptr<Connected> connect(const QString& path) {
        auto c = std::make_unique<Connected>();
        c->view.connect({QString(), path, server.user(), server.password()}, c->store);
        return c;
    }

    QStringList table(Connected& c) {
        QStringList records = fx::readColumnIn(c.session.dbMain(), c.session.trMain(), tableSql);
        records.sort();
        return records;
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    // For each kind: the reading shows exactly what it holds; a click grants to that kind
    // (the statement names it) and a second click revokes, each one exact record.
    void eachKindGrantedAndRevokedExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<GranteeKind>("kind");
        QTest::addColumn<QString>("grantee"); // as the statements name it
        QTest::addColumn<int>("type");
        QTest::newRow("user") << "ANNA" << GranteeKind::User << "ANNA" << 8;
        QTest::newRow("role") << "R_DEV" << GranteeKind::Role << "R_DEV" << 13;
        QTest::newRow("PUBLIC") << "PUBLIC" << GranteeKind::User << "PUBLIC" << 8;
        QTest::newRow("procedure")
            << "ADD_ORDER" << GranteeKind::Procedure << "procedure ADD_ORDER" << 5;
        QTest::newRow("function") << "F_TOTAL" << GranteeKind::Function << "function F_TOTAL" << 15;
        QTest::newRow("package") << "PK_ORDERS" << GranteeKind::Package << "package PK_ORDERS"
                                 << 18;
        QTest::newRow("trigger") << "TR_ORDERS" << GranteeKind::Trigger << "trigger TR_ORDERS" << 2;
        QTest::newRow("view") << "CUSTOMER_LIST" << GranteeKind::View << "view CUSTOMER_LIST" << 1;
    }
    void eachKindGrantedAndRevokedExactly() {
        QFETCH(QString, name);
        QFETCH(GranteeKind, kind);
        QFETCH(QString, grantee);
        QFETCH(int, type);
        const QString path = database({"grant update on ORDERS to " + grantee,
                                       "grant execute on procedure GET_CUSTOMER to " + grantee});
        auto c = connect(path);
        const QStringList before = table(*c);
        c->choose(name, kind);
        QCOMPARE(c->session.grantee().kind, kind);
        QCOMPARE(c->ticked(), (QStringList{"GET_CUSTOMER:X", "ORDERS:U"}));

        c->row("PRODUCT").click(Box::S);
        QCOMPARE(c->lastSent(), "grant Select on PRODUCT to " + grantee);
        const QString record = QStringLiteral("%1:%2:PRODUCT:S:0").arg(name).arg(type);
        QStringList after = before;
        after << record;
        after.sort();
        QCOMPARE(table(*c), after);
        QVERIFY(c->row("PRODUCT").checked(Box::S));

        c->row("CREATE TABLE").click(Box::X);
        QCOMPARE(c->lastSent(), "grant create table to " + grantee);
        QVERIFY(table(*c).contains(QStringLiteral("%1:%2:SQL$TABLES:C:0").arg(name).arg(type)));
        c->row("CREATE TABLE").click(Box::X);
        QCOMPARE(c->lastSent(), "revoke create table from " + grantee);

        c->row("PRODUCT").click(Box::S);
        QCOMPARE(c->lastSent(), "revoke Select on PRODUCT from " + grantee);
        QCOMPARE(table(*c), before);
        c->session.commitWork();
        c->choose(name, kind);
        QCOMPARE(c->ticked(), (QStringList{"GET_CUSTOMER:X", "ORDERS:U"}));
    }

    // A procedure and a user of one name are two grantees; so are a user and a role, which the
    // statements tell apart as "user" and "role"; the grantee list has both, marked by kind, and
    // a typed name stands for the role, as the server reads a bare name.
    void grenteesOfOneNameKeptApart() {
        const QString path = database({"grant insert on ORDERS to user ADD_ORDER",
                                       "grant select on ORDERS to procedure ADD_ORDER",
                                       "grant select on CUSTOMER to user JOHN",
                                       "grant insert on CUSTOMER to role JOHN"});
        auto c = connect(path);
        for (const char* entry : {"ADD_ORDER", "procedure ADD_ORDER", "JOHN", "role JOHN"})
            QVERIFY2(c->view.users.contains(entry), qPrintable(c->view.users.join(", ")));

        c->choose("ADD_ORDER", GranteeKind::User);
        QCOMPARE(c->ticked(), QStringList{"ORDERS:I"});
        c->choose("ADD_ORDER", GranteeKind::Procedure);
        QCOMPARE(c->ticked(), QStringList{"ORDERS:S"});
        c->row("PRODUCT").click(Box::S);
        QCOMPARE(c->lastSent(), QStringLiteral("grant Select on PRODUCT to procedure ADD_ORDER"));

        c->choose("JOHN", GranteeKind::User);
        QCOMPARE(c->ticked(), QStringList{"CUSTOMER:S"});
        c->row("PRODUCT").click(Box::D);
        QCOMPARE(c->lastSent(), QStringLiteral("grant Delete on PRODUCT to user JOHN"));
        c->choose("JOHN", GranteeKind::Role);
        QCOMPARE(c->ticked(), QStringList{"CUSTOMER:I"});
        c->row("PRODUCT").click(Box::U);
        QCOMPARE(c->lastSent(), QStringLiteral("grant Update on PRODUCT to role JOHN"));
        c->choose("JOHN");
        QCOMPARE(c->session.grantee().kind, GranteeKind::Role);

        // The user JOHN's role memberships are the user's, granted to "user JOHN"; a procedure
        // takes none.
        c->choose("JOHN", GranteeKind::User);
        session::RoleMembershipEditor roles(c->session);
        roles.read("JOHN");
        QCOMPARE(roles.subject(), session::RoleMembershipEditor::Subject::Grantee);
        int dev = -1;
        for (size_t i = 0; i < roles.roles().size(); ++i)
            if (roles.roles()[i].role == "R_DEV")
                dev = int(i);
        QVERIFY(dev >= 0 && !roles.roles()[size_t(dev)].member);
        roles.setMember(dev, true);
        QCOMPARE(c->lastSent(), QStringLiteral("grant R_DEV to user JOHN"));
        QVERIFY(roles.roles()[size_t(dev)].member);
        QVERIFY(table(*c).contains("JOHN:8:R_DEV:M:0"));
        c->choose("ADD_ORDER", GranteeKind::Procedure);
        roles.read("ADD_ORDER");
        QCOMPARE(roles.subject(), session::RoleMembershipEditor::Subject::Code);
        QVERIFY(roles.roles().empty());

        const QStringList records = table(*c);
        for (const char* record :
             {"ADD_ORDER:5:PRODUCT:S:0", "JOHN:8:PRODUCT:D:0", "JOHN:13:PRODUCT:U:0"})
            QVERIFY2(records.contains(record), qPrintable(records.join(", ")));
        QVERIFY(!records.contains("ADD_ORDER:8:PRODUCT:S:0"));
    }

    // The DDL rows follow the objects, one per privilege of each kind of object and the
    // database's own two; the grant option and a grantor are read back, and the option given
    // and taken on its own.
    void ddlRowsReadAndChanged() {
        const QString path =
            database({"grant create view to ANNA with grant option",
                      "grant drop any procedure to R_DEV", "grant alter database to R_DEV"});
        auto c = connect(path);
        const QStringList captions = editor::ddlPrivilegeCaptions(c->session.odsMajorVersion());
        QCOMPARE(captions.size(), 38);
        QCOMPARE(captions.mid(36), (QStringList{"ALTER DATABASE", "DROP DATABASE"}));
        const int first = c->session.rows().count() - int(captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(c->session.rows().at(first + i).Kind, ObjectKind::Ddl);
            QCOMPARE(c->session.rows().at(first + i).laTableName.caption, captions[i]);
        }
        QCOMPARE(c->session.rows().at(first - 1).Kind == ObjectKind::Ddl, false);

        c->choose("ANNA");
        QCOMPARE(c->ticked(), QStringList{"CREATE VIEW:X"});
        // The filter and "granted only" take the DDL rows by their caption and what is held.
        c->session.rows().setFilter(editor::NameFilter(QStringLiteral("view")), true);
        QCOMPARE(c->session.rows().shownCount(), 1);
        QCOMPARE(c->session.rows().at(c->session.rows().shownAt(0)).laTableName.caption,
                 QStringLiteral("CREATE VIEW"));
        c->session.rows().setFilter(editor::NameFilter(QStringLiteral("any view")), false);
        QCOMPARE(c->session.rows().shownCount(), 2); // ALTER ANY VIEW, DROP ANY VIEW
        c->session.rows().setFilter(editor::NameFilter(), false);
        const editor::BoxDetail* detail = c->row("CREATE VIEW").detail(Box::X);
        QVERIFY(detail && detail->grantOption);
        QCOMPARE(detail->grantors, QStringList{"SYSDBA"});
        c->row("CREATE VIEW").setGrantOption(Box::X, false);
        QCOMPARE(c->lastSent(), QStringLiteral("revoke grant option for create view from ANNA"));
        QVERIFY(table(*c).contains("ANNA:8:SQL$VIEWS:C:0"));
        c->row("ALTER ANY DOMAIN").setGrantOption(Box::X, true);
        QCOMPARE(c->lastSent(), QStringLiteral("grant alter any domain to ANNA with grant option"));
        QVERIFY(table(*c).contains("ANNA:8:SQL$DOMAINS:L:1"));
        QVERIFY(c->row("ALTER ANY DOMAIN").checked(Box::X));

        c->choose("R_DEV", GranteeKind::Role);
        QCOMPARE(c->ticked(), (QStringList{"ALTER DATABASE:X", "DROP ANY PROCEDURE:X"}));
        c->row("DROP ANY PROCEDURE").click(Box::X);
        QCOMPARE(c->lastSent(), QStringLiteral("revoke drop any procedure from R_DEV"));
        QVERIFY(!table(*c).join(",").contains("R_DEV:13:SQL$PROCEDURES"));

        // The database's own, as the server takes them (a user's DROP DATABASE, firebird-qa's
        // bugs/core_6182): granted, read back with its option, revoked.
        c->row("ALTER DATABASE").click(Box::X);
        QCOMPARE(c->lastSent(), QStringLiteral("revoke alter database from R_DEV"));
        QVERIFY(!table(*c).join(",").contains("R_DEV:13:SQL$DATABASE"));
        c->choose("ANNA");
        c->row("DROP DATABASE").click(Box::X);
        QCOMPARE(c->lastSent(), QStringLiteral("grant drop database to ANNA"));
        QVERIFY(table(*c).contains("ANNA:8:SQL$DATABASE:O:0"));
        c->row("ALTER DATABASE").setGrantOption(Box::X, true);
        QCOMPARE(c->lastSent(), QStringLiteral("grant alter database to ANNA with grant option"));
        QVERIFY(table(*c).contains("ANNA:8:SQL$DATABASE:L:1"));
        c->choose("ANNA");
        QCOMPARE(c->ticked(), (QStringList{"ALTER ANY DOMAIN:X", "ALTER DATABASE:X",
                                           "CREATE VIEW:X", "DROP DATABASE:X"}));
        QVERIFY(c->row("ALTER DATABASE").detail(Box::X)->grantOption);
    }

    // Set and Clear over selected DDL rows and objects for a trigger; "Как у..." copies a
    // procedure's rights, DDL ones among them, to a trigger; the log's script replayed on a
    // fresh copy of the database gives the same privileges.
    void setClearCopyAndReplay() {
        const QStringList grants{"grant select on CUSTOMER to procedure ADD_ORDER",
                                 "grant execute on procedure GET_CUSTOMER to procedure ADD_ORDER",
                                 "grant create table to procedure ADD_ORDER"};
        const QString path = database(grants);
        auto c = connect(path);
        c->choose("TR_ORDERS", GranteeKind::Trigger);
        for (const char* name : {"PRODUCT", "CREATE DOMAIN", "DROP ANY VIEW"})
            c->row(name).Select();
        editor::ColumnButtons pressed;
        pressed.S = pressed.X = true;
        const editor::BulkOutcome set = editor::applyBulk(c->session.rows(), pressed, true);
        QCOMPARE(set.changes, 3);
        c->choose("TR_ORDERS", GranteeKind::Trigger);
        QCOMPARE(c->ticked(), (QStringList{"CREATE DOMAIN:X", "DROP ANY VIEW:X", "PRODUCT:S"}));
        c->row("PRODUCT").Unselect();
        const editor::BulkOutcome clear = editor::applyBulk(c->session.rows(), pressed, false);
        QCOMPARE(clear.changes, 2);
        c->choose("TR_ORDERS", GranteeKind::Trigger);
        QCOMPARE(c->ticked(), QStringList{"PRODUCT:S"});

        const QStringList copy = c->session.copyStatementsFrom("ADD_ORDER", GranteeKind::Procedure);
        QStringList folded = copy;
        for (QString& sql : folded)
            sql = sql.simplified();
        QCOMPARE(folded,
                 (QStringList{"grant Select on CUSTOMER to trigger TR_ORDERS",
                              "grant Execute on procedure GET_CUSTOMER to trigger TR_ORDERS",
                              "grant create table to trigger TR_ORDERS"}));
        c->session.sendAllOrNone(copy);
        c->choose("TR_ORDERS", GranteeKind::Trigger);
        QCOMPARE(c->ticked(),
                 (QStringList{"CREATE TABLE:X", "CUSTOMER:S", "GET_CUSTOMER:X", "PRODUCT:S"}));
        c->session.commitWork();
        const QStringList worked = table(*c);

        const QString replay = database(grants);
        fx::runSql(server, replay,
                   session::statementScript(c->session.log().entries())
                       .split('\n', Qt::SkipEmptyParts)
                       .filter(QRegularExpression("^(grant|revoke) "))
                       .replaceInStrings(QRegularExpression(";$"), QString()));
        auto copyOf = connect(replay);
        QCOMPARE(table(*copyOf), worked);
    }

    // The routines, triggers and views read by an operation of the client thread: none when the
    // call returns, the answer by the event loop only (the session reads meanwhile, after it),
    // the same as read at once; a disconnect before the answer drops it, and the next
    // connection's reading gives that database's.
    void codeGranteesReadApart() {
        const QString first = database({});
        const QString second =
            database({"create trigger TR_SECOND for ORDERS before insert as begin end"});
        const auto names = [](const std::vector<editor::Grantee>& grantees) {
            QStringList all;
            for (const editor::Grantee& grantee : grantees)
                all << grantee.name + u':' + editor::granteeKindLabel(grantee.kind);
            return all;
        };
        QObject receiver;
        QStringList answers;
        const auto answer = [&answers](const QString& which) {
            return [&answers, which](std::exception_ptr failure) {
                answers << which + (failure ? QStringLiteral(" failed") : QString());
            };
        };
        auto c = connect(first);
        c->session.readCodeGranteesThen(&receiver, answer("first"));
        QVERIFY(!c->session.codeGranteesRead());
        c->choose("ANNA");
        QCOMPARE(answers, QStringList());
        QTRY_COMPARE(answers, QStringList{"first"});
        QVERIFY(c->session.codeGranteesRead());
        const QStringList read = names(c->session.codeGrantees());
        QCOMPARE(read, names(editor::readCodeGrantees(c->session.dbMain(), c->session.trMain())));
        QVERIFY2(read.contains("TR_ORDERS:триггер") && read.contains("ADD_ORDER:процедура"),
                 qPrintable(read.join(", ")));

        c->session.disconnect();
        c->view.connect({QString(), first, server.user(), server.password()}, c->store);
        c->session.readCodeGranteesThen(&receiver, answer("dropped"));
        c->session.disconnect();
        c->view.connect({QString(), second, server.user(), server.password()}, c->store);
        QVERIFY(!c->session.codeGranteesRead());
        c->session.readCodeGranteesThen(&receiver, answer("second"));
        QTRY_COMPARE(answers, (QStringList{"first", "second"}));
        QVERIFY(names(c->session.codeGrantees()).contains("TR_SECOND:триггер"));
    }

    // A reading left waiting on a server that stopped answering holds the disconnect, which
    // waits for it, only as long as its CallBound lets it: dropped by the bound, the connection
    // goes with the reading, whose answer is never given.
    void readingOnAFrozenServerDropped() {
        test::OwnServer own;
        const QString path = own.remotePath(QStringLiteral("frozen.fdb"));
        test::AdminConnection::create(path, server.user(), own.password(), 1);
        Connected c;
        c.view.connect({QString(), path, server.user(), own.password()}, c.store);
        QObject receiver;
        bool answered = false;
        own.freeze();
        c.session.readCodeGranteesThen(&receiver, [&](std::exception_ptr) { answered = true; });
        // The disconnect's calls wait behind the reading; given up, their connection is dropped.
        std::optional<db::CallBound> bound;
        bound.emplace(150, 150);
        QElapsedTimer disconnecting;
        disconnecting.start();
        const QString failure = test::errorOf([&] { c.session.disconnect(); });
        bound.reset();
        own.thaw();
        QVERIFY2(disconnecting.elapsed() < 5000,
                 qPrintable(QString::number(disconnecting.elapsed())));
        QVERIFY(!c.session.dbMain().connected());
        QVERIFY(!failure.isEmpty()); // the commit found the connection lost
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(TestGranteeKinds)
#include "tst_granteekinds.moc"
