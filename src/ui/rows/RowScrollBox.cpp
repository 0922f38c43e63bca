#include "ui/rows/RowScrollBox.h"

#include "editor/PrivilegeStatement.h"
#include "ui/rows/BoxMarks.h"
#include "ui/rows/RowAccessibility.h"
#include "ui/rows/RowGeometry.h"

#include <QCoreApplication>

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStaticText>
#include <QStyleOptionButton>
#include <QToolTip>
#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrel::ui {

using editor::RowLayout;

namespace {

// One row's pitch, so a click on a scroll bar arrow moves the view by exactly one row.
constexpr int ScrollStep = RowLayout::Height - 2;
// The tick square of a box: 13 x 13 at its left, centred in its height.
constexpr int IndicatorSize = 13;

// In a box 17 high the square starts (17 - 13) / 2 = 2 pixels below the top.
QRect indicatorRect(const QRect& box) {
    return QRect(box.left(), box.top() + (box.height() - IndicatorSize) / 2, IndicatorSize,
                 IndicatorSize);
}

// A right through PUBLIC or a role: a mid-grey tick on a grey face, apart at a glance from a
// black tick on a white face and from an empty box (a disabled box's tick is much paler).
constexpr QRgb InheritedTick = 0x5a5a5a;
constexpr QRgb InheritedFace = 0xd4d4d4;
// A privilege held with the grant option: the box's face in orange, and a darker corner.
constexpr QRgb GrantOptionFace = 0xffb060;
constexpr QRgb GrantOptionMark = 0xb83c00;
// A box whose change is out at the server: a clock of this size, in this blue.
constexpr qreal PendingClockSize = 6;
constexpr QRgb PendingMark = 0x1f5fbf;
// The gap left between a name and the first box of its row.
constexpr int NameGap = 3;

} // namespace

// The interface outlives this destructor by a little; once told, it no longer touches members of
// this class.
RowScrollBox::~RowScrollBox() {
    if (accessible_)
        accessible_->viewDestroyed();
}

RowScrollBox::RowScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("SBox"));
    setAccessibleName(tr("Объекты базы данных"));
    setFocusPolicy(Qt::StrongFocus);
    // The content is never shifted sideways, which is why toViewport and the hit tests correct
    // only y.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(ScrollStep);
}

// Null is accepted and leaves an empty view. Focus and press are dropped because their row indices
// belong to the old list, and the accessibility interfaces are dropped for the same reason.
void RowScrollBox::setRows(editor::RowList* rows) {
    rows_ = rows;
    knownCount_ = 0;
    focus_ = {};
    pressed_ = {};
    tellAccessibleReset();
    viewport()->update();
    rowsChanged();
}

// Tells adding from clearing by the count alone. When rows were added, only the new ones are
// painted: from 10 shown to 12, the lines from the top of position 10 to the bottom of position
// 11. When the count fell, indices may mean other rows, so focus, press and interfaces are dropped
// and everything is repainted.
void RowScrollBox::rowsChanged() {
    const int count = rows_ ? rows_->count() : 0;
    int firstNew = knownShown_;
    if (count < knownCount_) {
        firstNew = 0;
        focus_ = {};
        pressed_ = {};
        spaceDown_ = false;
        viewport()->update();
        tellAccessibleReset();
    }
    knownCount_ = count;
    const int shown = rows_ ? rows_->shownCount() : 0;
    knownShown_ = shown;
    knownVersion_ = rows_ ? rows_->shownVersion() : 0;
    // The range must be current before the new rows are painted, as the paint below happens at
    // once.
    updateScrollRange();
    if (firstNew < shown)
        repaintContent(editor::RowList::shownTop(firstNew),
                       editor::RowList::shownTop(shown - 1) + RowLayout::Height);
}

