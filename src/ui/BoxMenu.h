#pragma once

#include "editor/Box.h"

#include <QMenu>
#include <QStringList>
#include <functional>

class QWidget;

namespace kestrel::editor {
class RowList;
}

namespace kestrel::ui {

// The context menu of box `box` of row `index` of `rows` (owned by `parent`; the caller deletes
// it): "С правом передачи" (checkable: ticked when the box is held with the grant option; grants
// it with the option, or takes the option back; on a partly filled box it names the columns
// held, is ticked when every one of them holds the option, and acts on those columns only), and
// for Update and References of a table or view "Столбцы..." (which calls `chooseColumns`: the
// owner reads the columns, then shows the chooser). A failure goes to the application's catch
// point.
QMenu* boxMenu(QWidget* parent, editor::RowList& rows, int index, editor::Box box,
               const std::function<void()>& chooseColumns);

// The column chooser of box `box` of row `index`, over the columns `all`, shown modally; OK
// sends the change (TfrTable::chooseColumns).
void chooseColumns(QWidget* parent, editor::RowList& rows, int index, editor::Box box,
                   const QStringList& all, const QString& title);

} // namespace kestrel::ui
