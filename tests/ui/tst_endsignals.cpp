// The signals that ask a desktop program to end (SIGTERM, SIGINT, SIGHUP) end Kestrel as closing
// its window does: the work of the session is committed (a refused commit is told on standard
// error, no question asked), then the program ends. And no ending waits long for a server that
// does not answer: not a signal during a connection attempt, not one after the connection is
// lost, not Exit with the server stopped. Each case runs the program's own start-up sequence in a
// child process (one the real program), connects it, ticks a box there and then ends it from
// here.
#include "BoxCatcher.h"
#include "ProgramWindows.h"
#include "editor/CatalogQueries.h"
#include "settings/ConnectionSettings.h"
#include "settings/RegistryStore.h"
#include "support/AdminConnection.h"
#include "support/Fixtures.h"
#include "support/OwnServer.h"
#include "support/TestServer.h"
#include "ui/KestrelApplication.h"
#include "ui/ServerWait.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

namespace {

void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Child: the program. Once the connect dialog shows, it connects with the arguments (security
// database, working database, password); once connected, it ticks Insert on CUSTOMER for the
// grantee shown and prints "ticked" (or "no row CUSTOMER" when no row has that name). The fourth
// argument: "guard" makes the commit fail; "exit" presses Exit once the file the fifth names is
// there; "click-exit" then ticks Select on CUSTOMER and presses Exit 700 ms later, while that
// statement waits; "set-exit" the same with Set of Select on every row. At the end it prints
// every box shown (on one line each) and "ended|<result of run()>".
int programChild(KestrelApplication& app, const QStringList& args) {
    BoxCatcher catcher;
    bool typed = false;
    bool ticked = false;
    bool exiting = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TfoMain* foMain = kestrel::test::findMainWindow();
        TfoConnect* foConnect = kestrel::test::findConnectDialog();
        if (!typed && foConnect && foConnect->isVisible()) {
            typed = true;
            foConnect->cbISC4Path->setEditText(args[0]);
            foConnect->cbDBPath->setEditText(args[1]);
            foConnect->cbLogin->setEditText(QStringLiteral("SYSDBA"));
            foConnect->edPassword->setText(args[2]);
            foConnect->buOK->click();
        } else if (typed && !ticked && foMain && foMain->session().rows().count() > 0 &&
                   !foConnect->isVisible()) {
            ticked = true;
            // The rows' captions are as wide as the working database's ODS makes names.
            const int width = editor::nameFieldWidth(foMain->session().odsMajorVersion());
            editor::TfrTable* customer =
                foMain->session().rows().findLast(QStringLiteral("CUSTOMER").leftJustified(width));
            if (!customer) {
                print(QStringLiteral("no row CUSTOMER"));
                return;
            }
            const bool guard = args[3] == QLatin1String("guard");
            customer->click(editor::Box::I, [foMain, guard](std::exception_ptr) {
                if (guard) {
                    // Past the rows' host, so that no statement of theirs is lost but the guard's.
                    db::Statement& sqExec = foMain->session().sqExec();
                    sqExec.sql() = QStringList{fx::armCommitGuardSql()};
                    sqExec.execQuery();
                }
                print(QStringLiteral("ticked"));
            });
        } else if (ticked && !exiting && args[3].endsWith(QLatin1String("exit")) &&
                   QFile::exists(args[4])) {
            exiting = true;
            if (args[3] == QLatin1String("exit")) {
                foMain->buExit->click();
                return;
            }
            QTimer::singleShot(700, foMain, [foMain] { foMain->buExit->click(); });
            if (args[3] == QLatin1String("set-exit")) {
                foMain->buTables->click();
                foMain->sbS->click();
                foMain->buSet->click();
                return;
            }
            const int width = editor::nameFieldWidth(foMain->session().odsMajorVersion());
            foMain->session()
                .rows()
                .findLast(QStringLiteral("CUSTOMER").leftJustified(width))
                ->click(editor::Box::S);
        }
    });
    driver.start(20);
    const int result = app.run();
    for (const auto& box : catcher.boxes())
        print(QStringLiteral("box|") +
              QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
    print(QStringLiteral("ended|%1").arg(result));
    return 0;
}

// The environment of a child: the settings and the statement log in `folder`, no display.
QProcessEnvironment childEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), folder + QStringLiteral("/state"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A child process of the test, whose standard error is kept (and also passed on to the test's
// own, so that a sanitizer's report shows with its output).
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QString& folder) {
        process.setProcessEnvironment(childEnvironment(folder));
        process.start(program, arguments);
    }
    ~Child() {
        if (process.state() != QProcess::NotRunning)
            ended(0);
    }
    // Waits at most `milliseconds` for the end; false (the child killed) when it went on.
    bool ended(int milliseconds) {
        const bool ended = process.waitForFinished(milliseconds);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        output += process.readAllStandardOutput();
        const QByteArray more = process.readAllStandardError();
        error += more;
        std::fputs(more.constData(), stderr);
        return ended;
    }
    QStringList lines() const { return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts); }
    void signal(int number) { ::kill(pid_t(process.processId()), number); }

    QProcess process;
    QByteArray output;
    QByteArray error;
};

