#include "ui/rows/RowGeometry.h"

#include <algorithm>
#include <ranges>

namespace kestrel::ui {

using editor::RowLayout;

QRect RowGeometry::frameRect(const editor::TfrTable& row) {
    return QRect(0, row.top, row.width, RowLayout::Height);
}

QRect RowGeometry::labelRect(const editor::TfrTable& row) {
    return QRect(RowLayout::LabelLeft, row.top + RowLayout::LabelTop, RowLayout::LabelWidth,
                 RowLayout::LabelHeight);
}

QRect RowGeometry::boxRect(const editor::TfrTable& row, editor::Box box) {
    return QRect(row.boxLeft(box), row.top + RowLayout::BoxTop, RowLayout::BoxWidth,
                 RowLayout::BoxHeight);
}

int RowGeometry::firstRowBelow(const editor::RowList& rows, int y) {
    const auto indexes = std::views::iota(0, rows.count());
    return *std::ranges::partition_point(
        indexes, [&](int i) { return rows.at(i).top + RowLayout::Height <= y; });
}

RowGeometry::Hit RowGeometry::hitTest(const editor::RowList& rows, QPoint point) {
    // Rows that start at or above the point, from the front one back, while they still reach it.
    const auto indexes = std::views::iota(0, rows.count());
    const int after =
        *std::ranges::partition_point(indexes, [&](int i) { return rows.at(i).top <= point.y(); });
    for (int index = after - 1; index >= 0 && rows.at(index).top + RowLayout::Height > point.y();
         --index) {
        const editor::TfrTable& row = rows.at(index);
        if (!frameRect(row).contains(point))
            continue;
        for (editor::Box box : DrawOrder | std::views::reverse) {
            if (row.visible(box) && boxRect(row, box).contains(point))
                return {index, Part::Box, box};
        }
        if (labelRect(row).contains(point))
            return {index, Part::Label};
        return {index, Part::Background};
    }
    return {};
}

} // namespace kestrel::ui
