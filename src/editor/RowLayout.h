#pragma once

#include "editor/Box.h"

#include <QString>

namespace kestrel::editor {

// The designed row: 330 x 16; the boxes are anchored to the right edge.
struct RowLayout {
    static constexpr int DesignWidth = 330;
    static constexpr int Height = 16;
    static constexpr int LabelLeft = 2, LabelTop = 1, LabelWidth = 220, LabelHeight = 13;
    static constexpr int BoxTop = -1, BoxWidth = 16, BoxHeight = 17;
    // Left of each box in the designed row.
    static int designLeft(Box box);
    // The box's caption: its hint and the privilege keyword of its statement.
    static QString caption(Box box);
};

} // namespace kestrel::editor
