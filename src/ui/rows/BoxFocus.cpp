#include "ui/rows/BoxFocus.h"

#include <algorithm>
#include <iterator>

namespace kestrel::ui {

namespace {

int tabPosition(editor::Box box) {
    return int(std::ranges::find(BoxFocus::TabOrder, box) - std::begin(BoxFocus::TabOrder));
}

// The shown box of `row` at tab position `position` or the next one in `step` direction.
BoxFocus shownFrom(const editor::RowList& rows, int index, int position, int step) {
    for (; position >= 0 && position < editor::BoxCount; position += step) {
        if (rows.at(index).visible(BoxFocus::TabOrder[position]))
            return {index, BoxFocus::TabOrder[position]};
    }
    return {};
}

} // namespace

BoxFocus BoxFocus::firstFrom(const editor::RowList& rows, int index) {
    for (index = std::max(index, 0); index < rows.count(); ++index) {
        if (const BoxFocus found = shownFrom(rows, index, 0, 1); found.valid())
            return found;
    }
    return {};
}

BoxFocus BoxFocus::lastUpTo(const editor::RowList& rows, int index) {
    for (index = std::min(index, rows.count() - 1); index >= 0; --index) {
        if (const BoxFocus found = shownFrom(rows, index, editor::BoxCount - 1, -1); found.valid())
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
    return forward ? firstFrom(rows, from.index + 1) : lastUpTo(rows, from.index - 1);
}

BoxFocus BoxFocus::vertical(const editor::RowList& rows, BoxFocus from, int direction) {
    for (int index = from.index + direction; index >= 0 && index < rows.count();
         index += direction) {
        if (rows.at(index).visible(from.box))
            return {index, from.box};
        if (const BoxFocus found = shownFrom(rows, index, 0, 1); found.valid())
            return found;
    }
    return {};
}

} // namespace kestrel::ui
