#pragma once

#include "editor/Box.h"

#include <QChar>
#include <QString>
#include <optional>

namespace kestrel::editor {

// What an object row stands for. The values of a table or view and a procedure are the row's
// Kind numbers 1 and 2. Tables and views take the five table privileges (and All); every other
// kind takes one privilege, shown in the row's one box (Box::X): EXECUTE for procedures,
// stand-alone functions and packages, USAGE for sequences and exceptions.
enum class ObjectKind : unsigned char {
    None = 0, // a row not yet given a kind: it shows no box
    TableOrView = 1,
    Procedure = 2,
    Function,
    Package,
    Sequence,
    Exception,
    Ddl, // a DDL privilege (DdlPrivilege.h): its caption is the privilege, "CREATE TABLE"
};

// The kind of a privilege record's RDB$OBJECT_TYPE: 0 table or view, 5 procedure, 7 exception,
// 14 sequence (generator), 15 function, 18 package; nothing for any other type (roles 13,
// columns, domains, ...).
std::optional<ObjectKind> objectKindOfType(int objectType);

// The RDB$OBJECT_TYPE of a kind (the inverse of objectKindOfType; -1 for None and Ddl, whose
// records are known by their relation name).
int objectTypeOf(ObjectKind kind);

// True for every kind but TableOrView and None: a row with the one box X.
bool isOneBoxKind(ObjectKind kind);

// The kind's name as a row shows it beside the object's name: "функция", "пакет", "генератор",
// "исключение", "право DDL"; empty for tables, views and procedures (a procedure's name is drawn
// bold).
QString kindLabel(ObjectKind kind);

// The kind's whole name, for every kind (what a screen reader says of a row): "таблица или
// представление", "процедура", "функция", "пакет", "генератор", "исключение"; empty for None.
QString kindDescription(ObjectKind kind);

// The hint of a row's box: the box's caption (its privilege keyword) for a table or view and a
// procedure; for the other kinds the keyword and the kind, as "Execute (функция)" or
// "Usage (генератор)". For a DDL privilege row, the row's caption says what its box grants:
// boxHint(kind, box, caption) gives "CREATE TABLE (право DDL)".
QString boxHint(ObjectKind kind, Box box);
QString boxHint(ObjectKind kind, Box box, const QString& caption);

struct BoxDetail;
struct RightSource;

// How a right not held directly reaches the grantee: "Через PUBLIC"; "Через роль R (действует
// при подключении с этой ролью)"; a chain "Через роли R_AUDITOR → R_READONLY (действует при
// подключении с ролью R_AUDITOR)"; a default role "Через роль по умолчанию R (действует при
// каждом подключении)" ("Через роли по умолчанию A → B ..." for a chain of them); a role granted
// to the grantee role "Через роль R (действует при подключении с ролью G)".
QString rightSourceText(const RightSource& source);

// The whole hint of a box: boxHint, then a line for each thing the server holds behind it:
// "Предоставил: A, B" (its grantors), "с правом передачи" (the grant option), "Только столбцы:
// A, B" for a box not ticked (column-only grants) or "Также столбцы: A, B" beside a whole-object
// grant, with "Столбцы предоставил: G" and "С правом передачи столбцы: A"; then a line for each
// way the right comes without being held directly (rightSourceText). Lines end with "\n"
// between them.
QString boxDetailHint(ObjectKind kind, Box box, const BoxDetail* detail, bool checked);
QString boxDetailHint(ObjectKind kind, Box box, const BoxDetail* detail, bool checked,
                      const QString& caption);

// The box that a privilege record of an object of `kind` ticks: for a table or view S, U, I,
// D or R by its letter; for a procedure, function or package X (EXECUTE); for a sequence or
// exception G (USAGE), shown in box X; for a DDL privilege C, L or O, shown in box X. Letters are
// upper case; nothing for any other letter.
std::optional<Box> boxForObjectPrivilege(ObjectKind kind, QChar letter);

} // namespace kestrel::editor
