// The signals that ask a desktop program to end (SIGTERM, SIGINT, SIGHUP) end Kestrel as closing
// its window does: the work of the session is committed (a refused commit is shown), then the
// program ends. Each case runs the program's own start-up sequence in a child process, connects
// it, ticks a box there and then sends the signal to it from here.
#include "BoxCatcher.h"
#include "ProgramWindows.h"
#include "editor/CatalogQueries.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/KestrelApplication.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"

#include <QProcess>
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
// database, working database, password, "guard" to make the commit fail, the width of the
// working database's names); once connected, it ticks Insert on CUSTOMER and prints "ticked"
// (or "no row CUSTOMER" when no row has that name). At the end it prints every box shown (on
// one line each) and "ended|<result of run()>".
int programChild(KestrelApplication& app, const QStringList& args) {
    BoxCatcher catcher;
    bool typed = false;
    bool ticked = false;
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
        } else if (typed && !ticked && foMain && foMain->session().rows.count() > 0 &&
                   !foConnect->isVisible()) {
            ticked = true;
            editor::TfrTable* customer = foMain->session().rows.findLast(
                QStringLiteral("CUSTOMER").leftJustified(args[4].toInt()));
            if (!customer) {
                print(QStringLiteral("no row CUSTOMER"));
                return;
            }
            customer->click(editor::Box::I);
            if (args[3] == QLatin1String("guard")) {
                // Past the rows' host, so that no statement of theirs is lost but the guard's.
                db::Statement& sqExec = foMain->session().sqExec;
                sqExec.sql() = QStringList{fx::armCommitGuardSql()};
                sqExec.execQuery();
            }
            print(QStringLiteral("ticked"));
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

} // namespace

class TestEndSignals : public QObject {
    Q_OBJECT
    TestServer server;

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
        // The rows' captions are as wide as the working database's ODS makes names.
        const int width = editor::nameFieldWidth(fx::odsMajorOf(server, working));

        QTemporaryDir config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        // What the program says on standard error (a sanitizer's report among it) shows with the
        // test's own output.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--program"), security, working, server.password(),
                     refusedCommit ? QStringLiteral("guard") : QStringLiteral("-"),
                     QString::number(width)});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("ticked\n"),
                                 20000);
        if (remote) // the embedded engine of the child holds the file
            QVERIFY(fx::privilegesOf(server, working, "JOHN").isEmpty()); // not committed yet

        ::kill(pid_t(child.processId()), signal);
        const bool ended = child.waitForFinished(20000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the program went on after the signal");
        output += child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.last(), QStringLiteral("ended|0"));
        if (refusedCommit) {
            QVERIFY2(lines.size() == 3, qPrintable(lines.join(u'\n')));
            QVERIFY2(lines[1].startsWith(QStringLiteral("box|")) &&
                         lines[1].contains(fx::commitGuardMessage()),
                     qPrintable(lines[1]));
            QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>());
        } else {
            QCOMPARE(lines, (QStringList{"ticked", "ended|0"}));
            QCOMPARE(fx::privilegesOf(server, working, "JOHN"), QSet<QString>{"CUSTOMER:I"});
        }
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
