// What an object row is without a database: where its boxes stand, which of them its kind
// shows, its selection mark, and the caption lookup of the row list.
#include "editor/RowList.h"
#include "editor/TfrTable.h"

#include <QtTest>

using namespace kestrel::editor;

Q_DECLARE_METATYPE(kestrel::editor::Box)

namespace {

// Refuses every statement: nothing in these tests may send one.
class SilentHost : public RowHost {
public:
    QList<int> changed;
    void execStatement(const QString& sql) override {
        QFAIL(qPrintable("unexpected statement: " + sql));
    }
    QString userText() const override { return QStringLiteral("JOHN"); }
    void setBusyCursor(bool) override {}
    void rowChanged(int index) override { changed << index; }
};

std::unique_ptr<TfrTable> makeRow(RowHost& host, const QString& caption, int index) {
    auto row = std::make_unique<TfrTable>(host);
    row->laTableName.caption = caption;
    row->laTableName.Tag = index;
    return row;
}

} // namespace

class TestRowLayout : public QObject {
    Q_OBJECT
private slots:
    void boxLeft_data();
    void boxLeft();
    void applyKind_data();
    void applyKind();
    void selection();
    void sameStateRunsNothing();
    void findLast();
    void findLastManyRows();
};

void TestRowLayout::boxLeft_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    const QList<QPair<Box, int>> design = {{Box::S, 222},  {Box::U, 235}, {Box::I, 248},
                                           {Box::D, 261},  {Box::R, 274}, {Box::X, 287},
                                           {Box::All, 315}};
    for (const auto& [box, left] : design) {
        const QString name = RowLayout::caption(box);
        QTest::newRow(qPrintable(name + " designed")) << box << 330 << left;
        QTest::newRow(qPrintable(name + " in a 297 scroll box")) << box << 272 << left - 58;
        QTest::newRow(qPrintable(name + " wider")) << box << 400 << left + 70;
    }
}

void TestRowLayout::boxLeft() {
    QFETCH(Box, box);
    QFETCH(int, width);
    QFETCH(int, left);
    SilentHost host;
    TfrTable row(host);
    row.width = width;
    QCOMPARE(row.boxLeft(box), left);
    QCOMPARE(RowLayout::designLeft(box) + width - RowLayout::DesignWidth, left);
}

void TestRowLayout::applyKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<bool>>("visible"); // S U I D R All X
    QTest::newRow("table or view") << 1 << QList<bool>{true, true, true, true, true, true, false};
    QTest::newRow("procedure") << 2 << QList<bool>{false, false, false, false, false, false, true};
    QTest::newRow("neither") << 0 << QList<bool>{false, false, false, false, false, false, false};
}

void TestRowLayout::applyKind() {
    QFETCH(int, kind);
    QFETCH(QList<bool>, visible);
    SilentHost host;
    TfrTable row(host);
    row.Kind = 2; // a row made again with another kind follows the new one
    row.ApplyKind();
    row.Kind = (unsigned char)kind;
    row.ApplyKind();
    for (int i = 0; i < BoxCount; ++i)
        QCOMPARE(row.visible(Box(i)), visible[i]);
    for (int i = 0; i < BoxCount; ++i)
        QVERIFY(!row.checked(Box(i)));
}

void TestRowLayout::selection() {
    SilentHost host;
    TfrTable row(host);
    row.laTableName.Tag = 7;
    QVERIFY(!row.IsSelected());
    row.Select();
    QCOMPARE(row.Tag, 1);
    QVERIFY(row.IsSelected());
    row.Select();
    QCOMPARE(host.changed, QList<int>{7});
    row.Unselect();
    QCOMPARE(row.Tag, 0);
    QVERIFY(!row.IsSelected());
    row.Unselect();
    QCOMPARE(host.changed, (QList<int>{7, 7}));
}

// Unticking a box that is not ticked runs no handler: no statement (the host would fail) and
// no repaint.
void TestRowLayout::sameStateRunsNothing() {
    SilentHost host;
    TfrTable row(host);
    row.Kind = 1;
    row.ApplyKind();
    for (int i = 0; i < BoxCount; ++i)
        row.setChecked(Box(i), false);
    QVERIFY(host.changed.isEmpty());
}

void TestRowLayout::findLast() {
    SilentHost host;
    RowList rows;
    const QString a = QStringLiteral("ORDERS").leftJustified(31);
    rows.add(makeRow(host, a, 0));
    rows.add(makeRow(host, QStringLiteral("CUSTOMER").leftJustified(31), 1));
    rows.add(makeRow(host, a, 2)); // a procedure of the same name as the table
    QCOMPARE(rows.count(), 3);
    QCOMPARE(rows.at(1).laTableName.Tag, 1);
    QCOMPARE(rows.findLast(a), &rows.at(2));
    QCOMPARE(rows.findLast(QStringLiteral("CUSTOMER").leftJustified(31)), &rows.at(1));
    QCOMPARE(rows.findLast(QStringLiteral("ORDERS")), nullptr);
    QCOMPARE(rows.findLast(QStringLiteral("orders").leftJustified(31)), nullptr);
    QCOMPARE(rows.findLast(QStringLiteral("ORDERS").leftJustified(32)), nullptr);
    QCOMPARE(rows.findLast(QString()), nullptr);
    rows.clear();
    QCOMPARE(rows.count(), 0);
    QCOMPARE(rows.findLast(a), nullptr);
    rows.add(makeRow(host, a, 0));
    QCOMPARE(rows.findLast(a), &rows.at(0));
}

// The lookup agrees with comparing every row in order and keeping the last equal one.
void TestRowLayout::findLastManyRows() {
    SilentHost host;
    RowList rows;
    QStringList captions;
    for (int i = 0; i < 15000; ++i) {
        captions << QStringLiteral("T%1").arg(i % 9000).leftJustified(31);
        rows.add(makeRow(host, captions.back(), i));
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