// For when the set of shown rows changes while the list itself stays. Row indices keep their
// meaning, so the focus survives if its row is still shown, and the accessibility interfaces are
// kept.
void RowScrollBox::shownChanged() {
    knownShown_ = rows_ ? rows_->shownCount() : 0;
    pressed_ = {};
    spaceDown_ = false;
    const quint64 version = rows_ ? rows_->shownVersion() : 0;
    // Stores the new version and compares the old one in a single step; an equal version means no
    // row moved, and the scroll position is left alone.
    if (std::exchange(knownVersion_, version) == version)
        return; // the same rows, where they were
    if (focus_.valid() && !rows_->isShown(focus_.index))
        focus_ = {};
    // Comes before moveFocus, which sets the scroll bar and would otherwise be held to the old
    // range.
    updateScrollRange();
    if (focus_.valid())
        moveFocus(focus_); // keeps the focused row in view
    viewport()->update();
}

// Hidden rows and indices out of range are ignored, so callers need not check. The accessibility
// interface is told at once even inside a batch; only the painting waits.
void RowScrollBox::rowChanged(int index) {
    if (rows_ && index >= 0 && index < rows_->count() && rows_->isShown(index)) {
        tellAccessibleRow(index);
        const int top = RowGeometry::topOf(*rows_, index);
        if (batchDepth_ == 0) {
            repaintContent(top, top + RowLayout::Height);
        } else if (changedTop_ == changedBottom_) {
            changedTop_ = top;
            changedBottom_ = top + RowLayout::Height;
        } else {
            changedTop_ = std::min(changedTop_, top);
            changedBottom_ = std::max(changedBottom_, top + RowLayout::Height);
        }
    }
}

// The range is emptied before the painting, so a change reported from then on starts a new one.
// Does nothing when no shown row changed.
void RowScrollBox::flushChanges() {
    const int top = std::exchange(changedTop_, 0);
    const int bottom = std::exchange(changedBottom_, 0);
    if (top != bottom)
        repaintContent(top, bottom);
}

void RowScrollBox::setFocusBox(BoxFocus focus) {
    moveFocus(focus);
}

// In viewport coordinates, hence good only until the next scroll. An empty rectangle stands for a
// row that is hidden or does not exist.
QRect RowScrollBox::labelRect(int index) const {
    if (!rows_ || index < 0 || index >= rows_->count() || !rows_->isShown(index))
        return {};
    return toViewport(RowGeometry::labelRect(rows_->at(index), RowGeometry::topOf(*rows_, index)));
}

QRect RowScrollBox::boxRect(int index, editor::Box box) const {
    if (!rows_ || index < 0 || index >= rows_->count() || !rows_->isShown(index))
        return {};
    return toViewport(
        RowGeometry::boxRect(rows_->at(index), box, RowGeometry::topOf(*rows_, index)));
}

int RowScrollBox::scrollTop() const {
    return verticalScrollBar()->value();
}

QRect RowScrollBox::toViewport(const QRect& content) const {
    return content.translated(0, -scrollTop());
}

// Called whenever the number of shown rows or the height of the viewport changes. The height of
// the content is the bottom of the last row rather than the count times Height, because rows
// overlap. Content that fits gives a maximum of 0.
void RowScrollBox::updateScrollRange() {
    const int count = rows_ ? rows_->shownCount() : 0;
    const int contentHeight = count ? editor::RowList::shownTop(count - 1) + RowLayout::Height : 0;
    const int page = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    const int maximum = std::max(0, contentHeight - page);
    // Each change of the range queues the scroll area's check whether to show the bar, one per
    // row while rows are added; growing within a range that was already not empty needs none
    // (and moves no value).
    const bool growing = maximum > bar->maximum() && bar->maximum() > 0;
    const QSignalBlocker quiet(growing ? bar : nullptr);
    bar->setRange(0, maximum);
}

// Paints the content lines [top, bottom) at once, as far as they are in view.
void RowScrollBox::repaintContent(int top, int bottom) {
    const QRect lines = QRect(0, top, viewport()->width(), bottom - top);
    // Lines outside the viewport are cut off, and nothing is painted when none remain. As
    // repaint() runs paintEvent before it returns, the state to be shown must be set before this
    // is called.
    const QRect inView = toViewport(lines) & viewport()->rect();
    if (!inView.isEmpty())
        viewport()->repaint(inView);
}

