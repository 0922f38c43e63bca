// Names as wide as the connected database allows (31 characters up to ODS 12, 63 from ODS 13),
// for every kind of row and for the grantee, through the session against the private server:
// no row cut, no two rows of one prefix made one, every box read back from and sent to the
// server with the whole name. The names are as long as the server makes them: on a Firebird 3
// server the same test runs at 31 characters.
#include "RecordingView.h"
#include "core/Error.h"
#include "editor/CatalogQueries.h"
#include "editor/ObjectKind.h"
#include "editor/PrivilegeStatement.h"
#include "editor/SqlName.h"
#include "session/Session.h"
#include "settings/RegistryStore.h"
#include "support/AdminConnection.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrel;
using editor::Box;
using editor::ObjectKind;
namespace fx = kestrel::test::fixtures;

namespace {

// `stem` filled up with `fill` to `length` characters.
QString named(const QString& stem, int length, QChar fill = QLatin1Char('X')) {
    return (stem + QString(length, fill)).left(length);
}

QString delimited(const QString& name) {
    return editor::delimitedName(name);
}

} // namespace

class TestNameWidth : public QObject {
    Q_OBJECT
    test::TestServer server;
    QString path;
    int width = 0;
    // Two tables whose names agree in their first 31 characters; the others as wide as allowed.
    QString first, second, table, view, procedure, function, package, sequence, exception;
    QString grantee, other, role;

    struct Connected {
        session::Session session;
        QTemporaryDir settings;
        settings::RegistryStore store{settings.path()};
        test::RecordingView view{session};

        editor::TfrTable& row(ObjectKind kind, const QString& name) {
            for (int i = 0; i < session.rows().count(); ++i) {
                editor::TfrTable& r = session.rows().at(i);
                if (r.Kind == kind && editor::withoutTrailingBlanks(r.laTableName.caption) == name)
                    return r;
            }
            throw Error(QStringLiteral("no row for ") + name);
        }
        QStringList names(ObjectKind kind) const {
            QStringList result;
            for (int i = 0; i < session.rows().count(); ++i)
                if (session.rows().at(i).Kind == kind)
                    result << editor::withoutTrailingBlanks(
                        session.rows().at(i).laTableName.caption);
            return result;
        }
    };

    std::unique_ptr<Connected> connect(const QString& user) {
        auto c = std::make_unique<Connected>();
        c->view.chosen = user;
        c->view.connect({QString(), path, server.user(), server.password()}, c->store);
        return c;
    }

