// The role memberships panel of the main window, driven through its widgets on a window filled
// by the connection sequence from the private server: a box ticked or unticked sends the
// membership's statement, and the boxes then equal what RDB$USER_PRIVILEGES holds, in the
// working transaction and, after the commit, on a connection of its own; the admin option and
// the system role marked; a refused statement shown by the catch point with the box put back;
// a role or no connection shown as such; the panel's place in the button column.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "core/Layout.h"
#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/RoleMembership.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/Panel.h"
#include "ui/RoleMembershipPanel.h"
#include "ui/TfoMain.h"
#include <QMenu>

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

namespace {

// What the boxes show, in the form of fixtures::memberships (admin option 2, read from the item's
// mark), sorted; and every item's text as the user reads it.
QStringList ticked(const QListWidget* list) {
    QStringList members;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->checkState() == Qt::Checked)
            members << item->data(Qt::UserRole).toString() +
                           (item->text().contains(QStringLiteral("admin")) ? ":2" : ":0");
    }
    members.sort();
    return members;
}
QStringList texts(const QListWidget* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

} // namespace

class TestRoleMembershipPanel : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;
    RoleMembershipPanel* panel = nullptr;

    // A fresh dialect-3 working database with roles R_HR, R_SALES; ANNA a member of R_HR with
    // admin option, BOB of R_SALES by BOSS's grant. Connected as SYSDBA with the users ANNA,
    // BOB, so ANNA is chosen; the window shown.
    void connect() {
        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        panel = w->paRoles;
        QCOMPARE(panel->laRolesNote->text(), RoleMembershipPanel::noConnectionText());
        QVERIFY(!panel->lbRoles->isVisibleTo(w));
        window->connectFresh(security, {{"create role R_HR", "create role R_SALES",
                                         "grant R_HR to ANNA with admin option",
                                         "grant R_SALES to BOB granted by BOSS"},
                                        3});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        window->show();
    }

    // A mouse click on the check box of `role`'s item.
    void clickBox(const QString& role) {
        QListWidget* list = panel->lbRoles;
        QListWidgetItem* item = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == role)
                item = list->item(i);
        QVERIFY2(item, qPrintable(role));
        list->scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        // The rows are read again (through the role) before the next click is taken.
        QVERIFY(kestrel::test::finishWork(*w));
    }

    QStringList heldInTransaction(const QString& grantee) {
        session::Session& s = w->session();
        return fx::memberships(
            fx::privilegeRecordsIn(s.dbMain(), s.trMain(), grantee, s.dialect()));
    }
    QStringList heldAfterCommit(const QString& grantee) {
        w->session().trMain().commit();
        w->session().trMain().setActive(true);
        return fx::memberships(fx::privilegeRecords(server, window->working(), grantee));
    }

    // The `parts` of `grantee`'s membership records (privilege M), in the working transaction.
    QStringList membershipRecords(const QString& grantee, std::initializer_list<fx::Part> parts) {
        session::Session& s = w->session();
        QList<fx::PrivilegeRecord> records;
        for (const fx::PrivilegeRecord& record :
             fx::privilegeRecordsIn(s.dbMain(), s.trMain(), grantee, s.dialect()))
            if (record.privilege == QLatin1String("M"))
                records << record;
        return fx::describe(records, parts);
    }

    void typeUser(const QString& name) {
        QLineEdit* edit = w->cbUser->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QVERIFY(kestrel::test::finishWork(*w)); // the reading of the last text
        QCOMPARE(w->cbUser->currentText(), name);
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"ANNA", "BOB"});
    }
    void cleanup() {
        BoxCatcher closer;
        window.reset();
        w = nullptr;
        panel = nullptr;
    }

    // Ticked, unticked, the system role too: each click one statement, and the boxes are what
    // the server holds in the transaction and after the commit.
    void grantedAndRevoked() {
        connect();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(panel->lbRoles->isVisible());
        QVERIFY(!panel->laRolesNote->isVisible());
        QCOMPARE(panel->laRoles->text(), QStringLiteral("Роли пользователя"));
        QCOMPARE(texts(panel->lbRoles),
                 (QStringList{"RDB$ADMIN (системная)", "R_HR (admin)", "R_SALES"}));
        QCOMPARE(ticked(panel->lbRoles), QStringList{"R_HR:2"});

        QSignalSpy changes(panel, &RoleMembershipPanel::membershipChanged);
        BoxCatcher catcher;
        struct Step {
            const char* role;
            QStringList held;
        };
        const Step steps[] = {{"R_SALES", {"R_HR:2", "R_SALES:0"}},
                              {"R_HR", {"R_SALES:0"}},
                              {"RDB$ADMIN", {"RDB$ADMIN:0", "R_SALES:0"}},
                              {"RDB$ADMIN", {"R_SALES:0"}},
                              {"R_SALES", {}}};
        for (const Step& step : steps) {
            clickBox(QString::fromLatin1(step.role));
            QCOMPARE(catcher.texts(), QStringList());
            QCOMPARE(ticked(panel->lbRoles), step.held);
            QCOMPARE(heldInTransaction("ANNA"), step.held);
            QCOMPARE(heldAfterCommit("ANNA"), step.held);
        }
        QCOMPARE(changes.size(), 5);
        QCOMPARE(changes.first().value(0).toString(), QStringLiteral("ANNA"));
        QCOMPARE(texts(panel->lbRoles), (QStringList{"RDB$ADMIN (системная)", "R_HR", "R_SALES"}));
        QCOMPARE(w->session().host().sent().first(),
                 QStringLiteral("grant \"R_SALES\" to \"ANNA\""));

        // The keyboard: the box of the current item toggles with the space bar.
        panel->lbRoles->setFocus();
        panel->lbRoles->setCurrentRow(1);
        QTest::keyClick(panel->lbRoles, Qt::Key_Space);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(heldInTransaction("ANNA"), QStringList{"R_HR:0"});
        QCOMPARE(ticked(panel->lbRoles), QStringList{"R_HR:0"});
    }

    // A screen reader hears of each role what its hint shows beyond the entry's text: the
    // system role, the admin option, and (from Firebird 4) the role's system privileges.
    void rolesDescribed() {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("described")));
        fx::createWorkingDatabase(server, path, 3);
        const bool firebird4 = fx::odsMajorOf(server, path) >= editor::Firebird4Ods;
        fx::runSql(server, path,
                   {"create role R_HR",
                    firebird4 ? "create role R_AUDIT set system privileges to USER_MANAGEMENT, "
                                "CREATE_DATABASE"
                              : "create role R_AUDIT",
                    "grant R_HR to ANNA with admin option"},
                   3);
        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        panel = w->paRoles;
        window->connect(security, path);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(panel->lbRoles);
        QVERIFY(list);
        QStringList heard;
        for (int i = 0; i < list->childCount(); ++i)
            heard << list->child(i)->text(QAccessible::Name) + " / " +
                         list->child(i)->text(QAccessible::Description);
        QCOMPARE(heard, (QStringList{
                            "RDB$ADMIN (системная) / Системная роль: все права в этой базе данных",
                            firebird4 ? "R_AUDIT / Системные привилегии роли: USER_MANAGEMENT, "
                                        "CREATE_DATABASE"
                                      : "R_AUDIT / ",
                            "R_HR (admin) / Член роли с правом передачи (with admin option)"}));
    }

    // A membership changes what the rows show through the role: granted, the role's SELECT on
    // CUSTOMER is drawn as coming from it; revoked, it is gone.
    void membershipShowsInTheRows() {
        connect();
        if (QTest::currentTestFailed())
            return;
        w->session().host().execStatement(QStringLiteral("grant select on CUSTOMER to R_SALES"));
        editor::TfrTable& customer = *w->session().rows().findLast(
            QStringLiteral("CUSTOMER")
                .leftJustified(editor::nameFieldWidth(w->session().odsMajorVersion())));
        w->ReadPrivileges(QStringLiteral("ANNA"));
        QVERIFY(kestrel::test::finishWork(*w));
        QVERIFY(!customer.detail(editor::Box::S));
        clickBox(QStringLiteral("R_SALES"));
        QVERIFY(customer.detail(editor::Box::S));
        QCOMPARE(customer.detail(editor::Box::S)->holders(), QStringList{"R_SALES"});
        QVERIFY(!customer.checked(editor::Box::S));
        clickBox(QStringLiteral("R_SALES"));
        QVERIFY(!customer.detail(editor::Box::S));
    }

    // BOB's membership is BOSS's grant: Firebird 3 refuses SYSDBA's revoke, the catch point
    // shows the server's text, and the box is ticked again. From Firebird 4 an administrator's
    // revoke ends it, and the box shows that.
    void refusedStatement() {
        connect();
        if (QTest::currentTestFailed())
            return;
        typeUser(QStringLiteral("BOB"));
        QCOMPARE(ticked(panel->lbRoles), QStringList{"R_SALES:0"});
        QSignalSpy changes(panel, &RoleMembershipPanel::membershipChanged);
        BoxCatcher catcher;
        clickBox(QStringLiteral("R_SALES"));
        if (w->session().odsMajorVersion() >= editor::Firebird4Ods) {
            QCOMPARE(catcher.boxes().size(), 0);
            QCOMPARE(ticked(panel->lbRoles), QStringList());
            QCOMPARE(changes.size(), 1);
            QCOMPARE(heldAfterCommit("BOB"), QStringList());
            return;
        }
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes().first().title, QStringLiteral("Kestrel"));
        QCOMPARE(catcher.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(catcher.texts().first().contains(QStringLiteral("SYSDBA is not grantor")),
                 qPrintable(catcher.texts().first()));
        QCOMPARE(ticked(panel->lbRoles), QStringList{"R_SALES:0"});
        QCOMPARE(changes.size(), 0);
        QCOMPARE(heldAfterCommit("BOB"), QStringList{"R_SALES:0"});
    }

    // The menu of a role: from ODS 13 a membership is made a default role and plain again,
    // marked "по умолчанию" in between, the admin option kept; before ODS 13 the entry is
    // there but disabled.
    void defaultRoleFromTheMenu() {
        connect();
        if (QTest::currentTestFailed())
            return;
        const bool firebird4 = w->session().odsMajorVersion() >= editor::Firebird4Ods;
        int hr = -1;
        for (int i = 0; i < panel->lbRoles->count(); ++i)
            if (panel->lbRoles->item(i)->data(Qt::UserRole).toString() == "R_HR")
                hr = i;
        const auto menuEntry = [&](std::unique_ptr<QMenu>& menu) {
            menu.reset(panel->roleMenu(hr));
            return menu->findChild<QAction*>(QStringLiteral("miDefaultRole"));
        };
        std::unique_ptr<QMenu> menu;
        QAction* entry = menuEntry(menu);
        QVERIFY(entry);
        QCOMPARE(entry->isEnabled(), firebird4);
        QVERIFY(!entry->isChecked());
        if (!firebird4)
            return;
        entry->trigger();
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(panel->lbRoles->item(hr)->text(), QStringLiteral("R_HR (admin, по умолчанию)"));
        QVERIFY(panel->lbRoles->item(hr)->toolTip().contains(QStringLiteral("Роль по умолчанию")));
        entry = menuEntry(menu);
        QVERIFY(entry->isChecked());
        QCOMPARE(membershipRecords("ANNA", {fx::Part::Field, fx::Part::GrantOption}),
                 QStringList{"D:2"});
        entry->trigger();
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(panel->lbRoles->item(hr)->text(), QStringLiteral("R_HR (admin)"));
        QCOMPARE(heldAfterCommit("ANNA"), QStringList{"R_HR:2"});
        QCOMPARE(w->session().host().sent(),
                 (QStringList{"grant default \"R_HR\" to \"ANNA\"",
                              "revoke default \"R_HR\" from \"ANNA\""}));
    }

    // A role chosen in the user list: up to ODS 12 the panel says memberships are for users;
    // from ODS 13 it shows the other roles, and a click grants one to the role. A user chosen
    // again shows the boxes. A failed connection attempt leaves the note of no connection.
    void roleAndNoConnection() {
        connect();
        if (QTest::currentTestFailed())
            return;
        typeUser(QStringLiteral("R_SALES"));
        if (w->session().odsMajorVersion() >= editor::Firebird4Ods) {
            // Roles can be granted to a role: every other role, with a box.
            QVERIFY(panel->lbRoles->isVisible());
            QCOMPARE(texts(panel->lbRoles), (QStringList{"RDB$ADMIN (системная)", "R_HR"}));
            clickBox(QStringLiteral("R_HR"));
            QCOMPARE(ticked(panel->lbRoles), QStringList{"R_HR:0"});
            QCOMPARE(w->session().host().sent().last(),
                     QStringLiteral("grant \"R_HR\" to \"R_SALES\""));
            QCOMPARE(membershipRecords("R_SALES", {fx::Part::Object, fx::Part::UserType}),
                     QStringList{"R_HR:13"});
        } else {
            QVERIFY(!panel->lbRoles->isVisible());
            QVERIFY(panel->laRolesNote->isVisible());
            QCOMPARE(panel->laRolesNote->text(), RoleMembershipPanel::roleText("R_SALES"));
        }
        typeUser(QStringLiteral("ANNA"));
        QVERIFY(panel->lbRoles->isVisible());
        QCOMPARE(ticked(panel->lbRoles), QStringList{"R_HR:2"});

        BoxCatcher catcher;
        QTimer::singleShot(0, &window->dialog(), [&] {
            window->scope.type(security, window->working() + QStringLiteral("-missing"),
                               server.user(), server.password());
            window->dialog().buOK->click();
            QTRY_COMPARE(catcher.boxes().size(), 1);
            window->dialog().reject();
        });
        w->buConnectClick(w->buConnect);
        QVERIFY(!w->session().dbMain().connected());
        QVERIFY(!panel->lbRoles->isVisible());
        QCOMPARE(panel->laRolesNote->text(), RoleMembershipPanel::noConnectionText());
    }

    // Between buInfo and buExit, from 15 pixels under buInfo, 30% of the space in height at
    // the designed and at the least height; the rest of the space is the statement log's.
    void place_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("geometry");
        // design: buInfo ends at 73, buExit starts at 334: 0.3 * 261 = 78.3
        QTest::newRow("design") << 373 << QRect(9, 88, 303, 78);
        // least: buExit at 273 - 39 = 234: 0.3 * 161 = 48.3
        QTest::newRow("least") << 273 << QRect(9, 88, 303, 48);
        QTest::newRow("tall") << 600 << QRect(9, 88, 303, roundHalfEven(0.3 * (561 - 73)));
    }
    void place() {
        QFETCH(int, height);
        QFETCH(QRect, geometry);
        session::Session session;
        TfoMain main(session);
        main.Timer->stop();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.resize(main.width(), height);
        QTRY_COMPARE(main.paButtons->height(), height);
        QCOMPARE(main.paRoles->geometry(), geometry);
        QVERIFY(main.paRoles->y() > main.buInfo->geometry().bottom());
        QVERIFY(main.paRoles->geometry().bottom() < main.buExit->y());
        QCOMPARE(main.paRoles->lbRoles->geometry().bottom(), geometry.height() - 1);
        QVERIFY(main.paRoles->laRoles->geometry().bottom() < main.paRoles->lbRoles->y());
    }
};

KESTREL_TEST_MAIN(TestRoleMembershipPanel)
#include "tst_rolemembershippanel.moc"
