// Loading a user's privileges into the rows, against a working database on the private server
// whose privileges were granted on a connection of its own.
#include "EditorSession.h"

#include "core/Error.h"
#include "db/Query.h"
#include "editor/PrivilegeReader.h"
#include "editor/TfrTable.h"
#include "editor/UpdatingScope.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"

#include <QtTest>
#include <memory>

using namespace kestrel;
using namespace kestrel::editor;
using kestrel::test::boxesOf;
using kestrel::test::EditorSession;

namespace {

const QStringList grants = {
    "grant all on CUSTOMER to JOHN",
    "grant select, update on ORDERS to JOHN",
    "grant execute on procedure ADD_ORDER to JOHN",
    "grant update (TITLE) on PRODUCT to JOHN",
    "grant select on CUSTOMER_LIST to JOHN with grant option",
    "grant select on RDB$RELATIONS to JOHN",
    "grant insert on ORDERS to MARY",
    "grant references (ID) on PRODUCT to MARY",
    "grant execute on procedure GET_CUSTOMER to MARY",
};

// "NAME=boxes" for every row with a checked box, in row order.
QStringList loaded(const RowList& rows) {
    QStringList list;
    for (int i = 0; i < rows.count(); ++i) {
        const QString boxes = boxesOf(rows.at(i));
        if (boxes != QLatin1String("-"))
            list << rows.at(i).laTableName.caption.trimmed() + "=" + boxes;
    }
    return list;
}

void tickEverything(RowList& rows) {
    rows.setUpdating(true);
    for (int i = 0; i < rows.count(); ++i)
        for (int b = 0; b < BoxCount; ++b)
            rows.at(i).setChecked(Box(b), true);
    rows.setUpdating(false);
}

} // namespace

class TestPrivilegeReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void queryReadsTablesViewsAndProcedures();
    void letters();
    void readUser_data();
    void readUser();
    void readTwiceSendsNothing();
    void everyTickIsReadAnew();
    void objectWithoutRow();
    void lastEqualRowWins();
    void failingRead();
    void manyRows();

private:
    test::TestServer server;
    std::unique_ptr<EditorSession> session;
};

void TestPrivilegeReader::initTestCase() {
    KESTREL_REQUIRE_SERVER(server);
    try {
        session = std::make_unique<EditorSession>(server, grants);
    } catch (const Error& e) {
        QFAIL(qPrintable(e.message()));
    }
    setUpPrivilegesQuery(session->quPrivileges);
}

void TestPrivilegeReader::cleanup() {
    QVERIFY(!session || !session->rows.updating());
}

// What the privilege query itself returns for a grantee: the records on tables, views and
// procedures (column grants among them, each column's record), none on the other kinds of object
// nor the role memberships, and a name of 31 characters whole.
void TestPrivilegeReader::queryReadsTablesViewsAndProcedures() {
    const QString longName = QStringLiteral("A234567890_234567890_234567890$");
    EditorSession s(
        server,
        {"create table " + longName + " (ID integer)", "create sequence S1",
         "create exception E1 'e1'", "create function F1 returns integer as begin return 1; end",
         "create package PK as begin procedure P; end",
         "create package body PK as begin procedure P as begin end end", "create role R1",
         "grant select on " + longName + " to JOHN", "grant delete on CUSTOMER_LIST to JOHN",
         "grant update (NAME, CITY) on CUSTOMER to JOHN",
         "grant execute on procedure GET_CUSTOMER to JOHN", "grant usage on sequence S1 to JOHN",
         "grant usage on exception E1 to JOHN", "grant execute on function F1 to JOHN",
         "grant execute on package PK to JOHN", "grant R1 to JOHN",
         "grant select on ORDERS to MARY"});
    setUpPrivilegesQuery(s.quPrivileges);
    s.quPrivileges.setParam(QStringLiteral("User"), QStringLiteral("JOHN"));
    QStringList records;
    for (s.quPrivileges.open(); !s.quPrivileges.eof(); s.quPrivileges.next())
        records << s.quPrivileges.field(QLatin1String(PrivilegeRelationColumn)).trimmed() + u':' +
                       s.quPrivileges.field(QLatin1String(PrivilegeColumn)).trimmed();
    s.quPrivileges.close();
    records.sort();
    QCOMPARE(records, (QStringList{longName + ":S", "CUSTOMER:U", "CUSTOMER:U", "CUSTOMER_LIST:D",
                                   "GET_CUSTOMER:X"}));
}

