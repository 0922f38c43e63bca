#pragma once

#include "editor/TfrTable.h"

#include <QString>

namespace kestrel::editor {

// The GRANT or REVOKE statement of one box: the verb ("grant " / "revoke "), the box caption,
// " on ", "procedure " for a procedure row and nothing otherwise, the object name as
// held (blank-padded, untouched), one blank, "to " / "from ", and the user text unchanged.
// Nothing is quoted or escaped; use checkStatementNames first.
QString privilegeStatement(bool grant, Box box, ObjectKind kind, const QString& objectName,
                           const QString& userText);

// True when `text` is one plain identifier as the server's dialect-1 parser reads it: an ASCII
// letter, then only ASCII letters, digits, '_' and '$'. Empty text is no identifier.
bool isPlainIdentifier(const QString& text);

// The object name without the blanks that pad it on the right.
QString withoutTrailingBlanks(const QString& name);

// True when `name` is a plain identifier with no lower-case letter: the only names that, sent
// unquoted, address the object stored under exactly that name (the server reads an unquoted
// name in upper case, so "orders" would mean ORDERS).
bool isPlainStoredName(const QString& name);

// Checks that the user text is a plain identifier and that the object name (its trailing
// blanks aside) is a plain stored name, so that a statement built from them says nothing more
// than one grant or revoke, on that object. Throws Error naming the first offending text (the
// user first) otherwise.
void checkStatementNames(const QString& userText, const QString& objectName);
// The two halves of checkStatementNames: the user text alone, the object name alone.
void checkUserText(const QString& userText);
void checkObjectName(const QString& objectName);
// Checks a user name as the server holds it, to be written unquoted: it must be a plain stored
// name (an unquoted "john" would mean JOHN). Throws Error naming it otherwise.
void checkStoredUserName(const QString& name);

} // namespace kestrel::editor
