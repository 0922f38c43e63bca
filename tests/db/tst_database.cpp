#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <cstdio>

using namespace kestrel;
using namespace kestrel::db;
using namespace kestrel::test;

namespace {

const QStringList usersSql{"select USER_NAME from USERS"};
const QStringList tablesSql{
    "select  RDB$RELATION_NAME from RDB$RELATIONS  where RDB$SYSTEM_FLAG <> 1 ",
    "order by RDB$RELATION_NAME"};
const QStringList procsSql{"select  RDB$PROCEDURE_NAME from RDB$PROCEDURES ",
                           "/* where RDB$SYSTEM_FLAG <> 1 */", "order by RDB$PROCEDURE_NAME"};
const QStringList privilegesSql{"select RDB$Relation_Name, RDB$Privilege",
                                "from RDB$User_Privileges ",
                                "where ",
                                "  (RDB$User = :User ) and ",
                                "  (RDB$Object_Type in (0,5) )",
                                "",
                                ""};

QString padded(const QString& name, int width = 31) {
    return name.leftJustified(width, ' ');
}

// A connection set up the way the program sets up its own: the login lines, then connect.
void attach(Database& db, const QString& path, const QString& password) {
    db.setDatabaseName(path);
    db.params().clear();
    db.params() << "user_name=SYSDBA"
                << "password=" + password;
    db.setConnected(true);
}

// The working connection of the program: dbMain, trMain, sqExec and quPrivileges.
struct Working {
    Database db;
    Transaction tr{db};
    Statement exec{db, tr};

    Working(const QString& path, const QString& password) {
        db.setDefaultTransaction(&tr);
        attach(db, path, password);
        tr.setActive(true);
    }

    void run(const QString& statement) {
        exec.sql().clear();
        exec.sql() << statement;
        exec.execQuery();
    }

    // The grantee's rows as the privilege query reads them: "NAME:LETTER", trimmed.
    QSet<QString> privileges(const QString& user) {
        Query query(db, tr);
        query.sql() = privilegesSql;
        query.addField("RDB$RELATION_NAME", 31);
        query.addField("RDB$PRIVILEGE", 6);
        query.setParam("User", user);
        QSet<QString> rows;
        for (query.open(); !query.eof(); query.next())
            rows << query.field("RDB$RELATION_NAME").trimmed() + ":" +
                        query.field("RDB$PRIVILEGE").trimmed();
        query.close();
        return rows;
    }
};

QStringList readAll(Query& query, const QString& column) {
    QStringList values;
    for (query.open(); !query.eof(); query.next())
        values << query.field(column);
    query.close();
    return values;
}

QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return "(no error)";
}

} // namespace

class TstDatabase : public QObject {
    Q_OBJECT

    TestServer server;
    QString valuesDb; // a dialect-1 database for reading values, over TCP

    QString path(bool remote, const QString& stem) const {
        const QString file = server.uniqueFileName(stem);
        return remote ? server.remotePath(file) : server.embeddedPath(file);
    }

    QString workingDb(bool remote, int dialect = 1) const {
        const QString db = path(remote, QStringLiteral("work"));
        fixtures::createWorkingDatabase(server, db, dialect);
        return db;
    }

    static void modes() {
        QTest::addColumn<bool>("remote");
        QTest::newRow("tcp") << true;
        QTest::newRow("embedded") << false;
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        valuesDb = path(true, QStringLiteral("values"));
        fixtures::createDatabase(server, valuesDb, 1);
        fixtures::runSql(
            server, valuesDb,
            {"create table V (FIXED_TEXT char(10), VAR_TEXT varchar(10), N numeric(9,2))",
             QString::fromUtf8("insert into V values ('Иван', 'Иван', -0.05)")});
    }

