// What an object row is without a database: how the row list makes it, where its boxes stand,
// which of them its kind shows, its selection mark, and the caption lookup of the row list.
// Nothing here may send a statement.
#include "editor/RowList.h"
#include "editor/TfrTable.h"
#include "support/RecordingHost.h"

#include <QtTest>

using namespace kestrel::editor;

// Makes rows through a RowList and checks them by reading their fields and what the RecordingHost
// noted down. Each test that needs rows builds its own host and then a list on it, so nothing
// passes from one test to the next, and the host outlives the list. The data-driven tests carry
// Box and ObjectKind values in their columns, which is why both types are declared to Qt's
// meta-type system.
Q_DECLARE_METATYPE(kestrel::editor::Box)
Q_DECLARE_METATYPE(kestrel::editor::ObjectKind)

using kestrel::test::RecordingHost;

class TestRowLayout : public QObject {
    Q_OBJECT
private slots:
    void madeByTheList();
    void boxLeft_data();
    void boxLeft();
    void applyKind_data();
    void applyKind();
    void selection();
    void sameStateRunsNothing();
    void findLast();
    void findLastManyRows();
};

void TestRowLayout::madeByTheList() {
    RecordingHost host;
    host.mode = RecordingHost::Mode::Forbid;
    RowList rows(host);
    rows.add(ObjectKind::TableOrView, QStringLiteral("CUSTOMER"), 272);
    const TfrTable& procedure = rows.add(ObjectKind::Procedure, QStringLiteral("ADD_ORDER"), 272);
    const TfrTable& table = rows.at(0);
    QCOMPARE(table.objectName(), QStringLiteral("frTable0"));
    QCOMPARE(procedure.objectName(), QStringLiteral("frTable1"));
    QCOMPARE(procedure.index(), 1);
    // Two tags with different meanings: the label's holds the row's index, the row's own is its
    // selection mark, 0 until Select() makes it 1.
    QCOMPARE(procedure.laTableName.Tag, 1);
    QCOMPARE(procedure.Tag, 0);
    QCOMPARE(table.top, 0);
    // Rows are stacked 14 apart, so row 1 starts at 1 * 14.
    QCOMPARE(procedure.top, 14);
    QCOMPARE(procedure.width, 272);
    QCOMPARE(procedure.laTableName.caption, QStringLiteral("ADD_ORDER"));
    QVERIFY(!table.laTableName.bold);
    QVERIFY(procedure.laTableName.bold);
    QVERIFY(table.visible(Box::S) && !table.visible(Box::X));
    QVERIFY(procedure.visible(Box::X) && !procedure.visible(Box::S));
    QCOMPARE(rows.add(ObjectKind::TableOrView, QStringLiteral("T")).width, RowLayout::DesignWidth);
    QVERIFY(host.sent.isEmpty());
}

void TestRowLayout::boxLeft_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    // Left edges at the designed width of 330: S to X stand 13 apart, and All stands 28 after X.
    const QList<QPair<Box, int>> design = {{Box::S, 222},  {Box::U, 235}, {Box::I, 248},
                                           {Box::D, 261},  {Box::R, 274}, {Box::X, 287},
                                           {Box::All, 315}};
    for (const auto& [box, left] : design) {
        const QString name = RowLayout::caption(box);
        QTest::newRow(qPrintable(name + " designed")) << box << 330 << left;
        // Boxes keep their distance from the row's right edge. A width of 272 is 58 less than 330,
        // so S moves from 222 to 164; a width of 400 is 70 more, so S moves to 292.
        QTest::newRow(qPrintable(name + " in a 297 scroll box")) << box << 272 << left - 58;
        QTest::newRow(qPrintable(name + " wider")) << box << 400 << left + 70;
    }
}

void TestRowLayout::boxLeft() {
    QFETCH(Box, box);
    QFETCH(int, width);
    QFETCH(int, left);
    RecordingHost host;
    RowList rows(host);
    // The row is a table, which does not show X, yet X must report its place too: the position
    // does not depend on the kind.
    QCOMPARE(rows.add(ObjectKind::TableOrView, QString(), width).boxLeft(box), left);
}

void TestRowLayout::applyKind_data() {
    QTest::addColumn<ObjectKind>("kind");
    // The test reads this list by Box(i), so its order must be that of the enum, with All before
    // X.
    QTest::addColumn<QList<bool>>("visible"); // S U I D R All X
    QTest::newRow("table or view")
        << ObjectKind::TableOrView << QList<bool>{true, true, true, true, true, true, false};
    QTest::newRow("procedure") << ObjectKind::Procedure
                               << QList<bool>{false, false, false, false, false, false, true};
    QTest::newRow("neither") << ObjectKind::None
                             << QList<bool>{false, false, false, false, false, false, false};
}

