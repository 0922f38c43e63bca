#pragma once

#include "editor/Box.h"
#include "editor/BoxDetail.h"
#include "editor/ObjectKind.h"
#include "editor/RowHost.h"
#include "editor/RowLayout.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace kestrel::editor {

class RowList;

// One object row (frTable0, frTable1, ...): a table or view or a stored procedure, with a name
// label and seven check boxes. A plain object: the scroll box draws it. Rows are made by their
// RowList (RowList::add), which they belong to for their whole life.
class TfrTable {
public:
    int Tag = 0; // selection mark: 1 selected, 0 not
    int top = 0; // position inside the scroll box
    int width = RowLayout::DesignWidth;
    ObjectKind Kind = ObjectKind::None;

    // The label: the object name exactly as delivered (blank-padded, never trimmed), its Tag
    // (the row's index among the rows) and whether it is drawn bold (procedures).
    struct Label {
        QString caption;
        int Tag = 0;
        bool bold = false;
    } laTableName;

    // The two meanings of Tag: the row's index in its list, and its selection.
    int index() const { return laTableName.Tag; }
    // "frTable" + index, made when asked (the rows do not keep it).
    QString objectName() const { return QStringLiteral("frTable") + QString::number(index()); }
    bool isSelected() const { return Tag == 1; }
    // The object the row's statements name (RowHost::objectOf): its caption, unless the rows
    // are the grantees of one object.
    const QString& object() const;

    // Shows cbAll, cbS..cbR for a table or view and cbX for every other kind (the one box of a
    // procedure, function, package, sequence or exception); hides the others.
    void ApplyKind();

    bool checked(Box box) const;
    bool visible(Box box) const;

    // The states of all seven boxes, indexed by Box.
    using BoxStates = std::array<bool, BoxCount>;
    BoxStates boxStates() const { return checked_; }
    // Gives every box the state in `states` at once, running no handler and sending nothing;
    // the view repaints the row when any box changed.
    void setBoxStates(const BoxStates& states);

    // What becomes of a change sent (the functions below that take one): `done` gets the failure
    // (null when the change took effect) once the host has answered (RowHost::sendChange: with
    // the host's default, before the call returns; with a host that sends by an operation,
    // later, on the rows' thread). Without `done`, the failure of a host that answered before
    // the call returned is thrown from it, and a later one is dropped. A failure of the reading
    // after the change (RowHost::readingAfter) is its failure too, the boxes keeping the change.
    using Done = std::function<void(std::exception_ptr failure)>;

    // Sets a box's state. When the state really changes, cbAllClick(box) runs (and may send a
    // statement); setting the state the box already has runs nothing (`done` gets no failure at
    // once). When the statement fails, the boxes are put back in their states from before this
    // call. While the row list is updating the host is told of the change at once; otherwise
    // once cbAllClick has marked it pending, so that the view never shows it before the server
    // does.
    void setChecked(Box box, bool checked, Done done = {});
    // A user's click on a box: toggles it (the same as setChecked(box, !checked(box))).
    void click(Box box, Done done = {});

    // Whether a change of `box` is out at the server: its statement sent (by cbAllClick, or by
    // the box menu's setGrantOption and setColumns) and not yet answered.
    bool pending(Box box) const;
    // What the server holds of a box as far as the row knows, for the view to show: while a
    // change of the row is out at the server, the box's state from before the change (what the
    // server holds until it has answered, and what a refusal puts back); else checked(box).
    bool heldChecked(Box box) const;

    // Left of a box relative to the row's left edge, for the current width.
    int boxLeft(Box box) const;

    // The one change handler of all seven boxes; `sender` has just changed its state. While
    // the row list is not updating: cbAll first passes its state on to the other six boxes
    // silently; then, with the busy cursor on until the host has answered, a visible sender
    // sends one change (objectPrivilegeStatement, naming the host's grantee in its dialect;
    // RowHost::sendChange); a hidden one sends nothing. Unless the sender is cbAll, cbAll
    // then follows the five table boxes (all checked: checked; none: unchecked) without a
    // statement, once the change took effect. When the names are refused or the statement
    // fails, the boxes changed by this change (the sender, and for cbAll the cascaded boxes and
    // cbAll) are put back silently, the list's updating state left as it was, and the failure
    // goes to `done` (see Done).
    //
    // While the list is not updating, the boxes this change changes (the sender, and for cbAll
    // the boxes whose state it passes on) are pending from before the cascade until the
    // statement has ended, done or refused (pending, heldChecked); the host is told of the row
    // as changed when that begins and when it ends.
    //
    // Unticking a privilege that others granted too revokes it from every grantor as one
    // change (revokeStatements). Once a statement took effect the host may read the row again
    // (RowHost::readingAfter), so that it shows what the server holds.
    void cbAllClick(Box sender, Done done = {});

