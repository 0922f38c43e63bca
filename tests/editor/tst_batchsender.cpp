// Statements sent in EXECUTE BLOCKs through the program's own statement component (sqExec) on a
// working database of the private server: what takes effect, what is sent, and which failure ends
// the sending.
#include "EditorSession.h"

#include "core/Error.h"
#include "editor/BatchSender.h"
#include "support/AdminConnection.h"
#include "support/TestServer.h"

#include <QTest>
#include <QThread>
#include <chrono>
#include <thread>

using namespace kestrel;
using namespace kestrel::editor;
using namespace kestrel::test;

namespace {

QString grantee(int index) {
    return QStringLiteral("BATCH%1").arg(index, 3, 10, QLatin1Char('0'));
}

// "grant select on CUSTOMER to BATCH000" ..., with the statement at `failing` on a table that
// does not exist.
QStringList grants(int count, int failing = -1) {
    QStringList statements;
    for (int i = 0; i < count; ++i)
        statements << QStringLiteral("grant select on %1 to %2")
                          .arg(i == failing ? "NOSUCH" : "CUSTOMER", grantee(i));
    return statements;
}

// The BATCH grantees that hold a privilege, after a commit.
QSet<QString> holders(EditorSession& session) {
    QSet<QString> names;
    for (const QString& entry : session.committedPrivilegeTable())
        if (entry.startsWith(QLatin1String("BATCH")))
            names << entry.section(':', 0, 0);
    return names;
}

QSet<QString> grantees(int first, int end) {
    QSet<QString> names;
    for (int i = first; i < end; ++i)
        names << grantee(i);
    return names;
}

// Whether a text sent names a grantee from `first` on, other than a block that also names
// `except`'s (the block that failed, undone by the server).
bool sentFrom(const kestrel::test::RecordingHost& host, int first, int count, int except = -1) {
    for (const QString& text : host.sent) {
        if (except >= 0 && text.startsWith(QLatin1String("execute block")) &&
            text.contains(grantee(except)))
            continue;
        for (int i = first; i < count; ++i)
            if (text.contains(grantee(i)))
                return true;
    }
    return false;
}

BatchSender senderFor(EditorSession& session) {
    return BatchSender([&session](const QString& sql) { session.host.execStatement(sql); });
}

} // namespace

class tst_batchsender : public QObject {
    Q_OBJECT

    TestServer server;

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    void allTakeEffect_data() {
        QTest::addColumn<int>("dialect");
        QTest::newRow("dialect 1") << 1;
        QTest::newRow("dialect 3") << 3;
    }
    void allTakeEffect() {
        QFETCH(int, dialect);
        EditorSession session(server, {}, dialect);
        BatchSender sender = senderFor(session);
        sender.setLimits(50, BatchBytes);
        QList<int> progress;
        sender.setProgress([&](int done, int total) {
            QCOMPARE(total, 120);
            progress << done;
        });

        const BatchResult result = sender.send(grants(120));
        QVERIFY2(!result.failed(), qPrintable(result.failureMessage()));
        QCOMPARE(result.sent, 120);
        QCOMPARE(result.total, 120);
        QVERIFY(!result.cancelled);
        QCOMPARE(progress, (QList<int>{50, 100, 120}));
        QCOMPARE(session.host.sent.size(), 3);
        QCOMPARE(session.host.sent.first(), executeBlock(grants(120).mid(0, 50)));
        QCOMPARE(holders(session), grantees(0, 120));
    }

    // A statement that fails ends the sending with its own failure, as if all had been sent one
    // at a time: the ones before it are kept, the ones after it are never sent.
    void failureKeepsTheStatementsBefore_data() {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("failing");
        QTest::newRow("middle of a block") << 1 << 120 << 75;
        QTest::newRow("middle of a block, dialect 3") << 3 << 120 << 75;
        QTest::newRow("first of a later block") << 1 << 120 << 50;
        QTest::newRow("last of a block") << 1 << 120 << 99;
        QTest::newRow("the very first") << 1 << 120 << 0;
        QTest::newRow("the last, alone in its batch") << 3 << 101 << 100;
    }
    void failureKeepsTheStatementsBefore() {
        QFETCH(int, dialect);
        QFETCH(int, count);
        QFETCH(int, failing);
        EditorSession session(server, {}, dialect);
        BatchSender sender = senderFor(session);
        sender.setLimits(50, BatchBytes);
        const QStringList statements = grants(count, failing);

        const BatchResult result = sender.send(statements);
        QVERIFY(result.failed());
        QCOMPARE(result.sent, failing);
        QVERIFY(!result.cancelled);
        QCOMPARE(session.host.sent.last(), statements[failing]);
        QVERIFY(!sentFrom(session.host, failing + 1, count, failing));

        // The failure is the statement's own, as sending it alone gives it.
        QString alone;
        try {
            session.host.execStatement(statements[failing]);
        } catch (const Error& error) {
            alone = error.message();
        }
        QVERIFY(alone.contains(QLatin1String("NOSUCH")));
        QCOMPARE(result.failureMessage(), alone);
        QVERIFY_THROWS_EXCEPTION(Error, result.rethrowFailure());

        QCOMPARE(holders(session), grantees(0, failing));
    }