void RowScrollBox::paintEvent(QPaintEvent* event) {
    ++stats_.paints;
    stats_.firstRow = -1;
    stats_.rowCount = 0;
    if (!rows_)
        return;
    QPainter painter(viewport());
    // The exposed area is taken to content coordinates and the painter is shifted the other way,
    // so rows can be painted at their content tops.
    const QRect area = event->rect().translated(0, scrollTop());
    painter.translate(0, -scrollTop());
    for (int position = RowGeometry::firstShownBelow(*rows_, area.top());
         position < rows_->shownCount() && editor::RowList::shownTop(position) <= area.bottom();
         ++position) {
        const int index = rows_->shownAt(position);
        if (stats_.firstRow < 0)
            stats_.firstRow = index;
        ++stats_.rowCount;
        paintRow(painter, index, editor::RowList::shownTop(position));
    }
}

// Pixmaps depend on style and palette, laid-out names on style and font. The names survive a
// palette change because their colour comes from the painter's pen.
void RowScrollBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        indicators_.clear();
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        names_.clear();
    QAbstractScrollArea::changeEvent(event);
}

// Lays out a name once and keeps it under its caption and boldness. The rest of the font is not
// part of the key, so the font passed must be the widget's own with that boldness. The returned
// reference points into names_ and must not be kept across another call, which may clear or extend
// the container.
RowScrollBox::NameText& RowScrollBox::nameText(const QString& caption, bool bold,
                                               const QFont& font) {
    const std::pair<QString, bool> key{caption, bold};
    auto found = names_.find(key);
    if (found == names_.end()) {
        if (names_.size() >= MaxNameTexts)
            names_.clear(); // the names in view change with the scrolling: start again
        NameText text;
        // A name with a line break or a tab is drawn as one line, those as blanks, by drawText.
        if (std::none_of(caption.cbegin(), caption.cend(), [](QChar c) { return c < u' '; })) {
            text.whole.emplace(caption);
            text.whole->setTextFormat(Qt::PlainText);
            text.whole->prepare(QTransform(), font);
        }
        // Measured without the trailing padding, so blanks at the end do not make a name count as
        // too long.
        text.width = QFontMetrics(font).horizontalAdvance(editor::withoutTrailingBlanks(caption));
        found = names_.insert(key, std::move(text));
    }
    return *found;
}

const QStaticText& RowScrollBox::shortName(NameText& name, const QString& caption,
                                           const QFont& font, int width) {
    // Only the last width is kept. Rows with the same name but different room for it would lay the
    // text out again at each change of width.
    if (name.shortFor != width) {
        const QFontMetrics metrics(font);
        QString text = editor::withoutTrailingBlanks(caption);
        std::replace_if(
            text.begin(), text.end(), [](QChar c) { return c < u' '; }, u' ');
        name.shortened = QStaticText(metrics.elidedText(text, Qt::ElideRight, width));
        name.shortened.setTextFormat(Qt::PlainText);
        name.shortened.prepare(QTransform(), font);
        name.shortFor = width;
    }
    return name.shortened;
}

QFont RowScrollBox::nameFont(const editor::TfrTable& row) const {
    QFont font = this->font();
    font.setBold(row.laTableName.bold);
    return font;
}

// The label up to its kind's text, and short of the row's first box.
QRect RowScrollBox::nameArea(const editor::TfrTable& row, const QRect& label,
                             const QFont& font) const {
    QRect area = label;
    // A kind with no text takes no room, and the label then keeps its full width up to the first
    // box.
    if (const QString kind = editor::kindLabel(row.Kind); !kind.isEmpty())
        area.setRight(label.right() - QFontMetrics(font).horizontalAdvance(kind) - 4);
    for (editor::Box box : BoxFocus::TabOrder)
        if (row.visible(box))
            area.setRight(std::min(area.right(), row.boxLeft(box) - NameGap));
    // The leftmost shown box decides, whatever its place in the tab order: boxes at 240 and 200
    // bring the right edge down to at most 197. With little room the width can be zero or less,
    // and the name then counts as too long.
    return area;
}

// Tells the tooltip code whether the name needs a hint. The label is placed at top 0 because only
// widths are compared.
bool RowScrollBox::nameShortened(int index) {
    if (!rows_ || index < 0 || index >= rows_->count() || !rows_->isShown(index))
        return false;
    const editor::TfrTable& row = rows_->at(index);
    const QFont font = nameFont(row);
    const QRect label = RowGeometry::labelRect(row, 0);
    return nameText(row.laTableName.caption, row.laTableName.bold, font).width >
           nameArea(row, label, font).width();
}

