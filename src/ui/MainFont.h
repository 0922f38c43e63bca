#pragma once

#include <QFont>

namespace kestrel::ui {

// The windows' font: "MS Sans Serif" at `pixelSize` pixels (11, 8 pt at 96 dpi, unless told),
// falling back to the system's sans-serif font where that family is not installed.
QFont designFont(int pixelSize = 11);

} // namespace kestrel::ui
