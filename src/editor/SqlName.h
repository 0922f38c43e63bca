#pragma once

#include <QString>

namespace kestrel::editor {

// How a grantee and an object name go into a GRANT or REVOKE on a database of a given SQL
// dialect. Dialect 1 cannot delimit names: a name is written as it stands and must be a plain
// identifier the server reads as exactly that name. From dialect 3 on every name is written
// delimited, so any name the server holds is addressed exactly and none can change the
// statement. A dialect below 3 follows the dialect-1 rules.

// The server name that grantee text typed by the user stands for: the text without its trailing
// blanks (the server ignores them); a plain identifier (isPlainIdentifier) in upper case, as
// SQL reads it ("john" and "JOHN  " give JOHN). Any other text is refused on dialect 1, with the
// message of checkUserText; on dialect 3 it is that exact name ("Анна", "john smith"), refused
// only when empty or holding a NUL character. Throws Error on refusal.
QString granteeNameFromText(const QString& text, int dialect);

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

} // namespace kestrel::editor