void RowScrollBox::paintRow(QPainter& painter, int index, int top) {
    const editor::TfrTable& row = rows_->at(index);
    const QPalette& pal = palette();
    const bool selected = row.isSelected();
    const QColor background =
        pal.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Button);
    const QRect frame = RowGeometry::frameRect(row, top);

    painter.setClipRect(frame);
    painter.fillRect(frame, background);

    const QFont font = nameFont(row);
    painter.setFont(font);
    const QRect label = RowGeometry::labelRect(row, top);
    const QRect area = nameArea(row, label, font) & frame;
    if (const QString kind = editor::kindLabel(row.Kind); !kind.isEmpty()) {
        // The kind in grey at the right end of the label; the name ends before it.
        const int kindWidth = painter.fontMetrics().horizontalAdvance(kind);
        const QRect kindRect(label.right() - kindWidth, label.top(), kindWidth, label.height());
        painter.setClipRect(kindRect & frame);
        painter.setPen(pal.color(QPalette::Active,
                                 selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter.drawText(kindRect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, kind);
    }
    painter.setPen(
        pal.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::WindowText));
    painter.setClipRect(area);
    NameText& name = nameText(row.laTableName.caption, row.laTableName.bold, font);
    if (name.width > area.width()) // cut short with an ellipsis; the hint shows it whole
        painter.drawStaticText(label.topLeft(),
                               shortName(name, row.laTableName.caption, font, area.width()));
    else if (name.whole)
        painter.drawStaticText(label.topLeft(), *name.whole);
    else
        painter.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         row.laTableName.caption);

    painter.setClipRect(frame);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state &= ~QStyle::State_HasFocus;
    option.state |= QStyle::State_Active;
    for (editor::Box box : RowGeometry::DrawOrder) {
        if (!row.visible(box))
            continue;
        const QRect rect = RowGeometry::boxRect(row, box, top);
        painter.fillRect(rect, background);
        QStyleOptionButton boxOption = option;
        boxOption.rect = indicatorRect(rect);
        const BoxMarks marks =
            boxMarks(row.heldChecked(box), rows_->detail(index, box), row.pending(box));
        using Square = BoxMarks::Square;
        boxOption.state |= marks.square == Square::Partial ? QStyle::State_NoChange
                           : marks.square == Square::Empty ? QStyle::State_Off
                                                           : QStyle::State_On;
        int tone = 0;
        if (marks.square == Square::Inherited) { // a grey tick on a grey face
            boxOption.state &= ~QStyle::State_Enabled;
            boxOption.palette.setCurrentColorGroup(QPalette::Disabled);
            boxOption.palette.setColor(QPalette::Disabled, QPalette::Text, QColor(InheritedTick));
            boxOption.palette.setColor(QPalette::Disabled, QPalette::WindowText,
                                       QColor(InheritedTick));
            // Only at a connection with a role: the tick on the box's own face.
            boxOption.palette.setColor(QPalette::Disabled, QPalette::Base,
                                       marks.onConnection
                                           ? option.palette.color(QPalette::Active, QPalette::Base)
                                           : QColor(InheritedFace));
            tone = marks.onConnection ? 3 : 1;
        } else if (marks.optionFace) {
            boxOption.palette.setColor(QPalette::Base, QColor(GrantOptionFace));
            tone = 2;
        }
        if (hasFocus() && focus_ == BoxFocus{index, box})
            boxOption.state |= QStyle::State_HasFocus;
        if (downBox() == BoxFocus{index, box})
            boxOption.state |= QStyle::State_Sunken;
        indicators_.draw(painter, boxOption, this, tone);
        if (marks.optionCorner) {
            // A filled triangle over the box's top right corner, half the box's side, edged in
            // white so that it stands apart from the tick.
            const QRectF tick = QRectF(boxOption.rect).adjusted(0.5, 0.5, -0.5, -0.5);
            const QPointF corner = tick.topRight();
            const qreal side = tick.width() / 2 + 1;
            const QPointF mark[] = {corner, corner + QPointF(-side, 0), corner + QPointF(0, side)};
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(QColor(GrantOptionMark));
            painter.drawPolygon(mark, 3);
            painter.restore();
        }
        if (marks.pending) {
            // A clock over the bottom right corner, where neither the tick nor the grant
            // option's corner is: a blue disc edged in white, with white hands at three o'clock.
            // On pixel centres, so that its edge and hands are sharp at the rows' size.
            const QRectF square = QRectF(boxOption.rect);
            const QRectF disc(square.right() - PendingClockSize - 0.5,
                              square.bottom() - PendingClockSize - 0.5, PendingClockSize,
                              PendingClockSize);
            const QPointF centre = disc.center();
            const qreal hand = PendingClockSize / 2 - 1;
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(QColor(PendingMark));
            painter.drawEllipse(disc);
            painter.drawLine(centre, centre + QPointF(0, -hand));
            painter.drawLine(centre, centre + QPointF(hand, 0));
            painter.restore();
        }
    }
    if (hasFocus() && focus_.index == index && row.visible(focus_.box)) {
        QStyleOptionFocusRect focusOption;
        focusOption.initFrom(this);
        // Drawn whenever a box has the focus, not only after keyboard use as some styles do.
        focusOption.state |= QStyle::State_KeyboardFocusChange;
        focusOption.rect =
            indicatorRect(RowGeometry::boxRect(row, focus_.box, top)).adjusted(-1, -1, 1, 1);
        focusOption.backgroundColor = background;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focusOption, &painter, this);
    }
    painter.setClipping(false);
}

