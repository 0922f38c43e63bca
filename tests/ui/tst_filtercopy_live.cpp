// The name filter and copying another grantee's rights, through the real main window connected
// to the private server: what the filter shows, Select all, a Shift range and Set acting on the
// shown rows only, and a copy that gives exactly the template's direct rights on the shown rows,
// or nothing at all when the server refuses one of its statements; and the grant option given
// and taken back from a box's context menu, on the columns a partly filled box holds.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "editor/BulkAction.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/ColumnChooser.h"
#include "ui/TfoCopyRights.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

class TestFilterCopyLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;

    // A fresh working database with `extraSql` run on it as SYSDBA, and the main window connected
    // to it by the connection sequence as `login`, shown; the users are ANNA, BOB, JOHN, so the
    // rows show ANNA's privileges.
    void connectWith(const QStringList& extraSql, int dialect = 1, const QString& login = QString(),
                     const QString& password = QString()) {
        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        window->connectFresh(security, {extraSql, dialect}, login, password);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        window->show();
    }

    const editor::RowList& rows() const { return w->session().rows(); }
    int rowOf(const QString& name) const { return window->rowOf(name); }
    // The names of the rows the scroll box shows, in its order, as found by pressing where
    // each one lies: a row that is laid out answers a press on its name.
    // The shown rows of the database's objects (the DDL privileges' rows follow them).
    QStringList shownNames() const {
        QStringList names;
        for (int i : rows().shown()) {
            if (rows().at(i).Kind == editor::ObjectKind::Ddl)
                continue;
            const QRect label = w->SBox->labelRect(i);
            if (label.isEmpty() || !w->SBox->viewport()->rect().intersects(label))
                return {QStringLiteral("row laid out out of view: ") +
                        rows().at(i).laTableName.caption.trimmed()};
            names << rows().at(i).laTableName.caption.trimmed();
        }
        return names;
    }
    QStringList selectedNames() const {
        QStringList names;
        for (int i = 0; i < rows().count(); ++i)
            if (rows().at(i).isSelected())
                names << rows().at(i).laTableName.caption.trimmed();
        return names;
    }
    void pressName(const QString& name, Qt::KeyboardModifiers keys) {
        const QPoint at = w->SBox->labelRect(rowOf(name)).center();
        QTest::mousePress(w->SBox->viewport(), Qt::LeftButton, keys, at);
        QTest::mouseRelease(w->SBox->viewport(), Qt::LeftButton, keys, at);
    }
    void typeFilter(const QString& text) {
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->edFilter->hasFocus());
        QTest::keyClicks(w->edFilter, text);
    }

    // Ends the session (committing) and returns what `grantee` holds: "OBJECT:LETTER[:COLUMN]".
    QStringList heldAfterCommit(const QString& grantee) {
        w->disconnectDatabases();
        return fx::describe(fx::privilegeRecords(server, window->working(), grantee),
                            {fx::Part::Object, fx::Part::Privilege, fx::Part::Field});
    }

    struct Preview {
        QStringList templates;
        QString count;
        QString text;
        bool okEnabled = false;
    };
    // Clicks buCopyRights, chooses `templateName` in the dialog and presses Send (or Cancel);
    // returns what the dialog showed for that choice.
    Preview copyFrom(const QString& templateName, bool send = true) {
        Preview seen;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qApp->activeModalWidget()
                               ? qobject_cast<TfoCopyRights*>(qApp->activeModalWidget())
                               : nullptr;
            if (!dialog)
                return;
            for (int i = 0; i < dialog->cbTemplate->count(); ++i)
                seen.templates << dialog->cbTemplate->itemText(i);
            dialog->cbTemplate->setCurrentText(templateName);
            QVERIFY(kestrel::test::finishWork(*dialog)); // the preview read
            seen.count = dialog->laCount->text();
            seen.text = dialog->meStatements->toPlainText();
            seen.okEnabled = dialog->buOK->isEnabled();
            QTest::mouseClick(send && seen.okEnabled ? dialog->buOK : dialog->buCancel,
                              Qt::LeftButton);
        });
        QTest::mouseClick(w->buCopyRights, Qt::LeftButton);
        // Sent, and the rows read again.
        if (!kestrel::test::finishWork(*w))
            seen.count = QStringLiteral("the window's work did not end");
        return seen;
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"JOHN", "ANNA", "BOB"});
    }
    void cleanup() {
        BoxCatcher closer;
        window.reset();
        w = nullptr;
    }

    // Typed into the filter after Ctrl+F; ANNA holds SELECT on ORDERS, EXECUTE on GET_CUSTOMER
    // and UPDATE of one column of PRODUCT (a partly filled box: held, so "granted only" shows
    // its row), and SELECT on CUSTOMER only through PUBLIC (not held by ANNA herself).
    void filter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grantedOnly");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("plain text, other case")
            << "cust" << false << QStringList{"CUSTOMER", "CUSTOMER_LIST", "GET_CUSTOMER"};
        QTest::newRow("wildcards") << "?r*er" << false << QStringList{"ORDERS", "ADD_ORDER"};
        QTest::newRow("question mark at the end") << "list?" << false << QStringList{};
        QTest::newRow("granted only")
            << "" << true << QStringList{"ORDERS", "PRODUCT", "GET_CUSTOMER"};
        QTest::newRow("granted only, the column grant's row")
            << "pro" << true << QStringList{"PRODUCT"};
        QTest::newRow("text and granted only") << "CUST" << true << QStringList{"GET_CUSTOMER"};
    }
    void filter() {
        QFETCH(QString, text);
        QFETCH(bool, grantedOnly);
        QFETCH(QStringList, shown);
        connectWith(
            {"grant select on ORDERS to ANNA", "grant execute on procedure GET_CUSTOMER to ANNA",
             "grant update (TITLE) on PRODUCT to ANNA", "grant select on CUSTOMER to PUBLIC"});
        if (QTest::currentTestFailed())
            return;
        const QStringList all{"CUSTOMER", "CUSTOMER_LIST", "ORDERS",
                              "PRODUCT",  "ADD_ORDER",     "GET_CUSTOMER"};
        QCOMPARE(shownNames(), all);
        typeFilter(text);
        if (grantedOnly)
            QTest::mouseClick(w->cbGrantedOnly, Qt::LeftButton);
        QCOMPARE(shownNames(), shown);

        // "granted only" follows the grantee the rows are read for: JOHN holds nothing.
        if (grantedOnly) {
            w->cbUser->lineEdit()->selectAll();
            QTest::keyClicks(w->cbUser->lineEdit(), QStringLiteral("JOHN"));
            QVERIFY(kestrel::test::finishWork(*w));
            QCOMPARE(shownNames(), QStringList{});
            QTest::mouseClick(w->cbGrantedOnly, Qt::LeftButton);
        }
        w->edFilter->setFocus();
        QTest::keyClick(w->edFilter, Qt::Key_Escape);
        QCOMPARE(w->edFilter->text(), QString());
        QCOMPARE(shownNames(), all);
    }

    // Filtered to the CUST rows: Select all and a Shift range take the shown rows only, Set S
    // and X grants on those only (the server holds exactly that), and clearing the filter shows
    // every row with its selection.
    void selectionAndSetActOnShownRows() {
        connectWith({});
        if (QTest::currentTestFailed())
            return;
        pressName(QStringLiteral("ORDERS"), {}); // selected, then hidden
        typeFilter(QStringLiteral("cust"));
        QTest::mouseClick(w->buTables, Qt::LeftButton);
        QCOMPARE(selectedNames(),
                 (QStringList{"CUSTOMER", "CUSTOMER_LIST", "ORDERS", "GET_CUSTOMER"}));
        QTest::mouseClick(w->buTables, Qt::LeftButton);
        QCOMPARE(selectedNames(), QStringList{"ORDERS"});

        // CUSTOMER_LIST, then Shift on GET_CUSTOMER: three hidden rows lie between them.
        pressName(QStringLiteral("CUSTOMER_LIST"), Qt::ControlModifier);
        pressName(QStringLiteral("GET_CUSTOMER"), Qt::ShiftModifier);
        QCOMPARE(selectedNames(), (QStringList{"CUSTOMER_LIST", "ORDERS", "GET_CUSTOMER"}));
        QTest::mouseClick(w->sbS, Qt::LeftButton);
        QTest::mouseClick(w->sbX, Qt::LeftButton);
        BoxCatcher catcher;
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
        QCOMPARE(catcher.texts(), QStringList{});
        // Set again: nothing is left to change, and it says so.
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
        QCOMPARE(catcher.texts(), QStringList{editor::bulkNothingToChangeText(true)});

        QTest::keyClick(w->edFilter, Qt::Key_Escape);
        QCOMPARE(rows().shownCount(), rows().count());
        QCOMPARE(selectedNames(), (QStringList{"CUSTOMER_LIST", "ORDERS", "GET_CUSTOMER"}));
        QCOMPARE(heldAfterCommit(QStringLiteral("ANNA")),
                 (QStringList{"CUSTOMER_LIST:S", "GET_CUSTOMER:X"}));
    }

    // BOB holds SELECT and UPDATE on CUSTOMER, INSERT on ORDERS, UPDATE of one column of
    // CUSTOMER_LIST, SELECT on PRODUCT (hidden by the filter "er") and EXECUTE on ADD_ORDER;
    // ANNA holds SELECT on CUSTOMER and DELETE on ORDERS (kept: the copy only grants).
    void copyGivesTheTemplatesDirectRightsOnShownRows_data() {
        QTest::addColumn<int>("dialect");
        QTest::newRow("dialect 1") << 1;
        QTest::newRow("dialect 3") << 3;
    }
    void copyGivesTheTemplatesDirectRightsOnShownRows() {
        QFETCH(int, dialect);
        connectWith({"grant select, update on CUSTOMER to BOB", "grant insert on ORDERS to BOB",
                     "grant update (NAME) on CUSTOMER_LIST to BOB",
                     "grant select on PRODUCT to BOB",
                     "grant execute on procedure ADD_ORDER to BOB",
                     "grant select on CUSTOMER to ANNA", "grant delete on ORDERS to ANNA"},
                    dialect);
        if (QTest::currentTestFailed())
            return;
        typeFilter(QStringLiteral("er"));
        QCOMPARE(shownNames(),
                 (QStringList{"CUSTOMER", "CUSTOMER_LIST", "ORDERS", "ADD_ORDER", "GET_CUSTOMER"}));

        // Cancel sends nothing.
        Preview seen = copyFrom(QStringLiteral("BOB"), false);
        QCOMPARE(seen.templates.join(u','),
                 QStringLiteral("BOB,JOHN,none")); // the user list but ANNA
        QCOMPARE(seen.count, QStringLiteral("Права BOB будут даны ANNA: операторов 3, все или ни "
                                            "одного."));
        const QStringList lines = seen.text.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("grant Update on ")) &&
                     lines[0].contains(QStringLiteral("CUSTOMER")) && lines[0].endsWith(u';'),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("grant Insert on ")), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QStringLiteral("grant Execute on procedure ")),
                 qPrintable(lines[2]));
        QCOMPARE(w->session().host().sent(), QStringList{});

        seen = copyFrom(QStringLiteral("BOB"));
        QVERIFY(seen.okEnabled);
        QCOMPARE(w->session().host().sent().size(), 3);
        // The rows were read again: ANNA's boxes show the copy.
        const editor::TfrTable& customer = rows().at(rowOf(QStringLiteral("CUSTOMER")));
        QVERIFY(customer.checked(editor::Box::S) && customer.checked(editor::Box::U));

        // A second copy finds nothing to send.
        seen = copyFrom(QStringLiteral("BOB"));
        QVERIFY(!seen.okEnabled);
        QCOMPARE(seen.text, QString());
        QVERIFY2(seen.count.contains(QStringLiteral("отправлять нечего")), qPrintable(seen.count));

        QCOMPARE(heldAfterCommit(QStringLiteral("ANNA")),
                 (QStringList{"ADD_ORDER:X", "CUSTOMER:S", "CUSTOMER:U", "ORDERS:D", "ORDERS:I"}));
    }

    // The grant option from the context menu of a box. ANNA holds UPDATE of CITY and NAME of
    // CUSTOMER (a partly filled box), NAME with the grant option, and SELECT on ORDERS with it.
    // The Update box's menu names the columns the option applies to and is ticked only when
    // each of them holds it; it gives the option to those columns and takes it back from them,
    // and never grants UPDATE on the whole table. The Select box's menu is about the whole table.
    void grantOptionMenu_data() {
        QTest::addColumn<int>("dialect");
        QTest::newRow("dialect 1") << 1;
        QTest::newRow("dialect 3") << 3;
    }
    void grantOptionMenu() {
        QFETCH(int, dialect);
        connectWith({"grant update (CITY, NAME) on CUSTOMER to ANNA",
                     "grant update (NAME) on CUSTOMER to ANNA with grant option",
                     "grant select on ORDERS to ANNA with grant option"},
                    dialect);
        if (QTest::currentTestFailed())
            return;
        session::Session& session = w->session();
        const int customer = rowOf(QStringLiteral("CUSTOMER"));
        QVERIFY(!rows().at(customer).checked(editor::Box::U));
        // The option of ANNA's UPDATE records of CUSTOMER, "COLUMN:OPTION" (":OPTION" for the
        // whole table), as the working transaction sees them.
        const auto records = [&] {
            QStringList options;
            for (const fx::PrivilegeRecord& record :
                 fx::privilegeRecordsIn(session.dbMain(), session.trMain(), "ANNA", dialect))
                if (record.object == "CUSTOMER" && record.privilege == "U")
                    options << record.field + u':' + QString::number(record.grantOption);
            return options;
        };
        // The menu's grant option item for a box: its text and tick, triggered when told.
        const auto option = [&](editor::Box box, bool trigger) {
            std::unique_ptr<QMenu> menu(w->boxMenu(
                box == editor::Box::S ? rowOf(QStringLiteral("ORDERS")) : customer, box));
            auto* item = menu->findChild<QAction*>(QStringLiteral("miGrantOption"));
            if (!item)
                return QStringLiteral("no grant option item");
            const QString seen = item->text() + (item->isChecked() ? " [x]" : " [ ]");
            if (trigger) {
                item->trigger();
                if (!kestrel::test::finishWork(*w))
                    return QStringLiteral("the change was not answered");
            }
            return seen;
        };
        // What the Update box's item should show: the columns in the order the row's detail
        // holds them (as the server sent them), both of them.
        const auto columns = [&](const char* tick) {
            const editor::BoxDetail* detail = rows().at(customer).detail(editor::Box::U);
            if (!detail || detail->columns.size() != 2 || !detail->columns.contains("CITY") ||
                !detail->columns.contains("NAME"))
                return QStringLiteral("not the columns CITY and NAME");
            return "С правом передачи (столбцы " + detail->columns.join(", ") + ") " + tick;
        };
        QCOMPARE(records(), (QStringList{"CITY:0", "NAME:1"}));
        QCOMPARE(option(editor::Box::S, false), QStringLiteral("С правом передачи [x]"));

        BoxCatcher catcher;
        QCOMPARE(option(editor::Box::U, true), columns("[ ]"));
        QCOMPARE(catcher.texts(), QStringList{});
        QCOMPARE(records(), (QStringList{"CITY:1", "NAME:1"}));
        QVERIFY(!rows().at(customer).checked(editor::Box::U));
        QCOMPARE(option(editor::Box::U, true), columns("[x]"));
        QCOMPARE(catcher.texts(), QStringList{});
        QCOMPARE(records(), (QStringList{"CITY:0", "NAME:0"}));
        QCOMPARE(option(editor::Box::U, false), columns("[ ]"));
        QVERIFY(!rows().at(customer).checked(editor::Box::U));

        const QStringList sent = session.host().sent();
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent[0].startsWith(QStringLiteral("grant Update (")) &&
                     sent[0].endsWith(QStringLiteral(" with grant option")),
                 qPrintable(sent[0]));
        QVERIFY2(sent[1].startsWith(QStringLiteral("revoke grant option for Update (")),
                 qPrintable(sent[1]));
        QCOMPARE(heldAfterCommit(QStringLiteral("ANNA")),
                 (QStringList{"CUSTOMER:U:CITY", "CUSTOMER:U:NAME", "ORDERS:S"}));
    }

    // "Столбцы..." of the Update box: the window reads CUSTOMER's columns (not waiting for them),
    // then the chooser lists them in their order, the one ANNA holds ticked; OK with another
    // ticked grants it, and the row shows both.
    void columnChooserFromTheMenu() {
        connectWith({"grant update (CITY) on CUSTOMER to ANNA"});
        if (QTest::currentTestFailed())
            return;
        const int customer = rowOf(QStringLiteral("CUSTOMER"));
        QStringList listed;
        QStringList ticked;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, this, [&] {
            auto* chooser = qobject_cast<ColumnChooser*>(qApp->activeModalWidget());
            if (!chooser)
                return;
            poll.stop();
            for (int i = 0; i < chooser->lbColumns->count(); ++i)
                listed << chooser->lbColumns->item(i)->text();
            ticked = chooser->chosen();
            chooser->setChosen({"NAME", "CITY"});
            chooser->accept();
        });
        poll.start();
        BoxCatcher catcher;
        std::unique_ptr<QMenu> menu(w->boxMenu(customer, editor::Box::U));
        const int before = int(w->session().host().sent().size());
        menu->findChild<QAction*>(QStringLiteral("miColumns"))->trigger();
        QVERIFY(w->working()); // the columns are read first
        QVERIFY(kestrel::test::finishWork(*w));
        QTRY_COMPARE(listed, (QStringList{"ID", "NAME", "CITY"}));
        QCOMPARE(ticked, QStringList{"CITY"});
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(catcher.texts(), QStringList{});
        QCOMPARE(w->session().host().sent().mid(before).join(" | ").simplified(),
                 QStringLiteral("grant Update (NAME) on CUSTOMER to ANNA"));
        const editor::BoxDetail* detail = rows().at(customer).detail(editor::Box::U);
        QVERIFY(detail);
        QCOMPARE(QSet<QString>(detail->columns.begin(), detail->columns.end()),
                 (QSet<QString>{"NAME", "CITY"}));
    }

    // Connected as CLERK, who may pass on SELECT on CUSTOMER but holds nothing on ORDERS: of the
    // copy of BOB's SELECT on both, the server refuses the second statement; the first is rolled
    // back with it, the message names the refused one, and ANNA ends with nothing.
    void refusedStatementLeavesNothingOfTheCopy() {
        fx::runSql(
            server, security,
            {"create or alter user CLERK password 'clerk1'", "grant select on USERS to CLERK"}, 1);
        connectWith({"grant select on CUSTOMER to CLERK with grant option",
                     "grant select on CUSTOMER to BOB", "grant select on ORDERS to BOB"},
                    1, QStringLiteral("CLERK"), QStringLiteral("clerk1"));
        if (QTest::currentTestFailed())
            return;
        BoxCatcher catcher;
        const Preview seen = copyFrom(QStringLiteral("BOB"));
        QVERIFY(seen.count.contains(QStringLiteral("операторов 2")));
        QCOMPARE(catcher.boxes().size(), 1);
        const BoxCatcher::Box box = catcher.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QStringLiteral("grant Select on ORDERS")), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("ни одно право не дано")), qPrintable(box.text));
        QCOMPARE(w->session().host().sent(), QStringList{});
        QVERIFY(!rows().at(rowOf(QStringLiteral("CUSTOMER"))).checked(editor::Box::S));
        QCOMPARE(heldAfterCommit(QStringLiteral("ANNA")), QStringList{});
    }
};

KESTREL_TEST_MAIN(TestFilterCopyLive)
#include "tst_filtercopy_live.moc"
