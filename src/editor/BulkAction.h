#pragma once

#include "editor/BatchSender.h"
#include "editor/ColumnButtons.h"
#include "editor/TfrTable.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <vector>

namespace kestrel::editor {

class RowList;

// The longest a block of a bulk action should take (BatchSender::setTimeBudget), so that a
// Cancel is seen within 100 ms between blocks.
inline constexpr std::chrono::milliseconds BulkBlockBudget{50};

// What a bulk action found besides the statements it caused.
struct BulkOutcome {
    bool noObject = true;    // no row was selected
    bool noPrivilege = true; // no column button was pressed
    int changes = 0;         // boxes whose state the action changed (each sent its statement)

    int statements = 0;     // the statements the action was to send
    int sent = 0;           // of them, those that took effect (the first `sent`, in order)
    bool cancelled = false; // the stop check ended the action before all were sent

    // The warning is shown when either holds.
    bool showWarning() const { return noObject || noPrivilege; }
    // Rows and buttons were chosen, but every box already was as the action would set it.
    bool nothingToChange() const { return !showWarning() && changes == 0; }
};

// How a bulk action reports while it sends (each may be empty).
struct BulkSending {
    // Once, before the first batch, with the number of statements to send.
    std::function<void(int total)> started;
    // Before each batch (BatchSender::setStopCheck): true stops the action there.
    BatchSender::StopCheck stop;
    // After each batch that took effect (BatchSender::setProgress); the rows already show it.
    BatchSender::Progress progress;
};

// A bulk action planned (planBulk): the boxes it changes and their statements, in the order a
// box-by-box action sends them; nothing sent or changed yet.
struct BulkPlan {
    // One box that the action changes: its row, its statements' end, and the row's boxes
    // before and after the change.
    struct Change {
        int row;
        int statementsEnd; // its statements end before this index of `statements`
        TfrTable::BoxStates before;
        TfrTable::BoxStates after;
    };
    std::vector<Change> changes;
    QStringList statements;
    std::exception_ptr refusal; // a name no statement can hold: the plan ends before it
    BulkOutcome outcome;        // what was found; the counts of statements sent still 0

    // Shows on `rows` each change whose statements end at or before `done` and that was not
    // shown yet (the statements before `done` have taken effect). Costs the changes shown.
    void showUpTo(RowList& rows, int done);

private:
    size_t shown_ = 0;
};

// Plans the Set (grant = true) or Clear (grant = false) action of applyBulk on the selected shown
// rows, with the rows silenced meanwhile and left as they were.
BulkPlan planBulk(RowList& rows, const ColumnButtons& pressed, bool grant);

// The Set (grant = true) or Clear (grant = false) button: for each selected shown row
// (RowList::shown; a selected hidden row is left alone and does not count as selected), in
// list order,
//   a table or view: with A pressed, cbAll alone is set to `grant` when it has the
//     other state (one statement "All"), and each of cbS, cbU, cbI, cbD, cbR is when cbAll
//     already has that state, so that the row ends holding all five (Set) or none (Clear);
//     without A, each of cbS, cbU, cbI, cbD, cbR whose button is pressed, in that order;
//   a one-box row (procedure, function, package, sequence, exception): cbX, when X is pressed.
// Only a box whose state really changes sends its statements, those a click on it would send
// (TfrTable::statementsFor: for cbAll the All statement, a revoke from every grantor; cbAll passes
// its state on to the other boxes, and a table box makes cbAll follow, as TfrTable::cbAllClick
// does). The outcome is that of doing it box by box and stopping at the first failure, but the
// statements are first collected (the rows silenced) and then sent through BatchSender in EXECUTE
// BLOCKs (RowHost::execBlock), with the busy cursor on once for the whole action; each row's boxes
// change as its statements take effect.
//
// Throws the Error of the first statement that fails (or of the first name that no statement
// can hold, which ends the action at that row before anything after it is sent): the
// statements before it stay sent and their boxes changed, that box and everything after it are
// as before. When `sending.stop` ends the action, the statements sent so far stay sent, the
// boxes show exactly those, and the outcome says cancelled. The selection is not changed.
BulkOutcome applyBulk(RowList& rows, const ColumnButtons& pressed, bool grant,
                      const BulkSending& sending = {});

// The warning's text, lines broken by a lone carriage return ("\r"): the no-privilege line
// (when noPrivilege), the no-object line (when noObject), then an empty line and the two lines
// explaining the Set and Clear buttons.
QString bulkWarningText(bool noObject, bool noPrivilege);

// The message of an action that found nothing to change (BulkOutcome::nothingToChange): on
// every selected row the pressed privileges were already granted (grant) or absent, or the
// row has no such box.
QString bulkNothingToChangeText(bool grant);

} // namespace kestrel::editor
