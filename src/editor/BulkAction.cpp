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

// Plans the action on the selected shown rows, counting into its outcome; `busy` is put on at the
// first box that changes. Each change is made (silently) so that the next box sees the state
// before it; then every row is put back as it was.
BulkPlan planBulk(RowList& rows, const ColumnButtons& pressed, bool grant,
                  std::optional<BusyCursor>& busy) {
    BulkPlan plan;
    BulkOutcome& outcome = plan.outcome;
    outcome.noPrivilege = pressed.none();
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
        BulkPlan::Change made{row.index(), int(plan.statements.size()), row.boxStates(), {}};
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
    outcome.statements = int(plan.statements.size());
    return plan;
}

// Sends the plan's statements in blocks (BatchSender), each change shown once its statements
// have taken effect; counts into the plan's outcome. Throws the Error of a refused block.
void sendPlan(RowList& rows, BulkPlan& plan, const BulkSending& sending) {
    RowHost& host = rows.host();
    BatchSender sender([&host](const QString& sql) { host.execStatement(sql); },
                       [&host](const QString& block, const QStringList& inside) {
                           host.execBlock(block, inside);
                       });
    sender.setTimeBudget(BulkBlockBudget);
    sender.setStopCheck(sending.stop);
    sender.setProgress([&](int done, int total) {
        plan.showUpTo(rows, done);
        if (sending.progress)
            sending.progress(done, total);
    });
    if (sending.started)
        sending.started(plan.outcome.statements);
    const BatchResult result = sender.send(plan.statements);
    plan.showUpTo(rows, result.sent);
    plan.outcome.sent = result.sent;
    plan.outcome.cancelled = result.cancelled;
    if (!result.cancelled)
        result.rethrowFailure();
}

} // namespace

void BulkPlan::showUpTo(RowList& rows, int done) {
    for (; shown_ < changes.size() && changes[shown_].statementsEnd <= done; ++shown_)
        rows.at(changes[shown_].row).setBoxStates(changes[shown_].after);
}

BulkPlan planBulk(RowList& rows, const ColumnButtons& pressed, bool grant) {
    std::optional<BusyCursor> busy;
    return planBulk(rows, pressed, grant, busy);
}

BulkOutcome applyBulk(RowList& rows, const ColumnButtons& pressed, bool grant,
                      const BulkSending& sending) {
    std::optional<BusyCursor> busy; // for the whole action, once a box changes
    BulkPlan plan = planBulk(rows, pressed, grant, busy);
    if (!plan.statements.isEmpty())
        sendPlan(rows, plan, sending);
    if (plan.refusal && !plan.outcome.cancelled)
        std::rethrow_exception(plan.refusal);
    return plan.outcome;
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
