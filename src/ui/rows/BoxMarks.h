#pragma once

#include "editor/BoxDetail.h"

namespace kestrel::ui {

// What a box of the rows shows of itself: the look of its square and the marks over it, decided
// from its tick and what the server holds behind it. The view draws it and the accessibility
// layer tells it, so that both say the same.
struct BoxMarks {
    enum class Square {
        Empty,     // not held
        Ticked,    // held on the whole object
        Partial,   // an UPDATE or REFERENCES held on some columns only: a partly filled square
        Inherited, // held only through PUBLIC or a role: a grey tick on a grey face
    };
    Square square = Square::Empty;
    // Inherited only through roles that a connection must name (none of PUBLIC, a default role
    // or a chain of them): the grey tick on the box's own face.
    bool onConnection = false;
    bool optionFace = false; // held on the whole object with the grant option: an orange face
    // Held with the grant option, on the whole object or on a column of a partly filled box: a
    // darker corner over the square.
    bool optionCorner = false;
    // Its change is out at the server (the square shows what the server held before it): a clock
    // over the bottom right corner.
    bool pending = false;

    bool operator==(const BoxMarks&) const = default;
};

// The marks of a box ticked (`checked`) or not, with `detail` behind it (nullptr when nothing),
// its change `pending` at the server or not.
BoxMarks boxMarks(bool checked, const editor::BoxDetail* detail, bool pending = false);

} // namespace kestrel::ui
