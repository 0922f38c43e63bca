// The statements an object row sends when its boxes change, against a working database on the
// private server: what the server holds afterwards is read on a connection of its own.
#include "EditorSession.h"

#include "core/Error.h"
#include "editor/SqlName.h"
#include "editor/TfrTable.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace kestrel;
using namespace kestrel::editor;
using kestrel::test::boxesOf;
using kestrel::test::EditorSession;
using kestrel::test::errorOf;
using kestrel::test::padded;

// Changes the boxes of object rows and compares four things with what is expected: the statements
// the host recorded, the boxes left ticked, the cursor calls, and the privileges read back from
// the server. A test opens an EditorSession, takes a row from row() or addRow(), and changes a box
// by click() or setChecked(). The session's host supplies the user named in the statements, and
// its row list holds the updating flag that silences them. refusedNames works on one session
// opened in initTestCase, so its rows and host state carry over from case to case.
Q_DECLARE_METATYPE(kestrel::editor::Box)

namespace {

// Ticks `boxes` with the flag set, as loading does; cbAll's following must leave the flag set.
void setSilently(RowList& rows, TfrTable& row, const QList<Box>& boxes) {
    rows.setUpdating(true);
    for (Box box : boxes) {
        row.setChecked(box, true);
        // Ticking the fifth box also moves cbAll; if that nested change cleared the flag, the next
        // tick would send a statement.
        QVERIFY(rows.updating());
    }
    rows.setUpdating(false);
}

// Builds the expected privileges as a set, so the order in which the server returns them does not
// matter. An entry is the object name, a colon and the privilege letter, as in CUSTOMER:U.
QSet<QString> held(std::initializer_list<const char*> entries) {
    QSet<QString> set;
    for (const char* entry : entries)
        set << QString::fromLatin1(entry);
    return set;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase first, and feeds a slot from
// the one of the same name ending in _data, once per row.
class TestRowStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneStatementPerRealChange();
    void allTickedAndUnticked();
    void allFollowsTheFive();
    void whileUpdatingNothingIsSent();
    void procedureRow();
    void hiddenBoxSendsNothing_data();
    void hiddenBoxSendsNothing();
    void fullLengthName();
    void rejectedStatement_data();
    void rejectedStatement();
    void lostConnection();
    void refusedNames_data();
    void refusedNames();
    void delimitedLowerCaseName();

private:
    // Declared before the session made from it, because members are destroyed in reverse order and
    // the session has to go first.
    test::TestServer server;
    // The one working database of refusedNames: a refused name changes nothing on it, so its
    // cases share it.
    std::unique_ptr<EditorSession> refusing;
};

void TestRowStatements::initTestCase() {
    KESTREL_REQUIRE_SERVER(server);
    try {
        // The grant to MARY puts a privilege in the database that no case here touches, so the
        // before and after comparison in refusedNames would also notice a lost one.
        refusing =
            std::make_unique<EditorSession>(server, QStringList{"grant select on PRODUCT to MARY"});
    } catch (const Error& e) {
        // A failure in initTestCase keeps Qt Test from running the test slots, so refusedNames
        // never meets a null session.
        QFAIL(qPrintable(e.message()));
    }
}

void TestRowStatements::oneStatementPerRealChange() {
    EditorSession s(server);
    TfrTable& customer = s.row("CUSTOMER");
    customer.setChecked(Box::U, true);
    // The box is ticked already, so this call is no change and must not send a second grant.
    customer.setChecked(Box::U, true);
    QCOMPARE(s.host.sent, QStringList{"grant Update on " + padded("CUSTOMER") + " to JOHN"});
    QCOMPARE(s.committedPrivileges(), held({"CUSTOMER:U"}));
    QCOMPARE(boxesOf(customer), QStringLiteral("Update"));

    // The click unticks the box and sends the revoke; the setChecked after it finds the box
    // unticked and adds nothing, which leaves two statements in all.
    customer.click(Box::U);
    customer.setChecked(Box::U, false);
    QCOMPARE(s.host.sent.size(), 2);
    QCOMPARE(s.host.sent.last(), "revoke Update on " + padded("CUSTOMER") + " from JOHN");
    QCOMPARE(s.committedPrivileges(), QSet<QString>());
    // One true and false pair for each of the two real changes. The two calls that changed nothing
    // leave no entry.
    QCOMPARE(s.host.cursor, (QList<bool>{true, false, true, false}));
    QVERIFY(s.host.changed.contains(customer.laTableName.Tag));
}

void TestRowStatements::allTickedAndUnticked() {
    EditorSession s(server);
    TfrTable& orders = s.row("ORDERS");
    orders.click(Box::All);
    // Seven boxes move with this click, but the cascade must stay silent: one statement with All,
    // not one per box.
    QCOMPARE(s.host.sent, QStringList{"grant All on " + padded("ORDERS") + " to JOHN"});
    // The cascade also ticks Execute, although a table row does not show that box.
    QCOMPARE(boxesOf(orders), QStringLiteral("Select Update Insert Delete References Execute All"));
    // The server records All on a table as its five separate privileges. There is no X entry,
    // whatever the Execute box says.
    QCOMPARE(s.committedPrivileges(),
             held({"ORDERS:S", "ORDERS:U", "ORDERS:I", "ORDERS:D", "ORDERS:R"}));

    orders.click(Box::All);
    QCOMPARE(s.host.sent.size(), 2);
    QCOMPARE(s.host.sent.last(), "revoke All on " + padded("ORDERS") + " from JOHN");
    QCOMPARE(boxesOf(orders), QStringLiteral("-"));
    QCOMPARE(s.committedPrivileges(), QSet<QString>());
    QCOMPARE(s.host.cursor, (QList<bool>{true, false, true, false}));
}

void TestRowStatements::allFollowsTheFive() {
    EditorSession s(server);
    TfrTable& product = s.row("PRODUCT");
    // Four of the five leave All unticked; the fifth ticks it. That tick comes from following, so
    // it sends no grant All and the count stays at five.
    for (Box box : {Box::S, Box::U, Box::I, Box::D})
        product.click(box);
    QVERIFY(!product.checked(Box::All));
    product.click(Box::R);
    QVERIFY(product.checked(Box::All));
    QCOMPARE(s.host.sent.size(), 5);
    QCOMPARE(s.host.sent.last(), "grant References on " + padded("PRODUCT") + " to JOHN");
    QCOMPARE(s.committedPrivileges(),
             held({"PRODUCT:S", "PRODUCT:U", "PRODUCT:I", "PRODUCT:D", "PRODUCT:R"}));

    product.click(Box::U);
    QCOMPARE(s.host.sent.size(), 6);
    QCOMPARE(s.host.sent.last(), "revoke Update on " + padded("PRODUCT") + " from JOHN");
    // Following is not symmetrical: All stays ticked while at least one of the five is, and goes
    // only with the last. Execute is absent because following, unlike a click on All, does not
    // cascade.
    QCOMPARE(boxesOf(product), QStringLiteral("Select Insert Delete References All"));
    for (Box box : {Box::S, Box::I, Box::D})
        product.click(box);
    QVERIFY(product.checked(Box::All));
    product.click(Box::R);
    QCOMPARE(boxesOf(product), QStringLiteral("-"));
    // Five grants and five revokes. All changed twice on the way and added no statement.
    QCOMPARE(s.host.sent.size(), 10);
    QCOMPARE(s.host.sent.last(), "revoke References on " + padded("PRODUCT") + " from JOHN");
    QCOMPARE(s.committedPrivileges(), QSet<QString>());
}

// Loading boxes with the flag set sends nothing, yet cbAll still follows the five.
void TestRowStatements::whileUpdatingNothingIsSent() {
    EditorSession s(server);
    TfrTable& customer = s.row("CUSTOMER");
    setSilently(s.rows, customer, {Box::S, Box::U, Box::I, Box::D, Box::R});
    QCOMPARE(boxesOf(customer), QStringLiteral("Select Update Insert Delete References All"));
    // setSilently has cleared the flag, so it is set again for the change to All itself.
    s.rows.setUpdating(true);
    customer.setChecked(Box::All, false); // no cascade while loading
    QVERIFY(s.rows.updating());
    s.rows.setUpdating(false);
    // All is now unticked above five ticked boxes, a state that is allowed because loading must be
    // able to set each box by itself.
    QCOMPARE(boxesOf(customer), QStringLiteral("Select Update Insert Delete References"));
    QVERIFY(s.host.sent.isEmpty());
    // With the flag set not even the cursor is touched, unlike a change to a hidden box, which
    // does switch it.
    QVERIFY(s.host.cursor.isEmpty());
    QCOMPARE(s.committedPrivileges(), QSet<QString>());
}

void TestRowStatements::procedureRow() {
    EditorSession s(server);
    TfrTable& addOrder = s.row("ADD_ORDER");
    QVERIFY(addOrder.visible(Box::X));
    QVERIFY(!addOrder.visible(Box::All) && !addOrder.visible(Box::S));
    addOrder.click(Box::X);
    // A procedure needs the word procedure before its name; the statements of a table row carry
    // the name alone.
    QCOMPARE(s.host.sent,
             QStringList{"grant Execute on procedure " + padded("ADD_ORDER") + " to JOHN"});
    QCOMPARE(boxesOf(addOrder), QStringLiteral("Execute"));
    QCOMPARE(s.committedPrivileges(), held({"ADD_ORDER:X"}));
    addOrder.click(Box::X);
    QCOMPARE(s.host.sent.last(),
             "revoke Execute on procedure " + padded("ADD_ORDER") + " from JOHN");
    QCOMPARE(s.committedPrivileges(), QSet<QString>());
}

// The column boxes holds what must be ticked afterwards: a hidden box does take its tick, it just
// sends nothing.
void TestRowStatements::hiddenBoxSendsNothing_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("boxes");
    QTest::newRow("Execute of a table") << "CUSTOMER" << Box::X << "Execute";
    QTest::newRow("Select of a procedure") << "GET_CUSTOMER" << Box::S << "Select";
    QTest::newRow("All of a procedure: the cascade reaches its Execute silently")
        << "GET_CUSTOMER" << Box::All << "Select Update Insert Delete References Execute All";
}

