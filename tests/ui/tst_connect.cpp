#include "BoxCatcher.h"
#include "ConnectFixture.h"
#include "KestrelTestMain.h"
#include "PaintCounter.h"
#include "WindowWork.h"
#include "editor/CatalogQueries.h"
#include "settings/ConnectionSettings.h"
#include "support/DialogWatchdog.h"
#include "support/Fixtures.h"
#include "support/OwnServer.h"
#include "support/TestServer.h"
#include "support/TestText.h"
#include "ui/FontColor.h"
#include "ui/TfoMessage.h"
#include "ui/rows/RowScrollBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kestrel;
using namespace kestrel::ui;
using editor::Box;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectScope;
using kestrel::test::DialogWatchdog;
using kestrel::test::mainState;
using kestrel::test::OwnServer;
using kestrel::test::padded;
using kestrel::test::PaintCounter;
using kestrel::test::savedFields;
using kestrel::test::TestServer;
namespace fx = kestrel::test::fixtures;

namespace {

// The rows of the database's objects (not those of the DDL privileges that follow them).
int objectRows(const session::Session& session) {
    int count = 0;
    for (int i = 0; i < session.rows().count(); ++i)
        if (session.rows().at(i).Kind != editor::ObjectKind::Ddl)
            ++count;
    return count;
}

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList valueNames(const settings::RegistryStore& store, const QString& key) {
    QStringList names;
    store.ReadValueNames(key, names);
    return names;
}

// The connection-dependent controls (Tag > 0) that are not in the wanted state.
QStringList notInState(const TfoMain& w, bool enabled) {
    QStringList wrong;
    for (const QWidget* c : w.components())
        if (TfoMain::tagOf(c) > 0 && c->isEnabled() != enabled)
            wrong << c->objectName();
    return wrong;
}

QList<QToolButton*> toggleButtons(const TfoMain& w) {
    return {w.buTables, w.sbS, w.sbU, w.sbI, w.sbD, w.sbR, w.sbX, w.sbA};
}

// A kestrel.ini holding password, readable only by its owner (as the program requires).
void writeIni(const QString& folder, const QString& password) {
    QVERIFY(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("kestrel.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    file.write("[Security]\nPassword=" + password.toUtf8() + "\n");
}

} // namespace

// The connection sequence against the private server.
class TestConnect : public QObject {
    Q_OBJECT
    TestServer server;
    QString security; // users SYSDBA, JOHN (in that order)
    QString noUsers;  // a database without the USERS table
    QString working;  // the working fixture, JOHN holding some privileges
    QString missing;  // a path on the server where no file is

    // A fresh copy of the working fixture, so that grants made by one test are its own.
    QString freshWorking() {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("working")));
        fx::createWorkingDatabase(server, path, 1);
        fx::runSql(server, path,
                   {QStringLiteral("grant select on CUSTOMER to JOHN"),
                    QStringLiteral("grant all on ORDERS to JOHN"),
                    QStringLiteral("grant execute on procedure ADD_ORDER to JOHN")});
        return path;
    }

    // `name` as the rows of the database at `path` show it: blank-padded as wide as that
    // database's ODS makes names (31 characters on Firebird 3, 63 on Firebird 4).
    QString caption(const QString& path, const QString& name) const {
        return padded(name, editor::nameFieldWidth(fx::odsMajorOf(server, path)));
    }

