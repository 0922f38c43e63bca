#pragma once

#include "editor/RowList.h"

namespace kestrel::ui {

// The box that holds the keyboard focus in the scroll box (row index and box), and the moves
// between the shown boxes of the shown rows: in tab order within a row (S, U, I, D, R, X, All),
// the shown rows in index order. Hidden boxes, hidden rows (RowList::shown) and rows without a
// shown box are passed over. Positions are shown positions (RowList::positionOf). Needs no
// display.
struct BoxFocus {
    int index = -1; // -1: no box has the focus
    editor::Box box = editor::Box::S;

    bool valid() const { return index >= 0; }
    bool operator==(const BoxFocus&) const = default;

    static constexpr editor::Box TabOrder[editor::BoxCount] = {
        editor::Box::S, editor::Box::U, editor::Box::I,  editor::Box::D,
        editor::Box::R, editor::Box::X, editor::Box::All};

    // The first shown box of the first row at or after shown position `position` that shows
    // one; invalid if none.
    static BoxFocus firstFrom(const editor::RowList& rows, int position);
    // The last shown box of the last row at or before shown position `position` that shows
    // one; invalid if none.
    static BoxFocus lastUpTo(const editor::RowList& rows, int position);
    // The shown box after (forward) or before `from` in tab order, across rows; invalid at the
    // end of the rows. Expects `from` valid and its row shown.
    static BoxFocus step(const editor::RowList& rows, BoxFocus from, bool forward);
    // The nearest row after shown position `position` (direction +1) or before it (-1) that
    // shows a box: `box` when that row shows it, else its first shown box; invalid if none.
    static BoxFocus vertical(const editor::RowList& rows, int position, editor::Box box,
                             int direction);
    // The same from the row of `from` (expected shown).
    static BoxFocus vertical(const editor::RowList& rows, BoxFocus from, int direction) {
        return vertical(rows, rows.positionOf(from.index), from.box, direction);
    }
};

} // namespace kestrel::ui
