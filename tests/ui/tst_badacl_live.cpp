// The server's "bad ACL" stop (a package grantee beside a column grant on one table) through the
// main window: a click or Set that would reach it is refused with nothing sent and the database
// serves on; and when another program stops the database, Kestrel's rows are as after a lost
// connection, the lost statements are listed and saved as a script, and nothing offers to send
// them again.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "core/Error.h"
#include "editor/AccessListRule.h"
#include "support/AdminConnection.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/StatementLogPanel.h"
#include "ui/TfoCopyRights.h"
#include "ui/TfoMain.h"
#include "ui/TfoObjectGrantees.h"
#include "ui/TfoServerStopped.h"
#include "ui/rows/RowScrollBox.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using kestrel::test::AdminConnection;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

namespace {

// A package K1 that holds a right (so that the grantee list shows it), and ANNA's column grant
// and Select on CUSTOMER.
const QStringList PackageAndColumnGrant = {
    "create package K1 as begin procedure P; end",
    "create package body K1 as begin procedure P as begin end end",
    "grant select on ORDERS to package K1", "grant update (NAME) on CUSTOMER to ANNA",
    "grant select on CUSTOMER to ANNA"};

} // namespace

class TestBadAclLive : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;

    int rowOf(const QString& name) const { return window->rowOf(name); }
    bool clickBox(const QString& name, Box box) {
        const QRect rect = w->SBox->boxRect(rowOf(name), box);
        QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {}, rect.center());
        return kestrel::test::finishWork(*w);
    }
    bool checked(const QString& name, Box box) const {
        return w->session().rows().at(rowOf(name)).checked(box);
    }
    void choose(const QString& name, editor::GranteeKind kind) {
        int index = -1;
        for (int i = 0; i < w->cbUser->count(); ++i)
            if (w->cbUser->itemText(i) == name &&
                w->cbUser->itemData(i, TfoMain::GranteeKindRole).toInt() == int(kind))
                index = i;
        QVERIFY2(index >= 0, qPrintable(name));
        w->cbUser->setCurrentIndex(index);
        emit w->cbUser->activated(index);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(w->session().grantee().kind, kind);
    }
    QStringList customerRecords() const {
        return fx::readColumn(server, window->working(),
                              "select trim(RDB$USER) || ':' || trim(RDB$PRIVILEGE) || ':' || "
                              "coalesce(trim(RDB$FIELD_NAME), '') from RDB$USER_PRIVILEGES "
                              "where RDB$RELATION_NAME = 'CUSTOMER' and RDB$USER <> 'SYSDBA' "
                              "order by 1");
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }
    void cleanup() {
        BoxCatcher closer;
        window.reset();
        w = nullptr;
    }

    // The minimal case from the window: a package's Select on a table with a column grant, by
    // a click and by Set, refused with the reason; nothing is sent, the commit goes through, and
    // another attachment works afterwards. A right of the package elsewhere goes on.
    void refusedFromTheWindow() {
        window = std::make_unique<ConnectedWindow>(server);
        window->connectFresh(QString(), {PackageAndColumnGrant, 1});
        if (QTest::currentTestFailed())
            return;
        w = &window->main();
        window->show();
        choose("K1", editor::GranteeKind::Package);
        const QStringList before = customerRecords();
        QCOMPARE(before, (QStringList{"ANNA:S:", "ANNA:U:NAME"}));

        BoxCatcher catcher;
        QVERIFY(clickBox("CUSTOMER", Box::S));
        QTRY_COMPARE(catcher.boxes().size(), 1);
        const QString refusal = editor::accessListRefusal({"CUSTOMER", "K1", "ANNA", "NAME"});
        QVERIFY2(catcher.texts()[0].contains(refusal), qPrintable(catcher.texts()[0]));
        QVERIFY(!checked("CUSTOMER", Box::S));
        QVERIFY(w->session().host().sent().isEmpty());

        // Set of Select on CUSTOMER and PRODUCT: refused whole, before anything is sent.
        w->session().rows().at(rowOf("CUSTOMER")).Select();
        w->session().rows().at(rowOf("PRODUCT")).Select();
        QTest::mouseClick(w->sbS, Qt::LeftButton);
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
        QTRY_COMPARE(catcher.boxes().size(), 2);
        QVERIFY2(catcher.texts()[1].contains(refusal), qPrintable(catcher.texts()[1]));
        QVERIFY(!checked("CUSTOMER", Box::S));
        QVERIFY(!checked("PRODUCT", Box::S));
        QVERIFY(w->session().host().sent().isEmpty());

        // "Как у..." ANNA: her Select on CUSTOMER copied to the package, refused whole.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfoCopyRights*>(qApp->activeModalWidget());
            QVERIFY(dialog);
            dialog->cbTemplate->setCurrentText("ANNA");
            QVERIFY(kestrel::test::finishWork(*dialog));
            const QString preview = dialog->meStatements->toPlainText();
            qInfo("preview: %s / %s", qPrintable(preview), qPrintable(dialog->laCount->text()));
            if (!preview.contains("package K1")) {
                QTest::mouseClick(dialog->buCancel, Qt::LeftButton);
                QFAIL(qPrintable(preview));
            }
            QTest::mouseClick(dialog->buOK, Qt::LeftButton);
        });
        QTest::mouseClick(w->buCopyRights, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        QTRY_COMPARE(catcher.boxes().size(), 3);
        QVERIFY2(catcher.texts()[2].contains(refusal), qPrintable(catcher.texts()[2]));
        QVERIFY(w->session().host().sent().isEmpty());

        // The object's window of CUSTOMER: the package added as a grantee, its Select ticked.
        bool closed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, this, [&] {
            auto* grantees = qobject_cast<TfoObjectGrantees*>(qApp->activeModalWidget());
            if (!grantees)
                return;
            poll.stop();
            QVERIFY(kestrel::test::finishWork(*grantees));
            grantees->cbKind->setCurrentIndex(
                grantees->cbKind->findData(int(editor::GranteeKind::Package)));
            grantees->edGrantee->setText("K1");
            QTest::mouseClick(grantees->buAdd, Qt::LeftButton);
            QVERIFY(kestrel::test::finishWork(*grantees));
            const editor::RowList* rows = grantees->SBox->rows();
            int k1 = -1;
            for (int i = 0; i < rows->count(); ++i)
                if (rows->at(i).laTableName.caption.startsWith("K1 "))
                    k1 = i;
            if (k1 >= 0) {
                const QPoint at = grantees->SBox->boxRect(k1, Box::S).center();
                QTest::mouseClick(grantees->SBox->viewport(), Qt::LeftButton, {}, at);
                QVERIFY(kestrel::test::finishWork(*w));
                QTRY_COMPARE(catcher.boxes().size(), 4);
                QVERIFY(!rows->at(k1).checked(Box::S));
            }
            QTest::mouseClick(grantees->buClose, Qt::LeftButton);
            closed = true;
            QVERIFY(k1 >= 0);
        });
        poll.start();
        w->openObjectGrantees(rowOf("CUSTOMER"));
        QTRY_VERIFY_WITH_TIMEOUT(closed && !qApp->activeModalWidget(), 30000);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(catcher.boxes().size(), 4);
        QVERIFY2(catcher.texts()[3].contains(refusal), qPrintable(catcher.texts()[3]));
        QVERIFY(w->session().host().sent().isEmpty());

        // Where no column grant is, the package's right goes on as ever.
        QVERIFY(clickBox("PRODUCT", Box::I));
        QVERIFY(checked("PRODUCT", Box::I));
        QCOMPARE(catcher.boxes().size(), 4);

        // The column chooser's grant to ANNA on ORDERS, where the package holds Select.
        choose("ANNA", editor::GranteeKind::User);
        std::exception_ptr refused;
        bool answered = false;
        w->session()
            .rows()
            .at(rowOf("ORDERS"))
            .setColumns(Box::U, {"AMOUNT"}, {}, [&](std::exception_ptr failure) {
                refused = failure;
                answered = true;
            });
        QTRY_VERIFY(answered);
        QVERIFY(refused);
        try {
            std::rethrow_exception(refused);
        } catch (const std::exception& error) {
            QCOMPARE(messageOf(error),
                     editor::accessListRefusal({"ORDERS", "K1", "ANNA", "AMOUNT"}));
        }
        QVERIFY(!w->session().host().sent().join(' ').contains("AMOUNT"));

        QTest::mouseClick(w->paLog->buCommit, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(catcher.boxes().size(), 4);
        QCOMPARE(customerRecords(), before);
        QCOMPARE(fx::readColumn(server, window->working(),
                                "select count(*) from RDB$USER_PRIVILEGES where RDB$FIELD_NAME "
                                "= 'AMOUNT'"),
                 QStringList{"0"});
        AdminConnection other(window->working(), server.user(), server.password(), 1);
        QCOMPARE(other.column("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'K1' "
                              "and RDB$RELATION_NAME = 'PRODUCT' and RDB$PRIVILEGE = 'I'"),
                 QStringList{"1"});
    }

    // Another program stops the database (the minimal case, committed). Kestrel's next click
    // gets the server's "can't continue after bugcheck": its connection is dropped at once (a
    // new attachment works as soon as the other program's is closed), the rows are as after a
    // lost connection, the stop is explained with the statement it lost, which is saved as a
    // script; the commit asks nothing about sending them again.
    void stoppedByAnotherProgram() {
        window = std::make_unique<ConnectedWindow>(server);
        window->connectFresh(QString(), {{"create table T1 (A integer)",
                                          "create package K1 as begin procedure P; end",
                                          "create package body K1 as begin procedure P as "
                                          "begin end end",
                                          "grant select on ORDERS to ANNA"},
                                         1});
        if (QTest::currentTestFailed())
            return;
        w = &window->main();
        QTemporaryDir folder;
        const QString script = folder.filePath("lost.sql");
        w->setLostScriptPathChooser([&] { return script; });
        window->show();
        choose("ANNA", editor::GranteeKind::User);
        BoxCatcher catcher;
        QVERIFY(clickBox("PRODUCT", Box::S));
        QVERIFY(checked("PRODUCT", Box::S));
        QCOMPARE(catcher.boxes().size(), 0);

        {
            AdminConnection stopper(window->working(), server.user(), server.password(), 1);
            try {
                stopper.run({"grant update (A) on T1 to U1", "grant select on T1 to package K1"});
                QFAIL("the server took the minimal case: the rule's premise is gone");
            } catch (const Error& error) {
                QVERIFY2(error.message().contains("bad ACL"), qPrintable(error.message()));
            }
        }

        QVERIFY(clickBox("ORDERS", Box::I));
        QTRY_VERIFY(!w->SBox->isEnabled());
        QVERIFY(w->laConnectionLost->isVisible());
        QVERIFY(w->session().serverStopped());
        TfoServerStopped* stopped = nullptr;
        QTRY_VERIFY((stopped = w->findChild<TfoServerStopped*>()) != nullptr);
        QVERIFY(stopped->isVisible());
        const QString told = stopped->findChild<QLabel*>("laText")->text();
        QVERIFY2(told.contains("can't continue after bugcheck"), qPrintable(told));
        QVERIFY2(told.contains(QString::fromUtf8("Другие программы")), qPrintable(told));
        // Dialect 1: the object name as held, blank-padded.
        QCOMPARE(stopped->findChild<QPlainTextEdit*>("meLost")->toPlainText().simplified(),
                 QStringLiteral("grant Select on PRODUCT to ANNA"));
        QVERIFY(stopped->findChild<QPushButton*>("buSave")->isEnabled());
        QTest::mouseClick(stopped->findChild<QPushButton*>("buSave"), Qt::LeftButton);
        QFile saved(script);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(saved.readAll()).split(u'\n');
        QCOMPARE(lines.size(), 4); // the comment, the statement, the commit, the end
        QVERIFY2(lines[0].startsWith("-- "), qPrintable(lines[0]));
        QCOMPARE(lines[1].simplified(), QStringLiteral("grant Select on PRODUCT to ANNA;"));
        QCOMPARE(lines.mid(2), (QStringList{"commit;", ""}));

        // Kestrel's attachment is gone already: the database takes a new one.
        AdminConnection after(window->working(), server.user(), server.password(), 1);
        QCOMPARE(after.column("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'ANNA' "
                              "and RDB$RELATION_NAME = 'PRODUCT'"),
                 QStringList{"0"});

        // No resend, at the commit or at the end.
        const int shown = int(catcher.boxes().size());
        QTest::mouseClick(w->paLog->buCommit, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        for (const BoxCatcher::Box& box : catcher.boxes())
            QVERIFY2(box.icon != QMessageBox::Question, qPrintable(box.text));
        // The next connection, to the same database (open again: no other attachment holds
        // it), asks nothing either and reads the rows afresh, with one OK.
        window->connect(QString(), window->working());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w->SBox->isEnabled());
        QVERIFY(!w->laConnectionLost->isVisible());
        QVERIFY(!checked("PRODUCT", Box::S));
        w->disconnectDatabases();
        for (const BoxCatcher::Box& box : catcher.boxes())
            QVERIFY2(box.icon != QMessageBox::Question, qPrintable(box.text));
        qInfo("boxes: %d before the commit, %d in all", shown, int(catcher.boxes().size()));
        for (const QString& text : catcher.texts())
            qInfo("box: %s", qPrintable(QString(text).replace("\r\n", " / ")));
    }
};

KESTREL_TEST_MAIN(TestBadAclLive)
#include "tst_badacl_live.moc"
