#include "support/AdminConnection.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrel;
namespace fx = kestrel::test::fixtures;

namespace {

// Users of the server that grant and hold (the server's users are shared by every test).
const QString Boris = QStringLiteral("RX21_BORIS");
const QString Carl = QStringLiteral("RX21_CARL");

// The objects of the fixture: every kind that holds or is granted rights, a delimited and a
// Cyrillic name among them.
const QStringList Schema = {
    "create table T1 (ID integer, NOTE varchar(10))",
    "create table T2 (ID integer)",
    "create table T3 (ID integer)",
    "create table T4 (ID integer)",
    "create table T5 (ID integer)",
    "create table T6 (ID integer)",
    "create table \"orders\" (ID integer)",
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

// kestrel --extract and --diff, run as a program against the private server: the script
// replayed by isql-fb on a copy without the rights gives the same records; the difference
// applied to B leaves none.
class TestRightsExtract : public QObject {
    Q_OBJECT

    test::TestServer server;
    QTemporaryDir dir;

    struct Run {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    Run run(const QString& program, const QStringList& arguments, const QString& user,
            const QString& password, const QString& input = QString(),
            const QString& output = QString()) {
        QProcess process;
        if (!output.isEmpty())
            process.setStandardOutputFile(output);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("XDG_CONFIG_HOME", dir.path());
        env.remove("ISC_USER");
        env.remove("ISC_PASSWORD");
        if (!user.isEmpty())
            env.insert("ISC_USER", user);
        if (!password.isEmpty())
            env.insert("ISC_PASSWORD", password);
        process.setProcessEnvironment(env);
        QStringList args = arguments;
        if (!input.isEmpty())
            args = QStringList{"-q", "-b", "-i", input} + arguments;
        process.start(program, args);
        if (!process.waitForFinished(120000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }
    Run kestrel(const QStringList& arguments) {
        return run(KESTREL_PROGRAM, arguments, server.user(), server.password());
    }
    QStringList records(const QString& path) { return fx::allRightsRecords(server, path); }
    // Runs a script file with isql-fb on `path`, as the administrator would.
    Run isql(const QString& script, const QString& path) {
        return run("isql-fb", {path}, server.user(), server.password(), script);
    }
    QString saved(const QByteArray& text, const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return path;
    }

    QString database(const QString& stem) {
        const QString path = server.remotePath(server.uniqueFileName(stem));
        fx::createDatabase(server, path, 3);
        fx::runSql(server, path, Schema, 3);
        return path;
    }

    // Every kind of right: all grantee kinds, a column, grant and admin options, a second
    // grantor (Boris, logged in himself), memberships, DDL privileges; on Firebird 4 (ODS 13) a
    // default role and a role granted to a role too.
    void grantEverything(const QString& path) {
        fx::runSql(server, path,
                   {"create role R1",
                    "create role \"r two\"",
                    "grant select on T1 to " + Boris + " with grant option",
                    "grant update (NOTE) on T1 to " + Carl,
                    "grant all on \"orders\" to PUBLIC",
                    "grant select on \"Заказы\" to " + Carl,
                    "grant select on T2 to procedure P1",
                    "grant select on T3 to function F1",
                    "grant select on T4 to package K1",
                    "grant select on T5 to trigger TR1",
                    "grant select on T6 to view V1",
                    "grant select on T1 to role R1",
                    "grant execute on procedure P1 to " + Carl,
                    "grant execute on function F1 to PUBLIC",
                    "grant usage on sequence S1 to " + Carl,
                    "grant usage on exception E1 to " + Carl,
                    "grant R1 to " + Carl + " with admin option",
                    "grant R1 to " + Boris,
                    "grant create table to " + Carl,
                    "grant alter any view to R1",
                    "grant drop any procedure to " + Carl + " with grant option"},
                   3);
        test::AdminConnection boris(path, Boris, "boris1", 3);
        boris.run({"grant select on T1 to \"r two\"", "grant select on T1 to " + Carl});
        fx::runSql(server, path, {"grant \"r two\" to " + Carl + " granted by " + Boris}, 3);
        if (fx::odsMajorOf(server, path) >= 13)
            fx::runSql(server, path,
                       {"create role R2", "grant R1 to role R2", "grant default R2 to " + Boris,
                        "create role R3 set system privileges to USER_MANAGEMENT, "
                        "MONITOR_ANY_ATTACHMENT"},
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

    // The script of a database holding every kind of right, run by isql-fb on a copy without
    // them, gives exactly the same records; the same rights give the same bytes.
    void extractRecreates() {
        const QString a = database("extract-a");
        grantEverything(a);
        const QString copy = database("extract-copy");

        const Run first = kestrel({"--extract", a});
        QCOMPARE(first.err, QByteArray());
        QCOMPARE(first.status, 0);
        QVERIFY(first.out.contains("granted by \"" + Boris.toUtf8() + "\""));
        QVERIFY(first.out.contains("to trigger \"TR1\""));
        QVERIFY(!first.out.contains("\"SYSDBA\"")); // the owner's own rights are left out
        QCOMPARE(kestrel({"--extract", a}).out, first.out);

        const Run replay = isql(saved(first.out, "extract.sql"), copy);
        QCOMPARE(replay.err, QByteArray());
        QCOMPARE(replay.status, 0);
        QCOMPARE(records(copy), records(a));
        // The copy's script is the original's, byte for byte.
        QCOMPARE(kestrel({"--extract", copy}).out, first.out);

        // One grantee's rights only.
        const Run carl = kestrel({"--extract", a, "--grantee", Carl});
        QCOMPARE(carl.status, 0);
        for (const QByteArray& line : carl.out.split('\n'))
            QVERIFY2(line.isEmpty() || line == "set sql dialect 3;" || line == "commit;" ||
                         line.contains("to user \"" + Carl.toUtf8() + "\""),
                     line.constData());
    }

    // The difference of A and B applied to B makes the difference empty and the records equal;
    // exit status 1, then 0.
    void diffMakesEqual() {
        const QString a = database("diff-a");
        grantEverything(a);
        const QString b = database("diff-b");
        fx::runSql(server, b,
                   {"create role R1", "create role R_OLD", "grant R_OLD to " + Carl,
                    // Carl's membership of "r two" from Boris, as in A, and one from SYSDBA:
                    // revoking that one takes Boris's too on Firebird 4
                    "create role \"r two\"", "grant \"r two\" to " + Carl + " granted by " + Boris,
                    "grant \"r two\" to " + Carl, "grant select on T2 to role R_OLD",
                    // Boris holds SELECT without the option, Carl EXECUTE with it
                    "grant select on T1 to " + Boris,
                    "grant execute on procedure P1 to " + Carl + " with grant option",
                    // UPDATE on the whole table beside the column A holds
                    "grant update on T1 to " + Carl, "grant update (NOTE) on T1 to " + Carl,
                    "grant delete on T3 to procedure P1", "grant create view to " + Carl,
                    "grant R1 to " + Boris + " with admin option",
                    // as Boris, with the option A lacks
                    "grant select on T1 to " + Carl + " with grant option granted by " + Boris},
                   3);
        if (fx::odsMajorOf(server, b) >= 13)
            // R2 a plain membership where A has a default role; R1 a default role where A has a
            // plain one
            fx::runSql(server, b,
                       {"create role R2", "grant R2 to " + Boris, "grant default R1 to " + Boris,
                        "create role R3 set system privileges to USER_MANAGEMENT",
                        "alter role R1 set system privileges to TRACE_ANY_ATTACHMENT"},
                       3);

        const Run diff = kestrel({"--diff", a, b});
        QCOMPARE(diff.err, QByteArray());
        QCOMPARE(diff.status, 1);
        QVERIFY(diff.out.contains("revoke update on \"T1\" from user"));
        QVERIFY(diff.out.contains("drop role \"R_OLD\""));
        const Run apply = isql(saved(diff.out, "diff.sql"), b);
        QCOMPARE(apply.err, QByteArray());
        QCOMPARE(apply.status, 0);

        const Run again = kestrel({"--diff", a, b});
        QCOMPARE(again.err, QByteArray());
        QCOMPARE(again.out, QByteArray());
        QCOMPARE(again.status, 0);
        QCOMPARE(records(b), records(a));
    }

private:
    // A database holding `grants` (and `borisGrants`, made by Boris himself) and one holding
    // `bHolds`: A's script holds each of `granted`, one a line, and replayed on a copy gives A's
    // records; the difference that makes A B's holds each of `revoked`; the one that makes B
    // A's holds `granted`, and applied leaves no difference.
    void roundTrip(const QString& stem, const QStringList& grants, const QStringList& borisGrants,
                   const QStringList& bHolds, const QByteArrayList& granted,
                   const QByteArrayList& revoked) {
        const QString a = database(stem + "-a");
        fx::runSql(server, a, grants, 3);
        if (!borisGrants.isEmpty())
            test::AdminConnection(a, Boris, "boris1", 3).run(borisGrants);
        // The statements missing from a run's output, where each is a line of its own.
        const auto missing = [](const Run& run, const QByteArrayList& statements) {
            QByteArrayList absent;
            for (const QByteArray& statement : statements)
                if (!run.out.contains("\n" + statement + ";\n"))
                    absent << statement;
            return absent.join('\n');
        };

        const Run script = kestrel({"--extract", a});
        QCOMPARE(script.err, QByteArray());
        QCOMPARE(script.status, 0);
        QVERIFY2(
            missing(script, granted).isEmpty(),
            qPrintable(missing(script, granted) + " missing from:\n" + script.out + script.err));
        const QString copy = database(stem + "-copy");
        const Run replay = isql(saved(script.out, stem + ".sql"), copy);
        QCOMPARE(replay.err, QByteArray());
        QCOMPARE(replay.status, 0);
        QCOMPARE(records(copy), records(a));

        const QString b = database(stem + "-b");
        fx::runSql(server, b, bHolds, 3);
        const Run revokes = kestrel({"--diff", b, a});
        QCOMPARE(revokes.status, 1);
        QVERIFY2(
            missing(revokes, revoked).isEmpty(),
            qPrintable(missing(revokes, revoked) + " missing from:\n" + revokes.out + revokes.err));
        const Run grantsToB = kestrel({"--diff", a, b});
        QCOMPARE(grantsToB.err, QByteArray());
        QCOMPARE(grantsToB.status, 1);
        QVERIFY2(missing(grantsToB, granted).isEmpty(),
                 qPrintable(missing(grantsToB, granted) + " missing from:\n" + grantsToB.out +
                            grantsToB.err));
        const Run apply = isql(saved(grantsToB.out, stem + "-diff.sql"), b);
        QCOMPARE(apply.err, QByteArray());
        QCOMPARE(apply.status, 0);
        QCOMPARE(kestrel({"--diff", a, b}).status, 0);
        QCOMPARE(records(b), records(a));
    }

private slots:
    // A role its creator holds: creating the role gives no membership, so it is a grant like
    // any other (the statements of firebird-qa's bugs/core_1361; core_1377, core_5887, core_6469
    // and the session reset test grant their roles the same way), by SYSDBA and by a user
    // granted CREATE ROLE.
    void roleOwnersHoldTheirRoles() {
        const QStringList roles = {"create role poor_dba", "create role cool_dba",
                                   "create role super_dba"};
        roundTrip("owners",
                  roles + QStringList{"grant poor_dba to sysdba", "grant cool_dba to sysdba",
                                      "grant super_dba to sysdba", "grant create role to " + Boris},
                  {"create role R_BORIS", "grant R_BORIS to " + Boris},
                  roles + QStringList{"create role R_BORIS"},
                  {"grant \"POOR_DBA\" to user \"SYSDBA\"",
                   "grant \"R_BORIS\" to user \"RX21_BORIS\" granted by \"RX21_BORIS\""},
                  {"revoke \"SUPER_DBA\" from user \"SYSDBA\"",
                   "revoke \"R_BORIS\" from user \"RX21_BORIS\" granted by \"RX21_BORIS\""});
    }

    // ALTER DATABASE and DROP DATABASE, to a user and a role (bugs/core_6182 grants DROP
    // DATABASE beside EXECUTE).
    void rightsOnTheDatabase() {
        const QByteArray carl = Carl.toUtf8();
        roundTrip("database",
                  {"create role R_DBA", "grant execute on procedure P1 to " + Carl,
                   "grant drop database to " + Carl,
                   "grant alter database to " + Carl + " with grant option",
                   "grant alter database to role R_DBA"},
                  {}, {"create role R_DBA"},
                  {"grant drop database to user \"" + carl + "\"",
                   "grant alter database to user \"" + carl + "\" with grant option",
                   "grant alter database to role \"R_DBA\""},
                  {"revoke drop database from user \"" + carl + "\"",
                   "revoke alter database from role \"R_DBA\""});
    }

    // Exit statuses and messages of the command: equal 0 and nothing written; an error 2 with
    // the program's name and the reason on standard error; no login without ISC_USER.
    void statuses() {
        const QString a = database("status");
        const Run same = kestrel({"--diff", a, a});
        QCOMPARE(same.status, 0);
        QCOMPARE(same.out, QByteArray());

        // The client library's lines of an error, one line: the file's name and why.
        const Run missing = kestrel({"--extract", server.remotePath("no-such-file.fdb")});
        QCOMPARE(missing.status, 2);
        QCOMPARE(missing.out, QByteArray());
        QVERIFY2(missing.err.startsWith("kestrel: ") && missing.err.contains("no-such-file.fdb") &&
                     missing.err.contains("; No such file or directory") &&
                     missing.err.indexOf('\n') == missing.err.size() - 1,
                 missing.err.constData());
        QCOMPARE(kestrel({"--diff", a, server.remotePath("no-such-file.fdb")}).status, 2);
        const QString notADatabase = server.uniqueFileName("not-a-database");
        {
            QFile file(server.embeddedPath(notADatabase));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
        }
        const Run garbage = kestrel({"--extract", server.remotePath(notADatabase)});
        QCOMPARE(garbage.status, 2);
        QVERIFY2(garbage.err.startsWith("kestrel: ") &&
                     garbage.err.contains(notADatabase.toUtf8()) &&
                     garbage.err.indexOf('\n') == garbage.err.size() - 1,
                 garbage.err.constData());

        const Run wrong = run(KESTREL_PROGRAM, {"--extract", a}, server.user(), "wrong");
        QCOMPARE(wrong.status, 2);
        QVERIFY(wrong.err.contains("Your user name and password are not defined"));

        // A script that cannot be written whole is a failure, not a success.
        const Run full = run(KESTREL_PROGRAM, {"--extract", a}, server.user(), server.password(),
                             QString(), "/dev/full");
        QCOMPARE(full.status, 2);
        QVERIFY2(full.err.contains("standard output"), full.err.constData());

        const Run nobody = run(KESTREL_PROGRAM, {"--extract", a}, QString(), QString());
        QCOMPARE(nobody.status, 2);
        QVERIFY(nobody.err.contains("ISC_USER"));
    }

    // Without ISC_PASSWORD the password kept in the settings folder's kestrel.ini logs in; a
    // file others may read is not used, and standard error says which one.
    void storedPassword() {
        const QString a = database("stored");
        const QString folder = dir.filePath("Quillon/Kestrel");
        QVERIFY(QDir().mkpath(folder));
        QFile ini(folder + "/kestrel.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Security]\nPassword=" + server.password().toUtf8() + "\n");
        ini.close();
        QVERIFY(ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        const Run stored = run(KESTREL_PROGRAM, {"--extract", a}, server.user(), QString());
        QCOMPARE(stored.err, QByteArray());
        QCOMPARE(stored.status, 0);
        QVERIFY(ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const Run refused = run(KESTREL_PROGRAM, {"--extract", a}, server.user(), QString());
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.contains("chmod 600"), refused.err.constData());
        QVERIFY(ini.remove());
    }

    // A dialect-1 database: plain names, no "set sql dialect"; the script replayed gives the
    // same records.
    void dialectOne() {
        const auto make = [&](const QString& stem) {
            const QString path = server.remotePath(server.uniqueFileName(stem));
            fx::createDatabase(server, path, 1);
            fx::runSql(server, path,
                       {"create table T1 (ID integer, NOTE varchar(10))",
                        "create procedure P1 as begin end"});
            return path;
        };
        const QString a = make("dialect1");
        fx::runSql(server, a,
                   {"create role R1", "grant R1 to " + Carl + " with admin option",
                    "grant select, update (NOTE) on T1 to " + Carl + " with grant option",
                    "grant execute on procedure P1 to R1", "grant select on T1 to procedure P1",
                    "grant insert on T1 to " + Carl + " granted by " + Boris});
        const QString copy = make("dialect1-copy");
        const Run script = kestrel({"--extract", a});
        QCOMPARE(script.status, 0);
        QVERIFY(!script.out.contains("dialect"));
        QVERIFY(script.out.contains("grant R1 to user " + Carl.toUtf8() + " with admin option;"));
        const Run replay = isql(saved(script.out, "dialect1.sql"), copy);
        QCOMPARE(replay.err, QByteArray());
        QCOMPARE(replay.status, 0);
        QCOMPARE(records(copy), records(a));
    }
};

QTEST_GUILESS_MAIN(TestRightsExtract)
#include "tst_rightsextract.moc"
