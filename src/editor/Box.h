#pragma once

namespace kestrel::editor {

// The check boxes of an object row, in the order of the row's members.
enum class Box { S, U, I, D, R, All, X };
inline constexpr int BoxCount = 7;

} // namespace kestrel::editor
