// The statement log panel of a main window connected to the private server by the connection
// sequence: the lines and the script of a session with a refused statement, a commit and a roll
// back, the script run by isql-fb on a fresh copy of the database, the per-user file (refused
// when something else stands in its place, left whole by a full file system), and commit and
// roll back now through their buttons, a refused commit among them.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "session/StatementLog.h"
#include "session/StatementLogFile.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/StatementLogModel.h"
#include "ui/StatementLogPanel.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

namespace {

// ANNA holds SELECT on ORDERS granted by BORIS, which SYSDBA cannot revoke.
const QStringList Setup = {"grant select on ORDERS to BORIS with grant option",
                           "grant select on ORDERS to ANNA granted by BORIS",
                           "grant select on CUSTOMER to ANNA"};

// Every privilege record but the system tables', as "USER:OBJECT:LETTER:GRANTOR:OPTION".
QStringList allPrivileges(const TestServer& server, const QString& path) {
    using fx::Part;
    return fx::describe(
        fx::privilegeTable(server, path),
        {Part::User, Part::Object, Part::Privilege, Part::Grantor, Part::GrantOption});
}

} // namespace

class TestStatementLogLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    QString working;
    QTemporaryDir state;
    QByteArray oldState;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;
    StatementLogPanel* log = nullptr;

    QString logFile() const {
        return state.path() + QStringLiteral("/Quillon/Kestrel/statements.log");
    }

    void connectTo(const QString& db) {
        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        log = w->paLog;
        QVERIFY(!log->buCommit->isEnabled());
        QVERIFY(!log->buRollback->isEnabled());
        QVERIFY(!log->buRightsScript->isEnabled());
        QVERIFY(log->buCopy->isEnabled() && log->buSave->isEnabled());
        window->connect(security, db);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        QVERIFY(log->buCommit->isEnabled() && log->buRollback->isEnabled());
        window->show();
    }

    int rowOf(const QString& name) const { return window->rowOf(name); }
    // A left click on the drawn box, through the window, so that a failure reaches the
    // application's catch point; true once the server has answered.
    bool clickBox(const QString& name, Box box) {
        const QPoint at = w->SBox->boxRect(rowOf(name), box).center() + QPoint(-3, 0);
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, w->SBox->viewport()->mapTo(w, at));
        return kestrel::test::finishWork(*w);
    }
    bool checked(const QString& name, Box box) const {
        return w->session().rows().at(rowOf(name)).checked(box);
    }
    // The statement a box of a table row sends on this dialect-3 database for ANNA.
    QString statement(bool grant, Box box, const QString& table) const {
        return editor::objectPrivilegeStatement(
            grant, box, editor::ObjectKind::TableOrView,
            w->session().rows().at(rowOf(table)).laTableName.caption, QStringLiteral("ANNA"), 3);
    }
    // The panel's lines, each as "time|outcome|statement".
    QStringList lines() const {
        QAbstractItemModel* model = log->lvStatements->model();
        QStringList result;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            result << cells.join(u'|');
        }
        return result;
    }
    void clickLine(int row, Qt::KeyboardModifiers keys) {
        QTreeView* view = log->lvStatements;
        view->scrollTo(view->model()->index(row, 0));
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, rect.center());
    }
    QList<QByteArray> linesOfFile() const {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> result = file.readAll().split('\n');
        result.removeAll(QByteArray());
        return result;
    }
    QString savedScript() {
        const QString path = state.path() + QStringLiteral("/saved.sql");
        log->setSavePathChooser([path] { return path; });
        QTest::mouseClick(log->buSave, Qt::LeftButton);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        QVERIFY(state.isValid());
        oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"JOHN", "ANNA", "BOB"});
    }
    void cleanupTestCase() { qputenv("XDG_STATE_HOME", oldState); }
    void cleanup() {
        BoxCatcher closer;
        window.reset();
        w = nullptr;
        log = nullptr;
    }

    // A refused statement, a commit now, a roll back now and an open statement: the lines, the
    // script of all and of a selection, the saved file, the per-user file; the saved script run
    // by isql-fb on a fresh copy of the database gives the same privileges.
    void sessionLinesAndScript() {
        working = server.remotePath(server.uniqueFileName(QStringLiteral("working")));
        const QString copy = server.remotePath(server.uniqueFileName(QStringLiteral("copy")));
        for (const QString& db : {working, copy}) {
            fx::createWorkingDatabase(server, db, 3);
            fx::runSql(server, db, Setup, 3);
        }
        connectTo(working);
        if (QTest::currentTestFailed())
            return;

        // A row for a table the database does not have: its grant is refused by the server.
        w->session().rows().add(editor::ObjectKind::TableOrView,
                                QStringLiteral("NOSUCHTABLE").leftJustified(31),
                                w->session().rows().at(0).width);
        w->SBox->rowsChanged();
        QVERIFY(clickBox("CUSTOMER", Box::U));
        {
            BoxCatcher catcher;
            // The row is the last one, after the DDL privileges' rows: scrolled into view.
            w->SBox->verticalScrollBar()->setValue(w->SBox->verticalScrollBar()->maximum());
            QVERIFY(clickBox("NOSUCHTABLE", Box::S));
            QTRY_COMPARE(catcher.boxes().size(), 1);
            QVERIFY(catcher.texts()[0].contains(QStringLiteral("does not exist")));
        }
        QTest::mouseClick(log->buCommit, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        QVERIFY(fx::privilegesOf(server, working, "ANNA").contains("CUSTOMER:U"));
        w->SBox->verticalScrollBar()->setValue(0);
        QVERIFY(clickBox("PRODUCT", Box::I));
        QVERIFY(clickBox("PRODUCT", Box::D));
        QVERIFY(checked("PRODUCT", Box::I) && checked("PRODUCT", Box::D));
        QTest::mouseClick(log->buRollback, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        QVERIFY(!checked("PRODUCT", Box::I) && !checked("PRODUCT", Box::D));
        QVERIFY(checked("CUSTOMER", Box::U) && checked("ORDERS", Box::S));
        QVERIFY(clickBox("CUSTOMER", Box::D));

        const QString u = statement(true, Box::U, "CUSTOMER");
        const QString d = statement(true, Box::D, "CUSTOMER");
        const QString refused = statement(true, Box::S, "NOSUCHTABLE");
        // All the server's lines, the one that says why among them.
        const QString refusal = QStringLiteral(
            "unsuccessful metadata update; GRANT failed; Table NOSUCHTABLE does not exist");
        QStringList shown = lines();
        QCOMPARE(shown.size(), 5);
        const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\|"));
        for (QString& line : shown) {
            QVERIFY2(time.match(line).hasMatch(), qPrintable(line));
            line = line.mid(9);
        }
        QCOMPARE(shown,
                 (QStringList{"подтверждён|" + u, "отклонён|" + refused + " — " + refusal,
                              "откачен|" + statement(true, Box::I, "PRODUCT"),
                              "откачен|" + statement(true, Box::D, "PRODUCT"), "выполнен|" + d}));

        const QString all = "set sql dialect 3;\n" + u + ";\ncommit;\n" + d + ";\n";
        QTest::mouseClick(log->buCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), all);
        clickLine(4, {});
        clickLine(0, Qt::ControlModifier);
        QCOMPARE(log->lvStatements->selectionModel()->selectedRows().size(), 2);
        QTest::mouseClick(log->buCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), all);
        clickLine(2, {}); // rolled back only: nothing to run
        QTest::mouseClick(log->buCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        clickLine(4, {});
        QTest::mouseClick(log->buCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), "set sql dialect 3;\n" + d + ";\n");
        QCOMPARE(savedScript(), all);

        QTest::mouseClick(log->buCommit, Qt::LeftButton);

        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(lines().last().mid(9), "подтверждён|" + d);
        const QString script = savedScript();
        QCOMPARE(script, "set sql dialect 3;\n" + u + ";\ncommit;\n" + d + ";\ncommit;\n");

        // The per-user file: one line per event, the login and never the password.
        QFile file(logFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains(server.password().toUtf8()));
        QStringList events;
        for (const QByteArray& line : text.split('\n')) {
            if (line.isEmpty())
                continue;
            const QStringList fields = session::StatementLogFile::fieldsOf(line);
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fields[1], working);
            QCOMPARE(fields[2], server.user());
            events << fields[3] + " => " + fields[4];
        }
        QCOMPARE(
            events,
            (QStringList{u + " => done", refused + " => refused: " + refusal,
                         "commit => committed 1", statement(true, Box::I, "PRODUCT") + " => done",
                         statement(true, Box::D, "PRODUCT") + " => done",
                         "rollback => rolled back 2", d + " => done", "commit => committed 1"}));

        // The script on the fresh copy, as an administrator would run it.
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ISC_USER", server.user());
        env.insert("ISC_PASSWORD", server.password());
        isql.setProcessEnvironment(env);
        isql.start("isql-fb", {"-q", "-b", "-i", state.path() + "/saved.sql", copy});
        QVERIFY(isql.waitForFinished(30000));
        QCOMPARE(isql.readAllStandardError(), QByteArray());
        QCOMPARE(isql.exitCode(), 0);
        w->disconnectDatabases();
        const QStringList held = allPrivileges(server, working);
        QVERIFY(held.contains("ANNA:CUSTOMER:D:SYSDBA:0"));
        QCOMPARE(allPrivileges(server, copy), held);
    }

    // A refused commit now: the question names the lost statements; answered No they stay
    // lost, the log marks them rolled back, and the rows read again show the server's state; the
    // next click works in a new transaction.
    // "Права в SQL..." (enabled only while connected) writes the rights of the whole
    // database as the working transaction sees them (a click not yet committed among them) as
    // the extract's script, and commits nothing.
    void rightsScript() {
        working = server.remotePath(server.uniqueFileName(QStringLiteral("working")));
        fx::createWorkingDatabase(server, working, 3);
        fx::runSql(server, working, Setup, 3);
        connectTo(working);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(log->buRightsScript->isEnabled());
        QVERIFY(clickBox(QStringLiteral("PRODUCT"), Box::D));
        QVERIFY(checked(QStringLiteral("PRODUCT"), Box::D));

        const QString path = state.path() + QStringLiteral("/rights");
        w->setRightsPathChooser([path] { return path; });
        BoxCatcher catcher;
        QTest::mouseClick(log->buRightsScript, Qt::LeftButton);
        QVERIFY(w->working()); // the window does not wait for the reading
        QVERIFY(!log->buRightsScript->isEnabled() && !w->buSet->isEnabled());
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(catcher.texts(), QStringList{});
        QFile file(path + QStringLiteral(".sql")); // the suffix added
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        QVERIFY2(script.startsWith(QStringLiteral("set sql dialect 3;")), qPrintable(script));
        QVERIFY2(script.endsWith(QStringLiteral("commit;\n")), qPrintable(script));
        for (const char* line :
             {"grant SELECT on \"ORDERS\" to user \"ANNA\" granted by \"BORIS\";",
              "grant SELECT on \"CUSTOMER\" to user \"ANNA\";",
              "grant DELETE on \"PRODUCT\" to user \"ANNA\";"})
            QVERIFY2(script.contains(QString::fromLatin1(line), Qt::CaseInsensitive),
                     qPrintable(QString::fromLatin1(line) + u'\n' + script));
        // Nothing was committed: the click is still open, and a roll back takes it.
        QVERIFY(w->session().trMain().active());
        QCOMPARE(fx::privilegesOf(server, working, "ANNA"),
                 (QSet<QString>{QStringLiteral("ORDERS:S"), QStringLiteral("CUSTOMER:S")}));
    }

    void refusedCommitNow() {
        working = server.remotePath(server.uniqueFileName(QStringLiteral("guarded")));
        fx::createWorkingDatabase(server, working, 3);
        fx::installCommitGuard(server, working);
        connectTo(working);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(clickBox("PRODUCT", Box::S));
        w->session().host().execStatement(fx::armCommitGuardSql());
        QVERIFY(checked("PRODUCT", Box::S));

        BoxCatcher catcher;
        catcher.answer = QMessageBox::No;
        QTest::mouseClick(log->buCommit, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Question);
        QVERIFY(catcher.texts()[0].contains(fx::commitGuardMessage()));
        QVERIFY(catcher.texts()[0].contains(statement(true, Box::S, "PRODUCT")));
        QVERIFY(!checked("PRODUCT", Box::S));
        QStringList outcomes;
        for (const QString& line : lines())
            outcomes << line.section(u'|', 1, 1);
        QCOMPARE(outcomes, (QStringList{"откачен", "откачен"}));
        QVERIFY(w->session().trMain().active());

        QVERIFY(clickBox("PRODUCT", Box::U));
        QTest::mouseClick(log->buCommit, Qt::LeftButton);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(lines().last().section(u'|', 1, 1), QStringLiteral("подтверждён"));
        QCOMPARE(fx::privilegesOf(server, working, "ANNA"), QSet<QString>{"PRODUCT:U"});
    }
    // A per-user file that cannot be had is told once, in a box over the main window that
    // names it; later events are told in the panel's note, and the statements go on. A named
    // pipe or a link in its place is refused (the pipe has a reader here, so that a writer that
    // does not refuse it cannot hang), and what it points to is left alone.
    void fileRefusedToldOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("state folder is a file") << "not a folder"
                                                << "Not a directory";
        QTest::newRow("named pipe") << "fifo"
                                    << "named pipe";
        QTest::newRow("link to another file") << "link"
                                              << "symbolic link";
    }
    void fileRefusedToldOnce() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir blocked;
        QString stateHome = blocked.path() + QStringLiteral("/state");
        const QString path = stateHome + QStringLiteral("/Quillon/Kestrel/statements.log");
        const QString target = blocked.path() + QStringLiteral("/target");
        int reader = -1;
        if (kind == QLatin1String("not a folder")) {
            QFile notAFolder(stateHome);
            QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (kind == QLatin1String("fifo")) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
                QVERIFY(reader >= 0);
            } else {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QVERIFY(QFile::link(target, path));
            }
        }
        const auto closeReader = qScopeGuard([reader] {
            if (reader >= 0)
                ::close(reader);
        });
        qputenv("XDG_STATE_HOME", stateHome.toLocal8Bit());
        working = server.remotePath(server.uniqueFileName(QStringLiteral("working")));
        fx::createWorkingDatabase(server, working, 3);
        connectTo(working);
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        if (QTest::currentTestFailed())
            return;
        BoxCatcher catcher;
        QVERIFY(clickBox("PRODUCT", Box::S));
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Warning);
        const QString told = catcher.texts()[0];
        QVERIFY2(told.startsWith(QStringLiteral("Журнал операторов не записан в файл: ")) &&
                     told.contains(reason) &&
                     (told.contains(path) || told.contains(QFileInfo(path).path())),
                 qPrintable(told));
        QVERIFY(log->laFile->isVisibleTo(log));
        QVERIFY(clickBox("PRODUCT", Box::U));
        QTest::qWait(100);
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(lines().size(), 2);
        QVERIFY(checked("PRODUCT", Box::S) && checked("PRODUCT", Box::U));
        char piped[256];
        QVERIFY2(reader < 0 || ::read(reader, piped, sizeof piped) <= 0,
                 "lines went into the pipe");
        QCOMPARE(QFileInfo(target).exists() ? QFileInfo(target).size() : 0, 0);
    }

    // A file system that fills in the middle of a bulk Set (here by this process's file size
    // limit, with SIGXFSZ ignored, as a full disk would): the blocks that do not fit are left
    // out whole, the first failure is told in a box that the action does not wait for (it goes
    // on to its end with the box open), each later one in the panel's note with the count of
    // lines not written; with room again, the commit's line is written after the last whole
    // line.
    void fullFileSystemDuringBulkSet() {
        working = server.remotePath(server.uniqueFileName(QStringLiteral("many")));
        fx::createWorkingDatabase(server, working, 3);
        const int tables = 600;
        fx::addManyObjects(server, working, tables, 0);
        connectTo(working);
        if (QTest::currentTestFailed())
            return;
        int rows = 0; // the tables and views, which the Set grants SELECT on
        for (int i = 0; i < w->session().rows().count(); ++i)
            rows += w->session().rows().at(i).Kind == editor::ObjectKind::TableOrView;
        QVERIFY(rows > tables);
        QTest::mouseClick(w->buTables, Qt::LeftButton);
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("sbS")), Qt::LeftButton);
        const int before = int(linesOfFile().size());

        // Closes a box still open long after the action should have ended, so that an action
        // that waits for it cannot hang the test.
        bool boxWaitedFor = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, w, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    boxWaitedFor = true;
                    box->done(QMessageBox::Ok);
                }
            }
        });
        watchdog.start(20000);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = rlim_t(QFileInfo(logFile()).size() + 40000);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
        limit.rlim_cur = unlimited;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        watchdog.stop();
        QVERIFY2(!boxWaitedFor, "the bulk action waited for the warning box");
        QList<QMessageBox*> open;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                open << box;
        }
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0]->icon(), QMessageBox::Warning);
        QVERIFY2(open[0]->text().contains(logFile()), qPrintable(open[0]->text()));
        QCOMPARE(open[0]->parentWidget(), w);
        open[0]->done(QMessageBox::Ok);

        const session::StatementLog& events = w->session().log();
        const int unwritten = events.unwrittenLines();
        const QList<QByteArray> afterSet = linesOfFile();
        QVERIFY2(unwritten > 0 && afterSet.size() > before, qPrintable(QString::number(unwritten)));
        QCOMPARE(afterSet.size() - before + unwritten, rows);
        QVERIFY(log->laFile->isVisibleTo(log));
        QVERIFY2(log->laFile->text().contains(QString::number(unwritten)),
                 qPrintable(log->laFile->text()));

        // Full again: a single statement is told in the note, with no second box.
        BoxCatcher catcher;
        limit.rlim_cur = rlim_t(QFileInfo(logFile()).size());
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        QVERIFY(clickBox("PRODUCT", Box::I));
        limit.rlim_cur = unlimited;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        QTest::qWait(100);
        QCOMPARE(catcher.boxes().size(), 0);
        QCOMPARE(events.unwrittenLines(), unwritten + 1);
        QVERIFY2(log->laFile->text().contains(QString::number(unwritten + 1)),
                 qPrintable(log->laFile->text()));

        QTest::mouseClick(log->buCommit, Qt::LeftButton);

        QVERIFY(kestrel::test::finishWork(*w));
        std::signal(SIGXFSZ, oldHandler);
        QFile file(logFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith('\n'));
        const QList<QByteArray> all = linesOfFile();
        QCOMPARE(all.size(), afterSet.size() + 1);
        for (const QByteArray& line : all)
            QVERIFY2(session::StatementLogFile::fieldsOf(line).size() == 5, line.constData());
        QCOMPARE(session::StatementLogFile::fieldsOf(all.last()).value(4),
                 QStringLiteral("committed %1").arg(rows + 1));
    }
};

KESTREL_TEST_MAIN(TestStatementLogLive)
#include "tst_statementlog_live.moc"
