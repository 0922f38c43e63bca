// Every call that may reach the server runs on the client library's own thread while the asking
// thread waits, bounded by its CallBound: the records come across in batches, a long statement is
// cancelled in the server, and a server that does not answer is dropped.
#include "SessionTest.h"
#include "db/ClientLibrary.h"
#include "db/ServerCalls.h"
#include "support/AdminConnection.h"
#include "support/OwnServer.h"

#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace kestrel;
using namespace kestrel::db;
using namespace kestrel::test;
using namespace kestrel::test::session;

namespace {

// A statement that keeps the server busy for far longer than any test waits.
const QString endless = QStringLiteral("select count(*) from RDB$FIELDS a, RDB$FIELDS b, "
                                       "RDB$FIELDS c, RDB$FIELDS d");

} // namespace

class TestClientThread : public LiveDatabaseTest {
    Q_OBJECT

private slots:
    void initTestCase() { requireServer(); }

    // A query's records, however many, arrive whole and in order across the batches; a query
    // closed half read starts again from its first record.
    void recordsAcrossBatches_data() {
        QTest::addColumn<int>("count");
        for (const int count : {0, 1, 99, 100, 101, 250})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }
    void recordsAcrossBatches() {
        QFETCH(int, count);
        Working working(valuesDb, server.password());
        Query query(working.db, working.tr);
        query.sql() << "with recursive N (I) as (select 1 from RDB$DATABASE union all "
                       "select I + 1 from N where I < :Last) "
                       "select I from N where I <= :Last";
        query.addField("I", 10);
        query.setParam("Last", QString::number(count));
        QStringList expected;
        for (int i = 1; i <= count; ++i)
            expected << QString::number(i);
        query.open();
        for (int i = 0; i < 150 && !query.eof(); ++i)
            query.next();
        query.close();
        QStringList read = readAll(query, "I");
        for (QString& value : read)
            value = value.trimmed();
        QCOMPARE(read, expected);
    }

    // Cancelled by the bound, a statement the server is busy with fails with the server's
    // "operation was cancelled" (Error::Kind::Cancelled) soon after, and the connection goes on
    // serving.
    void cancelEndsAStatementInTheServer() {
        Working working(valuesDb, server.password());
        const CallBound bound(300, 60000);
        QElapsedTimer time;
        time.start();
        std::optional<Error> failure;
        try {
            Query query(working.db, working.tr);
            query.sql() << endless;
            query.open();
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QVERIFY2(failure->codes().has(isc_cancelled), qPrintable(failure->message()));
        QCOMPARE(failure->kind(), Error::Kind::Cancelled);
        QVERIFY2(time.elapsed() >= 300 && time.elapsed() < 5000,
                 qPrintable(QString::number(time.elapsed())));
        QVERIFY(working.db.connected());
        Query again(working.db, working.tr);
        again.sql() << "select N from V";
        again.addField("N", 10);
        QCOMPARE(readAll(again, "N"), QStringList{"-0.05"});
    }

    // Threads of their own (OwnThreadCalls), each on its own connection, call the library at
    // once: a query on one is answered while another's statement keeps the server busy, where on
    // the shared client thread it would wait behind it; the busy one is then cancelled from
    // another thread.
    void ownThreadsCallAtOnce() {
        Database busyDb;
        busyDb.setDatabaseName(valuesDb);
        busyDb.setLogin(server.user(), server.password());
        std::atomic<bool> busyDone{false};
        std::optional<Error> busyFailure;
        std::thread busy([&] {
            const OwnThreadCalls own;
            try {
                busyDb.setConnected(true);
                Transaction tr(busyDb);
                tr.setActive(true);
                Query query(busyDb, tr);
                query.sql() << endless;
                query.open();
            } catch (const Error& error) {
                busyFailure = error;
            }
            busyDone = true;
        });
        // The busy statement is in the server (seen from a connection of the test's own).
        AdminConnection watcher(valuesDb, server.user(), server.password());
        const QString running = "select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                "MON$ATTACHMENT_ID <> CURRENT_CONNECTION and "
                                "MON$SQL_TEXT containing 'RDB$FIELDS d'";
        QTRY_VERIFY_WITH_TIMEOUT(watcher.column(running) == QStringList{"1"} || busyDone, 20000);
        QVERIFY2(!busyDone, busyFailure ? qPrintable(busyFailure->message()) : "ended");

        QStringList read;
        std::thread quick([&] {
            const OwnThreadCalls own;
            try {
                Working working(valuesDb, server.password());
                Query query(working.db, working.tr);
                query.sql() << "select N from V";
                query.addField("N", 10);
                read = readAll(query, "N");
            } catch (const Error& error) {
                read = QStringList{error.message()};
            }
        });
        quick.join();
        QCOMPARE(read, QStringList{"-0.05"});
        QVERIFY(!busyDone);
        busyDb.cancelOperation();
        busy.join();
        QVERIFY(busyFailure);
        QCOMPARE(busyFailure->kind(), Error::Kind::Cancelled);
    }

    // A server that has stopped answering (SIGSTOP) takes no cancel: the bound then drops the
    // connection, and the call fails at once as a lost connection.
    void frozenServerIsDropped() {
        OwnServer own;
        const QString path = own.remotePath(QStringLiteral("frozen.fdb"));
        AdminConnection::create(path, server.user(), own.password(), 1);
        Working working(path, own.password());
        const CallBound bound(200, 1000);
        own.freeze();
        QElapsedTimer time;
        time.start();
        std::optional<Error> failure;
        try {
            working.run(QStringLiteral("create table T (ID integer)"));
        } catch (const Error& error) {
            failure = error;
        }
        const qint64 ended = time.elapsed();
        own.thaw();
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Error::Kind::ConnectionLost);
        QVERIFY2(ended >= 1200 && ended < 4000, qPrintable(QString::number(ended)));
    }

