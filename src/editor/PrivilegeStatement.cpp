/*
 * Builds the text of one GRANT or REVOKE and checks the names that go into it unquoted. The
 * builder joins its arguments without looking at them, so the check functions, which return
 * normally or throw Error, have to run before it. They rest on two tests: a plain identifier is
 * enough for the user text, while object names and stored user names must have no lower-case
 * letter either.
 */
#include "editor/PrivilegeStatement.h"

#include "core/Error.h"
#include "editor/SqlName.h"
#include <QCoreApplication>

namespace kestrel::editor {

QString privilegeStatement(bool grant, Box box, ObjectKind kind, const QString& objectName,
                           const QString& userText) {
    QString sql;
    sql += grant ? QStringLiteral("grant ") : QStringLiteral("revoke ");
    sql += RowLayout::caption(box);
    sql += QStringLiteral(" on ");
    if (kind == ObjectKind::Procedure)
        sql += QStringLiteral("procedure ");
    sql += objectName;
    sql += QLatin1Char(' ');
    sql += grant ? QStringLiteral("to ") : QStringLiteral("from ");
    sql += userText;
    return sql;
}

// Compares ranges because QChar::isLetter would also accept letters outside ASCII, such as
// Cyrillic ones.
static bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isPlainIdentifier(const QString& text) {
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    for (QChar c : text) {
        const bool ok = isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        c == QLatin1Char('_') || c == QLatin1Char('$');
        if (!ok)
            return false;
    }
    return true;
}

// The identifier test runs first, so toUpper only meets ASCII: T_1 passes, while t_1 differs from
// T_1 and fails.
bool isPlainStoredName(const QString& name) {
    return isPlainIdentifier(name) && name == name.toUpper();
}

QString withoutTrailingBlanks(const QString& name) {
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char(' '))
        --end;
    return name.left(end);
}

// Only marked for translation here; the checks translate it when they throw, under this same
// context string.
static const char* const identifierRule = QT_TRANSLATE_NOOP(
    "PrivilegeStatement",
    "ожидается идентификатор из латинских букв, цифр, «_» и «$», начинающийся с буквы. "
    "Оператор не отправлен.");
static const char* const storedNameRule = QT_TRANSLATE_NOOP(
    "PrivilegeStatement",
    "ожидается идентификатор из заглавных латинских букв, цифр, «_» и «$», начинающийся с "
    "буквы. Оператор не отправлен.");

void checkUserText(const QString& userText) {
    // Both texts go into one arg() call, so a %2 inside the refused name is not replaced by the
    // rule.
    if (!isPlainIdentifier(userText))
        throw Error(QCoreApplication::translate("PrivilegeStatement",
                                                "Недопустимое имя пользователя «%1»: %2")
                        .arg(shownName(userText),
                             QCoreApplication::translate("PrivilegeStatement", identifierRule)));
}

void checkObjectName(const QString& objectName) {
    // A padded "T1  " passes; a leading blank stays and is refused, as is a name of blanks only,
    // which becomes empty.
    const QString name = withoutTrailingBlanks(objectName);
    if (!isPlainStoredName(name))
        throw Error(
            QCoreApplication::translate("PrivilegeStatement", "Недопустимое имя объекта «%1»: %2")
                .arg(shownName(name),
                     QCoreApplication::translate("PrivilegeStatement", storedNameRule)));
}

void checkStoredUserName(const QString& name) {
    if (!isPlainStoredName(name))
        throw Error(QCoreApplication::translate("PrivilegeStatement",
                                                "Недопустимое имя пользователя «%1»: %2")
                        .arg(shownName(name),
                             QCoreApplication::translate("PrivilegeStatement", storedNameRule)));
}

void checkStatementNames(const QString& userText, const QString& objectName) {
    checkUserText(userText);
    checkObjectName(objectName);
}

} // namespace kestrel::editor
