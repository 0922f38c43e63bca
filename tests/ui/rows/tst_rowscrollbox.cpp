// The scroll box that draws the object rows: how presses, clicks, keys and tool tips reach the
// rows, what is drawn, and that the cost stays with the rows in view.
//
// The rows' host records statements instead of sending them. That is enough here because these
// tests check the view's mapping of input onto the rows, not the database: each click is checked
// against the same call made directly on an identical set of rows.
#include "core/Error.h"
#include "editor/RowList.h"
#include "editor/SelectionRange.h"
#include "support/RecordingHost.h"
#include "ui/rows/RowScrollBox.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QToolTip>
#include <memory>

using namespace kestrel;
using editor::Box;
using editor::RowLayout;
using ui::BoxFocus;
using ui::RowScrollBox;

Q_DECLARE_METATYPE(Box)

using kestrel::test::RecordingHost;

namespace {

// Rows as the connection sequence makes them in a scroll box 297 wide: two tables, then a
// procedure, and so on; tops 14 apart, width 272.
constexpr int RowWidth = 272;

bool isProcedure(int index) {
    return index % 3 == 2;
}

void addRow(editor::RowList& rows) {
    const int index = rows.count();
    rows.add(isProcedure(index) ? editor::ObjectKind::Procedure : editor::ObjectKind::TableOrView,
             QStringLiteral("%1_%2")
                 .arg(isProcedure(index) ? "PROC" : "TABLE")
                 .arg(index)
                 .leftJustified(31),
             RowWidth);
}

void fill(editor::RowList& rows, int count) {
    for (int i = 0; i < count; ++i)
        addRow(rows);
}

// Every box of every row and the selection marks, for comparing whole sets of rows.
QList<int> states(const editor::RowList& rows) {
    QList<int> result;
    for (int i = 0; i < rows.count(); ++i) {
        int bits = rows.at(i).Tag << editor::BoxCount;
        for (int b = 0; b < editor::BoxCount; ++b)
            bits |= int(rows.at(i).checked(Box(b))) << b;
        result << bits;
    }
    return result;
}

constexpr int RowCount = 60; // more than the view shows
constexpr int FewRows = 8;   // fewer

} // namespace

class TestRowScrollBox : public QObject {
    Q_OBJECT

    RecordingHost host;
    editor::RowList rows{host};
    std::unique_ptr<RowScrollBox> view;

    // Shows `view` 297 x 200 over `rows` and scrolls to `scroll` (-1: to the end).
    void showView(int scroll = 0) {
        view = std::make_unique<RowScrollBox>();
        host.onRowChanged = [this](int index) { view->rowChanged(index); };
        view->resize(297, 200);
        QFont font = view->font(); // the main window's font is 11 pixels high
        font.setPixelSize(11);
        view->setFont(font);
        view->setRows(&rows);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(scroll < 0 ? bar->maximum() : scroll);
        QCOMPARE(bar->value(), scroll < 0 ? bar->maximum() : scroll);
    }

private slots:
    void init() {
        host.sent.clear();
        host.mode = RecordingHost::Mode::Accept;
        rows.clear();
        rows.setFilter({}, false);
        fill(rows, RowCount);
    }
    void cleanup() {
        host.onRowChanged = nullptr;
        view.reset();
    }

    void initTestCase() { QCOMPARE(RowScrollBox().objectName(), QStringLiteral("SBox")); }

