// Two sessions, or a session and an administrator's own tool, on one database of the private
// server: every reading shows what is committed now, and a change of rights another session
// holds is answered within the lock time-out with a message that says so, the boxes left as
// the server holds them.
#include "RecordingView.h"
#include "core/Error.h"
#include "db/ClientLibrary.h"
#include "editor/CatalogQueries.h"
#include "editor/PrivilegeStatement.h"
#include "editor/StatementHost.h"
#include "session/Session.h"
#include "settings/RegistryStore.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrel;
using editor::Box;
namespace fx = kestrel::test::fixtures;

class TestConcurrency : public QObject {
    Q_OBJECT
    test::TestServer server;

    struct Connected {
        session::Session session;
        QTemporaryDir settings;
        settings::RegistryStore store{settings.path()};
        test::RecordingView view{session};

        Connected(const QString& path, const test::TestServer& server, const QString& user) {
            view.chosen = user;
            view.connect({QString(), path, server.user(), server.password()}, store);
        }
        editor::TfrTable& row(const QString& name) {
            for (int i = 0; i < session.rows().count(); ++i)
                if (editor::withoutTrailingBlanks(session.rows().at(i).laTableName.caption) == name)
                    return session.rows().at(i);
            throw Error(QStringLiteral("no row for ") + name);
        }
    };

    QString database(const QStringList& sql) {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("together")));
        fx::createWorkingDatabase(server, path, 3);
        fx::runSql(server, path, sql, 3);
        return path;
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    // A revoke another tool committed is seen by the next reading of the row and of all rows;
    // a table dropped after the copy's preview is not granted.
    void committedChangesAreSeen() {
        const QString path =
            database({"grant select, insert on ORDERS to MARY", "grant select on PRODUCT to ANNA",
                      "create table SCRATCH (ID integer)", "grant select on SCRATCH to ANNA"});
        Connected c(path, server, QStringLiteral("MARY"));
        editor::TfrTable& orders = c.row(QStringLiteral("ORDERS"));
        QCOMPARE(test::boxesOf(orders), QStringLiteral("SI"));

        fx::runSql(server, path, {"revoke select on ORDERS from MARY"}, 3);
        c.session.rereadRow(orders.index());
        QCOMPARE(test::boxesOf(orders), QStringLiteral("I"));
        fx::runSql(server, path, {"revoke insert on ORDERS from MARY"}, 3);
        c.session.readPrivileges(QStringLiteral("MARY"));
        QCOMPARE(test::boxesOf(orders), QStringLiteral("-"));
        orders.click(Box::S); // the grant goes through: nothing stale stands in its way
        c.session.commitWork();
        QCOMPARE(fx::privilegesOf(server, path, "MARY"), QSet<QString>{"ORDERS:S"});

        const QStringList copy = c.session.copyStatementsFrom(QStringLiteral("ANNA"));
        QCOMPARE(copy.size(), 2);
        fx::runSql(server, path, {"drop table SCRATCH"}, 3);
        try {
            c.session.sendAllOrNone(copy);
            QFAIL("a grant on a dropped table was sent");
        } catch (const Error& refused) {
            QVERIFY2(refused.message().contains(QStringLiteral("SCRATCH")),
                     qPrintable(refused.message()));
            QVERIFY(!refused.codes().engine.isEmpty()); // the server's codes stay with it
            QVERIFY(refused.codes().sql < 0);
        }
        c.session.commitWork();
        QCOMPARE(fx::privilegesOf(server, path, "MARY"), QSet<QString>{"ORDERS:S"});
        for (const fx::PrivilegeRecord& record : fx::privilegeTable(server, path))
            QVERIFY2(record.object != QLatin1String("SCRATCH"), qPrintable(record.user));
    }

    // Two sessions untick the same box: the second is answered within the lock time-out, told
    // that another session holds those rights, and shows what the server holds; once the first
    // commits, a reading shows the box unticked.
    void conflictIsAnsweredInTime() {
        const QString path = database({"grant select on ORDERS to MARY"});
        Connected first(path, server, QStringLiteral("MARY"));
        Connected second(path, server, QStringLiteral("MARY"));
        first.row(QStringLiteral("ORDERS")).click(Box::S);
        QVERIFY(!first.row(QStringLiteral("ORDERS")).checked(Box::S));

        editor::TfrTable& orders = second.row(QStringLiteral("ORDERS"));
        QVERIFY(orders.checked(Box::S)); // not committed by the first yet
        QElapsedTimer waited;
        waited.start();
        Error::Kind kind = Error::Kind::Other;
        Error::Codes codes;
        QString message;
        try {
            orders.click(Box::S);
        } catch (const Error& error) {
            kind = error.kind();
            codes = error.codes();
            message = error.message();
        }
        QVERIFY2(waited.elapsed() < (session::Session::LockTimeoutSeconds + 5) * 1000,
                 qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(kind, Error::Kind::LockConflict);
        // The server's codes: the grant failed, for a deadlock (the lock time-out says so).
        QCOMPARE(codes.engine.value(0), isc_no_meta_update);
        QVERIFY(codes.has(isc_deadlock));
        QCOMPARE(codes.sql, -607);
        QVERIFY2(message.contains(editor::lockConflictNote(
                     QStringLiteral("revoke Select on \"ORDERS\" from \"MARY\""))),
                 qPrintable(message));
        QVERIFY(orders.checked(Box::S));
        QCOMPARE(second.session.host().sent(), QStringList());

        first.session.commitWork();
        second.session.readPrivileges(QStringLiteral("MARY"));
        QVERIFY(!orders.checked(Box::S));
        second.session.commitWork();
        QCOMPARE(fx::privilegesOf(server, path, "MARY"), QSet<QString>());
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
