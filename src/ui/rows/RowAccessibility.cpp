/*
 * Presents the row view, which paints its rows and boxes itself, to screen readers as a list of
 * rows with check boxes under them. The view's interface makes row and box interfaces on demand,
 * registers them with QAccessible and keeps their ids in children_, keyed by row index and box.
 * Row and box interfaces hold no data: they read the view and its rows at every call, so isValid()
 * comes before any use of row(). rowChanged tells of changed states, and rowsReset drops the
 * children, whose keys hold only for the rows they were made for.
 */
#include "ui/rows/RowAccessibility.h"

#include "editor/ObjectKind.h"
#include "editor/PrivilegeStatement.h"
#include "ui/rows/BoxMarks.h"
#include "ui/rows/RowGeometry.h"
#include "ui/rows/RowScrollBox.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

namespace kestrel::ui {

using editor::Box;

namespace {

// The boxes of a row as the accessibility layer lists them: its shown boxes in tab order.
int shownBoxCount(const editor::TfrTable& row) {
    int count = 0;
    for (Box box : BoxFocus::TabOrder)
        count += row.visible(box) ? 1 : 0;
    return count;
}

std::optional<Box> shownBox(const editor::TfrTable& row, int position) {
    for (Box box : BoxFocus::TabOrder)
        if (row.visible(box) && position-- == 0)
            return box;
    return std::nullopt;
}

// The inverse of shownBox: with U alone hidden, D is at 2 (after S and I), and U itself gives -1.
int positionOfBox(const editor::TfrTable& row, Box wanted) {
    int position = 0;
    for (Box box : BoxFocus::TabOrder) {
        if (box == wanted)
            return row.visible(box) ? position : -1;
        position += row.visible(box) ? 1 : 0;
    }
    return -1;
}

// `rect` is in viewport coordinates, thus already scrolled; only its corner needs mapping, as the
// size stays the same.
QRect toGlobal(const RowScrollBox* view, const QRect& rect) {
    return QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// The states a view tells of when they change: checked, mixed, selected, busy.
int stateBits(const QAccessibleInterface* part) {
    // One bit for each state, so that a single comparison finds a change: a ticked box whose
    // change is pending gives 1 + 8 = 9.
    const QAccessible::State s = part->state();
    return int(s.checked) | int(s.checkStateMixed) << 1 | int(s.selected) << 2 | int(s.busy) << 3;
}

// Asking QAccessible makes the interface if the view has none yet. The result is null when it
// gives none or one of another type, so callers check it.
RowScrollBoxAccessible* viewInterface(RowScrollBox* view) {
    return dynamic_cast<RowScrollBoxAccessible*>(QAccessible::queryAccessibleInterface(view));
}

// What is common to a row and a box: the view they belong to and the row's index.
class RowPart : public QAccessibleInterface {
public:
    RowPart(RowScrollBox* view, int index) : view_(view), index_(index) {}

    // False once the view is destroyed (view_ is then null), has no rows, or the row is gone or
    // filtered out. A screen reader may hold the interface past each of these.
    bool isValid() const override {
        return view_ && view_->rows() && index_ < view_->rows()->count() &&
               view_->rows()->isShown(index_);
    }
    // Rows and boxes are no QObjects, so QAccessible can't find their interfaces by object; they
    // are known by the id given at registration.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    int index() const { return index_; }

protected:
    // Expects isValid(): neither the view nor the index is checked here.
    const editor::TfrTable& row() const { return view_->rows()->at(index_); }
    bool inView(const QRect& rect) const { return rect.intersects(view_->viewport()->rect()); }

    QPointer<RowScrollBox> view_;
    int index_;
};

// One privilege box of a row, shown as a check box without children. Its actions go through the
// view's own methods.
class BoxAccessible : public RowPart, public QAccessibleActionInterface {
public:
    BoxAccessible(RowScrollBox* view, int index, Box box) : RowPart(view, index), box_(box) {}

    bool isValid() const override { return RowPart::isValid() && row().visible(box_); }
    QAccessibleInterface* parent() const override {
        if (!view_)
            return nullptr;
        auto* list = viewInterface(view_);
        return list ? list->rowInterface(index_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return editor::boxHint(row().Kind, box_, row().laTableName.caption);
        if (t != QAccessible::Description && t != QAccessible::Help)
            return {};
        // The hint's first line repeats the name, so the rest makes the description: "name\na\nb"
        // is told as "a; b". split() gives at least one element even for an empty hint, so there
        // is a first one to remove.
        QStringList lines =
            editor::boxDetailHint(row().Kind, box_, view_->rows()->detail(index_, box_),
                                  row().heldChecked(box_), row().laTableName.caption)
                .split(QLatin1Char('\n'));
        lines.removeFirst(); // the name
        if (row().pending(box_))
            lines.prepend(
                QCoreApplication::translate("RowAccessibility", "Ожидает ответа сервера"));
        return lines.join(QStringLiteral("; "));
    }
    QRect rect() const override {
        return isValid() ? toGlobal(view_, view_->boxRect(index_, box_)) : QRect();
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Uses what the server holds, not the change on its way, and the same boxMarks as the
        // drawing. An inherited right is therefore neither checked nor mixed; the description is
        // left to tell of it.
        const BoxMarks marks = boxMarks(row().heldChecked(box_),
                                        view_->rows()->detail(index_, box_), row().pending(box_));
        s.checkable = true;
        s.checked = marks.square == BoxMarks::Square::Ticked;
        s.checkStateMixed = marks.square == BoxMarks::Square::Partial;
        s.busy = marks.pending;
        s.focusable = true;
        // The view remembers a focus box even without the keyboard focus, so both are needed.
        s.focused = view_->hasFocus() && view_->focusBox() == BoxFocus{index_, box_};
        s.disabled = !view_->isEnabled();
        s.offscreen = !inView(view_->boxRect(index_, box_));
        s.invisible = !view_->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base, whose address differs from
        // that of `this`, and a void pointer can't be adjusted later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        return {toggleAction(), showMenuAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        // A reader can ask for an action at any time, so a row since gone or a disabled view is
        // refused here.
        if (!isValid() || !view_->isEnabled())
            return;
        // The press action is accepted as a toggle, though actionNames does not list it.
        if (name == toggleAction() || name == pressAction())
            view_->activateBox(index_, box_);
        else if (name == showMenuAction())
            view_->openBoxMenu(index_, box_);
        else if (name == setFocusAction()) {
            // The box is set first, so that the view already points at it when the keyboard focus
            // arrives.
            view_->setFocusBox({index_, box_});
            view_->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        if (name == showMenuAction())
            return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
        return {};
    }

private:
    Box box_;
};

// One row as a list item, its shown boxes as children in tab order. Child positions shift when a
// box is hidden, whereas the interfaces are kept by box.
class RowAccessible : public RowPart {
public:
    using RowPart::RowPart;

    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int position) const override {
        if (!isValid())
            return nullptr;
        const std::optional<Box> box = shownBox(row(), position);
        auto* list = viewInterface(view_);
        return box && list ? list->boxInterface(index_, *box) : nullptr;
    }
    int childCount() const override { return isValid() ? shownBoxCount(row()) : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* box = dynamic_cast<const BoxAccessible*>(child);
        // Comparing pointers works because the view's interface hands out the same row interface
        // for an index until rowsReset.
        if (!box || !isValid() || box->parent() != this)
            return -1;
        for (int position = 0; position < childCount(); ++position)
            if (this->child(position) == child)
                return position;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid())
            return nullptr;
        const QPoint at = view_->viewport()->mapFromGlobal(QPoint(x, y));
        // A point on the label or between boxes gives nullptr, which leaves the row itself as the
        // answer.
        for (Box box : BoxFocus::TabOrder)
            if (row().visible(box) && view_->boxRect(index_, box).contains(at))
                return child(positionOfBox(row(), box));
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return editor::withoutTrailingBlanks(row().laTableName.caption);
        if (t == QAccessible::Description)
            return view_->rowDescription() ? view_->rowDescription()(index_)
                                           : editor::kindDescription(row().Kind);
        return {};
    }
    QRect rect() const override { return isValid() ? toGlobal(view_, frame()) : QRect(); }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.multiSelectable = true;
        s.selected = row().isSelected();
        s.offscreen = !inView(frame());
        s.invisible = !view_->isVisible();
        s.disabled = !view_->isEnabled();
        return s;
    }

private:
    QRect frame() const {
        // Works back from the label to the row's top, so the frame scrolls with the label and
        // spans the whole row.
        const QRect label = view_->labelRect(index_);
        return QRect(0, label.top() - editor::RowLayout::LabelTop, row().width,
                     editor::RowLayout::Height);
    }
};

QAccessibleInterface* rowViewFactory(const QString& className, QObject* object) {
    // Qt asks the factories for each class name up the object's inheritance chain; nullptr lets it
    // go on to the next.
    if (className == QLatin1String(RowScrollBox::staticMetaObject.className()))
        if (auto* view = qobject_cast<RowScrollBox*>(object))
            return new RowScrollBoxAccessible(view);
    return nullptr;
}

} // namespace

void installRowAccessibility() {
    // The initialiser of a function's static runs once, so repeated calls install the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(rowViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

RowScrollBoxAccessible::RowScrollBoxAccessible(RowScrollBox* view)
    : QAccessibleWidget(view, QAccessible::List) {
    // Gives the view a pointer back to its interface; the destructor clears it.
    view->accessible_ = this;
}

RowScrollBoxAccessible::~RowScrollBoxAccessible() {
    // With viewAlive_ false the view must not be touched, since view() casts without a check. The
    // children are dropped in either case, as QAccessible would otherwise keep them registered.
    if (viewAlive_) {
        if (RowScrollBox* alive = view())
            alive->accessible_ = nullptr;
    }
    rowsReset();
}

RowScrollBox* RowScrollBoxAccessible::view() const {
    return static_cast<RowScrollBox*>(widget());
}

QAccessibleInterface* RowScrollBoxAccessible::known(quint32 key) const {
    auto found = children_.constFind(key);
    // An id whose interface QAccessible has already deleted also gives nullptr, and the caller
    // then makes a new one under the same key.
    return found == children_.constEnd() ? nullptr : QAccessible::accessibleInterface(found->id);
}

QAccessibleInterface* RowScrollBoxAccessible::rowInterface(int index) const {
    // Part 0 of a key is the row itself; boxes take 1 + int(box), so the two never collide within
    // a row.
    const quint32 k = key(index, 0);
    if (QAccessibleInterface* row = known(k))
        return row;
    auto* row = new RowAccessible(view(), index);
    // The state at creation is stored as already told, so the first event comes only with a real
    // change from it.
    children_.insert(k, {QAccessible::registerAccessibleInterface(row), stateBits(row)});
    return row;
}

QAccessibleInterface* RowScrollBoxAccessible::boxInterface(int index, Box box) const {
    const quint32 k = key(index, 1 + int(box));
    if (QAccessibleInterface* found = known(k))
        return found;
    auto* made = new BoxAccessible(view(), index, box);
    children_.insert(k, {QAccessible::registerAccessibleInterface(made), stateBits(made)});
    return made;
}

QAccessibleInterface* RowScrollBoxAccessible::child(int position) const {
    const editor::RowList* rows = view()->rows();
    if (!rows || position < 0 || position >= rows->shownCount())
        return nullptr;
    // Positions count shown rows, while interfaces are keyed by row index, so filtering doesn't
    // tie an interface to another row.
    return rowInterface(rows->shownAt(position));
}

int RowScrollBoxAccessible::childCount() const {
    return view()->rows() ? view()->rows()->shownCount() : 0;
}

int RowScrollBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    auto* row = dynamic_cast<const RowAccessible*>(child);
    // Validity is checked first, because a row filtered out has no shown position.
    return row && row->isValid() ? view()->rows()->positionOf(row->index()) : -1;
}

QAccessibleInterface* RowScrollBoxAccessible::childAt(int x, int y) const {
    if (!view()->rows())
        return nullptr;
    const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
    // Points over the scroll bars or the frame lie outside the viewport and hit no row.
    if (!view()->viewport()->rect().contains(at))
        return nullptr;
    // hitTest works in the coordinates of the whole list: a point at y 30 with the view scrolled
    // by 200 is looked up at 230.
    const RowGeometry::Hit hit =
        RowGeometry::hitTest(*view()->rows(), at + QPoint(0, view()->verticalScrollBar()->value()));
    return hit.index >= 0 ? rowInterface(hit.index) : nullptr;
}

QAccessibleInterface* RowScrollBoxAccessible::focusChild() const {
    const BoxFocus focus = view()->focusBox();
    // Without the keyboard focus nothing is reported, even if a focus box is remembered;
    // focusMoved then stays silent too.
    if (!view()->hasFocus() || !focus.valid())
        return nullptr;
    return boxInterface(focus.index, focus.box);
}

void RowScrollBoxAccessible::focusMoved() {
    if (QAccessibleInterface* box = focusChild()) {
        QAccessibleEvent event(box, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void RowScrollBoxAccessible::rowChanged(int index) {
    auto tell = [this](quint32 k, QAccessible::State changed) {
        auto found = children_.find(k);
        // Parts no one has asked for have no interface and are passed over; making them here would
        // build the whole tree for nothing.
        if (found == children_.end())
            return;
        QAccessibleInterface* part = QAccessible::accessibleInterface(found->id);
        // A hidden part keeps its old `told` bits, so once shown again it is compared with what
        // was last told.
        if (!part || !part->isValid())
            return;
        const int bits = stateBits(part);
        // Stores the new bits before sending: a box going from 0 to 8 (busy) is told once, and a
        // second call with 8 sends nothing. `found` is not used after this, as the event may call
        // back and add to children_.
        if (std::exchange(found->told, bits) == bits)
            return;
        QAccessibleStateChangeEvent event(part, changed);
        QAccessible::updateAccessibility(&event);
    };
    QAccessible::State selection;
    selection.selected = true;
    tell(key(index, 0), selection);
    QAccessible::State check;
    // The event names all three states although one alone may have changed; the stored bits decide
    // only whether it is sent.
    check.checked = true;
    check.checkStateMixed = true;
    check.busy = true;
    for (int box = 0; box < editor::BoxCount; ++box)
        tell(key(index, 1 + box), check);
}

void RowScrollBoxAccessible::rowsReset() {
    // children_ is emptied before the interfaces are deleted, so a lookup made meanwhile finds
    // none of them. Deleting by id both unregisters and frees an interface.
    const QHash<quint32, Known> children = std::exchange(children_, {});
    for (const Known& child : children)
        QAccessible::deleteAccessibleInterface(child.id);
}

} // namespace kestrel::ui
