#pragma once

#include <QString>
#include <QStringView>

namespace kestrel {

// Whether a and b are equal when the letters A to Z and a to z are taken as the same; every
// other character (Cyrillic letters included) must match exactly. This is how the settings
// store and the INI reader compare names.
bool sameIgnoringAsciiCase(QStringView a, QStringView b);

// `text` with the ASCII letters a to z in upper case; every other character (Cyrillic letters
// included) is left as it is. Two texts are the same ignoring ASCII case exactly when their
// upperAscii forms are equal.
QString upperAscii(QStringView text);

} // namespace kestrel
