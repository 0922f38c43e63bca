// Selecting object rows by presses on their names and by the select-all toggle. Selection
// touches no database: the rows' host fails the test if a statement is ever sent.
#include "SelectedRows.h"
#include "editor/RowList.h"
#include "editor/SelectionRange.h"
#include "support/RecordingHost.h"

#include <QList>
#include <QTest>
#include <memory>

using namespace kestrel::editor;

using kestrel::test::RecordingHost;
using kestrel::test::selectedIndexes;

namespace {

// The literal indexes in press_data() reach up to 9, so changing this count means changing those
// rows too.
constexpr int RowCount = 10;

// Both ends belong to the result: span(2, 6) is 2, 3, 4, 5, 6, and a last below first gives an
// empty list.
QList<int> span(int first, int last) {
    QList<int> result;
    for (int i = first; i <= last; ++i)
        result << i;
    return result;
}

} // namespace

class TestSelection : public QObject {
    Q_OBJECT

    RecordingHost host{RecordingHost::Mode::Forbid};
    // Stays below host: members are initialised in declaration order, and this one is built from
    // host.
    RowList rows{host};

    // Starts with clear() because one rows object serves the whole run, and rows left from the
    // previous case would shift the new indexes. The entries of selected must lie in 0..9.
    void makeRows(const QList<int>& selected) {
        rows.clear();
        for (int i = 0; i < RowCount; ++i) {
            // Rows 0-6 are tables or views and 7-9 procedures, so a range such as 4-8 crosses from
            // one kind to the other.
            rows.add(i < 7 ? ObjectKind::TableOrView : ObjectKind::Procedure,
                     QStringLiteral("T%1").arg(i).leftJustified(31));
        }
        // Selects row by row without selectObject(), so a press starts from a state it did not
        // produce itself.
        for (int i : selected)
            rows.at(i).Select();
    }

private slots:
    // The lists are in ascending order because press() compares them whole. A Shift row needs a
    // non-empty "after", since press() reads its first and last elements.
    void press_data() {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QList<int>>("after");

        const bool S = true, C = true, no = false;
        QTest::newRow("none, Shift 4") << QList<int>{} << 4 << S << no << span(0, 4);
        // The pressed row does not count as its own neighbour: with no other row selected the
        // range starts at row 0, as with an empty selection.
        QTest::newRow("4 only, Shift 4") << QList<int>{4} << 4 << S << no << span(0, 4);
        // The nearest selected row is 3 and its run starts at 2, hence 2-6.
        QTest::newRow("2 3, Shift 6") << QList<int>{2, 3} << 6 << S << no << span(2, 6);
        QTest::newRow("7 8, Shift 4") << QList<int>{7, 8} << 4 << S << no << span(4, 8);
        // Row 1 is 4 away and row 8 is 3 away, so the range goes down and row 1 loses its
        // selection.
        QTest::newRow("1 8, Shift 5: lower nearer")
            << QList<int>{1, 8} << 5 << S << no << span(5, 8);
        QTest::newRow("2 8, Shift 5: tie goes up")
            << QList<int>{2, 8} << 5 << S << no << span(2, 5);
        // Rows 1 and 5 are both 2 away. Row 1 wins the tie, its run starts at 0, and row 5 is
        // dropped.
        QTest::newRow("0 1 5, Shift 3: tie, run extended up")
            << QList<int>{0, 1, 5} << 3 << S << no << span(0, 3);
        QTest::newRow("3-5, Shift 4: run trimmed")
            << QList<int>{3, 4, 5} << 4 << S << no << span(3, 4);
        QTest::newRow("2 3, Ctrl 6") << QList<int>{2, 3} << 6 << no << C << QList<int>{2, 3, 6};
        QTest::newRow("2 3 6, Ctrl 3") << QList<int>{2, 3, 6} << 3 << no << C << QList<int>{2, 6};
        QTest::newRow("2 3 6, plain 8") << QList<int>{2, 3, 6} << 8 << no << no << QList<int>{8};

        QTest::newRow("1 8, Shift+Ctrl 5 acts as Shift")
            << QList<int>{1, 8} << 5 << S << C << span(5, 8);
        // Ctrl by itself would take row 3 off, as in the "2 3 6, Ctrl 3" case.
        QTest::newRow("2 3, Shift+Ctrl 3 keeps the row")
            << QList<int>{2, 3} << 3 << S << C << span(2, 3);
        QTest::newRow("none, Shift 0") << QList<int>{} << 0 << S << no << QList<int>{0};
        QTest::newRow("none, Shift 9") << QList<int>{} << 9 << S << no << span(0, 9);
        QTest::newRow("0 only, Shift 9: up at the top")
            << QList<int>{0} << 9 << S << no << span(0, 9);
        QTest::newRow("9 only, Shift 0: down at the bottom")
            << QList<int>{9} << 0 << S << no << span(0, 9);
        QTest::newRow("1 7-9, Shift 5: run extended down to the end")
            << QList<int>{1, 7, 8, 9} << 5 << S << no << span(5, 9);
        QTest::newRow("0-2 9, Shift 5: run extended up to the start")
            << QList<int>{0, 1, 2, 9} << 5 << S << no << span(0, 5);
        QTest::newRow("3 6 7, Shift 5: down run, row 3 dropped")
            << QList<int>{3, 6, 7} << 5 << S << no << span(5, 7);
        QTest::newRow("none, plain 0") << QList<int>{} << 0 << no << no << QList<int>{0};
        QTest::newRow("5 only, plain 5") << QList<int>{5} << 5 << no << no << QList<int>{5};
        QTest::newRow("all, plain 9") << span(0, 9) << 9 << no << no << QList<int>{9};
    }

