// Kestrel's own code on the databases that bench_floor makes, timed for scripts/bench.sh to set
// beside the floor: the real windows offscreen, the real session, the real rows.
//
//   bench_kestrel OBJECTS [--repeat R] [--grants N]
//                                        all but the user switch
//   bench_kestrel OBJECTS --switch [--switches K]
//                                        the user switch alone, Kestrel's and the floor's by
//                                        turns
//
// Prints one line per measurement, "<objects> kestrel.<name> <value>" (seconds unless told),
// each the median of R runs (3 unless told), and comment lines starting with "#":
//   kestrel.startup        from the start of main to the main window shown (the application,
//                          TfoMain and TfoConnect made as the program makes them)
//   kestrel.connect        TfoConnect's OK: the connection sequence on bench-security.fdb and
//                          bench-<OBJECTS>.fdb to the rows made and the first user's privileges
//                          read (the same work as floor.connect, plus the rows and windows)
//   kestrel.connect.cpu    the process's processor time (every thread, getrusage) over that
//                          connection
//   kestrel.bytes_per_row  the growth of the resident memory over the first connection, by
//                          the rows it made (bytes, not seconds)
//   kestrel.grant_batch    buSet with every row selected and sbS pressed, for the user BENCH
//                          (who holds nothing): one "grant Select" per table, as floor.grant_batch
//                          sends them; the working transaction is rolled back afterwards
//   kestrel.grant_batch.cpu the process's processor time over that buSet
//   kestrel.bulk_max_gap   the longest time the event loop did not turn during that buSet (a
//                          10 ms timer's late firing): how long a click waits at most
//   kestrel.click          a click on the S box of the first table for BENCH: its GRANT and the
//                          row read back; median of R runs, each rolled back
//   kestrel.click.cpu      the process's processor time over that click
//   kestrel.switch.none    cbUserChange to NOBODY (no privilege), then the events it left
//                          handled: the busy window, the query executed again, the rows updated
//                          and painted, the role list read; median of K switches (21 unless told)
//   kestrel.switch.held    the same to HOLDER (3,000 records)
//   floor.switch.none      before each of Kestrel's switches, the bare client (BareClient.h, the
//                          client library alone) executing the privilege query, prepared once,
//                          again for the same user and fetching to the end
//   floor.switch.held      the same for HOLDER
//   kestrel.object_grantees the window of T00002's grantees (2,000 users hold Select on it)
//                          opened: its records read with one query, its rows made, the window
//                          shown and painted; floor.object_grantees the bare client executing
//                          that query, by turns with it
//   kestrel.completion_read the completion's reading of every routine, trigger and view (an
//                          operation of the client thread that a connection starts) from the end
//                          of the connection to the completion's entries made;
//                          floor.completion_read the bare client executing that query and
//                          fetching its records, by turns with it
//   kestrel.first_keystroke the first keystroke in the user list once the entries are made, until
//                          the events it left are handled; kestrel.keystroke_again the same
//                          keystroke made again
// --grants N: buSet on the first N tables only (as bench_floor's --grants). Through scripts/
// bench.sh's delaying relay (KESTREL_BENCH_TRIPS set), each measurement also prints
// "<objects> kestrel.<name>.trips <n>": the round trips of its last run.
// The server comes from the private test server's environment (KESTREL_TEST_FB_HOST,
// KESTREL_TEST_FB_PASSWORD, KESTREL_TEST_DATA), as scripts/bench.sh sets it.

#include "BareClient.h"
#include "editor/Box.h"
#include "editor/CatalogQueries.h"
#include "session/ObjectGranteesEditor.h"
#include "ui/BoxCatcher.h"
#include "ui/ConnectFixture.h"
#include "ui/KestrelApplication.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"
#include "ui/TfoObjectGrantees.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace kestrel;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectScope;

namespace {

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs.empty() ? 0 : runs[runs.size() / 2];
}

// The processor time the process has spent so far, its threads' (the client library's
// among them) together, in seconds.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Turns the event loop until `done()`, woken by each event (no polling delay).
template <typename Done> void loopUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void report(int objects, const char* name, double value) {
    std::printf("%d kestrel.%s %.6f\n", objects, name, value);
    std::fflush(stdout);
}

