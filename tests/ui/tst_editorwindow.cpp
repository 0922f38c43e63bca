// The editor's handlers on the main window that need no database: presses on the rows' names,
// the select-all button, the A button, the warning of Set and Clear when there is nothing to
// do, the About button, and the login comparison of the user list.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "ui/TfoAbout.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <memory>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;

using Indexes = QList<int>;

namespace {

// With ten rows, addRows() makes indexes 0 to 6 tables and 7 to 9 procedures, so RowCount - 1 is a
// procedure row wherever the tests use it.
constexpr int RowCount = 10;

// Rows made the way the connection sequence makes them: tables first, then procedures.
void addRows(TfoMain& w, int count) {
    // The last three rows are procedures and the number runs on across both kinds: for a count of
    // 10 the names go T0 to T6, then P7 to P9. Each name is padded with spaces to 31 characters.
    for (int n = 0; n < count; ++n) {
        const bool table = n < count - 3;
        w.session().rows().add(
            table ? editor::ObjectKind::TableOrView : editor::ObjectKind::Procedure,
            (table ? QStringLiteral("T%1") : QStringLiteral("P%1")).arg(n).leftJustified(31),
            w.SBox->width() - 25);
    }
    // Called once after the whole batch, not once per row.
    w.SBox->rowsChanged();
}

// Walks the rows by index, so the result is ascending whatever the order of selection. Expected
// lists must be written in ascending order too.
Indexes selected(const TfoMain& w) {
    Indexes result;
    for (int i = 0; i < w.session().rows().count(); ++i) {
        if (w.session().rows().at(i).isSelected())
            result << i;
    }
    return result;
}

// Both ends are included: range(2, 6) gives 2, 3, 4, 5, 6. A last below first gives an empty list.
Indexes range(int first, int last) {
    Indexes result;
    for (int i = first; i <= last; ++i)
        result << i;
    return result;
}

// The letters of the pressed column buttons, in the order S U I D R X A.
QString pressed(const TfoMain& w) {
    // The order comes from this fixed list, not from the order of the clicks, so pressing X and
    // then U still reads "UX".
    QString result;
    for (QToolButton* b : {w.sbS, w.sbU, w.sbI, w.sbD, w.sbR, w.sbX, w.sbA}) {
        if (b->isChecked())
            result += b->text();
    }
    return result;
}

// The warning texts are compared whole, carriage returns included. The two messages below each end
// with \r and this one begins with \r, so an empty line separates it from whatever precedes it.
const QString Explanation =
    QStringLiteral("\rКнопки \"Установить\" (\"Очистить\") предоставляют (снимают) отмеченные\r"
                   "кнопками вверху списка права по выбранным таблицам.");
const QString NoObject = QStringLiteral("Не выбран ни один объект БД.\r");
const QString NoPrivilege =
    QStringLiteral("Не указан ни один предоставляемый (снимаемый) грант.\r");

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each data row, so every
// case starts with a new session, a new window, ten unselected rows and raised buttons.
class TestEditorWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<session::Session> windowSession;
    // Holds a reference to the session, so it has to go first. Being declared after windowSession,
    // it is also destroyed before it when the members are torn down.
    std::unique_ptr<TfoMain> w;