// The page size is the viewport's height, so the range has to follow.
void RowScrollBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// Moves the pixels already painted; Qt then asks only for the strip that came into view, which is
// why paintEvent may be given a small area.
void RowScrollBox::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(dx, dy);
}

// A press only records the box and draws it sunk; the click happens on release. Any press first
// forgets the earlier one, so pressing a second button during a press cancels the click.
void RowScrollBox::mousePressEvent(QMouseEvent* event) {
    pressed_ = {};
    if (!rows_)
        return;
    const QPoint point = event->position().toPoint() + QPoint(0, scrollTop());
    const RowGeometry::Hit hit = RowGeometry::hitTest(*rows_, point);
    switch (hit.part) {
    case RowGeometry::Part::Label: {
        // The keys then act on the row pressed (Enter among them): the focus moves to it.
        const BoxFocus target = BoxFocus::vertical(*rows_, rows_->positionOf(hit.index) - 1,
                                                   focus_.valid() ? focus_.box : editor::Box::S, 1);
        // The search starts one position above so that the pressed row is tried first. If that row
        // shows no box the search runs on to a later one, and the focus then stays where it is.
        if (target.index == hit.index)
            moveFocus(target);
        emit labelPressed(rows_->at(hit.index).laTableName.Tag, event->modifiers());
        break;
    }
    case RowGeometry::Part::Box:
        if (event->button() == Qt::LeftButton) {
            // Set before moveFocus, whose repaint of the row then already shows the box sunk.
            // moveFocus also clears a held Space, which would take precedence in downBox.
            pressed_ = {hit.index, hit.box};
            pressedInside_ = true;
            moveFocus(pressed_);
        }
        break;
    default:
        break;
    }
}

// Qt sends this in place of the second press; without it every other click of a fast series would
// be lost.
void RowScrollBox::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

// Whether the mouse is over the pressed box (a real check box shows itself pressed only then).
bool RowScrollBox::overPressed(const QMouseEvent* event) const {
    const QPoint point = event->position().toPoint() + QPoint(0, scrollTop());
    const RowGeometry::Hit hit = RowGeometry::hitTest(*rows_, point);
    return hit.part == RowGeometry::Part::Box && BoxFocus{hit.index, hit.box} == pressed_;
}

void RowScrollBox::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_.valid() || !rows_)
        return;
    // Repaints only when the mouse crosses the edge of the pressed box, not at each move inside or
    // outside it.
    if (const bool inside = overPressed(event); inside != pressedInside_) {
        pressedInside_ = inside;
        rowChanged(pressed_.index);
    }
}

void RowScrollBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_.valid() || !rows_)
        return;
    // Asked before pressed_ is emptied, as it compares with it. The box is then drawn raised
    // before the click is carried out, and a release outside the box clicks nothing.
    const bool inside = overPressed(event);
    const BoxFocus pressed = std::exchange(pressed_, {});
    rowChanged(pressed.index);
    if (inside)
        clickBox(pressed.index, pressed.box);
}

bool RowScrollBox::changesRows(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<const QKeyEvent&>(event).key();
        return key == Qt::Key_Space || key == Qt::Key_Select;
    }
    default:
        return false;
    }
}

void RowScrollBox::clickBox(int index, editor::Box box) {
    rows_->at(index).click(box, [handler = failureHandler_](std::exception_ptr failure) {
        if (!failure)
            return;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            if (handler)
                handler(error);
            else
                qCritical("%s", error.what());
        } catch (...) {
        }
    });
}

// The order of the tests matters. Enter and select-all come first, then Space with Ctrl or Shift,
// which acts on the row and not the box, then the jump keys, which work without a focused box. The
// rest need one, and the first such key only puts the focus on a box in view.
void RowScrollBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && rows_ &&
        focus_.valid() && event->modifiers() == Qt::NoModifier) {
        emit rowActivated(focus_.index);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        emit selectAllRequested();
        return;
    }
    // Other modifiers, such as the keypad flag that arrow keys carry on some platforms, would make
    // the exact comparisons below fail.
    const Qt::KeyboardModifiers keys =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (rows_ && focus_.valid() && event->key() == Qt::Key_Space &&
        (keys == Qt::ControlModifier || keys == Qt::ShiftModifier)) {
        // Auto-repeat is swallowed, so holding the keys down does not switch the selection on and
        // off.
        if (!event->isAutoRepeat())
            emit labelPressed(rows_->at(focus_.index).laTableName.Tag, keys);
        return;
    }
    static constexpr int Keys[] = {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                   Qt::Key_Down};
    static constexpr int Jumps[] = {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
    if (rows_ && std::ranges::find(Jumps, event->key()) != std::end(Jumps)) {
        if (const BoxFocus target = jumpTarget(event->key()); target.valid()) {
            moveFocus(target);
            if (event->modifiers().testFlag(Qt::ShiftModifier))
                emit labelPressed(rows_->at(target.index).laTableName.Tag, Qt::ShiftModifier);
        }
        // The key is used up even when no row can take the focus, so the scroll area does not
        // scroll by itself.
        return;
    }
    if (!focus_.valid() && std::ranges::find(Keys, event->key()) != std::end(Keys)) {
        // No box has the focus yet (the scroll box got it by a press elsewhere).
        moveFocus(focusInView(false));
        return;
    }
    if (!rows_ || !focus_.valid()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    BoxFocus target;
    switch (event->key()) {
    case Qt::Key_Space:
        // Draws the box sunk; the click follows in keyReleaseEvent. Repeats are ignored while the
        // key is held.
        if (!event->isAutoRepeat() && !spaceDown_) {
            spaceDown_ = true;
            rowChanged(focus_.index);
        }
        return;
    case Qt::Key_Left:
        target = BoxFocus::step(*rows_, focus_, false);
        break;
    case Qt::Key_Right:
        target = BoxFocus::step(*rows_, focus_, true);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        target = BoxFocus::vertical(*rows_, focus_, event->key() == Qt::Key_Up ? -1 : 1);
        // With Shift the row reached is also reported as pressed, after the focus has moved, so a
        // listener finds the new row focused.
        if (target.valid() && keys == Qt::ShiftModifier) {
            moveFocus(target);
            emit labelPressed(rows_->at(target.index).laTableName.Tag, Qt::ShiftModifier);
            return;
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // At the first or last box the target is invalid and the focus stays put.
    if (target.valid())
        moveFocus(target);
}

// Where Home, End, PageUp or PageDown takes the focus: the first or the last row, or the row a
// page of rows above or below the focused one (or the one in view when no box has the focus), as
// far as the rows go; there the focused box when the row shows it, else its first shown box. A
// row that shows no box is passed over. Invalid when no row shows a box.
BoxFocus RowScrollBox::jumpTarget(int key) const {
    const int count = rows_->shownCount();
    const BoxFocus from = focus_.valid() ? focus_ : focusInView(false);
    if (count == 0 || ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && !from.valid()))
        return {};
    const editor::Box box = from.valid() ? from.box : editor::Box::S;
    // Whole pitches that fit into the view, but at least one, so that PageUp and PageDown still
    // move in a very low view.
    const int page = std::max(1, viewport()->height() / (RowLayout::Height - 2));
    const int fromPosition = from.valid() ? rows_->positionOf(from.index) : 0;
    int position = 0;
    int direction = 1;
    switch (key) {
    case Qt::Key_End:
        position = count - 1;
        direction = -1;
        break;
    case Qt::Key_PageUp:
        position = fromPosition - page;
        direction = -1;
        break;
    case Qt::Key_PageDown:
        position = fromPosition + page;
        break;
    default:
        break;
    }
    // Near an end a page would overshoot: from position 3 with a page of 10, PageUp gives -7,
    // which becomes 0.
    position = std::clamp(position, 0, count - 1);
    // The nearest row from `position` on in the direction of the move that shows a box, else
    // the nearest one back.
    const BoxFocus target = BoxFocus::vertical(*rows_, position - direction, box, direction);
    return target.valid() ? target
                          : BoxFocus::vertical(*rows_, position + direction, box, -direction);
}

// Sends a real press and release of Space, so an activation by a screen reader takes the same path
// as the keyboard. The focus must be moved first, because the key handlers act on the focused box.
// Expects a shown row.
void RowScrollBox::activateBox(int index, editor::Box box) {
    moveFocus({index, box});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(this, &press);
    QCoreApplication::sendEvent(this, &release);
}

void RowScrollBox::openBoxMenu(int index, editor::Box box) {
    moveFocus({index, box});
    // Read after moveFocus, which may have scrolled the row.
    const QPoint at = boxRect(index, box).center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(this, &menu);
}

// Clicks only if the press is still pending. Moving the focus or losing it clears spaceDown_, so
// Space held during an arrow key clicks nothing when released.
void RowScrollBox::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || !spaceDown_) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    // Cleared before the repaint, which then shows the box raised before its click runs.
    spaceDown_ = false;
    if (rows_ && focus_.valid()) {
        rowChanged(focus_.index);
        clickBox(focus_.index, focus_.box);
    }
}

