// The window never waits on the server: with the server stopped (SIGSTOP) in the middle of a
// reading, a click, a bulk action, a box's columns, an object's grantees and the preview of
// "Как у...", the window paints, its timers run and another window
// opens; after half a second Отмена is offered, and pressed, the statement is cancelled in the
// server or, when the server does not answer that either, the connection is dropped within the
// stated bound, the rows then showing nothing they cannot prove.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "PaintCounter.h"
#include "WindowWork.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "db/StatusVector.h"
#include "db/Transaction.h"
#include "support/AdminConnection.h"
#include "support/ConnectedWindow.h"
#include "support/OwnServer.h"
#include "support/TestServer.h"
#include "ui/Guarded.h"
#include "ui/RoleMembershipPanel.h"
#include "ui/ServerWait.h"
#include "ui/StatementLogPanel.h"
#include "ui/TfoConnect.h"
#include "ui/TfoCopyRights.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using kestrel::test::AdminConnection;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::OwnServer;
using kestrel::test::PaintCounter;
using kestrel::test::TestServer;

namespace {

// What a test saw while the window waited on the server, in milliseconds from the moment the
// server stopped answering (or the action began waiting).
struct Seen {
    qint64 offered = -1;   // the wait window with Отмена shown
    qint64 cancelled = -1; // Отмена pressed
    qint64 ended = -1;     // the action returned
    int ticks = 0;         // a timer's turns while Отмена was offered
    int paints = 0; // paints of another window opened meanwhile, while Отмена was offered
    bool otherShown = false;
};

// Watches the window while `action` runs: once `waiting()` turns true the clock starts; another
// window is opened; once Отмена is offered it is pressed 300 ms later.
Seen watch(ServerWait& serverWait, const std::function<bool()>& waiting,
           const std::function<void()>& action) {
    Seen seen;
    QElapsedTimer clock;
    PaintCounter paints;
    std::unique_ptr<QWidget> other;
    int ticksAtOffer = 0;
    int paintsAtOffer = 0;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (!clock.isValid()) {
            if (waiting())
                clock.start();
            return;
        }
        if (!other && clock.elapsed() >= 100) {
            other = std::make_unique<QWidget>();
            other->setObjectName(QStringLiteral("otherWindow"));
            other->resize(200, 100);
            other->show();
        }
        if (other && other->windowHandle() && other->windowHandle()->isExposed()) {
            seen.otherShown = true;
            other->update();
        }
        if (seen.offered < 0 && serverWait.window()) {
            seen.offered = clock.elapsed();
            ticksAtOffer = ticks;
            paintsAtOffer = paints.paints(QStringLiteral("otherWindow"));
        }
        if (seen.offered >= 0 && seen.cancelled < 0 && clock.elapsed() >= seen.offered + 300) {
            seen.ticks = ticks - ticksAtOffer;
            seen.paints = paints.paints(QStringLiteral("otherWindow")) - paintsAtOffer;
            seen.cancelled = clock.elapsed();
            auto* button = serverWait.window()->findChild<QPushButton*>("buCancelWait");
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    ticker.start(20);
    action();
    seen.ended = clock.isValid() ? clock.elapsed() : -1;
    return seen;
}

} // namespace

class TestServerWaitLive : public QObject {
    Q_OBJECT
    TestServer server;

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    // The server stops answering under each kind of work; the window answers throughout, Отмена
    // comes after about half a second, and pressed, drops the connection once the server has
    // not answered the cancel for ServerWait::AbortMilliseconds.
    void frozenServer_data() {
        QTest::addColumn<QString>("work");
        QTest::newRow("a reading") << "reading";
        QTest::newRow("a click") << "click";
        QTest::newRow("a bulk action") << "bulk";
        QTest::newRow("a box's columns") << "columns";
        QTest::newRow("an object's grantees") << "grantees";
        QTest::newRow("the preview of Как у...") << "copy";
    }
    void frozenServer() {
        QFETCH(QString, work);
        OwnServer own;
        const QString path = own.remotePath(QStringLiteral("frozen.fdb"));
        QStringList sql{"create table ORDERS (ID integer)", "grant select on ORDERS to ANNA",
                        "grant select on ORDERS to BORIS"};
        for (int i = 0; i < 400; ++i)
            sql << QStringLiteral("create table T%1 (ID integer)").arg(i, 3, 10, QLatin1Char('0'));
        AdminConnection::create(path, server.user(), own.password(), 1).run(sql);

        BoxCatcher catcher; // also for the lost connection's box at the window's end
        ConnectedWindow window(server);
        TfoMain* w = &window.main();
        window.connect(QString(), path, server.user(), own.password());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        window.show();
        ServerWait& serverWait = window.scope.serverWait;

        bool frozen = false;
        const auto freeze = [&] {
            own.freeze();
            frozen = true;
        };
        const std::function<bool()> waiting = [&] { return frozen; };
        std::function<void()> action;
        if (work == QLatin1String("reading")) {
            action = [&] {
                freeze();
                w->cbUser->setEditText(QStringLiteral("BORIS"));
                guarded([&] { w->cbUserChange(w->cbUser); })(); // as the user list's handler
                QVERIFY(w->working());                          // not waited for
                QVERIFY(kestrel::test::finishWork(*w));
            };
        } else if (work == QLatin1String("click")) {
            action = [&] {
                freeze();
                const QRect box = w->SBox->boxRect(window.rowOf("T001"), Box::S);
                QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {}, box.center());
                QVERIFY(w->working()); // not waited for
                QVERIFY(kestrel::test::finishWork(*w));
            };
        } else if (work == QLatin1String("columns")) {
            action = [&] {
                freeze();
                std::unique_ptr<QMenu> menu(w->boxMenu(window.rowOf("ORDERS"), Box::U));
                menu->findChild<QAction*>(QStringLiteral("miColumns"))->trigger();
                QVERIFY(w->working()); // the chooser waits for the columns, the window does not
                QVERIFY(!w->buSet->isEnabled());
                QVERIFY(kestrel::test::finishWork(*w));
            };
        } else if (work == QLatin1String("grantees")) {
            action = [&] {
                freeze();
                w->openObjectGrantees(window.rowOf("ORDERS"));
                QVERIFY(w->working());
                QVERIFY(!w->buSet->isEnabled());
                QVERIFY(kestrel::test::finishWork(*w));
                QCOMPARE(qApp->activeModalWidget(), nullptr); // not opened
            };
        } else if (work == QLatin1String("copy")) {
            // Frozen once the dialog has shown its first preview; another choice then waits,
            // the dialog locked meanwhile.
            action = [&] {
                QTimer::singleShot(0, w, [&] {
                    auto* dialog = qobject_cast<TfoCopyRights*>(qApp->activeModalWidget());
                    QVERIFY(dialog);
                    QVERIFY(kestrel::test::finishWork(*dialog));
                    QVERIFY(dialog->cbTemplate->count() >= 2);
                    freeze();
                    dialog->cbTemplate->setCurrentIndex(
                        dialog->cbTemplate->currentIndex() == 0 ? 1 : 0);
                    QVERIFY(dialog->working());
                    QVERIFY(!dialog->cbTemplate->isEnabled() && !dialog->buCancel->isEnabled());
                    QVERIFY(kestrel::test::finishWork(*dialog));
                    QVERIFY(!dialog->buOK->isEnabled()); // nothing to send after the failure
                    QTest::mouseClick(dialog->buCancel, Qt::LeftButton);
                });
                QTest::mouseClick(w->buCopyRights, Qt::LeftButton);
                QCOMPARE(qApp->activeModalWidget(), nullptr);
            };
        } else {
            // Frozen once the first block has gone through.
            QObject::connect(w->pbBulk, &QProgressBar::valueChanged, w, [&](int value) {
                if (value > 0 && !frozen)
                    freeze();
            });
            action = [&] {
                QTest::mouseClick(w->buTables, Qt::LeftButton);
                QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("sbS")),
                                  Qt::LeftButton);
                QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
            };
        }
        const Seen seen = watch(serverWait, waiting, action);
        own.thaw();

        QVERIFY2(seen.offered >= ServerWait::BusyMilliseconds - 150 && seen.offered < 1500,
                 qPrintable(QString::number(seen.offered)));
        QVERIFY2(seen.ticks >= 5, qPrintable(QString::number(seen.ticks)));
        QVERIFY(seen.otherShown);
        QVERIFY2(seen.paints >= 1, qPrintable(QString::number(seen.paints)));
        const qint64 afterCancel = seen.ended - seen.cancelled;
        QVERIFY2(seen.cancelled > 0 && afterCancel >= ServerWait::AbortMilliseconds - 100 &&
                     afterCancel < ServerWait::AbortMilliseconds + 2000,
                 qPrintable(QString::number(afterCancel)));
        QCOMPARE(serverWait.window(), nullptr);
        QVERIFY(!serverWait.waiting());

        // Told as a lost connection; the rows then take no click, under the note that says why.
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts()[0].endsWith(QStringLiteral("\r\n") + db::lostConnectionNote()),
                 qPrintable(catcher.texts()[0]));
        QTRY_VERIFY(!w->SBox->isEnabled());
        QVERIFY(w->laConnectionLost->isVisible());
        if (work == QLatin1String("click"))
            QVERIFY(!w->session().rows().at(window.rowOf("T001")).checked(Box::S)); // put back
        QVERIFY(!w->bulkRunning());
        QVERIFY(w->buConnect->isEnabled());
    }

    // A connection attempt to a server that has stopped answering is not waited for: the
    // dialog and the window are locked by the work rule, the main window paints and About opens
    // over it; Отмена, offered after about half a second, ends the attempt at once (the attach
    // abandoned), told as cancelled; the dialog stays, nothing is connected, and once the server
    // runs again the same OK connects. A second OK while the attempt is out does nothing.
    void cancelledConnectLeavesNoConnection() {
        OwnServer own;
        const QString path = own.remotePath(QStringLiteral("late.fdb"));
        AdminConnection::create(path, server.user(), own.password(), 1)
            .run(QStringLiteral("create table ORDERS (ID integer)"));
        BoxCatcher catcher;
        ConnectedWindow window(server);
        window.show();
        TfoMain& w = window.main();
        window.scope.type(QString(), path, server.user(), own.password());
        TfoConnect& dialog = window.dialog();
        PaintCounter painted;
        bool frozen = false;
        bool locked = false;
        bool aboutShown = false;
        int mainPaints = 0;
        const Seen seen = watch(
            window.scope.serverWait, [&] { return frozen; },
            [&] {
                own.freeze();
                frozen = true;
                dialog.buOKClick(dialog.buOK);
                QVERIFY(dialog.connecting()); // not waited for
                QVERIFY(w.working() && w.busy());
                locked = !dialog.buOK->isEnabled() && !dialog.cbDBPath->isEnabled() &&
                         !w.buConnect->isEnabled() && w.buInfo->isEnabled();
                dialog.buOKClick(dialog.buOK); // nothing: one attempt at a time
                const int paintsBefore = painted.paints(QStringLiteral("foMain"));
                QTimer::singleShot(100, &w, [&] {
                    QTimer::singleShot(100, &w, [&] {
                        for (QWidget* top : QApplication::topLevelWidgets())
                            if (top->objectName() == QLatin1String("foAbout") && top->isVisible()) {
                                aboutShown = true;
                                static_cast<QDialog*>(top)->reject();
                            }
                        w.update();
                    });
                    QTest::mouseClick(w.buInfo, Qt::LeftButton); // About, until it is closed
                });
                QVERIFY(QTest::qWaitFor([&] { return !dialog.connecting(); }, 10000));
                mainPaints = painted.paints(QStringLiteral("foMain")) - paintsBefore;
            });
        QVERIFY(locked);
        QVERIFY(aboutShown);
        QVERIFY2(mainPaints >= 1, qPrintable(QString::number(mainPaints)));
        QVERIFY2(seen.offered >= ServerWait::BusyMilliseconds - 150 && seen.offered < 1500,
                 qPrintable(QString::number(seen.offered)));
        QVERIFY2(seen.cancelled > 0 && seen.ended - seen.cancelled < 1000,
                 qPrintable(QString::number(seen.ended - seen.cancelled)));
        QVERIFY(seen.otherShown);
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts()[0].contains(QStringLiteral("Соединение отменено")),
                 qPrintable(catcher.texts()[0]));
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        QVERIFY(!w.session().dbMain().connected());
        QVERIFY(dialog.buOK->isEnabled());
        QVERIFY(w.buConnect->isEnabled());
        QVERIFY(!w.busy());

        own.thaw();
        QVERIFY(kestrel::test::connectAndFinish(dialog, w));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(w.session().dbMain().connected());
        QVERIFY(window.rowOf(QStringLiteral("ORDERS")) >= 0);
        QCOMPARE(catcher.boxes().size(), 1);
    }

    // A connection attempt whose reading keeps the server busy (a security database whose USERS
    // is a view over a procedure that counts for a long time): Отмена cancels the reading in
    // the server at once; the attempt ends, told as cancelled, with nothing connected.
    void cancelledConnectReading() {
        const QString slow = server.remotePath(server.uniqueFileName(QStringLiteral("slow")));
        AdminConnection::create(slow, server.user(), server.password(), 1)
            .run({QStringLiteral("create procedure SLOW returns (USER_NAME varchar(128)) as "
                                 "declare variable I integer = 0; begin "
                                 "while (I < 2000000000) do I = I + 1; "
                                 "USER_NAME = 'ANNA'; suspend; end"),
                  QStringLiteral("create view USERS (USER_NAME) as select USER_NAME from SLOW")});
        BoxCatcher catcher;
        ConnectedWindow window(server);
        TfoMain& w = window.main();
        const QString working = server.remotePath(server.uniqueFileName(QStringLiteral("work")));
        AdminConnection::create(working, server.user(), server.password(), 1)
            .run(QStringLiteral("create table ORDERS (ID integer)"));
        window.scope.type(slow, working, server.user(), server.password());
        TfoConnect& dialog = window.dialog();
        bool asked = false;
        const Seen seen = watch(
            window.scope.serverWait, [&] { return asked; },
            [&] {
                asked = true;
                dialog.buOKClick(dialog.buOK);
                QVERIFY(QTest::qWaitFor([&] { return !dialog.connecting(); }, 20000));
            });
        QVERIFY2(seen.cancelled > 0 && seen.ended - seen.cancelled < 1500,
                 qPrintable(QStringLiteral("%1 %2").arg(seen.cancelled).arg(seen.ended)));
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts()[0].contains(QStringLiteral("cancel")),
                 qPrintable(catcher.texts()[0]));
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        QVERIFY(!w.session().dbISC4().connected());
        QVERIFY(!w.session().dbMain().connected());
        QCOMPARE(w.session().rows().count(), 0);
        QVERIFY(!w.busy());
    }

    // A click's statement waits on another session's change of the same rights; Отмена cancels
    // it in the server at once: the click is refused as cancelled, the box stays as the server
    // holds it, and the connection goes on serving.
    void cancelledClickKeepsTheConnection() {
        BoxCatcher catcher;
        ConnectedWindow window(server);
        TfoMain* w = &window.main();
        window.connectFresh(QString(), {{"grant select on ORDERS to ANNA"}, 1});
        if (QTest::currentTestFailed())
            return;
        window.show();
        db::Database other;
        other.setDatabaseName(window.working());
        other.setLogin(server.user(), server.password());
        other.setConnected(true);
        db::Transaction otherWork(other);
        otherWork.setActive(true);
        db::Statement revoke(other, otherWork);
        revoke.sql() << "revoke select on ORDERS from ANNA";
        revoke.execQuery();

        bool clicking = false;
        const int orders = window.rowOf("ORDERS");
        QVERIFY(w->session().rows().at(orders).checked(Box::S));
        const Seen seen = watch(
            window.scope.serverWait, [&] { return clicking; },
            [&] {
                clicking = true;
                const QRect box = w->SBox->boxRect(orders, Box::S);
                QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {}, box.center());
                QVERIFY(kestrel::test::finishWork(*w));
            });
        otherWork.setActive(false);

        QVERIFY2(seen.cancelled > 0 && seen.ended - seen.cancelled < 1500,
                 qPrintable(QStringLiteral("%1 %2").arg(seen.cancelled).arg(seen.ended)));
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts()[0].contains(QStringLiteral("cancel")),
                 qPrintable(catcher.texts()[0]));
        QVERIFY(w->session().rows().at(orders).checked(Box::S));
        QVERIFY(w->SBox->isEnabled());
        QVERIFY(!w->session().connectionLost());
        // Served again: the same click now goes through.
        const QRect box = w->SBox->boxRect(orders, Box::S);
        QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(kestrel::test::finishWork(*w));
        QVERIFY(!w->session().rows().at(orders).checked(Box::S));
        QCOMPARE(catcher.boxes().size(), 1);
    }

    // A role's box in the role list, revoking a membership another session is changing, waits
    // on it; the window stays locked by the work rule meanwhile, Отмена cancels the statement in
    // the server: refused as cancelled, the box ticked again as the server holds it, and the
    // window takes the same click once the other session has let go.
    void cancelledMembershipKeepsTheConnection() {
        BoxCatcher catcher;
        ConnectedWindow window(server);
        TfoMain* w = &window.main();
        window.connectFresh(QString(), {{"create role R_HR", "grant R_HR to ANNA"}, 1});
        if (QTest::currentTestFailed())
            return;
        window.show();
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        AdminConnection other(window.working(), server.user(), server.password());
        other.runUncommitted({"revoke R_HR from ANNA"});

        QListWidget* roles = w->paRoles->lbRoles;
        const auto item = [&] {
            for (int i = 0; i < roles->count(); ++i)
                if (roles->item(i)->data(Qt::UserRole).toString() == QLatin1String("R_HR"))
                    return roles->item(i);
            return static_cast<QListWidgetItem*>(nullptr);
        };
        const auto clickRole = [&] {
            QStyleOptionViewItem option;
            option.initFrom(roles->viewport());
            option.rect = roles->visualItemRect(item());
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect box = roles->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                             &option, roles);
            QTest::mouseClick(roles->viewport(), Qt::LeftButton, {}, box.center());
        };
        QVERIFY(item());
        QCOMPARE(item()->checkState(), Qt::Checked);
        const int logged = w->session().log().count();
        bool clicking = false;
        const Seen seen = watch(
            window.scope.serverWait, [&] { return clicking; },
            [&] {
                clicking = true;
                clickRole();
                // Not waited for: the window is locked by its rule until the answer.
                QVERIFY(w->working());
                QVERIFY(!roles->isEnabled());
                QVERIFY(!w->buSet->isEnabled());
                QVERIFY(w->buInfo->isEnabled());
                QVERIFY(kestrel::test::finishWork(*w));
            });

        QVERIFY2(seen.offered >= ServerWait::BusyMilliseconds - 150 && seen.offered < 1500,
                 qPrintable(QString::number(seen.offered)));
        QVERIFY2(seen.ticks >= 5, qPrintable(QString::number(seen.ticks)));
        QVERIFY2(seen.cancelled > 0 && seen.ended - seen.cancelled < 1500,
                 qPrintable(QStringLiteral("%1 %2").arg(seen.cancelled).arg(seen.ended)));
        QCOMPARE(window.scope.serverWait.window(), nullptr);
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts()[0].contains(QStringLiteral("cancel")),
                 qPrintable(catcher.texts()[0]));
        QCOMPARE(w->session().log().count(), logged + 1);
        QCOMPARE(w->session().log().at(logged).outcome, session::StatementOutcome::Refused);
        QCOMPARE(item()->checkState(), Qt::Checked);
        QVERIFY(roles->isEnabled());
        QVERIFY(w->buSet->isEnabled());
        QVERIFY(!w->session().connectionLost());

        // Served again: once the other session has rolled back, the same click goes through.
        other.rollBack();
        clickRole();
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(item()->checkState(), Qt::Unchecked);
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(w->session().log().count(), logged + 2);
        QCOMPARE(w->session().log().at(logged + 1).statement,
                 w->session().log().at(logged).statement);
        QCOMPARE(w->session().log().at(logged + 1).outcome, session::StatementOutcome::Done);
    }

    // Clear on every row (ANNA holds S on four) waits on a right another session is changing:
    // "Ожидание ответа сервера..." comes after about half a second, and Отмена ends the action at
    // once, with no failure box: the server undoes the block in flight, which the log tells as
    // refused, and nothing is sent after it; the rows show what the server holds, and the
    // connection serves on. (Sent again one by one, the block's revoke on CUSTOMER would go out
    // after Отмена.)
    void cancelledBulkSendsNothingMore() {
        BoxCatcher catcher;
        ConnectedWindow window(server);
        TfoMain* w = &window.main();
        const QStringList tables{"CUSTOMER", "CUSTOMER_LIST", "ORDERS", "PRODUCT"};
        QStringList grants;
        for (const QString& table : tables)
            grants << QStringLiteral("grant select on %1 to ANNA").arg(table);
        window.connectFresh(QString(), {grants, 1});
        if (QTest::currentTestFailed())
            return;
        window.show();
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        AdminConnection other(window.working(), server.user(), server.password());
        other.runUncommitted({"revoke select on ORDERS from ANNA"});

        QTest::mouseClick(w->buTables, Qt::LeftButton);
        QTest::mouseClick(w->sbS, Qt::LeftButton);
        ServerWait& serverWait = window.scope.serverWait;
        const int logged = w->session().log().count();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(w->buClear, Qt::LeftButton);
        QVERIFY(w->bulkRunning()); // the window does not wait
        QTRY_VERIFY_WITH_TIMEOUT(serverWait.window(), 3000);
        const qint64 offered = clock.elapsed();
        QVERIFY2(offered >= ServerWait::BusyMilliseconds - 150 && offered < 1500,
                 qPrintable(QString::number(offered)));
        QCOMPARE(serverWait.window()->findChild<QLabel*>("laServerWait")->text(),
                 QStringLiteral("Ожидание ответа сервера..."));
        QTest::mouseClick(serverWait.window()->findChild<QPushButton*>("buCancelWait"),
                          Qt::LeftButton);
        const qint64 cancelled = clock.elapsed();
        QVERIFY(QTest::qWaitFor([&] { return !w->bulkRunning(); }, 5000));
        QVERIFY2(clock.elapsed() - cancelled < 1000,
                 qPrintable(QString::number(clock.elapsed() - cancelled)));
        QCOMPARE(serverWait.window(), nullptr);
        QCOMPARE(catcher.texts(), QStringList{});

        // The block's four revokes, refused as cancelled, and nothing else.
        const QList<session::LoggedStatement>& entries = w->session().log().entries();
        QCOMPARE(entries.size() - logged, tables.size());
        for (int i = 0; i < tables.size(); ++i) {
            const session::LoggedStatement& entry = entries[logged + i];
            QVERIFY2(entry.statement.contains(tables[i]), qPrintable(entry.statement));
            QCOMPARE(entry.outcome, session::StatementOutcome::Refused);
            QVERIFY2(entry.message.contains(QStringLiteral("cancel")), qPrintable(entry.message));
        }
        for (const QString& table : tables)
            QVERIFY2(w->session().rows().at(window.rowOf(table)).checked(Box::S),
                     qPrintable(table));
        QVERIFY(!w->session().connectionLost());
        QVERIFY(w->buClear->isEnabled());

        // Once the other session has rolled back, Kestrel's commit leaves ANNA all four, and
        // the same Clear goes through.
        other.rollBack();
        QTest::mouseClick(w->paLog->buCommit, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(catcher.texts(), QStringList{});
        QCOMPARE(other.column("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'ANNA' "
                              "and RDB$PRIVILEGE = 'S'"),
                 QStringList{QString::number(tables.size())});
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buClear));
        QCOMPARE(catcher.texts(), QStringList{});
        for (const QString& table : tables)
            QVERIFY(!w->session().rows().at(window.rowOf(table)).checked(Box::S));
    }
};

KESTREL_TEST_MAIN(TestServerWaitLive)
#include "tst_serverwait_live.moc"
