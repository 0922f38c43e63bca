#pragma once

#include "editor/RowList.h"
#include "ui/rows/BoxFocus.h"
#include "ui/rows/IndicatorCache.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QPainter;

namespace kestrel::ui {
class RowScrollBoxAccessible;
}

namespace kestrel::ui {

// The main window's scroll box SBox: draws the object rows of a RowList and maps the mouse and
// the keyboard onto them as if every row were a frame with a name label and check boxes.
// Only the rows in view are drawn or looked at, so the cost of painting, of a press and of
// adding a row out of view does not grow with the number of rows.
//
// Only the list's shown rows (RowList::shown) are laid out, one after another, drawn, hit and
// moved over by the keyboard; "the rows" below means those.
//
// Input: a left click (press and release on the same box) on a shown box calls the row's
// click(box), and the box is drawn pressed while the button is held over it; a press of any button
// on the name where no box covers it emits labelPressed (a double click is a second press); a press
// on a row's background does nothing. The scroll box takes the keyboard focus; one box holds it
// (drawn focused): Space clicks it when released (drawn pressed while held; moving the focus or
// losing it lets it go without a click), Tab and Shift+Tab move through the shown boxes of all rows
// in order and leave the scroll box past the first or the last, Left and Right move within the rows
// the same way without leaving, Up and Down move to the same box of the neighbouring row (its first
// shown box when it has no such box), Home and End (with or without Ctrl) to the first and the last
// row, PageUp and PageDown by as many rows as the view holds (Home, End and the page keys with
// Shift then emit labelPressed(row, Shift), as a Shift-press on that row's name would); these
// keys keep the same box where the row shows it, else take its first shown box, and work also
// when no box has the focus yet. Ctrl+Space presses the focused row's name with Ctrl (its
// selection toggles), Shift+Space, and Shift+Up or Shift+Down after their move, with Shift
// (labelPressed); Ctrl+A (QKeySequence::SelectAll) asks for every shown row to be selected
// (selectAllRequested). The view scrolls to keep the focused box in view. Wheel and
// scroll bar scroll by 14 pixels a step. Resting on a shown box shows its caption as a tool tip;
// on a name too long for its place (drawn cut short with an ellipsis), the whole name.
// Rows are drawn from the left edge and the box does not scroll sideways (rows are made narrower
// than the box).
//
// A box is drawn as the server holds it (TfrTable::heldChecked, and the marks of its detail):
// while its change is out at the server, in its state from before the change, with a small blue
// clock over its bottom right corner (TfrTable::pending).
//
// The accessibility layer sees the rows and boxes (RowAccessibility.h) once
// installRowAccessibility() has run; the view tells it of focus moves and box changes.
//
// A press on a name also moves the focus to that row (the same box where it shows it, else its
// first), so that the keys act on it. Enter on a focused box emits rowActivated, the right button
// on a name labelMenuRequested; resting on a name shows the hint setLabelHint gives
// for it, where it gives one (else the whole name of one cut short).
//
// A std::exception thrown by a row's click (a refused statement) is caught at the edge of the
// event handler and handed to the failure handler (setFailureHandler), so that it never unwinds
// through Qt's frames; the scroll box is left ready for the next event.
class RowScrollBox : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Whether `event` is one a user changes the rows by (a press, release or double click, or
    // Space or Select), which a window keeps from the rows while its work is out.
    static bool changesRows(const QEvent& event);
    // What the last paint did, for tests and measurements.
    struct PaintStats {
        int paints = 0;    // paint events handled so far
        int firstRow = -1; // first row drawn by the last paint, -1 when it drew none
        int rowCount = 0;  // rows drawn by the last paint
    };

    // Named "SBox"; shows no rows until setRows.
    explicit RowScrollBox(QWidget* parent = nullptr);
    // Tells its accessibility interface, which outlives it a little (it goes when the QWidget
    // part is destroyed), that it is gone.
    ~RowScrollBox() override;

    // Shows the shown rows of `rows` (RowList::shown; not owned; nullptr shows none), one after
    // another. The label Tag of each row must equal its index, and the rows outlive the scroll
    // box or be replaced first.
    // Calls rowsChanged.
    void setRows(editor::RowList* rows);
    editor::RowList* rows() const { return rows_; }

    // After rows were added to the list or it was cleared: updates the scroll range. Rows added
    // since the last call are painted at once when they fall in view, else nothing is painted,
    // so adding rows out of view costs no painting. A clear must be reported before rows are
    // added again; after it the focus is dropped.
    void rowsChanged();
    // After the list's filter changed which rows are shown (RowList::setFilter, refilter): lays
    // the shown rows out again, drops the focus when its row is hidden (else keeps it in view)
    // and repaints the view; nothing of this when the same rows are shown as before
    // (RowList::shownVersion). A press or Space held down is dropped either way.
    void shownChanged();
    // After row `index` changed (a box or its selection): repaints it at once when it is shown and
    // in view (while a ChangeBatch lives: at the batch's end, with the others).
    void rowChanged(int index);

    // For its lifetime, the rows that change are noted instead of repainted one by one; at its
    // end all of them that are in view are repainted at once, in one paint. Batches nest. A
    // batch may outlive its box (held across an operation that the box's window is gone before).
    class ChangeBatch {
    public:
        explicit ChangeBatch(RowScrollBox& box) : box_(&box) { ++box_->batchDepth_; }
        ~ChangeBatch() {
            if (box_ && --box_->batchDepth_ == 0)
                box_->flushChanges();
        }
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        QPointer<RowScrollBox> box_;
    };

    // The focused box; invalid when none. setFocusBox expects a shown box of an existing row (or
    // an invalid value) and scrolls it into view.
    BoxFocus focusBox() const { return focus_; }
    void setFocusBox(BoxFocus focus);

    // Where a row's name label and a box (shown or not) are drawn, in viewport coordinates at the
    // current scroll position, before the row's clipping and the overlaps; empty for an index out
    // of range or a hidden row.
    QRect labelRect(int index) const;
    QRect boxRect(int index, editor::Box box) const;

    PaintStats paintStats() const { return stats_; }

    // What Space on a box does, for the accessibility layer: gives it the focus and sends the
    // Space key's press and release to the view (so that whatever filters the view's keys
    // filters these too). Expects a shown box of a shown row.
    void activateBox(int index, editor::Box box);
    // What the menu key on a box does: gives it the focus and sends the view a keyboard
    // context-menu event. Expects a shown box of a shown row.
    void openBoxMenu(int index, editor::Box box);

    // Whether the name of row `index` is too long for its place and drawn cut short (the same
    // test the painting makes). False for a row out of range or hidden.
    bool nameShortened(int index);

    // Who is told of a failure of a row's click: the main window hands over the application's
    // catch point. Until one is set, the failure's text goes to qCritical.
    using FailureHandler = std::function<void(const std::exception&)>;
    void setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }

