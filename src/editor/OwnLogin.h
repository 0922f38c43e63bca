#pragma once

#include "core/AsciiCase.h"

#include <QString>

namespace kestrel::editor {

// `text` with the ASCII letters a to z in upper case; every other character (Cyrillic letters
// included) is left as it is.
using kestrel::upperAscii;

// Whether choosing `userName` in the user list picks the login of the current connection:
// upperAscii(userName) is not "SYSDBA" and equals upperAscii(login). Revoking that user's
// privileges may take them from the administrator working with the program.
bool isOwnLogin(const QString& userName, const QString& login);

} // namespace kestrel::editor