    // What the server holds for `name` as the rows read it: "OBJECT:LETTER" for each record on a
    // whole object, the names exact.
    QStringList heldBy(const QString& name) {
        QStringList held;
        for (const fx::PrivilegeRecord& record : fx::privilegeRecords(server, path, name))
            if (record.field.isEmpty() && record.privilege != QLatin1String("M"))
                held << record.object + u':' + record.privilege;
        held.sort();
        return held;
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        path = server.remotePath(server.uniqueFileName(QStringLiteral("width")));
        fx::createWorkingDatabase(server, path, 3);
        {
            test::AdminConnection admin(path, server.user(), server.password(), 3);
            const int ods = admin.column(QStringLiteral("select MON$ODS_MAJOR from MON$DATABASE"))
                                .value(0)
                                .toInt();
            width = editor::nameFieldWidth(ods);
        }
        const QString shared = named(QStringLiteral("Shared prefix of thirty-one ch"), 31, '.');
        first = width > 31 ? shared + QStringLiteral(" first") : named(shared, 30) + "1";
        second = width > 31 ? shared + QStringLiteral(" second") : named(shared, 30) + "2";
        // Up to ODS 12 a name holds 31 bytes of UTF-8; from ODS 13 63 characters of any script.
        table = width > 31 ? named(QStringLiteral("Таблица_"), width)
                           : named(QStringLiteral("T_TABLE_"), width);
        view = named(QStringLiteral("V_"), qMin(width, 40));
        procedure = named(QStringLiteral("P_"), qMin(width, 50));
        function = named(QStringLiteral("F_"), width);
        package = named(QStringLiteral("K_"), width);
        sequence = named(QStringLiteral("S_"), width);
        exception = named(QStringLiteral("E_"), width);
        grantee = named(QStringLiteral("GRANTEE_"), width);
        other = named(QStringLiteral("OTHER_"), width);
        role = named(QStringLiteral("R_"), width);
        const auto q = [](const QString& name) { return delimited(name); };
        fx::runSql(server, path,
                   {"create table " + q(first) + " (ID integer)",
                    "create table " + q(second) + " (ID integer)",
                    "create table " + q(table) + " (ID integer)",
                    "create view " + q(view) + " as select ID from " + q(first),
                    "create procedure " + q(procedure) + " as begin end",
                    "create function " + q(function) + " returns integer as begin return 1; end",
                    "create package " + q(package) + " as begin procedure P1; end",
                    "create package body " + q(package) + " as begin procedure P1 as begin end end",
                    "create sequence " + q(sequence),
                    "create exception " + q(exception) + " 'no'",
                    "create role " + q(role),
                    "grant select on " + q(first) + " to " + q(grantee),
                    "grant delete on " + q(second) + " to " + q(grantee),
                    "grant update on " + q(view) + " to " + q(grantee) + " with grant option",
                    "grant execute on procedure " + q(procedure) + " to " + q(grantee),
                    "grant execute on function " + q(function) + " to " + q(grantee),
                    "grant execute on package " + q(package) + " to " + q(grantee),
                    "grant usage on sequence " + q(sequence) + " to " + q(grantee),
                    "grant usage on exception " + q(exception) + " to " + q(grantee),
                    "grant insert on " + q(table) + " to " + q(role),
                    "grant " + q(role) + " to " + q(grantee)},
                   3);
    }

    // Every row whole and apart, only the database's own objects, the grantee listed whole.
    void rowsAndGranteesWhole() {
        auto c = connect(grantee);
        QStringList tables =
            fx::workingTables() + fx::workingViews() + QStringList{first, second, table, view};
        tables.sort();
        QStringList rows = c->names(ObjectKind::TableOrView);
        rows.sort();
        QCOMPARE(rows, tables);
        QStringList procedures = fx::workingProcedures() << procedure;
        procedures.sort();
        QCOMPARE(c->names(ObjectKind::Procedure), procedures);
        QCOMPARE(c->names(ObjectKind::Function), QStringList{function});
        QCOMPARE(c->names(ObjectKind::Package), QStringList{package});
        QCOMPARE(c->names(ObjectKind::Sequence), QStringList{sequence});
        QCOMPARE(c->names(ObjectKind::Exception), QStringList{exception});
        QVERIFY2(c->view.users.contains(grantee), qPrintable(c->view.users.join(", ")));
        QVERIFY(c->view.users.contains("role " + role));
    }

    // What the grantee holds, read into the row of each object: the two tables of one prefix
    // each with its own box, the grant option and the role's right told.
    void readExactly() {
        auto c = connect(grantee);
        QCOMPARE(test::boxesOf(c->row(ObjectKind::TableOrView, first)), QStringLiteral("S"));
        QCOMPARE(test::boxesOf(c->row(ObjectKind::TableOrView, second)), QStringLiteral("D"));
        editor::TfrTable& v = c->row(ObjectKind::TableOrView, view);
        QCOMPARE(test::boxesOf(v), QStringLiteral("U"));
        QVERIFY(v.detail(Box::U) && v.detail(Box::U)->grantOption);
        for (const auto& [kind, name] : {std::pair{ObjectKind::Procedure, procedure},
                                         {ObjectKind::Function, function},
                                         {ObjectKind::Package, package},
                                         {ObjectKind::Sequence, sequence},
                                         {ObjectKind::Exception, exception}})
            QVERIFY2(c->row(kind, name).checked(Box::X), qPrintable(name));
        editor::TfrTable& t = c->row(ObjectKind::TableOrView, table);
        QCOMPARE(test::boxesOf(t), QStringLiteral("-"));
        QVERIFY(t.detail(Box::I));
        QCOMPARE(t.detail(Box::I)->holders(), QStringList{role});
    }

