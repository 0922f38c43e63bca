/*
 * Runs the main window against a live server in two ways: most slots build a session and a window
 * inside the test process, while programEnd() starts this same executable again as a child that
 * goes through the whole application from start to exit. main() chooses the role from the first
 * argument. The child reports in lines on stdout, which the parent compares with the beginnings it
 * expects. The databases are made once and shared by the slots, so grants left committed in one
 * slot would be seen by later ones; the session and the window are new for each slot.
 */
#include "BoxCatcher.h"
#include "PaintCounter.h"
#include "ProgramWindows.h"
#include "WindowWork.h"
#include "core/Error.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"
#include "ui/KestrelApplication.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"
#include "ui/TfoMessage.h"
#include "ui/rows/RowScrollBox.h"

#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;
using kestrel::test::padded;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

namespace {

// Keeps the rows in the order fetched, duplicates included, so a comparison with the result also
// checks the query's ordering. No rows give an empty list. The query is closed before returning,
// and queriesReadTheServer() then checks what that close did to the transaction.
QStringList readAll(db::Query& query, const QString& column) {
    QStringList values;
    query.open();
    while (!query.eof()) {
        values << query.field(column);
        query.next();
    }
    query.close();
    return values;
}

// Flushed line by line, because stdout is a pipe when the parent reads it and buffered text would
// be lost if the child ended abnormally.
void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Child: the whole program through KestrelApplication::run(). Once the main window is shown,
// dbMain is connected to `path` as SYSDBA, `statements` run in trMain and Exit is pressed.
// Prints what start-up left (and what the busy message had painted before the loop ran), each
// box shown, and run()'s result.
int programChild(KestrelApplication& app, const QStringList& arguments) {
    const QString path = arguments.value(0);
    const QStringList statements = arguments.mid(1);
    TestServer server;
    BoxCatcher catcher;
    kestrel::test::PaintCounter counter;
    QTimer driver;
    // run() blocks until the program ends, so the steps are driven from a timer inside its event
    // loop. Ticks that come before the main window is visible return and leave the timer running
    // for another try.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TfoMain* main = kestrel::test::findMainWindow();
        TfoConnect* dialog = kestrel::test::findConnectDialog();
        if (!main || !main->isVisible())
            return;
        // Stopped before the work below, so that the steps happen once even if one of them lets
        // events be processed.
        driver.stop();
        main->Timer->stop(); // no connect dialog
        // The flags print as 1 or 0: "started|1|1|Kestrel|..." means that foMessage is null and
        // that the connect dialog exists but is hidden. The two texts go into one arg() call, so a
        // percent sign in the first cannot be taken for a placeholder.
        print(QStringLiteral("started|%1|%2|%3|%4")
                  .arg(foMessage == nullptr)
                  .arg(dialog && !dialog->isVisible())
                  .arg(app.applicationName(),
                       counter.paintedTexts(QStringLiteral("Msg")).join(QLatin1Char(','))));
        session::Session& session = main->session();
        session.dbMain().setDatabaseName(path);
        session.dbMain().setLogin(server.user(), server.password());
        session.dbMain().setConnected(true);
        session.trMain().setActive(true);
        for (const QString& statement : statements)
            session.host().execStatement(statement);
        // The statements are still uncommitted here; whether they last is decided by the shutdown
        // that this click begins.
        main->buExit->click();
    });
    driver.start(10);
    const int result = app.run();
    // Line breaks inside a box become " / ", so that a box stays on one output line: "exception
    // 1", "E_COMMIT_GUARD" and the message arrive as "exception 1 / E_COMMIT_GUARD / ...". The
    // parent counts lines and depends on this.
    for (const auto& box : catcher.boxes())
        print(QStringLiteral("box|%1|%2")
                  .arg(box.title, box.text)
                  .replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
    print(QStringLiteral("ended|%1|%2|%3")
              .arg(result)
              .arg(kestrel::test::findMainWindow() == nullptr)
              .arg(kestrel::test::findConnectDialog() == nullptr));
    // Zero whatever run() returned; that result travels in the "ended" line instead.
    return 0;
}

} // namespace

