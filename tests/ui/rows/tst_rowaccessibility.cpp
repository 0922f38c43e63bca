// What the row view tells the accessibility layer, read through Qt's own accessibility
// interfaces as a screen reader's bridge reads them: the list of rows, each row's name and kind,
// each box's name, states and hint, the focus following the keyboard and the box's actions;
// and what a sighted user sees of the same things (the marks, a long name
// cut short with its whole name in the hint) and the keys that select.
//
// The rows' host records statements instead of sending them, as in tst_rowscrollbox: these tests
// check what the view says of the rows, not the database.
#include "editor/RowList.h"
#include "support/RecordingHost.h"
#include "ui/rows/RowAccessibility.h"
#include "ui/rows/RowScrollBox.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <memory>

using namespace kestrel;
using editor::Box;
using editor::BoxDetail;
using editor::ObjectKind;
using kestrel::test::RecordingHost;
using ui::BoxFocus;
using ui::RowScrollBox;

Q_DECLARE_METATYPE(Box)

namespace {

constexpr int RowWidth = 272;

QString boxNames(QAccessibleInterface* row) {
    QStringList names;
    for (int i = 0; i < row->childCount(); ++i)
        names << row->child(i)->text(QAccessible::Name);
    return names.join(QLatin1Char(' '));
}

} // namespace

class TestRowAccessibility : public QObject {
    Q_OBJECT

    RecordingHost host;
    editor::RowList rows{host};
    std::unique_ptr<RowScrollBox> view;

