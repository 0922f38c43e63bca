#include "support/AdminConnection.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace kestrel;
namespace fx = kestrel::test::fixtures;

namespace {

// Users of the server that grant and hold (the server's users are shared by every test).
const QString Boris = QStringLiteral("RA34_BORIS");
const QString Carl = QStringLiteral("RA34_CARL");

const QStringList Schema = {
    "create table T1 (ID integer, NOTE varchar(10))",
    "create table T2 (ID integer)",
    "create table T3 (ID integer)",
    "create table \"Заказы\" (ID integer)",
    "create view V1 as select ID from T1",
    "create procedure P1 as begin end",
    "create function F1 returns integer as begin return 1; end",
    "create package K1 as begin procedure KP; end",
    "create package body K1 as begin procedure KP as begin end end",
    "create trigger TR1 for T1 before insert as begin end",
    "create sequence S1",
    "create exception E1 'x'",
};

} // namespace

// kestrel --diff and --apply with a rights file as the reference, run as a program against the
// private server: a file from --extract applied makes a database's records the original's, a
// file edited by hand is applied as meant, a refused file or statement changes nothing, and
// several targets are each done on their own.
class TestRightsApply : public QObject {
    Q_OBJECT

    test::TestServer server;
    QTemporaryDir dir;

    struct Run {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    Run kestrel(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("XDG_CONFIG_HOME", dir.path());
        env.insert("ISC_USER", server.user());
        env.insert("ISC_PASSWORD", server.password());
        process.setProcessEnvironment(env);
        process.start(KESTREL_PROGRAM, arguments);
        if (!process.waitForFinished(120000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }
    QStringList records(const QString& path) { return fx::allRightsRecords(server, path); }
    QString saved(const QByteArray& text, const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return path;
    }
    QString database(const QString& stem, int dialect = 3) {
        const QString path = server.remotePath(server.uniqueFileName(stem));
        fx::createDatabase(server, path, dialect);
        fx::runSql(server, path, dialect == 3 ? Schema : Schema.mid(0, 3), dialect);
        return path;
    }

    // Every kind of right: all grantee kinds, a column, grant and admin options, a second
    // grantor, memberships, DDL privileges; on Firebird 4 a default role, a role granted to a
    // role and a role's system privileges too.
    void grantEverything(const QString& path) {
        fx::runSql(
            server, path,
            {"create role R1", "create role \"r two\"",
             "grant select on T1 to " + Boris + " with grant option",
             "grant update (NOTE) on T1 to " + Carl, "grant all on T2 to PUBLIC",
             "grant select on \"Заказы\" to " + Carl, "grant select on T2 to procedure P1",
             "grant select on T3 to function F1", "grant select on T3 to package K1",
             "grant select on T2 to trigger TR1", "grant select on T2 to view V1",
             "grant select on T1 to role R1", "grant execute on procedure P1 to " + Carl,
             "grant execute on function F1 to PUBLIC", "grant usage on sequence S1 to " + Carl,
             "grant usage on exception E1 to " + Carl, "grant R1 to " + Carl + " with admin option",
             "grant R1 to " + Boris, "grant create table to " + Carl, "grant alter any view to R1",
             "grant drop any procedure to " + Carl + " with grant option",
             // the database's own DDL privileges, and a role its owner holds
             "grant alter database to " + Carl, "grant drop database to R1",
             "grant R1 to " + server.user()},
            3);
        test::AdminConnection boris(path, Boris, "boris1", 3);
        boris.run({"grant select on T1 to \"r two\"", "grant select on T1 to " + Carl});
        if (fx::odsMajorOf(server, path) >= 13)
            fx::runSql(server, path,
                       {"create role R2", "grant R1 to role R2", "grant default R2 to " + Boris,
                        "create role R3 set system privileges to USER_MANAGEMENT"},
                       3);
    }

    // Other rights than the file's: roles it lacks, options, a whole-table UPDATE beside the
    // column, another grantor's copy.
    void grantOthers(const QString& path) {
        fx::runSql(server, path,
                   {"create role R1", "create role R_OLD", "grant R_OLD to " + Carl,
                    "grant select on T2 to role R_OLD", "grant select on T1 to " + Boris,
                    "grant execute on procedure P1 to " + Carl + " with grant option",
                    "grant update on T1 to " + Carl, "grant update (NOTE) on T1 to " + Carl,
                    "grant delete on T3 to procedure P1", "grant create view to " + Carl,
                    "grant R1 to " + Boris + " with admin option",
                    "grant select on T1 to " + Carl + " with grant option granted by " + Boris},
                   3);
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        QVERIFY(dir.isValid());
        const QString scratch = server.remotePath(server.uniqueFileName("users"));
        fx::createDatabase(server, scratch, 3);
        fx::runSql(server, scratch,
                   {"create or alter user " + Boris + " password 'boris1'",
                    "create or alter user " + Carl + " password 'carl1'"});
    }

    // The file --extract writes, applied to a copy without rights and to one holding others:
    // each statement printed as it goes and a summary; then --diff finds them equal and the
    // privilege records are the original's, record for record.
    void extractAppliedMakesEqual_data() {
        QTest::addColumn<bool>("others");
        QTest::newRow("a bare copy") << false;
        QTest::newRow("a copy holding other rights") << true;
    }
    void extractAppliedMakesEqual() {
        QFETCH(bool, others);
        const QString a = database("apply-a");
        grantEverything(a);
        const Run extract = kestrel({"--extract", a});
        QCOMPARE(extract.status, 0);
        const QString file = saved(extract.out, "rights.sql");
        const QString copy = database("apply-copy");
        if (others)
            grantOthers(copy);

        const Run plan = kestrel({"--diff", file, copy});
        QCOMPARE(plan.err, QByteArray());
        QCOMPARE(plan.status, 1);
        const Run dry = kestrel({"--apply", "--dry-run", file, copy});
        QCOMPARE(dry.status, 1);
        QCOMPARE(dry.out, plan.out);
        QVERIFY(records(copy) != records(a));

        const Run apply = kestrel({"--apply", file, copy});
        QCOMPARE(apply.err, QByteArray());
        QCOMPARE(apply.status, 0);
        // The plan's statements, as sent, then the summary.
        QStringList planned = QString::fromUtf8(plan.out).split(u'\n', Qt::SkipEmptyParts);
        planned.removeAll("set sql dialect 3;");
        planned.removeAll("commit;");
        QStringList printed = QString::fromUtf8(apply.out).split(u'\n', Qt::SkipEmptyParts);
        const QString summary = printed.takeLast();
        QVERIFY2(summary.startsWith(
                     QStringLiteral("%1: %2 statements applied (").arg(copy).arg(planned.size())),
                 qPrintable(summary));
        QCOMPARE(printed, planned);

        const Run again = kestrel({"--diff", file, copy});
        QCOMPARE(again.err, QByteArray());
        QCOMPARE(again.out, QByteArray());
        QCOMPARE(again.status, 0);
        QCOMPARE(records(copy), records(a));
        const Run nothing = kestrel({"--apply", file, copy});
        QCOMPARE(nothing.status, 0);
        QVERIFY2(nothing.out.startsWith(copy.toUtf8() + ": equal, nothing to do ("),
                 nothing.out.constData());
    }

    // A file edited by hand is applied as the administrator means it: the records after the
    // apply are those of the same database where the meant statements were run.
    void handEditsAppliedAsMeant_data() {
        QTest::addColumn<QString>("from");        // in the file --extract wrote
        QTest::addColumn<QString>("to");          // what the administrator made of it
        QTest::addColumn<QStringList>("meant");   // run on a copy of the original instead
        QTest::addColumn<QStringList>("dropped"); // and these revoked there
        QTest::newRow("a line removed")
            << "grant select on \"T2\" to view \"V1\";\n"
            << "" << QStringList{} << QStringList{"revoke select on T2 from view V1"};
        QTest::newRow("a grant added, plain names, a comment")
            << "commit;\n"
            << "-- reports need it\ngrant insert, delete on t3 to " + Carl.toLower() +
                   " with grant option;\ncommit;\n"
            << QStringList{"grant insert, delete on T3 to " + Carl + " with grant option"}
            << QStringList{};
        QTest::newRow("a role created last, granted before, to a bare name")
            << "commit;\n"
            << "grant select on T3 to R_NEW;\ngrant R_NEW to " + Boris +
                   ";\ncreate role R_NEW;\ncommit;\n"
            << QStringList{"create role R_NEW", "grant select on T3 to role R_NEW",
                           "grant R_NEW to " + Boris}
            << QStringList{};
        const QString carlDrop = "grant drop any procedure to user \"" + Carl + "\"";
        QTest::newRow("the grant option taken off a line")
            << carlDrop + " with grant option;\n"
            << carlDrop + ";\n"
            << QStringList{}
            << QStringList{"revoke grant option for drop any procedure from " + Carl};
    }
    void handEditsAppliedAsMeant() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, meant);
        QFETCH(QStringList, dropped);
        const QString a = database("edit-a");
        grantEverything(a);
        QString text = QString::fromUtf8(kestrel({"--extract", a}).out);
        QVERIFY2(text.contains(from), qPrintable(text));
        // The lines reordered too: the last grant first.
        QStringList lines = text.replace(text.indexOf(from), from.size(), to).split(u'\n');
        lines.move(lines.size() - 3, 1);
        const QString file = saved(lines.join(u'\n').toUtf8(), "edited.sql");

        const QString applied = database("edit-applied");
        const Run apply = kestrel({"--apply", file, applied});
        QCOMPARE(apply.err, QByteArray());
        QCOMPARE(apply.status, 0);
        fx::runSql(server, a, meant + dropped, 3);
        QCOMPARE(records(applied), records(a));
        QCOMPARE(kestrel({"--diff", file, a}).status, 0);
    }