    // The statements a change of `box` to `grant` sends, as cbAllClick would send them: the
    // grant, or the revoke from every grantor (revokeStatements). Throws Error when a name is
    // refused.
    QStringList statementsFor(bool grant, Box box) const;

    // What the last reading found behind a box beyond its tick (grantors, grant option,
    // columns, rights through PUBLIC or roles); nullptr when nothing.
    const BoxDetail* detail(Box box) const;

    // Grants the box's privilege with the grant option (`option`; the box ends ticked), or takes
    // the option back keeping the privilege. A partly filled box (optionColumns() not empty)
    // keeps to its columns: the option is given to or taken from them alone
    // (columnGrantOptionStatement) and the box stays partly filled. Nothing for a hidden box.
    // When a name is refused or the server refuses, the boxes are as before (see Done). The box
    // (for cbAll also the five it stands for) is pending while the statement is out.
    void setGrantOption(Box box, bool option, Done done = {});
    // The columns the grant option of `box` applies to: those of an Update or References held
    // on some columns only (the box unticked, its detail naming them); empty when the option
    // applies to the whole object.
    QStringList optionColumns(Box box) const;
    // Grants Update or References (`box`) on the columns `grant` and revokes it on `revoke`, in
    // one change (all or none), the box pending while it is out; a failure as setGrantOption's.
    void setColumns(Box box, const QStringList& grant, const QStringList& revoke, Done done = {});
    // The column chooser's outcome for Update or References: the grantee ends holding the
    // privilege on exactly the `chosen` columns of `all`. Held on the whole object, it is
    // revoked (which takes every column grant with it) and granted on the chosen ones, unless
    // all are chosen (then nothing changes); else only the differences are sent. The revoke and
    // the grant are two changes, the second sent once the first took effect.
    void chooseColumns(Box box, const QStringList& all, const QStringList& chosen, Done done = {});

    void Select();
    void Unselect();

private:
    // The statements that untick a box: `revoke` itself when the login granted it (or when
    // the grantors are unknown), and for every other grantor the same revoke "granted by" it.
    QStringList revokeStatements(const QString& revoke, Box box) const;
    // cbAll follows the five table boxes, silently.
    void followTableBoxes();
    // Sends one change under the busy cursor (RowHost::sendChange, with the row's reading after
    // it), the boxes `boxes` (bits by Box) pending while it is out with `before` as their states
    // held; once it took effect, `taken` (when given) brings the boxes to what the server now
    // holds; a refusal puts `before` back. Then `done` gets the failure.
    void sendChange(const QStringList& statements, const BoxStates& before, quint8 boxes,
                    std::function<void()> taken, Done done);
    // setGrantOption's change, sent.
    void sendGrantOption(Box box, bool option, Done done);
    // Puts the boxes in `states` back silently.
    void restore(const BoxStates& states);

    // While a change of the row is out at the server: the boxes' states from before it, and the
    // boxes it changes (bits by Box).
    struct Pending {
        BoxStates before{};
        quint8 boxes = 0;
    };
    // Marks a change as out at the server for its lifetime.
    class PendingScope;
    // Runs `send` with the Done that the call's `done` stands for (see Done): `done` itself when
    // given, else one that keeps the failure, which is thrown when it came before `send`
    // returned.
    static void answerOrThrow(const std::function<void(Done)>& send, Done done);

    friend class RowList;
    explicit TfrTable(RowList& list) : list_(list) {}

    RowList& list_;
    std::array<bool, BoxCount> checked_{};
    std::array<bool, BoxCount> visible_{};
    std::optional<Pending> pending_;
    bool listedTicked_ = false; // among RowList::takeTicked()'s rows
    // Bit `box` set while the list holds a detail of that box with columns (RowList keeps it),
    // so that "granted only" sees a partly held box without looking the details up.
    quint8 columnBoxes_ = 0;
};

} // namespace kestrel::editor
