/*
 * Turns presses on row names and the select-all toggle into selection changes. The wanted state of
 * each row concerned is worked out first, and setSelected calls Select or Unselect only where it
 * differs. Shift ranges are counted in shown positions, not row indexes, so hidden rows neither
 * stop nor join a range.
 */
#include "editor/SelectionRange.h"

#include "editor/RowList.h"

namespace kestrel::editor {

namespace {

void setSelected(TfrTable& row, bool selected) {
    if (row.isSelected() == selected)
        return;
    if (selected)
        row.Select();
    else
        row.Unselect();
}

} // namespace

SelectionRange SelectionRange::forShiftPress(int count, int index,
                                             const std::function<bool(int)>& isSelected) {
    int up = index - 1;
    while (up >= 0 && !isSelected(up))
        --up;
    int down = index + 1;
    while (down < count && !isSelected(down))
        ++down;

    const bool haveUp = up >= 0;
    const bool haveDown = down < count;
    if (!haveUp && !haveDown)
        return {0, index};

    // With 2, 6 and 7 selected and a press on 5, the distances are 3 and 1, so the range is 5 to
    // 7. With 3 and 7 selected both are 2, the strict comparison fails and it is 3 to 5.
    const bool takeDown = !haveUp || (haveDown && index - up > down - index);
    SelectionRange range;
    if (takeDown) {
        range = {index, down};
        while (range.last + 1 < count && isSelected(range.last + 1))
            ++range.last;
    } else {
        range = {up, index};
        while (range.first - 1 >= 0 && isSelected(range.first - 1))
            --range.first;
    }
    return range;
}

SelectionRange SelectionRange::forShiftPress(const RowList& rows, int index) {
    return forShiftPress(rows.shownCount(), rows.positionOf(index),
                         [&rows](int p) { return rows.at(rows.shownAt(p)).isSelected(); });
}

void selectObject(RowList& rows, int index, bool shift, bool ctrl) {
    if (!rows.isShown(index))
        return;
    if (shift) {
        // The range is fixed before the loop, since it depends on the selection that the loop
        // rewrites.
        const SelectionRange range = SelectionRange::forShiftPress(rows, index);
        for (int p = 0, count = rows.shownCount(); p < count; ++p)
            setSelected(rows.at(rows.shownAt(p)), range.contains(p));
    } else if (ctrl) {
        TfrTable& row = rows.at(index);
        setSelected(row, !row.isSelected());
    } else {
        for (int i : rows.shown())
            setSelected(rows.at(i), i == index);
    }
}

void selectAll(RowList& rows, bool pressed) {
    for (int i : rows.shown())
        if (!pressed || rows.at(i).Kind != ObjectKind::Ddl)
            setSelected(rows.at(i), pressed);
}

} // namespace kestrel::editor