// The main window's database components against the private server.
class TestMainWindowLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security, working, guarded;
    // Declared before the window, which is built on a reference to it: members are destroyed in
    // reverse order, so the session outlives the window even without cleanup().
    std::unique_ptr<session::Session> windowSession;
    std::unique_ptr<TfoMain> w;

    // Connects the component directly, without the connect dialog. The path and login are set
    // first, since opening the connection uses them.
    void connectTo(db::Database& database, const QString& path) {
        database.setDatabaseName(path);
        database.setLogin(server.user(), server.password());
        database.setConnected(true);
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        // The names are deliberately in neither alphabetical order nor one case;
        // queriesReadTheServer() expects them back exactly in this sequence.
        fx::createSecurityDatabase(server, security, {"JOHN", "anna", "BOB"});
        working = server.remotePath(server.uniqueFileName(QStringLiteral("working")));
        fx::createWorkingDatabase(server, working, 1);
        guarded = server.remotePath(server.uniqueFileName(QStringLiteral("guarded")));
        fx::createWorkingDatabase(server, guarded, 1);
        // The guard refuses nothing until it is armed, so ordinary commits to this database still
        // succeed, as the "committed" row of programEnd() shows.
        fx::installCommitGuard(server, guarded);
    }
    void init() {
        windowSession = std::make_unique<session::Session>();
        w = std::make_unique<TfoMain>(*windowSession);
        // Stopped before any event loop runs, as its tick would bring up the connect dialog.
        w->Timer->stop();
    }
    // The order matters: disconnecting needs both the window and its session, and the window must
    // go before the session it refers to.
    void cleanup() {
        w->disconnectDatabases();
        w.reset();
        windowSession.reset();
    }

    void queriesReadTheServer() {
        connectTo(w->session().dbISC4(), security);
        QCOMPARE(readAll(w->session().quUsers(), QStringLiteral("USER_NAME")),
                 (QStringList{"JOHN", "anna", "BOB"}));
        QVERIFY(!w->session().trISC4().active()); // closing the query ended its transaction

        connectTo(w->session().dbMain(), working);
        // Started by hand, unlike trISC4 above; the last check of this slot is that closing the
        // queries leaves it active.
        w->session().trMain().setActive(true);
        QStringList objects = fx::workingTables() + fx::workingViews();
        // Tables and views come from two lists but the query returns them mixed in name order, so
        // the joined list is sorted before comparing.
        objects.sort();
        QStringList expected;
        for (const QString& name : objects)
            expected << padded(name);
        QCOMPARE(readAll(w->session().quTables(), QStringLiteral("RDB$RELATION_NAME")), expected);
        // Before connect() chooses the query of the database's ODS, the kept one reads every
        // procedure: the server's own (Firebird 4 has some) too.
        expected.clear();
        for (const QString& name : fx::workingProcedures() + fx::systemProcedures(server, working))
            expected << padded(name);
        expected.sort();
        QCOMPARE(readAll(w->session().quProcs(), QStringLiteral("RDB$PROCEDURE_NAME")), expected);
        QVERIFY(w->session().trMain().active()); // the working transaction stays open
    }

    void formCreateGuards_data() {
        QTest::addColumn<bool>("mainConnected");
        QTest::addColumn<bool>("isc4Connected");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("both, dbMain first")
            << true << true
            << QStringList{"Отключить Connected dbMain", "Отключить Connected dbISC4"};
        QTest::newRow("dbISC4 only") << false << true << QStringList{"Отключить Connected dbISC4"};
        QTest::newRow("dbMain only") << true << false << QStringList{"Отключить Connected dbMain"};
    }
    // Calls FormCreate() on a window whose components were left connected. Each connected one must
    // give a critical box with just an OK button, dbMain's before dbISC4's.
    void formCreateGuards() {
        QFETCH(bool, mainConnected);
        QFETCH(bool, isc4Connected);
        QFETCH(QStringList, boxes);
        if (mainConnected)
            connectTo(w->session().dbMain(), working);
        if (isc4Connected)
            connectTo(w->session().dbISC4(), security);
        BoxCatcher catcher;
        w->FormCreate(w.get());
        QCOMPARE(catcher.texts(), boxes);
        for (const auto& box : catcher.boxes()) {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        // init() stopped this timer, so finding it active shows that FormCreate() went past the
        // boxes and started it.
        QVERIFY(w->Timer->isActive()); // the creation went on
    }

    void statementsBecomePermanentAtTheEnd() {
        connectTo(w->session().dbMain(), working);
        w->session().trMain().setActive(true);
        w->session().host().execStatement(QStringLiteral("grant select on CUSTOMER to JOHN"));
        w->session().host().execStatement(
            QStringLiteral("grant execute on procedure ADD_ORDER to JOHN"));
        // Read outside the window's own transaction, so the two grants must not be visible until
        // disconnectDatabases() commits them.
        QVERIFY(fx::privilegesOf(server, working, QStringLiteral("JOHN")).isEmpty());
        BoxCatcher catcher;
        w->disconnectDatabases();
        QVERIFY(catcher.boxes().isEmpty());
        QVERIFY(!w->session().dbMain().connected());
        QCOMPARE(fx::privilegesOf(server, working, QStringLiteral("JOHN")),
                 (QSet<QString>{"CUSTOMER:S", "ADD_ORDER:X"}));
        // The database is shared with other slots, so the committed grants are taken back.
        fx::runSql(server, working,
                   {"revoke select on CUSTOMER from JOHN",
                    "revoke execute on procedure ADD_ORDER from JOHN"});
    }

    void failingCommitAtTheEndIsShown() {
        connectTo(w->session().dbISC4(), security);
        connectTo(w->session().dbMain(), guarded);
        w->session().trMain().setActive(true);
        db::Statement& sqExec = w->session().sqExec(); // past the rows' host: no work of theirs
        // Arming happens inside trMain itself, so it is the commit of this same transaction that
        // gets refused.
        sqExec.sql() = QStringList{fx::armCommitGuardSql()};
        sqExec.execQuery();
        BoxCatcher catcher;
        w->disconnectDatabases(); // never throws
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts().first().contains(fx::commitGuardMessage()),
                 qPrintable(catcher.texts().first()));
        QCOMPARE(catcher.boxes().first().title, QStringLiteral("Kestrel"));
        QVERIFY(!w->session().dbMain().connected());
        QVERIFY(!w->session().dbISC4().connected()); // the second disconnect still ran
        // Zero rows show that the arming was rolled back with its transaction, which leaves the
        // guard unarmed for the slots that follow.
        QCOMPARE(
            fx::readColumn(server, guarded, QStringLiteral("select count(*) from COMMIT_GUARD")),
            QStringList{"0"});
    }

    // The end of the program: the last connection's statements are committed, and a refused
    // commit is rolled back and shown before the process ends, with the lost statements and the
    // offer to send them again (answered No here).
    void programEnd_data() {
        // The two rows use different grantees because ENDA's grant stays committed in the shared
        // database and must not be mistaken for one made by the refused run.
        QTest::addColumn<QString>("grantee");
        QTest::addColumn<bool>("refused");
        QTest::newRow("committed") << "ENDA" << false;
        QTest::newRow("refused commit shown") << "ENDB" << true;
    }
    void programEnd() {
        QFETCH(QString, grantee);
        QFETCH(bool, refused);
        // main() strips the flag, then programChild() takes the first argument as the database
        // path and the rest as statements, run in order.
        QStringList arguments{QStringLiteral("--program"), guarded,
                              QStringLiteral("grant select on PRODUCT to ") + grantee};
        if (refused)
            arguments << fx::armCommitGuardSql();
        QProcess child;
        // Starts from the parent's environment so that the child keeps its settings, and replaces
        // just the platform plugin, which lets it run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QStringList expected{QStringLiteral("started|1|1|Kestrel|Инициализация...")};
        if (refused)
            expected << QStringLiteral("box|Подтверждение|exception 1 / E_COMMIT_GUARD / ") +
                            fx::commitGuardMessage();
        expected << QStringLiteral("ended|0|1|1");
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Checked before the loop, which indexes both lists by the same number. It also catches an
        // unexpected box: two lines are due after a commit, three after a refusal.
        QCOMPARE(lines.size(), expected.size());
        // Just the beginnings are compared, as the refused commit's box goes on with the lost
        // statements and the offer to send them again.
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        // The grant shares its transaction with the arming statement, so a refusal must lose both.
        QCOMPARE(fx::privilegesOf(server, guarded, grantee),
                 refused ? QSet<QString>() : QSet<QString>{QStringLiteral("PRODUCT:S")});
    }

    void readPrivilegesLoadsTheRows() {
        w->session().rows().add(editor::ObjectKind::TableOrView, padded("CUSTOMER"));
        w->session().rows().add(editor::ObjectKind::Procedure, padded("ADD_ORDER"));
        // The rows were added straight to the session's list, so the scroll box has to be told of
        // them.
        w->SBox->rowsChanged();
        // Granted before the window's transaction starts, so the privileges are already committed
        // when it reads them.
        fx::runSql(server, working,
                   {"grant select, update on CUSTOMER to ANNA",
                    "grant execute on procedure ADD_ORDER to ANNA"});
        connectTo(w->session().dbMain(), working);
        w->session().trMain().setActive(true);
        w->ReadPrivileges(QStringLiteral("ANNA"));
        // The reading may still be under way when ReadPrivileges() returns; the boxes are checked
        // after the work has finished.
        QVERIFY(kestrel::test::finishWork(*w));
        const editor::TfrTable& customer = w->session().rows().at(0);
        QVERIFY(customer.checked(editor::Box::S));
        QVERIFY(customer.checked(editor::Box::U));
        QVERIFY(!customer.checked(editor::Box::I));
        // Select and Update alone must not tick All.
        QVERIFY(!customer.checked(editor::Box::All));
        QVERIFY(w->session().rows().at(1).checked(editor::Box::X));
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfoMessage*>(top));
        // A user with nothing clears every box.
        w->ReadPrivileges(QStringLiteral("NOBODY"));
        QVERIFY(kestrel::test::finishWork(*w));
        QVERIFY(!w->session().rows().at(0).checked(editor::Box::S));
        QVERIFY(!w->session().rows().at(1).checked(editor::Box::X));
        fx::runSql(server, working,
                   {"revoke select, update on CUSTOMER from ANNA",
                    "revoke execute on procedure ADD_ORDER from ANNA"});
    }
};

int main(int argc, char** argv) {
    KestrelApplication app(argc, argv, QStringLiteral("ru")); // the texts compared are Russian
    const QStringList arguments = app.arguments().mid(1);
    // The application object already exists for both roles. With the flag absent, the original
    // arguments go on to QTest, so its own options and slot names still work.
    if (arguments.value(0) == QLatin1String("--program"))
        return programChild(app, arguments.mid(1));
    TestMainWindowLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow_live.moc"