void TestRowStatements::hiddenBoxSendsNothing() {
    QFETCH(QString, object);
    QFETCH(Box, box);
    QFETCH(QString, boxes);
    EditorSession s(server);
    TfrTable& row = s.row(object);
    QVERIFY(!row.visible(box));
    row.setChecked(box, true);
    QCOMPARE(boxesOf(row), boxes);
    QVERIFY(s.host.sent.isEmpty());
    // The change was handled as usual up to the sending, so the cursor went on and off once. The
    // cascade of the All case adds no pairs of its own.
    QCOMPARE(s.host.cursor, (QList<bool>{true, false}));
    QCOMPARE(s.committedPrivileges(), QSet<QString>());
}

void TestRowStatements::fullLengthName() {
    // Ten characters, then an underscore and nine digits twice over, less the last digit pair's
    // blank: the $ is character 31, so the name fills the field and has no padding to carry.
    const QString name = QStringLiteral("A234567890_234567890_234567890$");
    QCOMPARE(name.size(), 31);
    EditorSession s(server, {"create table " + name + " (ID integer)"});
    TfrTable& row = s.row(name);
    QCOMPARE(row.laTableName.caption, name);
    row.click(Box::S);
    QCOMPARE(s.host.sent, QStringList{"grant Select on " + name + " to JOHN"});
    // held() takes plain literals, so the set with the computed name is written out.
    QCOMPARE(s.committedPrivileges(), QSet<QString>{name + ":S"});
}