    // A file Kestrel refuses changes nothing anywhere, and the message names its line; a plan a
    // target's server refuses part way is rolled back whole.
    void refusedChangesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        const QString head = "set sql dialect 3;\ngrant select on T1 to " + Carl + ";\n";
        QTest::newRow("drop table among the grants")
            << head + "drop table T2;\ngrant select on T2 to " + Carl + ";\n"
            << "edit.sql:3: ";
        QTest::newRow("a statement cut in the middle")
            << head + "grant select on T2 to " + Carl + ";\ngrant update (NOTE) on"
            << "edit.sql:4: ";
        QTest::newRow("a name Kestrel cannot quote back")
            << head + "grant select on T2 to " + Carl + ";\n\ngrant select on T2 to \"" + Carl +
                   "\u202E\";\n"
            << "edit.sql:5: ";
        QTest::newRow("an object the target lacks: the server refuses statement 2")
            << head + "grant select on NO_SUCH_TABLE to " + Carl + ";\n"
            << "statement 2 of 3";
        QTest::newRow("a package beside a column grant: the server would stop the database")
            << head + "grant update (NOTE) on T1 to " + Carl + ";\n" +
                   "grant select on T1 to package K1;\n"
            << "bad ACL";
    }
    void refusedChangesNothing() {
        QFETCH(QString, text);
        QFETCH(QString, says);
        const QString target = database("refused");
        fx::runSql(server, target, {"grant delete on T1 to " + Boris}, 3);
        const QStringList before = records(target);
        const QString file = saved(text.toUtf8(), "edit.sql");
        for (const QStringList& args :
             {QStringList{"--apply", file, target}, QStringList{"--apply", file, target, target}}) {
            const Run apply = kestrel(args);
            QCOMPARE(apply.status, 2);
            const QByteArray told = apply.err + apply.out;
            QVERIFY2(told.contains(says.toUtf8()), told.constData());
            QCOMPARE(records(target), before);
        }
        if (says == "bad ACL") { // nor does --diff write it as a plan
            const Run diff = kestrel({"--diff", file, target});
            QCOMPARE(diff.status, 2);
            QVERIFY2(diff.err.contains("bad ACL"), diff.err.constData());
            QVERIFY2(!diff.out.contains("package"), diff.out.constData());
        }
        QCOMPARE(
            fx::readColumn(server, target,
                           "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'T2'"),
            QStringList{"1"});
        // The database still serves (no bugcheck stopped it).
        test::AdminConnection other(target, server.user(), server.password(), 3);
        other.run("grant select on T2 to " + Boris);
    }

