#include "SessionTest.h"

using namespace kestrel;
using namespace kestrel::db;
using namespace kestrel::test;
using namespace kestrel::test::session;

// What the database layer tells of the attached database (SQL dialect, ODS version) and the
// dialect queries and statements are prepared in; names with letters outside ASCII on an
// attachment that sends no character set.
class TstDialect : public LiveDatabaseTest {
    Q_OBJECT

private slots:
    void initTestCase() { requireServer(); }

    void databaseInfo_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("dialect");
        QTest::newRow("tcp, dialect 1") << true << 1;
        QTest::newRow("tcp, dialect 3") << true << 3;
        QTest::newRow("embedded, dialect 1") << false << 1;
        QTest::newRow("embedded, dialect 3") << false << 3;
    }
    void databaseInfo() {
        QFETCH(bool, remote);
        QFETCH(int, dialect);
        const QString db = path(remote, QStringLiteral("info"));
        fixtures::createDatabase(server, db, dialect);
        Database database;
        QCOMPARE(errorOf([&] { database.sqlDialect(); }), "Database is not connected");
        attach(database, db, server.password());
        QCOMPARE(database.sqlDialect(), dialect);
        // As the server's own monitoring table tells it (12 on Firebird 3, 13 on Firebird 4).
        const int ods = fixtures::odsMajorOf(server, db);
        QVERIFY2(ods >= 12, qPrintable(QString::number(ods)));
        QCOMPARE(database.odsMajorVersion(), ods);
        database.setConnected(false);
        QCOMPARE(errorOf([&] { database.odsMajorVersion(); }), "Database is not connected");
    }

    // Dialect 1 stays the default; dialect 3, once chosen, is kept across prepares and
    // connections, and in it "..." names an object.
    void queriesAndStatementsInTheChosenDialect() {
        const QString db = workingDb(true, 3);
        fixtures::runSql(server, db, {"create table \"orders\" (ID integer)"}, 3);
        Working main(db, server.password());
        Query query(main.db, main.tr);
        QCOMPARE(query.dialect(), 1);
        QCOMPARE(main.exec.dialect(), 1);
        query.sql() << "select count(*) as N from \"orders\"";
        query.addField("N", 5);
        QVERIFY(errorOf([&] { query.open(); }).contains("Token unknown"));
        query.setDialect(3);
        main.exec.setDialect(3);
        query.open();
        QCOMPARE(query.field("N"), "0");
        query.close();

        main.run("grant select on \"orders\" to \"john\"");
        main.run("grant insert on ORDERS to \"JOHN\"");
        main.db.setConnected(false);
        attach(main.db, db, server.password());
        main.tr.setActive(true);
        QCOMPARE(main.exec.dialect(), 3);
        main.run("grant delete on \"orders\" to \"john\"");
        main.db.setConnected(false);
        QCOMPARE(fixtures::privilegesOf(server, db, "john"),
                 QSet<QString>({"orders:S", "orders:D"}));
        QCOMPARE(fixtures::privilegesOf(server, db, "JOHN"), QSet<QString>({"ORDERS:I"}));
    }

    // The attachment sends no character set, so statements and parameters go as UTF-8 bytes and
    // names come back as the server's UNICODE_FSS bytes. A Cyrillic name granted in dialect 3
    // reaches the object of that name, as the server itself reads the name.
    void cyrillicNamesWithoutAConnectionCharacterSet_data() { modes(); }
    void cyrillicNamesWithoutAConnectionCharacterSet() {
        QFETCH(bool, remote);
        const QString table = QString::fromUtf8("Заказы");
        const QString user = QString::fromUtf8("Иван");
        const QString db = workingDb(remote, 3);
        fixtures::runSql(server, db, {"create table \"" + table + "\" (ID integer)"}, 3);
        {
            Working main(db, server.password());
            main.exec.setDialect(3);
            main.run("grant select on \"" + table + "\" to \"" + user + "\"");

            Query names(main.db, main.tr);
            names.sql() << "select RDB$RELATION_NAME from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 "
                           "and RDB$RELATION_NAME not starting with 'CUSTOMER' "
                           "and RDB$RELATION_NAME not in ('ORDERS', 'PRODUCT')";
            names.addField("RDB$RELATION_NAME", 31);
            QCOMPARE(readAll(names, "RDB$RELATION_NAME"), QStringList{padded(table)});
            QCOMPARE(main.privileges(user), QSet<QString>{table + ":S"});
            main.db.setConnected(false);
        }
        // Checked by the server: the literals carry the character set UTF8 explicitly.
        QCOMPARE(fixtures::readColumn(
                     server, db,
                     QString::fromUtf8("select char_length(trim(RDB$RELATION_NAME)) || ':' || "
                                       "char_length(trim(RDB$USER)) from RDB$USER_PRIVILEGES "
                                       "where RDB$RELATION_NAME = _UTF8 'Заказы' and "
                                       "RDB$USER = _UTF8 'Иван' and RDB$PRIVILEGE = 'S'")),
                 QStringList{"6:4"});
    }
};

QTEST_GUILESS_MAIN(TstDialect)
#include "tst_dialect.moc"
