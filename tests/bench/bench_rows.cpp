// The rows at 15,000 objects, timed (figures, never a limit): the scroll box adding them one by
// one as the connection sequence does, one full paint, a paint in the middle of the list and
// selecting every row; and a user's privileges read into every row (each ticked before), beside
// its floor measured by turns in the same run: the bare client library executing the same query
// text for the same user, prepared once, fetched to the end. Each figure is the median of
// Rounds runs. tst_rowscrollbox and tst_privilegereader check the same steps' results.

#include "../editor/EditorSession.h"
#include "BareClient.h"
#include "editor/PrivilegeReader.h"
#include "support/TestServer.h"
#include "ui/rows/RowScrollBox.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <vector>

using namespace kestrel;
using kestrel::test::EditorSession;
using kestrel::test::TestServer;

namespace {

constexpr int Many = 15000;
constexpr int Rounds = 5;
constexpr int RowWidth = 272;

double median(std::vector<double> runs) {
    std::ranges::sort(runs);
    return runs.empty() ? 0 : runs[runs.size() / 2];
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Rows as the connection sequence makes them: two tables, then a procedure, and so on.
void addRow(editor::RowList& rows) {
    const int index = rows.count();
    const bool procedure = index % 3 == 2;
    rows.add(procedure ? editor::ObjectKind::Procedure : editor::ObjectKind::TableOrView,
             QStringLiteral("%1_%2").arg(procedure ? "PROC" : "TABLE").arg(index).leftJustified(31),
             RowWidth);
}

void tickEverything(editor::RowList& rows) {
    rows.setUpdating(true);
    for (int i = 0; i < rows.count(); ++i)
        for (int b = 0; b < editor::BoxCount; ++b)
            rows.at(i).setChecked(editor::Box(b), true);
    rows.setUpdating(false);
}

} // namespace

class BenchRows : public QObject {
    Q_OBJECT
    TestServer server;

private slots:
    void initTestCase() { KESTREL_REQUIRE_SERVER(server); }

    void scrollBox() {
        std::vector<double> adds, paints, middles, selects;
        for (int round = 0; round < Rounds; ++round) {
            test::RecordingHost host;
            editor::RowList rows(host);
            ui::RowScrollBox view;
            host.onRowChanged = [&](int index) { view.rowChanged(index); };
            view.resize(297, 200);
            QFont font = view.font();
            font.setPixelSize(11);
            view.setFont(font);
            view.setRows(&rows);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));

            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < Many; ++i) {
                addRow(rows);
                view.rowsChanged();
            }
            adds.push_back(msSince(timer));
            timer.start();
            view.viewport()->repaint();
            paints.push_back(msSince(timer));
            view.verticalScrollBar()->setValue(14 * (Many / 2));
            timer.start();
            view.viewport()->repaint();
            middles.push_back(msSince(timer));
            timer.start();
            for (int i = 0; i < Many; ++i)
                rows.at(i).Select();
            selects.push_back(msSince(timer));
            QCOMPARE(rows.count(), Many);
        }
        qInfo("%d rows in the scroll box: adding %.1f ms, one full paint %.2f ms, a paint in the "
              "middle %.2f ms, selecting all %.1f ms (median of %d)",
              Many, median(adds), median(paints), median(middles), median(selects), Rounds);
    }

    void readPrivileges() {
        QStringList sql;
        for (int i = 0; i < 60; ++i) {
            const QString name = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
            sql << "create table " + name + " (ID integer)"
                << "grant all on " + name + " to JOHN";
        }
        EditorSession s(server, sql);
        editor::setUpPrivilegesQuery(s.quPrivileges);
        QElapsedTimer timer;
        timer.start();
        while (s.rows.count() < Many)
            s.addRow(editor::ObjectKind::TableOrView, QStringLiteral("X%1").arg(s.rows.count()));
        const double createMs = msSince(timer);

        bare::Attachment db(s.path().toStdString(), server.user().toStdString(),
                            server.password().toStdString());
        bare::Transaction tr(db);
        const std::string text = editor::privilegesQueryText()
                                     .join(u'\n')
                                     .replace(QStringLiteral(":User"), "?")
                                     .toStdString();
        bare::Query floorQuery(db, tr, text.c_str());

        std::vector<double> ticks, reads, floors;
        int records = 0;
        for (int round = 0; round < Rounds; ++round) {
            timer.start();
            records = floorQuery.each(tr, "JOHN");
            floors.push_back(msSince(timer));
            timer.start();
            tickEverything(s.rows);
            ticks.push_back(msSince(timer));
            timer.start();
            editor::readPrivileges(s.rows, s.quPrivileges, QStringLiteral("JOHN"));
            reads.push_back(msSince(timer));
        }
        int held = 0;
        for (int i = 0; i < s.rows.count(); ++i)
            held += s.rows.at(i).checked(editor::Box::All);
        QCOMPARE(held, 60);
        QVERIFY(s.host.sent.isEmpty());
        qInfo("%d rows: created in %.1f ms, every box ticked in %.1f ms, %d privilege records read "
              "into them in %.2f ms; floor (the bare query) %.2f ms; read / floor %.1f (median of "
              "%d)",
              Many, createMs, median(ticks), records, median(reads), median(floors),
              median(reads) / std::max(median(floors), 1e-3), Rounds);
    }
};

QTEST_MAIN(BenchRows)
#include "bench_rows.moc"
