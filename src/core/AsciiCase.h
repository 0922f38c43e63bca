#pragma once

#include <QStringView>

namespace kestrel {

// Whether a and b are equal when the letters A to Z and a to z are taken as the same; every
// other character (Cyrillic letters included) must match exactly. This is how the settings
// store and the INI reader compare names.
bool sameIgnoringAsciiCase(QStringView a, QStringView b);

} // namespace kestrel
