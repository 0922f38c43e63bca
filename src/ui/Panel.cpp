/*
 * Paints a face and up to two nested bevels over it. drawBevel returns the rectangle left inside
 * its lines, and paintEvent passes the outer bevel's result on to the inner one. The same widths
 * give the inset that the layout receives once, at construction.
 */
#include "ui/Panel.h"

#include <QPainter>

namespace kestrel::ui {

namespace {

// One bevel `width` pixels wide just inside `r`; returns the rectangle inside it.
QRect drawBevel(QPainter& p, QRect r, Panel::Bevel bevel, int width, const QPalette& pal) {
    if (bevel == Panel::Bevel::None)
        return r;
    const QColor topLeft =
        bevel == Panel::Bevel::Raised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    const QColor bottomRight =
        bevel == Panel::Bevel::Raised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    for (int i = 0; i < width; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        // Drawn second, these lines take the top right and bottom left corners that both pairs
        // share.
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

} // namespace

// inset() already reads the bevel members here, so layout_ must stay declared after them.
Panel::Panel(QWidget* parent, Bevel inner, int bevelWidth, Bevel outer)
    : QWidget(parent), inner_(inner), outer_(outer), bevelWidth_(bevelWidth),
      layout_(new AlignLayout(this, inset())) {}

// Each comparison counts as 0 or 1: two bevels of width 2 give 4.
int Panel::inset() const {
    return ((outer_ != Bevel::None) + (inner_ != Bevel::None)) * bevelWidth_;
}

void Panel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), color_.isValid() ? color_ : pal.color(QPalette::Window));
    QRect r = drawBevel(p, rect(), outer_, bevelWidth_, pal);
    drawBevel(p, r, inner_, bevelWidth_, pal);
}

} // namespace kestrel::ui
