#include "editor/TfrTable.h"

#include "editor/BusyCursor.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/RowList.h"
#include "editor/UpdatingScope.h"

namespace kestrel::editor {

namespace {

constexpr int slot(Box box) {
    return int(box);
}

// The boxes that cbAll passes its state on to, in that order.
constexpr Box cascade[] = {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X};
// The boxes that cbAll follows.
constexpr Box tableBoxes[] = {Box::S, Box::U, Box::I, Box::D, Box::R};

} // namespace

void TfrTable::ApplyKind() {
    const bool table = Kind == ObjectKind::TableOrView;
    visible_[slot(Box::All)] = table;
    for (Box box : tableBoxes)
        visible_[slot(box)] = table;
    visible_[slot(Box::X)] = isOneBoxKind(Kind);
}

bool TfrTable::checked(Box box) const {
    return checked_[slot(box)];
}

bool TfrTable::visible(Box box) const {
    return visible_[slot(box)];
}

void TfrTable::setChecked(Box box, bool checked) {
    if (checked_[slot(box)] == checked)
        return;
    checked_[slot(box)] = checked;
    list_.host().rowChanged(index());
    cbAllClick(box);
}

void TfrTable::setBoxStates(const BoxStates& states) {
    if (checked_ == states)
        return;
    checked_ = states;
    list_.host().rowChanged(index());
}

void TfrTable::click(Box box) {
    setChecked(box, !checked(box));
}

int TfrTable::boxLeft(Box box) const {
    return RowLayout::designLeft(box) + width - RowLayout::DesignWidth;
}

void TfrTable::cbAllClick(Box sender) {
    if (!list_.updating()) {
        // The states from before the change, to put back when the statement is refused.
        std::array<bool, BoxCount> before = checked_;
        before[slot(sender)] = !checked_[slot(sender)];

        if (sender == Box::All) {
            UpdatingScope silent(list_);
            for (Box box : cascade)
                setChecked(box, checked(Box::All));
        }

        const bool grant = checked(sender);
        try {
            RowHost& host = list_.host();
            BusyCursor busy(host);
            if (visible(sender)) {
                const int dialect = host.dialect();
                host.execStatement(objectPrivilegeStatement(
                    grant, sender, Kind, laTableName.caption, host.granteeName(), dialect));
            }
        } catch (...) {
            UpdatingScope silent(list_);
            for (Box box : cascade)
                setChecked(box, before[slot(box)]);
            setChecked(Box::All, before[slot(Box::All)]);
            throw;
        }
    }

    if (sender == Box::All)
        return;

    const auto all = [this](bool state) {
        for (Box box : tableBoxes)
            if (checked(box) != state)
                return false;
        return true;
    };
    if (all(true)) {
        UpdatingScope silent(list_);
        setChecked(Box::All, true);
    }
    if (all(false)) {
        UpdatingScope silent(list_);
        setChecked(Box::All, false);
    }
}

void TfrTable::Select() {
    if (Tag == 1)
        return;
    Tag = 1;
    list_.host().rowChanged(index());
}

void TfrTable::Unselect() {
    if (Tag == 0)
        return;
    Tag = 0;
    list_.host().rowChanged(index());
}

} // namespace kestrel::editor