    // --grantee limits the file and the database alike: only that grantee's rights are
    // planned and applied, the others' stay as they were.
    void oneGrantee() {
        const QString a = database("grantee-a");
        grantEverything(a);
        const QString file = saved(kestrel({"--extract", a}).out, "grantee.sql");
        const QString copy = database("grantee-copy");
        grantOthers(copy);
        const Run plan = kestrel({"--diff", file, copy, "--grantee", Carl});
        QCOMPARE(plan.status, 1);
        for (const QByteArray& line : plan.out.split('\n'))
            QVERIFY2(line.isEmpty() || line == "set sql dialect 3;" || line == "commit;" ||
                         line.contains("user \"" + Carl.toUtf8() + "\""),
                     line.constData());
        const QByteArray borisBefore = kestrel({"--extract", copy, "--grantee", Boris}).out;
        QCOMPARE(kestrel({"--apply", file, copy, "--grantee", Carl}).status, 0);
        QCOMPARE(kestrel({"--extract", copy, "--grantee", Carl}).out,
                 kestrel({"--extract", a, "--grantee", Carl}).out);
        QCOMPARE(kestrel({"--extract", copy, "--grantee", Boris}).out, borisBefore);
        QCOMPARE(kestrel({"--diff", file, copy, "--grantee", Carl}).status, 0);
    }