    // Connects with the given paths and the server's credentials; fails the test when the
    // dialog did not accept.
    void connectOk(ConnectScope& s, const QString& isc4, const QString& db) {
        s.type(isc4, db, server.user(), server.password());
        s.dialog->setResult(0);
        BoxCatcher catcher;
        QVERIFY(test::connectAndFinish(*s.dialog, *s.main));
        QCOMPARE(catcher.texts(), QStringList());
        QCOMPARE(s.dialog->result(), int(QDialog::Accepted));
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"SYSDBA", "JOHN"});
        noUsers = server.remotePath(server.uniqueFileName(QStringLiteral("nousers")));
        fx::createDatabase(server, noUsers, 1);
        working = freshWorking();
        missing = server.remotePath(server.uniqueFileName(QStringLiteral("missing")));
    }

    void success() {
        ConnectScope s;
        TfoMain& w = *s.main;
        for (QToolButton* b : toggleButtons(w))
            b->setChecked(true);
        QSignalSpy textChanges(w.cbUser, &QComboBox::currentTextChanged);
        QSignalSpy editChanges(w.cbUser, &QComboBox::editTextChanged);
        QCOMPARE(w.SBox->width(), 297); // the rows' width is taken from it: 297 - 25

        PaintCounter painted;
        connectOk(s, security, working);

        // The busy messages were painted while the steps ran.
        QStringList messages;
        for (const QString& text : painted.paintedTexts(QStringLiteral("Msg")))
            if (text != QStringLiteral("Инициализация...") &&
                (messages.isEmpty() || messages.last() != text))
                messages << text;
        QCOMPARE(messages,
                 (QStringList{"Соединение с базой пользователей...",
                              "Соединение с рабочей базой...", "Чтение прав доступа..."}));

        const QStringList names = {"CUSTOMER", "CUSTOMER_LIST", "ORDERS",
                                   "PRODUCT",  "ADD_ORDER",     "GET_CUSTOMER"};
        QCOMPARE(objectRows(w.session()), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const editor::TfrTable& row = w.session().rows().at(i);
            const bool procedure = i >= 4;
            QCOMPARE(row.objectName(), QStringLiteral("frTable%1").arg(i));
            QCOMPARE(row.laTableName.caption, caption(working, names[i]));
            QCOMPARE(row.laTableName.Tag, i);
            QCOMPARE(row.top, 14 * i);
            QCOMPARE(row.width, 272);
            QCOMPARE(int(row.Kind), procedure ? 2 : 1);
            QCOMPARE(row.laTableName.bold, procedure);
            QCOMPARE(row.visible(Box::X), procedure);
            QCOMPARE(row.visible(Box::S), !procedure);
        }
        // JOHN comes first and his privileges are loaded.
        QCOMPARE(itemsOf(w.cbUser), (QStringList{"JOHN", "none", "SYSDBA"}));
        QCOMPARE(w.cbUser->currentText(), QStringLiteral("JOHN"));
        QCOMPARE(textChanges.count() + editChanges.count(), 0);
        auto boxes = [&](int i) {
            QString flags;
            for (Box b : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::All, Box::X})
                flags += w.session().rows().at(i).checked(b) ? u'1' : u'0';
            return flags;
        };
        QCOMPARE(boxes(0), QStringLiteral("1000000")); // CUSTOMER: S
        QCOMPARE(boxes(1), QStringLiteral("0000000"));
        QCOMPARE(boxes(2), QStringLiteral("1111110")); // ORDERS: all
        QCOMPARE(boxes(4), QStringLiteral("0000001")); // ADD_ORDER: X

        const editor::TfrTable& first = w.session().rows().at(0);
        QCOMPARE(w.sbS->x(), first.boxLeft(Box::S) + 2);
        QCOMPARE(w.sbU->x(), first.boxLeft(Box::U) + 2);
        QCOMPARE(w.sbI->x(), first.boxLeft(Box::I) + 2);
        QCOMPARE(w.sbD->x(), first.boxLeft(Box::D) + 2);
        QCOMPARE(w.sbR->x(), first.boxLeft(Box::R) + 2);
        QCOMPARE(w.sbX->x(), first.boxLeft(Box::X) + 2);
        QCOMPARE(w.sbA->x(), first.boxLeft(Box::All) + 2);
        QVERIFY(w.sbS->x() != 121); // really moved from the design position

        QCOMPARE(notInState(w, true), QStringList());
        for (QToolButton* b : toggleButtons(w))
            QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
        QCOMPARE(fontColor(w.cbUser), windowTextColor());
        QCOMPARE(w.laDBPath->text(), working);
        QVERIFY(!w.session().dbISC4().connected());
        QVERIFY(w.session().dbMain().connected());
        QVERIFY(w.session().trMain().active());
        QVERIFY(!foMessage);

        // Saved, and offered at the next showing.
        const settings::RegistryStore store(s.settingsFolder());
        QCOMPARE(store.ReadValue(settings::RegPath, "ISC4Path", "-"), security);
        QCOMPARE(store.ReadValue(settings::RegPath, "DBPath", "-"), working);
        QCOMPARE(store.ReadValue(settings::RegPath, "Login", "-"), server.user());
        QCOMPARE(valueNames(store, settings::ISC4sKey), QStringList{security});
        QCOMPARE(valueNames(store, settings::DBsKey), QStringList{working});
        QCOMPARE(valueNames(store, settings::LoginsKey), QStringList{server.user()});
        s.dialog->cbDBPath->setEditText(QStringLiteral("typed"));
        s.dialog->show();
        QCOMPARE(itemsOf(s.dialog->cbDBPath), QStringList{working});
        QCOMPARE(s.dialog->cbDBPath->currentText(), working);
        s.dialog->hide();

        // Reading the privileges sent nothing.
        QCOMPARE(fx::privilegesOf(server, working, "JOHN"),
                 (QSet<QString>{"CUSTOMER:S", "ORDERS:S", "ORDERS:I", "ORDERS:U", "ORDERS:D",
                                "ORDERS:R", "ADD_ORDER:X"}));
    }

    // A second attempt first empties the window and commits the work of the first connection;
    // a failure inside the sequence then leaves what the step it failed in left, shows the
    // message and keeps the dialog open; a later attempt with good values succeeds.
    void failures_data() {
        QTest::addColumn<QString>("isc4");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("password");      // "=" stands for the server's password
        QTest::addColumn<QString>("breakSettings"); // "blocked", "damaged" or ""
        QTest::addColumn<QString>("message"); // what the error box starts with; %1: the config
                                              // folder
        QTest::addColumn<bool>("isc4Connected");
        QTest::addColumn<bool>("mainConnected");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QString>("userText");
        QTest::addColumn<int>("rows");
        const QStringList all = {"JOHN", "none", "SYSDBA"};
        const QStringList none = {"none"};
        const QString login = "Your user name and password are not defined";
        QTest::newRow("wrong password") << "sec"
                                        << "work"
                                        << "wrong"
                                        << "" << login << false << false << none << "SYSDBA" << 0;
        QTest::newRow("password of blanks")
            << "sec"
            << "work"
            << "   "
            << "" << login << false << false << none << "SYSDBA" << 0;
        QTest::newRow("no security file") << "missing"
                                          << "work"
                                          << "="
                                          << ""
                                          << "I/O error" << false << false << none << "SYSDBA" << 0;
        QTest::newRow("no USERS table")
            << "nousers"
            << "work"
            << "="
            << ""
            << "Dynamic SQL Error" << false << false << none << "SYSDBA" << 0;
        QTest::newRow("no working file") << "sec"
                                         << "missing"
                                         << "="
                                         << ""
                                         << "I/O error" << false << false << all << "JOHN" << 0;
        const QString cannotCreate = "Failed to create key Software\\Quillon\\Kestrel\n";
        QTest::newRow("settings folder cannot be made")
            << "sec"
            << "work"
            << "="
            << "blocked"
            << cannotCreate +
                   "Папку настроек %1/Quillon/Kestrel нельзя создать: на месте папки %1/Quillon "
                   "стоит файл.\nОсвободите этот путь или задайте другую папку переменной "
                   "XDG_CONFIG_HOME."
            << false << false << all << "JOHN" << 0;
        QTest::newRow("settings file damaged")
            << "sec"
            << "work"
            << "="
            << "damaged"
            << cannotCreate + "Файл настроек %1/Quillon/Kestrel/settings.json: это не JSON (" +
                   // Qt's own words, in the interface's language
                   QCoreApplication::translate("QJsonParseError", "illegal value") +
                   ", байт 1).\nИсправьте этот файл или удалите его: Kestrel начнёт с пустыми "
                   "настройками."
            << false << false << all << "JOHN" << 0;
    }
    void failures() {
        QFETCH(QString, isc4);
        QFETCH(QString, db);
        QFETCH(QString, password);
        QFETCH(QString, breakSettings);
        QFETCH(QString, message);
        QFETCH(bool, isc4Connected);
        QFETCH(bool, mainConnected);
        QFETCH(QStringList, users);
        QFETCH(QString, userText);
        QFETCH(int, rows);
        const QString work = freshWorking();
        auto path = [&](const QString& name) {
            return name == "sec"       ? security
                   : name == "work"    ? work
                   : name == "nousers" ? noUsers
                                       : missing;
        };

        ConnectScope s;
        TfoMain& w = *s.main;
        connectOk(s, security, work);
        w.session().rows().at(0).click(
            Box::U); // grant update on CUSTOMER to JOHN, not yet committed
        QVERIFY(kestrel::test::finishWork(w));
        QVERIFY(!fx::privilegesOf(server, work, "JOHN").contains("CUSTOMER:U"));
        {
            const QSignalBlocker quiet(w.cbUser);
            w.cbUser->setEditText(QStringLiteral("SYSDBA"));
        }
        w.sbD->setChecked(true);
        if (breakSettings == "blocked") {
            QVERIFY(QDir(s.config.path() + "/Quillon").removeRecursively());
            QFile blocker(s.config.path() + "/Quillon");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (breakSettings == "damaged") {
            QFile damaged(s.settingsFolder() + "/settings.json");
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("not JSON");
        }
        message = message.arg(s.config.path());

        s.type(path(isc4), path(db), server.user(), password == "=" ? server.password() : password);
        s.dialog->setResult(0);
        BoxCatcher catcher;
        QSignalSpy textChanges(w.cbUser, &QComboBox::currentTextChanged);
        QSignalSpy editChanges(w.cbUser, &QComboBox::editTextChanged);
        QSignalSpy indexChanges(w.cbUser, &QComboBox::currentIndexChanged);
        QVERIFY(test::connectAndFinish(*s.dialog, w));

        QCOMPARE(textChanges.count() + editChanges.count() + indexChanges.count(), 0);
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts()[0].startsWith(message),
                 qPrintable(catcher.texts()[0] + "\n---\n" + message));
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Ошибка"));
        QCOMPARE(s.dialog->result(), 0);
        QVERIFY(!foMessage);
        QVERIFY(fx::privilegesOf(server, work, "JOHN").contains("CUSTOMER:U")); // committed
        QCOMPARE(notInState(w, false), QStringList());
        QVERIFY(!w.sbD->isChecked());
        QCOMPARE(w.laDBPath->text(), QString());
        QCOMPARE(w.session().dbISC4().connected(), isc4Connected);
        QCOMPARE(w.session().dbMain().connected(), mainConnected);
        QCOMPARE(w.session().trMain().active(), mainConnected);
        QCOMPARE(itemsOf(w.cbUser), users);
        QCOMPARE(w.cbUser->currentText(), userText);
        QCOMPARE(w.session().rows().count(), rows); // a failed attempt leaves no rows that act
        QCOMPARE(s.dialog->cbISC4Path->currentText(), path(isc4)); // the fields as typed
        QCOMPARE(s.dialog->cbDBPath->currentText(), path(db));
        if (breakSettings == "blocked") {
            QCOMPARE(QFileInfo(s.config.path() + "/Quillon").size(), 0);
            QVERIFY(QFile::remove(s.config.path() + "/Quillon"));
        } else if (breakSettings == "damaged") {
            QFile damaged(s.settingsFolder() + "/settings.json");
            QVERIFY(damaged.open(QIODevice::ReadOnly));
            QCOMPARE(damaged.readAll(), QByteArray("not JSON")); // not written over
            QVERIFY(damaged.remove());
        }
        connectOk(s, security, work);
        QCOMPARE(objectRows(w.session()), 6);
        QVERIFY(!w.session().dbISC4().connected());
    }

    // A server that hangs: the attach gives up after the stored time-out with a message that
    // says so, and the dialog stays open for another attempt.
    void frozenServerEndsTheAttempt() {
        OwnServer own;
        own.freeze();
        ConnectScope s;
        s.dialog->RegIni->WriteInteger(settings::RegPath, QStringLiteral("ConnectTimeout"), 2);
        s.type(own.host() + ":/security.fdb", own.host() + ":/work.fdb", server.user(),
               own.password());
        s.dialog->setResult(0);
        BoxCatcher catcher;
        QElapsedTimer waited;
        waited.start();
        QVERIFY(test::connectAndFinish(*s.dialog, *s.main));
        const qint64 ms = waited.elapsed();
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts()[0].endsWith(QStringLiteral("\r\nСервер не ответил за 2 с.")),
                 qPrintable(catcher.texts()[0]));
        QVERIFY2(ms >= 1900 && ms < 10000, qPrintable(QString::number(ms)));
        QCOMPARE(s.dialog->result(), 0);
        QVERIFY(!s.main->session().dbISC4().connected());
    }

    // A database with procedures only: the buttons follow the first row's hidden table boxes.
    // One with no objects at all: the buttons stay where they were.
    void columnButtons_data() {
        QTest::addColumn<bool>("procedures");
        QTest::newRow("procedures only") << true;
        QTest::newRow("no objects") << false;
    }
    void columnButtons() {
        QFETCH(bool, procedures);
        const QString db = server.remotePath(server.uniqueFileName(QStringLiteral("procs")));
        fx::createDatabase(server, db, 1);
        if (procedures)
            fx::runSql(server, db,
                       {QStringLiteral("create procedure P_ONE as begin end"),
                        QStringLiteral("create procedure P_TWO as begin end")});
        ConnectScope s;
        TfoMain& w = *s.main;
        const QList<int> design = {w.sbS->x(), w.sbU->x(), w.sbI->x(), w.sbD->x(),
                                   w.sbR->x(), w.sbX->x(), w.sbA->x()};
        connectOk(s, security, db);
        const QList<int> now = {w.sbS->x(), w.sbU->x(), w.sbI->x(), w.sbD->x(),
                                w.sbR->x(), w.sbX->x(), w.sbA->x()};
        QCOMPARE(objectRows(w.session()), procedures ? 2 : 0);
        if (w.session().rows().count() == 0) {
            QCOMPARE(now, design);
            QCOMPARE(notInState(w, true), QStringList());
            return;
        }
        // Without objects the DDL privileges' rows are first: the buttons align over them.
        const editor::TfrTable& first = w.session().rows().at(0);
        if (procedures) {
            QCOMPARE(first.laTableName.caption, caption(db, "P_ONE"));
            QCOMPARE(int(first.Kind), 2);
        }
        QVERIFY(!first.visible(Box::S));
        QList<int> expected;
        for (Box b : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X, Box::All})
            expected << first.boxLeft(b) + 2;
        QCOMPARE(now, expected);
    }

    // With no security database the list is the server's grantees alone: the placeholder
    // "none" is none of them, so it cannot be chosen and granted to; a grantee the server holds
    // as "none" is listed as it is. With a security database again it is back.
    void serverListHoldsNoPlaceholder() {
        const QString db = server.remotePath(server.uniqueFileName(QStringLiteral("holders")));
        fx::createWorkingDatabase(server, db, 3);
        fx::runSql(server, db, {QStringLiteral("grant select on PRODUCT to JOHN")}, 3);
        ConnectScope s;
        TfoMain& w = *s.main;
        connectOk(s, QString(), db);
        QStringList items = itemsOf(w.cbUser);
        QVERIFY2(items.contains("JOHN") && items.contains("SYSDBA"), qPrintable(items.join(",")));
        QVERIFY2(!items.contains("none"), qPrintable(items.join(",")));
        QVERIFY(w.cbUser->currentText() != QStringLiteral("none"));

        fx::runSql(server, db, {QStringLiteral("grant select on ORDERS to \"none\"")}, 3);
        connectOk(s, QString(), db);
        QCOMPARE(itemsOf(w.cbUser).count(QStringLiteral("none")), 1); // the server's grantee

        connectOk(s, security, db);
        QCOMPARE(itemsOf(w.cbUser), (QStringList{"JOHN", "none", "SYSDBA"}));
    }

    // A security database without users: "none" is the only entry and is chosen, and the
    // privileges are read for the grantee it stands for, NONE, the one its statements name (a
    // grantee stored as lower-case "none" is another one).
    void securityDatabaseWithoutUsers() {
        const QString empty = server.remotePath(server.uniqueFileName(QStringLiteral("nobody")));
        fx::createSecurityDatabase(server, empty, {});
        const QString db = server.remotePath(server.uniqueFileName(QStringLiteral("dialect3")));
        fx::createWorkingDatabase(server, db, 3);
        fx::runSql(server, db,
                   {QStringLiteral("grant select on PRODUCT to NONE"),
                    QStringLiteral("grant select on ORDERS to \"none\"")},
                   3);
        ConnectScope s;
        TfoMain& w = *s.main;
        connectOk(s, empty, db);
        QCOMPARE(itemsOf(w.cbUser), QStringList{"none"});
        QCOMPARE(w.cbUser->currentText(), QStringLiteral("none"));
        QCOMPARE(objectRows(w.session()), 6);
        const QString productCaption = caption(db, "PRODUCT");
        QVERIFY(w.session().rows().findLast(productCaption));
        for (int i = 0; i < w.session().rows().count(); ++i) {
            const bool product = w.session().rows().at(i).laTableName.caption == productCaption;
            QVERIFY2(w.session().rows().at(i).checked(Box::S) == product,
                     qPrintable(w.session().rows().at(i).laTableName.caption));
        }
        QCOMPARE(notInState(w, true), QStringList());
    }

    // With a connection open: an empty password changes nothing; cancelling changes nothing.
    void connectedWindowKept_data() {
        QTest::addColumn<bool>("emptyPassword");
        QTest::newRow("empty password") << true;
        QTest::newRow("cancel") << false;
    }
    void connectedWindowKept() {
        QFETCH(bool, emptyPassword);
        ConnectScope s;
        connectOk(s, security, working);
        s.main->sbR->setChecked(true);
        const QString before = mainState(*s.main);
        BoxCatcher catcher;
        QTimer::singleShot(0, s.dialog.get(), [&] {
            if (emptyPassword) {
                s.dialog->buOK->click(); // FormShow emptied the password
                QTRY_COMPARE(catcher.boxes().size(), 1);
            }
            QTest::keyClick(s.dialog->edPassword, Qt::Key_Escape);
        });
        QCOMPARE(s.main->buConnect->isEnabled(), true);
        s.main->buConnectClick(s.main->buConnect);
        QCOMPARE(catcher.texts(), emptyPassword ? QStringList{"Пароль не задан"} : QStringList());
        QCOMPARE(mainState(*s.main), before);
    }

    // The previous work cannot be committed: the sequence stops there with the default error
    // box, before any busy message; the automatic connection then leaves the dialog open.
    void failingCommitOfPreviousWork() {
        const QString db = server.remotePath(server.uniqueFileName(QStringLiteral("guarded")));
        fx::createWorkingDatabase(server, db, 1);
        fx::installCommitGuard(server, db);
        ConnectScope s;
        connectOk(s, security, db);
        db::Statement& sqExec =
            s.main->session().sqExec(); // past the rows' host: no work of theirs
        sqExec.sql() = QStringList{fx::armCommitGuardSql()};
        sqExec.execQuery();
        QTemporaryDir folder;
        writeIni(folder.path(), server.password());
        s.dialog->setProgramFolder(folder.path());

        BoxCatcher catcher;
        bool open = false;
        QTimer::singleShot(0, s.dialog.get(), [&] {
            s.dialog->Timer->start();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.boxes().size(), 1, 5000);
            QTest::qWait(100);
            open = s.dialog->isVisible();
            s.dialog->reject();
        });
        s.dialog->exec();
        QVERIFY(open);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Kestrel"));
        QVERIFY2(catcher.texts()[0].contains(fx::commitGuardMessage()),
                 qPrintable(catcher.texts()[0]));
        QCOMPARE(s.main->session().rows().count(), 0);
        QVERIFY(!s.main->session().dbMain().connected());
        QCOMPARE(itemsOf(s.main->cbUser), QStringList{"none"});
        QCOMPARE(notInState(*s.main, false), QStringList());
        QVERIFY(!foMessage);
    }

    // The previous work sent statements and its commit is refused: the question names the
    // server's message and the lost statements; No leaves them lost and ends the attempt there;
    // Yes sends them again in a new transaction (refused again here: the guard is armed by the
    // statements themselves, which is told) and the attempt goes on.
    void refusedCommitOffersToResend_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void refusedCommitOffersToResend() {
        QFETCH(bool, yes);
        const QString db = server.remotePath(server.uniqueFileName(QStringLiteral("guarded")));
        fx::createWorkingDatabase(server, db, 1);
        fx::installCommitGuard(server, db);
        ConnectScope s;
        connectOk(s, security, db);
        const QString customer = caption(db, "CUSTOMER");
        editor::TfrTable* row = s.main->session().rows().findLast(customer);
        QVERIFY(row);
        row->click(Box::U);
        QVERIFY(kestrel::test::finishWork(*s.main));
        s.main->session().host().execStatement(fx::armCommitGuardSql());

        s.type(security, db, server.user(), server.password());
        s.dialog->setResult(0);
        BoxCatcher catcher;
        catcher.answer = yes ? QMessageBox::Yes : QMessageBox::No;
        QVERIFY(test::connectAndFinish(*s.dialog, *s.main));
        QCOMPARE(catcher.boxes().size(), yes ? 2 : 1);
        const BoxCatcher::Box question = catcher.boxes()[0];
        QCOMPARE(question.title, QStringLiteral("Подтверждение"));
        QCOMPARE(question.icon, QMessageBox::Question);
        QVERIFY(question.text.contains(fx::commitGuardMessage()));
        QVERIFY2(question.text.contains("grant Update on " + customer + " to JOHN"),
                 qPrintable(QString(question.text).replace("\r\n", " / ")));
        QVERIFY(question.text.contains(fx::armCommitGuardSql()));
        if (yes) {
            QCOMPARE(catcher.boxes()[1].title, QStringLiteral("Kestrel"));
            QVERIFY(catcher.texts()[1].contains(fx::commitGuardMessage()));
        }
        QCOMPARE(s.dialog->result(), yes ? int(QDialog::Accepted) : 0);
        QCOMPARE(objectRows(s.main->session()) > 0, yes);
        QCOMPARE(s.main->session().dbMain().connected(), yes);
        QVERIFY(!fx::privilegesOf(server, db, "JOHN").contains("CUSTOMER:U"));
    }

    // The connection was lost with a statement not committed: the next attempt asks about it,
    // and Yes sends it again and goes on to connect, the one OK enough (the dialog closes).
    void resentAfterALostConnection() {
        const QString db = freshWorking();
        ConnectScope s;
        connectOk(s, security, db);
        s.main->session().rows().at(1).click(Box::D); // CUSTOMER_LIST, for JOHN
        QVERIFY(kestrel::test::finishWork(*s.main));
        fx::killOtherAttachments(server, db);

        s.type(security, db, server.user(), server.password());
        s.dialog->setResult(0);
        BoxCatcher catcher;
        catcher.answer = QMessageBox::Yes;
        s.dialog->buOKClick(s.dialog->buOK);
        QTRY_COMPARE(s.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Question);
        QVERIFY2(catcher.texts()[0].contains("grant Delete on " + caption(db, "CUSTOMER_LIST")),
                 qPrintable(catcher.texts()[0]));
        QVERIFY(s.main->session().dbMain().connected());
        QCOMPARE(objectRows(s.main->session()), 6);
        QVERIFY(fx::privilegesOf(server, db, "JOHN").contains("CUSTOMER_LIST:D"));
        QVERIFY(s.main->session().rows().at(1).checked(Box::D)); // read from the server again
    }

    // Start-up as the program runs it, with a stored password beside the program or in the
    // settings folder: the dialog connects by itself one second after it opened and closes; a
    // box ticked through the scroll box sends its grant, which the end of the program commits.
    void startUpWithStoredPassword_data() {
        QTest::addColumn<bool>("besideProgram");
        QTest::newRow("beside the program") << true;
        QTest::newRow("in the settings folder") << false;
    }
    void startUpWithStoredPassword() {
        QFETCH(bool, besideProgram);
        const QString db = freshWorking();
        ConnectScope s(true);
        settings::saveConnectionSettings(*s.dialog->RegIni,
                                         savedFields(security, db, server.user()));
        QTemporaryDir folder;
        writeIni(besideProgram ? folder.path() : s.settingsFolder(), server.password());
        s.dialog->setProgramFolder(folder.path());
        BoxCatcher catcher;
        DialogWatchdog watchdog(*s.dialog); // closes a dialog that did not close by itself
        s.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.main.get()));
        QTRY_VERIFY_WITH_TIMEOUT(s.main->laDBPath->text() == db && !s.dialog->isVisible(), 10000);
        QVERIFY(!watchdog.stuck());
        QCOMPARE(catcher.texts(), QStringList());
        QCOMPARE(s.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!s.dialog->Timer->isActive());
        QCOMPARE(objectRows(s.main->session()), 6);

        // Row 1 is CUSTOMER_LIST, on which JOHN holds nothing yet.
        QVERIFY(!s.main->session().rows().at(1).checked(Box::I));
        const QRect box = s.main->SBox->boxRect(1, Box::I);
        QTest::mouseClick(s.main->SBox->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(s.main->session().rows().at(1).checked(Box::I));
        QVERIFY(!fx::privilegesOf(server, db, "JOHN").contains("CUSTOMER_LIST:I"));

        // Exit ends the message loop, then the program disconnects.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        guard.start(10000);
        QTimer::singleShot(0, s.main.get(), [&] { s.main->buExit->click(); });
        QApplication::exec();
        QVERIFY2(guard.isActive(), "closing the main window did not end the message loop");
        guard.stop();
        QVERIFY(!s.main->isVisible());
        s.main->disconnectDatabases();
        QVERIFY(fx::privilegesOf(server, db, "JOHN").contains("CUSTOMER_LIST:I"));
        QCOMPARE(catcher.texts(), QStringList());
    }

    // The program itself, copied into a folder with a kestrel.ini beside it and given the last
    // connection's three values, connects by itself: the saving after the connection adds the
    // history entries, and the program goes on running for the user.
    void programConnectsByItself() {
        QTemporaryDir folder;
        QTemporaryDir config;
        const QString program = folder.filePath(QStringLiteral("kestrel"));
        QVERIFY(QFile::copy(QStringLiteral(KESTREL_PROGRAM), program));
        writeIni(folder.path(), server.password());
        settings::RegistryStore store(config.path() + QStringLiteral("/Quillon/Kestrel"));
        store.WriteValue(settings::RegPath, QStringLiteral("ISC4Path"), security);
        store.WriteValue(settings::RegPath, QStringLiteral("DBPath"), working);
        store.WriteValue(settings::RegPath, QStringLiteral("Login"), server.user());

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!valueNames(store, settings::LoginsKey).isEmpty(), 10000);
        QCOMPARE(valueNames(store, settings::ISC4sKey), QStringList{security});
        QCOMPARE(valueNames(store, settings::DBsKey), QStringList{working});
        QCOMPARE(valueNames(store, settings::LoginsKey), QStringList{server.user()});
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
    }

    // Start-up with a wrong stored password: one error box, then the dialog closes by itself
    // and the main window stays disabled and empty. buConnect opens the dialog again without
    // another automatic attempt.
    void startUpWithWrongPassword() {
        ConnectScope s(true);
        settings::saveConnectionSettings(*s.dialog->RegIni,
                                         savedFields(security, working, server.user()));
        QTemporaryDir folder;
        writeIni(folder.path(), QStringLiteral("wrong"));
        s.dialog->setProgramFolder(folder.path());
        BoxCatcher catcher;
        DialogWatchdog watchdog(*s.dialog); // closes a dialog that did not close by itself
        s.main->show();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.boxes().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.dialog->isVisible(), 10000);
        QVERIFY(!watchdog.stuck());
        QVERIFY2(catcher.texts()[0].startsWith("Your user name and password are not defined"),
                 qPrintable(catcher.texts()[0]));
        QCOMPARE(notInState(*s.main, false), QStringList());
        QCOMPARE(s.main->session().rows().count(), 0);
        QCOMPARE(s.main->laDBPath->text(), QString());
        QVERIFY(!s.main->session().dbMain().connected());
        QVERIFY(!s.main->session().dbISC4().connected());

        bool open = false;
        QString password = QStringLiteral("unset");
        QTimer::singleShot(1500, s.dialog.get(), [&] {
            open = s.dialog->isVisible();
            password = s.dialog->edPassword->text();
            s.dialog->reject();
        });
        s.main->buConnect->click();
        QVERIFY(open);
        QCOMPARE(password, QString());
        QCOMPARE(catcher.boxes().size(), 1);
    }
};

KESTREL_TEST_MAIN(TestConnect)
#include "tst_connect.moc"
