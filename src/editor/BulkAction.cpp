#include "editor/BulkAction.h"

#include "editor/BusyCursor.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/RowList.h"
#include "editor/UpdatingScope.h"

#include <QCoreApplication>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace kestrel::editor {

namespace {

// The longest a block should take, so that the window answers within 100 ms between blocks.
constexpr std::chrono::milliseconds BulkBlockBudget{50};

// One box that the action changes: its row, its statements' end, and the row's boxes before
// and after the change.
struct Change {
    int row;
    int statementsEnd; // its statements end before this index of the action's statements
    TfrTable::BoxStates before;
    TfrTable::BoxStates after;
};

// The boxes a bulk action changes and their statements, in the order a box-by-box action sends
// them.
struct BulkPlan {
    std::vector<Change> changes;
    QStringList statements;
    std::exception_ptr refusal; // a name no statement can hold: the plan ends before it
};

// Plans the action on the selected shown rows, counting into `outcome`; `busy` is put on at the
// first box that changes. Each change is made (silently) so that the next box sees the state
// before it; then every row is put back as it was.
BulkPlan planBulk(RowList& rows, const ColumnButtons& pressed, bool grant, BulkOutcome& outcome,
                  std::optional<BusyCursor>& busy) {
    BulkPlan plan;
    const auto change = [&](TfrTable& row, Box box) {
        if (row.checked(box) == grant)
            return true;
        if (!busy)
            busy.emplace(rows.host());
        try {
            plan.statements << row.statementsFor(grant, box);
        } catch (...) {
            plan.refusal = std::current_exception();
            return false;
        }
        Change made{row.index(), int(plan.statements.size()), row.boxStates(), {}};
        row.setChecked(box, grant);
        if (box == Box::All) {
            for (Box other : PrivilegeBoxes)
                row.setChecked(other, grant);
        }
        made.after = row.boxStates();
        plan.changes.push_back(made);
        ++outcome.changes;
        return true;
    };

    const std::pair<Box, bool> tableBoxes[] = {
        {Box::S, pressed.S}, {Box::U, pressed.U}, {Box::I, pressed.I},
        {Box::D, pressed.D}, {Box::R, pressed.R},
    };
    UpdatingScope silent(rows);
    for (int i : rows.shown()) {
        if (plan.refusal)
            break;
        TfrTable& row = rows.at(i);
        if (!row.isSelected())
            continue;
        outcome.noObject = false;
        if (row.Kind == ObjectKind::TableOrView) {
            if (pressed.A && row.checked(Box::All) != grant) {
                change(row, Box::All);
            } else if (pressed.A) {
                // cbAll already shows the wanted state, which the five boxes need not share
                // (cbAll follows them only when all or none are ticked).
                for (const auto& [box, on] : tableBoxes)
                    if (!change(row, box))
                        break;
            } else {
                for (const auto& [box, on] : tableBoxes) {
                    if (on && !change(row, box))
                        break;
                }
            }
        } else if (isOneBoxKind(row.Kind)) {
            if (pressed.X)
                change(row, Box::X);
        }
    }
    // Back as they were: each change is made again once its statements have taken effect.
    for (auto made = plan.changes.rbegin(); made != plan.changes.rend(); ++made)
        rows.at(made->row).setBoxStates(made->before);
    return plan;
}

// Sends the plan's statements in blocks (BatchSender), each change shown once its statements
// have taken effect; counts into `outcome`. Throws the Error of a refused block.
void sendPlan(RowList& rows, const BulkPlan& plan, const BulkSending& sending,
              BulkOutcome& outcome) {
    RowHost& host = rows.host();
    size_t shown = 0;
    const auto showUpTo = [&](int done) {
        for (; shown < plan.changes.size() && plan.changes[shown].statementsEnd <= done; ++shown)
            rows.at(plan.changes[shown].row).setBoxStates(plan.changes[shown].after);
    };
    BatchSender sender([&host](const QString& sql) { host.execStatement(sql); },
                       [&host](const QString& block, const QStringList& inside) {
                           host.execBlock(block, inside);
                       });
    sender.setTimeBudget(BulkBlockBudget);
    sender.setStopCheck(sending.stop);
    sender.setProgress([&](int done, int total) {
        showUpTo(done);
        if (sending.progress)
            sending.progress(done, total);
    });
    if (sending.started)
        sending.started(outcome.statements);
    const BatchResult result = sender.send(plan.statements);
    showUpTo(result.sent);
    outcome.sent = result.sent;
    outcome.cancelled = result.cancelled;
    result.rethrowFailure();
}

} // namespace

BulkOutcome applyBulk(RowList& rows, const ColumnButtons& pressed, bool grant,
                      const BulkSending& sending) {
    BulkOutcome outcome;
    outcome.noPrivilege = pressed.none();
    std::optional<BusyCursor> busy; // for the whole action, once a box changes
    const BulkPlan plan = planBulk(rows, pressed, grant, outcome, busy);
    outcome.statements = int(plan.statements.size());
    if (!plan.statements.isEmpty())
        sendPlan(rows, plan, sending, outcome);
    if (plan.refusal && !outcome.cancelled)
        std::rethrow_exception(plan.refusal);
    return outcome;
}

QString bulkNothingToChangeText(bool grant) {
    return QCoreApplication::translate(
               "BulkAction",
               "На выбранных объектах нечего изменить: отмеченные права %1 или к этим "
               "объектам не относятся.")
        .arg(grant ? QCoreApplication::translate("BulkAction", "уже предоставлены")
                   : QCoreApplication::translate("BulkAction", "уже сняты"));
}

QString bulkWarningText(bool noObject, bool noPrivilege) {
    const QString explanation =
        QStringLiteral("\r") +
        QCoreApplication::translate(
            "BulkAction",
            "Кнопки \"Установить\" (\"Очистить\") предоставляют (снимают) отмеченные") +
        QStringLiteral("\r") +
        QCoreApplication::translate("BulkAction",
                                    "кнопками вверху списка права по выбранным таблицам.");
    const QString noObjectLine =
        QCoreApplication::translate("BulkAction", "Не выбран ни один объект БД.") +
        QStringLiteral("\r");
    const QString noPrivilegeLine =
        QCoreApplication::translate("BulkAction",
                                    "Не указан ни один предоставляемый (снимаемый) грант.") +
        QStringLiteral("\r");

    QString text = explanation;
    if (noObject)
        text = noObjectLine + text;
    if (noPrivilege)
        text = noPrivilegeLine + text;
    return text;
}

} // namespace kestrel::editor
