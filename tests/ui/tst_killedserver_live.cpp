// The server of the working database dies under the main window (SIGKILL of a server of the
// test's own): the next tick tells that the connection is lost and the uncommitted work rolled
// back; the next connection attempt, to a database on the suite's server, asks about the lost
// statements, and the connection then made shows that database's state.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "db/StatusVector.h"
#include "editor/DdlPrivilege.h"
#include "support/AdminConnection.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/OwnServer.h"
#include "support/TestServer.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using kestrel::test::AdminConnection;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::ConnectScope;
using kestrel::test::OwnServer;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

class TestKilledServerLive : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;

    int rowOf(const QString& name) const { return window->rowOf(name); }
    // True once the server has answered.
    bool clickBox(const QString& name, Box box) {
        const QRect rect = w->SBox->boxRect(rowOf(name), box);
        QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {}, rect.center());
        return kestrel::test::finishWork(*w);
    }
    bool checked(const QString& name, Box box) const {
        return w->session().rows().at(rowOf(name)).checked(box);
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }
    void cleanup() {
        BoxCatcher closer; // a failed test may leave the lost connection, whose end shows a box
        window.reset();
        w = nullptr;
    }

    void killedServer() {
        QElapsedTimer time;
        time.start();
        OwnServer own;
        const QString doomed = own.remotePath(QStringLiteral("doomed.fdb"));
        AdminConnection::create(doomed, server.user(), own.password(), 1)
            .run({"create table CUSTOMER (ID integer)", "create table ORDERS (ID integer)",
                  "grant select on CUSTOMER to ANNA"});
        const QString next = server.remotePath(server.uniqueFileName(QStringLiteral("next")));
        fx::createWorkingDatabase(server, next, 1);
        fx::runSql(server, next, {"grant update on PRODUCT to ANNA"});

        // The users come from each working database itself: ANNA is the first of them.
        window = std::make_unique<ConnectedWindow>(server);
        ConnectScope& scope = window->scope;
        w = &window->main();
        window->connect(QString(), doomed, server.user(), own.password());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        window->show();
        BoxCatcher catcher;
        QVERIFY(clickBox("ORDERS", Box::S));
        QVERIFY(checked("ORDERS", Box::S));
        QCOMPARE(catcher.texts(), QStringList());

        own.kill();
        QVERIFY(clickBox("ORDERS", Box::I));
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Kestrel"));
        QVERIFY2(catcher.texts()[0].endsWith(QStringLiteral("\r\n") + db::lostConnectionNote()),
                 qPrintable(catcher.texts()[0]));
        QVERIFY(!checked("ORDERS", Box::I)); // put back
        QVERIFY(checked("CUSTOMER", Box::S));
        // Known lost, the rows no longer pretend: they take no click, under a note that says why.
        QTRY_VERIFY(!w->SBox->isEnabled());
        QVERIFY(w->laConnectionLost->isVisible());
        QCOMPARE(w->laConnectionLost->text(), TfoMain::connectionLostText());
        QVERIFY(w->laConnectionLost->geometry().intersects(w->SBox->geometry()));
        QVERIFY(clickBox("CUSTOMER", Box::S));
        QVERIFY(checked("CUSTOMER", Box::S));
        QCOMPARE(catcher.boxes().size(), 1);

        // The next attempt commits the old work first: refused, as the connection is gone, and
        // the question names the statement the server rolled back; No leaves it lost, and the
        // attempt ends there, with no connection left behind.
        scope.type(QString(), next, server.user(), server.password());
        scope.dialog->setResult(0);
        catcher.answer = QMessageBox::No;
        QElapsedTimer attempt;
        attempt.start();
        QVERIFY(test::connectAndFinish(*scope.dialog, *w));
        QCOMPARE(catcher.boxes().size(), 2);
        const BoxCatcher::Box question = catcher.boxes()[1];
        QCOMPARE(question.icon, QMessageBox::Question);
        QVERIFY2(question.text.contains(db::lostConnectionNote()), qPrintable(question.text));
        QVERIFY2(question.text.contains(QStringLiteral("grant Select on ORDERS")),
                 qPrintable(QString(question.text).replace("\r\n", " / ")));
        QVERIFY2(attempt.elapsed() < 10000, qPrintable(QString::number(attempt.elapsed())));
        QCOMPARE(scope.dialog->result(), 0);
        QVERIFY(!w->session().dbMain().connected());
        QCOMPARE(w->session().rows().count(), 0);

        // Pressed again, OK connects to the new database, whose rows are read from it.
        scope.dialog->edPassword->setText(server.password());
        QVERIFY(test::connectAndFinish(*scope.dialog, *w));
        QCOMPARE(scope.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(catcher.boxes().size(), 2);
        QCOMPARE(w->laDBPath->text(), next);
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        QCOMPARE(w->session().rows().count(),
                 6 + int(editor::ddlPrivilegeCaptions(w->session().odsMajorVersion()).size()));
        QVERIFY(w->SBox->isEnabled());
        QVERIFY(!w->laConnectionLost->isVisible());
        QVERIFY(checked("PRODUCT", Box::U));
        QVERIFY(!checked("ORDERS", Box::S) && !checked("CUSTOMER", Box::S));
        QVERIFY(clickBox("ORDERS", Box::I));
        QVERIFY(checked("ORDERS", Box::I));
        w->disconnectDatabases();
        QCOMPARE(fx::privilegesOf(server, next, "ANNA"), (QSet<QString>{"PRODUCT:U", "ORDERS:I"}));
        QCOMPARE(catcher.boxes().size(), 2);
        qInfo("killed server: %lld ms", time.elapsed());
    }
};

KESTREL_TEST_MAIN(TestKilledServerLive)
#include "tst_killedserver_live.moc"