void TestPrivilegeReader::letters() {
    const QString all = QStringLiteral("DIRSUX");
    const Box boxes[] = {Box::D, Box::I, Box::R, Box::S, Box::U, Box::X};
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(boxForPrivilege(all[i]), std::optional<Box>(boxes[i]));
    for (QChar other : QStringLiteral("AGMEsx -"))
        QVERIFY(!boxForPrivilege(other));
}

void TestPrivilegeReader::readUser_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("all five, view, procedure, column-level update")
        << "JOHN"
        << QStringList{"CUSTOMER=Select Update Insert Delete References All",
                       "CUSTOMER_LIST=Select", "ORDERS=Select Update", "PRODUCT=Update",
                       "ADD_ORDER=Execute"};
    QTest::newRow("column-level references")
        << "MARY" << QStringList{"ORDERS=Insert", "PRODUCT=References", "GET_CUSTOMER=Execute"};
    QTest::newRow("no privileges") << "NOBODY" << QStringList{};
    QTest::newRow("only system tables") << "PUBLIC" << QStringList{};
    QTest::newRow("empty name") << "" << QStringList{};
    QTest::newRow("the name goes unchanged: no upper-casing") << "john" << QStringList{};
    QTest::newRow("none") << "none" << QStringList{};
}

// Every case starts from rows with every box ticked, so clearing is seen too.
void TestPrivilegeReader::readUser() {
    QFETCH(QString, user);
    QFETCH(QStringList, boxes);
    EditorSession& s = *session;
    tickEverything(s.rows);
    s.host.sent.clear();
    s.host.cursor.clear();
    readPrivileges(s.rows, s.quPrivileges, user);
    QCOMPARE(loaded(s.rows), boxes);
    QVERIFY(s.host.sent.isEmpty());
    QVERIFY(s.host.cursor.isEmpty());
    QVERIFY(!s.quPrivileges.isOpen());
    QVERIFY(!s.rows.updating());
}

void TestPrivilegeReader::readTwiceSendsNothing() {
    EditorSession& s = *session;
    s.host.sent.clear();
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
    const QStringList first = loaded(s.rows);
    QVERIFY(!first.isEmpty());
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
    QCOMPARE(loaded(s.rows), first);
    QVERIFY(s.host.sent.isEmpty());
    const QSet<QString> granted{"CUSTOMER:S", "CUSTOMER:U",      "CUSTOMER:I",     "CUSTOMER:D",
                                "CUSTOMER:R", "ORDERS:S",        "ORDERS:U",       "ADD_ORDER:X",
                                "PRODUCT:U",  "CUSTOMER_LIST:S", "RDB$RELATIONS:S"};
    QCOMPARE(s.committedPrivileges(), granted);
}

// A reading unticks only the rows ticked since the one before; a box ticked in any way (one
// box, all the states at once, cbAll following the five) is among them, and so is one ticked
// after a reading.
void TestPrivilegeReader::everyTickIsReadAnew() {
    EditorSession& s = *session;
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
    {
        UpdatingScope silent(s.rows);
        s.row("GET_CUSTOMER").setChecked(Box::X, true);
        TfrTable::BoxStates states{};
        states[size_t(Box::R)] = true;
        s.row("PRODUCT").setBoxStates(states);
        TfrTable& orders = s.row("ORDERS");
        for (Box box : {Box::S, Box::U, Box::I, Box::D, Box::R})
            orders.setChecked(box, true);
        QVERIFY(orders.checked(Box::All));
    }
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("NOBODY"));
    QCOMPARE(loaded(s.rows), QStringList{});
    QVERIFY(s.rows.takeTicked().empty());
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("MARY"));
    const std::vector<int> ticked = s.rows.takeTicked();
    QCOMPARE(QSet<int>(ticked.begin(), ticked.end()).size(), qsizetype(ticked.size()));
    QCOMPARE(ticked.size(), size_t(3)); // ORDERS, PRODUCT, GET_CUSTOMER, each once
    QVERIFY(s.host.sent.isEmpty());
    tickEverything(s.rows); // every row listed again for the cases after this one
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("NOBODY"));
}

