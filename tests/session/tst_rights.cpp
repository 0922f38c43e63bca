// The whole truth of a grantee's rights through the session and its rows, against the private
// server: every change read back, grantors, the grant option, column-only grants, and rights
// through PUBLIC and roles. After each action the rows are compared with what
// RDB$USER_PRIVILEGES holds, read in the same transaction and, after a commit, through a second
// connection.
#include "RecordingView.h"
#include "core/Error.h"
#include "db/Query.h"
#include "editor/ObjectKind.h"
#include "editor/RowLayout.h"
#include "session/ObjectGranteesEditor.h"
#include "session/Session.h"
#include "settings/RegistryStore.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrel;
using editor::Box;
using editor::ObjectKind;
namespace fx = kestrel::test::fixtures;

Q_DECLARE_METATYPE(kestrel::editor::Box)

namespace {

// The direct whole-object privileges of a grantee on the rows' kinds of object (tables and
// views, procedures, exceptions, sequences, functions, packages), as its `records` say, one
// "OBJECT:LETTERS" an object, the letters in box order (USAGE, G, as X).
QStringList held(const QList<fx::PrivilegeRecord>& records) {
    QMap<QString, QString> letters;
    for (const fx::PrivilegeRecord& record : records) {
        if (!record.field.isEmpty() || !QList<int>{0, 5, 7, 14, 15, 18}.contains(record.objectType))
            continue;
        const QString letter =
            record.privilege == QLatin1String("G") ? QStringLiteral("X") : record.privilege;
        if (!letters[record.object].contains(letter))
            letters[record.object] += letter;
    }
    QStringList result;
    for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
        QString sorted;
        for (QChar c : QStringLiteral("SUIDRX"))
            if (it.value().contains(c))
                sorted += c;
        result << it.key() + ":" + sorted;
    }
    return result;
}

// The `parts` of those of `records` with privilege `letter`.
QStringList recordsOf(const QList<fx::PrivilegeRecord>& records, const QString& letter,
                      std::initializer_list<fx::Part> parts) {
    QList<fx::PrivilegeRecord> chosen;
    for (const fx::PrivilegeRecord& record : records)
        if (record.privilege == letter)
            chosen << record;
    return fx::describe(chosen, parts);
}

// The hint lines of a box that tell how a right reaches the grantee (rightSourceText), sorted.
QStringList sourceLines(const editor::TfrTable& row, Box box) {
    QStringList lines;
    if (const editor::BoxDetail* detail = row.detail(box))
        for (const editor::RightSource& source : detail->sources)
            lines << editor::rightSourceText(source);
    lines.sort();
    return lines;
}

} // namespace

class TestRights : public QObject {
    Q_OBJECT
    test::TestServer server;
    QString security;
    const QString prefix = QStringLiteral("KRT%1_").arg(QCoreApplication::applicationPid());
    const QString boris = prefix + QStringLiteral("BORIS");
    const QString clerk = prefix + QStringLiteral("CLERK");
    QString usersDb;

    struct Connected {
        session::Session session;
        QTemporaryDir settings;
        settings::RegistryStore store{settings.path()};
        test::RecordingView view{session};

        editor::TfrTable& row(const QString& name) {
            for (int i = 0; i < session.rows().count(); ++i)
                if (session.rows().at(i).laTableName.caption.trimmed() == name)
                    return session.rows().at(i);
            throw Error(QStringLiteral("no row for ") + name);
        }
        void choose(const QString& user) {
            view.user = user;
            session.readPrivileges(user);
        }
        // The rows' ticked boxes, "OBJECT:LETTERS" a row that has any, sorted.
        QStringList ticked() const { return test::tickedBoxes(session.rows()); }
        // What the server holds for `grantee`, read in the session's own transaction.
        QStringList heldNow(const QString& grantee) {
            return held(fx::privilegeRecordsIn(session.dbMain(), session.trMain(), grantee));
        }
    };

    // Connected as `login`, the rows read for `user`; the users from the security database, or
    // with `fromServer` from the working database itself (a plain login may not read the
    // security database's USERS table).
    std::unique_ptr<Connected> connect(const QString& path, const QString& login,
                                       const QString& password, const QString& user,
                                       bool fromServer = false) {
        auto c = std::make_unique<Connected>();
        c->view.chosen = user;
        c->view.connect({fromServer ? QString() : security, path, login, password}, c->store);
        return c;
    }

