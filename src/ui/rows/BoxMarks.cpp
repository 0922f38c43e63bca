#include "ui/rows/BoxMarks.h"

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
    } else if (detail && !detail->sources.isEmpty()) {
        marks.square = BoxMarks::Square::Inherited;
    }
    return marks;
}

} // namespace kestrel::ui
