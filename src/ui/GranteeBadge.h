#pragma once

#include "editor/Grantee.h"

#include <QIcon>

namespace kestrel::ui {

// The mark of a grantee's kind in the user list and its completion, a small letter badge: "R"
// a role, "P" a procedure, "F" a function, "K" a package, "T" a trigger, "V" a view; "U" a user
// beside a role of the same name (`sharedName`); no mark for any other user. Made once.
QIcon granteeIcon(editor::GranteeKind kind, bool sharedName = false);
// A badge's room, left empty: for an entry without a badge among entries with one, so that the
// names stand in one column and every row has one height. Made once.
QIcon noBadgeIcon();

} // namespace kestrel::ui