// Counts the round trips from here to report(), which prints "<objects> <name>.trips <n>";
// nothing when no relay counts them.
class Trips {
public:
    Trips() : before_(bare::tripsSoFar()) {}
    void report(int objects, const char* name) const {
        if (before_ < 0)
            return;
        std::printf("%d %s.trips %ld\n", objects, name, bare::tripsSoFar() - before_);
        std::fflush(stdout);
    }

private:
    long before_;
};

long residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

struct Paths {
    QString security;
    QString working;
    QString password;
};

// A main window connected by the real dialog; fails loudly when a box was shown.
void connect(ConnectScope& scope, const Paths& paths, BoxCatcher& boxes) {
    scope.type(paths.security, paths.working, QStringLiteral("SYSDBA"), paths.password);
    scope.dialog->buOKClick(scope.dialog->buOK);
    loopUntil([&] { return !scope.dialog->connecting() && !scope.main->busy(); });
    if (!boxes.texts().isEmpty() || !scope.main->session().dbMain().connected())
        qFatal("connecting failed: %s", qPrintable(boxes.texts().join(u'\n')));
}

// Shows `window` and waits until it is exposed; fails loudly when it is not (`what` names it).
void showExposed(QWidget& window, const char* what) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("%s was not shown", what);
}

// The user switch: cbUserChange to NOBODY and to HOLDER by turns, each until the events it
// left (the rows' paint) are handled; each switch right after the floor's for the same user,
// the bare client's execution of the same query on an attachment of its own, so that both
// meet the server in the same state.
void measureSwitches(int objects, const Paths& paths, BoxCatcher& boxes, int switches) {
    ConnectScope scope;
    connect(scope, paths, boxes);
    ui::TfoMain& w = *scope.main;
    showExposed(w, "the main window");
    QCoreApplication::processEvents();
    bare::Attachment db(paths.working.toStdString(), "SYSDBA", paths.password.toStdString());
    bare::Transaction tr(db);
    bare::Query privileges(db, tr, bare::privilegesSql());
    struct Runs {
        const char* user;
        std::vector<double> floor;
        std::vector<double> kestrel;
    };
    Runs none{"NOBODY", {}, {}};
    Runs held{"HOLDER", {}, {}};
    for (int i = 0; i < switches; ++i) {
        for (Runs* runs : {&none, &held}) {
            QElapsedTimer timer;
            timer.start();
            const Trips floorTrips;
            privileges.each(tr, runs->user);
            runs->floor.push_back(timer.nsecsElapsed() / 1e9);
            if (i == 0)
                floorTrips.report(objects,
                                  runs == &none ? "floor.switch.none" : "floor.switch.held");

            w.cbUser->setEditText(QString::fromLatin1(runs->user));
            QCoreApplication::processEvents(); // the user list's own paint of the new text
            timer.start();
            const Trips trips;
            w.cbUserChange(w.cbUser);
            loopUntil([&] { return !w.busy(); });
            QCoreApplication::processEvents();
            runs->kestrel.push_back(timer.nsecsElapsed() / 1e9);
            if (i == 0)
                trips.report(objects,
                             runs == &none ? "kestrel.switch.none" : "kestrel.switch.held");
        }
    }
    if (!boxes.texts().isEmpty())
        qFatal("a switch failed: %s", qPrintable(boxes.texts().join(u'\n')));
    std::printf("%d floor.switch.none %.6f\n", objects, median(none.floor));
    std::printf("%d floor.switch.held %.6f\n", objects, median(held.floor));
    report(objects, "switch.none", median(none.kestrel));
    report(objects, "switch.held", median(held.kestrel));
}

