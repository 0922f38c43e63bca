#include "editor/OwnLogin.h"

namespace kestrel::editor {

QString upperAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return result;
}

bool isOwnLogin(const QString& userName, const QString& login) {
    const QString user = upperAscii(userName);
    return user != QLatin1String("SYSDBA") && user == upperAscii(login);
}

} // namespace kestrel::editor