// A grant on an object created after the rows were made changes no box; statements sent in the
// working transaction are seen before they are committed.
void TestPrivilegeReader::objectWithoutRow() {
    EditorSession s(server, {"grant select on PRODUCT to JOHN"});
    setUpPrivilegesQuery(s.quPrivileges);
    test::fixtures::runSql(
        server, s.path(),
        {"create table LATE_TABLE (ID integer)", "grant select on LATE_TABLE to JOHN"});
    s.committedPrivileges();       // a new transaction sees the late grant
    s.row("ORDERS").click(Box::D); // sent, not committed
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
    QCOMPARE(loaded(s.rows), (QStringList{"ORDERS=Delete", "PRODUCT=Select"}));
    QCOMPARE(s.host.sent.size(), 1);
}

// Two rows with the same caption: the privileges go to the later one.
void TestPrivilegeReader::lastEqualRowWins() {
    EditorSession s(server, {"grant delete on ORDERS to JOHN"});
    setUpPrivilegesQuery(s.quPrivileges);
    TfrTable& twin = s.addRow(ObjectKind::TableOrView, QStringLiteral("ORDERS"));
    s.addRow(ObjectKind::TableOrView,
             QStringLiteral("ORDERS").leftJustified(32)); // one blank too many: no match
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
    QCOMPARE(boxesOf(twin), QStringLiteral("Delete"));
    QCOMPARE(boxesOf(s.row("ORDERS")), QStringLiteral("-"));
    QCOMPARE(loaded(s.rows), QStringList{"ORDERS=Delete"});
}

// The connection is cut: the error goes on, the boxes stay cleared, the query is closed and
// the flag is down.
void TestPrivilegeReader::failingRead() {
    EditorSession s(server, {"grant all on CUSTOMER to JOHN"});
    setUpPrivilegesQuery(s.quPrivileges);
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
    QCOMPARE(loaded(s.rows), QStringList{"CUSTOMER=Select Update Insert Delete References All"});
    test::fixtures::killOtherAttachments(server, s.path());
    QString message;
    try {
        readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(!message.isEmpty(), "no Error thrown");
    QVERIFY(!s.rows.updating());
    QVERIFY(!s.quPrivileges.isOpen());
    QCOMPARE(loaded(s.rows), QStringList{});
    QVERIFY(s.host.sent.isEmpty());
}

// 15,000 rows, every box ticked before, against a few hundred privilege records: each row is
// cleared and only the held ones are ticked again (bench_rows times the same work).
void TestPrivilegeReader::manyRows() {
    QStringList sql;
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
        sql << "create table " + name + " (ID integer)"
            << "grant all on " + name + " to JOHN";
    }
    EditorSession s(server, sql);
    setUpPrivilegesQuery(s.quPrivileges);

    while (s.rows.count() < 15000)
        s.addRow(ObjectKind::TableOrView, QStringLiteral("X%1").arg(s.rows.count()));
    tickEverything(s.rows);
    readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));

    int allTicked = 0, anyTicked = 0;
    for (int i = 0; i < s.rows.count(); ++i) {
        allTicked += s.rows.at(i).checked(Box::All);
        anyTicked += boxesOf(s.rows.at(i)) != QLatin1String("-");
    }
    QCOMPARE(allTicked, 60);
    QCOMPARE(anyTicked, 60);
    QVERIFY(s.host.sent.isEmpty());
}

QTEST_GUILESS_MAIN(TestPrivilegeReader)
#include "tst_privilegereader.moc"
