// The grantees of one object, through the session and its rows, against the private server: the
// rows list exactly the grantees RDB$USER_PRIVILEGES holds for the object, of every kind, with
// the marks of the main rows (grantors, grant option, columns, rights through PUBLIC and roles);
// a click there is sent through the session (its log and its transaction), is exact in the
// table and shows in the session's own row of the object; a grantee that holds nothing yet can
// be added; a user and a procedure of one name are two rows.
#include "RecordingView.h"
#include "core/Error.h"
#include "editor/Grantee.h"
#include "editor/ObjectGrantees.h"
#include "session/ObjectGranteesEditor.h"
#include "session/Session.h"
#include "settings/RegistryStore.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrel;
using editor::Box;
using editor::GranteeKind;
namespace fx = kestrel::test::fixtures;

namespace {

// The records of one object, "USER:TYPE:LETTER:OPTION[:COLUMN]" each, sorted.
QString objectTableSql(const QString& object) {
    return QStringLiteral(
               "select trim(RDB$USER) || ':' || RDB$USER_TYPE || ':' || trim(RDB$PRIVILEGE) || "
               "':' || coalesce(RDB$GRANT_OPTION, 0) || coalesce(':' || trim(RDB$FIELD_NAME), "
               "'') as VALUE_ from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = '%1'")
        .arg(object);
}

const QStringList objectsSql{
    "create role R_DEV",
    "create function F_TOTAL returns integer as begin return 1; end",
    "create package PK_ORDERS as begin procedure NOTE_ORDER; end",
    "create package body PK_ORDERS as begin procedure NOTE_ORDER as begin end end",
    "create trigger TR_ORDERS for ORDERS before insert as begin end",
};

} // namespace

class TestObjectGrantees : public QObject {
    Q_OBJECT
    test::TestServer server;

    struct Connected {
        session::Session session;
        QTemporaryDir settings;
        settings::RegistryStore store{settings.path()};
        test::RecordingView view{session};

        int rowOf(const QString& name) {
            for (int i = session.rows().count() - 1; i >= 0; --i)
                if (session.rows().at(i).laTableName.caption.trimmed() == name)
                    return i;
            throw Error(QStringLiteral("no row for ") + name);
        }
    };

