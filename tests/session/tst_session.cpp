// The connection sequence and the session's life without a window, against the private server:
// what the session asks of its view, the rows it makes, what it saves, what it commits.
#include "RecordingView.h"
#include "core/Error.h"
#include "db/StatusVector.h"
#include "editor/CatalogQueries.h"
#include "editor/DdlPrivilege.h"
#include "session/Session.h"
#include "settings/ConnectionSettings.h"
#include "settings/RegistryStore.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace kestrel;
using editor::Box;
using editor::ObjectKind;
using test::padded;
namespace fx = kestrel::test::fixtures;

using test::boxesOf;
using test::RecordingView;

class TestSession : public QObject {
    Q_OBJECT
    test::TestServer server;
    QString security; // JOHN, ANNA, SYSDBA
    QTemporaryDir settingsFolder;

    QString freshWorking() {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("working")));
        fx::createWorkingDatabase(server, path, 1);
        fx::runSql(server, path,
                   {QStringLiteral("grant select on CUSTOMER to ANNA"),
                    QStringLiteral("grant all on ORDERS to ANNA"),
                    QStringLiteral("grant execute on procedure ADD_ORDER to ANNA")});
        return path;
    }

    session::ConnectionParameters parameters(const QString& working) const {
        return {security, working, server.user(), server.password()};
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"JOHN", "ANNA", "SYSDBA"});
    }

    // What the connection read, the rows it made of it in the queries' order, the first user's
    // privileges read, the settings saved.
    void connectReadsInOrder() {
        const QString working = freshWorking();
        session::Session session;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView view(session);
        view.chosen = QStringLiteral("ANNA");
        view.connect(parameters(working), store);

        QCOMPARE(view.users, (QStringList{"JOHN", "ANNA", "SYSDBA"}));
        QCOMPARE(view.user, QStringLiteral("ANNA"));
        QCOMPARE(session.readText(), std::optional<QString>(QStringLiteral("ANNA")));
        // The objects, then the DDL privileges' rows.
        const QStringList ddl = editor::ddlPrivilegeCaptions(session.odsMajorVersion());
        const int rows = 6 + int(ddl.size());
        QCOMPARE(int(view.read.objects.size()), rows);
        QCOMPARE(session.rows().count(), rows);
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(session.rows().at(i).laTableName.caption, view.read.objects[size_t(i)].name);
            QCOMPARE(session.rows().at(i).Kind, view.read.objects[size_t(i)].kind);
        }
        for (int i = 0; i < int(ddl.size()); ++i)
            QCOMPARE(view.read.objects[size_t(6 + i)].name, ddl[i]);
        QCOMPARE(view.read.dialect, session.dialect());
        QCOMPARE(view.read.ods, session.odsMajorVersion());

        const QStringList names = {"CUSTOMER", "CUSTOMER_LIST", "ORDERS",
                                   "PRODUCT",  "ADD_ORDER",     "GET_CUSTOMER"};
        // Each caption is the server's name, blank-padded as wide as the database's ODS makes
        // names (31 characters on Firebird 3, 63 on Firebird 4).
        const int width = editor::nameFieldWidth(fx::odsMajorOf(server, working));
        QCOMPARE(session.rows().count() - rows + 6, names.size()); // the objects' rows
        for (int i = 0; i < names.size(); ++i) {
            const editor::TfrTable& row = session.rows().at(i);
            QCOMPARE(row.laTableName.caption, padded(names[i], width));
            QCOMPARE(row.Kind, i < 4 ? ObjectKind::TableOrView : ObjectKind::Procedure);
            QCOMPARE(row.index(), i);
            QCOMPARE(row.width, 272);
        }
        QCOMPARE(boxesOf(session.rows().at(0)), QStringLiteral("S"));
        QCOMPARE(boxesOf(session.rows().at(2)), QStringLiteral("SUIDRA"));
        QCOMPARE(boxesOf(session.rows().at(4)), QStringLiteral("X"));

        QVERIFY(!session.dbISC4().connected());
        QVERIFY(session.dbMain().connected());
        QVERIFY(session.trMain().active());
        settings::ConnectionFields saved;
        settings::loadConnectionSettings(store, saved);
        QCOMPARE(saved.isc4Path, security);
        QCOMPARE(saved.dbPath, working);
        QCOMPARE(saved.login, server.user());
    }

    // A step that fails ends the sequence with its text; what came before stays, nothing after
    // it runs, nothing is saved.
    void failureEndsTheSequence() {
        const QString missing = server.remotePath(server.uniqueFileName(QStringLiteral("none")));
        QTemporaryDir folder;
        settings::RegistryStore store(folder.path());
        session::Session session;
        RecordingView view(session);
        const QString message = test::errorOf([&] { view.connect(parameters(missing), store); });
        QVERIFY2(message.contains(QStringLiteral("I/O error")), qPrintable(message));
        QCOMPARE(session.rows().count(), 0);
        QVERIFY(!session.dbISC4().connected());
        QVERIFY(!session.dbMain().connected());
        settings::ConnectionFields saved;
        settings::loadConnectionSettings(store, saved);
        QVERIFY(saved.dbPath != missing);
    }

    // A name no grantee can have (one character longer than the security database's ODS
    // allows: 31 on ODS 12, 63 on ODS 13), sorted first, is left out and told; a name of
    // exactly that length is kept; the rest of the list works.
    void overLongUserNameIsLeftOut() {
        const QString users = server.remotePath(server.uniqueFileName(QStringLiteral("longuser")));
        fx::createSecurityDatabase(server, users, {});
        const int limit = session::Session::maxUserNameLength(fx::odsMajorOf(server, users));
        QCOMPARE(limit, editor::nameFieldWidth(fx::odsMajorOf(server, users)));
        const QString longName(limit + 1, QLatin1Char('A'));
        const QString longest(limit, QLatin1Char('B'));
        fx::runSql(server, users,
                   {"insert into USERS values ('" + longName + "')",
                    QStringLiteral("insert into USERS values ('ANNA')"),
                    "insert into USERS values ('" + longest + "')"});
        session::Session session;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView view(session);
        view.connect({users, freshWorking(), server.user(), server.password()}, store);
        QCOMPARE(session.userNameLimit(), limit);
        QCOMPARE(view.users, (QStringList{"ANNA", longest}));
        QCOMPARE(session.skippedUsers(), QStringList{longName});
        QCOMPARE(view.user, QStringLiteral("ANNA"));
        QCOMPARE(boxesOf(session.rows().at(0)), QStringLiteral("S"));
    }

    // A failure after the rows are made (the settings cannot be saved) leaves no connection
    // and no rows that could send a statement.
    void lateFailureLeavesNoConnection() {
        const QString working = freshWorking();
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("Quillon")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the settings folder must be
        blocker.close();
        settings::RegistryStore store(folder.filePath(QStringLiteral("Quillon/Kestrel")));
        session::Session session;
        RecordingView view(session);
        const QString message = test::errorOf([&] { view.connect(parameters(working), store); });
        QVERIFY2(message.startsWith(QStringLiteral("Failed to create key")), qPrintable(message));
        // It failed after the reading.
        QCOMPARE(session.readText(), std::optional<QString>(QStringLiteral("JOHN")));
        QCOMPARE(session.rows().count(), 0);
        QVERIFY(!session.dbMain().connected());
        QVERIFY(!session.trMain().active());
        QVERIFY(!session.dbISC4().connected());
    }

    // A click's statement goes from the row through the session's host to sqExec, naming the
    // view's user; the next connection attempt commits it.
    void disconnectCommitsTheRowsWork() {
        const QString working = freshWorking();
        session::Session session;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView view(session);
        view.connect(parameters(working), store);
        session.readPrivileges(QStringLiteral("JOHN"));
        session.rows().at(3).click(Box::D); // PRODUCT
        QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>());

        session.disconnect();
        QCOMPARE(session.rows().count(), 0);
        QVERIFY(!session.dbMain().connected());
        QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>{"PRODUCT:D"});
        QCOMPARE(outcomesOf(session.log()), QStringLiteral("c1"));
    }

    // Two copies grant on the same table and both keep their work: each reads what is
    // committed, so neither commit is refused. A refused commit at disconnecting (the commit
    // guard) rolls the work back; the statements lost are told, and sent again on a fresh
    // transaction they all hold.
    void copiesLoseNothingSilently() {
        const QString working = freshWorking();
        fx::installCommitGuard(server, working);
        session::Session first;
        session::Session second;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView firstView(first);
        RecordingView secondView(second);
        firstView.connect(parameters(working), store);
        secondView.connect(parameters(working), store);
        first.host().execStatement(QStringLiteral("grant select on PRODUCT to JOHN"));
        second.host().execStatement(QStringLiteral("grant delete on PRODUCT to ZOE"));
        first.disconnect();
        QVERIFY(first.lostStatements().isEmpty());
        second.commitWork();
        QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>{"PRODUCT:S"});
        QCOMPARE(fx::privilegesOf(server, working, "ZOE"), QSet<QString>{"PRODUCT:D"});

        const QStringList work = {QStringLiteral("grant update on PRODUCT to MARY"),
                                  QStringLiteral("grant select on ORDERS to MARY"),
                                  fx::armCommitGuardSql()};
        for (const QString& sql : work)
            second.host().execStatement(sql);
        const QString message = test::errorOf([&] { second.disconnect(); });
        QVERIFY2(message.contains(fx::commitGuardMessage()), qPrintable(message));
        QCOMPARE(second.lostStatements(), work);
        QVERIFY(!second.dbMain().connected());
        QCOMPARE(fx::privilegesOf(server, working, "MARY"), QSet<QString>());

        second.resend(second.lostStatements().mid(0, 2));
        QCOMPARE(fx::privilegesOf(server, working, "MARY"),
                 (QSet<QString>{"PRODUCT:U", "ORDERS:S"}));
        QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>{"PRODUCT:S"});
    }

    // The log's outcomes as letters: d done, f refused, r rolled back, c<n> committed.
    static QString outcomesOf(const session::StatementLog& log) {
        QStringList letters;
        for (const session::LoggedStatement& entry : log.entries()) {
            switch (entry.outcome) {
            case session::StatementOutcome::Done:
                letters << QStringLiteral("d");
                break;
            case session::StatementOutcome::Refused:
                letters << QStringLiteral("f");
                break;
            case session::StatementOutcome::RolledBack:
                letters << QStringLiteral("r");
                break;
            case session::StatementOutcome::Committed:
                letters << QStringLiteral("c%1").arg(entry.commit);
                break;
            }
        }
        return letters.join(u' ');
    }

    // Commit now keeps the connection and makes the work so far the server's; roll back now
    // undoes what came after, and the rows read again show the server's state. Both leave a
    // working transaction for the next statement; the statements' outcomes follow.
    void commitAndRollBackNow() {
        const QString working = freshWorking();
        session::Session session;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView view(session);
        view.chosen = QStringLiteral("ANNA");
        view.connect(parameters(working), store);
        editor::TfrTable& customer = session.rows().at(0);
        editor::TfrTable& product = session.rows().at(3);
        customer.click(Box::U);
        QVERIFY(!test::errorOf([&] {
                     session.host().execStatement(QStringLiteral("grant select on NOSUCH to ANNA"));
                 }).isNull());
        session.commitWork();
        QVERIFY(session.dbMain().connected());
        QVERIFY(session.trMain().active());
        QVERIFY(session.host().sent().isEmpty());
        QVERIFY(fx::privilegesOf(server, working, "ANNA").contains("CUSTOMER:U"));

        product.click(Box::I);
        product.click(Box::D);
        QCOMPARE(boxesOf(product), QStringLiteral("ID"));
        session.rollbackWork();
        QVERIFY(session.trMain().active());
        QCOMPARE(boxesOf(product), QStringLiteral("ID")); // until read again
        session.readPrivileges(QStringLiteral("ANNA"));
        QCOMPARE(boxesOf(product), QStringLiteral("-"));
        QCOMPARE(boxesOf(customer), QStringLiteral("SU"));
        QCOMPARE(outcomesOf(session.log()), QStringLiteral("c1 f r r"));
        QCOMPARE(session.log().at(1).message,
                 QStringLiteral(
                     "unsuccessful metadata update; GRANT failed; Table NOSUCH does not exist"));

        product.click(Box::S);
        session.disconnect(); // the commit of a new connection attempt
        QCOMPARE(outcomesOf(session.log()), QStringLiteral("c1 f r r c2"));
        const QSet<QString> held = fx::privilegesOf(server, working, "ANNA");
        QVERIFY(held.contains("PRODUCT:S"));
        QVERIFY(!held.contains("PRODUCT:I") && !held.contains("PRODUCT:D"));
    }

    // A refused commit now is rolled back: the statements are lost (and told), the log marks
    // them rolled back, and a new transaction can be started; sent again they are committed.
    void refusedCommitNow() {
        const QString guarded = server.remotePath(server.uniqueFileName(QStringLiteral("guarded")));
        fx::createWorkingDatabase(server, guarded, 1);
        fx::installCommitGuard(server, guarded);
        session::Session session;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView view(session);
        view.connect(parameters(guarded), store);
        session.host().execStatement(QStringLiteral("grant select on PRODUCT to MARY"));
        session.host().execStatement(fx::armCommitGuardSql());

        const QString message = test::errorOf([&] { session.commitWork(); });
        QVERIFY2(message.contains(fx::commitGuardMessage()), qPrintable(message));
        QCOMPARE(session.lostStatements(),
                 (QStringList{"grant select on PRODUCT to MARY", fx::armCommitGuardSql()}));
        QCOMPARE(outcomesOf(session.log()), QStringLiteral("r r"));
        QVERIFY(!session.trMain().active());
        session.beginWork();
        QVERIFY(session.trMain().active());
        QCOMPARE(fx::privilegesOf(server, guarded, "MARY"), QSet<QString>());

        session.resend({QStringLiteral("grant select on PRODUCT to MARY")});
        QCOMPARE(outcomesOf(session.log()), QStringLiteral("r r c1"));
        QCOMPARE(fx::privilegesOf(server, guarded, "MARY"), QSet<QString>{"PRODUCT:S"});
    }

    // A statement that finds the connection lost is refused, and the statements before it,
    // which the server rolled back, are marked so. The failure says so by its kind and the
    // server's codes; the log keeps its reason, not the note that tells the user to connect
    // again. The failure says so by its kind and the
    // server's codes; the log keeps its reason, not the note that tells the user to connect
    // again.
    void lostConnectionRollsBackTheLog() {
        const QString working = freshWorking();
        session::Session session;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView view(session);
        view.connect(parameters(working), store);
        session.host().execStatement(QStringLiteral("grant select on PRODUCT to MARY"));
        fx::killOtherAttachments(server, working);
        std::optional<Error> lost;
        try {
            session.host().execStatement(QStringLiteral("grant select on ORDERS to MARY"));
        } catch (const Error& failure) {
            lost = failure;
        }
        QVERIFY(lost);
        QCOMPARE(lost->kind(), Error::Kind::ConnectionLost);
        // Firebird 4 adds why it was shut down (killed by someone).
        QCOMPARE(lost->codes().engine.value(0), isc_att_shutdown);
        QCOMPARE(lost->codes().sql, -902);
        QCOMPARE(lost->note(), db::lostConnectionNote());
        QCOMPARE(outcomesOf(session.log()), QStringLiteral("r f"));
        QCOMPARE(session.log().at(1).message, session::failureText(lost->reason()));
        QVERIFY(!session.log().at(1).message.isEmpty());
        QVERIFY(!session.log().at(1).message.contains(db::lostConnectionNote()));
    }

    // At the end a refused commit is reported and rolled back; the other connection still ends.
    void disconnectAllReportsARefusedCommit() {
        const QString guarded = server.remotePath(server.uniqueFileName(QStringLiteral("guarded")));
        fx::createWorkingDatabase(server, guarded, 1);
        fx::installCommitGuard(server, guarded);
        session::Session session;
        settings::RegistryStore store(settingsFolder.path());
        RecordingView view(session);
        view.connect(parameters(guarded), store);
        session.host().execStatement(QStringLiteral("grant select on PRODUCT to MARY"));
        session.host().execStatement(fx::armCommitGuardSql());
        session.dbISC4().setDatabaseName(security);
        session.dbISC4().setLogin(server.user(), server.password());
        session.dbISC4().setConnected(true);

        QStringList reported;
        QStringList lost;
        session.disconnectAll([&](const std::exception& error) {
            reported << messageOf(error);
            lost = session.lostStatements();
        });
        QCOMPARE(reported.size(), 1);
        QCOMPARE(lost, (QStringList{QStringLiteral("grant select on PRODUCT to MARY"),
                                    fx::armCommitGuardSql()}));
        QVERIFY2(reported[0].contains(fx::commitGuardMessage()), qPrintable(reported[0]));
        QVERIFY(!session.dbMain().connected());
        QVERIFY(!session.dbISC4().connected());
        QCOMPARE(fx::privilegesOf(server, guarded, "MARY"), QSet<QString>());
        QCOMPARE(outcomesOf(session.log()), QStringLiteral("r r"));
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
