// The window of an object's grantees, through the real main window connected to the private
// server: opened by Enter on a row and from the name's context menu, it lists the object's
// grantees; a click there is sent, logged, exact in RDB$USER_PRIVILEGES and shows in the main
// row; a grantee typed into it is added and granted to.
#include "BoxCatcher.h"
#include "ConnectFixture.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "db/StatusVector.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/TfoMain.h"
#include "ui/TfoObjectGrantees.h"
#include "ui/rows/RowScrollBox.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectScope;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

class TestObjectGranteesLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    QString working;
    std::unique_ptr<ConnectScope> scope;
    TfoMain* w = nullptr;

    // A fresh working database with `grants`, the main window connected to it, shown; the
    // rows show ANNA's privileges.
    void connectWith(const QStringList& grants) {
        working = server.remotePath(server.uniqueFileName(QStringLiteral("objgr")));
        fx::createWorkingDatabase(server, working, 1);
        fx::runSql(server, working, grants, 1);
        scope = std::make_unique<ConnectScope>();
        w = scope->main.get();
        scope->type(security, working, server.user(), server.password());
        QVERIFY(test::connectAndFinish(*scope->dialog, *w));
        QCOMPARE(scope->dialog->result(), int(QDialog::Accepted));
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QTRY_VERIFY(w->isActiveWindow());
    }

    int rowOf(const QString& name) const {
        const editor::RowList& rows = w->session().rows();
        for (int i = 0; i < rows.count(); ++i)
            if (rows.at(i).laTableName.caption.trimmed() == name)
                return i;
        return -1;
    }

    // Runs `use` on the grantees' window once `open` has shown it modally (its grantees read
    // first, the main window not waiting), then closes it.
    void inWindow(const std::function<void()>& open,
                  const std::function<void(TfoObjectGrantees&)>& use) {
        bool seen = false;
        bool closed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, this, [&] {
            auto* window = qobject_cast<TfoObjectGrantees*>(qApp->activeModalWidget());
            if (!window || seen)
                return;
            seen = true;
            poll.stop();
            use(*window);
            QVERIFY(kestrel::test::finishWork(*window));
            QTest::mouseClick(window->buClose, Qt::LeftButton);
            closed = true;
        });
        poll.start();
        open();
        QTRY_VERIFY_WITH_TIMEOUT(closed && !qApp->activeModalWidget(), 30000);
        QVERIFY(kestrel::test::finishWork(*w));
    }

    static QStringList captions(const TfoObjectGrantees& window) {
        QStringList result;
        const editor::RowList* rows = window.SBox->rows();
        for (int i = 0; i < rows->count(); ++i)
            result << rows->at(i).laTableName.caption;
        return result;
    }
    static int rowIn(const TfoObjectGrantees& window, const QString& caption) {
        return captions(window).indexOf(caption);
    }
    // A click on a box of the grantees' window, answered by the server.
    void clickBox(TfoObjectGrantees& window, int index, editor::Box box) {
        const QPoint at = window.SBox->boxRect(index, box).center();
        QTest::mouseClick(window.SBox->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(kestrel::test::finishWork(*w));
    }

    QStringList recordsOf(const QString& object) {
        return fx::readColumnIn(
            w->session().dbMain(), w->session().trMain(),
            QStringLiteral("select trim(RDB$USER) || ':' || "
                           "trim(RDB$PRIVILEGE) as VALUE_ from RDB$USER_PRIVILEGES "
                           "where RDB$RELATION_NAME = '%1' and RDB$USER <> "
                           "'SYSDBA' order by 1")
                .arg(object));
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"JOHN", "ANNA", "BOB"});
    }
    void cleanup() {
        BoxCatcher closer;
        scope.reset();
        w = nullptr;
    }

    // Enter on ORDERS (its name pressed) opens the window of its grantees; a click on ANNA's Delete
    // box there is one logged statement, exact in the table, and the main row (ANNA's) shows it.
    void enterOpensTheWindowAndAClickShowsInTheMainRow() {
        connectWith({"grant select on ORDERS to ANNA", "grant insert on ORDERS to BOB",
                     "grant execute on procedure ADD_ORDER to BOB",
                     "grant select on ORDERS to procedure ADD_ORDER"});
        const int orders = rowOf("ORDERS");
        // A press on the name gives the row the focus, so that Enter acts on it.
        QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {},
                          w->SBox->labelRect(orders).center());
        QCOMPARE(w->SBox->focusBox().index, orders);
        const int logged = w->session().log().count();
        inWindow([&] { QTest::keyClick(w->SBox, Qt::Key_Return); },
                 [&](TfoObjectGrantees& window) {
                     QCOMPARE(window.laObject->text(),
                              QStringLiteral("Права на ORDERS (таблица или представление)"));
                     QCOMPARE(captions(window),
                              (QStringList{"ADD_ORDER  — процедура", "ANNA  — пользователь",
                                           "BOB  — пользователь", "SYSDBA  — пользователь"}));
                     const int anna = rowIn(window, "ANNA  — пользователь");
                     QVERIFY(window.SBox->rows()->at(anna).checked(editor::Box::S));
                     clickBox(window, anna, editor::Box::D);
                     QVERIFY(window.SBox->rows()->at(anna).checked(editor::Box::D));
                 });
        QCOMPARE(w->session().log().count(), logged + 1);
        QCOMPARE(w->session().log().at(logged).statement.simplified(),
                 QStringLiteral("grant Delete on ORDERS to ANNA"));
        QCOMPARE(recordsOf("ORDERS"), (QStringList{"ADD_ORDER:S", "ANNA:D", "ANNA:S", "BOB:I"}));
        QVERIFY(w->session().rows().at(orders).checked(editor::Box::D));
    }

    // Closed while a box's change is out at the server, the window stays until the change has
    // been answered (its rows are still there for the answer), then closes: the change is sent
    // and logged, the main row shows it, and the cursor is normal again.
    void closedWhileAChangeIsOut() {
        connectWith({"grant select on ORDERS to ANNA"});
        const int orders = rowOf("ORDERS");
        const int logged = w->session().log().count();
        inWindow([&] { w->openObjectGrantees(orders); },
                 [&](TfoObjectGrantees& window) {
                     const int anna = rowIn(window, "ANNA  — пользователь");
                     QTest::mouseClick(window.SBox->viewport(), Qt::LeftButton, {},
                                       window.SBox->boxRect(anna, editor::Box::U).center());
                     QVERIFY(window.working()); // the close below waits for it
                 });
        QCOMPARE(w->session().log().count(), logged + 1);
        QCOMPARE(w->session().log().at(logged).statement.simplified(),
                 QStringLiteral("grant Update on ORDERS to ANNA"));
        QVERIFY(w->session().rows().at(orders).checked(editor::Box::U));
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A screen reader hears the window's list by its own name, and each grantee's line with
    // the grantee's kind as the line's caption shows it, not the object's kind.
    void toldToScreenReaders() {
        connectWith({"create role R_SALES", "grant select on ORDERS to R_SALES",
                     "grant select on ORDERS to PUBLIC", "grant select on ORDERS to ANNA",
                     "grant select on ORDERS to procedure ADD_ORDER"});
        inWindow([&] { w->openObjectGrantees(rowOf("ORDERS")); },
                 [&](TfoObjectGrantees& window) {
                     QAccessibleInterface* list =
                         QAccessible::queryAccessibleInterface(window.SBox);
                     QVERIFY(list);
                     QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Получатели прав"));
                     QStringList lines;
                     for (int i = 0; i < list->childCount(); ++i)
                         lines << list->child(i)->text(QAccessible::Name) + " / " +
                                      list->child(i)->text(QAccessible::Description);
                     QCOMPARE(lines, (QStringList{"ADD_ORDER  — процедура / процедура",
                                                  "ANNA  — пользователь / пользователь",
                                                  "PUBLIC  — все пользователи / все пользователи",
                                                  "R_SALES  — роль / роль",
                                                  "SYSDBA  — пользователь / пользователь"}));
                 });
        // The main window's rows keep theirs.
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(w->SBox);
        QCOMPARE(rows->text(QAccessible::Name), QStringLiteral("Объекты базы данных"));
        QCOMPARE(rows->child(rowOf("ORDERS"))->text(QAccessible::Description),
                 QStringLiteral("таблица или представление"));
    }

    // The connection is cut behind the program's back while the window is open: the click that
    // finds it gone is refused with the server's text, and from then on neither the window's
    // boxes nor its adding line take anything, under the main window's note; Close still closes.
    void lostConnectionStopsTheWindow() {
        connectWith({"grant select on ORDERS to ANNA"});
        const int logged = w->session().log().count();
        BoxCatcher catcher;
        inWindow(
            [&] { w->openObjectGrantees(rowOf("ORDERS")); },
            [&](TfoObjectGrantees& window) {
                const int anna = rowIn(window, "ANNA  — пользователь");
                fx::killOtherAttachments(server, working);
                clickBox(window, anna, editor::Box::D);
                QTRY_COMPARE(catcher.boxes().size(), 1);
                QVERIFY2(catcher.texts()[0].contains(db::lostConnectionNote()),
                         qPrintable(catcher.texts()[0]));
                QTRY_VERIFY(!window.SBox->isEnabled());
                QVERIFY(window.laConnectionLost->isVisible());
                QCOMPARE(window.laConnectionLost->text(), TfoMain::connectionLostText());
                QVERIFY(window.laConnectionLost->geometry().intersects(window.SBox->geometry()));
                for (QWidget* control :
                     std::initializer_list<QWidget*>{window.edGrantee, window.cbKind, window.buAdd})
                    QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
                QVERIFY(window.buClose->isEnabled());
                // Neither a click, nor Space, nor a typed grantee sends anything.
                clickBox(window, anna, editor::Box::S);
                QTest::keyClick(window.SBox, Qt::Key_Space);
                window.edGrantee->setText("BOB");
                QTest::keyClick(window.edGrantee, Qt::Key_Return);
                QTest::mouseClick(window.buAdd, Qt::LeftButton);
                QCOMPARE(captions(window),
                         (QStringList{"ANNA  — пользователь", "SYSDBA  — пользователь"}));
                QVERIFY(window.SBox->rows()->at(anna).checked(editor::Box::S));
                QCOMPARE(catcher.boxes().size(), 1);
            });
        QCOMPARE(w->session().log().count(), logged + 1); // the refused one
        QVERIFY(!w->SBox->isEnabled());
        w->disconnectDatabases(); // the lost connection's commit fails too, shown while caught
    }

    // The name's context menu offers the window (enabled for an object, not for a DDL
    // privilege's row); a grantee typed there is added, granted to, and kept apart from the
    // procedure of the same name.
    void menuOpensTheWindowAndAGranteeIsAdded() {
        connectWith({"grant execute on procedure GET_CUSTOMER to procedure ADD_ORDER"});
        const int procedure = rowOf("GET_CUSTOMER");
        std::unique_ptr<QMenu> ddl(w->labelMenu(rowOf("CREATE TABLE")));
        QVERIFY(!ddl->findChild<QAction*>("miObjectGrantees")->isEnabled());
        std::unique_ptr<QMenu> menu(w->labelMenu(procedure));
        QAction* item = menu->findChild<QAction*>("miObjectGrantees");
        QVERIFY(item && item->isEnabled());
        QVERIFY(w->labelHint(procedure).startsWith("GET_CUSTOMER\nпроцедура\n"));
        inWindow([&] { item->trigger(); },
                 [&](TfoObjectGrantees& window) {
                     QCOMPARE(captions(window),
                              (QStringList{"ADD_ORDER  — процедура", "SYSDBA  — пользователь"}));
                     // The completion offers every grantee with its kind; choosing one
                     // sets the kind.
                     QTest::keyClicks(window.edGrantee, "add_");
                     // The routines come once read, off the window's thread.
                     const auto entries = [&] {
                         QAbstractItemModel* offered = window.granteeCompleter->completionModel();
                         QStringList found;
                         for (int i = 0; i < offered->rowCount(); ++i)
                             found << offered->index(i, 0).data().toString();
                         return found;
                     };
                     QTRY_VERIFY2(entries().contains("ADD_ORDER  — процедура"),
                                  qPrintable(entries().join(", ")));
                     window.cbKind->setCurrentIndex(0); // a user
                     window.edGrantee->setText("add_order");
                     QTest::mouseClick(window.buAdd, Qt::LeftButton);
                     QVERIFY(kestrel::test::finishWork(window));
                     QCOMPARE(captions(window),
                              (QStringList{"ADD_ORDER  — пользователь", "ADD_ORDER  — процедура",
                                           "SYSDBA  — пользователь"}));
                     QCOMPARE(window.SBox->focusBox().index, 0);
                     QTest::keyClick(window.SBox, Qt::Key_Space);
                     QVERIFY(kestrel::test::finishWork(*w));
                     QVERIFY(window.SBox->rows()->at(0).checked(editor::Box::X));
                 });
        QCOMPARE(recordsOf("GET_CUSTOMER"), (QStringList{"ADD_ORDER:X", "ADD_ORDER:X"}));
        QCOMPARE(w->session().host().sent().last().simplified(),
                 QStringLiteral("grant Execute on procedure GET_CUSTOMER to ADD_ORDER"));
    }
};

KESTREL_TEST_MAIN(TestObjectGranteesLive)
#include "tst_objectgrantees_live.moc"
