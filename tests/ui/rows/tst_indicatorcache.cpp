// The check-box indicators the row view blits: each look is what the style draws for it, and
// is drawn by the style once.
#include "ui/rows/IndicatorCache.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

using kestrel::ui::IndicatorCache;

namespace {

// `draw` on a 40 x 30 image of the widget's button colour, the indicator at (5, 7).
template <class Draw> QImage drawn(const QWidget& widget, qreal ratio, const Draw& draw) {
    // The size is in device pixels: at ratio 2 the image is 80 x 60, while the painter keeps
    // working in 40 x 30 logical units through the ratio set next.
    QImage image(QSize(40, 30) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(widget.palette().color(QPalette::Button));
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The largest difference of a colour channel between two images of one size.
int difference(const QImage& a, const QImage& b) {
    // The bounds come from `a` alone, so `b` must be at least as large. Alpha is left out: (10,
    // 20, 30) against (12, 20, 29) gives 2.
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace

// The data-driven slot compares the cache's output with the style's own pixels; the other slot
// counts entries to learn which changes to an option make a separate look.
class TestIndicatorCache : public QObject {
    Q_OBJECT

private slots:
    void looksAreTheStyles_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<qreal>("ratio");
        // Kept as int to match the "state" column; the test turns it back into a QStyle::State.
        const int on = QStyle::State_Enabled | QStyle::State_Active | QStyle::State_On;
        QTest::newRow("ticked") << on << false << 1.0;
        QTest::newRow("empty") << int(QStyle::State_Enabled | QStyle::State_Off) << false << 1.0;
        QTest::newRow("columns only")
            << int(QStyle::State_Enabled | QStyle::State_NoChange) << false << 1.0;
        QTest::newRow("grey tick") << int(QStyle::State_On) << true << 1.0;
        QTest::newRow("focused and pressed")
            << (on | QStyle::State_HasFocus | QStyle::State_Sunken) << false << 1.0;
        QTest::newRow("ticked, twice the pixels") << on << false << 2.0;
    }
    void looksAreTheStyles() {
        QFETCH(int, state);
        QFETCH(bool, disabled);
        QFETCH(qreal, ratio);
        QWidget widget;
        QStyleOptionButton option;
        option.initFrom(&widget);
        // Replaces the state that initFrom took from the widget, so only the flags of the data row
        // count.
        option.state = QStyle::State(state);
        option.rect = QRect(5, 7, 13, 13);
        // Changes the option's own palette; the widget, and so the ground colour, stays as it was.
        if (disabled)
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        const QImage direct = drawn(widget, ratio, [&](QPainter& painter) {
            widget.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &widget);
        });
        IndicatorCache cache;
        // The first pass fills the cache, and the second must find the look there: an added entry
        // would make the size 2.
        for (int time = 0; time < 2; ++time) {
            const QImage blitted = drawn(
                widget, ratio, [&](QPainter& painter) { cache.draw(painter, option, &widget); });
            const int most = difference(direct, blitted);
            // Two levels of 255 per channel are tolerated: 200 against 202 passes, 200 against 203
            // fails.
            QVERIFY2(most <= 2, qPrintable(QString::number(most)));
            QCOMPARE(cache.size(), 1); // drawn by the style once
        }
        // Without this, a style and a cache that both painted nothing would count as equal.
        QVERIFY(direct != drawn(widget, ratio, [](QPainter&) {})); // something was drawn
    }

    void eachLookIsKeptApart() {
        QWidget widget;
        QStyleOptionButton option;
        option.initFrom(&widget);
        option.rect = QRect(0, 0, 13, 13);
        IndicatorCache cache;
        // Left unfilled because its pixels are never read; this test looks only at the number of
        // entries.
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // State_On comes twice on purpose: the last round repeats both looks of the first and must
        // add none.
        for (const QStyle::State state : {QStyle::State_On, QStyle::State_Off, QStyle::State_On})
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
                option.state = state;
                option.palette.setCurrentColorGroup(group);
                cache.draw(painter, option, &widget);
            }
        option.rect = QRect(20, 0, 15, 15); // another size, wherever it is drawn
        cache.draw(painter, option, &widget);
        // Six draws in the loop give four looks (On and Off, each Active and Disabled); the 15 x
        // 15 one makes five.
        QCOMPARE(cache.size(), 5);
        cache.clear();
        QCOMPARE(cache.size(), 0);
    }
};

// Creates the application object, which widgets and their style need, before running the slots.
QTEST_MAIN(TestIndicatorCache)
#include "tst_indicatorcache.moc"
