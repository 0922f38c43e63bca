/*
 * Turns clicks on a row's privilege boxes into GRANT and REVOKE statements and keeps the boxes in
 * step with the server's answer. A click changes checked_ first and then goes through cbAllClick
 * to sendChange, which hands the statements to the host and marks the boxes as pending. A refusal
 * puts the earlier states back; success lets cbAll follow the table boxes. While the list is
 * updating, setting a box sends nothing, and the row's own corrections rely on that. The host may
 * answer after the row is gone, so callbacks test the list's lifetime before they touch the row.
 */
#include "editor/TfrTable.h"

#include "editor/ObjectPrivilegeStatement.h"
#include "editor/RowList.h"
#include "editor/SqlName.h"
#include "editor/UpdatingScope.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kestrel::editor {

namespace {

constexpr int slot(Box box) {
    return int(box);
}

// The mask is a quint8, so a box's value must lie in 0 to 7; a box of value 2 gives 1 << 2 = 4.
constexpr quint8 bit(Box box) {
    return quint8(1u << slot(box));
}

} // namespace

// Marks a change of the row as out at the server for its lifetime (TfrTable::pending), the boxes
// shown as they were before it, and tells the host of the row as changed at its start and at its
// end.
class TfrTable::PendingScope {
public:
    // The exchange keeps what was pending before, so a scope opened while another is in force
    // gives the outer one back when it ends.
    PendingScope(TfrTable& row, const BoxStates& before, quint8 boxes)
        : row_(row), outer_(std::exchange(row.pending_, Pending{before, boxes})) {
        row_.list_.host().rowChanged(row_.index());
    }
    ~PendingScope() {
        // row_ refers to a destroyed row by now and must not be touched.
        if (forgotten_)
            return;
        row_.pending_ = outer_;
        row_.list_.host().rowChanged(row_.index());
    }
    // The row is gone: nothing is left to put back.
    void forget() { forgotten_ = true; }
    // A copy would put outer_ back a second time, so sendChange builds the scope in place and
    // shares it through a pointer.
    PendingScope(const PendingScope&) = delete;
    PendingScope& operator=(const PendingScope&) = delete;

private:
    TfrTable& row_;
    std::optional<Pending> outer_;
    bool forgotten_ = false;
};

// visible_ is derived from Kind here, so this has to run again after Kind changes. A kind that is
// neither a table or view nor a one-box kind gets none of these boxes.
void TfrTable::ApplyKind() {
    const bool table = Kind == ObjectKind::TableOrView;
    visible_[slot(Box::All)] = table;
    for (Box box : TableBoxes)
        visible_[slot(box)] = table;
    visible_[slot(Box::X)] = isOneBoxKind(Kind);
}

const QString& TfrTable::object() const {
    return list_.host().objectOf(index(), laTableName.caption);
}

bool TfrTable::checked(Box box) const {
    return checked_[slot(box)];
}

bool TfrTable::visible(Box box) const {
    return visible_[slot(box)];
}

// Lets one piece of code serve both kinds of caller. With a `done`, the failure goes to it;
// without one, the answer is caught here and thrown, which needs a host that answers before `send`
// returns. The shared pointer keeps the slot valid should the answer come later.
void TfrTable::answerOrThrow(const std::function<void(Done)>& send, Done done) {
    if (done) {
        send(std::move(done));
        return;
    }
    auto answer = std::make_shared<std::exception_ptr>();
    send([answer](std::exception_ptr failure) { *answer = std::move(failure); });
    if (*answer)
        std::rethrow_exception(std::exchange(*answer, {}));
}

void TfrTable::setChecked(Box box, bool checked, Done done) {
    if (checked_[slot(box)] == checked) {
        if (done)
            done({});
        return;
    }
    // Stored before cbAllClick runs, which reads the new state from checked_ and works out the old
    // one from it.
    checked_[slot(box)] = checked;
    if (checked)
        list_.noteTicked(*this);
    // Outside an update the repaint of a change that is sent comes from PendingScope.
    if (list_.updating())
        list_.host().rowChanged(index());
    cbAllClick(box, std::move(done));
}

