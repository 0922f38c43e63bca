/*
 * Turns the text a user types into the exact name the server holds, and exact names into the text
 * a statement carries. Typed text is trimmed, then read as a plain identifier, a quoted one or,
 * failing both, literally. Dialect 3 statements put names in double quotes, while dialect 1 has no
 * quoting, so names are checked and written bare. A name that cannot be written throws Error
 * before any statement text is returned, and messages pass the name through shownName.
 */
#include "editor/SqlName.h"

#include "core/Error.h"
#include "editor/PrivilegeStatement.h"
#include <QCoreApplication>

namespace kestrel::editor {

namespace {

bool delimitable(const QString& name) {
    return !name.isEmpty() && !name.contains(QChar(0));
}

// Only marked for translation here; each throw translates it under the same "SqlName" context, at
// run time.
const char* const delimitedRule = QT_TRANSLATE_NOOP(
    "SqlName", "имя не может быть пустым или содержать символ NUL. Оператор не отправлен.");

void checkDelimitedUserName(const QString& name) {
    if (!delimitable(name))
        throw Error(
            QCoreApplication::translate("SqlName", "Недопустимое имя пользователя «%1»: %2")
                .arg(shownName(name), QCoreApplication::translate("SqlName", delimitedRule)));
}

// A character no one can see or type as part of a name: control and format characters, and
// every separator but the plain blank (a no-break space, a line separator ...).
bool invisible(QChar c) {
    // Looks at single UTF-16 units: a character above U+FFFF comes as two surrogates, whose
    // category falls to the default and counts as visible.
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return c != QLatin1Char(' ');
    default:
        return false;
    }
}

void checkVisible(const QString& name) {
    for (QChar c : name) {
        // NUL is left to checkDelimitedUserName, which both callers run first and which has its
        // own message.
        if (c.isNull() || !invisible(c))
            continue;
        // Padded to four hex digits: a no-break space gives 00a0, shown as U+00A0.
        const QString code = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        throw Error(QCoreApplication::translate(
                        "SqlName", "Недопустимое имя пользователя «%1»: имя содержит невидимый или "
                                   "управляющий символ (U+%2). Оператор не отправлен.")
                        .arg(shownName(name), code.toUpper()));
    }
}

// The name a delimited identifier ("...", each '"' inside doubled) stands for; empty and
// `ok` false when the text is no such identifier.
QString undelimited(const QString& text, bool* ok) {
    *ok = false;
    // The size test matters for a lone quote, which both starts and ends with one.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return {};
    const QString inner = text.mid(1, text.size() - 2);
    QString name;
    for (int i = 0; i < inner.size(); ++i) {
        if (inner[i] == QLatin1Char('"')) {
            // A quote inside must be followed by its twin: "A""B" gives A"B, while "A"B" returns
            // with `ok` still false.
            if (i + 1 >= inner.size() || inner[i + 1] != QLatin1Char('"'))
                return {};
            ++i;
        }
        name += inner[i];
    }
    *ok = true;
    return name;
}

} // namespace

// Replaces one character by one, so the length stays. Control characters are tested first because
// invisible() would also match them: ESC (0x1B) becomes U+241B instead of the general replacement
// mark.
QString shownName(const QString& name) {
    QString text;
    text.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() < 0x20)
            text += QChar(0x2400 + c.unicode()); // the control pictures: ␀, ␉, ␛ ...
        else if (c.unicode() == 0x7F)
            text += QChar(0x2421); // ␡
        else if (invisible(c))
            text += QChar(0xFFFD);
        else
            text += c;
    }
    return text;
}

QString granteeNameFromText(const QString& text, int dialect) {
    // SQL reads a name without the blanks around it.
    QString name = withoutTrailingBlanks(text);
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    // Unquoted plain names fold to upper case as in SQL: john gives JOHN, while "john" in quotes
    // stays lower case in dialect 3.
    if (isPlainIdentifier(name))
        return name.toUpper();
    if (name.startsWith(QLatin1Char('"'))) {
        bool delimited = false;
        const QString exact = undelimited(name, &delimited);
        if (dialect < 3 || !delimited)
            throw Error(
                QCoreApplication::translate("SqlName", "Недопустимое имя пользователя «%1»: %2")
                    .arg(shownName(name),
                         dialect < 3 ? QCoreApplication::translate(
                                           "SqlName", "в диалекте 1 имя не берётся в кавычки. "
                                                      "Оператор не отправлен.")
                                     : QCoreApplication::translate(
                                           "SqlName", "имя в двойных кавычках кончается кавычкой, "
                                                      "а кавычка внутри него удваивается. "
                                                      "Оператор не отправлен.")));
        // Needed even after a well-formed quoted text: a pair of quotes with nothing between them
        // is read as an empty name.
        checkDelimitedUserName(exact);
        checkVisible(exact);
        return exact;
    }
    if (dialect < 3)
        checkUserText(name);
    // Text that is neither plain nor quoted is taken as the exact name, its case and inner blanks
    // kept.
    checkDelimitedUserName(name);
    checkVisible(name);
    return name;
}

// The reverse of undelimited: A"B becomes "A""B". The inner quotes are doubled before the outer
// ones are added, or those would be doubled too.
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
    // Held names are padded with blanks, which are dropped here so that they do not end up inside
    // the quotes.
    const QString name = withoutTrailingBlanks(heldName);
    if (!delimitable(name))
        throw Error(
            QCoreApplication::translate("SqlName", "Недопустимое имя объекта «%1»: %2")
                .arg(shownName(name), QCoreApplication::translate("SqlName", delimitedRule)));
    return delimitedName(name);
}

} // namespace kestrel::editor