// The grantees of one object: ObjectGranteeUsers users granted Select on T00002 (committed
// once), then by turns the bare client executing the window's query, prepared once, and the
// window opened on T00002 (its records read into rows, the window made, shown and painted).
constexpr int ObjectGranteeUsers = 2000;
const char* const ObjectGranteesSql =
    "select p.RDB$User, p.RDB$User_Type, p.RDB$User as Holder, p.RDB$User_Type as Holder_Type,\n"
    "  p.RDB$Privilege, p.RDB$Grantor, p.RDB$Grant_Option, p.RDB$Field_Name\n"
    "from RDB$User_Privileges p\n"
    "where p.RDB$Relation_Name = ? and p.RDB$Object_Type = 0\n"
    "union all\n"
    "select m.RDB$User, m.RDB$User_Type, p.RDB$User, p.RDB$User_Type,\n"
    "  p.RDB$Privilege, p.RDB$Grantor, p.RDB$Grant_Option, p.RDB$Field_Name\n"
    "from RDB$User_Privileges p\n"
    "join RDB$User_Privileges m on m.RDB$Relation_Name = p.RDB$User and m.RDB$Privilege = 'M'\n"
    "where p.RDB$Relation_Name = ? and p.RDB$Object_Type = 0 and p.RDB$User_Type = 13\n";

void measureObjectGrantees(int objects, const Paths& paths, BoxCatcher& boxes, int repeat) {
    const std::string working = paths.working.toStdString();
    const std::string password = paths.password.toStdString();
    {
        bare::Attachment db(working, "SYSDBA", password);
        bare::Transaction tr(db);
        tr.run(db, "execute block as declare i integer = 1; begin while (i <= " +
                       std::to_string(ObjectGranteeUsers) +
                       ") do begin execute statement 'grant select on T00002 to G' || "
                       "lpad(i, 5, '0'); i = i + 1; end end");
        tr.commit();
    }
    ConnectScope scope;
    connect(scope, paths, boxes);
    ui::TfoMain& w = *scope.main;
    showExposed(w, "the main window");
    int row = -1;
    for (int i = 0; i < w.session().rows().count() && row < 0; ++i)
        if (w.session().rows().at(i).laTableName.caption.trimmed() == QLatin1String("T00002"))
            row = i;
    if (row < 0)
        qFatal("no row T00002");
    bare::Attachment db(working, "SYSDBA", password);
    bare::Transaction tr(db);
    bare::Query query(db, tr, ObjectGranteesSql);
    std::vector<double> floor;
    std::vector<double> kestrel;
    int records = 0;
    int rows = 0;
    for (int i = 0; i < std::max(repeat, 5); ++i) {
        QElapsedTimer timer;
        timer.start();
        records = query.each(tr, "T00002");
        floor.push_back(timer.nsecsElapsed() / 1e9);

        timer.start();
        session::ObjectGranteesEditor grantees(w.session(), row);
        grantees.read();
        ui::TfoObjectGrantees window(&w, grantees);
        showExposed(window, "the grantees' window");
        QCoreApplication::processEvents();
        kestrel.push_back(timer.nsecsElapsed() / 1e9);
        rows = grantees.rows().count();
    }
    if (!boxes.texts().isEmpty())
        qFatal("the object's grantees failed: %s", qPrintable(boxes.texts().join(u'\n')));
    std::printf("# %d %d records of T00002, %d grantees' rows\n", objects, records, rows);
    std::printf("%d floor.object_grantees %.6f\n", objects, median(floor));
    report(objects, "object_grantees", median(kestrel));
}

