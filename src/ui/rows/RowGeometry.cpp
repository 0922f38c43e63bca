/*
 * Computes where a row's parts lie and, in reverse, which row and part lie at a point. Rows have
 * one height and a fixed pitch, so positions come from a division instead of a search. The view
 * paints and handles the mouse by the same rectangles.
 */
#include "ui/rows/RowGeometry.h"

#include <algorithm>
#include <ranges>

namespace kestrel::ui {

using editor::RowLayout;

namespace {

// The distance from one row's top to the next; the missing two pixels are the overlap.
constexpr int Step = RowLayout::Height - 2;

} // namespace

int RowGeometry::topOf(const editor::RowList& rows, int index) {
    return editor::RowList::shownTop(rows.positionOf(index));
}

QRect RowGeometry::frameRect(const editor::TfrTable& row, int top) {
    return QRect(0, top, row.width, RowLayout::Height);
}

QRect RowGeometry::labelRect(const editor::TfrTable&, int top) {
    return QRect(RowLayout::LabelLeft, top + RowLayout::LabelTop, RowLayout::LabelWidth,
                 RowLayout::LabelHeight);
}

QRect RowGeometry::boxRect(const editor::TfrTable& row, editor::Box box, int top) {
    return QRect(row.boxLeft(box), top + RowLayout::BoxTop, RowLayout::BoxWidth,
                 RowLayout::BoxHeight);
}

int RowGeometry::firstShownBelow(const editor::RowList& rows, int y) {
    // Position p reaches down to shownTop(p) + Height - 1: the first p with p * Step + Height > y.
    const int below = y - RowLayout::Height;
    // The negative case is split off because integer division rounds towards zero: -1 / Step + 1
    // would give 1 and skip row 0. At y equal to Height, just past row 0, below is 0 and the
    // result is 1.
    const int first = below < 0 ? 0 : below / Step + 1;
    return std::clamp(first, 0, rows.shownCount());
}

RowGeometry::Hit RowGeometry::hitTest(const editor::RowList& rows, QPoint point) {
    if (point.y() < 0)
        return {};
    // Rows that start at or above the point, from the front one back, while they still reach it.
    const int after = std::min(rows.shownCount(), point.y() / Step + 1);
    // At y equal to Step both position 1 and the end of position 0 qualify, and position 1 is
    // tried first.
    for (int position = after - 1;
         position >= 0 && editor::RowList::shownTop(position) + RowLayout::Height > point.y();
         --position) {
        const int index = rows.shownAt(position);
        const int top = editor::RowList::shownTop(position);
        const editor::TfrTable& row = rows.at(index);
        // Rows differ in width, so a point right of a narrow row may still lie on the one behind
        // it.
        if (!frameRect(row, top).contains(point))
            continue;
        for (editor::Box box : DrawOrder | std::views::reverse) {
            if (row.visible(box) && boxRect(row, box, top).contains(point))
                return {index, Part::Box, box};
        }
        if (labelRect(row, top).contains(point))
            return {index, Part::Label};
        return {index, Part::Background};
    }
    return {};
}

} // namespace kestrel::ui