    QWidget* viewport() const { return w->SBox->viewport(); }
    QPoint onName(int index) const { return w->SBox->labelRect(index).center(); }
    // Adds to the selection through the rows themselves, with no mouse event. It clears nothing,
    // so it sets an exact selection only while no row is selected yet.
    void select(const Indexes& indexes) {
        for (int i : indexes)
            w->session().rows().at(i).Select();
    }

private slots:
    void init() {
        windowSession = std::make_unique<session::Session>();
        w = std::make_unique<TfoMain>(*windowSession);
        // Stopped before the window is shown, so that its timeout can't fire while a test runs the
        // event loop.
        w->Timer->stop();
        // A disabled widget ignores simulated clicks. No connection is made here, so the controls
        // with a positive tag are enabled by hand.
        for (QWidget* c : w->components()) {
            if (TfoMain::tagOf(c) > 0)
                c->setEnabled(true);
        }
        addRows(*w, RowCount);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // The window is deleted before the session it was constructed on; the reverse order would
    // leave it with a dangling reference.
    void cleanup() {
        w.reset();
        windowSession.reset();
    }

    void pressOnName_data() {
        QTest::addColumn<Indexes>("before");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<int>("index");
        QTest::addColumn<Indexes>("after");
        const auto none = Qt::KeyboardModifiers();
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
        // Without modifiers the pressed row replaces the whole selection, so 2, 3 and 6 are
        // dropped.
        QTest::newRow("plain") << Indexes{2, 3, 6} << Qt::LeftButton << none << 8 << Indexes{8};
        QTest::newRow("ctrl adds")
            << Indexes{2, 3} << Qt::LeftButton << ctrl << 6 << Indexes{2, 3, 6};
        QTest::newRow("ctrl removes")
            << Indexes{2, 3, 6} << Qt::LeftButton << ctrl << 3 << Indexes{2, 6};
        // Row 3 is the nearest selected row above 6; rows 4 to 6 join it and row 2, part of the
        // same run, stays.
        QTest::newRow("shift extends the run above")
            << Indexes{2, 3} << Qt::LeftButton << shift << 6 << range(2, 6);
        // Row 8 is three rows from 5 and row 1 is four away, so the range runs to 8, and row 1
        // loses its selection.
        QTest::newRow("shift takes the nearer below")
            << Indexes{1, 8} << Qt::LeftButton << shift << 5 << range(5, 8);
        // The range ends at the pressed row: 3 and 4 stay, 5 is dropped.
        QTest::newRow("shift trims a run")
            << range(3, 5) << Qt::LeftButton << shift << 4 << Indexes{3, 4};
        // With no selected row to start from, the range starts at row 0.
        QTest::newRow("shift with nothing selected")
            << Indexes{} << Qt::LeftButton << shift << 4 << range(0, 4);
        QTest::newRow("shift on the first row, nothing selected")
            << Indexes{} << Qt::LeftButton << shift << 0 << Indexes{0};
        QTest::newRow("shift and ctrl act as shift")
            << Indexes{2, 3} << Qt::LeftButton << (shift | ctrl) << 6 << range(2, 6);
        // The right and middle buttons follow the same rules as the left one, modifiers included.
        QTest::newRow("right button")
            << Indexes{2, 3} << Qt::RightButton << none << 8 << Indexes{8};
        QTest::newRow("right button with ctrl")
            << Indexes{2, 3} << Qt::RightButton << ctrl << 3 << Indexes{2};
        // The range crosses from tables (4 to 6) into procedures (7 and 8), so the kind of a row
        // doesn't limit it.
        QTest::newRow("middle button with shift")
            << Indexes{7, 8} << Qt::MiddleButton << shift << 4 << range(4, 8);
        QTest::newRow("alt makes no difference")
            << Indexes{2} << Qt::LeftButton << Qt::KeyboardModifiers(Qt::AltModifier) << 5
            << Indexes{5};
        QTest::newRow("procedure row")
            << Indexes{} << Qt::LeftButton << ctrl << RowCount - 1 << Indexes{RowCount - 1};
    }
    void pressOnName() {
        QFETCH(Indexes, before);
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(int, index);
        QFETCH(Indexes, after);
        select(before);
        // Read after select(), just before the press, so that the comparison below measures what
        // the press added.
        const int paints = w->SBox->paintStats().paints;
        QTest::mousePress(viewport(), button, keys, onName(index));
        QCOMPARE(selected(*w), after);
        QVERIFY(w->SBox->paintStats().paints > paints); // the changed rows were drawn at once
        // The press alone does the work: the release must leave the selection as it was.
        QTest::mouseRelease(viewport(), button, keys, onName(index));
        QCOMPARE(selected(*w), after);
        QVERIFY(!w->buTables->isChecked());
    }

    // A double click arrives as a press and a double-click event: two presses.
    void doubleClick_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<Indexes>("after");
        // The first press makes the selection 2 and 4, the second takes 4 out again, leaving 2.
        QTest::newRow("ctrl toggles twice")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << Indexes{2};
        QTest::newRow("plain") << Qt::KeyboardModifiers() << Indexes{4};
    }
    void doubleClick() {
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(Indexes, after);
        select({2});
        // The events follow the order of a real double click: press, release, double-click,
        // release. If the handler ignored the double-click event, the Ctrl case would end with 2
        // and 4.
        QTest::mousePress(viewport(), Qt::LeftButton, keys, onName(4));
        QTest::mouseRelease(viewport(), Qt::LeftButton, keys, onName(4));
        QTest::mouseDClick(viewport(), Qt::LeftButton, keys, onName(4));
        QTest::mouseRelease(viewport(), Qt::LeftButton, keys, onName(4));
        QCOMPARE(selected(*w), after);
    }

