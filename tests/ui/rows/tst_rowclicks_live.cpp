// Clicks on the drawn boxes of the main window's rows, filled by the connection sequence from the
// private server: the click reaches the server, the hourglass comes and goes, and a statement
// that is refused (by the server or before it is sent) shows its message in the program's error
// box, with the boxes back as they were and the cursor normal. While a change waits on the
// server, its boxes show what the server holds and that they wait.
#include "../BoxCatcher.h"
#include "../KestrelTestMain.h"
#include "../WindowWork.h"
#include "support/AdminConnection.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/Guarded.h"
#include "ui/ServerWait.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowAccessibility.h"
#include "ui/rows/RowScrollBox.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using kestrel::test::AdminConnection;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

Q_DECLARE_METATYPE(kestrel::editor::Box)

namespace {

// The boxes of a table's row and their letters in the texts below.
constexpr std::pair<Box, char> Letters[] = {{Box::S, 'S'}, {Box::U, 'U'}, {Box::I, 'I'},
                                            {Box::D, 'D'}, {Box::R, 'R'}, {Box::All, 'A'}};

// A row's boxes as the view shows them, separated by blanks: the letter of each box shown ticked
// (TfrTable::heldChecked), followed by "*" when held with the grant option, or by "~" when held
// on some columns only.
QString shownMarks(const editor::TfrTable& row) {
    QStringList boxes;
    for (const auto& [box, letter] : Letters) {
        const editor::BoxDetail* detail = row.detail(box);
        if (row.heldChecked(box))
            boxes << QString(QLatin1Char(letter)) + (detail && detail->grantOption ? "*" : "");
        else if (detail && !detail->columns.isEmpty())
            boxes << QString(QLatin1Char(letter)) + QLatin1Char('~');
    }
    return boxes.join(QLatin1Char(' '));
}

// The letters of the row's boxes whose change is out at the server, separated by blanks.
QString pendingBoxes(const editor::TfrTable& row) {
    QStringList boxes;
    for (const auto& [box, letter] : Letters)
        if (row.pending(box))
            boxes << QString(QLatin1Char(letter));
    return boxes.join(QLatin1Char(' '));
}

// What a screen reader is told of a row's boxes: `marks` as shownMarks writes them, checked and
// mixed ("~") from the boxes' states (which say nothing of the grant option), and `busy`, the
// boxes told busy, as pendingBoxes writes them; `described` whether each of those, and only
// those, begins its description with the word that it waits.
struct Told {
    QString marks, busy;
    bool described = true;
};
Told told(RowScrollBox* view, int index) {
    auto* list = dynamic_cast<RowScrollBoxAccessible*>(QAccessible::queryAccessibleInterface(view));
    Told seen;
    if (!list) {
        seen.described = false;
        return seen;
    }
    QStringList marks, busy;
    for (const auto& [box, letter] : Letters) {
        QAccessibleInterface* part = list->boxInterface(index, box);
        const QAccessible::State state = part->state();
        if (state.checked)
            marks << QString(QLatin1Char(letter));
        else if (state.checkStateMixed)
            marks << QString(QLatin1Char(letter)) + QLatin1Char('~');
        if (state.busy)
            busy << QString(QLatin1Char(letter));
        const bool waits = part->text(QAccessible::Description)
                               .startsWith(QStringLiteral("Ожидает ответа сервера"));
        seen.described = seen.described && waits == bool(state.busy);
    }
    seen.marks = marks.join(QLatin1Char(' '));
    seen.busy = busy.join(QLatin1Char(' '));
    return seen;
}

// Of a box in `image` (the viewport's), how many pixels are of the pending mark's blue, 1f5fbf
// (not of the focus frame's lighter blue).
int bluePixels(const QImage& image, const QRect& box) {
    const qreal ratio = image.devicePixelRatio();
    const QImage part = image.copy(QRect(box.topLeft() * ratio, box.size() * ratio));
    int count = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QColor c = part.pixelColor(x, y);
            count += std::abs(c.red() - 0x1f) < 0x18 && std::abs(c.green() - 0x5f) < 0x18 &&
                     std::abs(c.blue() - 0xbf) < 0x18;
        }
    return count;
}

} // namespace

class TestRowClicksLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;

    int rowOf(const QString& name) const { return window->rowOf(name); }

    // A left click on the drawn box, through the window as the platform delivers it, so that a
    // failure reaches the application's catch point; true once the server has answered.
    bool clickBox(int row, Box box) {
        const QPoint at = w->SBox->boxRect(row, box).center() + QPoint(-3, 0);
        const QPoint inWindow = w->SBox->viewport()->mapTo(w, at);
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, inWindow);
        return kestrel::test::finishWork(*w);
    }

    QSet<QString> committed(const QString& grantee) {
        w->session().trMain().commit();
        w->session().trMain().setActive(true);
        return fx::privilegesOf(server, window->working(), grantee);
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"ANNA"});
    }

    void init() {
        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        window->connectFresh(
            security, {{"create table GONE (ID integer)", "grant select on ORDERS to ANNA"}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        window->show();
    }

    void cleanup() {
        QVERIFY(!w->session().rows().updating());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        window.reset();
        w = nullptr;
    }

    // A ticked box grants, an unticked one revokes; the cursor is normal after each.
    void clickReachesTheServer() {
        const int customer = rowOf(QStringLiteral("CUSTOMER"));
        QVERIFY(customer >= 0);
        BoxCatcher catcher;
        QVERIFY(clickBox(customer, Box::U));
        QVERIFY(w->session().rows().at(customer).checked(Box::U));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(committed(QStringLiteral("ANNA")),
                 (QSet<QString>{QStringLiteral("CUSTOMER:U"), QStringLiteral("ORDERS:S")}));

        const int orders = rowOf(QStringLiteral("ORDERS"));
        QVERIFY(
            w->session().rows().at(orders).checked(Box::S)); // loaded by the connection sequence
        QVERIFY(clickBox(orders, Box::S));
        QCOMPARE(committed(QStringLiteral("ANNA")), QSet<QString>{QStringLiteral("CUSTOMER:U")});
        QVERIFY(catcher.boxes().isEmpty());
    }

    // The statement names the grantee the rows were read for, not whatever the user list's
    // text has become since (set from code here, so nothing is read).
    void clickNamesTheGranteeRead() {
        w->cbUser->setEditText(QStringLiteral("BOB"));
        QVERIFY(clickBox(rowOf(QStringLiteral("CUSTOMER")), Box::S));
        QVERIFY(committed(QStringLiteral("ANNA")).contains(QStringLiteral("CUSTOMER:S")));
        QCOMPARE(committed(QStringLiteral("BOB")), QSet<QString>());
    }

    void refusedClick_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message"); // a part of the box's text
        QTest::newRow("table dropped after the connection, All") << "GONE" << Box::All << "ANNA"
                                                                 << "GONE does not exist";
        QTest::newRow("table dropped after the connection, one box") << "GONE" << Box::D << "ANNA"
                                                                     << "GONE does not exist";
        QTest::newRow("user text with more than a name")
            << "CUSTOMER" << Box::All << "ANNA with grant option"
            << "Недопустимое имя пользователя «ANNA with grant option»";
        QTest::newRow("procedure, user text with a comment")
            << "ADD_ORDER" << Box::X << "PUBLIC --"
            << "Недопустимое имя пользователя «PUBLIC --»";
    }

    void refusedClick() {
        QFETCH(QString, object);
        QFETCH(Box, box);
        QFETCH(QString, user);
        QFETCH(QString, message);
        fx::runSql(server, window->working(), {"drop table GONE"});
        w->cbUser->setEditText(user);
        w->ReadPrivileges(user); // as typing it does
        QVERIFY(kestrel::test::finishWork(*w));
        const int row = rowOf(object);
        QVERIFY(row >= 0);
        const QSet<QString> before = committed(user.section(u' ', 0, 0));

        BoxCatcher catcher;
        QVERIFY(clickBox(row, box));
        QTRY_COMPARE(catcher.boxes().size(), 1);
        const BoxCatcher::Box shown = catcher.boxes().first();
        QCOMPARE(shown.title, QStringLiteral("Kestrel"));
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
        for (Box b : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X, Box::All})
            QVERIFY(!w->session().rows().at(row).checked(b));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!w->session().rows().updating());
        QCOMPARE(committed(user.section(u' ', 0, 0)), before);

        // The view takes the next click as usual.
        w->cbUser->setEditText(QStringLiteral("ANNA"));
        w->ReadPrivileges(QStringLiteral("ANNA"));
        QVERIFY(kestrel::test::finishWork(*w));
        QVERIFY(clickBox(rowOf(QStringLiteral("PRODUCT")), Box::I));
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY(committed(QStringLiteral("ANNA")).contains(QStringLiteral("PRODUCT:I")));
    }

    // A change of ORDERS waits on another session's uncommitted change of the same right (for up
    // to the lock time-out). While its statement is out, the boxes it changes show what the
    // server holds, their states from before the change, and that they wait, in the rows, in the
    // picture and to a screen reader; once it has ended, taken effect when the other session
    // rolls back or refused when Отмена cancels it, they show what the server holds and nothing
    // waits.
    void pendingChange_data() {
        QTest::addColumn<QStringList>("grants"); // committed beside ORDERS:S before the change
        QTest::addColumn<QString>("other");      // the other session's uncommitted change
        QTest::addColumn<QString>("change");     // a click, or the box menu's option or columns
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("before");   // the row's marks before and while it waits
        QTest::addColumn<QString>("waiting");  // the boxes pending while it waits
        QTest::addColumn<bool>("cancel");      // Отмена instead of the other's rollback
        QTest::addColumn<QString>("after");    // the row's marks afterwards
        QTest::addColumn<QStringList>("held"); // what the server then holds on ORDERS
        const QString revokeSelect = QStringLiteral("revoke select on ORDERS from ANNA");
        QTest::newRow("a click that revokes")
            << QStringList() << revokeSelect << "click" << Box::S << "S"
            << "S" << false << "" << QStringList();
        QTest::newRow("a click that revokes, cancelled")
            << QStringList() << revokeSelect << "click" << Box::S << "S"
            << "S" << true << "S" << QStringList{"ORDERS:S:0"};
        QTest::newRow("All unticked") << QStringList{"grant all on ORDERS to ANNA"} << revokeSelect
                                      << "click" << Box::All << "S U I D R A"
                                      << "S U I D R A" << false << "" << QStringList();
        QTest::newRow("the grant option from the menu")
            << QStringList() << revokeSelect << "option" << Box::S << "S"
            << "S" << false << "S*" << QStringList{"ORDERS:S:1"};
        QTest::newRow("a column revoked from the chooser")
            << QStringList{"grant update(AMOUNT) on ORDERS to ANNA"}
            << "revoke update(AMOUNT) on ORDERS from ANNA"
            << "columns" << Box::U << "S U~"
            << "U" << false << "S" << QStringList{"ORDERS:S:0"};
    }
    void pendingChange() {
        QFETCH(QStringList, grants);
        QFETCH(QString, other);
        QFETCH(QString, change);
        QFETCH(Box, box);
        QFETCH(QString, before);
        QFETCH(QString, waiting);
        QFETCH(bool, cancel);
        QFETCH(QString, after);
        QFETCH(QStringList, held);
        const QString anna = QStringLiteral("ANNA");
        if (!grants.isEmpty()) {
            fx::runSql(server, window->working(), grants);
            w->ReadPrivileges(anna);
            QVERIFY(kestrel::test::finishWork(*w));
        }
        const int orders = rowOf(QStringLiteral("ORDERS"));
        editor::TfrTable& row = w->session().rows().at(orders);
        QCOMPARE(shownMarks(row), before);
        const QString toldBefore = QString(before).remove(QLatin1Char('*'));
        QCOMPARE(told(w->SBox, orders).marks, toldBefore);

        AdminConnection otherSession(window->working(), server.user(), server.password());
        otherSession.runUncommitted({other});
        ServerWait& serverWait = window->scope.serverWait;
        bool seen = false;
        bool cancelled = false;
        QString marksWaiting, pendingWaiting;
        Told toldWaiting;
        int blueWaiting = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!serverWait.waiting())
                return;
            if (!seen) {
                seen = true;
                marksWaiting = shownMarks(row);
                pendingWaiting = pendingBoxes(row);
                toldWaiting = told(w->SBox, orders);
                blueWaiting = bluePixels(w->SBox->viewport()->grab().toImage(),
                                         w->SBox->boxRect(orders, box));
                if (const QString dir = qEnvironmentVariable("KESTREL_GRAB_DIR"); !dir.isEmpty())
                    w->grab().save(dir + QStringLiteral("/pending-%1.png")
                                             .arg(QString::fromUtf8(QTest::currentDataTag())
                                                      .replace(QLatin1Char(' '), u'-')));
                if (!cancel)
                    otherSession.rollBack(); // the statement goes on
            } else if (cancel && !cancelled && serverWait.window()) {
                cancelled = true;
                QTest::mouseClick(
                    serverWait.window()->findChild<QPushButton*>(QStringLiteral("buCancelWait")),
                    Qt::LeftButton);
            }
        });
        ticker.start(20);
        BoxCatcher catcher;
        if (change == QLatin1String("click"))
            QVERIFY(clickBox(orders, box));
        else if (change == QLatin1String("option"))
            row.setGrantOption(box, true, ui::showFailure);
        else
            row.setColumns(box, {}, {QStringLiteral("AMOUNT")}, ui::showFailure);
        QVERIFY(kestrel::test::finishWork(*w));
        ticker.stop();
        otherSession.rollBack();

        QVERIFY2(seen, "the change did not wait");
        QCOMPARE(marksWaiting, before);
        QCOMPARE(pendingWaiting, waiting);
        QCOMPARE(toldWaiting.marks, toldBefore);
        QCOMPARE(toldWaiting.busy, waiting);
        QVERIFY(toldWaiting.described);
        QVERIFY2(blueWaiting >= 6, qPrintable(QString::number(blueWaiting)));

        QCOMPARE(shownMarks(row), after);
        QCOMPARE(pendingBoxes(row), QString());
        const Told toldAfter = told(w->SBox, orders);
        QCOMPARE(toldAfter.marks, QString(after).remove(QLatin1Char('*')));
        QCOMPARE(toldAfter.busy, QString());
        QVERIFY(toldAfter.described);
        QCOMPARE(bluePixels(w->SBox->viewport()->grab().toImage(), w->SBox->boxRect(orders, box)),
                 0);
        QStringList onOrders;
        for (const QString& record : fx::describe(
                 fx::privilegeRecordsIn(w->session().dbMain(), w->session().trMain(), anna),
                 {fx::Part::Object, fx::Part::Privilege, fx::Part::Field, fx::Part::GrantOption}))
            if (record.startsWith(QLatin1String("ORDERS:")))
                onOrders << record;
        QCOMPARE(onOrders, held);
        QTRY_COMPARE(catcher.boxes().size(), cancel ? 1 : 0);
    }
};

KESTREL_TEST_MAIN(TestRowClicksLive)
#include "tst_rowclicks_live.moc"