    // A block waiting on another session's lock, cancelled from another thread (as the window's
    // Отмена does) or cut off by dropping the connection, ends the sending at once with its
    // failure: none of its statements is sent again alone, and none after it.
    void cancelledBlockIsNotSentAgain_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("cancelled") << false;
        QTest::newRow("connection dropped") << true;
    }
    void cancelledBlockIsNotSentAgain() {
        QFETCH(bool, drop);
        EditorSession session(server, {"grant select on ORDERS to BATCH001"});
        kestrel::test::AdminConnection other(session.path(), server.user(), server.password());
        other.runUncommitted({"revoke select on ORDERS from BATCH001"});
        QStringList statements = grants(3);
        statements.insert(1, QStringLiteral("revoke select on ORDERS from BATCH001"));
        BatchSender sender = senderFor(session);
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            session.dbMain.cancelOperation(drop);
        });
        const BatchResult result = sender.send(statements);
        canceller.join();
        QVERIFY(result.failed());
        QCOMPARE(result.cancelled, !drop);
        QCOMPARE(result.sent, 0);
        QCOMPARE(result.attempted, 4);
        try {
            result.rethrowFailure();
        } catch (const Error& error) {
            QCOMPARE(error.kind(), drop ? Error::Kind::ConnectionLost : Error::Kind::Cancelled);
        }
        QCOMPARE(session.host.sent, QStringList{executeBlock(statements)});
        other.rollBack();
        if (!drop)
            QCOMPARE(holders(session), QSet<QString>{grantee(1)}); // as before the block
    }

    // The stop check ends the sending between batches; what was sent stays.
    void stopBetweenBatches_data() {
        QTest::addColumn<int>("stopAt"); // the done count at which the check says stop
        QTest::newRow("after two blocks") << 100;
        QTest::newRow("before the first") << 0;
    }
    void stopBetweenBatches() {
        QFETCH(int, stopAt);
        EditorSession session(server);
        BatchSender sender = senderFor(session);
        sender.setLimits(50, BatchBytes);
        int done = 0;
        sender.setProgress([&](int d, int) { done = d; });
        int asked = 0;
        sender.setStopCheck([&] {
            ++asked;
            return done >= stopAt;
        });

        const BatchResult result = sender.send(grants(200));
        QVERIFY(result.cancelled);
        QVERIFY(!result.failed());
        QCOMPARE(result.sent, stopAt);
        QCOMPARE(asked, stopAt / 50 + 1);
        QVERIFY(!sentFrom(session.host, stopAt, 200));
        QCOMPARE(holders(session), grantees(0, stopAt));
    }

    // Blocks whose statements take longer than the time budget make the next ones smaller,
    // down to the fewest; what a block costs whatever its size (a round trip) does not count,
    // once two blocks of different sizes have told it. (A server that takes a given time for a
    // block cannot be had: `execute` here moves a clock of the test's own by that time.)
    void slowBlocksGetSmaller_data() {
        QTest::addColumn<int>("perBlock");     // microseconds
        QTest::addColumn<int>("perStatement"); // microseconds
        QTest::addColumn<int>("statements");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("a block always slow") << 30000 << 0 << 450 << QList<int>{200, 100, 150};
        QTest::newRow("statements slow") << 0 << 300 << 450 << QList<int>{200, 100, 50, 50, 50};
        QTest::newRow("statements slow to the fewest")
            << 0 << 1000 << 450 << QList<int>{200, 100, 50, 25, 25, 25, 25};
        QTest::newRow("a round trip of 30 ms and fast statements")
            << 30000 << 200 << 450 << QList<int>{200, 100, 100, 50};
        QTest::newRow("fast") << 0 << 50 << 450 << QList<int>{200, 200, 50};
    }
    void slowBlocksGetSmaller() {
        QFETCH(int, perBlock);
        QFETCH(int, perStatement);
        QFETCH(int, statements);
        QFETCH(QList<int>, sizes);
        QList<int> sent;
        std::chrono::steady_clock::time_point now{};
        BatchSender sender([&](const QString& sql) {
            const int size = int(sql.count(QLatin1String("execute statement ")));
            sent << size;
            now += std::chrono::microseconds(perBlock + size * perStatement);
        });
        sender.setClock([&] { return now; });
        sender.setTimeBudget(std::chrono::milliseconds(20), 25);
        const BatchResult result = sender.send(grants(statements));
        QCOMPARE(result.sent, statements);
        QCOMPARE(sent, sizes);
    }

    // Blocks are cut by their text's size too; a statement too long for any block goes alone.
    void blocksStayWithinTheTextLimit() {
        EditorSession session(server);
        BatchSender sender = senderFor(session);
        QStringList statements;
        for (int i = 0; i < 300; ++i) {
            const int blanks = i == 150 ? BatchBytes + 10 : 400;
            statements << QStringLiteral("grant select on CUSTOMER%1to %2")
                              .arg(QString(blanks, QLatin1Char(' ')), grantee(i));
        }

        const BatchResult result = sender.send(statements);
        QVERIFY2(!result.failed(), qPrintable(result.failureMessage()));
        QCOMPARE(result.sent, 300);
        QVERIFY(session.host.sent.size() > 3); // 300 in blocks of 200 would be 2
        QVERIFY(session.host.sent.contains(statements[150]));
        for (const QString& text : session.host.sent)
            if (text != statements[150])
                QVERIFY(text.toUtf8().size() <= BatchBytes);
        QCOMPARE(holders(session), grantees(0, 300));
    }

    // A block can fail where none of its statements does (here one longer than the server takes,
    // 10 MB, made of statements of 300 KB): its statements then all go alone, and the sending
    // goes on.
    void blockFailingAloneIsSentStatementByStatement() {
        EditorSession session(server);
        BatchSender sender = senderFor(session);
        sender.setLimits(50, 100'000'000);
        QStringList statements;
        for (int i = 0; i < 35; ++i) // 10.5 MB in all
            statements << QStringLiteral("grant select on CUSTOMER%1to %2")
                              .arg(QString(300'000, QLatin1Char(' ')), grantee(i));
        statements += grants(40).mid(35);

        const BatchResult result = sender.send(statements);
        QVERIFY2(!result.failed(), qPrintable(result.failureMessage()));
        QCOMPARE(result.sent, 40);
        QCOMPARE(session.host.sent.size(), 1 + 40);
        QCOMPARE(session.host.sent.mid(1), statements);
        QCOMPARE(holders(session), grantees(0, 40));
    }

    // A ' in a statement (a delimited name, dialect 3) is doubled inside the block. (Sent alone,
    // such a statement fails, since sqExec prepares in dialect 1; the server runs the statements
    // of a block in the database's dialect.)
    void quoteInAStatement() {
        EditorSession session(server, {QStringLiteral("create table \"Quote'Name\" (ID integer)")},
                              3);
        BatchSender sender = senderFor(session);
        const QStringList statements{
            QStringLiteral("grant select on \"Quote'Name\" to BATCH000"),
            QStringLiteral("grant update on \"Quote'Name\" to \"BATCH001\""),
        };
        const BatchResult result = sender.send(statements);
        QVERIFY2(!result.failed(), qPrintable(result.failureMessage()));
        QCOMPARE(
            session.host.sent,
            QStringList{"execute block as begin\n"
                        "execute statement 'grant select on \"Quote''Name\" to BATCH000';\n"
                        "execute statement 'grant update on \"Quote''Name\" to \"BATCH001\"';\n"
                        "end"});
        const QStringList table = session.committedPrivilegeTable();
        QVERIFY(table.contains(QStringLiteral("BATCH000:Quote'Name:S:0")));
        QVERIFY(table.contains(QStringLiteral("BATCH001:Quote'Name:U:0")));
    }
};

QTEST_GUILESS_MAIN(tst_batchsender)
#include "tst_batchsender.moc"
