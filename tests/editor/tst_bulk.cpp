// The Set and Clear buttons against a real dialect-1 working database on the private server:
// which statements the selected rows send, in which order, and what the server then holds.
#include "EditorSession.h"
#include "SelectedRows.h"

#include "core/Error.h"
#include "editor/BulkAction.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/UpdatingScope.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QTest>
#include <memory>

using namespace kestrel;
using namespace kestrel::editor;
using namespace kestrel::test;

using kestrel::test::selectedIndexes;

namespace {

// Box letters as the tests write them: "CUSTOMER:SU" means cbS and cbU; A stands for cbAll.
const std::pair<QChar, Box> letters[] = {{'S', Box::S},  {'U', Box::U}, {'I', Box::I},
                                         {'D', Box::D},  {'R', Box::R}, {'X', Box::X},
                                         {'A', Box::All}};

// The order of the letters has no effect: "RDIUSX" and "SUIDRX" press the same buttons. An empty
// string presses none.
ColumnButtons buttons(const QString& pressed) {
    ColumnButtons b;
    b.S = pressed.contains('S');
    b.U = pressed.contains('U');
    b.I = pressed.contains('I');
    b.D = pressed.contains('D');
    b.R = pressed.contains('R');
    b.X = pressed.contains('X');
    b.A = pressed.contains('A');
    return b;
}

// "CUSTOMER:SU" -> {"CUSTOMER:S", "CUSTOMER:U"}, the form fixtures::privilegesOf returns.
QSet<QString> privilegeSet(const QStringList& held) {
    // A set, because the server's privileges have no order worth comparing. An entry with nothing
    // after its colon adds nothing.
    QSet<QString> set;
    for (const QString& entry : held) {
        const QString name = entry.section(':', 0, 0);
        for (QChar letter : entry.section(':', 1))
            set << name + ':' + letter;
    }
    return set;
}

// The checked visible boxes of every row that has one, as "NAME:letters".
QStringList visibleBoxes(const RowList& rows) {
    // Names come in row order and letters in the order of the table above, so A is last: a table
    // with everything ticked reads "CUSTOMER:SUIDRA". Hidden boxes are left out even when checked.
    QStringList result;
    for (int i = 0; i < rows.count(); ++i) {
        const TfrTable& row = rows.at(i);
        QString on;
        for (const auto& [letter, box] : letters) {
            if (row.visible(box) && row.checked(box))
                on += letter;
        }
        if (!on.isEmpty())
            result << row.laTableName.caption.trimmed() + ':' + on;
    }
    return result;
}

// The grantee in the setup grants, in the expected statements and in the privileges read back;
// each test also sets it as the host's user.
const QString User = QStringLiteral("JOHN");

// "grant Select CUSTOMER" -> the statement a row sends for it.
QString statement(const QString& brief, bool procedure) {
    // Names are padded to 31 as in the row captions: "grant Select CUSTOMER" gives "grant Select
    // on CUSTOMER", 23 blanks of padding, one more blank and "to JOHN". For a procedure the word
    // "procedure" goes before the name, and a revoke ends in "from JOHN".
    const QString verb = brief.section(' ', 0, 0);
    const QString keyword = brief.section(' ', 1, 1);
    const QString name = brief.section(' ', 2, 2);
    return verb + ' ' + keyword + " on " + (procedure ? "procedure " : "") +
           name.leftJustified(31) + ' ' + (verb == "grant" ? "to " : "from ") + User;
}

} // namespace

// Each test brings the server and the boxes to a known state, selects rows, runs applyBulk and
// then compares three things: the statements recorded by the host, the boxes and the privileges
// after a commit. They are compared separately because they can rightly differ, as when the All
// box stays ticked after a single privilege is revoked.
class TestBulk : public QObject {
    Q_OBJECT

    TestServer server;

