#pragma once

namespace kestrel::editor {

// The check boxes of an object row, in the order of the row's members.
enum class Box { S, U, I, D, R, All, X };
inline constexpr int BoxCount = 7;

// The boxes of one privilege each, in the order of the row: every box but cbAll. cbAll passes
// its state on to them, in this order (a table's row shows the first five, another kind's X).
inline constexpr Box PrivilegeBoxes[] = {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X};
// The boxes of a table's row that cbAll follows: ticked when all of them are, unticked when
// none is.
inline constexpr Box TableBoxes[] = {Box::S, Box::U, Box::I, Box::D, Box::R};

} // namespace kestrel::editor