    // Dialect 1: the file --extract writes of a dialect-1 database (plain names, no "set sql
    // dialect") applied to a bare copy gives its records; a quoted name the dialect cannot
    // write refuses that target's plan, nothing sent.
    void dialectOne() {
        const QString a = database("dialect1-a", 1);
        fx::runSql(server, a,
                   {"create role R1", "grant R1 to " + Carl + " with admin option",
                    "grant select, update (NOTE) on T1 to " + Carl + " with grant option",
                    "grant insert on T2 to R1",
                    "grant delete on T3 to " + Carl + " granted by " + Boris});
        const Run extract = kestrel({"--extract", a});
        QCOMPARE(extract.status, 0);
        QVERIFY(!extract.out.contains("dialect"));
        const QString file = saved(extract.out, "dialect1.sql");
        const QString copy = database("dialect1-copy", 1);
        const Run apply = kestrel({"--apply", file, copy});
        QCOMPARE(apply.err, QByteArray());
        QCOMPARE(apply.status, 0);
        QCOMPARE(records(copy), records(a));
        QCOMPARE(kestrel({"--diff", file, copy}).status, 0);

        const QString lower = saved("set sql dialect 3;\ngrant select on \"t1\" to ANNA;\n"
                                    "grant select on T1 to ANNA;\n",
                                    "lower.sql");
        const QStringList before = records(copy);
        const Run refused = kestrel({"--apply", lower, copy});
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.contains("t1"), refused.err.constData());
        QCOMPARE(records(copy), before);
    }

    // Three targets, one of them unreachable: a line for each in their order (its error for that
    // one), exit status 2, the other two done, each plan in a file of its own under --output,
    // named after the database.
    void severalTargets() {
        const QString a = database("fleet-a");
        grantEverything(a);
        const QString file = saved(kestrel({"--extract", a}).out, "fleet.sql");
        const QString one = database("fleet-1");
        const QString two = database("fleet-2");
        grantOthers(two);
        // Port 1: nobody listens there.
        const QString gone = "127.0.0.1/1:" + server.embeddedPath("fleet.fdb");
        const QString plans = dir.filePath("plans");

        const Run diff = kestrel({"--diff", file, one, gone, two, "--output", plans});
        QCOMPARE(diff.status, 2);
        const QStringList lines = QString::fromUtf8(diff.out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(one + ": ") && lines[0].contains(" statements ("),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(gone + ": error: "), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(two + ": ") && lines[2].contains(" statements ("),
                 qPrintable(lines[2]));
        const QStringList written = QDir(plans).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(written.size(), 2);
        for (const QString& name : written) {
            QVERIFY2(!name.startsWith(u'.') && name.endsWith(".sql"), qPrintable(name));
            QFile plan(QDir(plans).filePath(name));
            QVERIFY(plan.open(QIODevice::ReadOnly));
            QVERIFY(plan.readAll().startsWith("set sql dialect 3;\n"));
        }

        const Run apply = kestrel({"--apply", file, one, gone, two});
        QCOMPARE(apply.status, 2);
        QVERIFY2(apply.out.contains(" statements applied ("), apply.out.constData());
        QVERIFY2(apply.out.contains(gone.toUtf8() + ": error: "), apply.out.constData());
        QCOMPARE(records(one), records(a));
        QCOMPARE(records(two), records(a));
        const Run equal = kestrel({"--diff", file, one, two});
        QCOMPARE(equal.status, 0);
        QVERIFY(equal.out.contains(one.toUtf8() + ": equal ("));
        QVERIFY(equal.out.contains(two.toUtf8() + ": equal ("));
    }
};

QTEST_GUILESS_MAIN(TestRightsApply)
#include "tst_rightsapply.moc"