void TfrTable::setBoxStates(const BoxStates& states) {
    if (checked_ == states)
        return;
    // Written straight into checked_, past setChecked and cbAllClick, so no statement is sent and
    // cbAll does not follow.
    checked_ = states;
    if (std::ranges::find(states, true) != states.end())
        list_.noteTicked(*this);
    list_.host().rowChanged(index());
}

bool TfrTable::pending(Box box) const {
    return pending_ && (pending_->boxes & bit(box));
}

bool TfrTable::heldChecked(Box box) const {
    // While a change is out the earlier states count for the whole row, not just for the boxes
    // marked as pending.
    return pending_ ? pending_->before[slot(box)] : checked_[slot(box)];
}

void TfrTable::click(Box box, Done done) {
    setChecked(box, !checked(box), std::move(done));
}

int TfrTable::boxLeft(Box box) const {
    // The boxes keep their distance from the right edge: a row 40 wider than the design width has
    // them 40 further right.
    return RowLayout::designLeft(box) + width - RowLayout::DesignWidth;
}

// `revoke` is the plain statement, which takes back what the login itself granted; other grantors
// need a statement each. With login A and grantors A and B, the result is the plain statement and
// one granted by B; with B alone, just the latter.
QStringList TfrTable::revokeStatements(const QString& revoke, Box box) const {
    RowHost& host = list_.host();
    QStringList grantors;
    const auto gather = [&](Box b) {
        if (const BoxDetail* detail = list_.detail(index(), b))
            for (const QString& grantor : detail->grantors)
                if (!grantors.contains(grantor))
                    grantors << grantor;
    };
    if (box == Box::All)
        for (Box b : TableBoxes)
            gather(b);
    else
        gather(box);
    // An empty login means the grantors cannot be compared with it, and the plain statement alone
    // is sent.
    const QString login = host.currentUser();
    QStringList statements;
    if (box == Box::All && !login.isEmpty() &&
        std::any_of(grantors.cbegin(), grantors.cend(),
                    [&](const QString& grantor) { return grantor != login; })) {
        // The server refuses REVOKE ALL, with or without GRANTED BY, where another grantor gave
        // one of the five: each held privilege is revoked from each of its grantors instead.
        for (Box b : TableBoxes)
            if (const BoxDetail* detail = list_.detail(index(), b);
                detail && !detail->grantors.isEmpty())
                statements << revokeStatements(objectPrivilegeStatement(false, b, Kind, object(),
                                                                        host.granteeOf(index()),
                                                                        host.dialect()),
                                               b);
        return statements;
    }
    // With no grantor known the plain statement is still sent, and the server decides.
    if (grantors.isEmpty() || login.isEmpty() || grantors.contains(login))
        statements << revoke;
    for (const QString& grantor : grantors)
        if (!login.isEmpty() && grantor != login)
            statements << revokeGrantedBy(revoke, grantor, host.dialect());
    return statements;
}

void TfrTable::cbAllClick(Box sender, Done done) {
    // The way out for silent changes. Without it, the boxes set below or by restore would each
    // send a statement of their own.
    if (list_.updating()) {
        if (sender != Box::All)
            followTableBoxes();
        if (done)
            done({});
        return;
    }
    // The lambda may capture by reference because answerOrThrow calls it before returning; what is
    // passed on to sendChange outlives this call and captures by value.
    answerOrThrow(
        [&](Done answer) {
            // The states from before the change, to put back when the statement is refused.
            BoxStates before = checked_;
            // checked_ already holds the new state of the clicked box, so its old one is the
            // opposite.
            before[slot(sender)] = !checked_[slot(sender)];
            // Until the server has answered, the view shows the boxes as they were.
            quint8 changing = bit(sender);
            // Has to come before the boxes are set below, after which none would differ. Boxes
            // that already match cbAll are not marked as pending.
            if (sender == Box::All)
                for (Box box : PrivilegeBoxes)
                    if (checked(box) != checked(Box::All))
                        changing |= bit(box);
            if (sender == Box::All) {
                UpdatingScope silent(list_);
                for (Box box : PrivilegeBoxes)
                    setChecked(box, checked(Box::All));
            }
            const auto taken = [this, sender] {
                if (sender != Box::All)
                    followTableBoxes();
            };
            // A hidden box has no privilege to send for this kind: the new state is kept and
            // success is answered.
            if (!visible(sender)) {
                // The busy cursor's turn, as for a change sent.
                list_.host().setBusyCursor(true);
                list_.host().setBusyCursor(false);
                taken();
                answer({});
                return;
            }
            QStringList statements;
            try {
                statements = statementsFor(checked(sender), sender);
            } catch (...) {
                // Building the statement can throw, for instance when a name cannot be written in
                // the dialect. Nothing was sent, so only the boxes need putting back.
                restore(before);
                answer(std::current_exception());
                return;
            }
            sendChange(statements, before, changing, taken, std::move(answer));
        },
        std::move(done));
}

