/*
 * Provokes failures of attaching, opening, parameter passing, executing, committing and library
 * loading, compares the error text, and in many cases goes on with the same objects to show what
 * still works. Most slots are table-driven: the slot ending in _data fills the rows, and its
 * namesake fetches one row per run. Cases that change data work on a database of their own and
 * often read the outcome back over a separate fixture connection, which sees committed work only.
 * The executable has a second role: with KESTREL_DB_TEST_LOAD_ONLY set it just loads the client
 * library and prints the result, and the last slot starts it that way as a child process.
 */
#include "SessionTest.h"
#include "db/ClientLibrary.h"
#include "editor/CatalogQueries.h"
#include "support/OwnServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <optional>

using namespace kestrel;
using namespace kestrel::db;
using namespace kestrel::test;
using namespace kestrel::test::session;

// How the database layer fails: the texts, and what is left usable afterwards.
class TestDatabaseFailures : public LiveDatabaseTest {
    Q_OBJECT

private slots:
    void initTestCase() { requireServer(); }

    // A refused attach tells the server's text, and carries the server's first code (none
    // for Kestrel's own refusal).
    void connectingFails_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<long>("code");
        // Both missing-file rows use this one path. Over TCP the host and a colon go in front of
        // it, yet the expected text names the bare path, because the server reports the file as it
        // sees it.
        const QString missing = server.embeddedPath("no-such-file.fdb");
        const QString openFailed =
            "I/O error during \"open\" operation for file \"%1\"\r\nError while trying to open "
            "file\r\nNo such file or directory";
        QTest::newRow("wrong password")
            << server.remotePath("any.fdb") << "wrong"
            << "Your user name and password are not defined. Ask your database administrator "
               "to set up a Firebird login"
            << long(isc_login);
        QTest::newRow("missing file over tcp") << server.host() + ":" + missing << server.password()
                                               << openFailed.arg(missing) << long(isc_io_error);
        QTest::newRow("missing file embedded")
            << missing << server.password() << openFailed.arg(missing) << long(isc_io_error);
        // The 0 stands for "no server code": this refusal is raised before any server is asked, so
        // the error carries an empty code list.
        QTest::newRow("no name") << "" << server.password() << "Database name is missing" << 0L;
    }
    void connectingFails() {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QFETCH(long, code);
        Database db;
        // The whole error is kept, not just its text, because the code list is checked too. An
        // empty optional after the try block means that the attach went through.
        std::optional<Error> refused;
        try {
            attach(db, path, password);
        } catch (const Error& error) {
            refused = error;
        }
        // This has to come first: on failure it leaves the slot, so the lines below never
        // dereference an empty optional.
        QVERIFY(refused);
        QCOMPARE(refused->message(), expected);
        // value(0) gives 0 for an empty list instead of reading past its end, which is what the
        // "no name" row relies on.
        QCOMPARE(refused->codes().engine.value(0), code);
        QVERIFY(!db.connected());
    }

    // A server that hangs (stopped with SIGSTOP: its port still takes the connection) ends the
    // attach after the time-out of the parameter block, and the message says so.
    void frozenServerEndsTheAttemptAfterTheTimeOut() {
        // A separate server is frozen here, so the one the other slots share keeps answering.
        OwnServer own;
        own.freeze();
        Database db;
        db.setDatabaseName(own.host() + ":/any.fdb");
        db.setLogin("SYSDBA", own.password());
        db.setConnectTimeout(2);
        QElapsedTimer waited;
        waited.start();
        const QString message = errorOf([&] { db.setConnected(true); });
        const qint64 ms = waited.elapsed();
        // Only the ending is compared; the text in front of the time-out sentence is left open.
        QVERIFY2(message.endsWith("\r\nСервер не ответил за 2 с."), qPrintable(message));
        // With a time-out of 2 s, at least 1900 ms shows that the attach really waited instead of
        // failing at once, and less than 10000 ms shows that it did not hang on. The gap between
        // the bounds leaves room for a slow machine.
        QVERIFY2(ms >= 1900 && ms < 10000, qPrintable(QString::number(ms)));
        QVERIFY(!db.connected());
    }

    // Uses 3601, the first value above the upper limit. The setter is called outside errorOf, so
    // it has to accept the number; the refusal is expected only when the connection is opened.
    void badTimeOutIsRefused() {
        Database db;
        db.setDatabaseName(server.remotePath("any.fdb"));
        db.setLogin("SYSDBA", server.password());
        db.setConnectTimeout(3601);
        QCOMPARE(errorOf([&] { db.setConnected(true); }),
                 "The connect_timeout is not a number of seconds from 1 to 3600: 3601");
    }

    void operationsNeedAConnection_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("start the transaction") << "start";
        QTest::newRow("open a query") << "open";
    }
    void operationsNeedAConnection() {
        QFETCH(QString, operation);
        // The order of declaration matters: the transaction and the query are built on the
        // database, and C++ destroys them in reverse order, so the database goes last.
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
        // Checked for both rows: an open that fails for want of a connection must not leave a
        // transaction started behind it.
        QVERIFY(!tr.active());
        QVERIFY(!query.isOpen());
    }

    void openingFails_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The server's position counts from 1: in "select X from NOSUCHTABLE" the table name
        // starts at character 15.
        QTest::newRow("unknown table")
            << "select X from NOSUCHTABLE"
            << "X"
            << "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNOSUCHTABLE\r\n"
               "At line 1, column 15";
        // Here the select itself is valid. The error comes from looking up the declared field
        // among the columns of the result, so it has no server text around it.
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
        // Assigning replaces the failed text, where << would append a line to it. The alias gives
        // column N the name of the field already declared, for example "select N as NOPE from V",
        // so the same query object can open without its fields being declared again.
        query.sql() = QStringList{"select N as " + field + " from V"};
        query.open();
        QCOMPARE(query.field(field), "-0.05");
        query.close();
        // The slot never starts the transaction itself, so whatever the open started has to be
        // over once the query is closed.
        QVERIFY(!tr.active());
    }

    // A parameter value longer than its column is refused before it reaches the client
    // library (whose message buffer holds the column's length); the transaction goes on. Each
    // value is built from what the database declares for RDB$USER: CHAR(31) UNICODE_FSS, 93
    // bytes, up to ODS 12; CHAR(63) UTF8, 252 bytes, from ODS 13.
    void tooLongParameterIsRefused_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("shape");
        for (const bool remote : {true, false}) {
            const char* mode = remote ? "tcp" : "embedded";
            // As many characters as the column holds, each as wide in UTF-8 as the column
            // allows: the whole byte limit, and the server takes it.
            QTest::addRow("%s, the column's characters and bytes", mode) << remote << "widest";
            // As many ASCII letters as the column holds bytes: past the client library, and a
            // UTF8 column (which counts characters) then refuses them on the server.
            QTest::addRow("%s, as many letters as bytes", mode) << remote << "letters";
            QTest::addRow("%s, one byte more", mode) << remote << "one more";
            QTest::addRow("%s, 16384 x Ж", mode) << remote << "16384 x Ж";
        }
    }
    void tooLongParameterIsRefused() {
        QFETCH(bool, remote);
        QFETCH(QString, shape);
        const QString db = workingDb(remote);
        // Gives JOHN one privilege in advance, so that the lookup at the end has a row to find and
        // an empty answer cannot pass for a working transaction.
        fixtures::runSql(server, db, {"grant select on CUSTOMER to JOHN"});
        // Yields one string of three parts, "31:3:UNICODE_FSS" or "63:4:UTF8": characters, bytes
        // per character, character set.
        const QStringList declared = fixtures::readColumn(
            server, db,
            "select f.RDB$CHARACTER_LENGTH || ':' || c.RDB$BYTES_PER_CHARACTER || ':' || "
            "trim(c.RDB$CHARACTER_SET_NAME) from RDB$RELATION_FIELDS r "
            "join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
            "join RDB$CHARACTER_SETS c on c.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
            "where r.RDB$RELATION_NAME = 'RDB$USER_PRIVILEGES' and r.RDB$FIELD_NAME = 'RDB$USER'");
        // Has to precede front(), which is undefined on an empty list.
        QCOMPARE(declared.size(), 1);
        const QStringList parts = declared.front().split(':');
        const int characters = parts.value(0).toInt();
        const int limit = characters * parts.value(1).toInt();
        const bool countsCharacters = parts.value(2) == "UTF8";
        // Ties the width the editor assumes for name fields to what this server really declares.
        QCOMPARE(characters, editor::nameFieldWidth(fixtures::odsMajorOf(server, db)));
        // Stops the test on a third character set, which would otherwise be handled as if it were
        // UNICODE_FSS.
        QCOMPARE(parts.value(2), countsCharacters ? "UTF8" : "UNICODE_FSS");

        const QString letters(limit, 'A');
        QString user;
        QString expected;
        if (shape == "widest") {
            // U+20AC is 3 bytes of UTF-8, U+1F600 4.
            const char32_t widest = countsCharacters ? U'\U0001F600' : U'\u20AC';
            // Appends one code point at a time. U+1F600 takes two UTF-16 units, so 63 of them give
            // a QString of size 126; that is why the check below counts UTF-8 bytes and not
            // size().
            for (int i = 0; i < characters; ++i)
                user += QString::fromUcs4(&widest, 1);
            QCOMPARE(user.toUtf8().size(), limit);
        } else if (shape == "letters") {
            // For UNICODE_FSS the expected text stays empty, meaning success: 93 letters are 93
            // bytes and fit. For UTF8 the 252 letters pass the byte limit, but the server allows
            // 63 characters and reports "expected length 63, actual 252".
            user = letters;
            if (countsCharacters)
                expected = QStringLiteral("arithmetic exception, numeric overflow, or string "
                                          "truncation\r\nstring right truncation\r\n"
                                          "expected length %1, actual %2")
                               .arg(characters)
                               .arg(limit);
        } else {
            // "One more" gives 94 bytes against 93, or 253 against 252. The other shape is 16384
            // letters of two bytes each, 32768 bytes, which is one more than a signed 16-bit
            // length can hold.
            user = shape == "one more" ? letters + 'B' : QString(16384, QChar(0x416));
            expected = QStringLiteral("Значение параметра User длиннее допустимого (длина в "
                                      "байтах: %1, наибольшая: %2). Запрос не выполнен.")
                           .arg(user.toUtf8().size())
                           .arg(limit);
        }
        Working main(db, server.password());
        // The inner comparison runs only if the lookup does not throw; it then expects no
        // privileges, since nothing was granted to that user. If it fails it leaves just the
        // lambda, but the test is still marked as failed.
        QCOMPARE(errorOf([&] { QCOMPARE(main.privileges(user), QSet<QString>()); }), expected);
        QVERIFY(main.tr.active());
        QCOMPARE(main.privileges("JOHN"), QSet<QString>{"CUSTOMER:S"});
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
        // "Never started" skips this block. The other two states start the transaction and then
        // end it, one by a commit and one by closing the connection under it.
        if (state != "never started") {
            tr.setActive(true);
            if (state == "committed")
                tr.commit();
            else
                database.setConnected(false);
        }
        // The disconnected row expects this text too, not "Database is not connected": the
        // transaction is what a statement asks about first. Unlike a query's open, neither way of
        // executing starts a transaction by itself.
        QCOMPARE(errorOf([&] { exec.execQuery(); }), "Transaction is not active");
        QCOMPARE(errorOf([&] { exec.execImmediate(); }), "Transaction is not active");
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
        // Runs in the transaction that saw the failure, without a restart. The lookup after it
        // reads the grant before it is committed, from inside the same transaction.
        main.run("grant select on CUSTOMER to JOHN");
        QCOMPARE(main.privileges("JOHN"), QSet<QString>{"CUSTOMER:S"});
        // Closing the connection commits the pending work; the separate connection below could not
        // see the grant otherwise.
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
            // Two ways to make the coming commit fail: the guard is armed inside the very
            // transaction it will refuse, while the kill ends this attachment from another one.
            if (fault == "guard")
                main.run(fixtures::armCommitGuardSql());
            else
                fixtures::killOtherAttachments(server, db);
            // Disconnecting tries to commit, so this is where the failure surfaces. It has to be
            // reported and the connection still has to end up closed, as the checks below demand.
            const QString message = errorOf([&] { main.db.setConnected(false); });
            QVERIFY2(message.startsWith(expected), qPrintable(message));
            QVERIFY(!main.db.connected());
            QVERIFY(!main.tr.active());

            // The same database and transaction objects are used again after the failure. The
            // select privilege must be gone, which shows that the refused work was rolled back.
            attach(main.db, db, server.password());
            main.tr.setActive(true);
            QCOMPARE(main.privileges("JOHN"), QSet<QString>());
            main.run("grant update on CUSTOMER to JOHN");
        }
        // Destroying main at the end of the block committed the update privilege. Only U is
        // expected: S belonged to the transaction that failed.
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>{"CUSTOMER:U"});
        QCOMPARE(fixtures::readColumn(server, db, "select count(*) from COMMIT_GUARD"),
                 QStringList{"0"});
    }

    // The block ends with the guard armed, so the commit fails while main is being destroyed. No
    // error is caught here, and an exception escaping a destructor would by default end the
    // process, so reaching the checks shows that the failure was swallowed.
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
        const QString unusable =
            "Библиотеку %1 нельзя использовать как клиентскую библиотеку Firebird: %2";
        // The math library can be loaded but lacks the attach function, so this row gets past
        // loading and fails at the lookup of the function.
        QTest::newRow("a library, not a client library")
            << "libm.so.6" << unusable.arg("libm.so.6", "в ней нет функции isc_attach_database");
        // This source file serves as a file that exists but is no library; the reason after the
        // colon is the dynamic loader's own text.
        QTest::newRow("a file, not a library")
            << QFINDTESTDATA("tst_databasefailures.cpp")
            << unusable.arg(QFINDTESTDATA("tst_databasefailures.cpp"),
                            QFINDTESTDATA("tst_databasefailures.cpp") + ": invalid ELF header");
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
        // Removing the variable matters: a value set for the test run itself would be inherited by
        // the child, and the default name would not be tried.
        if (library.isEmpty())
            env.remove("KESTREL_FBCLIENT");
        else
            env.insert("KESTREL_FBCLIENT", library);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // False after 30 seconds or if the child could not be started, so a hanging load fails the
        // test instead of blocking it.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);
    }
};

// Written by hand because the load-only role must be decided before any test object exists. The
// standard test main would run the whole suite again in the child.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("KESTREL_DB_TEST_LOAD_ONLY")) {
        try {
            // Constructing the object is enough to load the client library; no connection is
            // needed. A library that cannot be used makes the constructor throw.
            Database db;
            std::fputs("loaded", stdout);
        } catch (const Error& error) {
            std::fputs(error.message().toUtf8().constData(), stdout);
        }
        // The exit code is 0 after a failed load too: the parent judges by the printed text alone.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDatabaseFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_databasefailures.moc"