void TestRowStatements::rejectedStatement_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<QList<Box>>("before");
    const QList<Box> five{Box::S, Box::U, Box::I, Box::D, Box::R};
    QTest::newRow("one box") << Box::I << QList<Box>{Box::S, Box::U};
    QTest::newRow("All ticked: the cascade goes back too")
        << Box::All << QList<Box>{Box::S, Box::U};
    // With all five ticked, following has ticked All as well, so this click is a revoke and its
    // cascade has to be put back to ticked.
    QTest::newRow("All unticked") << Box::All << five;
    // The fifth tick also brings All with it; after the refusal both must be unticked again.
    QTest::newRow("the fifth box") << Box::R << QList<Box>{Box::S, Box::U, Box::I, Box::D};
    QTest::newRow("the last of five") << Box::S << QList<Box>{Box::S};
}

// A statement the server refuses: the error goes on with the server's text, the boxes are as
// before the click, the cursor is back, and the transaction carries on.
void TestRowStatements::rejectedStatement() {
    QFETCH(Box, box);
    QFETCH(QList<Box>, before);
    EditorSession s(server);
    // The name obeys the naming rules, so the statement gets past the local check and it is the
    // server that refuses it.
    TfrTable& missing = s.addRow(ObjectKind::TableOrView, QStringLiteral("NOSUCHTABLE"));
    setSilently(s.rows, missing, before);
    // Read after the silent ticking, so that it includes an All ticked by following.
    const QString boxesBefore = boxesOf(missing);

    const QString message = errorOf([&] { missing.click(box); });
    QVERIFY2(message.contains(QLatin1String("NOSUCHTABLE does not exist")), qPrintable(message));
    // The host records a statement when it is tried, so the refused one counts. A second entry
    // would mean that putting the boxes back had sent something.
    QCOMPARE(s.host.sent.size(), 1);
    QCOMPARE(boxesOf(missing), boxesBefore);
    QCOMPARE(s.host.cursor, (QList<bool>{true, false}));
    QVERIFY(!s.host.busy);
    QVERIFY(!s.rows.updating());

    // A click on another row of the same session must still work and be committed, and the refused
    // statement must leave nothing beside it.
    s.row("CUSTOMER").click(Box::D);
    QCOMPARE(s.committedPrivileges(), held({"CUSTOMER:D"}));
}

