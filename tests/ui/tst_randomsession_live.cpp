// A random session through the real main window on the private server, checked after every
// action against a model of what the server must hold: clicks on the drawn boxes, other
// grantees chosen or typed, selection by name presses and buTables, the column buttons with Set
// and Clear, commit and roll back now, reconnecting through the connect dialog, and refused
// statements. The random actions always start from the same number; KESTREL_SEED=<n> starts
// them from another, and a mismatch prints that number and the action, so it can be replayed.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "editor/DdlPrivilege.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "ui/StatementLogPanel.h"
#include "ui/TfoMain.h"
#include "ui/rows/RowScrollBox.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <random>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using editor::ObjectKind;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

namespace {

constexpr unsigned DefaultSeed = 20261220;
constexpr int Actions = 300;

// Every grantee's direct privileges on whole objects: grantee -> "OBJECT:LETTER".
using Model = QMap<QString, QSet<QString>>;

// The grants the database starts with. ANNA's INSERT on ORDERS comes from BORIS, her UPDATE of
// AMOUNT is a column grant (outside the model), PUBLIC's SELECT on PRODUCT shows on every row.
const QStringList Setup = {"grant select on ORDERS to ANNA",
                           "grant all on CUSTOMER to BOB",
                           "grant execute on procedure ADD_ORDER to JOHN",
                           "grant update on PRODUCT to JOHN with grant option",
                           "grant select on PRODUCT to PUBLIC",
                           "grant update (AMOUNT) on ORDERS to ANNA",
                           "grant select, insert on ORDERS to BORIS with grant option",
                           "grant insert on ORDERS to ANNA granted by BORIS"};

Model setupModel() {
    return {{"ANNA", {"ORDERS:S", "ORDERS:I"}},
            {"BOB", {"CUSTOMER:S", "CUSTOMER:U", "CUSTOMER:I", "CUSTOMER:D", "CUSTOMER:R"}},
            {"JOHN", {"ADD_ORDER:X", "PRODUCT:U"}},
            {"PUBLIC", {"PRODUCT:S"}},
            {"BORIS", {"ORDERS:S", "ORDERS:I"}}};
}

// What the server holds on whole objects, but the owner's rights (fixtures::privilegeTable
// leaves the system tables' out) and all but the letters of the boxes; a DDL privilege
// (SQL$TABLES, C) as its row's box ("CREATE TABLE:X").
Model modelOf(const QList<fx::PrivilegeRecord>& records) {
    Model result;
    for (const fx::PrivilegeRecord& record : records) {
        if (!record.field.isEmpty() || record.user == QLatin1String("SYSDBA") ||
            record.privilege.size() != 1)
            continue;
        if (QStringLiteral("SUIDRX").contains(record.privilege))
            result[record.user].insert(record.object + u':' + record.privilege);
        else if (const auto ddl =
                     editor::ddlCaptionOf(record.object.toUtf8(), record.privilege.front()))
            result[record.user].insert(*ddl + QStringLiteral(":X"));
    }
    return result;
}

Model withoutEmpty(Model model) {
    model.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
    return model;
}

QString text(const Model& model) {
    QStringList lines;
    for (auto it = model.begin(); it != model.end(); ++it) {
        if (it.value().isEmpty())
            continue;
        QStringList held(it.value().begin(), it.value().end());
        held.sort();
        lines << it.key() + u'=' + held.join(u',');
    }
    return lines.join(QStringLiteral("; "));
}

const Box TableBoxes[] = {Box::S, Box::U, Box::I, Box::D, Box::R};
QChar letterOf(Box box) {
    return QStringLiteral("SUIDRAX")[int(box)];
}

const QString NoSuchTable = QStringLiteral("NOSUCHTABLE");

} // namespace

class TestRandomSessionLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    QString working;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;
    std::mt19937 random;
    Model model;      // what the working transaction must hold
    Model committed;  // what the last commit left
    QStringList done; // the actions so far, for the failure message
    unsigned seed = DefaultSeed;

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    const editor::RowList& rows() const { return w->session().rows(); }
    QString nameOf(int index) const { return rows().at(index).laTableName.caption.trimmed(); }
    // The grantee the user list's text stands for: every name used here is one plain identifier.
    QString grantee() const { return w->cbUser->currentText().trimmed().toUpper(); }

    void connectWindow() { window->connect(security, working); }

    // --- the actions ---------------------------------------------------------------------

    void clickBox(int index, Box box) {
        w->SBox->setFocusBox({index, box}); // scrolled into view, as the user would
        const QRect rect = w->SBox->boxRect(index, box);
        QVERIFY(w->SBox->viewport()->rect().contains(rect.center()));
        QTest::mouseClick(w->SBox->viewport(), Qt::LeftButton, {}, rect.center());
        QVERIFY(kestrel::test::finishWork(*w)); // the server's answer and the row read again
    }
    void pressName(int index, Qt::KeyboardModifiers keys) {
        const QRect rect = w->SBox->labelRect(index);
        QTest::mousePress(w->SBox->viewport(), Qt::LeftButton, keys, rect.center());
        QTest::mouseRelease(w->SBox->viewport(), Qt::LeftButton, keys, rect.center());
    }

    // A click on a random box of a random row; the model follows what the click must do.
    void randomClick(QString& action, int& boxesExpected) {
        int index = pick(rows().count());
        const editor::TfrTable& row = rows().at(index);
        QList<Box> boxes;
        for (int b = 0; b < editor::BoxCount; ++b)
            if (row.visible(Box(b)))
                boxes << Box(b);
        const Box box = boxes[pick(int(boxes.size()))];
        const QString object = nameOf(index);
        action = QStringLiteral("click %1 %2 for %3").arg(object).arg(letterOf(box)).arg(grantee());
        QSet<QString>& held = model[grantee()];
        if (object == NoSuchTable) {
            boxesExpected = row.checked(box) ? 0 : 1; // a grant is refused, nothing to revoke
        } else if (box == Box::All) {
            const bool grant = !row.checked(Box::All);
            for (Box b : TableBoxes)
                grant ? (void)held.insert(object + u':' + letterOf(b))
                      : (void)held.remove(object + u':' + letterOf(b));
        } else {
            const QString privilege = object + u':' + letterOf(box);
            row.checked(box) ? (void)held.remove(privilege) : (void)held.insert(privilege);
        }
        clickBox(index, box);
    }

    void chooseUser(QString& action) {
        static const QStringList typed = {"ANNA", "bob", "John", "ZOE", "public", "anna"};
        if (pick(2) == 0) {
            const QString name = typed[pick(int(typed.size()))];
            action = QStringLiteral("type ") + name;
            w->cbUser->lineEdit()->selectAll();
            QTest::keyClicks(w->cbUser->lineEdit(), name);
        } else {
            const bool down = pick(2) == 0;
            action = down ? QStringLiteral("key down in the user list")
                          : QStringLiteral("key up in the user list");
            QTest::keyClick(w->cbUser->lineEdit(), down ? Qt::Key_Down : Qt::Key_Up);
        }
        QVERIFY(kestrel::test::finishWork(*w)); // the readings of the keys
        action += QStringLiteral(" -> ") + w->cbUser->currentText();
    }

    // The rows a Shift-press on `index` leaves selected: from the nearest selected row above or
    // below (the nearer; above on a tie), taking in that row's whole run; with none, from the
    // first row.
    static QList<bool> shiftRange(const QList<bool>& before, int index) {
        const int count = int(before.size());
        int up = index - 1, down = index + 1;
        while (up >= 0 && !before[up])
            --up;
        while (down < count && !before[down])
            ++down;
        int first = 0, last = index;
        const bool hasUp = up >= 0, hasDown = down < count;
        if (hasUp && (!hasDown || index - up <= down - index)) {
            first = up;
            while (first > 0 && before[first - 1])
                --first;
        } else if (hasDown) {
            first = index;
            last = down;
            while (last + 1 < count && before[last + 1])
                ++last;
        }
        QList<bool> after;
        for (int i = 0; i < count; ++i)
            after << (first <= i && i <= last);
        return after;
    }

    // A press on a row's name, plain, with Ctrl, Shift or both; checks the selection it leaves.
    void pressRandomName(QString& action) {
        const int index = pick(rows().count());
        const int kind = pick(4);
        const Qt::KeyboardModifiers keys[] = {Qt::NoModifier, Qt::ControlModifier,
                                              Qt::ShiftModifier,
                                              Qt::ShiftModifier | Qt::ControlModifier};
        const char* const names[] = {"", "Ctrl ", "Shift ", "Ctrl Shift "};
        action = QStringLiteral("press %1name %2").arg(names[kind], nameOf(index));
        QList<bool> expected;
        for (int i = 0; i < rows().count(); ++i)
            expected << rows().at(i).isSelected();
        if (kind == 0) {
            for (int i = 0; i < rows().count(); ++i)
                expected[i] = i == index;
        } else if (kind == 1) {
            expected[index] = !expected[index];
        } else {
            expected = shiftRange(expected, index);
        }
        pressName(index, keys[kind]);
        for (int i = 0; i < rows().count(); ++i)
            QVERIFY2(rows().at(i).isSelected() == expected[i],
                     qPrintable(failure(action, QStringLiteral("selection of ") + nameOf(i))));
    }

    void clickColumnButton(QString& action) {
        QToolButton* buttons[] = {w->sbS, w->sbU, w->sbI, w->sbD, w->sbR, w->sbX, w->sbA};
        QToolButton* button = buttons[pick(7)];
        action = QStringLiteral("column button ") + button->objectName();
        QTest::mouseClick(button, Qt::LeftButton);
        if (button == w->sbA) {
            for (QToolButton* b : buttons)
                QVERIFY2(b->isChecked() == w->sbA->isChecked(),
                         qPrintable(failure(action, b->objectName())));
        }
    }

    // Set or Clear: the pressed privileges on the selected rows; a warning when nothing is
    // selected, nothing is pressed or nothing would change; the refused grant of a row of a
    // table that does not exist (the last row) ends it.
    void setOrClear(QString& action, int& boxesExpected) {
        const bool grant = pick(2) == 0;
        action = grant ? QStringLiteral("Set") : QStringLiteral("Clear");
        // A stands for the five boxes of a table; X is pressed or not on its own.
        const bool pressedA = w->sbA->isChecked();
        QList<Box> pressed;
        const std::pair<QToolButton*, Box> buttons[] = {{w->sbS, Box::S}, {w->sbU, Box::U},
                                                        {w->sbI, Box::I}, {w->sbD, Box::D},
                                                        {w->sbR, Box::R}, {w->sbX, Box::X}};
        for (const auto& [button, box] : buttons)
            if ((pressedA && box != Box::X) || button->isChecked())
                pressed << box;
        action += QStringLiteral(" %1%2 on").arg(pressedA ? "A " : "").arg([&] {
            QString s;
            for (Box b : pressed)
                s += letterOf(b);
            return s;
        }());
        bool anySelected = false;
        int changes = 0;
        bool refused = false;
        QSet<QString>& held = model[grantee()];
        for (int i = 0; i < rows().count() && !refused; ++i) {
            const editor::TfrTable& row = rows().at(i);
            if (!row.isSelected())
                continue;
            anySelected = true;
            action += u' ' + nameOf(i);
            for (Box box : pressed) {
                if (!row.visible(box) || row.checked(box) == grant)
                    continue;
                if (nameOf(i) == NoSuchTable) {
                    refused = grant;
                    break;
                }
                ++changes;
                const QString privilege = nameOf(i) + u':' + letterOf(box);
                grant ? (void)held.insert(privilege) : (void)held.remove(privilege);
            }
        }
        boxesExpected = refused || !anySelected || (pressed.isEmpty() && !pressedA) || changes == 0;
        QVERIFY(kestrel::test::clickAndFinish(*w, grant ? w->buSet : w->buClear));
    }

    void reconnect() {
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            if (!window->dialog().isVisible())
                return;
            answer.stop();
            window->dialog().edPassword->setText(server.password());
            QTest::mouseClick(window->dialog().buOK, Qt::LeftButton);
        });
        answer.start();
        QTest::mouseClick(w->buConnect, Qt::LeftButton);
        QCOMPARE(window->dialog().result(), int(QDialog::Accepted));
        committed = model;
    }

    // A row for a table the database does not have, as the last row; its grants are refused.
    void addMissingTable() {
        if (rows().findLast(NoSuchTable.leftJustified(31)))
            return;
        w->session().rows().add(ObjectKind::TableOrView, NoSuchTable.leftJustified(31),
                                rows().at(0).width);
        w->SBox->rowsChanged();
    }

    // --- the checks ------------------------------------------------------------------------

    QString failure(const QString& action, const QString& what) const {
        return QStringLiteral("seed %1, action %2 (%3): %4\nlast actions: %5")
            .arg(seed)
            .arg(done.size())
            .arg(action, what, done.mid(std::max<qsizetype>(0, done.size() - 8)).join(" | "));
    }

    // The rows' ticks for the chosen grantee.
    QString ticks() const {
        QStringList held;
        for (int i = 0; i < rows().count(); ++i) {
            const editor::TfrTable& row = rows().at(i);
            for (Box box : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X})
                if (row.visible(box) && row.checked(box))
                    held << nameOf(i) + u':' + letterOf(box);
            if (row.visible(Box::All)) {
                bool all = true;
                for (Box b : TableBoxes)
                    all = all && row.checked(b);
                if (row.checked(Box::All) != all)
                    held << nameOf(i) + QStringLiteral(":All does not follow");
            }
        }
        held.sort();
        return held.join(u',');
    }
    QString expectedTicks() const {
        QStringList held(model.value(grantee()).begin(), model.value(grantee()).end());
        held.sort();
        return held.join(u',');
    }
    Model heldInTransaction() const {
        session::Session& s = w->session();
        return modelOf(fx::privilegeTableIn(s.dbMain(), s.trMain(), s.dialect()));
    }

    void check(const QString& action, bool afterCommit) {
        QCOMPARE(w->session().rows().count() > 0, true);
        QVERIFY2(ticks() == expectedTicks(),
                 qPrintable(failure(action, QStringLiteral("rows for %1 show %2, expected %3")
                                                .arg(grantee(), ticks(), expectedTicks()))));
        const Model held = heldInTransaction();
        QVERIFY2(withoutEmpty(held) == withoutEmpty(model),
                 qPrintable(failure(action, QStringLiteral("the transaction holds %1, expected %2")
                                                .arg(text(held), text(model)))));
        if (afterCommit) {
            const Model seen = modelOf(fx::privilegeTable(server, working));
            QVERIFY2(withoutEmpty(seen) == withoutEmpty(committed),
                     qPrintable(failure(action, QStringLiteral("committed %1, expected %2")
                                                    .arg(text(seen), text(committed)))));
        }
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"JOHN", "ANNA", "BOB"});
        bool ok = false;
        const unsigned given = qEnvironmentVariable("KESTREL_SEED").toUInt(&ok);
        if (ok)
            seed = given;
        qInfo("seed %u", seed);
    }
    void cleanup() {
        BoxCatcher closer;
        window.reset();
        w = nullptr;
    }

    void randomSession_data() {
        QTest::addColumn<int>("dialect");
        QTest::newRow("dialect 1") << 1;
        QTest::newRow("dialect 3") << 3;
    }
    void randomSession() {
        QFETCH(int, dialect);
        working = server.remotePath(server.uniqueFileName(QStringLiteral("random")));
        fx::createWorkingDatabase(server, working, dialect);
        fx::runSql(server, working, Setup, dialect);
        model = committed = setupModel();
        QCOMPARE(text(modelOf(fx::privilegeTable(server, working))), text(model));
        random.seed(seed + unsigned(dialect));
        done.clear();

        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        connectWindow();
        if (QTest::currentTestFailed())
            return;
        window->show();
        if (QTest::currentTestFailed())
            return;
        BoxCatcher catcher;
        check(QStringLiteral("connect"), true);
        if (QTest::currentTestFailed())
            return;

        QElapsedTimer time;
        time.start();
        for (int n = 0; n < Actions; ++n) {
            QString action;
            int boxesExpected = 0;
            bool commit = false;
            const qsizetype boxesBefore = catcher.boxes().size();
            const int roll = pick(100);
            if (roll < 36) {
                randomClick(action, boxesExpected);
            } else if (roll < 48) {
                chooseUser(action);
            } else if (roll < 62) {
                pressRandomName(action);
            } else if (roll < 66) {
                action = QStringLiteral("buTables");
                QList<bool> before;
                for (int i = 0; i < rows().count(); ++i)
                    before << rows().at(i).isSelected();
                QTest::mouseClick(w->buTables, Qt::LeftButton);
                // Pressed, it selects the objects' rows and leaves the DDL privileges' rows.
                for (int i = 0; i < rows().count(); ++i)
                    QVERIFY2(rows().at(i).isSelected() ==
                                 (w->buTables->isChecked() &&
                                  (rows().at(i).Kind != editor::ObjectKind::Ddl || before[i])),
                             qPrintable(failure(action, nameOf(i))));
            } else if (roll < 76) {
                clickColumnButton(action);
            } else if (roll < 88) {
                setOrClear(action, boxesExpected);
            } else if (roll < 92) {
                action = QStringLiteral("commit now");
                QTest::mouseClick(w->paLog->buCommit, Qt::LeftButton);
                QVERIFY(kestrel::test::finishWork(*w));
                committed = model;
                commit = true;
            } else if (roll < 96) {
                action = QStringLiteral("roll back now");
                QTest::mouseClick(w->paLog->buRollback, Qt::LeftButton);
                QVERIFY(kestrel::test::finishWork(*w));
                model = committed;
            } else if (roll < 98) {
                action = QStringLiteral("reconnect");
                reconnect();
                commit = true;
            } else {
                action = QStringLiteral("a row for a table that does not exist");
                addMissingTable();
            }
            done << action;
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY2_WITH_TIMEOUT(catcher.boxes().size() >= boxesBefore + boxesExpected,
                                      qPrintable(failure(action, "a message box expected")), 2000);
            QStringList boxes;
            for (qsizetype i = boxesBefore; i < catcher.boxes().size(); ++i)
                boxes << catcher.boxes()[i].text;
            QVERIFY2(boxes.size() == boxesExpected,
                     qPrintable(failure(action, QStringLiteral("message boxes: ") +
                                                    boxes.join(QStringLiteral(" | ")))));
            check(action, commit);
            if (QTest::currentTestFailed())
                return;
        }
        QMap<QString, int> kinds; // by the action's first word, to see what the run covered
        for (const QString& a : done)
            ++kinds[a.section(u' ', 0, 0)];
        QStringList covered;
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            covered << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo("dialect %d: %d actions in %lld ms, %d statements logged, %d message boxes: %s",
              dialect, Actions, time.elapsed(), w->session().log().count(),
              int(catcher.boxes().size()), qPrintable(covered.join(", ")));
    }
};

KESTREL_TEST_MAIN(TestRandomSessionLive)
#include "tst_randomsession_live.moc"