    void clickOnShownBox_data() {
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("row");
        QTest::addColumn<Box>("box");
        QTest::addColumn<int>("dy"); // from the top of the box
        QTest::addColumn<int>("clickedRow");

        QTest::newRow("S over the name") << 0 << 0 << Box::S << 8 << 0;
        QTest::newRow("U") << 0 << 1 << Box::U << 8 << 1;
        QTest::newRow("I") << 0 << 3 << Box::I << 8 << 3;
        QTest::newRow("D") << 0 << 4 << Box::D << 8 << 4;
        QTest::newRow("R, right of where D ends") << 0 << 0 << Box::R << 14 << 0;
        QTest::newRow("All") << 0 << 0 << Box::All << 8 << 0;
        QTest::newRow("X of a procedure") << 0 << 2 << Box::X << 8 << 2;
        QTest::newRow("after scrolling") << 14 * 30 + 5 << 33 << Box::I << 8 << 33;
        QTest::newRow("procedure after scrolling") << 14 * 30 + 5 << 35 << Box::X << 8 << 35;
        QTest::newRow("last row scrolled to the end")
            << -1 << RowCount - 1 << Box::X << 8 << RowCount - 1; // a procedure
        QTest::newRow("overlap belongs to the lower row") << 0 << 3 << Box::S << 15 << 4;
        QTest::newRow("top line of a box is cut off by its row") << 0 << 4 << Box::S << 0 << 3;
    }
    void clickOnShownBox() {
        QFETCH(int, scroll);
        QFETCH(int, row);
        QFETCH(Box, box);
        QFETCH(int, dy);
        QFETCH(int, clickedRow);
        // Some rows start checked, so that a click unticks as well as ticks.
        rows.at(clickedRow).setChecked(Box::D, true);
        rows.at(clickedRow).setChecked(Box::X, true);
        host.sent.clear();

        RecordingHost twinHost;
        editor::RowList twin(twinHost);
        fill(twin, RowCount);
        twin.at(clickedRow).setChecked(Box::D, true);
        twin.at(clickedRow).setChecked(Box::X, true);
        twinHost.sent.clear();
        twin.at(clickedRow).click(box);

        showView(scroll);
        QSignalSpy pressed(view.get(), &RowScrollBox::labelPressed);
        const QRect rect = view->boxRect(row, box);
        const QPoint at(rect.left() + 8, rect.top() + dy);
        QVERIFY(view->viewport()->rect().contains(at));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);

