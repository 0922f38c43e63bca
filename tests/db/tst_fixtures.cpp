/*
 * Builds databases with the fixture functions and reads them back, mostly from the server's system
 * tables, to check objects, privileges, the commit guard and killed attachments. Each slot that
 * needs a database makes its own under a unique file name, so the slots do not depend on each
 * other's data or order. The last slot needs no database: it checks how a server description
 * without a password reports itself.
 */
#include "core/Error.h"
#include "editor/CatalogQueries.h"
#include "support/AdminConnection.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace kestrel;
using namespace kestrel::test;

// The fixtures other tests build on: what they create is what the server then holds.
class TestFixtures : public QObject {
    Q_OBJECT

    TestServer server;

    // Takes a new unique name on each call, so a slot has to keep the result; calling again with
    // the same stem gives another file.
    QString path(bool remote, const QString& stem) const {
        const QString file = server.uniqueFileName(stem);
        return remote ? server.remotePath(file) : server.embeddedPath(file);
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    // Qt Test does not run a slot whose name ends in _data as a test, so this one can serve as a
    // shared table that other _data slots call.
    void modes_data() {
        QTest::addColumn<bool>("remote");
        QTest::newRow("tcp") << true;
        QTest::newRow("embedded") << false;
    }

    void securityDatabaseHoldsUsersInOrder_data() { modes_data(); }
    void securityDatabaseHoldsUsersInOrder() {
        QFETCH(bool, remote);
        const QString db = path(remote, QStringLiteral("sec"));
        // The name with an apostrophe checks that the fixture quotes its values correctly when it
        // inserts them.
        fixtures::createSecurityDatabase(server, db, {"SYSDBA", "JOHN", "o'hara"});
        // There is no "order by": the rows have to come back in the order in which they were
        // given.
        QCOMPARE(fixtures::readColumn(server, db, "select USER_NAME from USERS"),
                 QStringList({"SYSDBA", "JOHN", "o'hara"}));
    }

    void workingDatabaseHasItsObjects_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("dialect");
        QTest::newRow("tcp dialect 1") << true << 1;
        QTest::newRow("tcp dialect 3") << true << 3;
        QTest::newRow("embedded dialect 3") << false << 3;
    }
    void workingDatabaseHasItsObjects() {
        QFETCH(bool, remote);
        QFETCH(int, dialect);
        const QString db = path(remote, QStringLiteral("work"));
        fixtures::createWorkingDatabase(server, db, dialect);
        QCOMPARE(fixtures::readColumn(server, db, "select MON$SQL_DIALECT from MON$DATABASE"),
                 QStringList{QString::number(dialect)});
        QCOMPARE(fixtures::readColumn(server, db,
                                      "select RDB$RELATION_NAME from RDB$RELATIONS where "
                                      "RDB$SYSTEM_FLAG <> 1 order by 1"),
                 QStringList({"CUSTOMER", "CUSTOMER_LIST", "ORDERS", "PRODUCT"}));
        // System procedures are left out by their flag; coalesce counts a null flag as 0, so
        // procedures without one are still listed.
        QCOMPARE(fixtures::readColumn(server, db,
                                      "select RDB$PROCEDURE_NAME from RDB$PROCEDURES where "
                                      "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"),
                 fixtures::workingProcedures());
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>());
    }

    void privilegesOfReadsTheGranteesRows() {
        const QString db = path(true, QStringLiteral("priv"));
        fixtures::createWorkingDatabase(server, db, 1);
        fixtures::runSql(server, db,
                         {"grant select, update on CUSTOMER to JOHN",
                          "grant execute on procedure ADD_ORDER to JOHN",
                          "grant update (NAME) on CUSTOMER_LIST to JOHN",
                          "grant all on PRODUCT to MARY"});
        // Each entry is the object and the letter of the privilege, X being execute. The grant on
        // the single column NAME shows up as plain CUSTOMER_LIST:U, without the column, and MARY's
        // rows stay out of JOHN's set.
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"),
                 QSet<QString>({"CUSTOMER:S", "CUSTOMER:U", "ADD_ORDER:X", "CUSTOMER_LIST:U"}));
        QCOMPARE(fixtures::privilegesOf(server, db, "MARY"),
                 QSet<QString>({"PRODUCT:S", "PRODUCT:I", "PRODUCT:U", "PRODUCT:D", "PRODUCT:R"}));
    }

    void commitGuardRefusesOnlyArmedTransactions() {
        const QString db = path(true, QStringLiteral("guard"));
        fixtures::createWorkingDatabase(server, db, 1);
        fixtures::installCommitGuard(server, db);
        // An unarmed transaction has to commit with the guard installed; an error here would
        // escape and fail the test.
        fixtures::runSql(server, db, {"insert into CUSTOMER values (2, 'Jones', 'York')"});
        try {
            // The refusal comes at commit, so runSql has to commit before it returns and pass the
            // error on.
            fixtures::runSql(server, db, {fixtures::armCommitGuardSql()});
            QFAIL("the armed commit went through");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(fixtures::commitGuardMessage()), qPrintable(e.message()));
        }
        // No row may be left in the guard's table, which shows that the refused transaction was
        // undone and that later ones are not blocked by it.
        QCOMPARE(fixtures::readColumn(server, db, "select count(*) from COMMIT_GUARD"),
                 QStringList{"0"});
    }

    void killedAttachmentFailsItsNextCall() {
        const QString db = path(true, QStringLiteral("kill"));
        fixtures::createWorkingDatabase(server, db, 1);
        AdminConnection victim(db, server.user(), server.password());
        // Proves that the attachment works before the kill, so the error expected below can only
        // come from losing it.
        QCOMPARE(victim.column("select count(*) from CUSTOMER"), QStringList{"1"});
        fixtures::killOtherAttachments(server, db);
        QVERIFY_THROWS_EXCEPTION(Error, victim.column("select count(*) from CUSTOMER"));
    }

    void manyObjectsAreAdded() {
        const QString db = path(true, QStringLiteral("many"));
        fixtures::createDatabase(server, db, 1);
        QElapsedTimer timer;
        timer.start();
        fixtures::addManyObjects(server, db, 1200, 300);
        // The time is only printed; no limit is set on it, so a slow machine does not fail the
        // test.
        qInfo("1200 tables and 300 procedures added in %lld ms", timer.elapsed());
        QCOMPARE(fixtures::readColumn(
                     server, db, "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0"),
                 QStringList{"1200"});
        // The names are the server's blank-padded CHAR values, as wide as its ODS makes them;
        // the system's own procedures (Firebird 4 has some) are not the fixture's.
        const int width = editor::nameFieldWidth(fixtures::odsMajorOf(server, db));
        // One value checks both ends of the numbering. With a width of 31 it is P00001, 25 blanks
        // and P00300: the blanks of the first name are kept inside the string, while those after
        // the last do not appear in what readColumn returns.
        QCOMPARE(fixtures::readColumn(server, db,
                                      "select min(RDB$PROCEDURE_NAME) || max(RDB$PROCEDURE_NAME) "
                                      "from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
                 QStringList{padded("P00001", width) + "P00300"});
    }

    void missingServerIsReportedByName() {
        // The password is taken out of the environment only while the second description is
        // constructed. It is put back before the first check, because a failing check leaves the
        // slot at once and would leave the variable unset.
        qunsetenv("KESTREL_TEST_FB_PASSWORD");
        const TestServer bare;
        qputenv("KESTREL_TEST_FB_PASSWORD", server.password().toUtf8());
        QVERIFY(!bare.ready());
        QVERIFY(bare.problem().contains("KESTREL_TEST_FB_PASSWORD"));
        QVERIFY(!bare.problem().contains("KESTREL_TEST_FB_HOST"));
        // A description that is not ready must throw when asked for a path, rather than return one
        // that cannot work.
        QVERIFY_THROWS_EXCEPTION(Error, bare.remotePath("x.fdb"));
    }
};

QTEST_GUILESS_MAIN(TestFixtures)
#include "tst_fixtures.moc"
