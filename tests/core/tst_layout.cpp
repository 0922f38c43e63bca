/*
 * Checks three integer geometry helpers with table-driven cases: rounding a double with ties going
 * to the even neighbour, taking one and a half times a height under the same rounding, and finding
 * the origin that centres a window on a screen. The rows filled in by a _data function are fetched
 * one at a time by the test function of the same name.
 */
#include "core/Layout.h"

#include <QTest>

using namespace kestrel;

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void roundHalfEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("37.5 up to even") << 37.5 << 38;
        QTest::newRow("39 stays") << 39.0 << 39;
        QTest::newRow("40.5 down to even") << 40.5 << 40;
        QTest::newRow("0.5 down to 0") << 0.5 << 0;
        QTest::newRow("below half") << 2.49 << 2;
        QTest::newRow("above half") << 2.51 << 3;
        QTest::newRow("-0.5 to 0") << -0.5 << 0;
        QTest::newRow("-1.5 to -2") << -1.5 << -2;
        QTest::newRow("-2.5 to -2") << -2.5 << -2;
        QTest::newRow("-2.6 to -3") << -2.6 << -3;
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(kestrel::roundHalfEven(value), expected);
    }

    void threeHalves_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expected");
        // One and a half times 25 is 37.5, a tie that goes up to the even 38, while 27 gives 40.5
        // and goes down to 40. Adding a half and truncating would give 41 there.
        QTest::newRow("25") << 25 << 38;
        QTest::newRow("26") << 26 << 39;
        QTest::newRow("27") << 27 << 40;
        QTest::newRow("29") << 29 << 44; // 43.5
        QTest::newRow("0") << 0 << 0;
    }
    void threeHalves() {
        QFETCH(int, height);
        QFETCH(int, expected);
        QCOMPARE(kestrel::threeHalves(height), expected);
    }

    void centredOrigin_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("expected");
        QTest::newRow("1024 wide") << 1024 << 630 << 197;
        QTest::newRow("odd difference truncates") << 1025 << 630 << 197;
        QTest::newRow("768 high") << 768 << 400 << 184;
        QTest::newRow("exact fit") << 630 << 630 << 0;
        QTest::newRow("one pixel larger truncates to 0") << 631 << 630 << 0;
        QTest::newRow("smaller screen becomes 0") << 600 << 630 << 0;
        // (628 - 630) / 2 is exactly -1, so truncation cannot hide the sign: the 0 comes from the
        // lower limit.
        QTest::newRow("-1 becomes 0") << 628 << 630 << 0;
    }
    void centredOrigin() {
        QFETCH(int, screen);
        QFETCH(int, window);
        QFETCH(int, expected);
        QCOMPARE(kestrel::centredOrigin(screen, window), expected);
    }
};

QTEST_APPLESS_MAIN(TestLayout)
#include "tst_layout.moc"