        QCOMPARE(states(rows), states(twin));
        QCOMPARE(host.sent, twinHost.sent);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(view->focusBox(), (BoxFocus{clickedRow, box}));
    }

    // A click needs the press and the release on the same box, with the left button.
    void clickNeedsPressAndReleaseOnTheBox() {
        showView();
        const QPoint s = view->boxRect(0, Box::S).center();
        const QPoint u = view->boxRect(0, Box::U).topRight() + QPoint(-2, 8);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, s);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, u);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, s);
        QTest::mouseClick(view->viewport(), Qt::MiddleButton, {}, s);
        QCOMPARE(states(rows), QList<int>(RowCount, 0));
        QVERIFY(host.sent.isEmpty());
    }

    // Places where a box is hidden, and the row's background: no box changes, and only the name
    // (where a hidden box would lie over it) reports a press.
    void pressWhereNoBoxIsShown_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QPoint>("offset");  // from the row's label rect's top left
        QTest::addColumn<int>("labelIndex"); // -1: no press reported

        const int left = -RowLayout::LabelLeft;
        const auto designX = [&](Box box) {
            return RowLayout::designLeft(box) + RowWidth - RowLayout::DesignWidth + left;
        };
        QTest::newRow("hidden X of a table") << 0 << QPoint(designX(Box::X) + 8, 6) << -1;
        QTest::newRow("hidden All of a procedure") << 2 << QPoint(designX(Box::All) + 8, 6) << -1;
        QTest::newRow("hidden S of a procedure, over the name")
            << 2 << QPoint(designX(Box::S) + 8, 6) << 2;
        QTest::newRow("background between X and All")
            << 0 << QPoint(designX(Box::All) - 6, 6) << -1;
        QTest::newRow("background left of the name") << 1 << QPoint(left, 6) << -1;
        QTest::newRow("background right of the row") << 1 << QPoint(RowWidth + 2, 6) << -1;
        QTest::newRow("below the last row") << FewRows - 1 << QPoint(30, 20) << -1;
    }
    void pressWhereNoBoxIsShown() {
        QFETCH(int, row);
        QFETCH(QPoint, offset);
        QFETCH(int, labelIndex);
        rows.clear();
        fill(rows, FewRows);
        showView();
        QSignalSpy pressed(view.get(), &RowScrollBox::labelPressed);
        const QPoint at = view->labelRect(row).topLeft() + offset;
        QVERIFY(view->viewport()->rect().contains(at));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(states(rows), QList<int>(FewRows, 0));
        QVERIFY(host.sent.isEmpty());
        QCOMPARE(pressed.count(), labelIndex < 0 ? 0 : 1);
        if (labelIndex >= 0)
            QCOMPARE(pressed.at(0).at(0).toInt(), labelIndex);
    }

    void pressOnName_data() {
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("row");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

        QTest::newRow("left") << 0 << 0 << Qt::LeftButton << Qt::KeyboardModifiers();
        QTest::newRow("right") << 0 << 1 << Qt::RightButton << Qt::KeyboardModifiers();
        QTest::newRow("middle") << 0 << 2 << Qt::MiddleButton << Qt::KeyboardModifiers();
        QTest::newRow("ctrl") << 0 << 5 << Qt::LeftButton
                              << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("shift") << 0 << 6 << Qt::LeftButton
                               << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("ctrl+shift, right")
            << 0 << 7 << Qt::RightButton
            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("after scrolling")
            << 14 * 40 + 3 << 45 << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }
    void pressOnName() {
        QFETCH(int, scroll);
        QFETCH(int, row);
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        showView(scroll);
        QSignalSpy pressed(view.get(), &RowScrollBox::labelPressed);
        QTest::mousePress(view->viewport(), button, modifiers,
                          view->labelRect(row).center() - QPoint(60, 0));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), row);
        QCOMPARE(pressed.at(0).at(1).value<Qt::KeyboardModifiers>(), modifiers);
        QTest::mouseRelease(view->viewport(), button, modifiers,
                            view->labelRect(row).center() - QPoint(60, 0));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(states(rows), QList<int>(RowCount, 0));
    }

    // Through the window, as the platform delivers a double click: two presses on a name, and
    // two clicks on a box.
    void doubleClick() {
        showView();
        QSignalSpy pressed(view.get(), &RowScrollBox::labelPressed);
        QWindow* window = view->windowHandle();
        const auto inWindow = [&](QPoint p) { return view->viewport()->mapTo(view.get(), p); };
        QTest::mouseDClick(window, Qt::LeftButton, Qt::ControlModifier,
                           inWindow(view->labelRect(3).topLeft() + QPoint(20, 6)));
        QCOMPARE(pressed.count(), 2);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseDClick(window, Qt::LeftButton, {}, inWindow(view->boxRect(3, Box::U).center()));
        QCOMPARE(
            host.sent,
            QStringList({"grant Update on " + rows.at(3).laTableName.caption + " to JOHN",
                         "revoke Update on " + rows.at(3).laTableName.caption + " from JOHN"}));
    }

    // Filtered to the procedures (rows 2, 5, 8 ...): they lie one after another, presses and keys
    // reach them by their place in the view, the hidden rows are neither drawn nor reached, and
    // the scroll range is the shown rows'. Clearing the filter lays every row out again.
    void filteredRows() {
        showView();
        view->setFocus(Qt::TabFocusReason);
        view->setFocusBox({4, Box::U}); // hidden by the filter
        rows.setFilter(editor::NameFilter(QStringLiteral("proc")), false);
        view->shownChanged();
        QCOMPARE(view->focusBox(), BoxFocus{});
        QCOMPARE(rows.shownCount(), RowCount / 3);
        QCOMPARE(view->labelRect(5).top(), view->labelRect(2).top() + 14);
        QCOMPARE(view->labelRect(4), QRect());
        QScrollBar* bar = view->verticalScrollBar();
        QCOMPARE(bar->maximum(), 14 * (RowCount / 3 - 1) + 16 - view->viewport()->height());

        QSignalSpy pressed(view.get(), &RowScrollBox::labelPressed);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 14 + 7));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 5);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->boxRect(8, Box::X).center());
        QCOMPARE(host.sent, QStringList{"grant Execute on procedure " +
                                        rows.at(8).laTableName.caption + " to JOHN"});

        view->viewport()->repaint();
        QCOMPARE(view->paintStats().firstRow, 2);
        QCOMPARE(view->paintStats().rowCount, view->viewport()->height() / 14 + 1);

        view->setFocusBox({2, Box::X});
        for (const auto& [key, focus] : {std::pair{Qt::Key_Down, BoxFocus{5, Box::X}},
                                         std::pair{Qt::Key_Tab, BoxFocus{8, Box::X}},
                                         std::pair{Qt::Key_End, BoxFocus{59, Box::X}},
                                         std::pair{Qt::Key_Home, BoxFocus{2, Box::X}}}) {
            QTest::keyClick(view.get(), key);
            QCOMPARE(view->focusBox(), focus);
        }
        QTest::keyClick(view.get(), Qt::Key_Left);
        QCOMPARE(view->focusBox(), (BoxFocus{2, Box::X})); // nothing before the first shown box

        rows.setFilter({}, false);
        view->shownChanged();
        QCOMPARE(view->labelRect(4).top(), view->labelRect(0).top() + 4 * 14);
        QCOMPARE(bar->maximum(), 14 * (RowCount - 1) + 16 - view->viewport()->height());
        QCoreApplication::processEvents();

        // The same rows shown again: nothing to lay out or paint anew.
        const int paints = view->paintStats().paints;
        rows.refilter();
        view->shownChanged();
        QCoreApplication::processEvents();
        QCOMPARE(view->paintStats().paints, paints);
        rows.setFilter(editor::NameFilter(QStringLiteral("proc")), false);
        view->shownChanged();
        QCoreApplication::processEvents();
        QVERIFY(view->paintStats().paints > paints);
    }

    void keyboard() {
        showView();
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
        QCOMPARE(view->focusBox(), (BoxFocus{0, Box::S}));

        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            BoxFocus focus;
        };
        const QList<Step> steps = {
            {Qt::Key_Tab, {}, {0, Box::U}},
            {Qt::Key_Right, {}, {0, Box::I}},
            {Qt::Key_Down, {}, {1, Box::I}},
            {Qt::Key_Down, {}, {2, Box::X}}, // a procedure shows X only
            {Qt::Key_Down, {}, {3, Box::S}}, // a table hides X: its first box
            {Qt::Key_Backtab, Qt::ShiftModifier, {2, Box::X}},
            {Qt::Key_Tab, {}, {3, Box::S}},
            {Qt::Key_Left, {}, {2, Box::X}},
            {Qt::Key_Left, {}, {1, Box::All}},
            {Qt::Key_Up, {}, {0, Box::All}},
            {Qt::Key_Up, {}, {0, Box::All}}, // nothing above the first row
        };
        for (int i = 0; i < steps.size(); ++i) {
            QTest::keyClick(view.get(), steps[i].key, steps[i].modifiers);
            QVERIFY2(view->focusBox() == steps[i].focus, qPrintable(QString::number(i)));
        }
        QVERIFY(host.sent.isEmpty());

        QTest::keyClick(view.get(), Qt::Key_Space);
        QVERIFY(rows.at(0).checked(Box::All));
        QCOMPARE(host.sent.size(), 1);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QVERIFY(!rows.at(0).checked(Box::All));
        QCOMPARE(host.sent.size(), 2);
    }

    // Home and End (Ctrl or not) go to the first and the last row, the page keys by the 14 rows
    // the view holds, keeping the box where the row shows it; the view follows.
    void jumpKeys() {
        showView();
        QCOMPARE(view->viewport()->height() / 14, 14);
        view->setFocus(Qt::TabFocusReason);
        view->setFocusBox({10, Box::U});
        QSignalSpy pressed(view.get(), &RowScrollBox::labelPressed);
        QScrollBar* bar = view->verticalScrollBar();

        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            BoxFocus focus;
        };
        const QList<Step> steps = {
            {Qt::Key_End, {}, {59, Box::X}}, // a procedure: X only
            {Qt::Key_Home, {}, {0, Box::S}}, // a table hides X: its first box
            {Qt::Key_PageDown, {}, {14, Box::X}},
            {Qt::Key_PageDown, {}, {28, Box::S}},
            {Qt::Key_Right, {}, {28, Box::U}},
            {Qt::Key_PageUp, {}, {14, Box::X}},
            {Qt::Key_PageUp, {}, {0, Box::S}},
            {Qt::Key_PageUp, {}, {0, Box::S}}, // nothing above
            {Qt::Key_End, Qt::ControlModifier, {59, Box::X}},
            {Qt::Key_PageDown, {}, {59, Box::X}}, // nothing below
            {Qt::Key_PageUp, {}, {45, Box::S}},
            {Qt::Key_Home, Qt::ControlModifier, {0, Box::S}},
            {Qt::Key_PageDown, {}, {14, Box::X}},
            {Qt::Key_PageUp, {}, {0, Box::S}},
        };
        for (int i = 0; i < steps.size(); ++i) {
            QTest::keyClick(view.get(), steps[i].key, steps[i].modifiers);
            const BoxFocus focus = view->focusBox();
            QVERIFY2(focus == steps[i].focus,
                     qPrintable(QStringLiteral("step %1: row %2").arg(i).arg(focus.index)));
            QVERIFY(view->viewport()->rect().contains(view->labelRect(focus.index)));
        }
        QCOMPARE(bar->value(), 0);
        QCOMPARE(pressed.count(), 0);
        QVERIFY(host.sent.isEmpty());
        QCOMPARE(states(rows), QList<int>(RowCount, 0));
    }

    // With Shift the same keys extend the selection as a Shift-press on the row's name does
    // (the main window turns labelPressed into that selection).
    void shiftedJumpKeysExtendTheSelection() {
        showView();
        connect(view.get(), &RowScrollBox::labelPressed, this,
                [this](int index, Qt::KeyboardModifiers modifiers) {
                    editor::selectObject(rows, index, modifiers.testFlag(Qt::ShiftModifier),
                                         modifiers.testFlag(Qt::ControlModifier));
                });
        QSignalSpy pressed(view.get(), &RowScrollBox::labelPressed);
        view->setFocus(Qt::TabFocusReason);
        rows.at(3).Select();
        view->setFocusBox({3, Box::U});

        QTest::keyClick(view.get(), Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 59);
        QCOMPARE(pressed.at(0).at(1).value<Qt::KeyboardModifiers>(),
                 Qt::KeyboardModifiers(Qt::ShiftModifier));
        for (int i = 0; i < RowCount; ++i)
            QVERIFY2(rows.at(i).isSelected() == (i >= 3), qPrintable(QString::number(i)));

        QTest::keyClick(view.get(), Qt::Key_Home); // moves only
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(view->focusBox(), (BoxFocus{0, Box::S}));
        QVERIFY(!rows.at(0).isSelected());

        rows.at(59).Unselect();
        QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(pressed.at(1).at(0).toInt(), 14);
        QCOMPARE(view->focusBox(), (BoxFocus{14, Box::X}));
        RecordingHost expectedHost;
        editor::RowList expected(expectedHost);
        fill(expected, RowCount);
        for (int i = 3; i < 59; ++i)
            expected.at(i).Select();
        editor::selectObject(expected, 14, true, false);
        QCOMPARE(states(rows), states(expected));
        QVERIFY(host.sent.isEmpty());
    }

    // With no box focused (as after a press beside the boxes), the keys start from the rows.
    void jumpKeysWithoutAFocusedBox() {
        showView();
        view->setFocus(Qt::TabFocusReason);
        view->setFocusBox({});
        QTest::keyClick(view.get(), Qt::Key_PageDown);
        QCOMPARE(view->focusBox(), (BoxFocus{14, Box::X}));
        view->setFocusBox({});
        QTest::keyClick(view.get(), Qt::Key_End);
        QCOMPARE(view->focusBox(), (BoxFocus{59, Box::X}));
    }

    // End reaches the last of 15,000 rows and shows it; Ctrl+Home goes back to the top.
    void endOfManyRows() {
        rows.clear();
        fill(rows, 15000);
        showView();
        view->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->focusBox(), (BoxFocus{14999, Box::X}));
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QVERIFY(view->viewport()->rect().contains(view->labelRect(14999)));
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view->focusBox(), (BoxFocus{0, Box::S}));
        QCOMPARE(view->verticalScrollBar()->value(), 0);
    }

    // As a real check box: drawn pressed while the left button is held over it (not once the
    // mouse has left it), clicked on the release; Space clicks on its release, and moving the
    // focus while it is held lets it go without a click.
    void pressedLook() {
        showView();
        const auto square = [&](int row, Box box) {
            const QRect r = view->boxRect(row, box);
            return view->viewport()->grab(QRect(r.left() + 2, r.top() + 4, 9, 9)).toImage();
        };
        const QImage up = square(0, Box::S);
        const QPoint s = view->boxRect(0, Box::S).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, s);
        const QImage down = square(0, Box::S);
        QVERIFY(down != up);
        QTest::mouseMove(view->viewport(), view->labelRect(0).topLeft() + QPoint(20, 5));
        QCOMPARE(square(0, Box::S), up);
        QTest::mouseMove(view->viewport(), s);
        QCOMPARE(square(0, Box::S), down);
        QVERIFY(host.sent.isEmpty());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, s);
        QCOMPARE(host.sent.size(), 1);
        QVERIFY(rows.at(0).checked(Box::S));

        view->setFocusBox({1, Box::U});
        const QImage focusedUp = square(1, Box::U);
        QTest::keyPress(view.get(), Qt::Key_Space);
        QVERIFY(square(1, Box::U) != focusedUp);
        QCOMPARE(host.sent.size(), 1);
        QTest::keyRelease(view.get(), Qt::Key_Space);
        QCOMPARE(host.sent.size(), 2);
        QVERIFY(rows.at(1).checked(Box::U));

        QTest::keyPress(view.get(), Qt::Key_Space);
        QTest::keyClick(view.get(), Qt::Key_Right);
        QTest::keyRelease(view.get(), Qt::Key_Space);
        QCOMPARE(view->focusBox(), (BoxFocus{1, Box::I}));
        QCOMPARE(host.sent.size(), 2);
        QVERIFY(!rows.at(1).checked(Box::I));
    }

    // Moving the focus down past the view scrolls it along; the wheel scrolls by steps of 14.
    void scrollingFollowsTheFocus() {
        showView();
        view->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(view.get(), Qt::Key_Down);
        QCOMPARE(view->focusBox().index, 40);
        const QRect focused = view->boxRect(40, view->focusBox().box);
        QVERIFY(view->viewport()->rect().contains(view->labelRect(40)));
        QVERIFY(focused.top() + 1 >= 0 && focused.bottom() < view->viewport()->height());
        QCOMPARE(view->verticalScrollBar()->singleStep(), 14);
    }

    // Tab past the last box leaves the scroll box; a clear drops the focus.
    void tabLeavesAfterTheLastBox() {
        rows.clear();
        fill(rows, 2);
        QWidget window;
        auto* box = new RowScrollBox(&window);
        auto* after = new QWidget(&window);
        after->setFocusPolicy(Qt::StrongFocus);
        box->setRows(&rows);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6; ++i) // S U I D R All of row 0, ending on All of row 1
            QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->focusBox(), (BoxFocus{1, Box::S}));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->focusBox(), (BoxFocus{1, Box::All}));
        QVERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(after->hasFocus());

        rows.clear();
        box->rowsChanged();
        QVERIFY(!box->focusBox().valid());
        QCOMPARE(box->verticalScrollBar()->maximum(), 0);
    }

    // A refused statement, by the mouse or by Space, is caught at the edge of the event handler
    // and handed to the failure handler, never thrown through Qt; the view takes the next click.
    void refusedStatementGoesToTheFailureHandler() {
        showView();
        host.mode = RecordingHost::Mode::Refuse;
        QStringList failures;
        view->setFailureHandler([&](const std::exception& e) { failures << e.what(); });
        host.refusal = QStringLiteral("no permission for GRANT");
        const QPoint at = view->boxRect(0, Box::S).center();
        try {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::keyClick(view.get(), Qt::Key_Space);
        } catch (const std::exception& error) {
            QFAIL(qPrintable(QStringLiteral("thrown through Qt: ") + error.what()));
        }
        QCOMPARE(failures, QStringList(2, host.refusal));
        QVERIFY(!rows.at(0).checked(Box::S));
        host.mode = RecordingHost::Mode::Accept;
        host.sent.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->boxRect(1, Box::U).center());
        QVERIFY(rows.at(1).checked(Box::U));
        QCOMPARE(host.sent.size(), 1);
    }

    void toolTip_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("text"); // empty: no tip
        QTest::newRow("S") << 1 << Box::S << "Select";
        QTest::newRow("U") << 0 << Box::U << "Update";
        QTest::newRow("I") << 1 << Box::I << "Insert";
        QTest::newRow("D") << 1 << Box::D << "Delete";
        QTest::newRow("R") << 3 << Box::R << "References";
        QTest::newRow("X") << 2 << Box::X << "Execute";
        QTest::newRow("All") << 4 << Box::All << "All";
        QTest::newRow("hidden X of a table") << 0 << Box::X << "";
        QTest::newRow("hidden All of a procedure") << 2 << Box::All << "";
    }
    void toolTip() {
        QFETCH(int, row);
        QFETCH(Box, box);
        QFETCH(QString, text);
        showView();
        const auto ask = [&](QPoint at) {
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
        };
        ask(view->boxRect(0, Box::S).center());
        QVERIFY(QToolTip::isVisible());
        ask(view->boxRect(row, box).center() + QPoint(2, 0));
        QTRY_COMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), text);
        ask(view->labelRect(row).topLeft() + QPoint(10, 5)); // the name has no hint
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // 15,000 rows, added one by one as the connection sequence does; only the rows in view are
    // painted, whatever the scroll position (bench_rows times the same steps).
    void manyRows() {
        constexpr int Many = 15000;
        rows.clear();
        showView();
        const int paintsBefore = view->paintStats().paints;

        for (int i = 0; i < Many; ++i) {
            addRow(rows);
            view->rowsChanged();
        }
        const int inView = view->viewport()->height() / 14 + 2;
        QVERIFY(view->paintStats().paints - paintsBefore <= inView);
        QVERIFY(view->paintStats().paints > paintsBefore);
        QCOMPARE(view->verticalScrollBar()->maximum(),
                 (Many - 1) * 14 + 16 - view->viewport()->height());

        view->viewport()->repaint();
        QCOMPARE(view->paintStats().firstRow, 0);
        QVERIFY(view->paintStats().rowCount <= inView);

        const int middle = 14 * 7000 + 3;
        view->verticalScrollBar()->setValue(middle);
        view->viewport()->repaint();
        QCOMPARE(view->paintStats().firstRow, 7000);
        QCOMPARE(view->paintStats().rowCount,
                 inView - 1 + (view->viewport()->height() + 3) % 14 / 12);

        const int paints = view->paintStats().paints;
        for (int i = 0; i < Many; ++i)
            rows.at(i).Select();
        QVERIFY(view->paintStats().paints - paints <= inView);
    }

    // A name is drawn as drawText writes it on one line, pixel for pixel, however often it is
    // drawn again: plain, bold (a procedure), and with a line break and a tab (written as
    // blanks).
    void namesAreDrawnAsText() {
        rows.clear();
        const QString names[] = {QStringLiteral("ORDERS").leftJustified(31),
                                 QStringLiteral("ADD_ORDER").leftJustified(31),
                                 QStringLiteral("Заказы\tс\nпереносом")};
        rows.add(editor::ObjectKind::TableOrView, names[0], RowWidth);
        rows.add(editor::ObjectKind::Procedure, names[1], RowWidth);
        rows.add(editor::ObjectKind::TableOrView, names[2], RowWidth);
        showView();
        for (int time = 0; time < 2; ++time) {
            view->viewport()->repaint();
            for (int i = 0; i < 3; ++i) {
                const QRect area(view->labelRect(i).topLeft(), QSize(100, 12));
                const QImage drawn = view->viewport()->grab(area).toImage().convertToFormat(
                    QImage::Format_ARGB32_Premultiplied);
                QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
                expected.setDevicePixelRatio(drawn.devicePixelRatio());
                expected.fill(view->palette().color(QPalette::Active, QPalette::Button));
                QPainter painter(&expected);
                QFont font = view->font();
                font.setBold(i == 1);
                painter.setFont(font);
                painter.setPen(view->palette().color(QPalette::Active, QPalette::WindowText));
                painter.drawText(QRect(QPoint(0, 0), area.size()),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, names[i]);
                painter.end();
                QVERIFY2(drawn == expected, qPrintable(QStringLiteral("row %1").arg(i)));
            }
        }
    }

    // What the rows look like: selection colours, bold procedure names, tick marks.
    void look() {
        showView();
        rows.at(1).Select();
        rows.at(0).setChecked(Box::S, true);
        rows.at(2).setChecked(Box::X, true);
        rows.at(3).setChecked(Box::All, true);
        view->setFocus(Qt::TabFocusReason);
        view->setFocusBox({4, Box::U});
        QVERIFY(view->hasFocus());
        const QImage image = view->viewport()->grab().toImage();
        if (const QString dir = qEnvironmentVariable("KESTREL_GRAB_DIR"); !dir.isEmpty())
            image.save(dir + "/rows.png");
        const qreal ratio = image.devicePixelRatio();
        const auto pixel = [&](QPoint p) { return image.pixelColor((p * ratio)); };
        const QPalette& pal = view->palette();

        // Background right of the name, where no box is.
        const QPoint plain = view->labelRect(0).topLeft() + QPoint(140, 11);
        QCOMPARE(pixel(plain), pal.color(QPalette::Active, QPalette::Button));
        QCOMPARE(pixel(plain + QPoint(0, 14)), pal.color(QPalette::Active, QPalette::Highlight));

        const auto inkIn = [&](const QRect& rect, const QColor& background) {
            int count = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    count += pixel({x, y}) != background;
            return count;
        };
        const auto nameArea = [&](int row) {
            return QRect(view->labelRect(row).topLeft(), QSize(120, 12));
        };
        const QColor button = pal.color(QPalette::Active, QPalette::Button);
        // The name of row 1 (selected) is written light on the highlight, the others dark.
        const auto lighter = [&](int row, const QColor& background) {
            int count = 0;
            const QRect area = nameArea(row);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += pixel({x, y}).value() > background.value() + 40;
            return count;
        };
        QVERIFY(lighter(1, pal.color(QPalette::Active, QPalette::Highlight)) > 10);
        QCOMPARE(lighter(0, button), 0);
        // Procedure names (row 2, "PROC_2") are bold: more ink than the same width would give.
        QVERIFY(inkIn(nameArea(2), button) > inkIn(nameArea(0), button));

        const auto square = [&](int row, Box box) {
            const QRect r = view->boxRect(row, box);
            return view->viewport()->grab(QRect(r.left() + 2, r.top() + 4, 9, 9)).toImage();
        };
        QVERIFY(square(0, Box::S) != square(0, Box::U)); // ticked and not
        QCOMPARE(square(0, Box::U), square(1, Box::U));  // both unticked, selected or not
        QVERIFY(square(2, Box::X) != square(5, Box::X));
        QCOMPARE(square(3, Box::R), square(0, Box::S)); // ticked by All

        const auto whole = [&](int row, Box box) { // the part of the box that its row shows
            const QRect r = view->boxRect(row, box).adjusted(0, 1, 0, -2);
            return view->viewport()->grab(r).toImage();
        };
        QVERIFY(whole(4, Box::U) != whole(6, Box::U)); // the focused box shows it
        view->clearFocus();
        QCOMPARE(whole(4, Box::U), whole(6, Box::U)); // only while the scroll box has the focus
    }
};

QTEST_MAIN(TestRowScrollBox)
#include "tst_rowscrollbox.moc"
