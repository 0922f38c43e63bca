#pragma once

#include <functional>

namespace kestrel::editor {

class RowList;

// The rows first to last (both included) that a Shift-press on a row leaves selected.
struct SelectionRange {
    int first = 0;
    int last = -1;

    // The range of a Shift-press on row `index` among `count` rows whose selection states
    // `isSelected(i)` gives (0 <= i < count). Expects 0 <= index < count.
    //
    // Up is the nearest selected row above index (or -1), Down the nearest below (or count).
    //   none on either side:  0 .. index
    //   only Down:            index .. Down, last extended down over Down's run
    //   only Up:              Up .. index, first extended up over Up's run
    //   both:                 the nearer of the two as above; on a tie the one above
    // The result always contains index. Looks at no row more than once beyond the two
    // searches and the run extension, so it is linear in count at worst.
    static SelectionRange forShiftPress(int count, int index,
                                        const std::function<bool(int)>& isSelected);
    // The same over the shown rows of `rows` (a row is selected when isSelected()): `index` is
    // a shown row's index and the range is of shown positions (RowList::positionOf).
    static SelectionRange forShiftPress(const RowList& rows, int index);

    bool contains(int i) const { return first <= i && i <= last; }
};

// A press on the name of row `index` with the Shift and Ctrl keys as given (other keys and the
// mouse button make no difference). Expects 0 <= index < rows.count(). Only the shown rows
// (RowList::shown) take part: a hidden row keeps its selection, and a press on one does nothing.
//   Shift (with or without Ctrl): exactly the shown rows of SelectionRange::forShiftPress end
//     selected, counted over the shown rows only.
//   Ctrl alone: the clicked row's selection is toggled; no other row changes.
//   neither: the clicked row alone of the shown rows ends selected.
// Calls Select or Unselect only on rows whose selection really changes. Sends no statement
// and throws nothing.
void selectObject(RowList& rows, int index, bool shift, bool ctrl);

// The select-all toggle: every shown row of an object ends selected when `pressed` (a DDL
// privilege's row keeps its selection: such rights are given one by one, never by the Set of a
// whole list), every shown row unselected otherwise; hidden rows keep their selection.
void selectAll(RowList& rows, bool pressed);

} // namespace kestrel::editor
