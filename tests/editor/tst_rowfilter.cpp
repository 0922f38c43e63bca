// The name filter: its text rule, the rows it shows, and the selection rules and the bulk action
// acting on the shown rows only while hidden rows keep what they had.
#include "SelectedRows.h"
#include "editor/BulkAction.h"
#include "editor/CopyRights.h"
#include "editor/NameFilter.h"
#include "editor/RowList.h"
#include "editor/SelectionRange.h"
#include "editor/UpdatingScope.h"
#include "support/RecordingHost.h"

#include <QTest>

using namespace kestrel::editor;
using kestrel::test::RecordingHost;
using kestrel::test::selectedIndexes;

namespace {

// ORDERS, ORDER_LINES, CUSTOMER, "Заказы", PRODUCT (tables), ADD_ORDER, GET_CUSTOMER
// (procedures).
const char* const Names[] = {"ORDERS",  "ORDER_LINES", "CUSTOMER",    "Заказы",
                             "PRODUCT", "ADD_ORDER",   "GET_CUSTOMER"};

QList<int> shownOf(const RowList& rows) {
    return QList<int>(rows.shown().begin(), rows.shown().end());
}

} // namespace

class TestRowFilter : public QObject {
    Q_OBJECT

    RecordingHost host{RecordingHost::Mode::Accept};
    RowList rows{host};

    void makeRows() {
        rows.clear();
        rows.setFilter(NameFilter(), false);
        for (int i = 0; i < 7; ++i)
            rows.add(i < 5 ? ObjectKind::TableOrView : ObjectKind::Procedure,
                     QString::fromUtf8(Names[i]));
        host.sent.clear();
    }

private slots:
    void init() {
        host.user = QStringLiteral("ANNA");
        makeRows();
    }

