/*
 * Drives connections, transactions, queries and statements against a live server and checks how
 * they depend on each other: opening a query starts its transaction if none is active, closing it
 * commits only a transaction it started, and ending the connection commits what is left. A test
 * sets up texts and fields, attaches, opens or executes, then compares. Where grants are made,
 * fixtures::privilegesOf looks at the database from outside the session, which tells committed
 * work from pending work. Tests that write use a database of their own, so the shared table V
 * stays as it was created.
 */
#include "SessionTest.h"

#include <QElapsedTimer>

using namespace kestrel;
using namespace kestrel::db;
using namespace kestrel::test;
using namespace kestrel::test::session;

// Reading, writing and ending a session, over TCP and through the embedded engine.
class TestDatabase : public LiveDatabaseTest {
    Q_OBJECT

    // `expression` read as the field VALUE_ of `width` characters from the values database's
    // one-record table V, attached (not yet open).
    struct ValueQuery {
        // The order of these members matters: the transaction is built on the connection and the
        // query on both, and destruction runs the other way round, so the query goes first and the
        // connection last.
        Database db;
        Transaction tr{db};
        Query query{db, tr};
        // The expression is pasted into the select list as it stands, so it must be a single item
        // without an alias of its own. A subquery needs its parentheses.
        ValueQuery(const TestDatabase& test, const QString& expression, int width) {
            query.sql() << "select " + expression + " as VALUE_ from V";
            query.addField("VALUE_", width);
            attach(db, test.valuesDb, test.server.password());
        }
    };

private slots:
    // The values database is made once here and shared by the tests that read table V.
    void initTestCase() { requireServer(); }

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
        Query quUsers(dbISC4, trISC4);
        quUsers.sql() = usersSql;
        quUsers.addField("USER_NAME", 128);
        attach(dbISC4, security, server.password());
        // Attaching starts no transaction. The query finds none active, so open starts one and
        // close ends it, which the checks on either side of the two calls show.
        QVERIFY(!trISC4.active());
        quUsers.open();
        QVERIFY(trISC4.active());
        QCOMPARE(quUsers.field("USER_NAME"), "SYSDBA");
        quUsers.close();
        QVERIFY(!trISC4.active());
        // The query was closed after its first record, so this second opening must begin again at
        // SYSDBA. The names are expected in the order they were given to the fixture, which is not
        // alphabetical, and without padding although the field is 128 wide.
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
        // The query must return its names in sorted order, because the two lists are compared
        // element by element. Sorting after padding changes nothing in that order: a blank sorts
        // before the letters, digits, underscore and dollar sign a name is made of.
        tables.sort();
        QCOMPARE(readAll(quTables, "RDB$RELATION_NAME"), tables);
        // Unlike the users query above, this one ran in a transaction that Working had already
        // started, so closing it must leave that transaction active.
        QVERIFY(main.tr.active());

