/*
 * Decides a box's look by precedence: its own tick, then column rights, then rights inherited from
 * other sources.
 */
#include "ui/rows/BoxMarks.h"

#include <algorithm>

namespace kestrel::ui {

BoxMarks boxMarks(bool checked, const editor::BoxDetail* detail, bool pending) {
    BoxMarks marks;
    marks.pending = pending;
    if (checked) {
        marks.square = BoxMarks::Square::Ticked;
        marks.optionFace = marks.optionCorner = detail && detail->grantOption;
    } else if (detail && !detail->columns.isEmpty()) {
        marks.square = BoxMarks::Square::Partial;
        marks.optionCorner = !detail->optionColumns.isEmpty();
    } else if (detail && !detail->sources.empty()) {
        marks.square = BoxMarks::Square::Inherited;
        // One source that holds for every connection is enough to clear this; it stays true when
        // each source needs a role named.
        marks.onConnection =
            std::none_of(detail->sources.begin(), detail->sources.end(),
                         [](const editor::RightSource& source) { return source.everyConnection; });
    }
    return marks;
}

} // namespace kestrel::ui