// The connection goes away under a statement: the same put-back as for a refused one.
void TestRowStatements::lostConnection() {
    EditorSession s(server);
    TfrTable& customer = s.row("CUSTOMER");
    customer.click(Box::S);
    // The first grant has gone through by now, so the row has a ticked box to return to when the
    // next statement fails.
    test::fixtures::killOtherAttachments(server, s.path());
    const QString message = errorOf([&] { customer.click(Box::All); });
    // Only the presence of a message is checked, not its wording.
    QVERIFY2(!message.isEmpty(), "no Error thrown");
    QCOMPARE(boxesOf(customer), QStringLiteral("Select"));
    QCOMPARE(s.host.sent.size(), 2);
    QVERIFY(!s.host.busy);
}

void TestRowStatements::refusedNames_data() {
    QTest::addColumn<QString>("user");
    // Cast to ObjectKind in the test, so the numbers must agree with that enum: 1 for the table
    // rows, 2 for the procedure row.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("object"); // empty: the CUSTOMER row
    QTest::addColumn<QString>("refused");
    const QString userRefused = QStringLiteral("Недопустимое имя пользователя «%1»");
    const QString objectRefused = QStringLiteral("Недопустимое имя объекта «%1»");
    for (const char* user :
         {"JOHN with grant option", "JOHN; drop table CUSTOMER", "PUBLIC --", "", "ИВАН", "_ABC",
          "1ABC", "JOHN,MARY", "\"JOHN\"", "JOHN\nwith grant option", "JOHN/*", "JOHN'"}) {
        const QString text = QString::fromUtf8(user);
        QTest::newRow(qPrintable("user " + text))
            << text << 1 << QString() << userRefused.arg(shownName(text)); // the LF as ␊
    }
    for (const char* name : {"X to PUBLIC --", "CUSTOMER to PUBLIC;", "\"CUSTOMER\"",
                             "CUSTOMER_LIST, ORDERS", "ЗАКАЗЫ", "_ORDERS"}) {
        const QString text = QString::fromUtf8(name);
        QTest::newRow(qPrintable("table " + text))
            << "JOHN" << 1 << text << objectRefused.arg(text);
    }
    QTest::newRow("procedure ADD_ORDER to PUBLIC --")
        << "JOHN" << 2 << "ADD_ORDER to PUBLIC --"
        << objectRefused.arg(QStringLiteral("ADD_ORDER to PUBLIC --"));
}