    void connectionQueriesReadTheirLists_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("dialect");
        QTest::newRow("tcp, dialect 1") << true << 1;
        QTest::newRow("tcp, dialect 3") << true << 3;
        QTest::newRow("embedded, dialect 1") << false << 1;
        QTest::newRow("embedded, dialect 3") << false << 3;
    }
    void connectionQueriesReadTheirLists() {
        QFETCH(bool, remote);
        QFETCH(int, dialect);
        const QString security = path(remote, QStringLiteral("sec"));
        fixtures::createSecurityDatabase(server, security, {"SYSDBA", "JOHN", "a.long.user.name"});
        const QString working = workingDb(remote, dialect);

        Database dbISC4;
        Transaction trISC4(dbISC4);
        dbISC4.setDefaultTransaction(&trISC4);
        Query quUsers(dbISC4, trISC4);
        quUsers.sql() = usersSql;
        quUsers.addField("USER_NAME", 128);
        attach(dbISC4, security, server.password());
        QVERIFY(!trISC4.active());
        quUsers.open();
        QVERIFY(trISC4.active());
        QCOMPARE(quUsers.field("USER_NAME"), "SYSDBA");
        quUsers.close();
        QVERIFY(!trISC4.active());
        QCOMPARE(readAll(quUsers, "USER_NAME"),
                 QStringList({"SYSDBA", "JOHN", "a.long.user.name"}));
        dbISC4.setConnected(false);
        QVERIFY(!dbISC4.connected());

        Working main(working, server.password());
        Query quTables(main.db, main.tr);
        quTables.sql() = tablesSql;
        quTables.addField("RDB$RELATION_NAME", 31);
        QStringList tables;
        for (const QString& name : fixtures::workingTables() + fixtures::workingViews())
            tables << padded(name);
        tables.sort();
        QCOMPARE(readAll(quTables, "RDB$RELATION_NAME"), tables);
        QVERIFY(main.tr.active());

        Query quProcs(main.db, main.tr);
        quProcs.sql() = procsSql;
        quProcs.addField("RDB$PROCEDURE_NAME", 31);
        QStringList procedures;
        for (const QString& name : fixtures::workingProcedures())
            procedures << padded(name);
        QCOMPARE(readAll(quProcs, "RDB$PROCEDURE_NAME"), procedures);
    }

    void privilegeQueryReadsTheGranteesRows_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("table and procedure")
            << "JOHN" << QStringList{"CUSTOMER:S", "CUSTOMER:U", "ADD_ORDER:X"};
        QTest::newRow("all on a view")
            << "MARY"
            << QStringList{"CUSTOMER_LIST:S", "CUSTOMER_LIST:I", "CUSTOMER_LIST:U",
                           "CUSTOMER_LIST:D", "CUSTOMER_LIST:R"};
        QTest::newRow("column update") << "PETE" << QStringList{"ORDERS:U"};
        QTest::newRow("letter case counts") << "john" << QStringList{};
        QTest::newRow("trailing blanks do not count")
            << "JOHN  " << QStringList{"CUSTOMER:S", "CUSTOMER:U", "ADD_ORDER:X"};
        QTest::newRow("empty name") << "" << QStringList{};
        QTest::newRow("longer than the column") << QString(40, 'J') << QStringList{};
    }
    void privilegeQueryReadsTheGranteesRows() {
        QFETCH(QString, user);
        QFETCH(QStringList, expected);
        static QString db;
        if (db.isEmpty()) {
            db = workingDb(true);
            fixtures::runSql(server, db,
                             {"grant select, update on CUSTOMER to JOHN",
                              "grant execute on procedure ADD_ORDER to JOHN",
                              "grant all on CUSTOMER_LIST to MARY",
                              "grant update (AMOUNT) on ORDERS to PETE"});
        }
        Working main(db, server.password());
        Query quPrivileges(main.db, main.tr);
        quPrivileges.sql() = privilegesSql;
        quPrivileges.addField("RDB$RELATION_NAME", 31);
        quPrivileges.addField("RDB$PRIVILEGE", 6);
        quPrivileges.setParam("User", user);
        QStringList rows;
        for (quPrivileges.open(); !quPrivileges.eof(); quPrivileges.next()) {
            const QString name = quPrivileges.field("RDB$RELATION_NAME");
            const QString letter = quPrivileges.field("RDB$PRIVILEGE");
            QCOMPARE(name.size(), 31);
            QCOMPARE(letter.size(), 6);
            QCOMPARE(letter.mid(1), "     ");
            rows << name.trimmed() + ":" + letter.left(1);
        }
        quPrivileges.close();
        rows.sort();
        expected.sort();
        QCOMPARE(rows, expected);
    }

    void valuesComeBackAtTheirWidth_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("8 characters in char(31)")
            << "cast('ABCDEFGH' as char(31))" << 31 << "ABCDEFGH" + QString(23, ' ');
        QTest::newRow("system name column, 93 bytes")
            << "(select first 1 RDB$RELATION_NAME from RDB$RELATIONS "
               "where RDB$RELATION_NAME = 'RDB$ROLES')"
            << 31 << padded("RDB$ROLES");
        QTest::newRow("char wider than the field is cut")
            << "cast('ABCDEFGH' as char(31))" << 4 << "ABCD";
        QTest::newRow("char narrower than the field is padded")
            << "cast('AB' as char(3))" << 6 << "AB    ";
        QTest::newRow("varchar at stored length")
            << "cast('JOHN' as varchar(128))" << 128 << "JOHN";
        QTest::newRow("varchar keeps its blanks")
            << "cast(' JO ' as varchar(128))" << 128 << " JO ";
        QTest::newRow("varchar cut at the width")
            << "cast('ABCDEFGHIJ' as varchar(10))" << 4 << "ABCD";
        QTest::newRow("utf-8 bytes in a char column")
            << "FIXED_TEXT" << 10 << QString::fromUtf8("Иван      ");
        QTest::newRow("utf-8 bytes in a varchar column")
            << "VAR_TEXT" << 10 << QString::fromUtf8("Иван");
        QTest::newRow("null") << "cast(null as varchar(5))" << 5 << "";
        QTest::newRow("integer") << "42" << 10 << "42";
        QTest::newRow("scaled number") << "N" << 10 << "-0.05";
    }
    void valuesComeBackAtTheirWidth() {
        QFETCH(QString, expression);
        QFETCH(int, width);
        QFETCH(QString, expected);
        Database db;
        Transaction tr(db);
        Query query(db, tr);
        query.sql() << "select " + expression + " as VALUE_ from V";
        query.addField("VALUE_", width);
        attach(db, valuesDb, server.password());
        query.open();
        QVERIFY(!query.eof());
        QCOMPARE(query.field("VALUE_"), expected);
        query.next();
        QVERIFY(query.eof());
    }

    // On a dialect-3 database: the program's statements are still prepared in dialect 1, and
    // the attachment carries no character set.
    void sessionSettings_data() { modes(); }
    void sessionSettings() {
        QFETCH(bool, remote);
        const QString db = workingDb(remote, 3);
        Working main(db, server.password());
        const auto value = [&](const QString& select) {
            Query query(main.db, main.tr);
            query.sql() << select;
            query.addField("V", 10);
            query.open();
            return query.field("V");
        };
        QCOMPARE(value("select \"abc\" as V from RDB$DATABASE"), padded("abc", 10));
        QCOMPARE(value("select MON$CHARACTER_SET_ID as V from MON$ATTACHMENTS "
                       "where MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
                 "0");
        QCOMPARE(value("select MON$USER as V from MON$ATTACHMENTS "
                       "where MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
                 padded("SYSDBA", 10));
        // A quoted grantee is a string in dialect 1, which GRANT refuses.
        QVERIFY(errorOf([&] {
                    main.run("grant select on CUSTOMER to \"john\"");
                }).contains("Token unknown"));
        main.db.setConnected(false);
        QCOMPARE(fixtures::privilegesOf(server, db, "john"), QSet<QString>());
    }

    void grantAndRevokeAreSeenInTheSameTransaction_data() { modes(); }
    void grantAndRevokeAreSeenInTheSameTransaction() {
        QFETCH(bool, remote);
        const QString db = workingDb(remote);
        Working main(db, server.password());
        main.run("grant Update on " + padded("CUSTOMER") + " to JOHN");
        main.run("grant Execute on procedure " + padded("GET_CUSTOMER") + " to JOHN");
        QCOMPARE(main.privileges("JOHN"), QSet<QString>({"CUSTOMER:U", "GET_CUSTOMER:X"}));
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>());
        main.run("revoke Update on " + padded("CUSTOMER") + " from JOHN");
        QCOMPARE(main.privileges("JOHN"), QSet<QString>({"GET_CUSTOMER:X"}));
        QVERIFY(main.tr.active());
    }

    void workIsCommittedWhenTheSessionEnds_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("ending");
        for (bool remote : {true, false}) {
            const char* mode = remote ? "tcp" : "embedded";
            for (const char* ending : {"disconnect", "destroy", "destroy database first"})
                QTest::addRow("%s, %s", mode, ending) << remote << QString(ending);
        }
    }
    void workIsCommittedWhenTheSessionEnds() {
        QFETCH(bool, remote);
        QFETCH(QString, ending);
        const QString db = workingDb(remote);
        auto database = std::make_unique<Database>();
        auto transaction = std::make_unique<Transaction>(*database);
        auto statement = std::make_unique<Statement>(*database, *transaction);
        attach(*database, db, server.password());
        transaction->setActive(true);
        statement->sql() << "grant select on PRODUCT to JOHN";
        statement->execQuery();
        if (ending == "disconnect") {
            Query open(*database, *transaction);
            open.sql() = tablesSql;
            open.addField("RDB$RELATION_NAME", 31);
            open.open();
            database->setConnected(false);
            QVERIFY(!open.isOpen());
            QVERIFY(!transaction->active());
            QVERIFY(!database->connected());
            database->setConnected(false);
            // The closed query and the statement work again on the next connection.
            attach(*database, db, server.password());
            QCOMPARE(readAll(open, "RDB$RELATION_NAME").size(),
                     (fixtures::workingTables() + fixtures::workingViews()).size());
            transaction->setActive(true);
            statement->execQuery();
            database->setConnected(false);
        } else if (ending == "destroy") {
            statement.reset();
            transaction.reset();
            database.reset();
        } else {
            database.reset();
            QVERIFY(!transaction->active());
            statement.reset();
            transaction.reset();
        }
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>{"PRODUCT:S"});
    }

    void closingAQueryCommitsOnlyTheTransactionItStarted_data() {
        QTest::addColumn<bool>("startedBefore");
        QTest::newRow("started by the query") << false;
        QTest::newRow("already active") << true;
    }
    void closingAQueryCommitsOnlyTheTransactionItStarted() {
        QFETCH(bool, startedBefore);
        const QString db = workingDb(true);
        Database database;
        Transaction tr(database);
        Statement exec(database, tr);
        Query query(database, tr);
        query.sql() = tablesSql;
        attach(database, db, server.password());
        if (startedBefore)
            tr.setActive(true);
        query.open();
        exec.sql() << "grant delete on ORDERS to JOHN";
        exec.execQuery();
        query.close();
        QCOMPARE(tr.active(), startedBefore);
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN").size(), startedBefore ? 0 : 1);
    }

    void connectingToTheSameStateDoesNothing() {
        Database db;
        db.setConnected(false);
        QVERIFY(!db.connected());
        Transaction tr(db);
        attach(db, workingDb(true), server.password());
        tr.setActive(true);
        db.setConnected(true);
        QVERIFY(db.connected());
        QVERIFY(tr.active());
    }

    void connectingFails_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        const QString missing = server.embeddedPath("no-such-file.fdb");
        const QString openFailed =
            "I/O error during \"open\" operation for file \"%1\"\r\nError while trying to open "
            "file\r\nNo such file or directory";
        QTest::newRow("wrong password")
            << server.remotePath("any.fdb") << "wrong"
            << "Your user name and password are not defined. Ask your database administrator "
               "to set up a Firebird login";
        QTest::newRow("missing file over tcp")
            << server.host() + ":" + missing << server.password() << openFailed.arg(missing);
        QTest::newRow("missing file embedded")
            << missing << server.password() << openFailed.arg(missing);
        QTest::newRow("no name") << "" << server.password() << "Database name is missing";
    }
    void connectingFails() {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        Database db;
        QCOMPARE(errorOf([&] { attach(db, path, password); }), expected);
        QVERIFY(!db.connected());
    }

    void operationsNeedAConnection_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("start the transaction") << "start";
        QTest::newRow("open a query") << "open";
    }
    void operationsNeedAConnection() {
        QFETCH(QString, operation);
        Database db;
        Transaction tr(db);
        Query query(db, tr);
        query.sql() = usersSql;
        const auto run = [&] {
            if (operation == "start")
                tr.setActive(true);
            else
                query.open();
        };
        QCOMPARE(errorOf(run), "Database is not connected");
        QVERIFY(!tr.active());
        QVERIFY(!query.isOpen());
    }

    void openingFails_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown table")
            << "select X from NOSUCHTABLE"
            << "X"
            << "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNOSUCHTABLE\r\n"
               "At line 1, column 15";
        QTest::newRow("field not in the result") << "select N from V"
                                                 << "NOPE"
                                                 << "Field NOPE not found";
    }
    void openingFails() {
        QFETCH(QString, select);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        Database db;
        Transaction tr(db);
        Query query(db, tr);
        query.sql() << select;
        query.addField(field, 10);
        attach(db, valuesDb, server.password());
        QCOMPARE(errorOf([&] { query.open(); }), expected);
        QVERIFY(!query.isOpen());
        query.sql() = QStringList{"select N as " + field + " from V"};
        query.open();
        QCOMPARE(query.field(field), "-0.05");
        query.close();
        QVERIFY(!tr.active());
    }

    void executingNeedsAnActiveTransaction_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("never started") << "never started";
        QTest::newRow("committed") << "committed";
        QTest::newRow("disconnected") << "disconnected";
    }
    void executingNeedsAnActiveTransaction() {
        QFETCH(QString, state);
        const QString db = workingDb(true);
        Database database;
        Transaction tr(database);
        Statement exec(database, tr);
        exec.sql() << "grant select on CUSTOMER to JOHN";
        attach(database, db, server.password());
        if (state != "never started") {
            tr.setActive(true);
            if (state == "committed")
                tr.commit();
            else
                database.setConnected(false);
        }
        QCOMPARE(errorOf([&] { exec.execQuery(); }), "Transaction is not active");
        QVERIFY(!tr.active());
    }

    void failedStatementLeavesTheTransactionUsable_data() { modes(); }
    void failedStatementLeavesTheTransactionUsable() {
        QFETCH(bool, remote);
        const QString db = workingDb(remote);
        Working main(db, server.password());
        QCOMPARE(
            errorOf([&] { main.run("grant select on NOSUCHTABLE to JOHN"); }),
            "unsuccessful metadata update\r\nGRANT failed\r\nTable NOSUCHTABLE does not exist");
        QVERIFY(main.tr.active());
        main.run("grant select on CUSTOMER to JOHN");
        QCOMPARE(main.privileges("JOHN"), QSet<QString>{"CUSTOMER:S"});
        main.db.setConnected(false);
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>{"CUSTOMER:S"});
    }

    void failingCommitAtDisconnectIsRolledBackAndReported_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tcp, refused by a commit trigger")
            << true << "guard"
            << "exception 1\r\nE_COMMIT_GUARD\r\n" + fixtures::commitGuardMessage();
        QTest::newRow("embedded, refused by a commit trigger")
            << false << "guard"
            << "exception 1\r\nE_COMMIT_GUARD\r\n" + fixtures::commitGuardMessage();
        QTest::newRow("tcp, attachment killed") << true << "kill"
                                                << "connection shutdown";
    }
    void failingCommitAtDisconnectIsRolledBackAndReported() {
        QFETCH(bool, remote);
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        const QString db = workingDb(remote);
        fixtures::installCommitGuard(server, db);
        {
            Working main(db, server.password());
            main.run("grant select on CUSTOMER to JOHN");
            if (fault == "guard")
                main.run(fixtures::armCommitGuardSql());
            else
                fixtures::killOtherAttachments(server, db);
            const QString message = errorOf([&] { main.db.setConnected(false); });
            QVERIFY2(message.startsWith(expected), qPrintable(message));
            QVERIFY(!main.db.connected());
            QVERIFY(!main.tr.active());

            attach(main.db, db, server.password());
            main.tr.setActive(true);
            QCOMPARE(main.privileges("JOHN"), QSet<QString>());
            main.run("grant update on CUSTOMER to JOHN");
        }
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>{"CUSTOMER:U"});
        QCOMPARE(fixtures::readColumn(server, db, "select count(*) from COMMIT_GUARD"),
                 QStringList{"0"});
    }

    void failingCommitAtDestructionIsRolledBackSilently() {
        const QString db = workingDb(true);
        fixtures::installCommitGuard(server, db);
        {
            Working main(db, server.password());
            main.run("grant select on CUSTOMER to JOHN");
            main.run(fixtures::armCommitGuardSql());
        }
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>());
        QCOMPARE(fixtures::readColumn(server, db, "select count(*) from COMMIT_GUARD"),
                 QStringList{"0"});
    }

    void missingClientLibraryIsReported_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("expected");
        const QString text = "InterBase library %1 not found in the path. Please install InterBase "
                             "to use this functionality";
        QTest::newRow("no such file")
            << "/nonexistent/libfbclient.so.2" << text.arg("/nonexistent/libfbclient.so.2");
        QTest::newRow("not a client library") << "libm.so.6" << text.arg("libm.so.6");
        QTest::newRow("default name") << ""
                                      << "loaded";
    }
    void missingClientLibraryIsReported() {
        QFETCH(QString, library);
        QFETCH(QString, expected);
        // A fresh process: the library, once loaded, stays loaded for the process.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTREL_DB_TEST_LOAD_ONLY", "1");
        if (library.isEmpty())
            env.remove("KESTREL_FBCLIENT");
        else
            env.insert("KESTREL_FBCLIENT", library);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);
    }

    void manyRowsAreReadInFullAtASteadyCost() {
        Database db;
        Transaction tr(db);
        Query query(db, tr);
        query.sql() << "select first 15000 cast(a.RDB$TYPE_NAME as char(31)) as NAME_"
                    << "from RDB$TYPES a cross join RDB$TYPES b";
        query.addField("NAME_", 31);
        attach(db, valuesDb, server.password());
        QElapsedTimer timer;
        timer.start();
        int rows = 0;
        for (query.open(); !query.eof(); query.next()) {
            QCOMPARE(query.field("NAME_").size(), 31);
            ++rows;
        }
        query.close();
        QCOMPARE(rows, 15000);
        qInfo("15000 rows read in %lld ms", timer.elapsed());
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("KESTREL_DB_TEST_LOAD_ONLY")) {
        try {
            Database db;
            std::fputs("loaded", stdout);
        } catch (const Error& error) {
            std::fputs(error.message().toUtf8().constData(), stdout);
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TstDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
