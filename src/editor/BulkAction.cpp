#include "editor/BulkAction.h"

#include "editor/BusyCursor.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/RowList.h"
#include "editor/UpdatingScope.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace kestrel::editor {

namespace {

// The boxes that cbAll passes its state on to, as TfrTable::cbAllClick does.
constexpr Box cascade[] = {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X};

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

} // namespace

BulkOutcome applyBulk(RowList& rows, const ColumnButtons& pressed, bool grant,
                      const BulkSending& sending) {
    BulkOutcome outcome;
    outcome.noPrivilege = pressed.none();

    RowHost& host = rows.host();
    std::optional<BusyCursor> busy;
    std::vector<Change> changes;
    QStringList statements;
    std::exception_ptr refusal; // a name no statement can hold

    // The boxes that change and their statements, in the order a box-by-box action sends them.
    // Each change is made (silently) so that the next box sees the state before it.
    const auto plan = [&](TfrTable& row, Box box) {
        if (row.checked(box) == grant)
            return true;
        if (!busy)
            busy.emplace(host);
        try {
            statements << row.statementsFor(grant, box);
        } catch (...) {
            refusal = std::current_exception();
            return false;
        }
        Change change{row.index(), int(statements.size()), row.boxStates(), {}};
        row.setChecked(box, grant);
        if (box == Box::All) {
            for (Box other : cascade)
                row.setChecked(other, grant);
        }
        change.after = row.boxStates();
        changes.push_back(change);
        ++outcome.changes;
        return true;
    };

    const std::pair<Box, bool> tableBoxes[] = {
        {Box::S, pressed.S}, {Box::U, pressed.U}, {Box::I, pressed.I},
        {Box::D, pressed.D}, {Box::R, pressed.R},
    };
    {
        UpdatingScope silent(rows);
        for (int i : rows.shown()) {
            if (refusal)
                break;
            TfrTable& row = rows.at(i);
            if (!row.isSelected())
                continue;
            outcome.noObject = false;
            if (row.Kind == ObjectKind::TableOrView) {
                if (pressed.A && row.checked(Box::All) != grant) {
                    plan(row, Box::All);
                } else if (pressed.A) {
                    // cbAll already shows the wanted state, which the five boxes need not share
                    // (cbAll follows them only when all or none are ticked).
                    for (const auto& [box, on] : tableBoxes)
                        if (!plan(row, box))
                            break;
                } else {
                    for (const auto& [box, on] : tableBoxes) {
                        if (on && !plan(row, box))
                            break;
                    }
                }
            } else if (isOneBoxKind(row.Kind)) {
                if (pressed.X)
                    plan(row, Box::X);
            }
        }
        // Back as they were: each change is made again once its statements have taken effect.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            rows.at(change->row).setBoxStates(change->before);
    }

    outcome.statements = int(statements.size());
    if (!statements.isEmpty()) {
        size_t shown = 0;
        const auto showUpTo = [&](int done) {
            for (; shown < changes.size() && changes[shown].statementsEnd <= done; ++shown)
                rows.at(changes[shown].row).setBoxStates(changes[shown].after);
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
        const BatchResult result = sender.send(statements);
        showUpTo(result.sent);
        outcome.sent = result.sent;
        outcome.cancelled = result.cancelled;
        result.rethrowFailure();
    }
    if (refusal && !outcome.cancelled)
        std::rethrow_exception(refusal);
    return outcome;
}

QString bulkNothingToChangeText(bool grant) {
    return QStringLiteral("На выбранных объектах нечего изменить: отмеченные права %1 или к этим "
                          "объектам не относятся.")
        .arg(grant ? QStringLiteral("уже предоставлены") : QStringLiteral("уже сняты"));
}

QString bulkWarningText(bool noObject, bool noPrivilege) {
    const QString explanation =
        QStringLiteral("\r") +
        QStringLiteral("Кнопки \"Установить\" (\"Очистить\") предоставляют (снимают) отмеченные") +
        QStringLiteral("\r") +
        QStringLiteral("кнопками вверху списка права по выбранным таблицам.");
    const QString noObjectLine =
        QStringLiteral("Не выбран ни один объект БД.") + QStringLiteral("\r");
    const QString noPrivilegeLine =
        QStringLiteral("Не указан ни один предоставляемый (снимаемый) грант.") +
        QStringLiteral("\r");

    QString text = explanation;
    if (noObject)
        text = noObjectLine + text;
    if (noPrivilege)
        text = noPrivilegeLine + text;
    return text;
}

} // namespace kestrel::editor
