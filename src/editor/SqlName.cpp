#include "editor/SqlName.h"

#include "core/Error.h"
#include "editor/PrivilegeStatement.h"

namespace kestrel::editor {

namespace {

bool delimitable(const QString& name) {
    return !name.isEmpty() && !name.contains(QChar(0));
}

// The name as a message shows it: a NUL (which would end the message) as the symbol ␀.
QString shown(const QString& name) {
    QString text = name;
    return text.replace(QChar(0), QChar(0x2400));
}

const char* const delimitedRule =
    "имя не может быть пустым или содержать символ NUL. Оператор не отправлен.";

void checkDelimitedUserName(const QString& name) {
    if (!delimitable(name))
        throw Error(QStringLiteral("Недопустимое имя пользователя «%1»: %2")
                        .arg(shown(name), QString::fromUtf8(delimitedRule)));
}

} // namespace

QString granteeNameFromText(const QString& text, int dialect) {
    const QString name = withoutTrailingBlanks(text);
    if (isPlainIdentifier(name))
        return name.toUpper();
    if (dialect < 3)
        checkUserText(name);
    checkDelimitedUserName(name);
    return name;
}

QString delimitedName(const QString& name) {
    QString text = name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString statementGranteeName(const QString& name, int dialect) {
    if (dialect < 3) {
        checkStoredUserName(name);
        return name;
    }
    checkDelimitedUserName(name);
    return delimitedName(name);
}

QString statementObjectName(const QString& heldName, int dialect) {
    if (dialect < 3) {
        checkObjectName(heldName);
        return heldName;
    }
    const QString name = withoutTrailingBlanks(heldName);
    if (!delimitable(name))
        throw Error(QStringLiteral("Недопустимое имя объекта «%1»: %2")
                        .arg(shown(name), QString::fromUtf8(delimitedRule)));
    return delimitedName(name);
}

} // namespace kestrel::editor