void RowScrollBox::contextMenuEvent(QContextMenuEvent* event) {
    if (!rows_)
        return;
    // With the mouse the part under the pointer decides and the focus plays no role; from the
    // keyboard the menu belongs to the focused box and opens at its centre.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const RowGeometry::Hit hit =
            RowGeometry::hitTest(*rows_, event->pos() + QPoint(0, scrollTop()));
        if (hit.part == RowGeometry::Part::Box)
            emit boxMenuRequested(hit.index, hit.box, event->globalPos());
        else if (hit.part == RowGeometry::Part::Label)
            emit labelMenuRequested(hit.index, event->globalPos());
    } else if (focus_.valid()) {
        emit boxMenuRequested(focus_.index, focus_.box,
                              viewport()->mapToGlobal(boxRect(focus_.index, focus_.box).center()));
    }
}

void RowScrollBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // A press gives the focus to the box pressed, if any; the keyboard to a box in view.
    if (!focus_.valid() && event->reason() != Qt::MouseFocusReason)
        focus_ = focusInView(event->reason() == Qt::BacktabFocusReason);
    // Moving to the same box still scrolls it into view and repaints it with the focus frame. As
    // old and new are equal, moveFocus sends no accessibility notice here; the queued call below
    // does.
    if (focus_.valid())
        moveFocus(focus_);
    // After the widget's own focus notice, which Qt sends when this handler has returned.
    QMetaObject::invokeMethod(this, &RowScrollBox::tellAccessibleFocus, Qt::QueuedConnection);
}

void RowScrollBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The release of the key will go to another widget, so a pending Space is given up. The
    // repaint takes the focus frame off; focus_ itself is kept, and the view returns to that box
    // later.
    spaceDown_ = false;
    if (focus_.valid())
        rowChanged(focus_.index);
}

