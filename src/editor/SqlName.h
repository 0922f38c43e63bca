#pragma once

#include <QString>

namespace kestrel::editor {

// How a grantee and an object name go into a GRANT or REVOKE on a database of a given SQL
// dialect. Dialect 1 cannot delimit names: a name is written as it stands and must be a plain
// identifier the server reads as exactly that name. From dialect 3 on every name is written
// delimited, so any name the server holds is addressed exactly and none can change the
// statement. A dialect below 3 follows the dialect-1 rules.

// The server name that grantee text typed by the user stands for, as SQL reads it: the text
// without the blanks around it; a plain identifier (isPlainIdentifier) in upper case ("john",
// " JOHN  " give JOHN). On dialect 3 a text in double quotes is that delimited name exactly
// ("\"anna\"" gives anna, each '"' inside doubled), any other text that exact name ("Анна",
// "john smith"). Refused: on dialect 1 anything but a plain identifier (with the message of
// checkUserText; a quoted text with its own); an empty name, a NUL, a quoted text written
// wrong, and a character no one sees (a control or format character, a separator but the
// blank: a no-break space, a tab ...). Throws Error on refusal.
QString granteeNameFromText(const QString& text, int dialect);

// A name as a message shows it: each character no one sees (the ones granteeNameFromText refuses,
// a NUL among them) as a visible mark in its place: a C0 control and DEL as its control picture
// (␀, ␉, ␛, ␡), any other as U+FFFD. So a bidi control (U+202E) cannot turn the message's text
// around, and the user sees where the character stands.
QString shownName(const QString& name);

// `name` as a delimited identifier: in double quotes, each '"' inside doubled.
QString delimitedName(const QString& name);

// A grantee's server name (exact, e.g. from granteeNameFromText or the server's list) as written
// in a statement. Dialect 1: unchanged, and it must be a plain stored name (checkStoredUserName).
// Dialect 3: delimited; refused when empty or holding a NUL character. Throws Error on refusal.
QString statementGranteeName(const QString& name, int dialect);

// An object name as a row holds it (the server's blank-padded CHAR value: the trailing blanks
// are padding, not part of the name) as written in a statement. Dialect 1: unchanged, padding
// included, once checkObjectName passed (the statement text of the plain rules). Dialect 3: the
// name without its trailing blanks, delimited; refused when that is empty or holds a NUL
// character. Throws Error on refusal.
QString statementObjectName(const QString& heldName, int dialect);

// Whether name `a` comes before `b` in the order the server sorts names in: by their UTF-8 bytes.
inline bool serverNameLess(const QString& a, const QString& b) {
    return a.toUtf8() < b.toUtf8();
}

} // namespace kestrel::editor
