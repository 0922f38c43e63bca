#include "editor/TfrTable.h"

#include "editor/BusyCursor.h"
#include "editor/PrivilegeStatement.h"
#include "editor/UpdatingScope.h"

namespace kestrel::editor {

bool Updating = false;

namespace {

constexpr int index(Box box) {
    return int(box);
}

// The boxes that cbAll passes its state on to, in that order.
constexpr Box cascade[] = {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X};
// The boxes that cbAll follows.
constexpr Box tableBoxes[] = {Box::S, Box::U, Box::I, Box::D, Box::R};

} // namespace

TfrTable::TfrTable(RowHost& host) : host_(host) {}

void TfrTable::ApplyKind() {
    const bool table = Kind == 1;
    visible_[index(Box::All)] = table;
    for (Box box : tableBoxes)
        visible_[index(box)] = table;
    visible_[index(Box::X)] = Kind == 2;
}

bool TfrTable::checked(Box box) const {
    return checked_[index(box)];
}

bool TfrTable::visible(Box box) const {
    return visible_[index(box)];
}

void TfrTable::setChecked(Box box, bool checked) {
    if (checked_[index(box)] == checked)
        return;
    checked_[index(box)] = checked;
    host_.rowChanged(laTableName.Tag);
    cbAllClick(box);
}

void TfrTable::click(Box box) {
    setChecked(box, !checked(box));
}

int TfrTable::boxLeft(Box box) const {
    return RowLayout::designLeft(box) + width - RowLayout::DesignWidth;
}

void TfrTable::cbAllClick(Box sender) {
    if (!Updating) {
        // The states from before the change, to put back when the statement is refused.
        std::array<bool, BoxCount> before = checked_;
        before[index(sender)] = !checked_[index(sender)];

        if (sender == Box::All) {
            UpdatingScope silent;
            for (Box box : cascade)
                setChecked(box, checked(Box::All));
        }

        const bool grant = checked(sender);
        try {
            BusyCursor busy(host_);
            if (visible(sender)) {
                const QString user = host_.userText();
                checkStatementNames(user, laTableName.caption);
                host_.execStatement(
                    privilegeStatement(grant, sender, Kind, laTableName.caption, user));
            }
        } catch (...) {
            UpdatingScope silent;
            for (Box box : cascade)
                setChecked(box, before[index(box)]);
            setChecked(Box::All, before[index(Box::All)]);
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
        UpdatingScope silent;
        setChecked(Box::All, true);
    }
    if (all(false)) {
        UpdatingScope silent;
        setChecked(Box::All, false);
    }
}

void TfrTable::Select() {
    if (Tag == 1)
        return;
    Tag = 1;
    host_.rowChanged(laTableName.Tag);
}

void TfrTable::Unselect() {
    if (Tag == 0)
        return;
    Tag = 0;
    host_.rowChanged(laTableName.Tag);
}

bool TfrTable::IsSelected() const {
    return Tag == 1;
}

} // namespace kestrel::editor
