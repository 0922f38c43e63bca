/*
 * Finds which box takes the keyboard focus next by walking the shown rows and, inside a row, the
 * tab order. The scans across rows share one helper that looks through a single row in either
 * direction. A search that finds nothing returns a default BoxFocus with index -1, so callers test
 * valid() before they use a result.
 */
#include "ui/rows/BoxFocus.h"

#include <algorithm>
#include <iterator>

namespace kestrel::ui {

namespace {

int tabPosition(editor::Box box) {
    return int(std::ranges::find(BoxFocus::TabOrder, box) - std::begin(BoxFocus::TabOrder));
}

// The shown box of row `index` at tab position `tab` or the next one in `step` direction.
BoxFocus shownFrom(const editor::RowList& rows, int index, int tab, int step) {
    // Both bounds are tested before the first look, so a caller may start one past either end:
    // stepping back from the first box gives tab -1 and an invalid result at once.
    for (; tab >= 0 && tab < editor::BoxCount; tab += step) {
        if (rows.at(index).visible(BoxFocus::TabOrder[tab]))
            return {index, BoxFocus::TabOrder[tab]};
    }
    return {};
}

} // namespace

BoxFocus BoxFocus::firstFrom(const editor::RowList& rows, int position) {
    for (position = std::max(position, 0); position < rows.shownCount(); ++position) {
        if (const BoxFocus found = shownFrom(rows, rows.shownAt(position), 0, 1); found.valid())
            return found;
    }
    return {};
}

BoxFocus BoxFocus::lastUpTo(const editor::RowList& rows, int position) {
    for (position = std::min(position, rows.shownCount() - 1); position >= 0; --position) {
        if (const BoxFocus found =
                shownFrom(rows, rows.shownAt(position), editor::BoxCount - 1, -1);
            found.valid())
            return found;
    }
    return {};
}

BoxFocus BoxFocus::step(const editor::RowList& rows, BoxFocus from, bool forward) {
    const int direction = forward ? 1 : -1;
    if (const BoxFocus found =
            shownFrom(rows, from.index, tabPosition(from.box) + direction, direction);
        found.valid())
        return found;
    const int position = rows.positionOf(from.index);
    return forward ? firstFrom(rows, position + 1) : lastUpTo(rows, position - 1);
}

BoxFocus BoxFocus::vertical(const editor::RowList& rows, int position, editor::Box box,
                            int direction) {
    // Moves before it looks, so the starting row is never a candidate; a caller that wants it
    // included passes the position one step earlier.
    for (position += direction; position >= 0 && position < rows.shownCount();
         position += direction) {
        const int index = rows.shownAt(position);
        if (rows.at(index).visible(box))
            return {index, box};
        if (const BoxFocus found = shownFrom(rows, index, 0, 1); found.valid())
            return found;
    }
    return {};
}

} // namespace kestrel::ui