    void press() {
        QFETCH(QList<int>, before);
        QFETCH(int, index);
        QFETCH(bool, shift);
        QFETCH(bool, ctrl);
        QFETCH(QList<int>, after);

        makeRows(before);
        if (shift) {
            // Asked before selectObject(), which changes the selection that the range is worked
            // out from.
            const SelectionRange range = SelectionRange::forShiftPress(rows, index);
            QCOMPARE(range.first, after.first());
            QCOMPARE(range.last, after.last());
        }
        selectObject(rows, index, shift, ctrl);
        QCOMPARE(selectedIndexes(rows), after);
        // Tag has to agree with the selection on the unselected rows as well, so the loop covers
        // the whole list.
        for (int i = 0; i < rows.count(); ++i)
            QCOMPARE(rows.at(i).Tag, after.contains(i) ? 1 : 0);
    }

    void ctrlTwiceLeavesTheRowAsItWas_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("selected row") << 3;
        QTest::newRow("unselected row") << 5;
    }

    void ctrlTwiceLeavesTheRowAsItWas() {
        QFETCH(int, index);
        const QList<int> before{2, 3, 6};
        makeRows(before);
        selectObject(rows, index, false, true);
        // Checked between the presses; otherwise a Ctrl press that did nothing would pass the
        // final comparison.
        QCOMPARE(rows.at(index).isSelected(), !before.contains(index));
        selectObject(rows, index, false, true);
        QCOMPARE(selectedIndexes(rows), before);
    }

    void selectAllThenUnselectAll() {
        makeRows({1, 4, 5});
        selectAll(rows, true);
        QCOMPARE(selectedIndexes(rows), span(0, RowCount - 1));
        // The flag is the wanted state and not a toggle, so repeating it must change nothing.
        selectAll(rows, true);
        QCOMPARE(selectedIndexes(rows), span(0, RowCount - 1));
        selectAll(rows, false);
        QCOMPARE(selectedIndexes(rows), QList<int>{});
    }

    // Select-all leaves the DDL privileges' rows as they are (one chosen by hand stays chosen);
    // unselect-all takes them too.
    void selectAllLeavesDdlRows() {
        makeRows({});
        // The two added rows get indexes 10 and 11.
        rows.add(ObjectKind::Ddl, QStringLiteral("CREATE TABLE"));
        rows.add(ObjectKind::Ddl, QStringLiteral("DROP ANY TABLE"));
        selectAll(rows, true);
        QCOMPARE(selectedIndexes(rows), span(0, RowCount - 1));
        rows.at(RowCount + 1).Select();
        selectAll(rows, true);
        // The + binds tighter than <<, so this appends 11 to 0-9; row 10 stays unselected.
        QCOMPARE(selectedIndexes(rows), span(0, RowCount - 1) << RowCount + 1);
        selectAll(rows, false);
        QCOMPARE(selectedIndexes(rows), QList<int>{});
    }

    void shiftRangeWithoutRows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("one row") << 1 << QList<int>{} << 0 << 0 << 0;
        QTest::newRow("one row, selected") << 1 << QList<int>{0} << 0 << 0 << 0;
        QTest::newRow("two rows, other selected below") << 2 << QList<int>{1} << 0 << 0 << 1;
        QTest::newRow("distance 1 up, 2 down") << 6 << QList<int>{1, 4} << 2 << 1 << 2;
        QTest::newRow("distance 2 up, 1 down") << 6 << QList<int>{0, 3} << 2 << 2 << 3;
    }

    // Uses the overload that takes a count and a predicate, so sizes other than RowCount can be
    // tried without building a list.
    void shiftRangeWithoutRows() {
        QFETCH(int, count);
        QFETCH(QList<int>, selected);
        QFETCH(int, index);
        QFETCH(int, first);
        QFETCH(int, last);
        const SelectionRange range = SelectionRange::forShiftPress(count, index, [&](int i) {
            // The search and the run extension must stop at the ends of the list; qFatal ends the
            // program at the first index outside it.
            if (i < 0 || i >= count)
                qFatal("row %d looked at outside 0..%d", i, count - 1);
            return selected.contains(i);
        });
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }
};

QTEST_APPLESS_MAIN(TestSelection)
#include "tst_selection.moc"
