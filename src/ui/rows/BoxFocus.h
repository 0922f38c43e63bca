#pragma once

#include "editor/RowList.h"

namespace kestrel::ui {

// The box that holds the keyboard focus in the scroll box (row index and box), and the moves
// between the shown boxes: in tab order within a row (S, U, I, D, R, X, All), the rows in index
// order. Hidden boxes and rows without a shown box are passed over. Needs no display.
struct BoxFocus {
    int index = -1; // -1: no box has the focus
    editor::Box box = editor::Box::S;

    bool valid() const { return index >= 0; }
    bool operator==(const BoxFocus&) const = default;

    static constexpr editor::Box TabOrder[editor::BoxCount] = {
        editor::Box::S, editor::Box::U, editor::Box::I,  editor::Box::D,
        editor::Box::R, editor::Box::X, editor::Box::All};

    // The first shown box of the first row at or after `index` that shows one; invalid if none.
    static BoxFocus firstFrom(const editor::RowList& rows, int index);
    // The last shown box of the last row at or before `index` that shows one; invalid if none.
    static BoxFocus lastUpTo(const editor::RowList& rows, int index);
    // The shown box after (forward) or before `from` in tab order, across rows; invalid at the
    // end of the rows. Expects `from` valid.
    static BoxFocus step(const editor::RowList& rows, BoxFocus from, bool forward);
    // The nearest row below (direction +1) or above (-1) that shows a box: the same box when
    // that row shows it, else its first shown box; invalid if none.
    static BoxFocus vertical(const editor::RowList& rows, BoxFocus from, int direction);
};

} // namespace kestrel::ui