    // The hint of a row's name: resting on the name of row `index` shows what `hint` gives for it
    // (nothing when it gives an empty text). None until set.
    using LabelHint = std::function<QString(int index)>;
    void setLabelHint(LabelHint hint) { labelHint_ = std::move(hint); }

    // What the accessibility layer describes a row with: the text `description` gives for row
    // `index`, say the kind of the grantee a row stands for; until set (or set empty), the kind
    // of the row's object (editor::kindDescription).
    using RowDescription = std::function<QString(int index)>;
    void setRowDescription(RowDescription description) { rowDescription_ = std::move(description); }
    const RowDescription& rowDescription() const { return rowDescription_; }

signals:
    // A press of any mouse button on the name label of row `index`, with the modifier keys held;
    // or Home, End, PageUp or PageDown with Shift having moved the focus to row `index` (the
    // modifiers are then Shift alone).
    void labelPressed(int index, Qt::KeyboardModifiers modifiers);
    // The context menu of a shown box is asked for: by the right mouse button on it, or from
    // the keyboard (the menu key, Shift+F10) on the focused box; `at` in global coordinates.
    void boxMenuRequested(int index, editor::Box box, QPoint at);
    // Ctrl+A with the focus in the view: every shown row is to be selected.
    void selectAllRequested();
    // The context menu of a shown row's name is asked for, by the right mouse button on it; `at`
    // in global coordinates.
    void labelMenuRequested(int index, QPoint at);
    // Enter (or Return) with the focus on a box of row `index`.
    void rowActivated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int scrollTop() const;
    QRect toViewport(const QRect& content) const;
    void updateScrollRange();
    void repaintContent(int top, int bottom);
    void paintRow(QPainter& painter, int index, int top);
    // A row name laid out once for drawing again, of the last MaxNameTexts or so drawn: the
    // whole name (none for a name that drawText draws better: one with a line break or a tab),
    // its width without the padding, and the name cut short with an ellipsis for the width it
    // was last asked for (shortName).
    struct NameText {
        std::optional<QStaticText> whole;
        int width = 0;
        int shortFor = -1; // the width `shortened` was made for
        QStaticText shortened;
    };
    NameText& nameText(const QString& caption, bool bold, const QFont& font);
    // The name cut short to `width` with an ellipsis, made once for each width.
    static const QStaticText& shortName(NameText& name, const QString& caption, const QFont& font,
                                        int width);
    // The font a row's name is drawn in, and the place it has (the label up to its kind's text).
    QFont nameFont(const editor::TfrTable& row) const;
    QRect nameArea(const editor::TfrTable& row, const QRect& label, const QFont& font) const;
    static constexpr int MaxNameTexts = 1024;
    void moveFocus(BoxFocus focus);
    // Tell the accessibility layer (when it has asked for the view's interface) that row `index`
    // changed, that the focus moved, or that the rows were replaced.
    void tellAccessibleRow(int index);
    void tellAccessibleFocus();
    void tellAccessibleReset();
    BoxFocus focusInView(bool last) const;
    BoxFocus jumpTarget(int key) const;
    bool overPressed(const QMouseEvent* event) const;
    // The box drawn pressed: the focused one while Space is held, else the one the mouse
    // pressed while the mouse is over it; invalid when none.
    BoxFocus downBox() const;
    // A click on a box of row `index`, its failure handed to the failure handler.
    void clickBox(int index, editor::Box box);

    editor::RowList* rows_ = nullptr;
    int knownCount_ = 0;
    int knownShown_ = 0;
    quint64 knownVersion_ = 0; // the rows' shownVersion() that the view was laid out for
    BoxFocus focus_;
    BoxFocus pressed_;           // the box the left button was pressed on, until released
    bool pressedInside_ = false; // the mouse is over pressed_
    bool spaceDown_ = false;     // Space is held on the focused box
    PaintStats stats_;
    IndicatorCache indicators_;
    QHash<std::pair<QString, bool>, NameText> names_; // by caption and bold
    FailureHandler failureHandler_;
    friend class RowScrollBoxAccessible;
    RowScrollBoxAccessible* accessible_ = nullptr; // the view's interface, while there is one
    LabelHint labelHint_;
    RowDescription rowDescription_;
    void flushChanges();
    int batchDepth_ = 0;
    int changedTop_ = 0;    // the content lines changed while batched: top ...
    int changedBottom_ = 0; // ... to bottom (empty when equal)
};

} // namespace kestrel::ui
