#pragma once

#include "editor/RowList.h"

#include <QPoint>
#include <QRect>

namespace kestrel::ui {

// Where the parts of the object rows lie in the scroll box's content (y counted from the top of
// the content, before scrolling; rows start at x 0), and which part is in front at a point.
// Only the shown rows (RowList::shown) lie there, one after another at RowList::shownTop of
// their shown position, later rows over earlier ones (each row overlaps the one above by
// two pixels); inside a row every part is clipped to the row, the boxes lie over the label and a
// later box over an earlier one, as real child controls would. Hidden boxes take no part.
// Each row is RowLayout::Height high. Needs no display.
class RowGeometry {
public:
    enum class Part { None, Background, Label, Box };

    struct Hit {
        int index = -1; // the row in front at the point, -1 when none
        Part part = Part::None;
        editor::Box box = editor::Box::S; // meaningful when part is Box
    };

    // The boxes in the order they are drawn (back to front).
    static constexpr editor::Box DrawOrder[editor::BoxCount] = {
        editor::Box::S, editor::Box::U,   editor::Box::I, editor::Box::D,
        editor::Box::R, editor::Box::All, editor::Box::X};

    // The content top of a shown row (by its index).
    static int topOf(const editor::RowList& rows, int index);

    // The whole row placed at `top`: (0, top, width, Height).
    static QRect frameRect(const editor::TfrTable& row, int top);
    // The name label as designed, not yet clipped to the row.
    static QRect labelRect(const editor::TfrTable& row, int top);
    // A box as designed (16 x 17 at its left, top - 1), whether shown or not, not yet clipped.
    static QRect boxRect(const editor::TfrTable& row, editor::Box box, int top);

    // The first shown position whose row's bottom lies below y, or rows.shownCount() when none.
    // Constant time.
    static int firstShownBelow(const editor::RowList& rows, int y);

    // The part in front at a content point (Hit::index is the row's index). Constant time.
    static Hit hitTest(const editor::RowList& rows, QPoint point);
};

} // namespace kestrel::ui
