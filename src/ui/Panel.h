#pragma once

#include "ui/AlignLayout.h"

#include <QColor>
#include <QWidget>

namespace kestrel::ui {

// A panel as the designed forms have it: filled with its colour (button face unless set),
// an outer bevel (raised unless set) and an optional inner bevel, each `bevelWidth` pixels
// wide. Its layout() places its children; the bevels are its client rectangle's inset.
class Panel : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    explicit Panel(QWidget* parent, Bevel inner = Bevel::None, int bevelWidth = 1,
                   Bevel outer = Bevel::Raised);

    // The colour of the face; invalid means the palette's window colour (button face).
    void setColor(const QColor& color);
    QColor color() const { return color_; }

    Bevel innerBevel() const { return inner_; }
    Bevel outerBevel() const { return outer_; }
    int bevelWidth() const { return bevelWidth_; }
    // The width of the frame that the bevels draw on every side.
    int inset() const;

    AlignLayout& alignLayout() { return *layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel inner_;
    Bevel outer_;
    int bevelWidth_;
    QColor color_;
    AlignLayout* layout_;
};

} // namespace kestrel::ui
