/*
 * Gives each box of a row its left edge in the 330-wide design and the word it stands for, both as
 * plain lookups that keep no state.
 */
#include "editor/RowLayout.h"

namespace kestrel::editor {

int RowLayout::designLeft(Box box) {
    switch (box) {
    case Box::S:
        return 222;
    case Box::U:
        return 235;
    case Box::I:
        return 248;
    case Box::D:
        return 261;
    case Box::R:
        return 274;
    case Box::X:
        return 287;
    case Box::All:
        return 315;
    }
    // Reached only by a value that names no enumerator; leaving out a default lets compilers warn
    // when a new Box is not handled here.
    return 0;
}

QString RowLayout::caption(Box box) {
    switch (box) {
    case Box::S:
        return QStringLiteral("Select");
    case Box::U:
        return QStringLiteral("Update");
    case Box::I:
        return QStringLiteral("Insert");
    case Box::D:
        return QStringLiteral("Delete");
    case Box::R:
        return QStringLiteral("References");
    case Box::X:
        return QStringLiteral("Execute");
    case Box::All:
        return QStringLiteral("All");
    }
    return {};
}

} // namespace kestrel::editor