// The completion of the user list after a connection: the reading of every routine, trigger
// and view that the connection starts as an operation of the client thread, from the end of the
// connection (the window then free) to the completion's entries made, by turns with the bare
// client executing the same query (prepared once) and fetching every record; then the first
// keystroke in the user list once they are made, until its privilege reading has been answered
// and the events it left are handled (its completion shown), and the same keystroke again.
void measureCompletion(int objects, const Paths& paths, BoxCatcher& boxes, int repeat) {
    bare::Attachment db(paths.working.toStdString(), "SYSDBA", paths.password.toStdString());
    bare::Transaction tr(db);
    const QByteArray sql = editor::codeGranteesQueryText().join(u'\n').toUtf8();
    bare::Query query(db, tr, sql.constData());
    std::vector<double> floor;
    std::vector<double> read;
    std::vector<double> first;
    std::vector<double> again;
    int records = 0;
    int offered = 0;
    for (int i = 0; i < std::max(repeat, 5); ++i) {
        QElapsedTimer timer;
        timer.start();
        records = query.each(tr, std::string());
        floor.push_back(timer.nsecsElapsed() / 1e9);

        ConnectScope scope;
        ui::TfoMain& w = *scope.main;
        showExposed(w, "the main window");
        connect(scope, paths, boxes);
        timer.start();
        QTimer late;
        QObject::connect(&late, &QTimer::timeout,
                         [] { qFatal("the completion's reading was not answered in 60 s"); });
        late.start(60000);
        loopUntil([&] { return w.session().codeGranteesRead(); });
        late.stop();
        read.push_back(timer.nsecsElapsed() / 1e9);

        QLineEdit* text = w.cbUser->lineEdit();
        text->setFocus();
        for (std::vector<double>* runs : {&first, &again}) {
            text->selectAll();
            timer.start();
            QTest::keyClicks(text, QStringLiteral("P"));
            loopUntil([&] { return !w.busy(); });
            QCoreApplication::processEvents();
            runs->push_back(timer.nsecsElapsed() / 1e9);
        }
        offered = w.granteeCompleter()->completionCount();
    }
    if (!boxes.texts().isEmpty())
        qFatal("the completion failed: %s", qPrintable(boxes.texts().join(u'\n')));
    std::printf("# %d %d routines, triggers and views read, %d entries offered for P\n", objects,
                records, offered);
    std::printf("%d floor.completion_read %.6f\n", objects, median(floor));
    report(objects, "completion_read", median(read));
    report(objects, "first_keystroke", median(first));
    report(objects, "keystroke_again", median(again));
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::KestrelApplication app(argc, argv, QStringLiteral("ru")); // as the suite runs
    double startup = 0;
    {
        ConnectScope scope;
        scope.main->show();
        if (!QTest::qWaitForWindowExposed(scope.main.get()))
            qFatal("the main window was not shown");
        startup = started.nsecsElapsed() / 1e9;
    }

    const QStringList args = app.arguments();
    int objects = args.size() > 1 ? args[1].toInt() : 0;
    int repeat = 3;
    int switches = 21;
    int grants = 0; // every table
    bool switchOnly = false;
    bool known = true;
    for (int i = 2; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args[i] == QLatin1String("--switch"))
            switchOnly = true;
        else if (args[i] == QLatin1String("--repeat") && valued)
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--switches") && valued)
            switches = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--grants") && valued)
            grants = std::max(1, args[++i].toInt());
        else
            known = false;
    }
    if (objects <= 0 || !known) {
        std::fprintf(stderr, "usage: bench_kestrel OBJECTS [--repeat R] [--grants N]\n"
                             "       bench_kestrel OBJECTS --switch [--switches K]\n");
        return 2;
    }
    const QString host = qEnvironmentVariable("KESTREL_TEST_FB_HOST");
    const QString data = qEnvironmentVariable("KESTREL_TEST_DATA");
    const Paths paths{host + u':' + data + QStringLiteral("/bench-security.fdb"),
                      host + u':' + data + QStringLiteral("/bench-%1.fdb").arg(objects),
                      qEnvironmentVariable("KESTREL_TEST_FB_PASSWORD")};
    if (host.isEmpty() || data.isEmpty() || paths.password.isEmpty()) {
        std::fprintf(stderr, "bench_kestrel: start the private server first (scripts/bench.sh)\n");
        return 2;
    }
    BoxCatcher boxes;
    if (switchOnly) {
        measureSwitches(objects, paths, boxes, switches);
        return 0;
    }
    report(objects, "startup", startup);

    std::vector<double> connects;
    std::vector<double> connectCpu;
    double bytesPerRow = 0;
    for (int i = 0; i < repeat; ++i) {
        ConnectScope scope;
        const long before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        const Trips trips;
        connect(scope, paths, boxes);
        connects.push_back(timer.nsecsElapsed() / 1e9);
        connectCpu.push_back(cpuSeconds() - cpuBefore);
        if (i == repeat - 1)
            trips.report(objects, "kestrel.connect");
        if (i == 0)
            bytesPerRow = double(residentBytes() - before) / scope.main->session().rows().count();
    }
    report(objects, "connect", median(connects));
    report(objects, "connect.cpu", median(connectCpu));
    report(objects, "bytes_per_row", bytesPerRow);

    std::vector<double> clicks;
    std::vector<double> clickCpu;
    {
        ConnectScope scope;
        connect(scope, paths, boxes);
        ui::TfoMain& w = *scope.main;
        w.show();
        w.cbUser->setEditText(QStringLiteral("BENCH"));
        w.cbUserChange(w.cbUser);
        if (!QTest::qWaitFor([&] { return !w.busy(); }, 600000))
            qFatal("the reading did not end");
        QCoreApplication::processEvents();
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = cpuSeconds();
            const Trips trips;
            w.session().rows().at(0).click(editor::Box::S);
            loopUntil([&] { return !w.busy(); });
            QCoreApplication::processEvents();
            clicks.push_back(timer.nsecsElapsed() / 1e9);
            clickCpu.push_back(cpuSeconds() - cpuBefore);
            if (i == repeat - 1)
                trips.report(objects, "kestrel.click");
            if (!boxes.texts().isEmpty() || !w.session().rows().at(0).checked(editor::Box::S))
                qFatal("the click failed: %s", qPrintable(boxes.texts().join(u'\n')));
            w.session().rollbackWork();
            w.session().readPrivileges(QStringLiteral("BENCH"));
        }
    }
    report(objects, "click", median(clicks));
    report(objects, "click.cpu", median(clickCpu));

    std::vector<double> bulks;
    std::vector<double> bulkCpu;
    std::vector<double> gaps;
    int statements = 0;
    for (int i = 0; i < repeat; ++i) {
        ConnectScope scope;
        connect(scope, paths, boxes);
        ui::TfoMain& w = *scope.main;
        w.show();
        w.cbUser->setEditText(QStringLiteral("BENCH"));
        w.cbUserChange(w.cbUser);
        if (!QTest::qWaitFor([&] { return !w.busy(); }, 600000))
            qFatal("the reading did not end");
        if (grants > 0) {
            for (int row = 0; row < std::min(grants, w.session().rows().count()); ++row)
                w.SelectObject(row, Qt::ControlModifier);
        } else {
            w.buTables->click();
        }
        w.sbS->click();
        qint64 last = 0;
        qint64 gap = 0;
        QElapsedTimer timer;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = timer.nsecsElapsed();
            gap = std::max(gap, now - last);
            last = now;
        });
        ticks.start(10);
        timer.start();
        const double cpuBefore = cpuSeconds();
        const Trips trips;
        w.buSetClick(w.buSet);
        // The action runs while the event loop turns; it has ended when the window unlocks.
        loopUntil([&] { return !w.bulkRunning(); });
        const double seconds = timer.nsecsElapsed() / 1e9;
        bulkCpu.push_back(cpuSeconds() - cpuBefore);
        gap = std::max(gap, timer.nsecsElapsed() - last);
        ticks.stop();
        if (!boxes.texts().isEmpty())
            qFatal("the bulk action failed: %s", qPrintable(boxes.texts().join(u'\n')));
        bulks.push_back(seconds);
        if (i == repeat - 1)
            trips.report(objects, "kestrel.grant_batch");
        gaps.push_back(gap / 1e9);
        statements = int(w.session().host().sent().size());
        w.session().trMain().rollback();
        w.session().host().forgetSent();
    }
    std::printf("# %d %d grants through buSet\n", objects, statements);
    report(objects, "grant_batch", median(bulks));
    report(objects, "grant_batch.each", statements > 0 ? median(bulks) / statements : 0);
    report(objects, "grant_batch.cpu", median(bulkCpu));
    report(objects, "bulk_max_gap", median(gaps));

    measureObjectGrantees(objects, paths, boxes, repeat);
    measureCompletion(objects, paths, boxes, repeat);

    return 0;
}
