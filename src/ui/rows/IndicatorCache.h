#pragma once

#include <QHash>
#include <QPixmap>
#include <QSize>

class QPainter;
class QStyleOptionButton;
class QWidget;

namespace kestrel::ui {

// The check-box indicators of a view that draws many of them, each look drawn by the style once
// and blitted after: a look is the option's state, its palette's colour group, the indicator's
// size and the device's pixel ratio. The owner clears it when the style or the palette changes.
class IndicatorCache {
public:
    // Draws QStyle::PE_IndicatorCheckBox for `option` at option.rect, as `widget`'s style draws
    // it. `tone` tells apart looks whose palettes differ beyond their colour group (the owner
    // numbers them; 0 for the widget's own palette).
    void draw(QPainter& painter, const QStyleOptionButton& option, const QWidget* widget,
              int tone = 0);
    // Forgets every look drawn.
    void clear() { pixmaps_.clear(); }
    int size() const { return int(pixmaps_.size()); }

    struct Look {
        int state;
        int group;
        QSize size;
        int ratio; // the device pixel ratio, in hundredths
        int tone = 0;
        bool operator==(const Look&) const = default;
    };

private:
    QHash<Look, QPixmap> pixmaps_;
};

size_t qHash(const IndicatorCache::Look& look, size_t seed = 0);

} // namespace kestrel::ui
