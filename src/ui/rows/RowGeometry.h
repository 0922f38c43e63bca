#pragma once

#include "editor/RowList.h"

#include <QPoint>
#include <QRect>

namespace kestrel::ui {

// Where the parts of the object rows lie in the scroll box's content (y counted from the top of
// the content, before scrolling; rows start at x 0), and which part is in front at a point.
// The rows lie in index order, later rows over earlier ones (each row overlaps the one above by
// two pixels); inside a row every part is clipped to the row, the boxes lie over the label and a
// later box over an earlier one, as real child controls would. Hidden boxes take no part.
// Expects the rows sorted by top, each RowLayout::Height high. Needs no display.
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

    // The whole row: (0, top, width, Height).
    static QRect frameRect(const editor::TfrTable& row);
    // The name label as designed, not yet clipped to the row.
    static QRect labelRect(const editor::TfrTable& row);
    // A box as designed (16 x 17 at its left, top - 1), whether shown or not, not yet clipped.
    static QRect boxRect(const editor::TfrTable& row, editor::Box box);

    // The first row whose bottom lies below y, or rows.count() when none. Logarithmic in the
    // number of rows.
    static int firstRowBelow(const editor::RowList& rows, int y);

    // The part in front at a content point. Logarithmic in the number of rows.
    static Hit hitTest(const editor::RowList& rows, QPoint point);
};

} // namespace kestrel::ui
