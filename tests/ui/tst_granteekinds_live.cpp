// The grantee list and its completion in the main window against the private server: every
// kind of grantee is listed with its mark, also where the server's order of the names (by their
// bytes) is not the list's (without regard to case), any routine, trigger or view of the
// database is found by typing part of its name and choosing it from the completion, and then
// the rows, the statements and the role list are that grantee's.
#include "BoxCatcher.h"
#include "ConnectFixture.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/GranteeBadge.h"
#include "ui/RoleMembershipPanel.h"
#include "ui/TfoCopyRights.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::ConnectScope;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

Q_DECLARE_METATYPE(kestrel::editor::GranteeKind)

class TestGranteeKindsLive : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ConnectScope> scope;
    TfoMain* w = nullptr;

    // The entries of cbUser as "NAME" or "NAME [kind label]".
    QStringList entries() const {
        QStringList names;
        for (int i = 0; i < w->cbUser->count(); ++i) {
            const auto kind =
                editor::GranteeKind(w->cbUser->itemData(i, TfoMain::GranteeKindRole).toInt());
            names << w->cbUser->itemText(i) + (kind == editor::GranteeKind::User
                                                   ? QString()
                                                   : " [" + editor::granteeKindLabel(kind) + "]");
        }
        return names;
    }
    int rowOf(const QString& name) const { return test::rowOf(w->session().rows(), name); }

    // A trigger whose name has as many characters as a Firebird 3 name may have.
    static constexpr const char* LongTrigger = "TR_ON_ORDERS_BEFORE_INSERT_R_01";

    // What the completion offers now, as shown.
    static QStringList offered(const QCompleter* completer) {
        QStringList shown;
        const QAbstractItemModel* model = completer->completionModel();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        return shown;
    }
    // Every entry the open popup offers is shown whole: the popup's width and the entry's row
    // hold the room its text and badge take.
    static void entriesFit(const QCompleter* completer) {
        QAbstractItemView* popup = completer->popup();
        QVERIFY(popup->isVisible());
        for (int row = 0; row < popup->model()->rowCount(); ++row) {
            const QModelIndex index = popup->model()->index(row, 0);
            const QSize needed = popup->sizeHintForIndex(index);
            const QSize room(popup->viewport()->width(), popup->visualRect(index).height());
            QVERIFY2(room.width() >= needed.width() && room.height() >= needed.height(),
                     qPrintable(QStringLiteral("%1: %2x%3 in %4x%5")
                                    .arg(index.data().toString())
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(room.width())
                                    .arg(room.height())));
        }
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("kinds")));
        fx::createWorkingDatabase(server, path, 1);
        QStringList sql{"create role JOHN", "grant select on ORDERS to user JOHN",
                        "grant insert on ORDERS to role JOHN",
                        "grant select on CUSTOMER to procedure ADD_ORDER",
                        "grant select on ORDERS to ANNA"};
        // Pairs that the server gives in one order (by bytes: 'E' before '_') and the list
        // shows in the other (without regard to case: '_' before 'e').
        sql << "create function F_TAX returns integer as begin return 1; end"
            << "create procedure P_X as begin end"
            << "create view V_X as select ID from PRODUCT"
            << "create role R_X"
            << "grant select on ORDERS to FEDOR"
            << "grant select on ORDERS to function F_TAX"
            << "grant select on ORDERS to PUBLIC"
            << "grant select on ORDERS to procedure P_X"
            << "grant select on ORDERS to VIKTOR"
            << "grant select on ORDERS to view V_X"
            << "grant select on ORDERS to R_X"
            << "grant select on ORDERS to ROSA";
        // Many triggers, one of which is to be found, and one of a name as long as names are.
        for (int i = 0; i < 300; ++i)
            sql << QStringLiteral("create trigger TR_%1 for ORDERS before insert as begin end")
                       .arg(i, 4, 10, QLatin1Char('0'));
        sql << QStringLiteral("create trigger %1 for ORDERS before insert as begin end")
                   .arg(LongTrigger);
        for (const QString& statement : sql)
            fx::runSql(server, path, {statement}, 1);
        scope = std::make_unique<ConnectScope>();
        w = scope->main.get();
        scope->type(QString(), path, server.user(), server.password());
        QVERIFY(test::connectAndFinish(*scope->dialog, *w));
        QCOMPARE(scope->dialog->result(), int(QDialog::Accepted));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QTRY_VERIFY(w->isActiveWindow());
    }
    void cleanupTestCase() { scope.reset(); }

    // The holders of every kind are listed with their kind; a user and a role of one name both.
    void everyKindListed() {
        const QStringList names = entries();
        for (const char* entry : {"ADD_ORDER [процедура]", "JOHN", "JOHN [роль]", "ANNA"})
            QVERIFY2(names.contains(entry), qPrintable(names.join(", ")));
        QVERIFY(!names.contains("TR_0150 [триггер]")); // holds nothing: found by completion
    }

    // Choosing the user JOHN or the role JOHN from the list reads that one.
    void userAndRoleOfOneNameChosenFromTheList() {
        for (const auto& [kind, box] : {std::pair{editor::GranteeKind::User, editor::Box::S},
                                        std::pair{editor::GranteeKind::Role, editor::Box::I}}) {
            int index = -1;
            for (int i = 0; i < w->cbUser->count(); ++i)
                if (w->cbUser->itemText(i) == "JOHN" &&
                    w->cbUser->itemData(i, TfoMain::GranteeKindRole).toInt() == int(kind))
                    index = i;
            QVERIFY(index >= 0);
            w->cbUser->setCurrentIndex(index);
            emit w->cbUser->activated(index);
            QVERIFY(kestrel::test::finishWork(*w));
            QCOMPARE(w->session().grantee().kind, kind);
            const editor::TfrTable* orders = nullptr;
            for (int i = 0; i < w->session().rows().count(); ++i)
                if (w->session().rows().at(i).laTableName.caption.trimmed() == "ORDERS")
                    orders = &w->session().rows().at(i);
            QVERIFY(orders);
            QVERIFY(orders->checked(box));
            QVERIFY(!orders->checked(box == editor::Box::S ? editor::Box::I : editor::Box::S));
        }
    }

    // Each entry of the list carries its own kind, whatever order the server gave the names
    // in: its badge, hint and description, the rows read for that kind, and a click names it
    // so.
    void entryOfItsOwnKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<editor::GranteeKind>("kind");
        QTest::addColumn<QString>("statement");
        using editor::GranteeKind;
        QTest::newRow("user before function")
            << "FEDOR" << GranteeKind::User << "grant Insert on CUSTOMER to FEDOR";
        QTest::newRow("function after user")
            << "F_TAX" << GranteeKind::Function << "grant Insert on CUSTOMER to function F_TAX";
        QTest::newRow("PUBLIC after procedure")
            << "PUBLIC" << GranteeKind::User << "grant Insert on CUSTOMER to PUBLIC";
        QTest::newRow("procedure before PUBLIC")
            << "P_X" << GranteeKind::Procedure << "grant Insert on CUSTOMER to procedure P_X";
        QTest::newRow("user before view")
            << "VIKTOR" << GranteeKind::User << "grant Insert on CUSTOMER to VIKTOR";
        QTest::newRow("view after user")
            << "V_X" << GranteeKind::View << "grant Insert on CUSTOMER to view V_X";
        QTest::newRow("user before role")
            << "ROSA" << GranteeKind::User << "grant Insert on CUSTOMER to ROSA";
        QTest::newRow("role after user")
            << "R_X" << GranteeKind::Role << "grant Insert on CUSTOMER to R_X";
    }
    void entryOfItsOwnKind() {
        QFETCH(QString, name);
        QFETCH(editor::GranteeKind, kind);
        QFETCH(QString, statement);
        const int index = w->cbUser->findText(name, Qt::MatchExactly);
        QVERIFY2(index >= 0, qPrintable(entries().join(", ")));
        QCOMPARE(editor::GranteeKind(w->cbUser->itemData(index, TfoMain::GranteeKindRole).toInt()),
                 kind);
        QCOMPARE(w->cbUser->itemIcon(index).cacheKey(), granteeIcon(kind).cacheKey());
        const QString label =
            kind == editor::GranteeKind::User ? QString() : editor::granteeKindLabel(kind);
        QCOMPARE(w->cbUser->itemData(index, Qt::ToolTipRole).toString(), label);
        QCOMPARE(w->cbUser->itemData(index, Qt::AccessibleDescriptionRole).toString(), label);

        // Chosen as a user chooses: a click on the entry in the open list.
        w->cbUser->showPopup();
        QAbstractItemView* list = w->cbUser->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex entry = list->model()->index(index, 0);
        list->scrollTo(entry);
        const QPoint at = list->visualRect(entry).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!list->window()->isVisible());
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(w->cbUser->currentText(), name);
        QCOMPARE(w->session().grantee().name, name);
        QCOMPARE(w->session().grantee().kind, kind);
        const int orders = rowOf("ORDERS");
        QVERIFY(w->session().rows().at(orders).checked(editor::Box::S));
        const int customer = rowOf("CUSTOMER");
        const int before = int(w->session().host().sent().size());
        QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {},
                          w->SBox->boxRect(customer, editor::Box::I).center());
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(w->session().host().sent().mid(before).join(" | ").simplified(), statement);
        QVERIFY(w->session().rows().at(customer).checked(editor::Box::I));
    }

    // "Как у..." names each grantee of the list with its own kind.
    void copyNamesEachKind() {
        QStringList templates;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfoCopyRights*>(qApp->activeModalWidget());
            if (!dialog)
                return;
            for (int i = 0; i < dialog->cbTemplate->count(); ++i)
                templates << dialog->cbTemplate->itemText(i);
            QVERIFY(kestrel::test::finishWork(*dialog)); // the first name's preview read
            QTest::mouseClick(dialog->buCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w->buCopyRights, Qt::LeftButton);
        for (const char* entry : {"FEDOR", "F_TAX (функция)", "PUBLIC", "P_X (процедура)", "VIKTOR",
                                  "V_X (представление)", "ROSA"})
            QVERIFY2(templates.contains(entry), qPrintable(templates.join(", ")));
        // R_X is the chosen grantee (the last of entryOfItsOwnKind).
        QVERIFY2(!templates.contains("R_X (роль)") && !templates.contains("R_X"),
                 qPrintable(templates.join(", ")));
    }

    // Typing part of a trigger's name offers it with its kind; choosing it reads the trigger,
    // and the role list says that roles are not granted to it.
    void aTriggerFoundByTyping() {
        w->cbUser->lineEdit()->setFocus();
        w->cbUser->lineEdit()->selectAll();
        QTest::keyClicks(w->cbUser->lineEdit(), QStringLiteral("r_015"));
        QVERIFY(kestrel::test::finishWork(*w)); // the keys wait for the readings before them
        QCompleter* completer = w->granteeCompleter();
        QVERIFY(completer);
        QTRY_VERIFY(completer->popup()->isVisible());
        QTRY_COMPARE(completer->completionCount(), 10); // TR_0150 .. TR_0159
        QVERIFY2(offered(completer).contains(QStringLiteral("TR_0150  — триггер")),
                 qPrintable(offered(completer).join(", ")));
        completer->setCurrentRow(0);
        emit completer->activated(completer->currentIndex());
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("TR_0150"));
        QCOMPARE(w->session().grantee().kind, editor::GranteeKind::Trigger);
        QVERIFY(w->paRoles->laRolesNote->isVisible());
        QVERIFY2(w->paRoles->laRolesNote->text().contains(QStringLiteral("триггер")),
                 qPrintable(w->paRoles->laRolesNote->text()));
        QVERIFY(!w->paRoles->lbRoles->isVisible());
        QStringList sent;
        const int before = int(w->session().host().sent().size());
        for (int i = 0; i < w->session().rows().count(); ++i)
            if (w->session().rows().at(i).laTableName.caption.trimmed() == "PRODUCT")
                w->session().rows().at(i).click(editor::Box::S);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(w->session().host().sent().mid(before).value(0).simplified(),
                 QStringLiteral("grant Select on PRODUCT to trigger TR_0150"));
    }

    // "Как у..." names the grantees of other kinds with their kind and copies the procedure's
    // rights to the trigger chosen.
    void copyFromAProcedure() {
        QStringList templates;
        QString text;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfoCopyRights*>(qApp->activeModalWidget());
            if (!dialog)
                return;
            for (int i = 0; i < dialog->cbTemplate->count(); ++i)
                templates << dialog->cbTemplate->itemText(i);
            dialog->cbTemplate->setCurrentText(QStringLiteral("ADD_ORDER (процедура)"));
            QVERIFY(kestrel::test::finishWork(*dialog)); // the preview read
            text = dialog->meStatements->toPlainText();
            QTest::mouseClick(dialog->buCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w->buCopyRights, Qt::LeftButton);
        QVERIFY2(templates.contains(QStringLiteral("ADD_ORDER (процедура)")) &&
                     templates.contains(QStringLiteral("JOHN (роль)")) &&
                     templates.contains(QStringLiteral("JOHN")),
                 qPrintable(templates.join(", ")));
        QCOMPARE(text.simplified(), QStringLiteral("grant Select on CUSTOMER to trigger TR_0150;"));
    }

    // A connection's routines, triggers and views are read off the window's thread: typed into
    // at once, the completion offers the list's grantees (the keystroke does not wait for the
    // reading), and once they are read the triggers come into the popup by themselves, also
    // where the list had none to offer, each entry whole in its row (the entries share one size,
    // the popup as wide as the longest).
    void routinesComeOnceRead() {
        QVERIFY(test::connectAndFinish(*scope->dialog, *w));
        QVERIFY(!w->session().codeGranteesRead());
        QCompleter* completer = w->granteeCompleter();
        std::optional<QStringList> atKeystroke;
        bool readAtKeystroke = true;
        const QMetaObject::Connection watch =
            connect(w->cbUser->lineEdit(), &QLineEdit::textEdited, this, [&] {
                atKeystroke = offered(completer);
                readAtKeystroke = w->session().codeGranteesRead();
            });
        w->cbUser->lineEdit()->setFocus();
        w->cbUser->lineEdit()->selectAll();
        // 57 of the triggers TR_0000 .. TR_0299 have a 9 in their names; of the list's grantees,
        // only users other tests made on the same server may have one.
        int listed = 0;
        for (const editor::Grantee& grantee : w->session().grantees())
            listed += grantee.name.contains(u'9');
        QTest::keyClicks(w->cbUser->lineEdit(), QStringLiteral("9"));
        disconnect(watch);
        QVERIFY(atKeystroke);
        QVERIFY(!readAtKeystroke);
        QCOMPARE(atKeystroke->size(), listed);
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(completer->completionCount(), 57 + listed);
        QVERIFY(offered(completer).contains(QStringLiteral("TR_0299  — триггер")));

        QTest::keyClick(completer->popup(), Qt::Key_Escape);
        w->cbUser->lineEdit()->selectAll();
        // The keys after the first wait for its reading of the rows.
        QTest::keyClicks(w->cbUser->lineEdit(), QStringLiteral("r_01"));
        QTRY_COMPARE(completer->completionCount(), 101); // TR_0100 .. TR_0199 and the long one
        QTRY_VERIFY(completer->popup()->isVisible());
        QVERIFY(offered(completer).contains(QString::fromLatin1(LongTrigger) +
                                            QStringLiteral("  — триггер")));
        entriesFit(completer);
        // Entries with a badge and users without one, a user last.
        w->cbUser->lineEdit()->selectAll();
        QTest::keyClicks(w->cbUser->lineEdit(), QStringLiteral("a"));
        QTRY_COMPARE(completer->completionPrefix(), QStringLiteral("a"));
        QTRY_VERIFY(completer->popup()->isVisible());
        const QStringList withA = offered(completer);
        QVERIFY2(withA.contains(QStringLiteral("ADD_ORDER  — процедура")) &&
                     withA.value(withA.size() - 1).endsWith(QStringLiteral("  — пользователь")),
                 qPrintable(withA.join(", ")));
        entriesFit(completer);
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    }
};

KESTREL_TEST_MAIN(TestGranteeKindsLive)
#include "tst_granteekinds_live.moc"