    // An attach has nothing to cancel in the server: cancelled, it is abandoned at once, with no
    // time-out set as with one, and told as cancelled; the attach the server answers later is
    // detached again, and the next connection is made at once (nothing left waiting in the way).
    void cancelledAttachIsAbandoned_data() {
        QTest::addColumn<int>("timeout");
        QTest::newRow("no time-out") << 0;
        QTest::newRow("time-out 30 s") << 30;
    }
    void cancelledAttachIsAbandoned() {
        QFETCH(int, timeout);
        OwnServer own;
        const QString path = own.remotePath(QStringLiteral("late.fdb"));
        AdminConnection admin = AdminConnection::create(path, server.user(), own.password(), 1);
        // Every attach the server lets in leaves a line.
        admin.run({QStringLiteral("create table LOGINS (ID integer)"),
                   QStringLiteral("create trigger LOGGED on connect as begin "
                                  "insert into LOGINS values (current_connection); end")});
        const auto count = [&](const QString& select) { return admin.column(select).value(0); };
        const QString logins = QStringLiteral("select count(*) from LOGINS");
        const QString others = QStringLiteral(
            "select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
            "and MON$SYSTEM_FLAG = 0");
        QCOMPARE(count(logins), QStringLiteral("0"));
        own.freeze();
        std::optional<CallBound> bound;
        bound.emplace(200, 1000);
        Database db;
        db.setDatabaseName(path);
        db.setLogin(QStringLiteral("SYSDBA"), own.password());
        db.setConnectTimeout(timeout);
        QElapsedTimer asked;
        asked.start();
        QCOMPARE(errorOf([&] { db.setConnected(true); }), QStringLiteral("Соединение отменено"));
        QVERIFY2(asked.elapsed() < 1000, qPrintable(QString::number(asked.elapsed())));
        QVERIFY(!db.connected());

        own.thaw();
        bound.reset();
        // The abandoned attach is let in once the server runs again, then detached.
        QTRY_COMPARE_WITH_TIMEOUT(count(logins), QStringLiteral("1"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(count(others), QStringLiteral("0"), 10000);
        db.setConnected(true);
        QVERIFY(db.connected());
        QCOMPARE(count(others), QStringLiteral("1"));
        db.setConnected(false);
    }
};

QTEST_GUILESS_MAIN(TestClientThread)
#include "tst_clientthread.moc"