    // A click on each kind of row sends the whole name; the server holds exactly that, and the
    // rows read it back.
    void clicksSendTheWholeName() {
        auto c = connect(grantee);
        c->row(ObjectKind::TableOrView, first).click(Box::S); // revoke
        c->row(ObjectKind::TableOrView, second).click(Box::I);
        c->row(ObjectKind::TableOrView, table).click(Box::R);
        c->row(ObjectKind::Procedure, procedure).click(Box::X); // revoke
        c->row(ObjectKind::Sequence, sequence).click(Box::X);   // revoke
        c->session.commitWork();
        QStringList expected{second + ":D",   second + ":I",  table + ":R",    view + ":U",
                             function + ":X", package + ":X", exception + ":G"};
        expected.sort();
        QCOMPARE(heldBy(grantee), expected);
        auto again = connect(grantee);
        QCOMPARE(test::boxesOf(again->row(ObjectKind::TableOrView, first)), QStringLiteral("-"));
        QCOMPARE(test::boxesOf(again->row(ObjectKind::TableOrView, second)), QStringLiteral("ID"));
        QCOMPARE(test::boxesOf(again->row(ObjectKind::TableOrView, table)), QStringLiteral("R"));
        QVERIFY(!again->row(ObjectKind::Procedure, procedure).checked(Box::X));
        QVERIFY(!again->row(ObjectKind::Sequence, sequence).checked(Box::X));
        // Put back for the other tests.
        fx::runSql(
            server, path,
            {"grant select on " + delimited(first) + " to " + delimited(grantee),
             "revoke insert on " + delimited(second) + " from " + delimited(grantee),
             "revoke references on " + delimited(table) + " from " + delimited(grantee),
             "grant execute on procedure " + delimited(procedure) + " to " + delimited(grantee),
             "grant usage on sequence " + delimited(sequence) + " to " + delimited(grantee)},
            3);
    }

    // A typed grantee longer than any name of the database holds nothing of its own but what
    // PUBLIC holds, whatever the server (a server of ODS 13 refuses such a value in a query).
    void longerGranteeHoldsNothing() {
        fx::runSql(server, path, {"grant references on " + delimited(table) + " to PUBLIC"}, 3);
        auto c = connect(grantee);
        const QString longer = grantee + QStringLiteral("Z");
        QCOMPARE(test::errorOf([&] { c->session.readPrivileges(longer); }), QString());
        for (int i = 0; i < c->session.rows().count(); ++i)
            QCOMPARE(test::boxesOf(c->session.rows().at(i)), QStringLiteral("-"));
        editor::TfrTable& t = c->row(ObjectKind::TableOrView, table);
        QVERIFY(t.detail(Box::R));
        QCOMPARE(t.detail(Box::R)->holders(), QStringList{"PUBLIC"});
        fx::runSql(server, path, {"revoke references on " + delimited(table) + " from PUBLIC"}, 3);
    }

    // "Как у..." gives another grantee of the longest name what the grantee holds, on every
    // kind of row, by the whole names.
    void copiedWhole() {
        auto c = connect(other);
        const QStringList statements = c->session.copyStatementsFrom(grantee);
        QCOMPARE(statements.size(), 8);
        c->session.sendAllOrNone(statements);
        c->session.commitWork();
        QCOMPARE(heldBy(other), heldBy(grantee));
    }
};

QTEST_GUILESS_MAIN(TestNameWidth)
#include "tst_namewidth.moc"
