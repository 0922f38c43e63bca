// How Kestrel copes with a large database: 12,000 tables and 3,000 procedures, read over TCP
// from the private server. Prints what each step took and fails only when a step is far
// slower than it should be (the bounds are loose on purpose: they catch work that grows with
// the square of the rows, not a slow machine).

#include "editor/SelectionRange.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/BoxCatcher.h"
#include "ui/ConnectFixture.h"
#include "ui/KestrelTestMain.h"
#include "ui/WindowWork.h"
#include "ui/rows/RowScrollBox.h"

#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <vector>

using namespace kestrel;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectScope;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

class BenchConnect : public QObject {
    Q_OBJECT

    TestServer server;
    QString security;
    QString working;
    static constexpr int Tables = 12000;
    static constexpr int Procedures = 3000;

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("bench-security")));
        working = server.remotePath(server.uniqueFileName(QStringLiteral("bench-working")));
        QElapsedTimer timer;
        timer.start();
        fx::createSecurityDatabase(server, security, {"JOHN", "MARY", "SYSDBA"});
        fx::createWorkingDatabase(server, working, 1);
        fx::addManyObjects(server, working, Tables, Procedures);
        fx::runSql(server, working,
                   {"grant all on CUSTOMER to JOHN", "grant select, update on ORDERS to JOHN",
                    "grant execute on procedure ADD_ORDER to JOHN"});
        qInfo("made a database of %d objects in %lld ms", Tables + Procedures + 6, timer.elapsed());
    }

    void largeDatabase() {
        ConnectScope scope;
        BoxCatcher boxes;
        scope.type(security, working, server.user(), server.password());

        QElapsedTimer timer;
        timer.start();
        QVERIFY(test::connectAndFinish(*scope.dialog, *scope.main));
        const qint64 connectMs = timer.elapsed();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        auto& w = *scope.main;
        QVERIFY(w.session().rows().count() >= Tables + Procedures);
        // The completion's reading that the connection started, out of the way of what follows.
        QTRY_VERIFY_WITH_TIMEOUT(w.session().codeGranteesRead(), 60000);

        timer.restart();
        w.ReadPrivileges(QStringLiteral("JOHN"));
        QVERIFY(QTest::qWaitFor([&] { return !w.busy(); }, 600000)); // answered
        const qint64 readMs = timer.elapsed();

        timer.restart();
        w.buTables->click();
        const qint64 selectAllMs = timer.elapsed();
        QVERIFY(w.session().rows().at(0).isSelected());

        timer.restart();
        w.SelectObject(w.session().rows().count() / 2, Qt::NoModifier);
        w.SelectObject(w.session().rows().count() - 1, Qt::ShiftModifier);
        const qint64 selectRangeMs = timer.elapsed();

        timer.restart();
        w.SBox->verticalScrollBar()->setValue(w.SBox->verticalScrollBar()->maximum() / 2);
        w.SBox->viewport()->repaint();
        const qint64 paintMs = timer.elapsed();

        timer.restart();
        QVERIFY(test::connectAndFinish(*scope.dialog, *scope.main));
        const qint64 reconnectMs = timer.elapsed();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));

        // The completion over every routine, trigger and view of the database, read by an
        // operation of the client thread that the connection started (the window does not wait
        // for it); then the first keystroke in the user list: the completion shown, and the text
        // read as a grantee, as after every keystroke.
        timer.restart();
        QTRY_VERIFY_WITH_TIMEOUT(w.session().codeGranteesRead(), 60000);
        const qint64 completionReadMs = timer.elapsed();
        timer.restart();
        w.cbUser->lineEdit()->selectAll();
        QTest::keyClicks(w.cbUser->lineEdit(), QStringLiteral("P"));
        while (w.busy()) // its reading answered, each event taken at once
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        const qint64 completionMs = timer.elapsed();
        const int offered = w.granteeCompleter()->completionCount();
        QVERIFY(offered >= Procedures);

        qInfo("%d rows: connect %lld ms, read privileges %lld ms, select all %lld ms, "
              "range %lld ms, paint mid-list %lld ms, connect again %lld ms, the completion read "
              "within %lld ms after it (the window free), first keystroke in the user list "
              "%lld ms (%d grantees offered)",
              w.session().rows().count(), connectMs, readMs, selectAllMs, selectRangeMs, paintMs,
              reconnectMs, completionReadMs, completionMs, offered);
        QVERIFY2(connectMs < 10000, "connecting took too long");
        QVERIFY2(reconnectMs < 10000, "connecting again took too long");
        QVERIFY2(readMs < 2000, "reading privileges took too long");
        QVERIFY2(selectAllMs + selectRangeMs + paintMs < 2000, "selecting took too long");
    }

    // A keystroke in the name filter at 15,000 rows: the filtering and the redraw of the rows in
    // view, typed into the shown window. Set beside a floor measured in the same run: one bare
    // pass of QString::contains (case ignored) over the same captions, plus one redraw of the
    // unfiltered view.
    void filterKeystroke() {
        ConnectScope scope;
        BoxCatcher boxes;
        scope.type(security, working, server.user(), server.password());
        QVERIFY(test::connectAndFinish(*scope.dialog, *scope.main));
        auto& w = *scope.main;
        QVERIFY(w.session().rows().count() >= Tables + Procedures);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const editor::RowList& rows = w.session().rows();

        QStringList captions;
        for (int i = 0; i < rows.count(); ++i)
            captions << rows.at(i).laTableName.caption;
        const auto keystroke = [&](auto&& type) {
            QElapsedTimer timer;
            timer.start();
            type();
            w.SBox->viewport()->repaint();
            return timer.nsecsElapsed() / 1e6;
        };

        // The floor: the least a keystroke can cost, for the text of most matches.
        std::vector<double> floors;
        for (int round = 0; round < 5; ++round) {
            floors.push_back(keystroke([&] {
                std::vector<int> shown;
                const QString text = QStringLiteral("0");
                for (int i = 0; i < captions.size(); ++i)
                    if (captions[i].contains(text, Qt::CaseInsensitive))
                        shown.push_back(i);
                QVERIFY(!shown.empty());
            }));
        }

        // Typed one key at a time, then taken back: "1", "12", "12*", "12*5", "12*5?", and the
        // Backspaces back to every row; then "p0?0" and "t*" with its Backspaces.
        w.edFilter->setFocus();
        std::vector<double> keys;
        const auto type = [&](const QString& text) {
            for (QChar c : text)
                keys.push_back(keystroke([&] { QTest::keyClicks(w.edFilter, QString(c)); }));
        };
        const auto erase = [&](int count) {
            for (int i = 0; i < count; ++i)
                keys.push_back(keystroke([&] { QTest::keyClick(w.edFilter, Qt::Key_Backspace); }));
        };
        type(QStringLiteral("12*5?"));
        QVERIFY(rows.shownCount() > 0 && rows.shownCount() < rows.count());
        erase(5);
        QCOMPARE(rows.shownCount(), rows.count());
        type(QStringLiteral("p0?0"));
        QVERIFY(rows.shownCount() > 0);
        erase(4);
        type(QStringLiteral("t*"));
        erase(2);
        QCOMPARE(rows.shownCount(), rows.count());

        std::ranges::sort(floors);
        std::vector<double> sorted = keys;
        std::ranges::sort(sorted);
        const double floor = floors[floors.size() / 2];
        const double median = sorted[sorted.size() / 2];
        qInfo("%d rows: filter keystroke (filtering and redraw) median %.2f ms, slowest %.2f ms "
              "of %zu; floor (bare contains pass + redraw) %.2f ms; median / floor %.1f",
              rows.count(), median, sorted.back(), sorted.size(), floor, median / floor);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        QVERIFY2(median < 500, "a filter keystroke took far too long");
    }
};

KESTREL_TEST_MAIN(BenchConnect)
#include "bench_connect.moc"