void TestRowLayout::applyKind() {
    QFETCH(ObjectKind, kind);
    QFETCH(QList<bool>, visible);
    RecordingHost host;
    RowList rows(host);
    // A row made with one kind and then given another follows the new one.
    TfrTable& row = rows.add(ObjectKind::Procedure, QString());
    // The row starts as a procedure showing X alone, so the table case has to hide X as well as
    // show the other six.
    row.Kind = kind;
    row.ApplyKind();
    for (int i = 0; i < BoxCount; ++i)
        QCOMPARE(row.visible(Box(i)), visible[i]);
    for (int i = 0; i < BoxCount; ++i)
        QVERIFY(!row.checked(Box(i)));
}

void TestRowLayout::selection() {
    RecordingHost host;
    RowList rows(host);
    // Seven rows go in first, so the row under test has index 7 and the host's record can be told
    // from a default 0.
    for (int i = 0; i < 7; ++i)
        rows.add(ObjectKind::TableOrView, QString());
    TfrTable& row = rows.add(ObjectKind::TableOrView, QString());
    QVERIFY(!row.isSelected());
    row.Select();
    QCOMPARE(row.Tag, 1);
    QVERIFY(row.isSelected());
    // Selecting a selected row reports no change: the host still holds a single 7. The second
    // Unselect() below is just as quiet.
    row.Select();
    QCOMPARE(host.changed, QList<int>{7});
    row.Unselect();
    QCOMPARE(row.Tag, 0);
    QVERIFY(!row.isSelected());
    row.Unselect();
    QCOMPARE(host.changed, (QList<int>{7, 7}));
}

// Unticking a box that is not ticked runs no handler: no statement (the host would fail) and
// no repaint.
void TestRowLayout::sameStateRunsNothing() {
    RecordingHost host;
    host.mode = RecordingHost::Mode::Forbid;
    RowList rows(host);
    TfrTable& row = rows.add(ObjectKind::TableOrView, QString());
    for (int i = 0; i < BoxCount; ++i)
        row.setChecked(Box(i), false);
    QVERIFY(host.changed.isEmpty());
    QVERIFY(host.cursor.isEmpty());
}

void TestRowLayout::findLast() {
    RecordingHost host;
    RowList rows(host);
    // Captions are padded with spaces to 31 characters, and the padding counts in the lookup.
    const QString a = QStringLiteral("ORDERS").leftJustified(31);
    rows.add(ObjectKind::TableOrView, a);
    rows.add(ObjectKind::TableOrView, QStringLiteral("CUSTOMER").leftJustified(31));
    rows.add(ObjectKind::Procedure, a); // a procedure of the same name as the table
    QCOMPARE(rows.count(), 3);
    QCOMPARE(rows.at(1).laTableName.Tag, 1);
    // Rows 0 and 2 share the caption; the later one wins, whatever its kind.
    QCOMPARE(rows.findLast(a), &rows.at(2));
    QCOMPARE(rows.findLast(QStringLiteral("CUSTOMER").leftJustified(31)), &rows.at(1));
    // The match is exact: no padding, another case, one space too many or a null string each find
    // nothing.
    QCOMPARE(rows.findLast(QStringLiteral("ORDERS")), nullptr);
    QCOMPARE(rows.findLast(QStringLiteral("orders").leftJustified(31)), nullptr);
    QCOMPARE(rows.findLast(QStringLiteral("ORDERS").leftJustified(32)), nullptr);
    QCOMPARE(rows.findLast(QString()), nullptr);
    rows.clear();
    QCOMPARE(rows.count(), 0);
    // Clearing must empty the lookup as well, or it would still lead to a row that is gone.
    QCOMPARE(rows.findLast(a), nullptr);
    rows.add(ObjectKind::TableOrView, a);
    QCOMPARE(rows.findLast(a), &rows.at(0));
}

// The lookup agrees with comparing every row in order and keeping the last equal one.
void TestRowLayout::findLastManyRows() {
    RecordingHost host;
    RowList rows(host);
    QStringList captions;
    for (int i = 0; i < 15000; ++i) {
        // T0 to T5999 occur twice, 9000 rows apart, and T6000 to T8999 once. Probe 0 must
        // therefore find row 9000 and probe 5999 row 14999, while probe 6000 finds row 6000
        // itself.
        captions << QStringLiteral("T%1").arg(i % 9000).leftJustified(31);
        rows.add(ObjectKind::TableOrView, captions.back());
    }
    for (int probe : {0, 1, 5999, 6000, 8999, 14999}) {
        const QString& caption = captions[probe];
        TfrTable* expected = nullptr;
        for (int i = 0; i < rows.count(); ++i)
            if (rows.at(i).laTableName.caption == caption)
                expected = &rows.at(i);
        QCOMPARE(rows.findLast(caption), expected);
    }
}

QTEST_APPLESS_MAIN(TestRowLayout)
#include "tst_rowlayout.moc"
