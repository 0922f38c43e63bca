/*
 * Tells whether a user name is the connection's own login, SYSDBA excepted.
 */
#include "editor/OwnLogin.h"

namespace kestrel::editor {

bool isOwnLogin(const QString& userName, const QString& login) {
    return !sameIgnoringAsciiCase(userName, u"SYSDBA") && sameIgnoringAsciiCase(userName, login);
}

} // namespace kestrel::editor