    // The rows agree with the server now and, after a commit, through another connection.
    void agree(Connected& c, const QString& path, const QString& grantee) {
        QCOMPARE(c.ticked(), c.heldNow(grantee));
        c.session.trMain().commit();
        c.session.trMain().setActive(true);
        QCOMPARE(c.ticked(), held(fx::privilegeRecords(server, path, grantee)));
    }

    QString database(const QStringList& sql, int dialect = 1) {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("rights")));
        fx::createWorkingDatabase(server, path, dialect);
        fx::runSql(server, path, sql, dialect);
        return path;
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"CARL", "DORA"});
        usersDb = database({"create user " + boris + " password 'boris1'",
                            "create user " + clerk + " password 'clerk1'"});
    }
    void cleanupTestCase() {
        if (!usersDb.isEmpty())
            fx::runSql(server, usersDb, {"drop user " + boris, "drop user " + clerk});
    }

    // SELECT on ORDERS held twice by CARL, from SYSDBA and from BORIS: the hint names both (in
    // the order the server's grouping of the records gives, by name); unticked as SYSDBA it is
    // gone from both.
    void twoGrantorsUntickedByTheAdministrator() {
        const QString path = database({"grant select on ORDERS to CARL",
                                       "grant select on ORDERS to " + boris + " with grant option",
                                       "grant select on ORDERS to CARL granted by " + boris});
        auto c = connect(path, server.user(), server.password(), QStringLiteral("CARL"));
        editor::TfrTable& orders = c->row(QStringLiteral("ORDERS"));
        QVERIFY(orders.checked(Box::S));
        QVERIFY(orders.detail(Box::S));
        QCOMPARE(orders.detail(Box::S)->grantors, (QStringList{boris, "SYSDBA"}));
        QVERIFY(editor::boxDetailHint(orders.Kind, Box::S, orders.detail(Box::S), true)
                    .contains("Предоставил: " + boris + ", SYSDBA"));
        orders.click(Box::S);
        QVERIFY(!orders.checked(Box::S));
        agree(*c, path, QStringLiteral("CARL"));
        QCOMPARE(fx::privilegesOf(server, path, "CARL"), QSet<QString>());
    }

    // All unticked where BORIS gave one of the five and SYSDBA the others: the server refuses
    // REVOKE ALL from either grantor, so each privilege goes from its own grantor.
    void allUntickedWithTwoGrantors() {
        const QString path = database({"grant select, update, delete, references on ORDERS to CARL",
                                       "grant insert on ORDERS to " + boris + " with grant option",
                                       "grant insert on ORDERS to CARL granted by " + boris});
        auto c = connect(path, server.user(), server.password(), QStringLiteral("CARL"));
        editor::TfrTable& orders = c->row(QStringLiteral("ORDERS"));
        QVERIFY(orders.checked(Box::All));
        QCOMPARE(test::errorOf([&] { orders.click(Box::All); }), QString());
        QVERIFY(!orders.checked(Box::All) && !orders.checked(Box::I) && !orders.checked(Box::S));
        agree(*c, path, QStringLiteral("CARL"));
        QCOMPARE(fx::privilegesOf(server, path, "CARL"), QSet<QString>());
    }

    // The same unticked by a login that may not take back BORIS's grant: refused, and the box
    // stays as the server holds it.
    void twoGrantorsUntickedByAPlainLogin() {
        const QString path = database({"grant select on ORDERS to " + boris + " with grant option",
                                       "grant select on ORDERS to CARL granted by " + boris});
        auto c = connect(path, clerk, QStringLiteral("clerk1"), QStringLiteral("CARL"), true);
        editor::TfrTable& orders = c->row(QStringLiteral("ORDERS"));
        QVERIFY(orders.checked(Box::S));
        const QString message = test::errorOf([&] { orders.click(Box::S); });
        QVERIFY2(!message.isEmpty(), "the revoke was not refused");
        QVERIFY(orders.checked(Box::S));
        agree(*c, path, QStringLiteral("CARL"));
        QCOMPARE(fx::privilegesOf(server, path, "CARL"), QSet<QString>{"ORDERS:S"});
    }

    // The grant option on and off, the privilege kept; a box without the privilege granted
    // with the option at once.
    void grantOptionOnAndOff() {
        const QString path = database({"grant update on ORDERS to CARL"});
        auto c = connect(path, server.user(), server.password(), QStringLiteral("CARL"));
        editor::TfrTable& orders = c->row(QStringLiteral("ORDERS"));
        QVERIFY(!orders.detail(Box::U)->grantOption);
        orders.setGrantOption(Box::U, true);
        QVERIFY(orders.checked(Box::U));
        QVERIFY(orders.detail(Box::U)->grantOption);
        QVERIFY(editor::boxDetailHint(orders.Kind, Box::U, orders.detail(Box::U), true)
                    .contains("с правом передачи"));
        agree(*c, path, QStringLiteral("CARL"));
        QCOMPARE(
            recordsOf(fx::privilegeRecords(server, path, "CARL"), "U", {fx::Part::GrantOption}),
            QStringList{"1"});
        orders.setGrantOption(Box::U, false);
        QVERIFY(orders.checked(Box::U));
        QVERIFY(!orders.detail(Box::U)->grantOption);
        agree(*c, path, QStringLiteral("CARL"));

        editor::TfrTable& product = c->row(QStringLiteral("PRODUCT"));
        product.setGrantOption(Box::S, true);
        QVERIFY(product.checked(Box::S));
        QVERIFY(product.detail(Box::S)->grantOption);
        agree(*c, path, QStringLiteral("CARL"));
    }

    // UPDATE on some columns only: partly checked (not ticked, its columns told); the column
    // chooser grants one more and revokes one; a click grants the whole table.
    void columnGrants() {
        const QString path =
            database({"create table ACCOUNT (ID integer, NAME varchar(10), NOTE varchar(10))",
                      "grant update (NAME) on ACCOUNT to CARL"});
        auto c = connect(path, server.user(), server.password(), QStringLiteral("CARL"));
        const int index = c->row(QStringLiteral("ACCOUNT")).index();
        editor::TfrTable& account = c->session.rows().at(index);
        QVERIFY(!account.checked(Box::U));
        QCOMPARE(account.detail(Box::U)->columns, QStringList{"NAME"});
        QVERIFY(editor::boxDetailHint(account.Kind, Box::U, account.detail(Box::U), false)
                    .contains("Только столбцы: NAME"));
        const QStringList all = c->session.columnsOf(index);
        QCOMPARE(all, (QStringList{"ID", "NAME", "NOTE"}));
        account.chooseColumns(Box::U, all, {"ID", "NOTE"});
        QCOMPARE(account.detail(Box::U)->columns, (QStringList{"ID", "NOTE"}));
        c->session.trMain().commit();
        c->session.trMain().setActive(true);
        QCOMPARE(recordsOf(fx::privilegeRecords(server, path, "CARL"), "U", {fx::Part::Field}),
                 (QStringList{"ID", "NOTE"}));

        account.click(Box::U); // a partly checked box: the whole table
        QVERIFY(account.checked(Box::U));
        agree(*c, path, QStringLiteral("CARL"));
    }

    // UPDATE or REFERENCES held on two columns only: the grant option is given to those columns
    // and taken back from them, and never to the whole table; the box stays partly filled.
    // The server keeps the option on each column's own record (RDB$GRANT_OPTION).
    void columnGrantOption_data() {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("table");       // as created
        QTest::addColumn<QStringList>("columns"); // as created
        QTest::addColumn<QString>("grantee");     // as the statements write CARL
        QTest::newRow("Update, dialect 1")
            << 1 << Box::U << "ACCOUNT" << QStringList{"NAME", "NOTE"} << "CARL";
        QTest::newRow("References, dialect 3, delimited names")
            << 3 << Box::R << "\"Order Lines\"" << QStringList{"\"NAME\"", "\"Note\""}
            << "\"CARL\"";
    }
    void columnGrantOption() {
        QFETCH(int, dialect);
        QFETCH(Box, box);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QString, grantee);
        const QString keyword = editor::RowLayout::caption(box);
        const QString path = database(
            {"create table " + table + " (ID integer, " + columns.join(" varchar(10), ") +
                 " varchar(10), COMMENT varchar(10))",
             "grant " + keyword + " (" + columns.join(", ") + ") on " + table + " to CARL"},
            dialect);
        auto c = connect(path, server.user(), server.password(), QStringLiteral("CARL"));
        const QString name = table.startsWith('"') ? table.mid(1, table.size() - 2) : table;
        editor::TfrTable& row = c->row(name);
        const QString object = dialect == 3 ? table : row.laTableName.caption;
        const QString note = dialect == 3 ? "Note" : "NOTE";
        QVERIFY(!row.checked(box));
        QVERIFY(row.detail(box));
        // The columns in the order the row holds them.
        const QStringList held = row.detail(box)->columns;
        QCOMPARE(QSet<QString>(held.cbegin(), held.cend()), (QSet<QString>{"NAME", note}));
        QStringList written;
        for (const QString& column : held)
            written << (dialect == 3 ? '"' + column + '"' : column);
        const auto recordsNow = [&] {
            return recordsOf(
                fx::privilegeRecordsIn(c->session.dbMain(), c->session.trMain(), "CARL", dialect),
                keyword.left(1).toUpper(), {fx::Part::Field, fx::Part::GrantOption});
        };

        row.setGrantOption(box, true);
        QCOMPARE(c->session.host().sent(),
                 QStringList{"grant " + keyword + " (" + written.join(", ") + ") on " + object +
                             " to " + grantee + " with grant option"});
        QCOMPARE(recordsNow(), (QStringList{"NAME:1", note + ":1"}));
        QVERIFY(!row.checked(box));
        QCOMPARE(row.detail(box)->columns.size(), 2);
        agree(*c, path, QStringLiteral("CARL"));

        row.setGrantOption(box, false);
        QCOMPARE(c->session.host().sent().last(), "revoke grant option for " + keyword + " (" +
                                                      written.join(", ") + ") on " + object +
                                                      " from " + grantee);
        QCOMPARE(recordsNow(), (QStringList{"NAME:0", note + ":0"}));
        QVERIFY(!row.checked(box));
        QCOMPARE(row.detail(box)->columns.size(), 2);
        agree(*c, path, QStringLiteral("CARL"));
    }

    // A right through PUBLIC and one through a role: not ticked, told as such; a click grants
    // the direct right, and the box is then ticked.
    void rightsThroughPublicAndRoles() {
        const QString path =
            database({"create role R_SALES", "grant R_SALES to CARL",
                      "grant select on PRODUCT to PUBLIC", "grant insert on ORDERS to R_SALES"});
        auto c = connect(path, server.user(), server.password(), QStringLiteral("CARL"));
        editor::TfrTable& product = c->row(QStringLiteral("PRODUCT"));
        editor::TfrTable& orders = c->row(QStringLiteral("ORDERS"));
        QVERIFY(!product.checked(Box::S));
        QCOMPARE(product.detail(Box::S)->holders(), QStringList{"PUBLIC"});
        QVERIFY(!orders.checked(Box::I));
        QCOMPARE(orders.detail(Box::I)->holders(), QStringList{"R_SALES"});
        QVERIFY(editor::boxDetailHint(orders.Kind, Box::I, orders.detail(Box::I), false)
                    .contains("Через роль R_SALES"));
        orders.click(Box::I);
        QVERIFY(orders.checked(Box::I));
        agree(*c, path, QStringLiteral("CARL"));
        QCOMPARE(fx::privilegesOf(server, path, "CARL"), (QSet<QString>{"R_SALES:M", "ORDERS:I"}));
        QCOMPARE(fx::privilegesOf(server, path, "R_SALES"), QSet<QString>{"ORDERS:I"});

        // PUBLIC chosen itself: its own right, each grantor once, and no source besides.
        c->choose(QStringLiteral("PUBLIC"));
        QVERIFY(product.checked(Box::S));
        QCOMPARE(product.detail(Box::S)->grantors, QStringList{server.user().toUpper()});
        QVERIFY(product.detail(Box::S)->holders().isEmpty());
        QVERIFY(!orders.checked(Box::I));
    }

    // Firebird 4: every path by which a role's rights reach a user, as the hint tells it and as
    // the server applies it at a connection (isql-fb as the user, with and without a role):
    // roles granted to roles to the third level, default roles and a chain of them, a
    // non-default role after a default one, one right through two paths.
    void roleChainsAndDefaultRoles() {
        const QString path = database({"create table PROBE (ID integer)"});
        if (fx::odsMajorOf(server, path) < editor::Firebird4Ods)
            QSKIP("Firebird 3 grants no role to a role and has no default role");
        const QString kate = prefix + QStringLiteral("KATE");
        fx::runSql(server, path,
                   {"create user " + kate + " password 'kate1'",
                    "create role R_AUDITOR",
                    "create role R_READONLY",
                    "create role R_BASE",
                    "create role R_DEF",
                    "create role R_DEF2",
                    "create role R_X",
                    "grant R_AUDITOR to " + kate,
                    "grant R_READONLY to role R_AUDITOR",
                    "grant R_BASE to role R_READONLY",
                    "grant default R_DEF to " + kate,
                    "grant default R_DEF2 to role R_DEF",
                    "grant R_X to role R_DEF",
                    "grant select on ORDERS to R_READONLY",
                    "grant insert on ORDERS to R_BASE",
                    "grant delete on ORDERS to R_DEF",
                    "grant update on ORDERS to R_DEF2",
                    "grant references on ORDERS to R_X",
                    "grant select on PRODUCT to R_AUDITOR",
                    "grant select on PRODUCT to R_DEF",
                    "grant select on CUSTOMER to R_X"});
        const auto cleanup =
            qScopeGuard([&] { fx::runSql(server, usersDb, {"drop user " + kate}); });
        auto c = connect(path, server.user(), server.password(), kate, true);
        editor::TfrTable& orders = c->row(QStringLiteral("ORDERS"));
        editor::TfrTable& product = c->row(QStringLiteral("PRODUCT"));
        QCOMPARE(c->ticked(), QStringList());
        const QString withAuditor = " (действует при подключении с ролью R_AUDITOR)";
        QCOMPARE(sourceLines(orders, Box::S),
                 QStringList{"Через роли R_AUDITOR → R_READONLY" + withAuditor});
        QCOMPARE(sourceLines(orders, Box::I),
                 QStringList{"Через роли R_AUDITOR → R_READONLY → R_BASE" + withAuditor});
        QCOMPARE(sourceLines(orders, Box::D),
                 QStringList{"Через роль по умолчанию R_DEF (действует при каждом подключении)"});
        QCOMPARE(sourceLines(orders, Box::U),
                 QStringList{"Через роли по умолчанию R_DEF → R_DEF2 (действует при каждом "
                             "подключении)"});
        QCOMPARE(sourceLines(orders, Box::R),
                 QStringList{"Через роли R_DEF → R_X (действует при подключении с ролью R_DEF)"});
        QCOMPARE(sourceLines(product, Box::S),
                 (QStringList{"Через роль R_AUDITOR (действует при подключении с этой ролью)",
                              "Через роль по умолчанию R_DEF (действует при каждом подключении)"}));
        // The accessible description is the hint: every path is in it.
        const QString hint =
            editor::boxDetailHint(product.Kind, Box::S, product.detail(Box::S), false);
        QVERIFY(hint.contains("R_AUDITOR") && hint.contains("R_DEF"));

        // What the server lets the user read, by the role named at connection.
        const auto reads = [&](const QString& role, const QString& select) {
            QProcess isql;
            QStringList arguments{"-q", "-user", kate, "-password", "kate1"};
            if (!role.isEmpty())
                arguments << "-role" << role;
            isql.setProcessChannelMode(QProcess::MergedChannels);
            isql.start(QStringLiteral("isql-fb"), arguments << path);
            isql.write((select + ";\n").toUtf8());
            isql.closeWriteChannel();
            isql.waitForFinished(30000);
            return !QString::fromUtf8(isql.readAll()).contains("no permission");
        };
        QVERIFY(!reads({}, "select ID from ORDERS"));         // R_READONLY needs R_AUDITOR
        QVERIFY(reads("R_AUDITOR", "select ID from ORDERS")); // ... and has it
        QVERIFY(reads({}, "select ID from PRODUCT"));         // through the default R_DEF
        QVERIFY(!reads({}, "select ID from CUSTOMER"));       // R_X needs R_DEF named
        QVERIFY(reads("R_DEF", "select ID from CUSTOMER"));
        QVERIFY(reads({}, "update ORDERS set ID = 1 where 1 = 0")); // R_DEF2 by default too

        // The object's grantees read it alike: KATE added there, her row tells the same paths.
        session::ObjectGranteesEditor grantees(c->session, orders.index());
        const int kateRow = grantees.add(kate, editor::GranteeKind::User);
        QCOMPARE(sourceLines(grantees.rows().at(kateRow), Box::I), sourceLines(orders, Box::I));
        QCOMPARE(sourceLines(grantees.rows().at(kateRow), Box::R), sourceLines(orders, Box::R));
        const int auditor = grantees.add(QStringLiteral("R_AUDITOR"), editor::GranteeKind::Role);
        QCOMPARE(sourceLines(grantees.rows().at(auditor), Box::S),
                 QStringList{"Через роль R_READONLY" + withAuditor});

        // A role chosen as grantee: the roles granted to it, to any depth, in effect when a
        // connection names it.
        c->session.readPrivileges(QStringLiteral("R_AUDITOR"), editor::GranteeKind::Role);
        QCOMPARE(c->ticked(), QStringList{"PRODUCT:S"});
        QCOMPARE(sourceLines(orders, Box::I),
                 QStringList{"Через роли R_READONLY → R_BASE" + withAuditor});

        // A membership another session commits is followed at the next reading after a commit.
        fx::runSql(server, path, {"grant R_X to role R_BASE"});
        c->session.commitWork();
        c->choose(kate);
        QCOMPARE(sourceLines(c->row("CUSTOMER"), Box::S),
                 (QStringList{"Через роли R_AUDITOR → R_READONLY → R_BASE → R_X" + withAuditor,
                              "Через роли R_DEF → R_X (действует при подключении с ролью R_DEF)"}));
    }

    // An UPDATE held on the whole table and on a column beside it, and a column grant with the
    // grant option: both told, the option marked; the grantors of a box in the order of their
    // names, in the rows of one grantee and in those of one object alike.
    void columnsBesideWholeGrantsAndGrantorOrder() {
        const QString path =
            database({"grant update on ORDERS to CARL", "grant update (AMOUNT) on ORDERS to CARL",
                      "grant references (NAME) on CUSTOMER to CARL with grant option",
                      "grant select on PRODUCT to CARL",
                      "grant select on PRODUCT to " + boris + " with grant option",
                      "grant select on PRODUCT to CARL granted by " + boris});
        auto c = connect(path, server.user(), server.password(), QStringLiteral("CARL"));
        editor::TfrTable& orders = c->row(QStringLiteral("ORDERS"));
        QVERIFY(orders.checked(Box::U));
        QCOMPARE(orders.detail(Box::U)->columns, QStringList{"AMOUNT"});
        QVERIFY(editor::boxDetailHint(orders.Kind, Box::U, orders.detail(Box::U), true)
                    .contains("Также столбцы: AMOUNT"));
        editor::TfrTable& customer = c->row(QStringLiteral("CUSTOMER"));
        QCOMPARE(customer.detail(Box::R)->optionColumns, QStringList{"NAME"});
        const QString hint =
            editor::boxDetailHint(customer.Kind, Box::R, customer.detail(Box::R), false);
        QVERIFY2(hint.contains("Столбцы предоставил: SYSDBA") &&
                     hint.contains("С правом передачи столбцы: NAME"),
                 qPrintable(hint));
        const QStringList grantors{boris, server.user().toUpper()};
        QStringList sorted = grantors;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(c->row(QStringLiteral("PRODUCT")).detail(Box::S)->grantors, sorted);
        session::ObjectGranteesEditor product(c->session,
                                              c->row(QStringLiteral("PRODUCT")).index());
        product.read();
        const int carl = product.host().rowOf({QStringLiteral("CARL"), editor::GranteeKind::User});
        QVERIFY(carl >= 0);
        QCOMPARE(product.rows().detail(carl, Box::S)->grantors, sorted);
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