// Names that would make the statement say more than one grant or revoke: nothing is sent, the
// boxes stay as they were and the database is unchanged.
void TestRowStatements::refusedNames() {
    QFETCH(QString, user);
    QFETCH(int, kind);
    QFETCH(QString, object);
    QFETCH(QString, refused);
    EditorSession& s = *refusing;
    const QStringList tableBefore = s.committedPrivilegeTable();
    TfrTable& row = object.isEmpty() ? s.row("CUSTOMER") : s.addRow(ObjectKind(kind), object);
    // Set in every case, since the session is shared and still has the user of the case before.
    s.host.user = user;

    // A procedure row has only Execute to click. On a table row All is clicked too, to see its
    // cascade put back.
    const QList<Box> clicked =
        kind == 2 ? QList<Box>{Box::X} : QList<Box>{Box::S, Box::All, Box::R};
    for (Box box : clicked) {
        const QString message = errorOf([&] { row.click(box); });
        QVERIFY2(message.startsWith(refused + QStringLiteral(": ")), qPrintable(message));
        QVERIFY(message.endsWith(QStringLiteral("Оператор не отправлен.")));
        QCOMPARE(boxesOf(row), QStringLiteral("-"));
        QVERIFY(!s.host.busy);
        QVERIFY(!s.rows.updating());
    }
    // The list belongs to the shared session, so this covers the earlier cases as well.
    QVERIFY(s.host.sent.isEmpty());
    QCOMPARE(s.committedPrivilegeTable(), tableBefore);
    // The privilege table alone would not show a dropped table, so the catalog is asked whether
    // CUSTOMER still exists.
    QCOMPARE(test::fixtures::readColumn(server, s.path(),
                                        "select count(*) from RDB$RELATIONS where "
                                        "RDB$RELATION_NAME = 'CUSTOMER'"),
             QStringList{"1"});
}

// In a dialect-3 database a table can be named "orders" in lower case, beside ORDERS. Unquoted,
// as the statement must send it, the name would be read as ORDERS: the row of "orders" is
// refused and ORDERS gains nothing, while ORDERS's own row works as usual.
void TestRowStatements::delimitedLowerCaseName() {
    EditorSession s(server, {"create table \"orders\" (ID integer)"}, 3);
    TfrTable& lower = s.row(QStringLiteral("orders"));
    const QString message = errorOf([&] { lower.click(Box::S); });
    QVERIFY2(message.startsWith(QStringLiteral("Недопустимое имя объекта «orders»: ")),
             qPrintable(message));
    QCOMPARE(boxesOf(lower), QStringLiteral("-"));
    QVERIFY(s.host.sent.isEmpty());
    QCOMPARE(s.committedPrivileges(), QSet<QString>());

    s.row(QStringLiteral("ORDERS")).click(Box::S);
    QCOMPARE(s.committedPrivileges(), held({"ORDERS:S"}));
}

// The tests need no display; this main creates a QCoreApplication only. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRowStatements)
#include "tst_rowstatements.moc"