void TfrTable::restore(const BoxStates& states) {
    UpdatingScope silent(list_);
    for (Box box : PrivilegeBoxes)
        setChecked(box, states[slot(box)]);
    // cbAll comes last, because setting the others runs followTableBoxes, which may have moved it.
    setChecked(Box::All, states[slot(Box::All)]);
}

// cbAll changes only when the table boxes all agree; on a mix of ticked and clear it stays as it
// is.
void TfrTable::followTableBoxes() {
    const auto all = [this](bool state) {
        for (Box box : TableBoxes)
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

QStringList TfrTable::statementsFor(bool grant, Box box) const {
    RowHost& host = list_.host();
    const QString statement = objectPrivilegeStatement(grant, box, Kind, object(),
                                                       host.granteeOf(index()), host.dialect());
    // A grant is one statement, while a revoke may become several, one for each grantor and
    // privilege.
    return grant ? QStringList{statement} : revokeStatements(statement, box);
}

const BoxDetail* TfrTable::detail(Box box) const {
    return list_.detail(index(), box);
}

void TfrTable::sendChange(const QStringList& statements, const BoxStates& before, quint8 boxes,
                          std::function<void()> taken, Done done) {
    RowHost& host = list_.host();
    // The callback holds the scope through a shared pointer since it cannot be copied; the
    // optional lets the callback end it at a chosen moment.
    auto pending = std::make_shared<std::optional<PendingScope>>();
    pending->emplace(*this, before, boxes);
    host.setBusyCursor(true);
    // The rows may be made again before the host answers (a new connection): the answer then
    // finds no row to change.
    const std::weak_ptr<const char> alive = list_.lifetime();
    host.sendChange(
        statements, host.readingAfter(index()),
        [this, &host, alive, before, pending, taken = std::move(taken),
         done = std::move(done)](std::exception_ptr refused, std::exception_ptr readFailure) {
            // The row is gone, so neither its members nor `taken`, which uses them, may be
            // reached; `done` is still called.
            if (alive.expired()) {
                (*pending)->forget();
            } else {
                host.setBusyCursor(false);
                if (refused)
                    restore(before);
                else if (taken)
                    taken();
                // Ended after the boxes have settled, so the repaint it asks for shows their final
                // states, and before `done`, which finds the row no longer pending.
                pending->reset();
            }
            // A refusal goes first. A reading failure alone means that the change did take effect.
            done(refused ? refused : readFailure);
        });
}

// Names columns only where the privilege is held by column and not on the whole table: a ticked
// box gives an empty list, and sendGrantOption then words its statement for the whole object.
QStringList TfrTable::optionColumns(Box box) const {
    if (Kind != ObjectKind::TableOrView || (box != Box::U && box != Box::R) || checked(box))
        return {};
    const BoxDetail* held = detail(box);
    return held ? held->columns : QStringList();
}

void TfrTable::setGrantOption(Box box, bool option, Done done) {
    if (!visible(box)) {
        if (done)
            done({});
        return;
    }
    answerOrThrow([&](Done answer) { sendGrantOption(box, option, std::move(answer)); },
                  std::move(done));
}

// Picks one of three statements: for the held columns, a grant with the option, or a revoke of the
// option. Only the second can change the boxes, since it also grants the privilege itself.
void TfrTable::sendGrantOption(Box box, bool option, Done done) {
    RowHost& host = list_.host();
    const Grantee grantee = host.granteeOf(index());
    // cbAll's option is that of the five it stands for.
    quint8 boxes = bit(box);
    if (box == Box::All)
        for (Box b : TableBoxes)
            boxes |= bit(b);
    QString statement;
    std::function<void()> taken;
    try {
        if (const QStringList columns = optionColumns(box); !columns.isEmpty()) {
            statement =
                columnGrantOptionStatement(option, box, object(), columns, grantee, host.dialect());
        } else if (option) {
            statement = grantWithOptionStatement(box, Kind, object(), grantee, host.dialect());
            taken = [this, box] {
                if (checked(box))
                    return;
                // The server has already granted these, so the boxes are ticked silently;
                // otherwise setChecked would send another grant.
                UpdatingScope silent(list_);
                setChecked(box, true);
                if (box == Box::All)
                    for (Box b : PrivilegeBoxes)
                        setChecked(b, true);
            };
        } else {
            statement = revokeOptionStatement(box, Kind, object(), grantee, host.dialect());
        }
    } catch (...) {
        done(std::current_exception());
        return;
    }
    // No box has changed yet, so the current states serve as those to put back.
    sendChange({statement}, checked_, boxes, std::move(taken), std::move(done));
}

// Grant and revoke go to the host as one change, the grant first. The box stays as it is, because
// column privileges do not tick it.
void TfrTable::setColumns(Box box, const QStringList& grant, const QStringList& revoke, Done done) {
    answerOrThrow(
        [&](Done answer) {
            RowHost& host = list_.host();
            QStringList statements;
            try {
                const Grantee grantee = host.granteeOf(index());
                if (!grant.isEmpty())
                    statements << columnPrivilegeStatement(true, box, object(), grant, grantee,
                                                           host.dialect());
                if (!revoke.isEmpty())
                    statements << columnPrivilegeStatement(false, box, object(), revoke, grantee,
                                                           host.dialect());
            } catch (...) {
                answer(std::current_exception());
                return;
            }
            if (statements.isEmpty())
                answer({});
            else
                sendChange(statements, checked_, bit(box), {}, std::move(answer));
        },
        std::move(done));
}

void TfrTable::chooseColumns(Box box, const QStringList& all, const QStringList& chosen,
                             Done done) {
    // A ticked box stands for the privilege on the whole table, so keeping every column changes
    // nothing. Only the sizes are compared: `chosen` must be a part of `all`, without duplicates.
    if (checked(box)) {
        if (chosen.size() == all.size()) {
            if (done)
                done({});
            return;
        }
        answerOrThrow(
            [&](Done answer) {
                const std::weak_ptr<const char> alive = list_.lifetime();
                // The table privilege has to go first, as it would cover every column whatever is
                // granted by column. The second change starts only once the first has succeeded
                // and the row still exists; with nothing chosen, setColumns answers without
                // sending.
                setChecked(box, false,
                           [this, alive, box, chosen, answer](std::exception_ptr failure) {
                               if (failure || alive.expired())
                                   answer(failure);
                               else
                                   setColumns(box, chosen, {}, answer);
                           });
            },
            std::move(done));
        return;
    }
    // Only the difference is sent: with A and B held and B and C chosen, C is granted and A
    // revoked, while B is left alone.
    const QStringList held = detail(box) ? detail(box)->columns : QStringList();
    QStringList grant, revoke;
    for (const QString& column : chosen)
        if (!held.contains(column))
            grant << column;
    for (const QString& column : held)
        if (!chosen.contains(column))
            revoke << column;
    setColumns(box, grant, revoke, std::move(done));
}

// Tag is 1 for a selected row and 0 otherwise; the early return spares a repaint when nothing
// changes.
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