    // A press on a box is the box's; it never touches the selection (the click it may start
    // is the row's, tested with the server).
    void pressOnBoxKeepsSelection() {
        select({2, 3});
        // The three cases are an unselected table row, a selected row and a procedure row.
        for (const auto& [index, box] : {std::pair{5, editor::Box::S},
                                         {3, editor::Box::All},
                                         {RowCount - 1, editor::Box::X}}) {
            for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
                const QPoint at = w->SBox->boxRect(index, box).center();
                // With Ctrl, a press on the name would toggle the row, so a press wrongly handled
                // as one on the name would show up in the selection.
                QTest::mousePress(viewport(), button, Qt::ControlModifier, at);
                QCOMPARE(selected(*w), (Indexes{2, 3}));
                // Released 200 pixels below the box, so that the press doesn't become a click on
                // it.
                QTest::mouseRelease(viewport(), button, Qt::ControlModifier, at + QPoint(0, 200));
            }
        }
        for (int i = 0; i < RowCount; ++i) {
            for (int b = 0; b < editor::BoxCount; ++b)
                QVERIFY(!w->session().rows().at(i).checked(editor::Box(b)));
        }
    }

    void buTablesSelectsAndUnselectsAll() {
        select({3});
        QTest::mouseClick(w->buTables, Qt::LeftButton);
        QVERIFY(w->buTables->isChecked());
        QCOMPARE(selected(*w), range(0, RowCount - 1));
        // A press on a name changes the selection, not the button.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, onName(5));
        QCOMPARE(selected(*w), Indexes{5});
        QVERIFY(w->buTables->isChecked());
        // The button was still down although only row 5 was selected, so this click raises it and
        // unselects everything; it doesn't select all again.
        QTest::mouseClick(w->buTables, Qt::LeftButton);
        QVERIFY(!w->buTables->isChecked());
        QCOMPARE(selected(*w), Indexes{});
        QTest::mouseClick(w->buTables, Qt::LeftButton);
        QCOMPARE(selected(*w), range(0, RowCount - 1));
    }

    // Without the mouse: Ctrl+A in the rows selects every shown row, as buTables does (and
    // presses it); Ctrl+Space toggles the focused row's selection; Alt with a column button's
    // letter presses or raises it (the buttons take no focus); the accessibility layer hears
    // each button's privilege, not its letter.
    void keyboardSelectsAndPressesColumns() {
        // Keyboard focus and shortcuts need an active window, hence the wait before the first key.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        select({3});
        w->SBox->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->SBox, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selected(*w), range(0, RowCount - 1));
        QVERIFY(w->buTables->isChecked());
        // Ctrl+Space acts on the focused row, so focus is put on row 2 first. All ten rows were
        // selected; nine must remain, without 2.
        w->SBox->setFocusBox({2, editor::Box::S});
        QTest::keyClick(w->SBox, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(selected(*w).size(), RowCount - 1);
        QVERIFY(!selected(*w).contains(2));

        QTest::keyClick(w->SBox, Qt::Key_U, Qt::AltModifier);
        QTest::keyClick(w->SBox, Qt::Key_X, Qt::AltModifier);
        QCOMPARE(pressed(*w), QStringLiteral("UX"));
        QTest::keyClick(w->SBox, Qt::Key_U, Qt::AltModifier);
        QCOMPARE(pressed(*w), QStringLiteral("X"));
        QTest::keyClick(w->SBox, Qt::Key_A, Qt::AltModifier); // as a click on sbA
        QCOMPARE(pressed(*w), QStringLiteral("SUIDRXA"));
        QCOMPARE(w->sbS->accessibleName(), QStringLiteral("Select"));
        QCOMPARE(w->sbA->accessibleName(), QStringLiteral("All"));
        // Row 2 had the focus on its S box, so this also shows that Ctrl+Space didn't tick that
        // box.
        for (int b = 0; b < editor::BoxCount; ++b) // nothing was sent or ticked
            QVERIFY(!w->session().rows().at(2).checked(editor::Box(b)));
    }

    void sbAPressesTheSix() {
        QTest::mouseClick(w->sbU, Qt::LeftButton);
        QCOMPARE(pressed(*w), QStringLiteral("U"));
        // U is already down and must stay down: A presses all six and doesn't toggle each one.
        QTest::mouseClick(w->sbA, Qt::LeftButton);
        QCOMPARE(pressed(*w), QStringLiteral("SUIDRXA"));
        QTest::mouseClick(w->sbX, Qt::LeftButton); // a letter alone leaves A
        QCOMPARE(pressed(*w), QStringLiteral("SUIDRA"));
        // A is still down although X is up, so this click raises A, and the other letters go up
        // with it.
        QTest::mouseClick(w->sbA, Qt::LeftButton);
        QCOMPARE(pressed(*w), QString());
        QTest::mouseClick(w->sbD, Qt::LeftButton);
        QCOMPARE(pressed(*w), QStringLiteral("D"));
    }

    // Nothing selected or nothing pressed: no box changes (no database is connected, so any
    // statement would fail with its own box) and the warning names what is missing.
    void nothingToDoWarns_data() {
        QTest::addColumn<Indexes>("selection");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("text");
        // When both are missing, the privilege message comes before the object message, and the
        // explanation always ends the text.
        QTest::newRow("set, neither")
            << Indexes{} << "" << true << NoPrivilege + NoObject + Explanation;
        QTest::newRow("clear, neither")
            << Indexes{} << "" << false << NoPrivilege + NoObject + Explanation;
        QTest::newRow("nothing selected") << Indexes{} << "SA" << true << NoObject + Explanation;
        QTest::newRow("nothing pressed")
            << Indexes{0, RowCount - 1} << "" << false << NoPrivilege + Explanation;
    }
    void nothingToDoWarns() {
        QFETCH(Indexes, selection);
        QFETCH(QString, buttons);
        QFETCH(bool, set);
        QFETCH(QString, text);
        select(selection);
        // Each letter is turned into an object name, so "SA" clicks sbS and then sbA.
        for (QChar letter : buttons)
            QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("sb") + letter),
                              Qt::LeftButton);
        // Must exist before the click, since the warning opens during it. The list is compared
        // whole, so a second box would fail the test as well.
        BoxCatcher catcher;
        QTest::mouseClick(set ? w->buSet : w->buClear, Qt::LeftButton);
        QCOMPARE(catcher.texts(), QStringList{text});
        QCOMPARE(catcher.boxes().first().icon, QMessageBox::Warning);
        QCOMPARE(catcher.boxes().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        for (int i = 0; i < RowCount; ++i) {
            for (int b = 0; b < editor::BoxCount; ++b)
                QVERIFY(!w->session().rows().at(i).checked(editor::Box(b)));
        }
        QCOMPARE(selected(*w), selection);
    }

    // Each About window is centred over the main window, even while another window is the
    // active one.
    void buInfoOpensANewAboutWindowEachTime() {
        w->move(40, 30);
        QWidget other;
        other.setGeometry(500, 400, 100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        const QRect main = w->frameGeometry();
        // Half of the width and height left over is added to the main window's corner: a frame at
        // x = 40 that is 600 wide, with an About window 300 wide, would give 190. The outer sizes
        // are used because pos() of a top-level window includes its frame.
        const QPoint centred(main.x() + (main.width() - TfoAbout::DesignOuterWidth) / 2,
                             main.y() + (main.height() - TfoAbout::DesignOuterHeight) / 2);
        QList<QPoint> places;

        // A QPointer becomes null when its window is deleted, which is how the loop below sees
        // that it was freed. It also keeps a second window, should it get the same address, from
        // being taken for the first.
        QList<QPointer<TfoAbout>> opened;
        int modal = 0, atOnce = 0;
        QTimer closer;
        // A modal window holds up the click that opened it, so the closing has to come from a
        // timer running in the event loop meanwhile. The position and modality are noted before
        // the button is clicked.
        connect(&closer, &QTimer::timeout, [&] {
            QList<TfoAbout*> shown;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* about = qobject_cast<TfoAbout*>(top); about && about->isVisible())
                    shown << about;
            }
            atOnce = std::max(atOnce, int(shown.size()));
            for (TfoAbout* about : shown) {
                // A window still visible at a later tick has already been counted and clicked.
                if (opened.contains(about))
                    continue;
                opened << about;
                places << about->pos();
                modal += about->isModal() ? 1 : 0;
                about->BitBtn1->click();
            }
        });
        closer.start(10);
        for (int i = 1; i <= 2; ++i) {
            QTest::mouseClick(w->buInfo, Qt::LeftButton);
            // Checked right after the click returns, so the window must have been opened and
            // closed within it.
            QCOMPARE(opened.size(), i);
            QVERIFY(opened.last().isNull()); // freed when it closed
        }
        QCOMPARE(modal, 2);
        // The highest number of About windows visible at one tick: the second appeared only when
        // the first was gone.
        QCOMPARE(atOnce, 1);
        QCOMPARE(places, (QList<QPoint>{centred, centred}));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
KESTREL_TEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
