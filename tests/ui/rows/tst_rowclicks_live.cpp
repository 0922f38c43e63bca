// Clicks on the drawn boxes of the main window's rows, filled by the connection sequence from the
// private server: the click reaches the server, the hourglass comes and goes, and a statement
// that is refused (by the server or before it is sent) shows its message in the program's error
// box, with the boxes back as they were and the cursor normal.
#include "../BoxCatcher.h"
#include "../KestrelTestMain.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QTest>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

Q_DECLARE_METATYPE(kestrel::editor::Box)

class TestRowClicksLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;

    int rowOf(const QString& name) const { return window->rowOf(name); }

    // A left click on the drawn box, through the window as the platform delivers it, so that a
    // failure reaches the application's catch point.
    void clickBox(int row, Box box) {
        const QPoint at = w->SBox->boxRect(row, box).center() + QPoint(-3, 0);
        const QPoint inWindow = w->SBox->viewport()->mapTo(w, at);
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, inWindow);
    }

    QSet<QString> committed(const QString& grantee) {
        w->session().trMain.commit();
        w->session().trMain.setActive(true);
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
        QVERIFY(!w->session().rows.updating());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        window.reset();
        w = nullptr;
    }

    // A ticked box grants, an unticked one revokes; the cursor is normal after each.
    void clickReachesTheServer() {
        const int customer = rowOf(QStringLiteral("CUSTOMER"));
        QVERIFY(customer >= 0);
        BoxCatcher catcher;
        clickBox(customer, Box::U);
        QVERIFY(w->session().rows.at(customer).checked(Box::U));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(committed(QStringLiteral("ANNA")),
                 (QSet<QString>{QStringLiteral("CUSTOMER:U"), QStringLiteral("ORDERS:S")}));

        const int orders = rowOf(QStringLiteral("ORDERS"));
        QVERIFY(w->session().rows.at(orders).checked(Box::S)); // loaded by the connection sequence
        clickBox(orders, Box::S);
        QCOMPARE(committed(QStringLiteral("ANNA")), QSet<QString>{QStringLiteral("CUSTOMER:U")});
        QVERIFY(catcher.boxes().isEmpty());
    }

    // The statement names the grantee the rows were read for, not whatever the user list's
    // text has become since (set from code here, so nothing is read).
    void clickNamesTheGranteeRead() {
        w->cbUser->setEditText(QStringLiteral("BOB"));
        clickBox(rowOf(QStringLiteral("CUSTOMER")), Box::S);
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
        const int row = rowOf(object);
        QVERIFY(row >= 0);
        const QSet<QString> before = committed(user.section(u' ', 0, 0));

        BoxCatcher catcher;
        clickBox(row, box);
        QTRY_COMPARE(catcher.boxes().size(), 1);
        const BoxCatcher::Box shown = catcher.boxes().first();
        QCOMPARE(shown.title, QStringLiteral("Kestrel"));
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
        for (Box b : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X, Box::All})
            QVERIFY(!w->session().rows.at(row).checked(b));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!w->session().rows.updating());
        QCOMPARE(committed(user.section(u' ', 0, 0)), before);

        // The view takes the next click as usual.
        w->cbUser->setEditText(QStringLiteral("ANNA"));
        w->ReadPrivileges(QStringLiteral("ANNA"));
        clickBox(rowOf(QStringLiteral("PRODUCT")), Box::I);
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY(committed(QStringLiteral("ANNA")).contains(QStringLiteral("PRODUCT:I")));
    }
};

KESTREL_TEST_MAIN(TestRowClicksLive)
#include "tst_rowclicks_live.moc"
