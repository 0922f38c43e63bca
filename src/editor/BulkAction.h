#pragma once

#include "editor/ColumnButtons.h"

#include <QString>

namespace kestrel::editor {

class RowList;

// What a bulk action found besides the statements it caused.
struct BulkOutcome {
    bool noObject = true;    // no row was selected
    bool noPrivilege = true; // no column button was pressed
    int changes = 0;         // boxes whose state the action changed (each sent its statement)

    // The warning is shown when either holds.
    bool showWarning() const { return noObject || noPrivilege; }
    // Rows and buttons were chosen, but every box already was as the action would set it.
    bool nothingToChange() const { return !showWarning() && changes == 0; }
};

// The Set (grant = true) or Clear (grant = false) button: for each selected shown row
// (RowList::shown; a selected hidden row is left alone and does not count as selected), in
// list order,
//   a table or view: with A pressed, cbAll alone is set to `grant` when it has the
//     other state (one statement "All"), and each of cbS, cbU, cbI, cbD, cbR is when cbAll
//     already has that state, so that the row ends holding all five (Set) or none (Clear);
//     without A, each of cbS, cbU, cbI, cbD, cbR whose button is pressed, in that order;
//   a one-box row (procedure, function, package, sequence, exception): cbX, when X is pressed.
// Every box goes through TfrTable::setChecked, so only a box whose state really changes sends
// its statement. Throws the Error of the first statement that fails, at once: the rows and
// boxes after it are not touched, the statements before it stay sent. The selection is not
// changed.
BulkOutcome applyBulk(RowList& rows, const ColumnButtons& pressed, bool grant);

// The warning's text, lines broken by a lone carriage return ("\r"): the no-privilege line
// (when noPrivilege), the no-object line (when noObject), then an empty line and the two lines
// explaining the Set and Clear buttons.
QString bulkWarningText(bool noObject, bool noPrivilege);

// The message of an action that found nothing to change (BulkOutcome::nothingToChange): on
// every selected row the pressed privileges were already granted (grant) or absent, or the
// row has no such box.
QString bulkNothingToChangeText(bool grant);

} // namespace kestrel::editor
