/*
 * Builds the context menu of one privilege box and runs the column chooser for it. Both functions
 * find the row by its index and read its state first; changes go through the row's own methods,
 * which are given showFailure for a failure. Cancelling the chooser sends nothing.
 */
#include "ui/BoxMenu.h"
#include <QCoreApplication>

#include "editor/RowLayout.h"
#include "editor/RowList.h"
#include "ui/ColumnChooser.h"
#include "ui/Guarded.h"

#include <algorithm>

namespace kestrel::ui {

QMenu* boxMenu(QWidget* parent, editor::RowList& rows, int index, editor::Box box,
               const std::function<void()>& chooseColumns) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pmBox"));
    editor::TfrTable& row = rows.at(index);
    const editor::BoxDetail* detail = row.detail(box);
    // A partly filled box: the option is about the columns held, and the item says so.
    const QStringList optionColumns = row.optionColumns(box);
    QAction* option = menu->addAction(
        optionColumns.isEmpty()
            ? QCoreApplication::translate("BoxMenu", "С правом передачи")
            : QCoreApplication::translate("BoxMenu", "С правом передачи (столбцы %1)")
                  .arg(optionColumns.join(QStringLiteral(", "))));
    option->setObjectName(QStringLiteral("miGrantOption"));
    option->setCheckable(true);
    bool held = row.checked(box) && detail && detail->grantOption;
    // With no detail the tick stays off. For held columns A and B with the option on A alone, held
    // is false, so a click asks for the option.
    if (!optionColumns.isEmpty()) // ticked when every column held has the option
        held = detail &&
               std::all_of(optionColumns.cbegin(), optionColumns.cend(), [&](const QString& name) {
                   return detail->optionColumns.contains(name);
               });
    option->setChecked(held);
    // Sends the opposite of the state read when the menu was built, as Qt has already flipped the
    // action's own tick by now. The row is looked up again, so rows must outlive the menu and
    // index must still name the same row.
    QObject::connect(option, &QAction::triggered, menu, guarded([&rows, index, box, held] {
                         rows.at(index).setGrantOption(box, !held, showFailure);
                     }));
    if (row.Kind == editor::ObjectKind::TableOrView &&
        (box == editor::Box::U || box == editor::Box::R)) {
        QAction* chooser = menu->addAction(QCoreApplication::translate("BoxMenu", "Столбцы..."));
        chooser->setObjectName(QStringLiteral("miColumns"));
        QObject::connect(chooser, &QAction::triggered, menu, guarded(chooseColumns));
    }
    return menu;
}

void chooseColumns(QWidget* parent, editor::RowList& rows, int index, editor::Box box,
                   const QStringList& all, const QString& title) {
    editor::TfrTable& row = rows.at(index);
    const editor::BoxDetail* detail = row.detail(box);
    // A checked box counts as holding every column of all, a partly filled one only those in its
    // detail.
    const QStringList held = row.checked(box) ? all : detail ? detail->columns : QStringList();
    ColumnChooser chooser(editor::RowLayout::caption(box) + QStringLiteral(": ") + title, all, held,
                          parent);
    if (chooser.exec() == QDialog::Accepted)
        row.chooseColumns(box, all, chooser.chosen(), showFailure);
}

} // namespace kestrel::ui