    void showView() {
        view = std::make_unique<RowScrollBox>();
        host.onRowChanged = [this](int index) { view->rowChanged(index); };
        view->resize(297, 200);
        QFont font = view->font();
        font.setPixelSize(11);
        view->setFont(font);
        view->setRows(&rows);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    QAccessibleInterface* list() const { return QAccessible::queryAccessibleInterface(view.get()); }

private slots:
    void initTestCase() {
        ui::installRowAccessibility();
        ui::installRowAccessibility(); // a second call changes nothing
    }
    void init() {
        host.sent.clear();
        rows.clear();
        rows.setFilter({}, false);
        rows.add(ObjectKind::TableOrView, QStringLiteral("ORDERS").leftJustified(31), RowWidth);
        rows.add(ObjectKind::Procedure, QStringLiteral("ADD_ORDER").leftJustified(31), RowWidth);
        rows.add(ObjectKind::Sequence, QStringLiteral("ORDER_NO").leftJustified(31), RowWidth);
        rows.add(ObjectKind::TableOrView,
                 QStringLiteral("CUSTOMER_ADDRESSES_HISTORY_ARCHIVE").leftJustified(63), RowWidth);
        for (int i = 0; i < 40; ++i)
            rows.add(ObjectKind::TableOrView, QStringLiteral("T%1").arg(i), RowWidth);
        rows.add(ObjectKind::Ddl, QStringLiteral("CREATE TABLE"), RowWidth); // row 44
        // Row 0: Select with the grant option from SYSDBA, Update on two columns only, Insert
        // through the role CLERK, Delete through PUBLIC.
        rows.at(0).setBoxStates({true, false, false, false, false, false, false});
        QHash<quint32, BoxDetail> details;
        details[editor::RowList::detailKey(0, Box::S)].grantors = {QStringLiteral("SYSDBA")};
        details[editor::RowList::detailKey(0, Box::S)].grantOption = true;
        details[editor::RowList::detailKey(0, Box::U)].columns = {QStringLiteral("PRICE"),
                                                                  QStringLiteral("QTY")};
        details[editor::RowList::detailKey(0, Box::I)].sources = {
            {QStringLiteral("CLERK"), {}, false, QStringLiteral("CLERK")}};
        details[editor::RowList::detailKey(0, Box::D)].sources = {
            {QStringLiteral("PUBLIC"), {}, true, {}}};
        rows.setDetails(details);
        showView();
    }
    void cleanup() {
        host.onRowChanged = nullptr;
        view.reset();
    }

    // The list, its rows (name and kind) and their boxes (names), in the order shown.
    void listOfRows() {
        QAccessibleInterface* rowList = list();
        QVERIFY(rowList);
        QCOMPARE(rowList->role(), QAccessible::List);
        QCOMPARE(rowList->text(QAccessible::Name), QStringLiteral("Объекты базы данных"));
        QCOMPARE(rowList->childCount(), rows.count());
        const struct {
            int index;
            QString name, kind, boxes;
        } expected[] = {
            {0, "ORDERS", "таблица или представление",
             "Select Update Insert Delete References All"},
            {1, "ADD_ORDER", "процедура", "Execute"},
            {2, "ORDER_NO", "генератор", "Usage (генератор)"},
            {3, "CUSTOMER_ADDRESSES_HISTORY_ARCHIVE", "таблица или представление",
             "Select Update Insert Delete References All"},
            {44, "CREATE TABLE", "право DDL", "CREATE TABLE (право DDL)"},
        };
        for (const auto& e : expected) {
            QAccessibleInterface* row = rowList->child(e.index);
            QVERIFY(row && row->isValid());
            QCOMPARE(row->role(), QAccessible::ListItem);
            QCOMPARE(row->text(QAccessible::Name), e.name);
            QCOMPARE(row->text(QAccessible::Description), e.kind);
            QCOMPARE(row->parent(), rowList);
            QCOMPARE(rowList->indexOfChild(row), e.index);
            QCOMPARE(rowList->child(e.index), row); // made once
            QCOMPARE(boxNames(row), e.boxes);
            for (int b = 0; b < row->childCount(); ++b) {
                QCOMPARE(row->child(b)->role(), QAccessible::CheckBox);
                QCOMPARE(row->child(b)->parent(), row);
                QCOMPARE(row->indexOfChild(row->child(b)), b);
            }
        }
        QVERIFY(!rowList->child(rows.count()));

        // The filter decides which rows the list holds, and in which places.
        rows.setFilter(editor::NameFilter(QStringLiteral("ORDER")), false);
        view->shownChanged();
        QCOMPARE(rowList->childCount(), 3);
        QAccessibleInterface* sequence = rowList->child(2);
        QCOMPARE(sequence->text(QAccessible::Name), QStringLiteral("ORDER_NO"));
        QCOMPARE(rowList->indexOfChild(sequence), 2);
        rows.setFilter(editor::NameFilter(QStringLiteral("ADD_")), false);
        view->shownChanged();
        QVERIFY(!sequence->isValid()); // hidden
        QCOMPARE(rowList->indexOfChild(sequence), -1);
        QCOMPARE(rowList->childCount(), 1);

        // Cleared rows take their interfaces with them.
        const QAccessible::Id id = QAccessible::uniqueId(rowList->child(0));
        rows.clear();
        view->rowsChanged();
        QCOMPARE(rowList->childCount(), 0);
        QVERIFY(!QAccessible::accessibleInterface(id));
    }

    // The view's owner says what a row is described with (a row of an object's grantees: the
    // grantee's kind); without it, the row's kind.
    void ownersDescription() {
        view->setRowDescription([this](int index) {
            return index == 1 ? QStringLiteral("пользователь") : rows.at(index).laTableName.caption;
        });
        QCOMPARE(list()->child(1)->text(QAccessible::Description), QStringLiteral("пользователь"));
        QCOMPARE(list()->child(44)->text(QAccessible::Description), QStringLiteral("CREATE TABLE"));
        view->setRowDescription(nullptr);
        QCOMPARE(list()->child(1)->text(QAccessible::Description), QStringLiteral("процедура"));
    }

    // Each box's states and description in the words of its hint.
    void boxStates() {
        QAccessibleInterface* row = list()->child(0);
        struct Expected {
            bool checked, mixed;
            QString description;
        };
        const Expected expected[] = {
            {true, false, "Предоставил: SYSDBA; с правом передачи"},
            {false, true, "Только столбцы: PRICE, QTY"},
            {false, false, "Через роль CLERK (действует при подключении с этой ролью)"},
            {false, false, "Через PUBLIC"},
            {false, false, ""},
            {false, false, ""},
        };
        for (int b = 0; b < 6; ++b) {
            QAccessibleInterface* box = row->child(b);
            const QAccessible::State state = box->state();
            QVERIFY(state.checkable);
            QVERIFY(state.focusable);
            QCOMPARE(bool(state.checked), expected[b].checked);
            QCOMPARE(bool(state.checkStateMixed), expected[b].mixed);
            QCOMPARE(box->text(QAccessible::Description), expected[b].description);
            QVERIFY(!state.offscreen);
        }
        // A row far below is out of view.
        QVERIFY(list()->child(43)->state().offscreen);
        QVERIFY(!list()->child(0)->state().offscreen);
        // The places reported are where the boxes are drawn; a point finds its row and box.
        QAccessibleInterface* update = row->child(1);
        const QRect drawn = view->boxRect(0, Box::U);
        QCOMPARE(update->rect(),
                 QRect(view->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
        const QPoint at = view->viewport()->mapToGlobal(view->boxRect(2, Box::X).center());
        QCOMPARE(list()->childAt(at.x(), at.y()), list()->child(2));
        QCOMPARE(list()->child(2)->childAt(at.x(), at.y()), list()->child(2)->child(0));
        // The disabled view's boxes are disabled.
        view->setEnabled(false);
        QVERIFY(update->state().disabled);
        QVERIFY(list()->child(0)->state().disabled);
    }

    // The list's focus child and the boxes' focused state follow the keyboard. (The notices
    // of each move reach only an active platform bridge: scripts/atspi-check.py reads them.)
    void focusFollowsTheKeyboard() {
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
        QCOMPARE(list()->focusChild(), list()->child(0)->child(0));
        QVERIFY(list()->child(0)->child(0)->state().focused);
        QTest::keyClick(view.get(), Qt::Key_Right);
        QCOMPARE(list()->focusChild()->text(QAccessible::Name), QStringLiteral("Update"));
        QVERIFY(!list()->child(0)->child(0)->state().focused);
        QTest::keyClick(view.get(), Qt::Key_Down);
        QCOMPARE(list()->focusChild(), list()->child(1)->child(0));
        QCOMPARE(list()->focusChild()->text(QAccessible::Name), QStringLiteral("Execute"));
        QVERIFY(list()->child(1)->child(0)->state().focused);
        view->clearFocus();
        QVERIFY(!list()->focusChild());
        QVERIFY(!list()->child(1)->child(0)->state().focused);
    }

    // Toggle does what Space does, and the box's state follows.
    void toggleAction() {
        QAccessibleInterface* execute = list()->child(1)->child(0);
        QAccessibleActionInterface* actions = execute->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(rows.at(1).checked(Box::X));
        QCOMPARE(host.sent, QStringList{rows.at(1).statementsFor(true, Box::X)});
        QVERIFY(execute->state().checked);
        QCOMPARE(view->focusBox(), (BoxFocus{1, Box::X}));

        // All on a table: every box follows.
        QAccessibleInterface* row = list()->child(4);
        row->child(5)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        for (int b = 0; b < row->childCount(); ++b)
            QVERIFY2(row->child(b)->state().checked, qPrintable(QString::number(b)));

        // ShowMenu asks for the box's menu, as the menu key does.
        QSignalSpy menus(view.get(), &RowScrollBox::boxMenuRequested);
        row->child(1)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus[0][0].toInt(), 4);
        QCOMPARE(menus[0][1].value<Box>(), Box::U);

        // A disabled view takes no action.
        view->setEnabled(false);
        host.sent.clear();
        execute->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(host.sent.isEmpty());
    }

    // Ctrl+A asks to select every shown row; Ctrl+Space and Shift+Space press the focused
    // row's name with those keys, Shift+Down after moving.
    void selectionKeys() {
        QSignalSpy selectAll(view.get(), &RowScrollBox::selectAllRequested);
        QSignalSpy presses(view.get(), &RowScrollBox::labelPressed);
        view->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectAll.size(), 1);
        QTest::keyClick(view.get(), Qt::Key_Space, Qt::ControlModifier);
        QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(presses.size(), 3);
        QCOMPARE(presses[0][0].toInt(), 0);
        QCOMPARE(presses[0][1].value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
        QCOMPARE(presses[1][0].toInt(), 1);
        QCOMPARE(presses[1][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
        QCOMPARE(presses[2][0].toInt(), 1);
        QVERIFY(host.sent.isEmpty()); // no box was clicked
        QCOMPARE(view->focusBox(), (BoxFocus{1, Box::X}));
    }

    // A name too long for its place is cut short with an ellipsis before the first box, and its
    // hint shows it whole; a name that fits has no hint.
    void longNameIsShortened() {
        QVERIFY(view->nameShortened(3));
        QVERIFY(!view->nameShortened(0));
        QVERIFY(!view->nameShortened(1));
        const auto ask = [&](QPoint at) {
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
        };
        ask(view->labelRect(3).topLeft() + QPoint(10, 5));
        QTRY_COMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(),
                     QStringLiteral("CUSTOMER_ADDRESSES_HISTORY_ARCHIVE"));
        ask(view->labelRect(0).topLeft() + QPoint(10, 5));
        QTRY_VERIFY(!QToolTip::isVisible());

        // No ink in the gap before the first box, where the whole name would run on.
        const QImage image = view->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRect s = view->boxRect(3, Box::S);
        const QColor button = view->palette().color(QPalette::Active, QPalette::Button);
        for (int y = s.top() + 3; y < s.bottom() - 2; ++y)
            QCOMPARE(image.pixelColor(QPoint(s.left() - 2, y) * ratio), button);
    }

    // The marks at a glance, at the rows' size and at twice it: a right through a role is a
    // grey tick on a grey face, neither a black tick nor an empty box nor a pale disabled one;
    // a box held with the grant option is mostly orange.
    void marks() {
        rows.at(4).setBoxStates({true, false, false, false, false, false, false});
        for (const qreal ratio : {1.0, 2.0}) {
            QImage image(view->viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            view->viewport()->render(&image);
            if (const QString dir = qEnvironmentVariable("KESTREL_GRAB_DIR"); !dir.isEmpty())
                image.save(dir + QStringLiteral("/marks-%1x.png").arg(ratio));
            // The inside of a box's square, without its frame.
            const auto square = [&](int row, Box box) {
                const QRect r = view->boxRect(row, box);
                return image.copy(
                    QRect(QPoint(r.left() + 1, r.top() + 3) * ratio, QSize(11, 11) * ratio));
            };
            const auto darkest = [&](const QImage& part) {
                int value = 255;
                for (int y = 0; y < part.height(); ++y)
                    for (int x = 0; x < part.width(); ++x)
                        value = std::min(value, part.pixelColor(x, y).value());
                return value;
            };
            const QImage through = square(0, Box::D); // PUBLIC: at every connection
            // Through a role a connection must name: the same tick on the box's own face.
            const QImage onConnection = square(0, Box::I);
            QCOMPARE(onConnection.pixelColor(QPoint(1, 1) * ratio).value(), 0xff);
            QVERIFY(onConnection != square(0, Box::R));
            QVERIFY2(darkest(onConnection) < 0x90,
                     qPrintable(QString::number(darkest(onConnection))));
            const QImage direct = square(4, Box::S);
            const QImage unticked = square(0, Box::R);
            QVERIFY(through != unticked);
            QVERIFY(through != direct);
            // A grey face where the tick is not (the top left corner) ...
            const int face = through.pixelColor(QPoint(1, 1) * ratio).value();
            QVERIFY2(face > 0xb0 && face < 0xe8, qPrintable(QString::number(face)));
            QCOMPARE(unticked.pixelColor(QPoint(1, 1) * ratio).value(), 0xff);
            // ... and a tick that is dark enough to see, as a disabled one's is not.
            QVERIFY2(darkest(through) < 0x90, qPrintable(QString::number(darkest(through))));
            QVERIFY(darkest(direct) < darkest(through));
            int orange = 0;
            const QImage option = square(0, Box::S);
            for (int y = 0; y < option.height(); ++y)
                for (int x = 0; x < option.width(); ++x) {
                    const QColor c = option.pixelColor(x, y);
                    orange += c.red() > 0xb0 && c.green() < c.red() - 0x30 && c.blue() < 0x80;
                }
            QVERIFY2(orange >= 11 * 11 / 2 * ratio * ratio, qPrintable(QString::number(orange)));
        }
    }
};

QTEST_MAIN(TestRowAccessibility)
#include "tst_rowaccessibility.moc"
