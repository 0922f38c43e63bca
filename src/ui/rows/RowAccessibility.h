#pragma once

#include "editor/Box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

namespace kestrel::ui {

class RowScrollBox;

// What the row view tells the accessibility layer (screen readers, UI automation): the scroll box
// is a list whose children are its shown rows, in the order shown; a row is a list item named
// after its object (the name without its padding), described as the view's owner says (by
// default its kind; RowScrollBox::setRowDescription), selected when
// the row is; its children are its shown boxes in tab order, each a check box named after its
// privilege (the first line of its hint, "Select", "Execute (функция)", "CREATE TABLE (право
// DDL)"), described by the other lines of its hint (who granted it, "с правом передачи",
// "Только столбцы: ...", "Через роль ..."), checked when ticked, "mixed" when held on some
// columns only, focused when it holds the view's keyboard focus. While a change of a box is out at
// the server (TfrTable::pending) it is told as the server holds it until then
// (TfrTable::heldChecked), busy, its description beginning with "Ожидает ответа сервера". A box's
// actions are Toggle (what Space on it does), ShowMenu (its context menu) and SetFocus.
//
// The row and box interfaces are made only when the accessibility layer asks for them and kept
// until the rows are cleared, so that nothing costs in proportion to the rows.

// Installs the factory that gives every RowScrollBox the interface below. Once per process;
// further calls do nothing.
void installRowAccessibility();

class RowScrollBoxAccessible : public QAccessibleWidget {
public:
    explicit RowScrollBoxAccessible(RowScrollBox* view);
    ~RowScrollBoxAccessible() override;

    RowScrollBox* view() const;

    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The interface of row `index` (any row of the list, shown or not), made once and kept.
    QAccessibleInterface* rowInterface(int index) const;
    // The interface of a box of row `index`, made once and kept.
    QAccessibleInterface* boxInterface(int index, editor::Box box) const;

    // Told by the view: the focused box changed (or the view took the focus).
    void focusMoved();
    // Row `index` changed: tells the states of its interfaces that changed since last told.
    void rowChanged(int index);
    // The rows were replaced or cleared: every row and box interface is dropped.
    void rowsReset();
    // Told by the view's destructor: the view is no longer a RowScrollBox (only its QWidget
    // part remains until the interface goes with it).
    void viewDestroyed() { viewAlive_ = false; }

private:
    bool viewAlive_ = true;
    struct Known {
        QAccessible::Id id;
        int told; // the states last told for it: checked, mixed, selected, busy (bits 0 to 3)
    };
    // Key: row index x 8, + 1 + box for a box.
    static quint32 key(int index, int slot) { return quint32(index) * 8 + quint32(slot); }
    QAccessibleInterface* known(quint32 key) const;
    mutable QHash<quint32, Known> children_;
};

} // namespace kestrel::ui
