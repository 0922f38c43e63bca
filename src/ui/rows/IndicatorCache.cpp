/*
 * Paints check-box indicators from a hash of pixmaps and asks the style to draw only when a look
 * is missing. The key carries no palette colours, so a caller that sets its own must pass a
 * distinct tone.
 */
#include "ui/rows/IndicatorCache.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <cmath>

namespace kestrel::ui {

size_t qHash(const IndicatorCache::Look& look, size_t seed) {
    return qHashMulti(seed, look.state, look.group, look.size.width(), look.size.height(),
                      look.ratio, look.tone);
}

void IndicatorCache::draw(QPainter& painter, const QStyleOptionButton& option,
                          const QWidget* widget, int tone) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    // A ratio of 1.25 is keyed as 125, which keeps floating-point comparison out of the key.
    const Look look{int(option.state), int(option.palette.currentColorGroup()), option.rect.size(),
                    int(std::lround(ratio * 100)), tone};
    auto found = pixmaps_.constFind(look);
    if (found == pixmaps_.constEnd()) {
        QPixmap pixmap(option.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter drawing(&pixmap);
        QStyleOptionButton at = option;
        at.rect = QRect(QPoint(0, 0), option.rect.size());
        widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &at, &drawing, widget);
        // Painting ends before the pixmap is shared with the hash, as it must not be copied under
        // an active painter.
        drawing.end();
        found = pixmaps_.insert(look, pixmap);
    }
    painter.drawPixmap(option.rect.topLeft(), *found);
}

} // namespace kestrel::ui