    void textRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << ""
                               << "ANY" << true;
        QTest::newRow("contains, other case") << "der"
                                              << "ORDERS" << true;
        QTest::newRow("not contained") << "xyz"
                                       << "ORDERS" << false;
        QTest::newRow("cyrillic, other case") << "ЗАК"
                                              << "Заказы" << true;
        QTest::newRow("cyrillic, other case, wildcard") << "з*з"
                                                        << "ЗАКАЗЫ" << true;
        QTest::newRow("outside the basic plane, other case") << "\U00010400?"
                                                             << "x\U00010428y" << true;
        QTest::newRow("outside the basic plane, other letter") << "\U00010401"
                                                               << "\U00010428" << false;
        QTest::newRow("padding is no part of the name") << "S "
                                                        << "ORDERS   " << false;
        QTest::newRow("? at the end needs a character") << "ORDERS?"
                                                        << "ORDERS   " << false;
        QTest::newRow("? one character") << "ord?r"
                                         << "ORDER_LINES" << true;
        QTest::newRow("? not none") << "orders?"
                                    << "ORDERS" << false;
        QTest::newRow("* any run, inside") << "o*lines"
                                           << "ORDER_LINES" << true;
        QTest::newRow("* may be empty") << "order*s"
                                        << "ORDERS" << true;
        QTest::newRow("* keeps the order") << "lines*order"
                                           << "ORDER_LINES" << false;
        QTest::newRow("* then ? at the end") << "*_?"
                                             << "ORDER_LINES" << true;
        QTest::newRow("wildcards still contain") << "r?e"
                                                 << "XORDERX" << true;
        QTest::newRow("backtracking over a repeat") << "a*ab"
                                                    << "aaab" << true;
        QTest::newRow("only *") << "**"
                                << "" << true;
        QTest::newRow("only ?, empty name") << "?"
                                            << "" << false;
        QTest::newRow("underscore is no wildcard") << "R_L"
                                                   << "ORDERLINES" << false;
    }
    void textRule() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(bool, passes);
        QCOMPARE(NameFilter(text).matches(name), passes);
    }

    void shownRows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grantedOnly");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("no filter") << "" << false << QList<int>{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("plain text") << "order" << false << QList<int>{0, 1, 5};
        QTest::newRow("wildcard") << "*cust*" << false << QList<int>{2, 6};
        QTest::newRow("granted only") << "" << true << QList<int>{1, 5};
        QTest::newRow("text and granted only") << "lines" << true << QList<int>{1};
        QTest::newRow("nothing") << "none" << false << QList<int>{};
    }
    void shownRows() {
        QFETCH(QString, text);
        QFETCH(bool, grantedOnly);
        QFETCH(QList<int>, shown);
        {
            UpdatingScope silent(rows);
            rows.at(1).setChecked(Box::U, true);
            rows.at(5).setChecked(Box::X, true);
        }
        rows.setFilter(NameFilter(text), grantedOnly);
        QCOMPARE(shownOf(rows), shown);
        QCOMPARE(rows.filtered(), !text.isEmpty() || grantedOnly);
        for (int i = 0; i < rows.count(); ++i)
            QCOMPARE(rows.positionOf(i), int(shown.indexOf(i)));

        // A row made under the filter is shown when its name passes (granted only: never, it
        // holds nothing yet); clearing the filter shows every row again.
        rows.add(ObjectKind::TableOrView, QStringLiteral("NEW_ORDER"));
        const bool newShown = !grantedOnly && NameFilter(text).matches(u"NEW_ORDER");
        QCOMPARE(rows.isShown(7), newShown);
        rows.setFilter(NameFilter(), false);
        QCOMPARE(rows.shownCount(), 8);
        QCOMPARE(host.sent, QStringList{});
    }

    // "granted only" follows the boxes only when the filter is applied again: a box changed
    // since leaves its row where it was.
    // refilter() tells whether other rows are shown, and shownVersion() changes with them.
    void grantedOnlyFollowsTheBoxesOnRefilter() {
        rows.setFilter(NameFilter(), true);
        QCOMPARE(rows.shownCount(), 0);
        rows.at(2).click(Box::S);
        QCOMPARE(rows.shownCount(), 0);
        quint64 version = rows.shownVersion();
        QVERIFY(rows.refilter());
        QCOMPARE(shownOf(rows), QList<int>{2});
        QVERIFY(rows.shownVersion() != version);
        version = rows.shownVersion();
        rows.at(4).click(Box::S);
        rows.at(4).click(Box::S);
        QVERIFY(!rows.refilter()); // the same rows
        QCOMPARE(rows.shownVersion(), version);
        rows.at(2).click(Box::S);
        QCOMPARE(shownOf(rows), QList<int>{2});
        QVERIFY(rows.refilter());
        QCOMPARE(shownOf(rows), QList<int>{});

        // Without a filter every row is shown whatever the boxes hold.
        rows.setFilter(NameFilter(), false);
        version = rows.shownVersion();
        rows.at(1).click(Box::S);
        QVERIFY(!rows.refilter());
        QCOMPARE(rows.shownVersion(), version);
        QCOMPARE(rows.shownCount(), rows.count());
    }

    // "Granted only" counts a privilege held on some columns only (a partly filled box) as held,
    // but not one that reaches the grantee only through PUBLIC or a role, nor a detail of a box
    // the row does not show. Details that change later (a box read again after a click) leave
    // the row where it is until the filter is applied again.
    void partlyHeldRowsAreGranted() {
        QHash<quint32, BoxDetail> details;
        details[RowList::detailKey(1, Box::U)].columns = QStringList{"COMMENT"};
        details[RowList::detailKey(2, Box::S)].sources = {RightSource{"PUBLIC", {}, true, {}}};
        details[RowList::detailKey(4, Box::X)].columns = QStringList{"ID"}; // no such box
        details[RowList::detailKey(5, Box::X)].sources = {
            RightSource{"R_SALES", {}, false, "R_SALES"}};
        rows.setDetails(details);
        rows.setFilter(NameFilter(), true);
        QCOMPARE(shownOf(rows), QList<int>{1});
        rows.setFilter(NameFilter(QStringLiteral("lines")), true);
        QCOMPARE(shownOf(rows), QList<int>{1});
        rows.setFilter(NameFilter(QStringLiteral("orders")), true);
        QCOMPARE(shownOf(rows), QList<int>{});

        // Details set on rows that hold some already: References of PRODUCT on a column, and
        // ORDER_LINES's column grant taken back (an empty detail removes it).
        rows.setFilter(NameFilter(), true);
        QHash<quint32, BoxDetail> changed;
        changed[RowList::detailKey(4, Box::R)].columns = QStringList{"TITLE"};
        changed[RowList::detailKey(1, Box::U)] = BoxDetail();
        rows.setDetails(changed);
        QCOMPARE(shownOf(rows), QList<int>{1});
        QVERIFY(rows.refilter());
        QCOMPARE(shownOf(rows), QList<int>{4});

        // A row's details cleared, or all of them: it holds nothing.
        changed.clear();
        changed[RowList::detailKey(0, Box::R)].columns = QStringList{"ID", "NOTE"};
        rows.setDetails(changed);
        QVERIFY(rows.refilter());
        QCOMPARE(shownOf(rows), (QList<int>{0, 4}));
        rows.clearDetails(4);
        QVERIFY(rows.refilter());
        QCOMPARE(shownOf(rows), QList<int>{0});
        rows.clearDetails();
        QVERIFY(rows.refilter());
        QCOMPARE(shownOf(rows), QList<int>{});

        // Taken whole again after clearDetails(), as a reading does; a clear of the rows forgets
        // them with the rows.
        rows.setDetails(details);
        QVERIFY(rows.refilter());
        QCOMPARE(shownOf(rows), QList<int>{1});
        makeRows();
        rows.setFilter(NameFilter(), true);
        QCOMPARE(shownOf(rows), QList<int>{});
        QCOMPARE(host.sent, QStringList{});
    }

    // A reading finds its objects by the server's bytes of their names: by kind, the caption
    // made once per name, a name without a row found as none until such a row is added.
    void rowsFoundByTheirNamesBytes() {
        int made = 0;
        const auto caption = [&made](const char* name) {
            return [&made, name] {
                ++made;
                return QString::fromUtf8(name);
            };
        };
        QCOMPARE(rows.findLastByName(ObjectKind::TableOrView, "Заказы", caption("Заказы")),
                 &rows.at(3));
        QCOMPARE(rows.findLastByName(ObjectKind::TableOrView, "Заказы", caption("Заказы")),
                 &rows.at(3));
        QCOMPARE(made, 1);
        QCOMPARE(rows.findLastByName(ObjectKind::Procedure, "ORDERS", caption("ORDERS")), nullptr);
        QCOMPARE(rows.findLastByName(ObjectKind::Procedure, "ORDERS", caption("ORDERS")), nullptr);
        QCOMPARE(made, 2);
        TfrTable& added = rows.add(ObjectKind::Procedure, QStringLiteral("ORDERS"));
        QCOMPARE(rows.findLastByName(ObjectKind::Procedure, "ORDERS", caption("ORDERS")), &added);
        QCOMPARE(rows.findLastByName(ObjectKind::TableOrView, "ORDERS", caption("ORDERS")),
                 &rows.at(0));
    }

    // Shown: 0 ORDERS, 1 ORDER_LINES, 5 ADD_ORDER. Row 3 is selected and hidden throughout.
    void selectionActsOnShownRows_data() {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("plain press leaves hidden selection")
            << QList<int>{0, 3} << 5 << false << false << QList<int>{3, 5};
        QTest::newRow("ctrl") << QList<int>{3} << 1 << false << true << QList<int>{1, 3};
        QTest::newRow("shift counts shown rows: 0 to 5 over hidden 2..4")
            << QList<int>{0, 3} << 5 << true << false << QList<int>{0, 1, 3, 5};
        QTest::newRow("shift, hidden selected rows below are no end")
            << QList<int>{3, 6} << 1 << true << false << QList<int>{0, 1, 3, 6};
        QTest::newRow("press on a hidden row does nothing")
            << QList<int>{0, 3} << 4 << false << false << QList<int>{0, 3};
    }
    void selectionActsOnShownRows() {
        QFETCH(QList<int>, before);
        QFETCH(int, index);
        QFETCH(bool, shift);
        QFETCH(bool, ctrl);
        QFETCH(QList<int>, after);
        for (int i : before)
            rows.at(i).Select();
        rows.setFilter(NameFilter(QStringLiteral("order")), false);
        selectObject(rows, index, shift, ctrl);
        QCOMPARE(selectedIndexes(rows), after);
    }

    void selectAllActsOnShownRows() {
        rows.at(3).Select();
        rows.setFilter(NameFilter(QStringLiteral("order")), false);
        selectAll(rows, true);
        QCOMPARE(selectedIndexes(rows), (QList<int>{0, 1, 3, 5}));
        selectAll(rows, false);
        QCOMPARE(selectedIndexes(rows), QList<int>{3});
        rows.setFilter(NameFilter(), false);
        QCOMPARE(selectedIndexes(rows), QList<int>{3});
    }

    // Every row selected; the filter shows ORDERS, ORDER_LINES and ADD_ORDER; Set S and X sends
    // for those only, and a second Set finds nothing to change.
    void bulkActsOnShownRows() {
        selectAll(rows, true);
        rows.setFilter(NameFilter(QStringLiteral("order")), false);
        ColumnButtons pressed;
        pressed.S = pressed.X = true;
        BulkOutcome outcome = applyBulk(rows, pressed, true);
        QCOMPARE(host.sent, (QStringList{"grant Select on ORDERS to ANNA",
                                         "grant Select on ORDER_LINES to ANNA",
                                         "grant Execute on procedure ADD_ORDER to ANNA"}));
        QCOMPARE(outcome.changes, 3);
        QVERIFY(!outcome.showWarning() && !outcome.nothingToChange());

        host.sent.clear();
        outcome = applyBulk(rows, pressed, true);
        QCOMPARE(host.sent, QStringList{});
        QVERIFY(outcome.nothingToChange());

        // Selected rows that are all hidden count as none selected.
        selectAll(rows, false);
        QCOMPARE(selectedIndexes(rows), (QList<int>{2, 3, 4, 6}));
        outcome = applyBulk(rows, pressed, false);
        QVERIFY(outcome.noObject);
        QCOMPARE(host.sent, QStringList{});
    }

    // The template's records against the rows: only shown rows, only boxes the row lacks, in
    // row order then S U I D R X, never All; a record reaches the row of its own kind, and one
    // whose object has no row, or whose box the row does not have, gives nothing.
    void copyStatementsOnShownRows() {
        rows.add(ObjectKind::Sequence, QStringLiteral("ORDERS")); // index 7, named like a table
        {
            UpdatingScope silent(rows);
            rows.at(0).setChecked(Box::S, true); // ANNA already holds SELECT on ORDERS
        }
        rows.setFilter(NameFilter(QStringLiteral("order")), false); // 0, 1, 5, 7 shown
        const std::vector<HeldPrivilege> held = {
            {ObjectKind::Procedure, QStringLiteral("ADD_ORDER"), Box::X},
            {ObjectKind::TableOrView, QStringLiteral("ORDERS"), Box::U},
            {ObjectKind::TableOrView, QStringLiteral("ORDERS"), Box::S},
            {ObjectKind::TableOrView, QStringLiteral("ORDERS"), Box::D},
            {ObjectKind::TableOrView, QStringLiteral("CUSTOMER"), Box::S}, // hidden
            {ObjectKind::TableOrView, QStringLiteral("NO_SUCH"), Box::S},
            {ObjectKind::TableOrView, QStringLiteral("ORDER_LINES"), Box::X}, // no such box
            {ObjectKind::Sequence, QStringLiteral("ORDERS"), Box::X},
        };
        QCOMPARE(copyStatements(rows, held, QStringLiteral("ANNA"), 1),
                 (QStringList{"grant Update on ORDERS to ANNA", "grant Delete on ORDERS to ANNA",
                              "grant Execute on procedure ADD_ORDER to ANNA",
                              "grant Usage on sequence ORDERS to ANNA"}));
        QCOMPARE(copyStatements(rows, held, QStringLiteral("Anna"), 3).first(),
                 QStringLiteral("grant Update on \"ORDERS\" to \"Anna\""));
        QCOMPARE(host.sent, QStringList{});
    }
};

QTEST_APPLESS_MAIN(TestRowFilter)
#include "tst_rowfilter.moc"