// Whether this machine holds an established TCP connection to 127.0.0.1:`port` (a client's
// end: the kernel completes a connection to a stopped server too).
bool connectedTo(int port) {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QString remote =
        QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    const QList<QByteArray> lines = tcp.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[2] == remote.toLatin1() && fields[3] == "01")
            return true;
    }
    return false;
}

// A working database on an own server, with CUSTOMER and ORDERS, whose first grantee is ANNA.
QString ownWorkingDatabase(const TestServer& server, const kestrel::test::OwnServer& own) {
    const QString path = own.remotePath(QStringLiteral("working.fdb"));
    kestrel::test::AdminConnection::create(path, server.user(), own.password(), 1)
        .run({"create table CUSTOMER (ID integer)", "create table ORDERS (ID integer)",
              "grant select on CUSTOMER to ANNA"});
    return path;
}

} // namespace

class TestEndSignals : public QObject {
    Q_OBJECT
    TestServer server;

    // The child program connecting to `security` and `working`; once it has ticked its box (at
    // most 20 s), its output holds "ticked".
    static std::unique_ptr<Child> startConnected(const QString& folder, const QString& security,
                                                 const QString& working, const QString& password,
                                                 const QString& mode, const QString& flag = {}) {
        auto child = std::make_unique<Child>(
            QCoreApplication::applicationFilePath(),
            QStringList{QStringLiteral("--program"), security, working, password, mode,
                        flag.isEmpty() ? QStringLiteral("-") : flag},
            folder);
        if (child->process.waitForStarted())
            (void)QTest::qWaitFor(
                [&] {
                    child->output += child->process.readAllStandardOutput();
                    return child->output.contains("ticked\n") ||
                           child->process.state() == QProcess::NotRunning;
                },
                20000);
        return child;
    }

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    void signalEndsTheProgramAfterTheCommit_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("refusedCommit");
        QTest::newRow("SIGTERM, tcp") << SIGTERM << true << false;
        QTest::newRow("SIGINT, tcp") << SIGINT << true << false;
        QTest::newRow("SIGHUP, tcp") << SIGHUP << true << false;
        QTest::newRow("SIGTERM, embedded") << SIGTERM << false << false;
        QTest::newRow("SIGTERM, tcp, commit refused") << SIGTERM << true << true;
    }
    void signalEndsTheProgramAfterTheCommit() {
        QFETCH(int, signal);
        QFETCH(bool, remote);
        QFETCH(bool, refusedCommit);
        const auto path = [&](const QString& stem) {
            const QString file = server.uniqueFileName(stem);
            return remote ? server.remotePath(file) : server.embeddedPath(file);
        };
        const QString security = path(QStringLiteral("security"));
        fx::createSecurityDatabase(server, security, {"JOHN"});
        const QString working = path(QStringLiteral("working"));
        fx::createWorkingDatabase(server, working, 1);
        fx::installCommitGuard(server, working);

        QTemporaryDir folder;
        const std::unique_ptr<Child> child =
            startConnected(folder.path(), security, working, server.password(),
                           refusedCommit ? QStringLiteral("guard") : QStringLiteral("-"));
        QVERIFY2(child->output.contains("ticked\n"), child->output.constData());
        if (remote) // the embedded engine of the child holds the file
            QVERIFY(fx::privilegesOf(server, working, "JOHN").isEmpty()); // not committed yet

        child->signal(signal);
        QVERIFY2(child->ended(20000), "the program went on after the signal");
        QCOMPARE(child->process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->process.exitCode(), 0);
        // No box: a refused commit is told on standard error, and nothing is asked.
        QCOMPARE(child->lines(), (QStringList{"ticked", "ended|0"}));
        if (refusedCommit) {
            const QString error = QString::fromLocal8Bit(child->error);
            QVERIFY2(error.contains(fx::commitGuardMessage()) &&
                         error.contains(QRegularExpression(
                             QStringLiteral("\n    grant Insert on CUSTOMER +to JOHN;\n"))),
                     qPrintable(error));
            QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>());
        } else {
            QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>{"CUSTOMER:I"});
        }
    }

    // The real program connects by itself at start-up to a server that has stopped answering;
    // SIGTERM while that attach waits ends it at once, the attach abandoned (no time-out of the
    // client library waited for, neither by the window nor at the process's exit).
    void signalDuringAWaitingAttach() {
        kestrel::test::OwnServer own;
        const QString working = ownWorkingDatabase(server, own);
        QTemporaryDir folder;
        const QString settingsFolder = folder.filePath(QStringLiteral("config/Quillon/Kestrel"));
        QVERIFY(QDir().mkpath(settingsFolder));
        {
            settings::RegistryStore store(settingsFolder);
            // No security database: the users come from the working database.
            store.WriteValue(settings::RegPath, QStringLiteral("ISC4Path"), QString());
            store.WriteValue(settings::RegPath, QStringLiteral("DBPath"), working);
            store.WriteValue(settings::RegPath, QStringLiteral("Login"), server.user());
            QFile ini(QDir(settingsFolder).filePath(QStringLiteral("kestrel.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            QVERIFY(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            ini.write("[Security]\nPassword=" + own.password().toUtf8() + "\n");
        }
        const int port = own.host().section(u'/', 1).toInt();
        own.freeze();
        Child child(QStringLiteral(KESTREL_PROGRAM), {}, folder.path());
        QVERIFY(child.process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(connectedTo(port), 20000);
        QTest::qWait(ServerWait::BusyMilliseconds + 200); // the attach waits, Отмена offered

        QElapsedTimer ending;
        ending.start();
        child.signal(SIGTERM);
        const bool ended = child.ended(10000);
        const qint64 took = ending.elapsed();
        own.thaw();
        qInfo("ended %lld ms after SIGTERM", took);
        QVERIFY2(ended, "the program went on after the signal");
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.process.exitCode(), 0);
    }

    // The server dies, or stops answering, under a connection with work not yet committed;
    // SIGTERM then ends the program within 2 s: the commit fails (at once, or cancelled and
    // dropped), and what it lost is told on standard error, not asked.
    void signalAfterTheConnectionIsLost_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("server killed") << true;
        QTest::newRow("server stopped") << false;
    }
    void signalAfterTheConnectionIsLost() {
        QFETCH(bool, killed);
        kestrel::test::OwnServer own;
        const QString working = ownWorkingDatabase(server, own);
        QTemporaryDir folder;
        const std::unique_ptr<Child> child =
            startConnected(folder.path(), QString(), working, own.password(), QStringLiteral("-"));
        QVERIFY2(child->output.contains("ticked\n"), child->output.constData());
        if (killed)
            own.kill();
        else
            own.freeze();

        QElapsedTimer ending;
        ending.start();
        child->signal(SIGTERM);
        const bool ended = child->ended(10000);
        const qint64 took = ending.elapsed();
        qInfo("ended %lld ms after SIGTERM", took);
        QVERIFY2(ended, "the program went on after the signal");
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        QCOMPARE(child->process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->process.exitCode(), 0);
        QCOMPARE(child->lines(), (QStringList{"ticked", "ended|0"}));
        const QString error = QString::fromLocal8Bit(child->error);
        QVERIFY2(error.contains(QRegularExpression(
                     QStringLiteral("\n    grant Insert on CUSTOMER +to ANNA;\n"))),
                 qPrintable(error));
    }

    // The server stops answering (SIGSTOP), then Exit is pressed: with no call out, the end's
    // commit is given ServerWait::ExitCancelMilliseconds, then cancelled and dropped; while a
    // click's statement or a block of Set waits, that is cancelled and dropped at once. Either
    // way the program ends within its bound, asking (an Exit, someone is there) about what it
    // lost.
    void exitWithTheServerStopped_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("bound");
        QTest::newRow("Exit") << "exit"
                              << ServerWait::ExitCancelMilliseconds +
                                     ServerWait::EndAbortMilliseconds + 1500;
        QTest::newRow("Exit while a click waits") << "click-exit" << 700 + 2000;
        QTest::newRow("Exit while a Set waits") << "set-exit" << 700 + 2000;
    }
    void exitWithTheServerStopped() {
        QFETCH(QString, mode);
        QFETCH(int, bound);
        kestrel::test::OwnServer own;
        const QString working = ownWorkingDatabase(server, own);
        QTemporaryDir folder;
        const QString flag = folder.filePath(QStringLiteral("exit"));
        const std::unique_ptr<Child> child =
            startConnected(folder.path(), QString(), working, own.password(), mode, flag);
        QVERIFY2(child->output.contains("ticked\n"), child->output.constData());
        own.freeze();
        QElapsedTimer ending;
        ending.start();
        QVERIFY(QFile(flag).open(QIODevice::WriteOnly));
        const bool ended = child->ended(20000);
        const qint64 took = ending.elapsed();
        own.thaw();
        qInfo("ended %lld ms after the server stopped", took);
        QVERIFY2(ended, "the program went on after Exit");
        QVERIFY2(took < bound, qPrintable(QString::number(took)));
        QCOMPARE(child->process.exitCode(), 0);
        // The question about the work lost, last (after a Set, its failure comes first).
        const QStringList lines = child->lines();
        QVERIFY2(lines.size() == (mode == QLatin1String("set-exit") ? 4 : 3) &&
                     lines.first() == QStringLiteral("ticked") &&
                     lines.last() == QStringLiteral("ended|0") &&
                     lines[lines.size() - 2].startsWith(QStringLiteral("box|")) &&
                     lines[lines.size() - 2].contains(
                         QRegularExpression(QStringLiteral("grant Insert on CUSTOMER +to ANNA"))),
                 qPrintable(lines.join(u'\n')));
    }
};

int main(int argc, char** argv) {
    KestrelApplication app(argc, argv, QStringLiteral("ru")); // the texts compared are Russian
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == QLatin1String("--program"))
        return programChild(app, args.mid(2));
    TestEndSignals test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_endsignals.moc"