    QString database(const QStringList& grants) {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("objgr")));
        fx::createWorkingDatabase(server, path, 3);
        for (const QString& sql : objectsSql)
            fx::runSql(server, path, {sql}, 3);
        for (const QString& sql : grants)
            fx::runSql(server, path, {sql}, 3);
        return path;
    }

    std::unique_ptr<Connected> connect(const QString& path) {
        auto c = std::make_unique<Connected>();
        c->view.connect({QString(), path, server.user(), server.password()}, c->store);
        return c;
    }

    QStringList objectTable(Connected& c, const QString& object) {
        QStringList records =
            fx::readColumnIn(c.session.dbMain(), c.session.trMain(), objectTableSql(object));
        records.sort();
        return records;
    }

    // Each row as "CAPTION|BOXES|DETAILS": the ticked boxes' letters; per box with a detail
    // "L:grantors/option/columns/sources".
    static QStringList described(session::ObjectGranteesEditor& e) {
        QStringList result;
        const std::pair<Box, char> boxes[] = {{Box::S, 'S'}, {Box::U, 'U'}, {Box::I, 'I'},
                                              {Box::D, 'D'}, {Box::R, 'R'}, {Box::X, 'X'}};
        for (int i = 0; i < e.rows().count(); ++i) {
            const editor::TfrTable& row = e.rows().at(i);
            QString ticked;
            QStringList details;
            for (const auto& [box, letter] : boxes) {
                if (!row.visible(box))
                    continue;
                if (row.checked(box))
                    ticked += QLatin1Char(letter);
                if (const editor::BoxDetail* d = row.detail(box))
                    details << QStringLiteral("%1:%2/%3/%4/%5")
                                   .arg(QLatin1Char(letter))
                                   .arg(d->grantors.join(','))
                                   .arg(d->grantOption ? "option" : "")
                                   .arg(d->columns.join(','))
                                   .arg(d->holders().join(','));
            }
            result << row.laTableName.caption + "|" + ticked + "|" + details.join(' ');
        }
        return result;
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    // Every grantee that holds a record on ORDERS, of every kind (a package below: Firebird 3
    // stops with "bad ACL" granting to a package on a table with a column grant), and no other; the
    // marks as the main rows show them: a second grantor, the grant option, a column grant, rights
    // through PUBLIC and a role for its member.
    void listsExactlyTheObjectsGrantees() {
        const QString sysdba = server.user().toUpper();
        const QString path = database({
            "grant select on ORDERS to ANNA with grant option",
            "grant select on ORDERS to BORIS granted by ANNA", "grant select on ORDERS to BORIS",
            "grant update (AMOUNT) on ORDERS to BORIS", "grant insert on ORDERS to R_DEV",
            "grant R_DEV to CARL", "grant delete on ORDERS to PUBLIC",
            "grant select on ORDERS to procedure ADD_ORDER",
            "grant select on ORDERS to function F_TOTAL",
            "grant select on ORDERS to trigger TR_ORDERS",
            "grant select on ORDERS to view CUSTOMER_LIST",
            "grant select on PRODUCT to DORA", // another object: no row
        });
        auto c = connect(path);
        session::ObjectGranteesEditor e(c->session, c->rowOf("ORDERS"));
        QCOMPARE(e.objectName(), QStringLiteral("ORDERS"));
        e.read();

        QStringList grantees;
        for (const editor::Grantee& g : e.host().grantees())
            grantees << g.name + ":" + QString::number(editor::userTypeOf(g.kind));
        QStringList expected;
        for (const QString& record : objectTable(*c, "ORDERS")) {
            const QString holder = record.section(':', 0, 1);
            if (!expected.contains(holder))
                expected << holder;
        }
        expected.sort();
        grantees.sort();
        QCOMPARE(grantees, expected);

        const QString s = ":" + sysdba + "//";
        const QString o = ":" + sysdba + "/option//";
        QCOMPARE(described(e),
                 (QStringList{
                     "ADD_ORDER  — процедура|S|S" + s + "/ D:///PUBLIC",
                     "ANNA  — пользователь|S|S:" + sysdba + "/option// D:///PUBLIC",
                     "BORIS  — пользователь|S|S:ANNA," + sysdba + "/// U://AMOUNT/ D:///PUBLIC",
                     "CUSTOMER_LIST  — представление|S|S" + s + "/ D:///PUBLIC",
                     "F_TOTAL  — функция|S|S" + s + "/ D:///PUBLIC",
                     "PUBLIC  — все пользователи|D|D" + s + "/",
                     "R_DEV  — роль|I|I" + s + "/ D:///PUBLIC",
                     // The owner: everything with the grant option, Delete also through PUBLIC.
                     "SYSDBA  — пользователь|SUIDR|S" + o + " U" + o + " I" + o + " D" + o +
                         "PUBLIC R" + o,
                     "TR_ORDERS  — триггер|S|S" + s + "/ D:///PUBLIC",
                 }));
    }
    // A click in the window is one statement through the session (in its log and its
    // transaction), exact in the table, read back in the window's row and in the session's own
    // row of the object; a change for a role shows in the main rows of its member as a right
    // through the role. Unticking what two grantors gave revokes it from both.
    void clickSentReadBackInTheMainRows() {
        const QString path = database({
            "grant select on ORDERS to ANNA with grant option",
            "grant select on ORDERS to BORIS granted by ANNA",
            "grant select on ORDERS to BORIS",
            "grant insert on ORDERS to R_DEV",
            "grant R_DEV to BORIS",
        });
        auto c = connect(path);
        c->session.readPrivileges("BORIS");
        const int orders = c->rowOf("ORDERS");
        session::ObjectGranteesEditor e(c->session, orders);
        e.read();
        const auto rowOf = [&](const QString& name, GranteeKind kind) {
            return e.host().rowOf({name, kind, false});
        };
        const QStringList before = objectTable(*c, "ORDERS");
        const int logged = c->session.log().entries().size();

        e.rows().at(rowOf("BORIS", GranteeKind::User)).click(Box::D);
        QCOMPARE(c->session.host().sent().last(),
                 QStringLiteral("grant Delete on \"ORDERS\" to \"BORIS\""));
        QCOMPARE(c->session.log().entries().size(), logged + 1);
        QStringList after = before;
        after << "BORIS:8:D:0";
        after.sort();
        QCOMPARE(objectTable(*c, "ORDERS"), after);
        QVERIFY(e.rows().at(rowOf("BORIS", GranteeKind::User)).checked(Box::D));
        QVERIFY(c->session.rows().at(orders).checked(Box::D)); // the main rows' grantee is BORIS

        // Through the role: the main row shows it as a right through R_DEV.
        e.rows().at(rowOf("R_DEV", GranteeKind::Role)).click(Box::R);
        QCOMPARE(c->session.host().sent().last(),
                 QStringLiteral("grant References on \"ORDERS\" to \"R_DEV\""));
        QVERIFY(!c->session.rows().at(orders).checked(Box::R));
        QVERIFY(c->session.rows().at(orders).detail(Box::R));
        QCOMPARE(c->session.rows().at(orders).detail(Box::R)->holders(), QStringList{"R_DEV"});

        // Two grantors: both revoked at once; the window's row and the main row unticked.
        e.rows().at(rowOf("BORIS", GranteeKind::User)).click(Box::S);
        QVERIFY(!objectTable(*c, "ORDERS").join(' ').contains("BORIS:8:S"));
        QVERIFY(!e.rows().at(rowOf("BORIS", GranteeKind::User)).checked(Box::S));
        QVERIFY(!c->session.rows().at(orders).checked(Box::S));

        // A read after the changes lists the same; a roll back undoes the window's statements.
        e.read();
        QVERIFY(e.rows().at(rowOf("BORIS", GranteeKind::User)).checked(Box::D));
        c->session.rollbackWork();
        QCOMPARE(objectTable(*c, "ORDERS"), before);
    }

    // A grantee that holds nothing yet is added by a typed name, read as the main list reads
    // one (blanks dropped, a delimited name exactly); it shows what reaches it through PUBLIC and
    // its roles, and a click grants to it. A name no statement could name is refused with a
    // message and adds nothing; adding one already there finds its row.
    void grantToAnAddedGrantee() {
        const QString path = database({"grant insert on ORDERS to R_DEV", "grant R_DEV to CARL",
                                       "grant delete on ORDERS to PUBLIC"});
        auto c = connect(path);
        session::ObjectGranteesEditor e(c->session, c->rowOf("ORDERS"));
        e.read();
        QCOMPARE(e.host().rowOf({"CARL", GranteeKind::User, false}), -1);
        const int carl = e.add("  carl ", GranteeKind::User);
        QCOMPARE(e.granteeOf(carl).name, QStringLiteral("CARL"));
        const editor::TfrTable& row = e.rows().at(carl);
        QVERIFY(!row.checked(Box::I) && !row.checked(Box::D));
        QCOMPARE(row.detail(Box::I)->holders(), QStringList{"R_DEV"});
        QCOMPARE(row.detail(Box::D)->holders(), QStringList{"PUBLIC"});
        e.rows().at(carl).click(Box::S);
        QVERIFY(objectTable(*c, "ORDERS").contains("CARL:8:S:0"));

        const int quoted = e.add("\"dora\"", GranteeKind::User);
        QCOMPARE(e.granteeOf(quoted).name, QStringLiteral("dora"));
        QCOMPARE(e.add("CARL", GranteeKind::User),
                 e.host().rowOf({"CARL", GranteeKind::User, false}));
        const int rows = e.rows().count();
        QVERIFY_THROWS_EXCEPTION(Error, e.add(QStringLiteral("A\u00A0B"), GranteeKind::User));
        QVERIFY_THROWS_EXCEPTION(Error, e.add(QString(64, QLatin1Char('N')), GranteeKind::User));
        QCOMPARE(e.rows().count(), rows);
        // Added grantees stay across a reading, the one granted to as a holder.
        e.read();
        QVERIFY(e.host().rowOf({"dora", GranteeKind::User, false}) >= 0);
    }

    // A user and a procedure of one name are two rows, each granted to as its kind; a user and a
    // role of one name are named "user" and "role". A package holds its right as a package.
    void granteesOfOneNameKeptApart() {
        const QString path = database({"create role ADD_ORDER",
                                       "grant execute on procedure GET_CUSTOMER to user ADD_ORDER",
                                       "grant execute on procedure GET_CUSTOMER to procedure "
                                       "ADD_ORDER",
                                       "grant execute on procedure GET_CUSTOMER to package "
                                       "PK_ORDERS"});
        auto c = connect(path);
        session::ObjectGranteesEditor e(c->session, c->rowOf("GET_CUSTOMER"));
        e.read();
        QStringList captions;
        for (int i = 0; i < e.rows().count(); ++i)
            captions << e.rows().at(i).laTableName.caption;
        QCOMPARE(captions, (QStringList{"ADD_ORDER  — пользователь", "ADD_ORDER  — процедура",
                                        "PK_ORDERS  — пакет", "SYSDBA  — пользователь"}));
        const int user = e.host().rowOf({"ADD_ORDER", GranteeKind::User, false});
        const int procedure = e.host().rowOf({"ADD_ORDER", GranteeKind::Procedure, false});
        QVERIFY(e.rows().at(user).checked(Box::X) && e.rows().at(procedure).checked(Box::X));

        e.rows().at(procedure).click(Box::X);
        QCOMPARE(c->session.host().sent().last(),
                 QStringLiteral("revoke Execute on procedure \"GET_CUSTOMER\" from procedure "
                                "\"ADD_ORDER\""));
        QVERIFY(!e.rows().at(procedure).checked(Box::X));
        QVERIFY(e.rows().at(user).checked(Box::X));
        QVERIFY(objectTable(*c, "GET_CUSTOMER").contains("ADD_ORDER:8:X:0"));
        QVERIFY(!objectTable(*c, "GET_CUSTOMER").contains("ADD_ORDER:5:X:0"));

        const int role = e.add("ADD_ORDER", GranteeKind::Role);
        e.rows().at(role).click(Box::X);
        QCOMPARE(c->session.host().sent().last(),
                 QStringLiteral("grant Execute on procedure \"GET_CUSTOMER\" to role "
                                "\"ADD_ORDER\""));
        e.rows().at(e.host().rowOf({"ADD_ORDER", GranteeKind::User, false})).click(Box::X);
        QCOMPARE(c->session.host().sent().last(),
                 QStringLiteral("revoke Execute on procedure \"GET_CUSTOMER\" from user "
                                "\"ADD_ORDER\""));
        QCOMPARE(objectTable(*c, "GET_CUSTOMER").filter("ADD_ORDER"),
                 QStringList{"ADD_ORDER:13:X:0"});
    }
};

QTEST_GUILESS_MAIN(TestObjectGrantees)
#include "tst_objectgrantees.moc"
