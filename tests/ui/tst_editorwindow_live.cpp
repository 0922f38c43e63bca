// The editor's handlers on a main window filled by the connection sequence from the private
// server: Set and Clear on selected rows, checked by what the server then holds, a refused
// statement ending the action, and the user list reading the privileges on the user's changes
// only, with the warning for the current login.
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "WindowWork.h"
#include "db/StatusVector.h"
#include "editor/BulkAction.h"
#include "editor/CatalogQueries.h"
#include "editor/RoleMembership.h"
#include "support/ConnectedWindow.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"
#include "ui/StatementLogPanel.h"
#include "ui/TfoAbout.h"
#include "ui/TfoMain.h"
#include "ui/TfoMessage.h"
#include "ui/rows/RowScrollBox.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectedWindow;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

using kestrel::test::padded;

namespace {

const QString OwnLoginWarning = QStringLiteral(
    "Внимание! Вы выбрали логин, совпадающий с заданным при подключении к базе данных. Снимая "
    "права доступа вы не сможете установить их обратно.");

// The checked shown boxes of every row that has one, as "NAME:letters" (A for cbAll), or "-".
QString boxes(const TfoMain& w) {
    const std::pair<char, editor::Box> letters[] = {
        {'S', editor::Box::S}, {'U', editor::Box::U}, {'I', editor::Box::I},  {'D', editor::Box::D},
        {'R', editor::Box::R}, {'X', editor::Box::X}, {'A', editor::Box::All}};
    QStringList result;
    for (int i = 0; i < w.session().rows().count(); ++i) {
        const editor::TfrTable& row = w.session().rows().at(i);
        QString on;
        for (const auto& [letter, box] : letters) {
            if (row.visible(box) && row.checked(box))
                on += QLatin1Char(letter);
        }
        if (!on.isEmpty())
            result << row.laTableName.caption.trimmed() + u':' + on;
    }
    return result.isEmpty() ? QStringLiteral("-") : result.join(u' ');
}

// Types `text` key by key, as keyClicks does for ASCII; other letters (QTest has no keys for
// them) come as key events that carry the letter as their text.
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
    }
}

// Counts the readings of privileges: each shows a busy-message window of its own (and nothing
// else in these tests shows one). `steps` notes each reading as 'r' and each message box as
// 'w', in the order they were shown.
class ReadCounter : public QObject {
public:
    ReadCounter() { qApp->installEventFilter(this); }
    int count = 0;
    QString steps;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (qobject_cast<TfoMessage*>(watched)) {
                ++count;
                steps += u'r';
            } else if (qobject_cast<QMessageBox*>(watched)) {
                steps += u'w';
            }
        }
        return false;
    }
};

} // namespace

class TestEditorWindowLive : public QObject {
    Q_OBJECT
    TestServer server;
    QString security;
    std::unique_ptr<ConnectedWindow> window;
    TfoMain* w = nullptr;

