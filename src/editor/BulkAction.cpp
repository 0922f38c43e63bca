#include "editor/BulkAction.h"

#include "editor/RowList.h"

#include <utility>

namespace kestrel::editor {

BulkOutcome applyBulk(RowList& rows, const ColumnButtons& pressed, bool grant) {
    BulkOutcome outcome;
    outcome.noPrivilege = pressed.none();

    const std::pair<Box, bool> tableBoxes[] = {
        {Box::S, pressed.S}, {Box::U, pressed.U}, {Box::I, pressed.I},
        {Box::D, pressed.D}, {Box::R, pressed.R},
    };
    const auto set = [&](TfrTable& row, Box box) {
        if (row.checked(box) != grant) {
            row.setChecked(box, grant);
            ++outcome.changes;
        }
    };
    for (int i : rows.shown()) {
        TfrTable& row = rows.at(i);
        if (!row.isSelected())
            continue;
        outcome.noObject = false;
        if (row.Kind == ObjectKind::TableOrView) {
            if (pressed.A && row.checked(Box::All) != grant) {
                set(row, Box::All);
            } else if (pressed.A) {
                // cbAll already shows the wanted state, which the five boxes need not share
                // (cbAll follows them only when all or none are ticked).
                for (const auto& [box, on] : tableBoxes)
                    set(row, box);
            } else {
                for (const auto& [box, on] : tableBoxes) {
                    if (on)
                        set(row, box);
                }
            }
        } else if (isOneBoxKind(row.Kind)) {
            if (pressed.X)
                set(row, Box::X);
        }
    }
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