    // The grants of `given` ("CUSTOMER:S", "ADD_ORDER:X"), as statements run before connecting.
    static QStringList grantsOf(const QStringList& given, const QStringList& procedures) {
        // One grant per letter, so "CUSTOMER:SU" gives two statements. These do not pass through
        // the session's host and so do not show up in its record of sent statements.
        QStringList sql;
        for (const QString& entry : given) {
            const QString name = entry.section(':', 0, 0);
            for (QChar letter : entry.section(':', 1)) {
                for (const auto& [l, box] : letters) {
                    if (l == letter)
                        sql << "grant " + RowLayout::caption(box) + " on " +
                                   (procedures.contains(name) ? "procedure " : "") + name + " to " +
                                   User;
                }
            }
        }
        return sql;
    }

    // Loads `given` into the boxes the way reading privileges does: with the rows updating.
    static void loadBoxes(EditorSession& session, const QStringList& given) {
        // While this scope lives the rows count as updating, so ticking a box sends no statement.
        // setAndClear relies on it: it compares the host's whole record without clearing it after
        // the boxes are loaded.
        UpdatingScope silent(session.rows);
        for (const QString& entry : given) {
            // EditorSession::row throws for an unknown name, so a wrong name in the data fails the
            // test here.
            TfrTable& row = session.row(entry.section(':', 0, 0));
            for (QChar letter : entry.section(':', 1)) {
                for (const auto& [l, box] : letters) {
                    if (l == letter)
                        row.setChecked(box, true);
                }
            }
        }
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    void setAndClear_data() {
        QTest::addColumn<QStringList>("given");    // held and ticked before
        QTest::addColumn<QStringList>("selected"); // rows selected
        QTest::addColumn<QString>("pressed");      // column buttons pressed
        QTest::addColumn<bool>("grant");           // Set (true) or Clear
        QTest::addColumn<QStringList>("sent");     // statements, in order
        QTest::addColumn<QStringList>("held");     // what the server holds afterwards
        QTest::addColumn<QStringList>("boxes");    // ticked visible boxes afterwards
        QTest::addColumn<bool>("noObject");
        QTest::addColumn<bool>("noPrivilege");

        // Rows in list order: CUSTOMER, CUSTOMER_LIST, ORDERS, PRODUCT, ADD_ORDER, GET_CUSTOMER.
        using L = QStringList;
        // ORDERS already has its S box ticked, so only Update is sent for it, while the other two
        // tables get both statements.
        QTest::newRow("Set S U on three tables, SELECT held on one")
            << L{"ORDERS:S"} << L{"CUSTOMER", "ORDERS", "PRODUCT"} << "SU" << true
            << L{"grant Select CUSTOMER", "grant Update CUSTOMER", "grant Update ORDERS",
                 "grant Select PRODUCT", "grant Update PRODUCT"}
            << L{"CUSTOMER:SU", "ORDERS:SU", "PRODUCT:SU"}
            << L{"CUSTOMER:SU", "ORDERS:SU", "PRODUCT:SU"} << false << false;
        QTest::newRow("Set X on procedures, one already ticked")
            << L{"GET_CUSTOMER:X"} << L{"ADD_ORDER", "GET_CUSTOMER"} << "X" << true
            << L{"grant Execute ADD_ORDER"} << L{"ADD_ORDER:X", "GET_CUSTOMER:X"}
            << L{"ADD_ORDER:X", "GET_CUSTOMER:X"} << false << false;
        // Tables have nothing to set for X, so nothing is sent. There is no warning either: a row
        // is selected and a button is pressed, which is all the two flags ask about.
        QTest::newRow("Set X on tables only")
            << L{"CUSTOMER:S"} << L{"CUSTOMER", "ORDERS"} << "X" << true << L{} << L{"CUSTOMER:S"}
            << L{"CUSTOMER:S"} << false << false;
        QTest::newRow("Set S on procedures only") << L{} << L{"ADD_ORDER", "GET_CUSTOMER"} << "S"
                                                  << true << L{} << L{} << L{} << false << false;
        // The data ticks only the five letters; the row ticks All itself once they are all on.
        // Clearing A then takes one "revoke All" instead of five statements.
        QTest::newRow("Clear A on a table with All ticked")
            << L{"CUSTOMER:SUIDR", "PRODUCT:S"} << L{"CUSTOMER"} << "A" << false
            << L{"revoke All CUSTOMER"} << L{"PRODUCT:S"} << L{"PRODUCT:S"} << false << false;
        // With only S and U ticked, All is off, so the action revokes just the ticked boxes one by
        // one. The pressed A adds no statement of its own.
        QTest::newRow("Clear A (all pressed) on a table with All unticked")
            << L{"CUSTOMER:SU"} << L{"CUSTOMER"} << "SUIDRXA" << false
            << L{"revoke Select CUSTOMER", "revoke Update CUSTOMER"} << L{} << L{} << false
            << false;
        // Whether one statement or several go out is decided for each row: CUSTOMER has All
        // unticked and gets a single revoke of Select, ORDERS has it ticked and gets "revoke All".
        QTest::newRow("Clear A on a table holding only SELECT")
            << L{"CUSTOMER:S", "ORDERS:SUIDR"} << L{"CUSTOMER", "ORDERS"} << "A" << false
            << L{"revoke Select CUSTOMER", "revoke All ORDERS"} << L{} << L{} << false << false;
        // All is still off here, so Set sends "grant All" although Select is already held. Compare
        // setAllWhereAllStayedTicked, where All is on and only the missing privilege is granted.
        QTest::newRow("Set A on a table with S ticked")
            << L{"CUSTOMER:S"} << L{"CUSTOMER"} << "A" << true << L{"grant All CUSTOMER"}
            << L{"CUSTOMER:SUIDR"} << L{"CUSTOMER:SUIDRA"} << false << false;
        // A together with the five letters gives one "grant All" for the table, not six
        // statements. X is not pressed, so the selected procedure gets nothing.
        QTest::newRow("A pressed, then X raised")
            << L{} << L{"CUSTOMER", "ADD_ORDER"} << "SUIDRA" << true << L{"grant All CUSTOMER"}
            << L{"CUSTOMER:SUIDR"} << L{"CUSTOMER:SUIDRA"} << false << false;
        QTest::newRow("A and X on a view and a procedure")
            << L{} << L{"CUSTOMER_LIST", "GET_CUSTOMER"} << "SUIDRXA" << true
            << L{"grant All CUSTOMER_LIST", "grant Execute GET_CUSTOMER"}
            << L{"CUSTOMER_LIST:SUIDR", "GET_CUSTOMER:X"}
            << L{"CUSTOMER_LIST:SUIDRA", "GET_CUSTOMER:X"} << false << false;
        // Neither the order of selecting nor the order of the pressed letters counts. Without A
        // the five grants go out singly, yet the All box ends up ticked because all five are on.
        QTest::newRow("row order, then S U I D R within a row")
            << L{} << L{"GET_CUSTOMER", "PRODUCT", "CUSTOMER"} << "RDIUSX" << true
            << L{"grant Select CUSTOMER",    "grant Update CUSTOMER",     "grant Insert CUSTOMER",
                 "grant Delete CUSTOMER",    "grant References CUSTOMER", "grant Select PRODUCT",
                 "grant Update PRODUCT",     "grant Insert PRODUCT",      "grant Delete PRODUCT",
                 "grant References PRODUCT", "grant Execute GET_CUSTOMER"}
            << L{"CUSTOMER:SUIDR", "PRODUCT:SUIDR", "GET_CUSTOMER:X"}
            << L{"CUSTOMER:SUIDRA", "PRODUCT:SUIDRA", "GET_CUSTOMER:X"} << false << false;
        QTest::newRow("Clear S D where all five are held: All stays ticked")
            << L{"CUSTOMER:SUIDR"} << L{"CUSTOMER"} << "SD" << false
            << L{"revoke Select CUSTOMER", "revoke Delete CUSTOMER"} << L{"CUSTOMER:UIR"}
            << L{"CUSTOMER:UIRA"} << false << false;
        // All stays ticked through the first four revokes and goes off with the fifth, when none
        // of the five is left.
        QTest::newRow("Clear the five letters: All follows the last")
            << L{"ORDERS:SUIDR"} << L{"ORDERS"} << "SUIDR" << false
            << L{"revoke Select ORDERS", "revoke Update ORDERS", "revoke Insert ORDERS",
                 "revoke Delete ORDERS", "revoke References ORDERS"}
            << L{} << L{} << false << false;
        // The two warnings are independent. This row raises both, and the next two raise one each.
        QTest::newRow("nothing selected, nothing pressed")
            << L{"CUSTOMER:S"} << L{} << "" << true << L{} << L{"CUSTOMER:S"} << L{"CUSTOMER:S"}
            << true << true;
        QTest::newRow("nothing selected, S pressed")
            << L{} << L{} << "S" << true << L{} << L{} << L{} << true << false;
        QTest::newRow("tables selected, nothing pressed")
            << L{"CUSTOMER:S"} << L{"CUSTOMER", "ORDERS"} << "" << false << L{} << L{"CUSTOMER:S"}
            << L{"CUSTOMER:S"} << false << true;
    }

    void setAndClear() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, selected);
        QFETCH(QString, pressed);
        QFETCH(bool, grant);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, held);
        QFETCH(QStringList, boxes);
        QFETCH(bool, noObject);
        QFETCH(bool, noPrivilege);

        const QStringList procedures = fixtures::workingProcedures();
        // The grants run before the session connects, and loadBoxes then ticks the same
        // privileges, so the server and the boxes agree when the action starts.
        EditorSession session(server, grantsOf(given, procedures));
        session.host.user = User;
        loadBoxes(session, given);
        for (const QString& name : selected)
            session.row(name).Select();
        // Kept to show after the action that it leaves the selection as it was.
        const QList<int> selection = selectedIndexes(session.rows);

        const BulkOutcome outcome = applyBulk(session.rows, buttons(pressed), grant);

        QStringList expected;
        // The third word of the short form is the object's name; it decides whether the statement
        // needs "procedure".
        for (const QString& brief : sent)
            expected << statement(brief, procedures.contains(brief.section(' ', 2, 2)));
        QCOMPARE(session.host.sent, expected);
        QCOMPARE(outcome.noObject, noObject);
        QCOMPARE(outcome.noPrivilege, noPrivilege);
        QCOMPARE(outcome.showWarning(), noObject || noPrivilege);
        QCOMPARE(visibleBoxes(session.rows), boxes);
        QCOMPARE(selectedIndexes(session.rows), selection);
        // An action that left the rows updating would make later clicks send nothing.
        QVERIFY(!session.rows.updating());
        // Reading the privileges commits the working transaction, so this comes after the checks
        // on what the action itself left behind.
        QCOMPARE(session.committedPrivileges(User), privilegeSet(held));
    }

    // cbAll stays ticked when one of the five is unticked by itself; Set with A then grants
    // what is missing, and only that.
    void setAllWhereAllStayedTicked() {
        EditorSession session(server, grantsOf({"CUSTOMER:SUIDR"}, {}));
        session.host.user = User;
        loadBoxes(session, {"CUSTOMER:SUIDR"});
        TfrTable& row = session.row("CUSTOMER");
        // The click sends a revoke of Select and unticks S, while All stays on because U, I, D and
        // R are still ticked.
        row.click(Box::S);
        QCOMPARE(visibleBoxes(session.rows), QStringList{"CUSTOMER:UIDRA"});
        row.Select();
        // Drops the revoke sent by the click, so that the comparison below sees the bulk action's
        // statements alone.
        session.host.sent.clear();

        applyBulk(session.rows, buttons("A"), true);
        QCOMPARE(session.host.sent, QStringList{statement("grant Select CUSTOMER", false)});
        QCOMPARE(visibleBoxes(session.rows), QStringList{"CUSTOMER:SUIDRA"});
        QCOMPARE(session.committedPrivileges(User), privilegeSet({"CUSTOMER:SUIDR"}));
    }

    // A refused statement ends the whole action at once: what came before stays sent, the
    // refused box is put back, nothing after it is touched.
    void failingStatementStopsTheAction() {
        EditorSession session(server);
        session.host.user = User;
        // A list of its own over the session's host: the session's rows come from the catalog,
        // which has no NOSUCHTABLE.
        RowList rows(session.host); // a table that does not exist, between two that do
        const std::pair<ObjectKind, const char*> made[] = {{ObjectKind::TableOrView, "CUSTOMER"},
                                                           {ObjectKind::TableOrView, "NOSUCHTABLE"},
                                                           {ObjectKind::TableOrView, "ORDERS"},
                                                           {ObjectKind::Procedure, "ADD_ORDER"}};
        // Names are padded to 31 characters as the server delivers them, so the statements match
        // what statement() builds.
        for (const auto& [kind, name] : made)
            rows.add(kind, QString::fromLatin1(name).leftJustified(31)).Select();

        QString message;
        try {
            applyBulk(rows, buttons("SUX"), true);
            QFAIL("the action went on past a refused statement");
        } catch (const Error& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("NOSUCHTABLE"), qPrintable(message));
        // The host's record includes the refused statement itself but nothing after it: no Update
        // for NOSUCHTABLE and nothing for ORDERS or ADD_ORDER.
        QCOMPARE(session.host.sent, (QStringList{statement("grant Select CUSTOMER", false),
                                                 statement("grant Update CUSTOMER", false),
                                                 statement("grant Select NOSUCHTABLE", false)}));
        // CUSTOMER keeps its two ticks because its statements took effect; NOSUCHTABLE shows none,
        // its box having been put back.
        QCOMPARE(visibleBoxes(rows), QStringList{"CUSTOMER:SU"});
        QCOMPARE(selectedIndexes(rows), (QList<int>{0, 1, 2, 3}));
        QVERIFY(!session.host.busy);
        QCOMPARE(session.host.blocks.size(), 1); // the three went as one block first
        // The program's own record holds just the two statements that succeeded, unlike the
        // host's, which also lists the refused one.
        QCOMPARE(session.statements.sent(), session.host.sent.mid(0, 2));
        QCOMPARE(session.committedPrivileges(User), privilegeSet({"CUSTOMER:SU"}));
    }

    // A name that no dialect-1 statement can hold ends the action at its row with the message
    // a click on it gives: the rows before it are sent, nothing after it.
    void refusedNameEndsTheActionAtItsRow() {
        EditorSession session(server);
        session.host.user = User;
        RowList rows(session.host);
        for (const char* name : {"CUSTOMER", "lower_case", "ORDERS"})
            rows.add(ObjectKind::TableOrView, QString::fromLatin1(name).leftJustified(31)).Select();
        // The expected message is obtained by building the statement directly for the second row's
        // caption in dialect 1, so the test does not depend on the wording.
        const QString clickMessage = errorOf([&] {
            objectPrivilegeStatement(true, Box::S, ObjectKind::TableOrView,
                                     rows.at(1).laTableName.caption, User, 1);
        });
        // Without this check, two null messages would compare equal below and the test would pass
        // with no error raised.
        QVERIFY(!clickMessage.isNull());

        QCOMPARE(errorOf([&] { applyBulk(rows, buttons("SU"), true); }), clickMessage);
        // The name is refused while its statement is being built, so unlike a refusal by the
        // server it leaves no statement of its own in the record.
        QCOMPARE(session.host.sent, (QStringList{statement("grant Select CUSTOMER", false),
                                                 statement("grant Update CUSTOMER", false)}));
        QCOMPARE(visibleBoxes(rows), QStringList{"CUSTOMER:SU"});
        QCOMPARE(session.host.cursor, (QList<bool>{true, false})); // once for the action
        QCOMPARE(session.committedPrivileges(User), privilegeSet({"CUSTOMER:SU"}));
    }

    // Many statements go in blocks; a stop before the second block leaves exactly the first
    // block's statements on the server, in the program's record of the transaction and on the
    // boxes.
    void stopAfterTheFirstBlock() {
        // Has to be larger than BatchStatements, or there would be no second block for the stop to
        // prevent.
        constexpr int Extra = 450;
        // Creates T0001 to T0450 before the session connects, so the session's own table query
        // finds them and makes a row for each.
        EditorSession session(
            server, {QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) "
                                    "do begin execute statement 'create table T' || lpad(i, 4, "
                                    "'0') || ' (ID integer)'; i = i + 1; end end")
                         .arg(Extra)});
        session.host.user = User;
        // Counts the fixtures' tables and views along with the new ones, since they are selected
        // too and each sends a statement.
        int tables = 0;
        for (int i = 0; i < session.rows.count(); ++i) {
            if (session.rows.at(i).Kind == ObjectKind::TableOrView) {
                session.rows.at(i).Select();
                ++tables;
            }
        }
        QVERIFY(tables >= Extra);

        // Stays -1 if the callback is not called, which no count of tables can equal.
        int started = -1;
        int stopChecks = 0;
        QList<QPair<int, int>> progress;
        BulkSending sending;
        sending.started = [&](int total) { started = total; };
        // The first check sees 0 and lets the first block go; the second sees 1 and stops the
        // action before the second block.
        sending.stop = [&] { return stopChecks++ > 0; };
        sending.progress = [&](int done, int total) { progress << qMakePair(done, total); };
        const BulkOutcome outcome = applyBulk(session.rows, buttons("S"), true, sending);

        QCOMPARE(started, tables);
        // The outcome counts all the statements the action had to send, even though it was
        // cancelled; how many went out is in outcome.sent.
        QCOMPARE(outcome.statements, tables);
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.sent, BatchStatements);
        // Progress is reported once, after the one block that was sent, with the full number of
        // tables as the total.
        QCOMPARE(progress, (QList<QPair<int, int>>{{BatchStatements, tables}}));
        QCOMPARE(session.host.blocks.size(), 1);
        QCOMPARE(session.host.sent.size(), BatchStatements);
        QCOMPARE(session.statements.sent(), session.host.sent);
        QStringList expectedBoxes;
        QStringList held;
        // shown counts the tables passed so far, apart from i, because procedure rows have no part
        // in a Set of S.
        for (int i = 0, shown = 0; i < session.rows.count(); ++i) {
            const TfrTable& row = session.rows.at(i);
            if (row.Kind != ObjectKind::TableOrView)
                continue;
            const QString name = row.laTableName.caption.trimmed();
            // The increment comes after the comparison, so inside the branch shown is already one
            // higher: the first table compares 0 and then looks at sent[0].
            if (shown++ < BatchStatements) {
                expectedBoxes << name + ":S";
                held << name + ":S";
                QCOMPARE(session.host.sent[shown - 1], statement("grant Select " + name, false));
            }
        }
        // Tables past the first block must be unticked again, so the boxes promise nothing the
        // server does not hold.
        QCOMPARE(visibleBoxes(session.rows), expectedBoxes);
        QVERIFY(!session.host.busy);
        QCOMPARE(session.committedPrivileges(User), privilegeSet(held));
    }
};

// Creates a QCoreApplication and no GUI application, so nothing these tests use may open a window
// or create a widget.
QTEST_GUILESS_MAIN(TestBulk)
#include "tst_bulk.moc"