// Tab walks through the boxes across rows. Past the last or before the first the step is invalid,
// and the base class passes the focus on to the next widget.
bool RowScrollBox::focusNextPrevChild(bool next) {
    if (rows_ && hasFocus()) {
        const BoxFocus target =
            focus_.valid() ? BoxFocus::step(*rows_, focus_, next) : focusInView(!next);
        if (target.valid()) {
            moveFocus(target);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool RowScrollBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && rows_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const RowGeometry::Hit hit =
            RowGeometry::hitTest(*rows_, help->pos() + QPoint(0, scrollTop()));
        if (hit.part == RowGeometry::Part::Box) {
            const editor::TfrTable& row = rows_->at(hit.index);
            QToolTip::showText(
                help->globalPos(),
                editor::boxDetailHint(row.Kind, hit.box, rows_->detail(hit.index, hit.box),
                                      row.heldChecked(hit.box), row.laTableName.caption),
                viewport(), boxRect(hit.index, hit.box));
        } else if (const QString hint = hit.part == RowGeometry::Part::Label && labelHint_
                                            ? labelHint_(hit.index)
                                            : QString();
                   !hint.isEmpty()) {
            QToolTip::showText(help->globalPos(), hint, viewport(), labelRect(hit.index));
        } else if (hit.part == RowGeometry::Part::Label && nameShortened(hit.index)) {
            QToolTip::showText(
                help->globalPos(),
                editor::withoutTrailingBlanks(rows_->at(hit.index).laTableName.caption), viewport(),
                labelRect(hit.index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The box drawn sunk. A held Space takes precedence over the mouse, and a mouse press counts only
// while the pointer is over its box.
BoxFocus RowScrollBox::downBox() const {
    if (spaceDown_)
        return focus_;
    return pressedInside_ ? pressed_ : BoxFocus{};
}

// The first (or the last) shown box of the rows wholly in view, or the nearest one after (before).
BoxFocus RowScrollBox::focusInView(bool last) const {
    if (!rows_)
        return {};
    const int top = scrollTop();
    // Asking for a bottom below top + Height - 1 gives the first row whose top is not above the
    // view. The next line finds the last row whose bottom still fits.
    const int first = RowGeometry::firstShownBelow(*rows_, top + RowLayout::Height - 1);
    const int lastWhole = RowGeometry::firstShownBelow(*rows_, top + viewport()->height()) - 1;
    // In a view lower than one row no row fits whole, and lastWhole falls before first; the larger
    // of the two is then used.
    return last ? BoxFocus::lastUpTo(*rows_, std::max(lastWhole, first))
                : BoxFocus::firstFrom(*rows_, first);
}

// Gives the focus to `focus` (or to no box), repaints the rows concerned and scrolls the new
// one into view.
void RowScrollBox::moveFocus(BoxFocus focus) {
    // A pending Space belongs to the box being left; without this its release would click the new
    // one.
    spaceDown_ = false;
    const BoxFocus old = focus_;
    focus_ = focus;
    // The old index is checked against the count because the rows may have been cleared in the
    // meantime. focus_ is already changed, so this repaint removes the old frame.
    if (old.valid() && old.index < (rows_ ? rows_->count() : 0))
        rowChanged(old.index);
    if (!focus_.valid() || !rows_)
        return;
    const int top = RowGeometry::topOf(*rows_, focus_.index);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls no further than needed: a row above the view ends at its top edge, one below it at
    // its bottom edge. The row's repaint comes after this, at its final place.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + RowLayout::Height > bar->value() + viewport()->height())
        bar->setValue(top + RowLayout::Height - viewport()->height());
    rowChanged(focus_.index);
    if (focus_ != old)
        tellAccessibleFocus();
}

void RowScrollBox::tellAccessibleRow(int index) {
    if (accessible_)
        accessible_->rowChanged(index);
}

void RowScrollBox::tellAccessibleFocus() {
    // Without the keyboard focus nothing is told; focusInEvent queues a notice once the view gets
    // it.
    if (accessible_ && hasFocus())
        accessible_->focusMoved();
}

void RowScrollBox::tellAccessibleReset() {
    if (accessible_)
        accessible_->rowsReset();
}

} // namespace kestrel::ui