    // A fresh working database (SQL dialect `dialect`) with `extraSql` run on it, and the main
    // window connected to it as SYSDBA by the connection sequence, shown. The users are ANNA, BOB,
    // JOHN (sorted), so the rows show ANNA's privileges.
    // `manyTables` tables T00001 ... are added first.
    void connectWith(const QStringList& extraSql, int dialect = 1, int manyTables = 0) {
        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        window->connectFresh(security, {extraSql, dialect, manyTables});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w->buSet->isEnabled());
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        showWithUserListFocused();
    }

    // Shows the main window; keys then go to the focused user list, as they do for the user.
    void showWithUserListFocused() {
        window->show();
        if (QTest::currentTestFailed())
            return;
        w->cbUser->setFocus();
        QTRY_VERIFY(userEdit()->hasFocus());
    }

    int rowOf(const QString& name) const { return window->rowOf(name); }
    void pressName(const QString& name, Qt::KeyboardModifiers keys) {
        const QPoint at = w->SBox->labelRect(rowOf(name)).center();
        QTest::mousePress(w->SBox->viewport(), Qt::LeftButton, keys, at);
        QTest::mouseRelease(w->SBox->viewport(), Qt::LeftButton, keys, at);
    }
    void clickButtons(const QString& letters) {
        for (QChar letter : letters)
            QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("sb") + letter),
                              Qt::LeftButton);
    }

    // Ends the session (committing the working transaction, as the program's end does) and
    // returns what `grantee` holds: "OBJECT:LETTER:GRANTOR", sorted.
    QStringList heldAfterCommit(const QString& grantee) {
        w->disconnectDatabases();
        QStringList held = fx::describe(fx::privilegeRecords(server, window->working(), grantee),
                                        {fx::Part::Object, fx::Part::Privilege, fx::Part::Grantor});
        held.sort();
        return held;
    }

    QLineEdit* userEdit() const { return w->cbUser->lineEdit(); }
    void chooseInList(int index) {
        w->cbUser->showPopup();
        QAbstractItemView* view = w->cbUser->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QPoint at = view->visualRect(view->model()->index(index, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!view->window()->isVisible());
        QVERIFY(kestrel::test::finishWork(*w));
    }

    // Connects to a database of 1,000 more tables, selects every table and presses S: `tables`
    // gets their names in row order. Set then sends a GRANT SELECT for each.
    void setSOnTheTables(QStringList& tables) {
        connectWith({}, 1, 1000);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < w->session().rows().count(); ++i) {
            const editor::TfrTable& row = w->session().rows().at(i);
            if (row.Kind == editor::ObjectKind::TableOrView)
                tables << row.laTableName.caption.trimmed();
        }
        QVERIFY(tables.size() > 1000);
        QTest::mouseClick(w->buTables, Qt::LeftButton);
        clickButtons(QStringLiteral("S"));
    }
    // The rows tick S on exactly `granted`, and after a commit ANNA holds exactly that, granted
    // by SYSDBA.
    void verifyGranted(const QStringList& granted) {
        QCOMPARE(boxes(*w), granted.join(QStringLiteral(":S ")) + QStringLiteral(":S"));
        QStringList held;
        for (const QString& name : granted)
            held << name + QStringLiteral(":S:SYSDBA");
        held.sort();
        QCOMPARE(heldAfterCommit(QStringLiteral("ANNA")), held);
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"JOHN", "ANNA", "BOB"});
    }
    void cleanup() {
        BoxCatcher closer; // a failed test may leave a connection whose end shows a box
        window.reset();
        w = nullptr;
    }

    // The rows are chosen by presses on their names; a privilege ANNA already holds is
    // granted in the name of BOSS, so a second grant of it would show as a second row.
    void bulk_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("selection"); // empty: buTables selects all
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("boxesAfter");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("warning"); // when every box already is as the action sets it
        const QString none;
        const QString alreadySet = editor::bulkNothingToChangeText(true);
        const QString alreadyClear = editor::bulkNothingToChangeText(false);
        QTest::newRow("set S U on three tables, one S held")
            << QStringList{"grant select on CUSTOMER to ANNA granted by BOSS"}
            << QStringList{"CUSTOMER", "ORDERS", "PRODUCT"} << "SU" << true
            << "CUSTOMER:SU ORDERS:SU PRODUCT:SU"
            << QStringList{"CUSTOMER:S:BOSS", "CUSTOMER:U:SYSDBA", "ORDERS:S:SYSDBA",
                           "ORDERS:U:SYSDBA", "PRODUCT:S:SYSDBA",  "PRODUCT:U:SYSDBA"}
            << none;
        QTest::newRow("set X on procedures, one held")
            << QStringList{"grant execute on procedure GET_CUSTOMER to ANNA granted by BOSS"}
            << QStringList{"ADD_ORDER", "GET_CUSTOMER"} << "X" << true
            << "ADD_ORDER:X GET_CUSTOMER:X"
            << QStringList{"ADD_ORDER:X:SYSDBA", "GET_CUSTOMER:X:BOSS"} << none;
        QTest::newRow("X with tables only: nothing")
            << QStringList{} << QStringList{"CUSTOMER", "CUSTOMER_LIST"} << "X" << true << "-"
            << QStringList{} << alreadySet;
        QTest::newRow("S with procedures only: nothing")
            << QStringList{} << QStringList{"ADD_ORDER"} << "S" << true << "-" << QStringList{}
            << alreadySet;
        QTest::newRow("clear A on a table holding all")
            << QStringList{"grant all on CUSTOMER to ANNA", "grant select on ORDERS to ANNA"}
            << QStringList{"CUSTOMER"} << "A" << false << "ORDERS:S"
            << QStringList{"ORDERS:S:SYSDBA"} << none;
        QTest::newRow("clear A on a table without all: what it holds")
            << QStringList{"grant select, update on ORDERS to ANNA"} << QStringList{"ORDERS"} << "A"
            << false << "-" << QStringList{} << none;
        QTest::newRow("set A, X raised: procedures untouched")
            << QStringList{"grant select on PRODUCT to ANNA"} << QStringList{"PRODUCT", "ADD_ORDER"}
            << "AX" << true << "PRODUCT:SUIDRA"
            << QStringList{"PRODUCT:D:SYSDBA", "PRODUCT:I:SYSDBA", "PRODUCT:R:SYSDBA",
                           "PRODUCT:S:SYSDBA", "PRODUCT:U:SYSDBA"}
            << none;
        QTest::newRow("clear D on all rows")
            << QStringList{"grant delete, insert on CUSTOMER to ANNA",
                           "grant delete on CUSTOMER_LIST to ANNA",
                           "grant execute on procedure ADD_ORDER to ANNA"}
            << QStringList{} << "D" << false << "CUSTOMER:I ADD_ORDER:X"
            << QStringList{"ADD_ORDER:X:SYSDBA", "CUSTOMER:I:SYSDBA"} << none;
    }
    void bulk() {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, selection);
        QFETCH(QString, buttons);
        QFETCH(bool, set);
        QFETCH(QString, boxesAfter);
        QFETCH(QStringList, held);
        QFETCH(QString, warning);
        connectWith(setup);
        if (QTest::currentTestFailed())
            return;
        if (selection.isEmpty())
            QTest::mouseClick(w->buTables, Qt::LeftButton);
        for (const QString& name : selection)
            pressName(name, Qt::ControlModifier);
        clickButtons(buttons);
        BoxCatcher catcher;
        QVERIFY(kestrel::test::clickAndFinish(*w, set ? w->buSet : w->buClear));
        QCOMPARE(catcher.texts(), warning.isEmpty() ? QStringList{} : QStringList{warning});
        QCOMPARE(boxes(*w), boxesAfter);
        QCOMPARE(heldAfterCommit(QStringLiteral("ANNA")), held);
    }

    // Rows for a table that does not exist and, after it, for PRODUCT again, at the end of the
    // list: the server refuses the grant on the first, so the action ends there and the row
    // after it is not touched.
    void refusedStatementEndsTheAction() {
        connectWith({});
        if (QTest::currentTestFailed())
            return;
        editor::RowList& rows = w->session().rows();
        const int width = rows.at(0).width;
        rows.add(editor::ObjectKind::TableOrView, padded("NOSUCHTABLE"), width);
        rows.add(editor::ObjectKind::TableOrView, padded("PRODUCT"), width);
        w->SBox->rowsChanged();
        pressName(QStringLiteral("CUSTOMER"), Qt::ControlModifier);
        for (int i = rows.count() - 2; i < rows.count(); ++i)
            w->SelectObject(i, Qt::ControlModifier);
        clickButtons(QStringLiteral("SU"));
        BoxCatcher catcher;
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
        QCOMPARE(catcher.boxes().size(), 1);
        const BoxCatcher::Box box = catcher.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Kestrel"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QStringLiteral("does not exist")), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("NOSUCHTABLE")), qPrintable(box.text));
        QCOMPARE(boxes(*w), QStringLiteral("CUSTOMER:SU"));
        QVERIFY(!w->buSet->isDown());
        QCOMPARE(heldAfterCommit(QStringLiteral("ANNA")),
                 (QStringList{"CUSTOMER:S:SYSDBA", "CUSTOMER:U:SYSDBA"}));
    }

    // Set S on 1,000 tables goes in batches with the window answering: after the first batch a
    // click on About is handled (the About window opens, modal) and the action goes on to its
    // end with About still open, while Set takes no second click; or Cancel, clicked then, stops
    // the action there: the batches the server had answered by then (the first, and maybe the
    // one after it) are on the server and on the boxes, the one in flight is cancelled and
    // nothing follows it; closing the window then does the same, and the window closes once the
    // action has ended. After the last batch, while the rows are read again, the window answers
    // About too, still locked.
    void longActionAnswersAndStops_data() {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("afterLastBatch");
        QTest::newRow("About during the action") << "about" << false;
        QTest::newRow("Cancel after the first batch") << "cancel" << false;
        QTest::newRow("window closed after the first batch") << "close" << false;
        QTest::newRow("About while the rows are read again") << "about" << true;
    }
    void longActionAnswersAndStops() {
        QFETCH(QString, during);
        QFETCH(bool, afterLastBatch);
        const bool cancel = during != QLatin1String("about");
        QStringList tables;
        setSOnTheTables(tables);
        if (QTest::currentTestFailed())
            return;

        QStringList events;
        bool clicked = false;
        connect(w->pbBulk, &QProgressBar::valueChanged, w, [&](int value) {
            if (value == 0 || (afterLastBatch && value < w->pbBulk->maximum()) ||
                std::exchange(clicked, true))
                return;
            events << QStringLiteral("batch %1 of %2").arg(value).arg(w->pbBulk->maximum());
            QTimer::singleShot(0, w, [&] {
                QVERIFY(w->pbBulk->isVisible() && w->buCancel->isVisible());
                QVERIFY(!w->buSet->isEnabled() && !w->cbUser->isEnabled());
                QVERIFY(!w->paLog->buCopy->isEnabled() && !w->paLog->buSave->isEnabled());
                QTest::mouseClick(w->buSet, Qt::LeftButton); // starts nothing
                if (during == QLatin1String("close"))
                    w->close();
                else
                    QTest::mouseClick(cancel ? w->buCancel : w->buInfo, Qt::LeftButton);
                if (qobject_cast<TfoAbout*>(QApplication::activeModalWidget()))
                    events << QStringLiteral("About shown");
                QVERIFY(w->isVisible());
                events << QStringLiteral("clicked");
            });
        });
        BoxCatcher catcher;
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
        events << QStringLiteral("ended");
        if (!cancel) { // About did not hold the action: it is still open
            QPointer about = qobject_cast<TfoAbout*>(QApplication::activeModalWidget());
            QVERIFY(about && about->isVisible());
            about->reject();
            QTRY_VERIFY(about.isNull()); // freed once closed
        }
        QCOMPARE(w->isVisible(), true);
        QTRY_COMPARE(w->isVisible(), during != QLatin1String("close"));

        QCOMPARE(catcher.texts(), QStringList{});
        const QString first = QStringLiteral("batch %1 of %2")
                                  .arg(afterLastBatch ? tables.size() : 200)
                                  .arg(tables.size());
        const int done = w->pbBulk->value(); // the statements that took effect
        const QStringList expected = cancel ? QStringList{first, "clicked", "ended"}
                                            : QStringList{first, "About shown", "clicked", "ended"};
        QCOMPARE(events, expected);
        QVERIFY(!w->pbBulk->isVisible() && !w->buCancel->isVisible());
        QVERIFY(w->buSet->isEnabled() && w->cbUser->isEnabled() && w->buExit->isEnabled());
        QVERIFY(w->paLog->buCopy->isEnabled() && w->paLog->buSave->isEnabled());
        QVERIFY(!w->bulkRunning());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        if (cancel) {
            QVERIFY2(done >= 200 && done < tables.size(), qPrintable(QString::number(done)));
        }
        verifyGranted(cancel ? tables.mid(0, done) : tables);
    }

    // Exit stays enabled (About too, Connect not) while Set S on 1,000 tables runs; pressed after
    // the first batch, by mouse or by keyboard, it acts as closing the window: the action is
    // cancelled (the batch in flight undone), the window closes once it has ended, and the end of
    // the program commits exactly the batches answered before.
    void exitDuringALongAction_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Exit clicked") << false;
        QTest::newRow("Exit pressed with Space") << true;
    }
    void exitDuringALongAction() {
        QFETCH(bool, byKeyboard);
        QStringList tables;
        setSOnTheTables(tables);
        if (QTest::currentTestFailed())
            return;

        QString during;
        bool pressed = false;
        connect(w->pbBulk, &QProgressBar::valueChanged, w, [&](int value) {
            if (value == 0 || std::exchange(pressed, true))
                return;
            QTimer::singleShot(0, w, [&] {
                during = QStringLiteral("Exit %1, About %2, Connect %3, Set %4")
                             .arg(w->buExit->isEnabled())
                             .arg(w->buInfo->isEnabled())
                             .arg(w->buConnect->isEnabled())
                             .arg(w->buSet->isEnabled());
                if (byKeyboard) {
                    w->buExit->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(w->buExit, Qt::Key_Space);
                } else {
                    QTest::mouseClick(w->buExit, Qt::LeftButton);
                }
                QVERIFY(w->isVisible()); // not before the action has ended
            });
        });
        BoxCatcher catcher;
        QTest::mouseClick(w->buSet, Qt::LeftButton);
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(during, QStringLiteral("Exit 1, About 1, Connect 0, Set 0"));
        QVERIFY(!w->bulkRunning());
        QCOMPARE(catcher.texts(), QStringList{});

        const int done = w->pbBulk->value(); // the batches answered before Exit
        QVERIFY2(done >= 200 && done < tables.size(), qPrintable(QString::number(done)));
        verifyGranted(tables.mid(0, done)); // the program's end commits
        QCOMPARE(catcher.texts(), QStringList{});
    }

    // The login box of the connect dialog is edited after connecting as SYSDBA: its current
    // text is the one compared. Each typed name is typed letter by letter over the old text.
    // `steps` gives the readings (r) and warnings (w) in the order they came: a warning comes
    // before the reading of its name.
    void ownLoginWarning_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("typed"); // empty: Down twice in the list, over BOB to JOHN
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("boxesAfter");
        const QStringList once{OwnLoginWarning};
        const QStringList none;
        QTest::newRow("chosen login") << "john"
                                      << "" << once << "rwr"
                                      << "ADD_ORDER:X";
        QTest::newRow("typed login") << "JOHN"
                                     << "john" << once << "rrrwr"
                                     << "ADD_ORDER:X"; // john is JOHN
        QTest::newRow("typed login, other case") << "John"
                                                 << "JOHN" << once << "rrrwr"
                                                 << "ADD_ORDER:X";
        QTest::newRow("login passed on the way") << "bob"
                                                 << "" << once << "wrr"
                                                 << "ADD_ORDER:X";
        QTest::newRow("other users") << "PETER"
                                     << "" << none << "rr"
                                     << "ADD_ORDER:X";
        QTest::newRow("the login chosen at connecting") << "ANNA"
                                                        << "" << none << "rr"
                                                        << "ADD_ORDER:X";
        QTest::newRow("sysdba") << "SYSDBA"
                                << "SYSDBA" << none << "rrrrrr"
                                << "CUSTOMER:SUIDRA CUSTOMER_LIST:SUIDRA ORDERS:SUIDRA "
                                   "PRODUCT:SUIDRA ADD_ORDER:X GET_CUSTOMER:X"; // the owner
        // A typed name is the grantee SQL reads it as: sysDBA is SYSDBA.
        QTest::newRow("sysdba, any case") << "SysDba"
                                          << "sysDBA" << none << "rrrrrr"
                                          << "CUSTOMER:SUIDRA CUSTOMER_LIST:SUIDRA ORDERS:SUIDRA "
                                             "PRODUCT:SUIDRA ADD_ORDER:X GET_CUSTOMER:X";
        QTest::newRow("cyrillic, same") << "Иван"
                                        << "Иван" << once << "rrrwr"
                                        << "-";
        QTest::newRow("cyrillic, case differs") << "Иван"
                                                << "ИВАН" << none << "rrrr"
                                                << "-";
    }
    void ownLoginWarning() {
        QFETCH(QString, login);
        QFETCH(QString, typed);
        QFETCH(QStringList, warnings);
        QFETCH(QString, steps);
        QFETCH(QString, boxesAfter);
        connectWith({"grant execute on procedure ADD_ORDER to JOHN"});
        if (QTest::currentTestFailed())
            return;
        window->dialog().cbLogin->setEditText(login);
        BoxCatcher catcher;
        ReadCounter reads;
        if (typed.isEmpty()) {
            QTest::keyClick(userEdit(), Qt::Key_Down);
            QTest::keyClick(userEdit(), Qt::Key_Down);
            QVERIFY(kestrel::test::finishWork(*w));
            QCOMPARE(w->cbUser->currentText(), QStringLiteral("JOHN"));
        } else {
            userEdit()->selectAll();
            typeText(userEdit(), typed);
            QVERIFY(kestrel::test::finishWork(*w));
            QCOMPARE(w->cbUser->currentText(), typed);
        }
        QCOMPARE(catcher.texts(), warnings);
        for (const auto& box : catcher.boxes())
            QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(reads.steps, steps);
        QCOMPARE(boxes(*w), boxesAfter); // read after the warning all the same
    }

    // Partial names match no grantee but JO and JOH, which hold privileges of their own.
    void typingReadsAfterEveryKeystroke() {
        connectWith({"grant select on CUSTOMER to ANNA", "grant select on ORDERS to JO",
                     "grant update on PRODUCT to JOH",
                     "grant execute on procedure ADD_ORDER to JOHN"});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(boxes(*w), QStringLiteral("CUSTOMER:S"));
        ReadCounter reads;
        userEdit()->selectAll();
        QStringList seen;
        for (QChar c : QStringLiteral("JOHN")) {
            QTest::keyClicks(userEdit(), QString(c));
            QVERIFY(kestrel::test::finishWork(*w));
            seen << w->cbUser->currentText() + u'=' + boxes(*w);
        }
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(userEdit(), Qt::Key_Backspace);
            QVERIFY(kestrel::test::finishWork(*w));
            seen << w->cbUser->currentText() + u'=' + boxes(*w);
        }
        QCOMPARE(seen, (QStringList{"J=-", "JO=ORDERS:S", "JOH=PRODUCT:U", "JOHN=ADD_ORDER:X",
                                    "JOH=PRODUCT:U", "JO=ORDERS:S", "J=-", "=-"}));
        QCOMPARE(reads.count, 8);
    }

    // The connection is cut behind the program's back: the reading of the first keystroke
    // fails, its message is shown by the catch point, and the user list has taken the key.
    void failingReadingAfterAKeystroke() {
        connectWith({});
        if (QTest::currentTestFailed())
            return;
        fx::killOtherAttachments(server, window->working());
        QSignalSpy edits(w->cbUser, &QComboBox::editTextChanged);
        userEdit()->selectAll();
        BoxCatcher catcher;
        QTest::keyClicks(userEdit(), QStringLiteral("B"));
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes().first().title, QStringLiteral("Kestrel"));
        // The server's text ("connection shutdown", or, when the query's kept statement failed
        // first, the lost connection's own), with the note on the lost connection.
        QVERIFY2(catcher.texts().first().contains(db::lostConnectionNote()),
                 qPrintable(catcher.texts().first()));
        QCOMPARE(edits.size(), 1);
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("B"));
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfoMessage*>(top)); // the busy window is gone
        w->disconnectDatabases(); // the lost connection's commit fails too, shown while caught
    }

    // A pasted name longer than the privilege table's column of grantees: every reading is
    // refused with one message and sends nothing, the boxes are cleared, and the session goes
    // on for the next name.
    void overlongPastedName() {
        connectWith({"grant select on CUSTOMER to ANNA"});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(boxes(*w), QStringLiteral("CUSTOMER:S"));
        QApplication::clipboard()->setText(QString(16384, QChar(0x416))); // 32,768 bytes
        userEdit()->selectAll();
        ReadCounter reads;
        BoxCatcher catcher;
        QTest::keyClick(userEdit(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(userEdit(), QStringLiteral("A"));
        QVERIFY(kestrel::test::finishWork(*w));
        // The marker's bytes: 31 characters of UNICODE_FSS on ODS 12, 63 of UTF8 on ODS 13.
        const int ods = w->session().odsMajorVersion();
        const int limit = editor::nameFieldWidth(ods) * (ods >= editor::Firebird4Ods ? 4 : 3);
        const QString refused = QStringLiteral("Значение параметра User длиннее допустимого "
                                               "(длина в байтах: %1, наибольшая: %2). Запрос не "
                                               "выполнен.");
        QCOMPARE(catcher.texts(),
                 (QStringList{refused.arg(32768).arg(limit), refused.arg(32769).arg(limit)}));
        QCOMPARE(reads.count, 2);
        QCOMPARE(boxes(*w), QStringLiteral("-"));
        chooseInList(0);
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        QCOMPARE(boxes(*w), QStringLiteral("CUSTOMER:S"));
        QCOMPARE(catcher.boxes().size(), 2);
    }

    // Every step: what it does, how many readings it causes, and what the rows show after it.
    // The list reads ANNA, BOB, JOHN, none; ANNA was chosen by the connection.
    void choosingReadsOncePerChange() {
        connectWith({"grant select on CUSTOMER to ANNA", "grant update on ORDERS to BOB",
                     "grant execute on procedure ADD_ORDER to JOHN"});
        if (QTest::currentTestFailed())
            return;
        struct Step {
            const char* action;
            int reads;
            const char* shown;
        };
        const Step steps[] = {
            {"down", 1, "ORDERS:U"},
            {"down", 1, "ADD_ORDER:X"},
            {"down", 1, "-"}, // "none", the entry the list always has
            {"down", 0, "-"}, // at the end
            {"up", 1, "ADD_ORDER:X"},
            {"up", 1, "ORDERS:U"},
            {"pick 1", 0, "ORDERS:U"}, // the entry already chosen
            {"pick 0", 1, "CUSTOMER:S"},
            {"enter", 0, "CUSTOMER:S"},
            {"up", 0, "CUSTOMER:S"}, // at the top
            {"code index 2", 0, "CUSTOMER:S"},
            {"code text BOB", 0, "CUSTOMER:S"},
            {"pick 1", 1, "ORDERS:U"},
            {"wheel down", 1, "ADD_ORDER:X"},
        };
        for (const Step& step : steps) {
            const QString action = QString::fromLatin1(step.action);
            ReadCounter reads;
            if (action == "down")
                QTest::keyClick(userEdit(), Qt::Key_Down);
            else if (action == "up")
                QTest::keyClick(userEdit(), Qt::Key_Up);
            else if (action == "enter")
                QTest::keyClick(userEdit(), Qt::Key_Return);
            else if (action.startsWith("pick "))
                chooseInList(action.section(u' ', 1).toInt());
            else if (action == "code index 2")
                w->cbUser->setCurrentIndex(2);
            else if (action == "code text BOB")
                w->cbUser->setEditText(QStringLiteral("BOB"));
            else if (action == "wheel down") {
                QWheelEvent wheel(QPointF(5, 5), w->cbUser->mapToGlobal(QPointF(5, 5)), {},
                                  QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
                QApplication::sendEvent(w->cbUser, &wheel);
            }
            QVERIFY(kestrel::test::finishWork(*w));
            QVERIFY2(!QTest::currentTestFailed(), step.action);
            QCOMPARE(QString::fromLatin1(step.action) + u' ' + QString::number(reads.count) + u' ' +
                         boxes(*w),
                     QString::fromLatin1(step.action) + u' ' + QString::number(step.reads) + u' ' +
                         QString::fromLatin1(step.shown));
        }
    }

    // The README's demo, made by its own scripts and opened with the embedded engine as the
    // demo does, used as a user would: choose JOHN, press three table names (plain, then with
    // Ctrl), press S and U, Set, Exit. JOHN already holds SELECT and UPDATE on CUSTOMER, so
    // the action sends four grants; they are in the database once the program has ended.
    void demoUsedAsAUserWould() {
        const QString users = server.embeddedPath(server.uniqueFileName(QStringLiteral("demo")));
        const QString shop = server.embeddedPath(server.uniqueFileName(QStringLiteral("shop")));
        makeDemoDatabase(users, QStringLiteral("security.sql"));
        makeDemoDatabase(shop, QStringLiteral("shop.sql"));
        if (QTest::currentTestFailed())
            return;
        window = std::make_unique<ConnectedWindow>(server);
        w = &window->main();
        window->connect(users, shop, QStringLiteral("SYSDBA"), QStringLiteral("demo"));
        if (QTest::currentTestFailed())
            return;
        showWithUserListFocused();
        if (QTest::currentTestFailed())
            return;

        BoxCatcher catcher;
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("ANNA"));
        QTest::keyClick(userEdit(), Qt::Key_Down);
        QVERIFY(kestrel::test::finishWork(*w));
        QCOMPARE(w->cbUser->currentText(), QStringLiteral("JOHN"));
        QCOMPARE(boxes(*w), QStringLiteral("CUSTOMER:SU PRODUCT:SUIDRA"));
        pressName(QStringLiteral("ORDERS"), {});
        pressName(QStringLiteral("SUPPLIER"), Qt::ControlModifier);
        pressName(QStringLiteral("CUSTOMER"), Qt::ControlModifier);
        clickButtons(QStringLiteral("SU"));
        QVERIFY(kestrel::test::clickAndFinish(*w, w->buSet));
        QCOMPARE(catcher.texts(), QStringList{});
        QCOMPARE(boxes(*w), QStringLiteral("CUSTOMER:SU ORDERS:SU PRODUCT:SUIDRA SUPPLIER:SU"));

        QTest::mouseClick(w->buExit, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        w->disconnectDatabases(); // what the program does once its main window has closed
        QCOMPARE(catcher.texts(), QStringList{});
        QCOMPARE(fx::privilegesOf(server, shop, QStringLiteral("JOHN")),
                 (QSet<QString>{"CUSTOMER:S", "CUSTOMER:U", "ORDERS:S", "ORDERS:U", "SUPPLIER:S",
                                "SUPPLIER:U", "PRODUCT:S", "PRODUCT:U", "PRODUCT:I", "PRODUCT:D",
                                "PRODUCT:R"}));
    }

private:
    // Creates `path` and runs the demo's script `script` on it, as the demo's maker does.
    void makeDemoDatabase(const QString& path, const QString& script) {
        QFile sql(QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                  QStringLiteral("/../../scripts/demo/") + script);
        QVERIFY2(sql.open(QIODevice::ReadOnly), qPrintable(sql.fileName()));
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-sqldialect"), QStringLiteral("1"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        QVERIFY(isql.waitForStarted());
        isql.write("create database '" + QFile::encodeName(path) +
                   "' user 'SYSDBA' page_size 4096 default character set NONE;\n");
        isql.write(sql.readAll());
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(60000));
        QVERIFY2(isql.exitCode() == 0 && QFileInfo::exists(path),
                 isql.readAllStandardError().constData());
    }
};

KESTREL_TEST_MAIN(TestEditorWindowLive)
#include "tst_editorwindow_live.moc"