        Query quProcs(main.db, main.tr);
        quProcs.sql() = procsSql;
        quProcs.addField("RDB$PROCEDURE_NAME", 31);
        // The query of every procedure (the one kept for databases before ODS 12) reads the
        // server's own too, as the server holds them.
        QStringList procedures;
        for (const QString& name :
             fixtures::workingProcedures() + fixtures::systemProcedures(server, working))
            procedures << padded(name);
        procedures.sort();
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
        // The grant names the single column AMOUNT, yet the row carries only the table's name and
        // the letter U.
        QTest::newRow("column update") << "PETE" << QStringList{"ORDERS:U"};
        QTest::newRow("letter case counts") << "john" << QStringList{};
        // SQL compares strings as if the shorter were filled up with blanks, so "JOHN  " finds the
        // rows of JOHN.
        QTest::newRow("trailing blanks do not count")
            << "JOHN  " << QStringList{"CUSTOMER:S", "CUSTOMER:U", "ADD_ORDER:X"};
        QTest::newRow("empty name") << "" << QStringList{};
        // Forty letters are more than a name of 31 characters can hold. The query must answer with
        // no rows and not with an error.
        QTest::newRow("longer than the column") << QString(40, 'J') << QStringList{};
    }
    void privilegeQueryReadsTheGranteesRows() {
        QFETCH(QString, user);
        QFETCH(QStringList, expected);
        // The database outlives a single data row: the first row creates it and makes the grants,
        // and the later rows only read it. A grant added inside this test would show up in the
        // rows that follow.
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
            // Both columns come back filled up to their declared widths, so the privilege is one
            // letter followed by five blanks.
            QCOMPARE(name.size(), 31);
            QCOMPARE(letter.size(), 6);
            QCOMPARE(letter.mid(1), "     ");
            rows << name.trimmed() + ":" + letter.left(1);
        }
        quPrivileges.close();
        // Sorting both sides leaves the order of the rows open. As these are lists and not sets, a
        // row returned twice would still fail the comparison.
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
        // System names take up to three bytes a character, so a name of 31 characters is sent as
        // 93 bytes. The field must still come out as 31 characters, not 93.
        QTest::newRow("system name column, 93 bytes")
            << "(select first 1 RDB$RELATION_NAME from RDB$RELATIONS "
               "where RDB$RELATION_NAME = 'RDB$ROLES')"
            << 31 << padded("RDB$ROLES");
        QTest::newRow("char wider than the field is cut")
            << "cast('ABCDEFGH' as char(31))" << 4 << "ABCD";
        QTest::newRow("char narrower than the field is padded")
            << "cast('AB' as char(3))" << 6 << "AB    ";
        // A varchar is never filled up to the field's width, only cut to it: JOHN stays four
        // characters in a field of 128.
        QTest::newRow("varchar at stored length")
            << "cast('JOHN' as varchar(128))" << 128 << "JOHN";
        QTest::newRow("varchar keeps its blanks")
            << "cast(' JO ' as varchar(128))" << 128 << " JO ";
        QTest::newRow("varchar cut at the width")
            << "cast('ABCDEFGHIJ' as varchar(10))" << 4 << "ABCD";
        // The width counts characters, not bytes. The four Cyrillic letters take eight of the
        // column's ten bytes, so the server adds only two blanks, but the field must end up with
        // six to reach ten characters.
        QTest::newRow("utf-8 bytes in a char column")
            << "FIXED_TEXT" << 10 << QString::fromUtf8("Иван      ");
        // Two characters are four bytes here. Cutting after two bytes would leave only the first
        // letter.
        QTest::newRow("utf-8 bytes in a char column, cut at the width")
            << "FIXED_TEXT" << 2 << QString::fromUtf8("Ив");
        QTest::newRow("char keeps its inner blanks") << "cast(' A B' as char(6))" << 6 << " A B  ";
        // Only the blanks at the end are padding. The text is 2 + 9 + 2 = 13 characters, so three
        // blanks bring it to 16, and the nine in the middle must survive.
        QTest::newRow("long char keeps a long run of inner blanks")
            << "cast('AB         CD' as char(40))" << 16 << "AB         CD   ";
        QTest::newRow("utf-8 bytes in a varchar column")
            << "VAR_TEXT" << 10 << QString::fromUtf8("Иван");
        QTest::newRow("null") << "cast(null as varchar(5))" << 5 << "";
        QTest::newRow("integer") << "42" << 10 << "42";
        // The column has two decimals, so the value is held as -5 with a scale of two. The whole
        // part is 0 and has no sign of its own, so the minus must be carried over separately.
        // Numbers are not padded to the width either.
        QTest::newRow("scaled number") << "N" << 10 << "-0.05";
    }
    void valuesComeBackAtTheirWidth() {
        QFETCH(QString, expression);
        QFETCH(int, width);
        QFETCH(QString, expected);
        ValueQuery value(*this, expression, width);
        Query& query = value.query;
        query.open();
        QVERIFY(!query.eof());
        QCOMPARE(query.field("VALUE_"), expected);
        query.next();
        QVERIFY(query.eof());
    }

    // The raw accessors of a record: a string's bytes as sent, an integer's value; each refuses
    // a column of the other kind. "-" is a refusal, "null" no value.
    void rawValuesAreReadInPlace_data() {
        QTest::addColumn<QString>("expression");
        // A lone "-" in this column stands for a refusal, so no row can use it as the text it
        // expects to read.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("integer");
        QTest::newRow("char without its padding")
            << "cast(' A B' as char(6))" << QByteArray(" A B") << "-";
        QTest::newRow("utf-8 char") << "FIXED_TEXT" << QByteArray("Иван") << "-";
        QTest::newRow("long char, blanks inside")
            << "cast('AB         CD' as char(40))" << QByteArray("AB         CD") << "-";
        QTest::newRow("char filled to its length")
            << "cast('ABCDEFGHIJKLMNOP' as char(16))" << QByteArray("ABCDEFGHIJKLMNOP") << "-";
        QTest::newRow("varchar keeps its blanks")
            << "cast(' JO ' as varchar(128))" << QByteArray(" JO ") << "-";
        QTest::newRow("blank char is empty") << "cast(' ' as char(3))" << QByteArray() << "-";
        // Read as bytes, a null and an empty string look the same. The integer accessor does tell
        // null apart, by returning no value.
        QTest::newRow("null varchar") << "cast(null as varchar(5))" << QByteArray() << "-";
        QTest::newRow("smallint") << "cast(-7 as smallint)" << QByteArray("-") << "-7";
        QTest::newRow("integer") << "cast(2000000000 as integer)" << QByteArray("-")
                                 << "2000000000";
        QTest::newRow("null integer") << "cast(null as integer)" << QByteArray("-") << "null";
        // The column's type decides, not its content: a null in a char column is still refused as
        // an integer.
        QTest::newRow("null string is no integer")
            << "cast(null as char(3))" << QByteArray() << "-";
        // A scaled number fits neither accessor: it is not a string, and its stored integer
        // without the scale would be a hundred times the value.
        QTest::newRow("scaled number is no integer") << "N" << QByteArray("-") << "-";
    }
    void rawValuesAreReadInPlace() {
        QFETCH(QString, expression);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, integer);
        ValueQuery value(*this, expression, 10);
        Query& query = value.query;
        // The index is looked up before the query is opened and in another letter case than the
        // field was added with. It must stay usable while the records are read. An unknown name
        // throws instead of giving an index.
        const int at = query.fieldIndex("value_");
        QVERIFY_THROWS_EXCEPTION(Error, query.fieldIndex("OTHER"));
        query.open();
        QVERIFY(!query.eof());
        if (bytes == "-")
            QVERIFY_THROWS_EXCEPTION(Error, query.bytes(at));
        else
            QCOMPARE(query.bytes(at).toByteArray(), bytes);
        if (integer == "-")
            QVERIFY_THROWS_EXCEPTION(Error, query.integer(at));
        else if (integer == "null")
            QVERIFY(!query.integer(at));
        else
            QCOMPARE(query.integer(at), std::optional<qint64>(integer.toLongLong()));
        QCOMPARE(query.field(at), query.field("VALUE_"));
        query.next();
        QVERIFY(query.eof());
        // Past the last record both accessors return nothing instead of throwing, even for a
        // column whose kind they refused while a record was there.
        QVERIFY(query.bytes(at).isEmpty()); // nothing at the end
        QVERIFY(!query.integer(at));
    }

    // On a dialect-3 database: the program's statements are still prepared in dialect 1, and
    // the attachment carries no character set.
    void sessionSettings_data() { modes(); }
    void sessionSettings() {
        QFETCH(bool, remote);
        const QString db = workingDb(remote, 3);
        Working main(db, server.password());
        // The query is left open on return, and its destructor ends it. The transaction belongs to
        // main and stays active for the next call.
        const auto value = [&](const QString& select) {
            Query query(main.db, main.tr);
            query.sql() << select;
            query.addField("V", 10);
            query.open();
            return query.field("V");
        };
        // Double quotes enclose a string in dialect 1 but an identifier in dialect 3, where abc
        // would be an unknown column. Getting the text back shows which dialect the statement was
        // prepared in.
        QCOMPARE(value("select \"abc\" as V from RDB$DATABASE"), padded("abc", 10));
        // Character set 0 is NONE: the server passes text on as bytes without converting it.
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
        // Disconnecting commits, so a grant that had gone through after all would be visible from
        // outside now.
        main.db.setConnected(false);
        QCOMPARE(fixtures::privilegesOf(server, db, "john"), QSet<QString>());
    }

    // A query opened again with the same text, dialect and attachment runs the statement it
    // prepared (the server's monitoring tables show the same statement) with the new values;
    // another text, or a new connection, prepares anew.
    void queryKeepsItsPreparedStatement() {
        const QString db = workingDb(true);
        fixtures::runSql(
            server, db, {"grant select on CUSTOMER to JOHN", "grant all on CUSTOMER_LIST to MARY"});
        Working main(db, server.password());
        Query query(main.db, main.tr);
        query.sql() = privilegesSql;
        query.addField("RDB$RELATION_NAME", 31);
        query.addField("RDB$PRIVILEGE", 6);
        const auto rowsOf = [&](const QString& user) {
            query.setParam("User", user);
            QSet<QString> rows;
            for (query.open(); !query.eof(); query.next())
                rows << query.field("RDB$RELATION_NAME").trimmed() + ":" +
                            query.field("RDB$PRIVILEGE").trimmed();
            query.close();
            return rows;
        };
        // The statements of this attachment that read the privilege table (the monitoring
        // snapshot is taken afresh in a transaction of its own).
        const auto prepared = [&] {
            Transaction monitor(main.db);
            Query statements(main.db, monitor);
            // The table's name is put together from two halves so that this statement's own text
            // does not contain it. Written in one piece, the monitoring query would find itself
            // and the list would have two entries.
            statements.sql() << "select cast(MON$STATEMENT_ID as varchar(20)) as ID from "
                                "MON$STATEMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION and "
                                "MON$SQL_TEXT containing 'RDB$USER' || '_PRIVILEGES'";
            statements.addField("ID", 20);
            return readAll(statements, "ID");
        };

        QCOMPARE(rowsOf("JOHN"), QSet<QString>{"CUSTOMER:S"});
        const QStringList first = prepared();
        QCOMPARE(first.size(), 1);
        QCOMPARE(rowsOf("MARY").size(), 5);
        QCOMPARE(rowsOf("NOBODY"), QSet<QString>{});
        QCOMPARE(prepared(), first);

        // A comment leaves the meaning alone but changes the text, which is enough to prepare
        // again. A single ID afterwards shows that the earlier statement was released and not left
        // behind.
        query.sql() << "/* another text */";
        QCOMPARE(rowsOf("JOHN"), QSet<QString>{"CUSTOMER:S"});
        const QStringList second = prepared();
        QCOMPARE(second.size(), 1);
        QVERIFY(second != first);

        // A prepared statement belongs to the attachment it was made on, so the query must prepare
        // again after this. Its text and fields are kept, but the transaction ended with the
        // connection and is started anew.
        main.db.setConnected(false);
        main.db.setConnected(true);
        main.tr.setActive(true);
        QCOMPARE(rowsOf("MARY").size(), 5);
        QCOMPARE(rowsOf("JOHN"), QSet<QString>{"CUSTOMER:S"});
    }

    void grantAndRevokeAreSeenInTheSameTransaction_data() { modes(); }
    void grantAndRevokeAreSeenInTheSameTransaction() {
        QFETCH(bool, remote);
        const QString db = workingDb(remote);
        Working main(db, server.password());
        // The names are padded to their full width, as the list queries return them. The blanks
        // merely separate words in the statement, so they do no harm.
        main.run("grant Update on " + padded("CUSTOMER") + " to JOHN");
        main.run("grant Execute on procedure " + padded("GET_CUSTOMER") + " to JOHN");
        QCOMPARE(main.privileges("JOHN"), QSet<QString>({"CUSTOMER:U", "GET_CUSTOMER:X"}));
        // The session sees its own grants at once, while from outside there is nothing yet,
        // because the transaction has not been committed.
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
        // Held by pointer so that each ending can destroy the three objects in an order of its
        // own, which plain local variables would not allow.
        auto database = std::make_unique<Database>();
        auto transaction = std::make_unique<Transaction>(*database);
        auto statement = std::make_unique<Statement>(*database, *transaction);
        attach(*database, db, server.password());
        transaction->setActive(true);
        statement->sql() << "grant select on PRODUCT to JOHN";
        statement->execQuery();
        // The connection is ended under an open query: the query must be closed, the transaction
        // ended and the connection shut by that one call. Ending it a second time must do nothing.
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
            // The transaction is inactive here, so readAll starts it and ends it again, and it has
            // to be activated explicitly for the statement below. Repeating the grant adds no
            // second privilege.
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
            // The transaction and the statement outlive the connection they refer to. Its
            // destructor must end the transaction and leave both in a state where destroying them
            // later does not reach for the connection.
            database.reset();
            QVERIFY(!transaction->active());
            statement.reset();
            transaction.reset();
        }
        // No branch calls commit, so the grant can be seen from outside only if ending the session
        // committed it.
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>{"PRODUCT:S"});
    }

    // A statement executed in one request takes effect in its transaction as a prepared one
    // does; a refused one brings the server's text and leaves the transaction's work as it was.
    void executeImmediately() {
        const QString db = workingDb(true);
        Database database;
        Transaction tr(database);
        Statement exec(database, tr);
        attach(database, db, server.password());
        tr.setActive(true);
        // The semicolons belong to the block, so the text must reach the server whole and not be
        // split at them. The grant is wrapped in "execute statement" because a block cannot
        // contain it directly.
        exec.sql() << "execute block as begin\n"
                      "execute statement 'grant update on PRODUCT to JOHN';\nend";
        exec.execImmediate();
        // Assigning replaces the text, where << would append to the block above.
        exec.sql() = QStringList{"grant select on NO_SUCH_TABLE to JOHN"};
        const QString refused = errorOf([&] { exec.execImmediate(); });
        QVERIFY2(refused.contains("NO_SUCH_TABLE"), qPrintable(refused));
        exec.sql() = QStringList{"grant delete on PRODUCT to JOHN"};
        exec.execImmediate();
        tr.commit();
        // The update granted before the refusal and the delete granted after it are both there, so
        // the failed statement did not roll back the transaction or make it unusable.
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"),
                 (QSet<QString>{"PRODUCT:U", "PRODUCT:D"}));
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
        // The grant runs in the transaction the query is using, so what close does with that
        // transaction decides whether the grant is committed.
        exec.sql() << "grant delete on ORDERS to JOHN";
        exec.execQuery();
        query.close();
        QCOMPARE(tr.active(), startedBefore);
        // Started by the query, the transaction was committed by close and the one privilege is
        // visible. Started beforehand, it is still open and nothing can be seen from outside.
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN").size(), startedBefore ? 0 : 1);
    }

    void connectingToTheSameStateDoesNothing() {
        Database db;
        // No path or login has been set yet, so this call must return without trying to reach a
        // server.
        db.setConnected(false);
        QVERIFY(!db.connected());
        Transaction tr(db);
        attach(db, workingDb(true), server.password());
        tr.setActive(true);
        // Connecting again must keep the attachment as it is. Dropping and remaking it would end
        // the transaction, which the last check would notice.
        db.setConnected(true);
        QVERIFY(db.connected());
        QVERIFY(tr.active());
    }

    void manyRowsAreReadInFullAtASteadyCost() {
        Database db;
        Transaction tr(db);
        Query query(db, tr);
        // The types table is joined with itself to get enough rows: it needs at least 123 entries,
        // as 123 times 123 is 15129 while 122 times 122 is only 14884.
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
        // The time is logged and not compared with a limit. The row count and the width of each
        // value decide the result.
        qInfo("15000 rows read in %lld ms", timer.elapsed());
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
